// The free piano roll built from small descriptions: its checks, the stored note block both ways, scale
// snapping, the shared note operations, mouse and key editing, the clipboard, and the velocity lane and range
// strip that follow it.
#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"
#include "jucevelmoralib/src/widgets/rolls/FreeVelocityRoll.h"

#include "MessagePopupFixture.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/RepaintCount.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using JuceVelmoraLib::FreeNote;
using JuceVelmoraLib::FreeNoteBlock;
using JuceVelmoraLib::FreeNoteList;
using JuceVelmoraLib::FreeRange;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;

using Roll = JuceVelmoraLib::FreePianoRoll<1024>;
using Lane = JuceVelmoraLib::FreeVelocityRoll<1024>;
using RangeDisplay = JuceVelmoraLib::FreePianoRollRangeDisplay<1024>;
using List = FreeNoteList<1024>;
using Block = FreeNoteBlock<1024>;

namespace
{
enum : std::int32_t
{
    kRun = 1,
    kPos = 2,
    kData = 3,
    kLength = 4,
    kScale = 5,
    kMode = 6
};

struct Note
{
    float start;
    float length;
    int pitch;
    int velocity = 100;
    bool selected = false;
};

std::string BlockBytes(const std::vector<Note>& notes)
{
    List list;
    for (const Note& n : notes)
    {
        FreeNote& note = list[list.count++];
        note.start = n.start;
        note.length = n.length;
        note.pitch = note.basePitch = static_cast<std::uint8_t>(n.pitch);
        note.velocity = static_cast<std::uint8_t>(n.velocity);
        note.flags = n.selected ? FreeNote::kSelected : 0;
    }
    Block block;
    block.Write(list);
    return std::string(reinterpret_cast<const char*>(block.bytes.data()), block.bytes.size());
}

// A roll of 32 beats over 320 pixels (10 per beat) and rows of 10 pixels (256 pixels for more than 25 rows), with
// its lane and range strip.
struct Fixture : gui::WidgetFromXml
{
    Fixture() : gui::WidgetFromXml(600, 500) {}
    ~Fixture() { mGui.mRoot.ClearNamedChildren(); }

    bool BuildRoll(int rows = 16, int minNote = 60, int trackMax = 32, const std::string& attributes = {},
                   std::size_t dataSize = Block::kSize, bool companions = true)
    {
        AddParameter("run", kRun);
        AddParameter("pos", kPos);
        gui::FakeParameter& data = AddParameter("data", kData);
        data.dataSize = dataSize;
        data.data.assign(dataSize, '\0');
        gui::FakeParameter& length = AddParameter("len", kLength, 7.0f / 31.0f);
        length.items.assign(static_cast<std::size_t>(std::max(trackMax, 1)), "x");
        AddParameter("scale", kScale).items.assign(18, "s");
        AddParameter("mode", kMode).items.assign(4, "m");
        const int width = std::max(trackMax * 10, 100);
        std::string text = testfixtures::MessagePopupElement() + R"(<freepianoroll title="roll" x="0" y="0" w=")" +
                           std::to_string(width) + R"(" h=")" + std::to_string(rows <= 25 ? rows * 10 : 256) +
                           R"(" rows-count=")" + std::to_string(rows) + R"(" min-midi-note=")" +
                           std::to_string(minNote) + R"(" track-max-length=")" + std::to_string(trackMax) + "\" " +
                           attributes + R"(>
            <multiple_params title="IsRunning" param="run"/>
            <multiple_params title="CurentPosition" param="pos"/>
            <multiple_params title="Data" param="data"/>
            <multiple_params title="TrackLength" param="len"/>
            <multiple_params title="Scale" param="scale"/>
            <multiple_params title="ScaleMode" param="mode"/>
          </freepianoroll>)";
        if (companions)
            text += R"(<freevelocityroll title="lane" x="0" y="300" w=")" + std::to_string(width) +
                    R"(" h="100" free-piano-roll="roll" track-max-length=")" + std::to_string(trackMax) + R"(">
                  <multiple_params title="IsRunning" param="run"/>
                  <multiple_params title="TrackLength" param="len"/>
                </freevelocityroll>
                <freepianoroll-rangedisplay title="strip" x="0" y="420" w=")" +
                    std::to_string(width) + R"(" h="20" free-piano-roll="roll" track-max-length=")" +
                    std::to_string(trackMax) + R"(" range-color="FF00FF00"/>)";
        return Build(text);
    }
    Roll& R()
    {
        auto* roll = Find<Roll>("roll");
        EXPECT_NE(roll, nullptr);
        return *roll;
    }
    void SetNotes(const std::vector<Note>& notes)
    {
        Parameter(kData).data = BlockBytes(notes);
        R().UpdateViewFromModel(kData);
    }
    void SetDiscrete(std::int32_t id, int index)
    {
        gui::FakeParameter& p = Parameter(id);
        p.value = (static_cast<float>(index) + 0.5f) / static_cast<float>(p.items.size());
        R().UpdateViewFromModel(id);
    }
    List Stored()
    {
        List list;
        const std::string& bytes = Parameter(kData).data;
        EXPECT_EQ(Block::Read(bytes.data(), bytes.size(), list), Block::ReadResult::kOk);
        return list;
    }
    // The middle of the row of a pitch, at a beat.
    juce::Point<float> At(float beat, int pitch)
    {
        Roll& roll = R();
        const float rh = static_cast<float>(roll.getHeight()) / static_cast<float>(roll.GetRows());
        return {beat * roll.PixelsPerBeat(),
                static_cast<float>(roll.getHeight()) -
                    (static_cast<float>(pitch - static_cast<int>(roll.GetMinNote())) + 0.5f) * rh};
    }
    void Drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        gui::MouseMove(R(), from, mods);
        gui::Drag(R(), from, to, 4, mods);
    }
    bool Key(int code, juce::ModifierKeys mods = {}) { return gui::PressKey(R(), gui::MakeKey(code, mods)); }
    template <class Signature>
    std::function<Signature> Slot(const std::string& name)
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(R().GetSlot(name, entry)) << name;
        const auto* callable = entry.GetSlotCallable<Signature>();
        return callable != nullptr ? *callable : std::function<Signature> {};
    }
};

