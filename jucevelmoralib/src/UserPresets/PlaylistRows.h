#pragma once

// The two row kinds of the playlist tree: a song's header row, showing the song's name, and a preset entry's
// row, showing its number, name and type in three columns. Each holds a copy of the record it stands for.

#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <string>

namespace JuceVelmoraLib
{
class SongDetailComponent : public Button
{
public:
    SongDetailComponent(const std::string& name, const PlaylistSong& song);
    ~SongDetailComponent() override;

    const PlaylistSong& GetSong() const { return mSong; }

private:
    PlaylistSong mSong;
};

class PresetsDetailComponent : public Button
{
public:
    PresetsDetailComponent(const std::string& name, const PlaylistPresetInfo& entry, juce::Colour greyColour);
    ~PresetsDetailComponent() override;

    // Number, name and type: the number and type in the grey colour, the name in the row's text colour; each
    // cut at its column without an ellipsis. The last third after the number column stays empty.
    void PaintComponent(juce::Graphics& g) override;

    const PlaylistPresetInfo& GetEntry() const { return mEntry; }
    // The width of the number column for the row's font.
    int NumberColumnWidth() const;

private:
    PlaylistPresetInfo mEntry;
    juce::Colour mGreyColour;
};
} // namespace JuceVelmoraLib
