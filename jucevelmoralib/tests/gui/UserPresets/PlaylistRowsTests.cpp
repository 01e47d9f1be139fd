// The playlist tree's rows: a song row shows its song's name; an entry row paints its number, name and type
// in three columns cut at their edges, the name in the row's state colour and the others in the grey colour.
#include "jucevelmoralib/src/UserPresets/PlaylistRows.h"
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"

#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using JuceVelmoraLib::PlaylistPresetInfo;
using JuceVelmoraLib::PlaylistSong;
using JuceVelmoraLib::PresetsDetailComponent;
using JuceVelmoraLib::SongDetailComponent;

namespace
{
struct RowList : JuceVelmoraLib::UserPresetsViewBase
{
    RowList() : UserPresetsViewBase("Playlist") {}
    bool isInterestedInDragSource(const SourceDetails&) override { return false; }
    void itemDropped(const SourceDetails&) override {}
};

const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kBlue(0xFF0000FFu);
const juce::Colour kGreen(0xFF00FF00u);

bool Near(juce::Colour pixel, juce::Colour colour)
{
    return pixel.getAlpha() > 100 && std::abs(pixel.getRed() - colour.getRed()) < 90 &&
           std::abs(pixel.getGreen() - colour.getGreen()) < 90 && std::abs(pixel.getBlue() - colour.getBlue()) < 90;
}

// The smallest and largest x holding a pixel close to the colour; (-1, -1) when none.
std::pair<int, int> ColumnsOf(const juce::Image& image, juce::Colour colour)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (Near(image.getPixelAt(x, y), colour))
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}
} // namespace

TEST(PlaylistRows, SongRowShowsItsSongAndKeepsACopy)
{
    PlaylistSong song;
    song.idx = 2;
    song.name = "Intro";
    SongDetailComponent row("Playlist_Item_0", song);
    song.name = "Changed";
    EXPECT_EQ(row.GetText(), "Intro");
    EXPECT_EQ(row.GetSong().idx, 2);
    EXPECT_TRUE(row.IsToggle());
}

TEST(PlaylistRows, EntryRowPaintsThreeColumnsCutAtTheirEdges)
{
    RowList list;
    list.mItemActiveColour = juce::Colour(0u);
    list.mTextActiveColour = kBlue;
    list.SetTextColour(kRed);
    list.TextElement().SetJustification(juce::Justification::centredLeft);
    list.setSize(600, 40);

    PlaylistPresetInfo entry;
    entry.idx = 0;
    entry.name = std::string(60, 'W');
    entry.type = std::string(60, 'W');
    auto owned = std::make_unique<PresetsDetailComponent>("Playlist_Item_0", entry, kGreen);
    PresetsDetailComponent& row = *owned;
    list.AddItem(std::move(owned));
    const int number = row.NumberColumnWidth();
    // W - N = 301: name and type columns of 100 pixels each.
    row.setBounds(0, 0, number + 301, 40);

    juce::Image image = testkit::gui::PaintComponent(row);
    const auto [nameFirst, nameLast] = ColumnsOf(image, kRed);
    EXPECT_GE(nameFirst, number);
    EXPECT_LT(nameLast, number + 100) << "the name is cut at its column";
    EXPECT_GT(nameLast, number + 80);
    const auto [greyFirst, greyLast] = ColumnsOf(image, kGreen);
    EXPECT_LT(greyFirst, number) << "the number column";
    EXPECT_LT(greyLast, number + 200) << "the type is cut and the last third stays empty";
    EXPECT_GT(greyLast, number + 180);

    // Toggled, the name takes the active colour; number and type stay grey.
    row.SetToggleState(true);
    image = testkit::gui::PaintComponent(row);
    EXPECT_EQ(ColumnsOf(image, kRed).first, -1);
    EXPECT_GE(ColumnsOf(image, kBlue).first, number);
    EXPECT_LT(ColumnsOf(image, kGreen).first, number);
}

TEST(PlaylistRows, NumberColumnShowsTheOneBasedIndex)
{
    // "1" for idx 0 and "9999" for idx 9998 are both drawn inside the same fixed-width column.
    for (const int idx : {0, 9998})
    {
        PlaylistPresetInfo entry;
        entry.idx = idx;
        PresetsDetailComponent row("Playlist_Item_1", entry, kGreen);
        row.TextElement().SetJustification(juce::Justification::centredLeft);
        row.setBounds(0, 0, 400, 30);
        const int number = row.NumberColumnWidth();
        const auto [first, last] = ColumnsOf(testkit::gui::PaintComponent(row), kGreen);
        EXPECT_GE(first, 0) << idx;
        EXPECT_LT(last, number) << idx;
    }
}