std::vector<std::pair<float, int>> StartsAndPitches(const List& list)
{
    std::vector<std::pair<float, int>> out;
    for (std::uint32_t i = 0; i < list.count; ++i)
        out.emplace_back(list[i].start, list[i].pitch);
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(FreePianoRollTests, TheDescriptionIsChecked)
{
    struct Case
    {
        int rows;
        int minNote;
        int trackMax;
        std::size_t dataSize;
        std::string message;
    };
    const Case cases[] = {
        {128, 0, 32, Block::kSize, ""},
        {0, 0, 32, Block::kSize, "Number of rows should be between 1 and 128 to be a valid piano roll"},
        {129, 0, 32, Block::kSize, "Number of rows should be between 1 and 128 to be a valid piano roll"},
        {24, -1, 32, Block::kSize, "Minimum midi note should positive or null"},
        {24, 105, 32, Block::kSize, "Minimum midi note should be smaller than 128 - 24"},
        {24, 0, -4, Block::kSize, "Track length note should positive or null"},
        {24, 0, 32, 12000,
         "data param must be size of 12292 because you have specified 1024 notes, you can change it with the "
         "attribute 'nb-notes'."},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        const bool built = f.BuildRoll(c.rows, c.minNote, c.trackMax, {}, c.dataSize, false);
        EXPECT_EQ(built, c.message.empty()) << c.message;
        if (!c.message.empty())
        {
            EXPECT_NE(f.Error().find(c.message), std::string::npos) << f.Error();
        }
    }
}

TEST(FreePianoRollTests, TheStoredBlockIsLittleEndianAndRoundTrips)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    // Written by hand: one note at 2.5 for 0.75 beat, pitch 64, velocity 90, channel 3, selected.
    std::string bytes(Block::kSize, '\0');
    const unsigned char head[] = {1, 0, 0, 0, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x40, 0x3F, 64, 90, 3, 1};
    std::memcpy(bytes.data(), head, sizeof head);
    f.Parameter(kData).data = bytes;
    f.R().UpdateViewFromModel(kData);
    const List& notes = f.R().GetNotes();
    ASSERT_EQ(notes.count, 1u);
    EXPECT_EQ(notes[0].start, 2.5f);
    EXPECT_EQ(notes[0].length, 0.75f);
    EXPECT_EQ(notes[0].pitch, 64);
    EXPECT_EQ(notes[0].basePitch, 64);
    EXPECT_EQ(notes[0].velocity, 90);
    EXPECT_EQ(notes[0].channel, 3);
    EXPECT_FALSE(notes[0].IsSelected());
    // Storing writes the same record (with the selection as it now is) in the whole 12292 bytes, silently.
    f.mParameters.mJournal.clear();
    f.R().StoreNotes(f.R().GetNotes());
    ASSERT_EQ(f.Parameter(kData).data.size(), Block::kSize);
    EXPECT_EQ(f.Parameter(kData).data.substr(0, 15), bytes.substr(0, 15));
    EXPECT_EQ(f.Parameter(kData).data[15], 0);
    ASSERT_FALSE(f.mParameters.mJournal.empty());
    EXPECT_EQ(f.mParameters.mJournal.back(), "data data 12292");
    // A count of 0 empties the roll and clears the range.
    f.SetNotes({});
    EXPECT_EQ(f.R().GetNotes().count, 0u);
    EXPECT_TRUE(f.R().GetSelectionRange().IsEmpty());
}

TEST(FreePianoRollTests, BadStoredBlocksAreBoundedOrRefusedWhole)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    const std::vector<Note> three = {{0, 1, 60}, {1, 1, 62}, {2, 1, 64}};
    f.SetNotes(three);
    ASSERT_EQ(f.R().GetNotes().count, 3u);

    // A count of 5000 reads the 1024 records there are.
    std::string big = BlockBytes(std::vector<Note>(1024, Note {1.0f, 0.5f, 61}));
    const std::uint32_t claimed = 5000;
    std::memcpy(big.data(), &claimed, 4);
    f.Parameter(kData).data = big;
    f.R().UpdateViewFromModel(kData);
    EXPECT_EQ(f.R().GetNotes().count, 1024u);

    // A value shorter than its count reads only its whole records; below 4 bytes it is empty.
    std::string shortValue = BlockBytes(three).substr(0, 4 + 12 * 2 + 5);
    f.Parameter(kData).data = shortValue;
    f.R().UpdateViewFromModel(kData);
    EXPECT_EQ(f.R().GetNotes().count, 2u);

    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        for (int field : {0, 1, 2})
        {
            f.SetNotes(three);
            testkit::LogCapture log("gui debug\n");
            std::vector<Note> notes = {{0, 1, 60}, {1, 1, 62}};
            if (field == 0)
                notes[1].start = bad;
            else if (field == 1)
                notes[1].length = bad;
            else
                notes[1].length = -1.0f;
            f.Parameter(kData).data = BlockBytes(notes);
            f.R().UpdateViewFromModel(kData);
            EXPECT_EQ(f.R().GetNotes().count, 3u) << field;
            EXPECT_FALSE(log.Containing("kept the notes shown").empty());
        }

    // Velocity is limited to 1..127 and pitch to 0..127.
    std::string raw = BlockBytes({{0, 1, 60}, {1, 1, 62}});
    raw[4 + 8] = static_cast<char>(200);
    raw[4 + 9] = 0;
    raw[16 + 9] = static_cast<char>(255);
    f.Parameter(kData).data = raw;
    f.R().UpdateViewFromModel(kData);
    EXPECT_EQ(f.R().GetNotes()[0].pitch, 127);
    EXPECT_EQ(f.R().GetNotes()[0].velocity, 1);
    EXPECT_EQ(f.R().GetNotes()[1].velocity, 127);
}

