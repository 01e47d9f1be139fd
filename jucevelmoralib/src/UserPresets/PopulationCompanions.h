#pragma once
// What the preset database population does for the playlists and the tags: the built-in tags get their
// files and rows back, and the rows of playlists whose folders are gone are removed.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLegacyImporter.h"

namespace JuceVelmoraLib
{
class PlaylistsAndTagsCompanions : public IPopulationCompanions
{
public:
    explicit PlaylistsAndTagsCompanions(PresetBrowserController* controller) : mController(controller) {}

    // Moves the legacy projects' playlists into playlist files, one per project.
    bool ImportLegacyPlaylists() override;
    void RemoveMissingPlaylists() override;
    void InitDefaultTags() override;

    // Writes one playlist file per project: a song per legacy playlist (the song of that name when there is
    // one), holding the entries whose presets were copied.
    void SaveImportedLegacyPlaylists(const UserPresets::LegacyImportResult& result);

private:
    PresetBrowserController* mController;
};
} // namespace JuceVelmoraLib
