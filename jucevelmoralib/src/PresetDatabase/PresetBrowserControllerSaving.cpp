// The checks before a preset is saved, renamed or a selection moved to another bank, and the controller's side
// of a save.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace JuceVelmoraLib
{
// Decides whether a preset may be saved, renamed or moved to another bank, and passes the save on
// to mPresetManager. SaveCurrentPreset hands a request to the toolbar; PrepareSave picks the
// preset and part it concerns and may turn it into a save under a new name; ValidateSave looks for
// bad names and clashes in the database and on disk; SavePreset writes the record and refreshes
// the list. Sound design mode relaxes the rules for factory presets throughout. Each step copes
// with a missing preset manager.
PresetDataId PresetBrowserController::GetCurrentPresetId() const
{
    return mPresetManager ? mPresetManager->GetCurrentPreset().mId : PresetDataId();
}

std::string PresetBrowserController::GetExpectedPresetPath(const PresetDataId& id) const
{
    const std::filesystem::path root = mModel ? mModel->GetPresetRoot() : GetLoadRoot();
    // A negative id is raised to 0 before the cast; -1 would otherwise become 4294967295 as an
    // instrument number.
    const uint32_t instrument = static_cast<uint32_t>(std::max(id.mInstrumentId, 0));
    std::string folder = (root / InstrumentCatalog::GetDisplayName(instrument, true)).string();
    // Gives the folder forward slashes on every platform before the rest of the path is built on
    // it.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return MakeComparablePath(id.GetFilePath(std::filesystem::path(folder), id.mIsFactory), false);
}

std::string PresetBrowserController::GetInstrumentName(const PresetDataId& id) const
{
    return GetInstrumentName(static_cast<int>(id.mInstrumentId));
}

// The sign is tested before the cast, so a negative id cannot wrap into the valid range. The last
// valid id is Size - 1; anything outside gives an empty name.
std::string PresetBrowserController::GetInstrumentName(int id) const
{
    return id >= 0 && static_cast<uint32_t>(id) < InstrumentCatalog::Size
               ? InstrumentCatalog::GetNameWithOverride(static_cast<uint32_t>(id))
               : std::string();
}

// Returns true when the save may go ahead; message is written only on refusal. Two or more
// selected rows are treated as a move to another bank, anything less as the save or rename of one
// preset.
bool PresetBrowserController::ValidateSave(const PresetSaveInfo& newInfo, const PresetSaveInfo& currentInfo,
                                           std::string& message)
{
    const bool soundDesign = mPresetManager && mPresetManager->IsSoundDesignModeActive();
    PresetDataId target;
    target.mName = newInfo.name;
    target.mPackName = newInfo.bank;
    int64_t instrument = 0;
    // An empty or unreadable key counts as instrument 0.
    if (!currentInfo.instrumentKey.empty() && !ParseKey(currentInfo.instrumentKey, instrument))
        instrument = 0;
    target.mInstrumentId = static_cast<int32_t>(instrument);
    target.mIsFactory = soundDesign;
    const int count = mBrowser ? mBrowser->GetSelectedRowCount() : 0;
    // Code 0 means the name is acceptable; any other code selects the error text.
    const int bankCode = ValidateName(target.mPackName);
    const auto fileExists = [this](const PresetDataId& id) {
        return mPresetManager != nullptr && mPresetManager->PresetFileExists(id);
    };
    const char* const kUpdateRefused = "You are trying to update to an existing preset.\nOperation not permitted.";

    if (count >= 2)
    {
        // The bank of a moved selection is a folder name too.
        if (bankCode != 0)
        {
            message = GetNameErrorMessage(bankCode, "bank");
            return false;
        }
        // The multiple selection marker or an unchanged bank means nothing moves, so there is no
        // clash to look for.
        if (target.mPackName == kMultipleSelection || target.mPackName == currentInfo.bank)
            return true;
        // Each preset is looked up as it would be in the new bank, and a single clash refuses the
        // whole selection. Nothing is moved here. A key that does not parse, and every key when
        // there is no model, is passed over.
        for (const std::string& key : currentInfo.presetKeys)
        {
            int64_t presetKey = 0;
            if (!mModel || !ParseKey(key, presetKey))
                continue;
            const std::string path = mModel->GetDatabase().ExecuteText(
                SqlText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {presetKey}));
            PresetDataId moved = GetPresetDataIdByPath(path);
            moved.mPackName = target.mPackName;
            if (soundDesign)
                moved.mIsFactory = true;
            // Database and disk are both asked, because a file can exist without having an entry
            // in the database.
            if (PresetExistsInDatabase(moved, true) != 0 || fileExists(moved))
            {
                message = "You are trying to move a multiple selection, but one of the preset is already "
                          "existing.\nOperation not permitted.";
                return false;
            }
        }
        return true;
    }

    // Bank rules apply only when the bank changes, so a preset can still be saved in the bank it
    // is already in, even one whose name would now be refused.
    if (target.mPackName != currentInfo.bank)
    {
        if (bankCode != 0)
        {
            message = GetNameErrorMessage(bankCode, "bank");
            return false;
        }
        if (!soundDesign && target.mPackName == "Factory")
        {
            message = "This bank name is not allowed.";
            return false;
        }
    }
    const int nameCode = ValidateName(target.mName);
    // The name is judged only when it was edited; an old name that breaks the rules does not block
    // a save.
    if (target.mName != currentInfo.name && nameCode != 0)
    {
        message = GetNameErrorMessage(nameCode, "preset");
        return false;
    }
    const bool inDatabase = PresetExistsInDatabase(target, true) != 0;
    const PresetDataId current = mPresetManager ? mPresetManager->GetCurrentPreset().mId : PresetDataId();
    // A file unknown to the database blocks the save only when the bank differs from that of the
    // current preset.
    if (fileExists(target) && !inDatabase && target.mPackName != current.mPackName)
    {
        message = kUpdateRefused;
        return false;
    }
    if (soundDesign && !currentInfo.isFactory && inDatabase)
    {
        message = "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and "
                  "BANK name.\nOperation not permitted.";
        return false;
    }
    // A match in the database is accepted only if it is the current preset itself. With Pad A in
    // bank User loaded, saving as Pad A in User passes, while saving as an existing Pad B in User
    // is refused.
    if (inDatabase && !(current.mName == target.mName && current.mPackName == target.mPackName))
    {
        message = kUpdateRefused;
        return false;
    }
    return true;
}

