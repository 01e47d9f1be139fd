// Deleting presets, and deleting and renaming user banks on disk and in the database. Every removal and
// rename stays inside the presets folder (or the shared images folder) and follows no symbolic link.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// Whether the lexically normal, absolute form of path lies strictly inside root.
bool Within(const fs::path& path, const fs::path& root)
{
    // An empty root contains nothing, so a caller that knows no presets folder gets a refusal
    // instead of a comparison against an empty path.
    if (root.empty())
        return false;
    const fs::path normalPath = fs::absolute(path).lexically_normal();
    const fs::path normalRoot = fs::absolute(root).lexically_normal();
    // The comparison runs component by component, not on text. With root /p/Presets, the path
    // /p/Presets/User/a uses up the root and stops at "User", so it is inside. /p/Presets2/a
    // already differs at the second folder, and /p/Presets/../x has become /p/x; both are outside.
    // The root itself, with or without a trailing slash, is refused too, so a removal can't target
    // the whole folder. Links are not resolved here.
    const auto [rootEnd, pathAt] = std::mismatch(normalRoot.begin(), normalRoot.end(), normalPath.begin(),
                                                 normalPath.end());
    return rootEnd == normalRoot.end() && pathAt != normalPath.end() && !pathAt->empty();
}

// Looks at the entry itself and not at what a link points to, so a dangling link still counts as
// existing. An entry whose status can't be read counts as absent.
bool EntryExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

void LogRemoveFailure(const fs::path& path, const std::string& error)
{
    CLOG("preset", LogLevel::Error, "Failed to remove:`", path.string(), "` with error:`", error, "`");
}

// A bank name becomes a folder name: it must be one safe path component already.
bool IsBankFolderName(const std::string& name)
{
    // A name that sanitizing would change is refused, not corrected, because callers use the same
    // string for paths on disk and for lookups in the database.
    if (!name.empty() && ValidateName(name) == 0 && SanitizePathComponent(name) == name)
        return true;
    CLOG("preset", LogLevel::Error, "Bank name refused, it cannot be a folder name: \"", name, "\"");
    return false;
}

// Moves every entry of from into to where to has no entry of that name; true when from is left empty.
bool MoveFolderEntries(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // A target folder that is already there is no error, which lets this serve as a merge into an
    // existing bank.
    fs::create_directories(to, error);
    if (error)
    {
        CLOG("preset", LogLevel::Warning, "Could not create the bank folder ", to.string(), ": ", error.message());
        return false;
    }
    bool all = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error))
    {
        const fs::path target = to / entry.path().filename();
        // On a name clash both entries stay where they are. Subfolders move as a whole and are not
        // merged, so two folders with the same name clash as well.
        if (EntryExists(target))
        {
            all = false;
            continue;
        }
        // Kept apart from the outer error, which must still tell at the end whether the source
        // folder could be opened.
        std::error_code moveError;
        fs::rename(entry.path(), target, moveError);
        if (moveError)
            all = false;
    }
    // A folder that can't be opened yields no entries and leaves all true; the error check keeps
    // that from being reported as an emptied folder.
    return all && !error;
}
} // namespace

std::string PresetBrowserController::GetSharedImagesFolder() const
{
    const std::string shared = mSeams.sharedFolder.empty() ? Velmora::Resources::GetInstance()->GetSharedFolder()
                                                           : mSeams.sharedFolder;
    // Stays empty when no shared folder is known, which callers take as "no images". Appending the
    // suffix anyway would give a path at the file system root.
    return shared.empty() ? std::string() : shared + "/images/kx8_images/packs";
}

// Checks the location first, then deletes the rows, then the file. An empty path means there is no
// file to remove, and success then depends on the rows alone.
bool PresetBrowserController::DeletePreset(const std::string& key, const std::string& path)
{
    try
    {
        const fs::path root = mModel ? mModel->GetPresetRoot() : fs::path();
        // Without a model the root is empty, so Within refuses any path that is given.
        if (!path.empty() && !Within(path, root))
        {
            CLOG_AT("preset", LogLevel::Error, "Failed to remove preset ", key,
                    " with error : its file lies outside the presets folder: ", path);
            return false;
        }
        // The file goes only with its rows: a file removed under rows that stay lists a preset that cannot load.
        if (mModel && !mModel->DeletePresetRows(key, !mIsPopulating))
        {
            CLOG_AT("preset", LogLevel::Error, "Failed to remove preset ", key,
                    ": its database rows could not be deleted; its file is kept: ", path);
            return false;
        }
        if (!path.empty())
        {
            std::error_code error;
            fs::remove(path, error);
            // A file that is already gone counts as deleted. Any other error goes to the handler
            // below, which returns false although the rows have been deleted by then.
            if (error && error != std::errc::no_such_file_or_directory)
                throw fs::filesystem_error("remove", path, error);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "Failed to remove preset ", key, " with error : ", error.what());
        return false;
    }
}

