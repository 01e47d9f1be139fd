#pragma once

// Where the playlist views find the browser and the playlist store of a preset manager.

namespace JuceVelmoraLib
{
class IPlaylistController;
class IPresetManager;
class PresetBrowserController;

// The preset manager's browser controller; throws std::runtime_error while there is none.
PresetBrowserController& RequireBrowserController(IPresetManager* presetManager);
// The playlist store behind that browser controller (none when it has no playlists); throws as above.
IPlaylistController* RequirePlaylistController(IPresetManager* presetManager);
} // namespace JuceVelmoraLib
