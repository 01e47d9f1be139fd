// The checks before a preset is saved, renamed or a selection moved to another bank.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/NameValidation.h"

namespace JuceVelmoraLib
{
bool PresetBrowserController::ValidateSave(const PresetSaveInfo& newInfo, const PresetSaveInfo& currentInfo,
                                           std::string& message)
{
    const bool soundDesign = mPresetManager && mPresetManager->IsSoundDesignModeActive();
    PresetDataId target;
    target.mName = newInfo.name;
    target.mPackName = newInfo.bank;
    int64_t instrument = 0;
    if (!currentInfo.instrumentKey.empty() && !ParseKey(currentInfo.instrumentKey, instrument))
        instrument = 0;
    target.mInstrumentId = static_cast<int32_t>(instrument);
    target.mIsFactory = soundDesign;
    const int count = mBrowser ? mBrowser->GetSelectedRowCount() : 0;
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
        if (target.mPackName == kMultipleSelection || target.mPackName == currentInfo.bank)
            return true;
        for (const std::string& key : currentInfo.presetKeys)
        {
            int64_t presetKey = 0;
            if (!mModel || !ParseKey(key, presetKey))
                continue;
            const std::string path =
                mModel->GetDatabase().ExecuteText(SqlText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {presetKey}));
            PresetDataId moved = GetPresetDataIdByPath(path);
            moved.mPackName = target.mPackName;
            if (soundDesign)
                moved.mIsFactory = true;
            if (PresetExistsInDatabase(moved, true) != 0 || fileExists(moved))
            {
                message = "You are trying to move a multiple selection, but one of the preset is already "
                          "existing.\nOperation not permitted.";
                return false;
            }
        }
        return true;
    }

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
    if (target.mName != currentInfo.name && nameCode != 0)
    {
        message = GetNameErrorMessage(nameCode, "preset");
        return false;
    }
    const bool inDatabase = PresetExistsInDatabase(target, true) != 0;
    const PresetDataId current = mPresetManager ? mPresetManager->GetCurrentPreset().mId : PresetDataId();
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
    if (inDatabase && !(current.mName == target.mName && current.mPackName == target.mPackName))
    {
        message = kUpdateRefused;
        return false;
    }
    return true;
}
} // namespace JuceVelmoraLib