std::vector<std::string> PresetBrowserController::GetSelectedPresetPaths()
{
    if (!mModel || !mBrowser)
        return {};
    return mModel->GetFilePathsAt(mBrowser->GetSelectedRows());
}

void PresetBrowserController::DeleteSelectedPresets()
{
    DeletePresets(GetSelectedPresetPaths());
}

void PresetBrowserController::DeletePresets(const std::vector<std::string>& paths)
{
    if (!mModel || paths.empty())
        return;
    // Read before the refresh below, which reloads the list this index belongs to.
    const int remembered = mModel->GetCurrentIndex();
    // A preset that can't be deleted doesn't stop the others; DeletePreset logs the failure
    // itself.
    for (const std::string& path : paths)
        DeletePreset(mModel->GetPresetKey(path), path);
    RefreshPresetList(true, true);
    const int count = static_cast<int>(mModel->GetResultList().size());
    // The same position now holds the preset that followed the deleted one. With 5 presets and the
    // last one (index 4) deleted, count is 4 and the index steps back to 3. An emptied list gives
    // -1, which the range check below rejects.
    const int index = remembered == count ? count - 1 : remembered;
    if (index >= 0 && index < count)
    {
        if (mBrowser)
            mBrowser->SelectRow(index, true);
        LoadPresetOfRow(index);
    }
}

bool PresetBrowserController::DeleteUserBank(const std::string& bank)
{
    if (!mModel || bank == "Factory" || !IsBankFolderName(bank))
        return false;
    // Only a bank that this query lists can be deleted; an unknown name ends here without touching
    // the disk.
    const std::vector<std::string> banks = GetPackNames(2, 2, 105);
    if (std::find(banks.begin(), banks.end(), bank) == banks.end())
        return false;
    bool deleted = false;
    try
    {
        deleted = DeleteUserBankContents(bank, kInstrumentId);
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Failed to delete pack:`", bank, "` with error:`", error.what(), "`");
    }
    // Runs after a failure as well, because some presets may be gone before one is refused or an
    // exception is thrown, and the views must show what is left.
    RemoveOrphanRows(!mIsPopulating);
    UpdateSmartFilledControllers(true);
    mFilterViews.RefreshFilterViews();
    RefreshPresetList(true, true);
    return deleted;
}

// Deletes the presets first and the bank's own files, folders and Packs row only after that, so a
// bank that keeps a preset also keeps everything that belongs to it. An exception is left to
// DeleteUserBank.
bool PresetBrowserController::DeleteUserBankContents(const std::string& bank, uint32_t instrumentId)
{
    const fs::path root = mModel->GetPresetRoot();
    std::vector<std::string> instruments;
    bool kept = false;
    for (const PresetDataId& id : GetPresetsByTypesAndPacks(2, bank, 2, "", 105, "", {}, false))
    {
        // An instrumentId of 60 takes in the presets of every instrument; any other value skips
        // presets of other instruments.
        if (static_cast<uint32_t>(id.mInstrumentId) != instrumentId && instrumentId != 60)
            continue;
        // Each instrument name is collected once, because the bank folders below it are removed
        // after the loop.
        const std::string instrument = InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(id.mInstrumentId), true);
        if (std::find(instruments.begin(), instruments.end(), instrument) == instruments.end())
            instruments.push_back(instrument);
        const std::string path = GetPresetFilePath(id, true);
        // A row naming a file outside the presets folder is refused and left as it is; it holds no bank back.
        const bool outside = !path.empty() && !Within(path, root);
        if (!DeletePreset(mModel->GetPresetKey(path), path) && !outside)
            kept = true;
    }
    // A preset that stayed keeps its bank: its folder, description and image.
    if (kept)
    {
        CLOG("preset", LogLevel::Error, "Bank ", bank, " not deleted whole: some of its presets could not be removed");
        return false;
    }

    // Removes a single entry, without recursion: a folder that still holds something stays and the
    // failure is logged. A missing entry is passed over silently.
    const auto removeFile = [](const fs::path& path, const fs::path& within) {
        if (!EntryExists(path))
            return;
        if (!Within(path, within))
        {
            LogRemoveFailure(path, "outside its folder");
            return;
        }
        std::error_code error;
        fs::remove(path, error);
        if (error)
            LogRemoveFailure(path, error.message());
    };
    removeFile(root / (bank + ".json"), root);
    // The presets are gone: a picture that cannot be looked for leaves nothing that lists.
    try
    {
        const std::string images = GetSharedImagesFolder();
        if (!images.empty())
        {
            std::string image = images + "/" + bank + ".png";
            std::replace(image.begin(), image.end(), '\\', '/');
            if (VelmoraImageManager::Exists())
                VelmoraImageManager::GetInstance()->RemoveImagesWithFileName(image);
            removeFile(image, images);
        }
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Warning, "The picture of bank ", bank, " was not removed: ", error.what());
    }
    // This folder is a sibling of the presets folder: for /p/Presets it is /p/Shared. It therefore
    // has to be checked against its own root, not the presets root.
    const fs::path sharedRoot = root.parent_path() / "Shared";
    const fs::path sharedBank = sharedRoot / bank;
    if (EntryExists(sharedBank) && Within(sharedBank, sharedRoot))
    {
        std::error_code error;
        fs::remove_all(sharedBank, error);
        if (error)
            LogRemoveFailure(sharedBank, error.message());
    }
    // Only empty bank folders go; files that belong to no listed preset keep their folder in
    // place.
    for (const std::string& instrument : instruments)
        for (const char* branch : {"Factory", "User"})
            removeFile(root / instrument / branch / bank, root);
    // The row stays while any Preset_Id row still refers to it, such as a preset of another
    // instrument skipped above. The name is bound as a parameter, so quotes in it can't alter the
    // statement.
    mModel->GetDatabase().Execute(
        SqlText("DELETE FROM Packs WHERE name = ? AND key_id NOT IN (SELECT pack FROM Preset_Id)", {bank}));
    return true;
}

