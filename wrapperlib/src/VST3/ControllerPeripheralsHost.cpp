// What the peripherals part reaches of the controller's parts.
#include "wrapperlib/src/VST3/ControllerPeripheralsHost.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/actions/EngineCache.h"

namespace WrapperLib
{

// The lookup's second argument is fixed at false, whereas GetParamFloatValue asks the core at each
// call whether the shadow set applies.
const ParamDescriptor& ControllerPeripheralsHost::GetDescriptor(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false);
}

float ControllerPeripheralsHost::GetParamFloatValue(ParamId id) const
{
    return mRegistry.GetHostFloat(id, mCore.UseShadowSet());
}

// Gives a reference, so there is no null result to test for; a caller that can do without the
// preset manager looks at GetPresetManagerLink first.
JuceVelmoraLib::IPresetBrowserController& ControllerPeripheralsHost::RequireBrowserController()
{
    return RequireBrowserOf(mPresets);
}

JuceVelmoraLib::IPresetParamWrapper* ControllerPeripheralsHost::GetPresetParamWrapper() const
{
    // A cast across to another interface of the same object. A null mOwnedPresets also casts to
    // null, so "no manager" and "a manager without that interface" both end in a null wrapper
    // below.
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    return manager != nullptr ? manager->GetPresetParamWrapper() : nullptr;
}

IOutputMidiManager* ControllerPeripheralsHost::GetOutputMidi() const
{
    // Asked of the output part at each call and not kept here, so SetManagers has nothing to
    // refresh for it.
    return mOutputMidi.GetManager();
}

IOutputHWManager* ControllerPeripheralsHost::GetHardwareOutput() const
{
    return mHardware.GetManager();
}

void ControllerPeripheralsHost::QueueGuiTask(std::function<void()> task)
{
    mEditor.QueueGuiTask(std::move(task));
}

int32_t ControllerPeripheralsHost::GetLoadedInstrumentId(uint32_t slot) const
{
    // The slot is used as an index with no range check here: the caller must pass one that exists.
    return mRegistry.Slots()[slot].mInstrumentId;
}

std::optional<SampleSettings> ControllerPeripheralsHost::GetSlotSampleSettings(uint32_t slot) const
{
    const SlotRecord& record = mRegistry.Slots()[slot];
    // A slot without a samples manager has no settings to give; the empty optional keeps that
    // apart from settings that hold defaults.
    if (!record.mSamplesManager)
        return std::nullopt;
    return record.mSamplesManager->GetSettings();
}

const EngineCache* ControllerPeripheralsHost::GetMainEngineCache() const
{
    // Borrowed from slot 0's record, which keeps the ownership; null when that slot holds no
    // cache. Use it at once and do not store it.
    return mRegistry.Slots()[0].mEngineCache.get();
}

bool ControllerPeripheralsHost::SetPresetTransition(int32_t kind, bool waitForAsyncLoad)
{
    // False tells the caller that neither the kind nor the wait flag was handed on.
    if (!mPlugIns)
        return false;
    mPlugIns->SetPresetTransitionKind(kind);
    mPlugIns->SetWaitForAsyncLoad(waitForAsyncLoad);
    return true;
}
} // namespace WrapperLib
