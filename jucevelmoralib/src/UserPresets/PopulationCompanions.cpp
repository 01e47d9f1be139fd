#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/PresetDatabase/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include <algorithm>
#include <exception>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
bool PlaylistsAndTagsCompanions::ImportLegacyPlaylists()
{
    UserPresets::LegacyImportResult result;
    const UserPresets::PlaylistLegacyImporter::Folders folders {mController->ResourcesFolder(),
                                                                mController->GetModel().GetPresetRoot()};
    if (!UserPresets::PlaylistLegacyImporter::ImportLegacyTRQ(result, folders))
        return false;
    if (!result.empty())
        SaveImportedLegacyPlaylists(result);
    return true;
}

void PlaylistsAndTagsCompanions::SaveImportedLegacyPlaylists(const UserPresets::LegacyImportResult& result)
{
    PresetBrowserModel& model = mController->GetModel();
    for (const auto& [project, playlists] : result)
    {
        try
        {
            PlaylistFile file(project, InstrumentCatalog::ProductDisplayName(), mController, &model, true, false);
            if (!file.IsValid())
                continue;
            for (const auto& playlist : playlists)
            {
                const bool known = std::any_of(file.mData.songs.begin(), file.mData.songs.end(),
                                               [&](const auto& song) { return song.name == playlist.name; });
                if (!known && file.AddSong(playlist.name, -1).name.empty())
                    continue;
                // Entries whose preset could not be copied keep their old relative path and are left out.
                std::vector<std::pair<std::string, std::string>> found;
                for (const auto& entry : playlist.presets)
                    if (fs::path(entry.path).is_absolute())
                        found.emplace_back(entry.uuid, entry.path);
                file.AddFoundPresets(playlist.name, found);
            }
            CLOG_AT("playlists", LogLevel::Info, "Saving playlist ", file.mPath);
            file.Save(false);
        }
        catch (const std::exception& e)
        {
            CLOG_AT("playlists", LogLevel::Error, "The legacy playlist ", project, " could not be saved: ", e.what());
        }
    }
}

void PlaylistsAndTagsCompanions::RemoveMissingPlaylists()
{
    PresetBrowserModel& model = mController->GetModel();
    const std::string instrument = InstrumentCatalog::ProductDisplayName();
    const std::string key = std::to_string(PresetBrowserController::kInstrumentId);
    for (const auto& name : model.GetPlaylistNames(key))
    {
        std::error_code error;
        const fs::path folder = model.GetPresetRoot() / instrument / "Playlists" / name;
        if (!name.empty() && fs::is_directory(folder, error))
            continue;
        CLOG_AT("playlists", LogLevel::Info, "Removing the rows of the playlist ", name, ": its folder is gone");
        model.DeletePlaylist(model.GetPlaylistKey(name, key));
    }
}

void PlaylistsAndTagsCompanions::InitDefaultTags()
{
    std::error_code error;
    fs::create_directories(mController->GetModel().GetPresetRoot() / "Shared" / "Tags", error);
    for (const auto& tag : kDefaultTags)
    {
        try
        {
            TagFile file(std::string(tag.name), mController);
            if (file.UpdateDatabase())
                TagFile::SerializeJsonFile(file.mPath, file.mData);
        }
        catch (const std::exception& e)
        {
            CLOG_AT("init", LogLevel::Error, "The tag ", tag.name, " could not be synchronised: ", e.what());
        }
    }
    mController->GetModel().DeleteNonDefaultTags();
}
} // namespace JuceVelmoraLib