bool PresetBrowserController::RenameUserBank(const std::string& oldName, const std::string& newName)
{
    if (!mModel || oldName == "Factory" || oldName == "Tonarium Factory")
        return false;
    if (!IsBankFolderName(oldName) || !IsBankFolderName(newName))
        return false;
    // The old name must be listed and the new one must not be, so two banks are never merged by a
    // rename, and renaming a bank to its own name is refused.
    const std::vector<std::string> banks = GetUserPackNames();
    if (std::find(banks.begin(), banks.end(), oldName) == banks.end() ||
        std::find(banks.begin(), banks.end(), newName) != banks.end())
        return false;
    try
    {
        RenameUserBankContents(oldName, newName);
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Failed to rename pack:`", oldName, "` with error:`", error.what(), "`");
        return false;
    }
    UpdateSmartFilledControllers(true);
    mFilterViews.RefreshFilterViews();
    RefreshPresetList(true, true);
    return true;
}

void PresetBrowserController::RenameUserBankContents(const std::string& oldName, const std::string& newName)
{
    // Must be read before RenamePack, since the query finds the presets by the old bank name.
    const std::vector<PresetDataId> presets = GetPresetsByTypesAndPacks(2, oldName, 1, "", 105, "", {}, false);
    const fs::path root = mModel->GetPresetRoot();
    if (root.empty())
        return;
    const std::string images = GetSharedImagesFolder();
    for (const PresetDataId& id : presets)
    {
        const fs::path instrument = root /
                                    InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(id.mInstrumentId), true) /
                                    "User";
        const fs::path oldFolder = instrument / oldName;
        const fs::path newFolder = instrument / newName;
        if (!images.empty())
        {
            const fs::path oldImage = images + "/" + oldName + ".png";
            std::error_code error;
            // The image belongs to the bank, so the first preset moves it and later passes find
            // nothing to do. An image already stored under the new name is kept, as a rename could
            // replace it.
            if (EntryExists(oldImage) && !EntryExists(fs::path(images + "/" + newName + ".png")))
                fs::rename(oldImage, images + "/" + newName + ".png", error);
            if (error)
                CLOG("preset", LogLevel::Debug, "No image found for this preset bank. error : ", error.message());
        }
        // Presets of one instrument share this folder: the first moves it whole and the others
        // skip this step. If the new folder exists, the entries are merged into it and the old
        // folder goes only when emptied. The rename and remove here throw on failure, which ends
        // the whole operation in RenameUserBank.
        if (EntryExists(oldFolder))
        {
            if (!EntryExists(newFolder))
                fs::rename(oldFolder, newFolder);
            else if (MoveFolderEntries(oldFolder, newFolder))
                fs::remove(oldFolder);
        }
        const std::string oldPath = MakeComparablePath(oldFolder / id.mName, false);
        const fs::path newPath = newFolder / id.mName;
        PresetData record;
        if (IsPresetFileToOpen(newPath))
            PresetData::ReadPresetFile(newPath, record, PresetData::eRead_CheckFileSystem);
        // Runs for each preset, also when its folder was moved in an earlier pass, because every
        // stored path contains the bank name: .../User/Old/Pad becomes .../User/New/Pad.
        mModel->UpdatePresetFilePath(oldPath, newPath.string());
    }
    mModel->RenamePack(oldName, newName);

    // What the query did not list (hidden presets, other variations, files without rows) moves along; the
    // old folder goes only once it is empty.
    const fs::path productOld = GetProductFolder() / "User" / oldName;
    // If the loop above has already moved this folder, there is nothing left to do here.
    if (EntryExists(productOld))
    {
        const fs::path productNew = GetProductFolder() / "User" / newName;
        if (MoveFolderEntries(productOld, productNew))
        {
            std::error_code error;
            // A failure here is ignored: the contents have already moved, and only an empty folder
            // would remain.
            fs::remove(productOld, error);
        }
        else
        {
            CLOG("preset", LogLevel::Warning,
                 "The old bank folder still holds files and is kept: ", productOld.string());
        }
    }
}
} // namespace JuceVelmoraLib
