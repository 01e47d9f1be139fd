/*
 * Backs the playlist tree's rows with buttons that own a copy of their record. The song row hands
 * its name to the button's text element, while the preset row paints its own columns, taking font,
 * justification and left margin from that same element.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistRows.h"

namespace JuceVelmoraLib
{
SongDetailComponent::SongDetailComponent(const std::string& name, const PlaylistSong& song)
    : Button(name, true), mSong(song)
{
    SetText(mSong.name);
}

SongDetailComponent::~SongDetailComponent() = default;

PresetsDetailComponent::PresetsDetailComponent(const std::string& name, const PlaylistPresetInfo& entry,
                                               juce::Colour greyColour)
    : Button(name, true), mEntry(entry), mGreyColour(greyColour)
{
}

PresetsDetailComponent::~PresetsDetailComponent() = default;

int PresetsDetailComponent::NumberColumnWidth() const
{
    const juce::Font font = TextElement().GetFont();
    // Four digits' width plus 20 pixels of scaled padding, so the column grows with both font and
    // scale.
    return static_cast<int>(font.getStringWidthFloat("9999") + 20.0f * GetScaleFactor());
}

void PresetsDetailComponent::PaintComponent(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::PaintComponent(g);
    const int margin = static_cast<int>(TextElement().GetBounds().getX());
    const int width = getWidth() - 2 * margin;
    const int height = getHeight();
    const juce::Font font = TextElement().GetFont();
    const juce::Justification justification(TextElement().GetJustification());
    const int number = NumberColumnWidth();
    // With width 380 and a number column of 50, third is 110: name starts at margin + 50, type at
    // margin + 160.
    const int third = (width - number) / 3;
    g.setFont(font);
    g.setColour(mGreyColour);
    // idx counts from zero, so entry 0 is shown as 1.
    g.drawText(juce::String(mEntry.idx + 1), margin, 0, number, height, justification, false);
    g.setColour(TextElement().GetTextColour());
    g.drawText(juce::String::fromUTF8(mEntry.name.c_str()), margin + number, 0, third, height, justification, false);
    g.setColour(mGreyColour);
    g.drawText(juce::String::fromUTF8(mEntry.type.c_str()), margin + number + third, 0, third, height, justification,
               false);
}
} // namespace JuceVelmoraLib