TEST(FreePianoRollTests, PitchesSnapToTheScaleFromTheWrittenPitch)
{
    using JuceVelmoraLib::FreeRollScaleMask;
    using JuceVelmoraLib::SnapPitchToScale;
    struct Case
    {
        int scale, mode, written, shown;
    };
    const Case cases[] = {{1, 0, 63, 62},  {1, 1, 63, 62},  {1, 2, 63, 64},   {1, 3, 63, 64},   {0, 0, 63, 63},
                          {1, 1, 61, 60},  {1, 2, 61, 62},  {1, 0, 126, 125}, {13, 1, 3, 0},    {13, 1, 4, 7},
                          {18, 0, 63, 63}, {99, 3, 61, 61}, {1, 7, 63, 62},   {13, 3, 127, 127}};
    for (const Case& c : cases)
        EXPECT_EQ(SnapPitchToScale(c.written, FreeRollScaleMask(c.scale), c.mode), c.shown)
            << c.scale << " " << c.mode << " " << c.written;

    Fixture f;
    ASSERT_TRUE(f.BuildRoll(32, 48)) << f.Error();
    f.SetNotes({{0, 1, 63}, {1, 1, 61}});
    f.SetDiscrete(kScale, 1);
    f.SetDiscrete(kMode, 2);
    EXPECT_EQ(f.R().GetNotes()[0].pitch, 64);
    EXPECT_EQ(f.R().GetNotes()[1].pitch, 62);
    EXPECT_EQ(f.Stored()[0].pitch, 64);
    f.SetDiscrete(kScale, 0);
    EXPECT_EQ(f.R().GetNotes()[0].pitch, 63);
    EXPECT_EQ(f.R().GetNotes()[1].pitch, 61);
}

TEST(FreePianoRollTests, TranspositionKeepsEveryNoteInsideTheRowsAndTheMidiRange)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll(128, 0)) << f.Error();
    auto transpose = f.Slot<void(std::int32_t)>("transpose");
    ASSERT_TRUE(transpose);
    f.SetNotes({{0, 1, 60}, {1, 1, 120}});
    transpose(12);
    EXPECT_EQ(f.R().GetNotes()[1].pitch, 120);
    transpose(7);
    EXPECT_EQ(f.R().GetNotes()[0].pitch, 67);
    EXPECT_EQ(f.R().GetNotes()[1].pitch, 127);
    EXPECT_EQ(f.Stored()[1].pitch, 127);
    // A written 126 shows as 125 in scale 1; +2 would push the written pitch past 127.
    f.SetNotes({{0, 1, 60}, {1, 1, 126}});
    f.SetDiscrete(kScale, 1);
    ASSERT_EQ(f.R().GetNotes()[1].pitch, 125);
    transpose(2);
    EXPECT_EQ(f.R().GetNotes()[0].pitch, 60);
    EXPECT_EQ(f.R().GetNotes()[1].pitch, 125);
    EXPECT_EQ(f.R().GetNotes()[1].basePitch, 126);
}

TEST(FreePianoRollTests, SortingDropsNotesFromTheTrackEndAndOverlapsResolve)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{31.9f, 1.0f, 60}, {32.0f, 1.0f, 62}, {3.0f, 1.0f, 64}});
    f.R().SortAndPrune(0);
    EXPECT_EQ(StartsAndPitches(f.R().GetNotes()), (std::vector<std::pair<float, int>> {{3.0f, 64}, {31.9f, 60}}));

    // An edited (selected) note removes an unselected note that starts within 0.1 beat after it, and cuts one
    // that starts before it.
    f.SetNotes({{4.0f, 2.0f, 60, 100, true}, {4.05f, 1.0f, 60}, {2.0f, 3.0f, 60}, {4.5f, 1.0f, 62}});
    auto& notes = const_cast<List&>(f.R().GetNotes());
    notes[0].SetSelected(true);
    f.R().ResolveOverlaps(0);
    f.R().SortAndPrune(0);
    EXPECT_EQ(StartsAndPitches(f.R().GetNotes()),
              (std::vector<std::pair<float, int>> {{2.0f, 60}, {4.0f, 60}, {4.5f, 62}}));
    EXPECT_FLOAT_EQ(f.R().GetNotes()[0].length, 2.0f);
}

