// The mapping manager's view of the undo history, the preset manager and the MIDI configuration.
#include "wrapperlib/src/VST3/ControllerMappingHost.h"

#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IParamManagerHost.h"
#include "wrapperlib/src/VST3/IPresetHost.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

namespace WrapperLib
{
ControllerMappingHost::ControllerMappingHost(UndoRecorder& undo, ControllerParamRegistry& registry,
                                             const IParamManagerHost& params, ForcedUndo forcedUndo)
    : mUndo(undo), mRegistry(registry), mParams(params), mForcedUndo(std::move(forcedUndo))
{
}

JuceVelmoraLib::IUndoSystem* ControllerMappingHost::GetUndoSystem()
{
    return &mUndo.GetHistory();
}

const JuceVelmoraLib::PresetData* ControllerMappingHost::GetCurrentPreset()
{
    const auto* manager = dynamic_cast<const JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    return manager != nullptr ? &manager->GetCurrentPreset() : nullptr;
}

bool ControllerMappingHost::HasPresetBrowser()
{
    return mPresets != nullptr && mPresets->GetBrowserController() != nullptr;
}

bool ControllerMappingHost::IsPresetLoading()
{
    return mPresets != nullptr && mPresets->IsPresetLoading();
}

void ControllerMappingHost::MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId)
{
    if (mPresets != nullptr && id != kNoParamId)
        mPresets->MarkPresetModified(id, slot, singleId);
}

void ControllerMappingHost::StorePresetValue(ParamId id, float value)
{
    if (mPresets != nullptr && id != kNoParamId)
        mPresets->StoreCurrentPresetValue(id, value);
}

void ControllerMappingHost::SetEditedPart(uint32_t part)
{
    if (auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets))
        manager->SelectPart(static_cast<int>(part));
}

int ControllerMappingHost::GetSelectedPart()
{
    const auto* manager = dynamic_cast<const JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    return manager != nullptr ? manager->GetSelectedPart() : 0;
}

bool ControllerMappingHost::HasMidiControllers(ParamId id)
{
    return mMidiConfig != nullptr && !mMidiConfig->GetControllersForParam(id).empty();
}

void ControllerMappingHost::RecordForcedUndo(int source, ParamId id, float value)
{
    const BaseParameter* parameter = ControllerParamRegistry::FindParameter(
        id, mRegistry.GetSlotView(id, mParams.UseShadowSet()));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return;
    mForcedUndo(source, id, parameter->GetValue(), ParamValue(value));
}
} // namespace WrapperLib