// The field wins over the metadata text. 0 means the preset belongs to no playlist, and a missing
// or unreadable entry gives the same answer.
int32_t PresetBrowserController::GetPlaylistNumber(const PresetDataId& id)
{
    if (id.mPlaylistPreset != 0)
        return id.mPlaylistPreset;
    const auto found = id.mMetadata.find("PlaylistPreset");
    int64_t number = 0;
    if (found == id.mMetadata.end() || !ParseKey(found->second, number))
        return 0;
    return static_cast<int32_t>(number);
}

// Both parameters are outputs: target receives the preset to save, and request has its part index
// normalised. saveAs can be switched on here but is never switched off.
void PresetBrowserController::PrepareSave(PresetDataId& target, SaveRequest& request)
{
    const PresetData current = mPresetManager ? mPresetManager->GetCurrentPreset() : PresetData();
    const bool soundDesign = mPresetManager && mPresetManager->IsSoundDesignModeActive();
    // Must come before partIndex is rewritten below, so that the event reflects the part that was
    // asked for.
    if (mPresetManager)
        mPresetManager->AddStatisticsEvent("Preset", request.partIndex != 0 ? "Save As Part" : "Save As",
                                           current.mId.ToJson(), 1);

    target = current.mId;
    int part = 0;
    // Only this instrument has parts that are saved on their own. In a multi, part numbers start
    // at 1, so part 2 takes mChildren[1] and part 0 keeps the multi itself. In other modes the
    // first child is saved as part 1. For every other instrument the index is reset to 0.
    if (current.mId.mInstrumentId == PresetCatalog::kTonariumId)
    {
        if (current.mId.mMode == PresetDataId::eMode_Multi)
        {
            part = request.partIndex;
            if (part > 0 && current.mChildren.size() >= static_cast<size_t>(part))
                target = current.mChildren[static_cast<size_t>(part) - 1];
        }
        else
        {
            part = 1;
            if (!current.mChildren.empty())
                target = current.mChildren.front();
        }
    }
    request.partIndex = part;

    // A factory preset can be overwritten only in sound design mode or when it has a playlist
    // number. CanSaveInPlace applies the same rule to the current preset, while this tests the
    // target, which may be a child.
    if (target.mIsFactory && !soundDesign && GetPlaylistNumber(target) == 0)
    {
        CLOG("preset", LogLevel::Notice, "can t save factory preset, use save as instead");
        request.saveAs = true;
    }
    if (target.mName.empty() || target.mPackName.empty())
    {
        CLOG("preset", LogLevel::Notice, "can t save preset with no name or bank or type, use save as instead p b t ",
             target.ToString());
        request.saveAs = true;
    }
}

bool PresetBrowserController::SavePreset(const PresetDataId& target, int partIndex)
{
    if (!mPresetManager)
        return false;
    const PresetData record(target, mPresetManager->GetCurrentPreset(), 0, kInstrumentId);
    if (record.mId.mName.empty() || record.mId.mPackName.empty())
        return false;
    // A std::exception from the save, or from the notification and refresh after it, ends in
    // false, so false does not prove that nothing was written.
    try
    {
        // A negative part index becomes 0 before the cast to unsigned, where it would wrap to a
        // huge number.
        if (!mPresetManager->SavePreset(record, static_cast<unsigned>(partIndex < 0 ? 0 : partIndex), true))
            return false;
        // The list was refreshed while the previous preset was still current: the saved one takes its row.
        NotifyPresetLoaded(false);
        RefreshPresetList(false, true);
        return true;
    }
    catch (const std::exception& error)
    {
        // Without a parameter wrapper nothing can be saved.
        CLOG("preset", LogLevel::Error, "could not save preset ", target.ToString(), " ", error.what());
        return false;
    }
}

// Only forwards the request: without a toolbar nothing happens. Part 0 means no particular part.
void PresetBrowserController::SaveCurrentPreset(bool saveAs)
{
    if (!mToolbar)
        return;
    SaveRequest request;
    request.saveAs = saveAs;
    request.partIndex = 0;
    mToolbar->Save(request);
}

bool PresetBrowserController::CanSaveInPlace()
{
    if (!mPresetManager)
        return false;
    if (mPresetManager->IsSoundDesignModeActive())
        return true;
    const PresetDataId& current = mPresetManager->GetCurrentPreset().mId;
    return !current.mIsFactory || GetPlaylistNumber(current) != 0;
}

// Also false when there is no preset manager, so false alone does not mean the preset is in a
// playlist.
bool PresetBrowserController::IsCurrentPresetOutsidePlaylist()
{
    return mPresetManager && GetPlaylistNumber(mPresetManager->GetCurrentPreset().mId) == 0;
}

// Throws before assigning, so a null argument leaves the previous toolbar in place. The raw
// pointer is kept and must stay valid for as long as SaveCurrentPreset can be called.
void PresetBrowserController::SetToolbar(IBrowserToolbar* toolbar)
{
    if (!toolbar)
        throw std::runtime_error("Failed to load toolbar browser");
    mToolbar = toolbar;
}
} // namespace JuceVelmoraLib