TEST(FreePianoRollTests, PressingANoteSelectsItWithoutChangingTheStoredNotes)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{2, 2, 64}, {6, 1, 62}});
    const std::string before = f.Parameter(kData).data;
    gui::Click(f.R(), f.At(3.0f, 64));
    EXPECT_TRUE(f.R().GetNotes()[0].IsSelected());
    EXPECT_FALSE(f.R().GetNotes()[1].IsSelected());
    EXPECT_EQ(f.R().GetSelectionRange().start, 2.0f);
    EXPECT_EQ(f.R().GetSelectionRange().end, 4.0f);
    EXPECT_EQ(f.Parameter(kData).data.substr(4, 11), before.substr(4, 11));
    // A press on empty space clears the selection and puts the cursor on the nearest beat.
    gui::Click(f.R(), f.At(9.6f, 70));
    EXPECT_FALSE(f.R().GetNotes()[0].IsSelected());
    EXPECT_EQ(f.R().GetSelectionRange().start, 10.0f);
    EXPECT_TRUE(f.R().GetSelectionRange().IsEmpty());
    // Shift adds notes to the selection.
    gui::Click(f.R(), f.At(3.0f, 64));
    gui::Click(f.R(), f.At(6.5f, 62), juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(f.R().GetNotes()[0].IsSelected());
    EXPECT_TRUE(f.R().GetNotes()[1].IsSelected());
    // Shift with Alt is the velocity drag, which keeps a selected note; Shift alone deselects it.
    gui::Click(f.R(), f.At(6.5f, 62),
               juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier));
    EXPECT_TRUE(f.R().GetNotes()[1].IsSelected());
    gui::Click(f.R(), f.At(6.5f, 62), juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(f.R().GetNotes()[1].IsSelected());
    EXPECT_TRUE(f.R().GetNotes()[0].IsSelected());
}

TEST(FreePianoRollTests, MovingSnapsWholeBeatsAndKeepsTheOffset)
{
    struct Case
    {
        float by;
        float lands;
    };
    const Case cases[] = {{0.1f, 2.25f},  {0.5f, 2.75f}, {1.3f, 3.25f}, {1.5f, 4.0f},
                          {-0.3f, 1.95f}, {-1.3f, 1.0f}, {-2.0f, 0.25f}};
    for (const Case& c : cases)
    {
        Fixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        f.SetNotes({{2.25f, 2.0f, 64}});
        f.Drag(f.At(3.25f, 64), f.At(3.25f + c.by, 64));
        ASSERT_EQ(f.R().GetNotes().count, 1u);
        EXPECT_NEAR(f.R().GetNotes()[0].start, c.lands, 1e-4) << c.by;
        EXPECT_NEAR(f.Stored()[0].start, c.lands, 1e-4) << c.by;
    }
    // Alt moves freely; a whole selection stops together at the top row.
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{2.25f, 2.0f, 64, 100}, {6.0f, 2.0f, 74}});
    gui::Click(f.R(), f.At(3.25f, 64));
    gui::Click(f.R(), f.At(7.0f, 74), juce::ModifierKeys::shiftModifier);
    f.Drag(f.At(3.25f, 64), f.At(4.55f, 70));
    EXPECT_EQ(StartsAndPitches(f.R().GetNotes()), (std::vector<std::pair<float, int>> {{3.25f, 65}, {7.0f, 75}}));
    // Alt held after the press moves freely (Alt at the press drags velocities instead).
    gui::MouseMove(f.R(), f.At(3.75f, 65));
    gui::MouseDown(f.R(), f.At(3.75f, 65));
    gui::MouseOptions alt;
    alt.dragged = true;
    alt.downAt = f.At(3.75f, 65);
    alt.modifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    f.R().mouseDrag(gui::MakeMouseEvent(f.R(), f.At(5.05f, 65), alt));
    gui::MouseUp(f.R(), f.At(5.05f, 65), juce::ModifierKeys::altModifier);
    EXPECT_NEAR(f.R().GetNotes()[0].start, 4.55f, 1e-3);
}

TEST(FreePianoRollTests, CtrlDragMovesSelectedCopies)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{2.0f, 2.0f, 64}});
    gui::Click(f.R(), f.At(3.0f, 64));
    f.Drag(f.At(3.0f, 64), f.At(8.0f, 64), juce::ModifierKeys::commandModifier);
    const List& notes = f.R().GetNotes();
    ASSERT_EQ(notes.count, 2u);
    EXPECT_EQ(StartsAndPitches(notes), (std::vector<std::pair<float, int>> {{2.0f, 64}, {7.0f, 64}}));
    for (std::uint32_t i = 0; i < notes.count; ++i)
        EXPECT_EQ(notes[i].IsSelected(), notes[i].start == 7.0f);
}

TEST(FreePianoRollTests, ResizingStopsAtTheTrackEndAndTheShortestLength)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{28.0f, 3.0f, 64}});
    // The end edge of the note (at 31) dragged past the right edge stops at trackMax.
    f.Drag(f.At(30.9f, 64), f.At(33.5f, 64));
    ASSERT_EQ(f.R().GetNotes().count, 1u);
    EXPECT_FLOAT_EQ(f.R().GetNotes()[0].start + f.R().GetNotes()[0].length, 32.0f);
    // Dragged far left it keeps 0.1 beat.
    f.Drag(f.At(31.9f, 64), f.At(5.0f, 64));
    EXPECT_NEAR(f.R().GetNotes()[0].length, 0.1f, 1e-5);
    // The start edge dragged left below 0 stops at 0 and the end stays.
    f.SetNotes({{2.0f, 4.0f, 64}});
    f.Drag(f.At(2.1f, 64), f.At(0.2f, 64));
    f.Drag(f.At(2.1f - 1.9f, 64), f.At(0.0f, 64));
    EXPECT_GE(f.R().GetNotes()[0].start, 0.0f);
    EXPECT_FLOAT_EQ(f.R().GetNotes()[0].start + f.R().GetNotes()[0].length, 6.0f);
}

