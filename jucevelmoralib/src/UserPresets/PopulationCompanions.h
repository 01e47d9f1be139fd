#pragma once
// What the preset database population does for the playlists and the tags: the built-in tags get their
// files and rows back, and the rows of playlists whose folders are gone are removed.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

namespace JuceVelmoraLib
{
class PlaylistsAndTagsCompanions : public IPopulationCompanions
{
public:
    explicit PlaylistsAndTagsCompanions(PresetBrowserController* controller) : mController(controller) {}

    // Legacy playlists are not imported yet: nothing to do.
    bool ImportLegacyPlaylists() override { return true; }
    void RemoveMissingPlaylists() override;
    void InitDefaultTags() override;

private:
    PresetBrowserController* mController;
};
} // namespace JuceVelmoraLib
