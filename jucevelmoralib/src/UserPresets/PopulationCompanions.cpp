#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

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
    PlaylistController::CreatePlaylistsFromLegacy(result, mController, InstrumentCatalog::ProductDisplayName(), true);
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