TEST(FreePianoRollTests, RubberBandSelectsAndVelocityDragsWithAlt)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{2.0f, 1.0f, 64}, {4.0f, 1.0f, 66}, {10.0f, 1.0f, 64}});
    f.Drag(f.At(1.0f, 67), f.At(5.5f, 63));
    const List& notes = f.R().GetNotes();
    EXPECT_TRUE(notes[0].IsSelected());
    EXPECT_TRUE(notes[1].IsSelected());
    EXPECT_FALSE(notes[2].IsSelected());
    EXPECT_EQ(f.R().GetEditMode(), Roll::EditMode::None);
    EXPECT_EQ(f.R().GetSelectionRange().start, 1.0f);
    EXPECT_EQ(f.R().GetSelectionRange().end, 6.0f);
    // Alt on a selected note drags the selected velocities, up to 127.
    f.Drag(f.At(2.5f, 64), f.At(2.5f, 64) - juce::Point<float>(0.0f, 20.0f), juce::ModifierKeys::altModifier);
    EXPECT_EQ(notes[0].velocity, 127);
    EXPECT_EQ(notes[1].velocity, 127);
    EXPECT_EQ(notes[2].velocity, 100);
    EXPECT_EQ(f.Stored()[1].velocity, 127);
}

TEST(FreePianoRollTests, DoubleClicksAddReplaceAndRemoveNotes)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetDiscrete(kScale, 1);
    f.SetNotes({{3.2f, 0.3f, 64}});
    // A row outside the scale (F#) adds nothing.
    gui::DoubleClick(f.R(), f.At(6.5f, 66));
    EXPECT_EQ(f.R().GetNotes().count, 1u);
    // On the row of the note at 3.7: a new note from 3 to 4 replaces it.
    gui::DoubleClick(f.R(), f.At(3.7f, 64));
    ASSERT_EQ(f.R().GetNotes().count, 1u);
    EXPECT_EQ(f.R().GetNotes()[0].start, 3.0f);
    EXPECT_EQ(f.R().GetNotes()[0].length, 1.0f);
    EXPECT_EQ(f.R().GetNotes()[0].velocity, 100);
    EXPECT_EQ(f.R().GetNotes()[0].channel, 0);
    EXPECT_EQ(f.Stored().count, 1u);
    // On the note itself: removed.
    gui::DoubleClick(f.R(), f.At(3.5f, 64));
    EXPECT_EQ(f.R().GetNotes().count, 0u);
    EXPECT_EQ(f.Stored().count, 0u);
}

TEST(FreePianoRollTests, ArrowKeysNudgeBetweenTheGridAndTheNoteOffset)
{
    const auto visit = [](float from, int key, std::vector<float> expected) {
        Fixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        f.SetNotes({{from, 0.5f, 64}});
        gui::Click(f.R(), f.At(from + 0.25f, 64));
        ASSERT_EQ(f.R().GetAnchorIndex(), 0);
        for (float beat : expected)
        {
            EXPECT_TRUE(f.Key(key));
            EXPECT_NEAR(f.R().GetWorkingNotes()[0].start, beat, 1e-4) << from;
            EXPECT_NEAR(f.Stored()[0].start, beat, 1e-4);
        }
        // The committed notes change at the next commit only.
        EXPECT_NEAR(f.R().GetNotes()[0].start, from, 1e-5);
        f.Slot<void()>("applyscale")();
        EXPECT_NEAR(f.R().GetNotes()[0].start, expected.back(), 1e-4);
    };
    visit(2.25f, juce::KeyPress::leftKey, {2.0f, 1.25f, 1.0f, 0.25f, 0.0f, 0.0f});
    visit(2.3f, juce::KeyPress::rightKey, {3.0f, 3.3f, 4.0f});

    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{2.0f, 1.0f, 64}});
    EXPECT_FALSE(f.Key(juce::KeyPress::upKey)) << "no anchor";
    gui::Click(f.R(), f.At(2.5f, 64));
    EXPECT_TRUE(f.Key(juce::KeyPress::upKey));
    EXPECT_EQ(f.R().GetWorkingNotes()[0].pitch, 65);
    EXPECT_TRUE(f.Key(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ(f.R().GetWorkingNotes()[0].length, 2.0f);
    EXPECT_TRUE(f.Key(juce::KeyPress::rightKey, juce::ModifierKeys::altModifier));
    EXPECT_NEAR(f.R().GetWorkingNotes()[0].start, 2.025f, 1e-5);
    // A key the roll does not take is left to others, yet the roll repaints.
    gui::RepaintCount& repaints = gui::CountRepaints(f.R());
    EXPECT_FALSE(f.Key('A'));
    EXPECT_GT(repaints.Count(), 0);
}

TEST(FreePianoRollTests, ClipboardDuplicateAndDelete)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    ASSERT_EQ(f.R().GetTrackLength(), 8u);
    f.SetNotes({{0.0f, 1.0f, 60}, {2.5f, 1.0f, 64}, {7.0f, 0.5f, 67}});
    // Ctrl+D with nothing selected copies beats 0..8 to 8..16 and doubles the track length.
    EXPECT_TRUE(f.Key('D', ctrl));
    EXPECT_EQ(StartsAndPitches(f.R().GetNotes()),
              (std::vector<std::pair<float, int>> {
                  {0.0f, 60}, {2.5f, 64}, {7.0f, 67}, {8.0f, 60}, {10.5f, 64}, {15.0f, 67}}));
    EXPECT_EQ(f.R().GetTrackLength(), 16u);
    EXPECT_NEAR(f.Parameter(kLength).value, 15.0f / 31.0f, 1e-6);
    EXPECT_EQ(f.Stored().count, 6u);

    // Ctrl+A, Ctrl+C, then Ctrl+V at beat 26: pasting stops at the first note that would start past the end.
    EXPECT_TRUE(f.Key('A', ctrl));
    EXPECT_EQ(f.R().GetSelectionRange().end, 15.5f);
    EXPECT_TRUE(f.Key('C', ctrl));
    EXPECT_EQ(f.R().GetClipboard().count, 6u);
    gui::Click(f.R(), f.At(26.0f, 70));
    EXPECT_TRUE(f.Key('V', ctrl));
    EXPECT_EQ(f.R().GetNotes().count, 8u);
    for (std::uint32_t i = 0; i < f.R().GetNotes().count; ++i)
        EXPECT_LT(f.R().GetNotes()[i].start, 32.0f);

    // Ctrl+X cuts the selection (the pasted notes) and Delete removes a selected note.
    EXPECT_TRUE(f.Key('X', ctrl));
    EXPECT_EQ(f.R().GetNotes().count, 6u);
    gui::Click(f.R(), f.At(0.5f, 60));
    EXPECT_TRUE(f.Key(juce::KeyPress::deleteKey));
    EXPECT_EQ(f.R().GetNotes().count, 5u);
    EXPECT_EQ(f.Stored().count, 5u);
    EXPECT_FALSE(f.Key('C'));
}

