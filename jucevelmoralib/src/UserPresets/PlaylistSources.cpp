/*
 * Resolves a preset manager to its browser controller, and from there to the playlist store, by
 * checked casts. The second lookup goes through the first, so both fail alike.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"

#include <stdexcept>

namespace JuceVelmoraLib
{
PresetBrowserController& RequireBrowserController(IPresetManager* presetManager)
{
    auto* controller = presetManager != nullptr
                           ? dynamic_cast<PresetBrowserController*>(presetManager->FindPresetBrowserController())
                           : nullptr;
    // Reached for a null manager as well as for a failed lookup or cast.
    if (controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *controller;
}

IPlaylistController* RequirePlaylistController(IPresetManager* presetManager)
{
    return dynamic_cast<IPlaylistController*>(RequireBrowserController(presetManager).GetPlaylist());
}
} // namespace JuceVelmoraLib
