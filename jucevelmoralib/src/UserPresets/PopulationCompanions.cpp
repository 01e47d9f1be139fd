/*
 * Brings the playlist and tag rows of the preset database into line with the disk. A legacy import
 * passes its result on to be written as playlists, unless it is empty. The playlist clean-up reads
 * the rows and deletes those without a folder, and the tag step syncs the built-in tags before the
 * model drops the others. All of it goes through mController, which is used without a null check.
 */
#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include <cstdlib>
#include <exception>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
bool PlaylistsAndTagsCompanions::ImportLegacyPlaylists()
{
    UserPresets::LegacyImportResult result;
    const UserPresets::PlaylistLegacyImporter::Folders folders {mController->ResourcesFolder(),
                                                                mController->GetModel().GetPresetRoot()};
    // False means that the importer failed. An import that finds nothing still returns true and
    // writes no playlist.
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
    // Every instrument's playlists: the database is shared by the products of the family.
    struct Row
    {
        std::string key;
        std::string name;
        uint32_t instrument = 0;
    };
    // The rows are collected first and deleted after the query has ended, so the table does not
    // change while it is being read.
    std::vector<Row> rows;
    model.GetDatabase().Execute(SqlText("SELECT key_id, name, instrument_key FROM Playlists_V2"), [&](int count,
                                                                                                      char** values,
                                                                                                      char**) {
        if (count >= 3 && values[0] != nullptr && values[1] != nullptr)
            rows.push_back({values[0], values[1],
                            values[2] != nullptr ? static_cast<uint32_t>(std::strtoul(values[2], nullptr, 10)) : 0u});
        return 0;
    });
    for (const Row& row : rows)
    {
        std::error_code error;
        const fs::path folder = model.GetPresetRoot() / InstrumentCatalog::GetDisplayName(row.instrument, true) /
                                "Playlists" / row.name;
        // An empty name needs its own test: the path would then end at the Playlists folder
        // itself, which can exist and would keep the row.
        if (!row.name.empty() && fs::is_directory(folder, error))
            continue;
        CLOG_AT("playlists", LogLevel::Info, "Removing the rows of the playlist ", row.name, ": its folder is gone");
        model.DeletePlaylist(row.key);
    }
}

void PlaylistsAndTagsCompanions::InitDefaultTags()
{
    std::error_code error;
    fs::create_directories(mController->GetModel().GetPresetRoot() / "Shared" / "Tags", error);
    for (const auto& tag : kDefaultTags)
    {
        // The try block sits inside the loop, so a tag that throws is logged and the next ones are
        // still handled.
        try
        {
            TagFile file(std::string(tag.name), mController);
            // The tag file is written only when UpdateDatabase returns true.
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