TEST(FreePianoRollTests, LegatoClearAndApplyScale)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{0.0f, 0.5f, 60}, {2.0f, 0.5f, 64}, {5.0f, 0.5f, 67}});
    f.Slot<void()>("legato")();
    EXPECT_EQ(f.R().GetNotes()[0].length, 2.0f);
    EXPECT_EQ(f.R().GetNotes()[1].length, 3.0f);
    EXPECT_EQ(f.R().GetNotes()[2].length, 3.0f) << "to the track length of 8";

    // "applyscale": the shown pitches become the written ones; of two notes snapped onto one pitch, the later
    // one is removed (it starts after the other) and a third, starting earlier, is cut.
    f.SetNotes({{0.5f, 2.0f, 61}, {1.0f, 2.0f, 60}, {0.0f, 1.0f, 60}, {4.0f, 1.0f, 63}});
    f.SetDiscrete(kScale, 1);
    f.Slot<void()>("applyscale")();
    f.SetDiscrete(kScale, 0);
    const List& notes = f.R().GetNotes();
    EXPECT_EQ(StartsAndPitches(notes), (std::vector<std::pair<float, int>> {{0.0f, 60}, {0.5f, 60}, {4.0f, 62}}));
    EXPECT_FLOAT_EQ(notes[0].length, 0.5f);
    EXPECT_FLOAT_EQ(notes[1].length, 2.0f);

    f.Slot<void()>("clear")();
    EXPECT_EQ(f.R().GetNotes().count, 0u);
    EXPECT_EQ(f.Stored().count, 0u);
}

TEST(FreePianoRollTests, GroupSlotsWorkOnTheNotesAKeyEditMoved)
{
    for (const char* slot : {"legato", "duplicate"})
    {
        Fixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        f.SetNotes({{2.3f, 0.5f, 64}});
        gui::Click(f.R(), f.At(2.5f, 64));
        ASSERT_TRUE(f.Key(juce::KeyPress::rightKey));
        ASSERT_NEAR(f.R().GetWorkingNotes()[0].start, 3.0f, 1e-4);
        f.Slot<void()>(slot)();
        EXPECT_FALSE(f.R().IsEditing()) << slot;
        const List& notes = f.R().GetNotes();
        ASSERT_GE(notes.count, 1u) << slot;
        EXPECT_NEAR(notes[0].start, 3.0f, 1e-4) << slot << ": the nudge is kept";
        EXPECT_NEAR(f.Stored()[0].start, 3.0f, 1e-4) << slot;
        // The anchor is the first selected note afterwards (the copy, after a duplicate).
        const int anchor = f.R().GetAnchorIndex();
        ASSERT_GE(anchor, 0) << slot;
        EXPECT_TRUE(notes[static_cast<std::size_t>(anchor)].IsSelected()) << slot;
    }
}

TEST(FreePianoRollTests, NewNotesResetTheMovedSelectionToo)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    f.SetNotes({{5.0f, 1.0f, 64}});
    f.Drag(f.At(3.6f, 70), f.At(8.4f, 62));
    ASSERT_EQ(f.R().GetSelectionRange().start, 4.0f);
    ASSERT_TRUE(f.Key('C', ctrl));
    ASSERT_EQ(f.R().GetClipboard().count, 1u);
    // New notes (a preset) put the cursor at 0; the lane's hover makes the roll show a pending copy.
    f.SetNotes({{5.0f, 1.0f, 64}});
    gui::MouseMove(*f.Find<Lane>("lane"), {150.0f, 50.0f});
    ASSERT_TRUE(f.R().IsEditing());
    EXPECT_TRUE(f.Key('V', ctrl));
    EXPECT_EQ(StartsAndPitches(f.R().GetNotes()), (std::vector<std::pair<float, int>> {{1.0f, 64}, {5.0f, 64}}));
}

