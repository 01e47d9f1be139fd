/*
 * Prepares the record for a save-as on a copy, so the edited preset stays as it was, then passes
 * that copy through the checks. The checks are chained with ||, so the first that answers true
 * skips the later ones and no record is returned.
 */
#include "jucevelmoralib/src/PresetDatabase/PresetSaveAsHelper.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "platform/Clock.h"

namespace JuceVelmoraLib
{
PresetData PresetSaveAsHelper::BuildPresetToSave()
{
    PresetData preset = mEditedPreset;
    // WallTick100ns counts steps of 100 ns; 10,000,000 of them make one second.
    preset.mId.mSaveTime = static_cast<uint64_t>(mClock ? mClock() : platform::WallTick100ns() / 10000000);
    if (mPresetManager && mPresetManager->IsSoundDesignModeActive())
    {
        CLOG("preset", LogLevel::Notice, "Sound Design Mode : save into Factory");
        preset.mId.mIsFactory = true;
        return preset;
    }
    preset.mId.mIsFactory = false;
    if (mEditedPreset.mId.mIsFactory)
    {
        preset.mId.mOriginalFactory = true;
        preset.mId.mOriginalPackName = mEditedPreset.mId.mPackName;
        preset.mId.mOriginalPresetName = mEditedPreset.mId.mName;
    }
    return preset;
}

std::optional<PresetData> PresetSaveAsHelper::PrepareSave()
{
    PresetData preset = BuildPresetToSave();
    if (CheckSaveInput(preset) || CheckCaseConflict(preset) || ConfirmFactoryOverwrite(preset) ||
        ConfirmOverwrite(preset))
        return std::nullopt;
    return preset;
}
} // namespace JuceVelmoraLib
