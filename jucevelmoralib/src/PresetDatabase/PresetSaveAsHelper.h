#pragma once
// The first step of "save as": the record to write, prepared from the edited preset, then the save
// dialog's four checks in order.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace JuceVelmoraLib
{
class IPresetManager;

class PresetSaveAsHelper
{
public:
    virtual ~PresetSaveAsHelper() = default;

    // A copy of the edited preset stamped with the present time: a factory preset in sound-design mode;
    // otherwise a user preset that records the factory preset it came from.
    virtual PresetData BuildPresetToSave();
    // Each answers true when the save must stop there (an error or a question is on screen).
    virtual bool CheckSaveInput(const PresetData& preset) = 0;
    virtual bool CheckCaseConflict(const PresetData& preset) = 0;
    virtual bool ConfirmFactoryOverwrite(const PresetData& preset) = 0;
    virtual bool ConfirmOverwrite(const PresetData& preset) = 0;

    // BuildPresetToSave, then the checks in order; the record to write when none stopped the save.
    std::optional<PresetData> PrepareSave();

    IPresetManager* mPresetManager = nullptr;
    PresetData mEditedPreset;
    // Seconds since 1970; empty: the system clock.
    std::function<int64_t()> mClock;
};
} // namespace JuceVelmoraLib