TEST(FreePianoRollTests, TheLaneAndTheStripFollowTheRoll)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    auto* lane = f.Find<Lane>("lane");
    auto* strip = f.Find<RangeDisplay>("strip");
    ASSERT_NE(lane, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(lane->GetRoll(), &f.R());
    EXPECT_EQ(strip->GetRoll(), &f.R());
    EXPECT_EQ(f.R().GetListenerCount(), 2u);
    int low = 0;
    int high = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(lane->GetSignal("SelectedVelocityRangeChanged", entry));
    auto* signal = GetSignalObject<void(std::int32_t, std::int32_t)>(entry);
    ASSERT_NE(signal, nullptr);
    signal->connect([&](std::int32_t a, std::int32_t b) {
        low = a;
        high = b;
    });

    f.SetNotes({{2.0f, 2.0f, 64, 50}, {6.0f, 1.0f, 62, 90}});
    EXPECT_EQ(lane->GetNotes().count, 2u);
    EXPECT_EQ(strip->GetNotes().count, 2u);
    EXPECT_EQ(low, 128);
    EXPECT_EQ(high, -1);
    gui::Click(f.R(), f.At(3.0f, 64));
    EXPECT_TRUE(strip->GetNotes()[0].IsSelected());
    EXPECT_EQ(strip->GetRange().start, 2.0f);
    EXPECT_EQ(strip->GetRange().end, 4.0f);
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 50);

    // The lane drags the selected velocity to its top, 127, and commits into the roll on release.
    const float y50 = (0.95f - 49.0f * 0.95f / 127.0f) * 100.0f + 1.0f;
    gui::MouseMove(*lane, {25.0f, y50});
    gui::Drag(*lane, {25.0f, y50}, {25.0f, -300.0f});
    EXPECT_EQ(f.R().GetNotes()[0].velocity, 127);
    EXPECT_EQ(f.Stored()[0].velocity, 127);
    gui::Drag(*lane, {25.0f, 1.0f}, {25.0f, 500.0f});
    EXPECT_EQ(f.R().GetNotes()[0].velocity, 1);
    // A click on empty lane space deselects all and puts the roll's cursor on the nearest whole beat.
    gui::Click(*lane, {116.0f, 10.0f});
    EXPECT_FALSE(f.R().GetNotes()[0].IsSelected());
    EXPECT_EQ(f.R().GetSelectionRange().start, 12.0f);
    EXPECT_TRUE(f.R().GetSelectionRange().IsEmpty());
    EXPECT_EQ(strip->GetRange().start, 12.0f);

    // The strip paints its range colour at least over the selected notes.
    gui::Click(f.R(), f.At(6.5f, 62));
    const juce::Image image = gui::PaintComponent(*strip);
    EXPECT_EQ(gui::PixelAt(image, 65.0f, 10.0f), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(gui::PixelAt(image, 65.0f, 2.0f), juce::Colour(0xFFFFFFFFu));
}

// A listener hears the roll's notes and range through NotesChanged and SelectionRangeChanged; a range one listener
// sets reaches every other listener, not itself.
TEST(FreePianoRollTests, ARangeSetByOneListenerReachesTheOthers)
{
    struct Recorder : JuceVelmoraLib::FreePianoRollListener<1024>
    {
        void NotesChanged(const List& notes) override { counts.push_back(notes.count); }
        void SelectionRangeChanged(FreeRange range) override { ranges.push_back(range); }
        std::vector<std::uint32_t> counts;
        std::vector<FreeRange> ranges;
    };
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    Recorder setter;
    Recorder other;
    setter.AttachTo(f.R());
    other.AttachTo(f.R());
    setter.SetRollRange({2.0f, 6.0f});
    ASSERT_EQ(other.ranges.size(), 1u);
    EXPECT_EQ(other.ranges.back().start, 2.0f);
    EXPECT_EQ(other.ranges.back().end, 6.0f);
    EXPECT_TRUE(setter.ranges.empty());
    f.SetNotes({{0.0f, 1.0f, 60}});
    ASSERT_FALSE(other.counts.empty());
    EXPECT_EQ(other.counts.back(), 1u);
    // A new stored block clears the range, and every listener hears it.
    EXPECT_TRUE(other.ranges.back().IsEmpty());
    EXPECT_FALSE(setter.ranges.empty());
}

TEST(FreePianoRollTests, CompanionsAndTheRollLetGoOfEachOtherInEitherOrder)
{
    {
        Fixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        Roll* roll = &f.R();
        f.mGui.mRoot.DeleteNamedChild(f.Find("lane"));
        EXPECT_EQ(roll->GetListenerCount(), 1u);
        f.SetNotes({{0.0f, 1.0f, 60}});
        auto* strip = f.Find<RangeDisplay>("strip");
        f.mGui.mRoot.DeleteNamedChild(roll);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetRoll(), nullptr);
    }
    {
        // Without a roll of that name the lane works on its own copy.
        Fixture f;
        ASSERT_TRUE(f.BuildRoll()) << f.Error();
        auto* lane = f.Find<Lane>("lane");
        lane->Detach();
        gui::Click(*lane, {50.0f, 50.0f});
        EXPECT_EQ(lane->GetRoll(), nullptr);
    }
}

TEST(FreePianoRollTests, PaintsBarsKeysNotesAndTheInactiveArea)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll(16, 60, 32, R"(notes-color="FF2040C0" bg-light="FF606060")")) << f.Error();
    f.SetNotes({{2.0f, 1.0f, 64, 127}, {5.0f, 1.0f, 65, 1}});
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
               std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    juce::Image image = gui::PaintComponent(f.R());
    const auto at = [&](float beat, int pitch) {
        return gui::PixelAt(image, f.At(beat, pitch).x, f.At(beat, pitch).y);
    };
    EXPECT_TRUE(near(at(0.5f, 62), juce::Colour(0xFF4C4C4Cu))) << at(0.5f, 62).toString();
    // A black key (C#) is darker by a sixth; the second bar is light.
    EXPECT_TRUE(near(at(0.5f, 61), juce::Colour(0xFF3F3F3Fu))) << at(0.5f, 61).toString();
    EXPECT_TRUE(near(at(6.5f, 62), juce::Colour(0xFF606060u))) << at(6.5f, 62).toString();
    // Velocity 127 paints the note colour itself, velocity 1 a paler and darker one.
    EXPECT_TRUE(near(at(2.5f, 64), juce::Colour(0xFF2040C0u))) << at(2.5f, 64).toString();
    EXPECT_FALSE(near(at(5.5f, 65), juce::Colour(0xFF2040C0u)));
    // After the track length of 8 beats the inactive colour covers everything.
    EXPECT_TRUE(near(at(20.5f, 62), juce::Colour(0xFF404040u))) << at(20.5f, 62).toString();
    // In scale 1 the rows of the scale lean a quarter towards the note colour.
    f.SetDiscrete(kScale, 1);
    image = gui::PaintComponent(f.R());
    EXPECT_TRUE(near(at(0.5f, 62), juce::Colour(0xFF4C4C4Cu).interpolatedWith(juce::Colour(0xFF2040C0u), 0.25f)));
    // The timer repaints without touching the notes.
    f.R().timerCallback();
    EXPECT_EQ(f.R().GetNotes().count, 2u);
}

TEST(FreePianoRollTests, TheLaneFillsEveryBarDarkAndDrawsNoLightBars)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    Lane& lane = *f.Find<Lane>("lane");
    // The lane shows the track length of 8 from its creation, before any change of the parameter.
    EXPECT_EQ(gui::PixelAt(gui::PaintComponent(lane), 65.0f, 50.0f), juce::Colour(0xFF4C4C4Cu));
    lane.UpdateViewFromModel(kLength);
    const juce::Image image = gui::PaintComponent(lane);
    // Ten pixels a beat: the first bar spans beats 0 to 4, the second 4 to 8 (inside the track length of 8).
    EXPECT_EQ(gui::PixelAt(image, 15.0f, 50.0f), juce::Colour(0xFF4C4C4Cu));
    EXPECT_EQ(gui::PixelAt(image, 65.0f, 50.0f), juce::Colour(0xFF4C4C4Cu));
}

TEST(FreePianoRollTests, TheStripsCaretTriangleIsCentredOnTheCaret)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    RangeDisplay& strip = *f.Find<RangeDisplay>("strip");
    strip.SelectionRangeChanged({4.0f, 4.0f});
    const juce::Image image = gui::PaintComponent(strip);
    // Ten pixels a beat: the caret at x 40, its triangle 10 pixels wide at the top, its bar 3 pixels wide.
    const juce::Colour white(0xFFFFFFFFu);
    EXPECT_EQ(gui::PixelAt(image, 36.5f, 0.5f), white);
    EXPECT_EQ(gui::PixelAt(image, 43.5f, 0.5f), white);
    EXPECT_NE(gui::PixelAt(image, 34.5f, 0.5f), white);
    EXPECT_NE(gui::PixelAt(image, 45.5f, 0.5f), white);
    EXPECT_EQ(gui::PixelAt(image, 40.0f, 15.5f), white) << "the bar";
    EXPECT_NE(gui::PixelAt(image, 42.5f, 15.5f), white);
}

TEST(FreePianoRollTests, ATrackOfNoBeatsPrunesEveryNoteAndPaints)
{
    Fixture f;
    ASSERT_TRUE(f.BuildRoll(16, 60, 0)) << f.Error();
    f.SetNotes({{0.0f, 1.0f, 64}});
    f.R().SortAndPrune(0);
    EXPECT_EQ(f.R().GetNotes().count, 0u);
    gui::DoubleClick(f.R(), {50.0f, 50.0f});
    EXPECT_EQ(f.R().GetNotes().count, 0u);
    (void)gui::PaintComponent(f.R());
    (void)gui::PaintComponent(*f.Find<Lane>("lane"));
    EXPECT_TRUE(f.Key('D', juce::ModifierKeys::commandModifier));
    // With nothing selected, legato writes the track length: 0 for a track of no beats.
    f.Slot<void()>("legato")();
    EXPECT_EQ(f.Parameter(kLength).value, 0.0f);
}

TEST(FreePianoRollTests, CompanionsRefuseANegativeTrackAndTheRollSignalsTheHoveredNote)
{
    for (const char* element : {"freevelocityroll", "freepianoroll-rangedisplay"})
    {
        gui::WidgetFromXml f;
        EXPECT_FALSE(
            f.Build(std::string("<") + element + R"( title="c" x="0" y="0" w="100" h="20" track-max-length="-1"/>)"));
        EXPECT_NE(f.Error().find("Track length note should positive or null"), std::string::npos) << f.Error();
    }
    Fixture f;
    ASSERT_TRUE(f.BuildRoll()) << f.Error();
    SignalSlotEntry entry;
    ASSERT_TRUE(f.R().GetSignal("HoveredNote", entry));
    auto* signal = GetSignalObject<void(std::int32_t)>(entry);
    ASSERT_NE(signal, nullptr);
    int hovered = -2;
    signal->connect([&](std::int32_t note) { hovered = note; });
    gui::MouseMove(f.R(), f.At(3.0f, 67));
    EXPECT_EQ(hovered, 67);
    gui::MouseExit(f.R(), f.At(3.0f, 67));
    EXPECT_EQ(hovered, -1);
}
