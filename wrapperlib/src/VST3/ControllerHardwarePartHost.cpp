// What the hardware output part reaches of the controller's parts.
#include "wrapperlib/src/VST3/ControllerHardwarePartHost.h"

#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IPresetHost.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

namespace WrapperLib
{
std::optional<ParamId> ControllerHardwarePartHost::GetReservedInternalId(int index) const
{
    return mParams.GetReservedInternalParamId(index, 0);
}

std::optional<ParamId> ControllerHardwarePartHost::GetReservedInstrumentId(int index) const
{
    return mParams.GetReservedParamId(index, 0);
}

bool ControllerHardwarePartHost::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    return mParams.SetParamValue(source, id, value);
}

float ControllerHardwarePartHost::GetParamFloatValue(ParamId id) const
{
    return mRegistry.GetHostFloat(id, mCore.UseShadowSet());
}

void ControllerHardwarePartHost::RegisterParamListener(ParamId id, IParamListener* listener)
{
    mParams.RegisterController(id, listener);
}

std::optional<std::pair<const uint8_t*, size_t>> ControllerHardwarePartHost::GetParamDataView(ParamId id) const
{
    return mRegistry.GetDataView(id, mCore.UseShadowSet());
}

const ParamDescriptor* ControllerHardwarePartHost::FindDescriptor(ParamId id) const
{
    if (ControllerParamRegistry::FindParameter(id, mRegistry.GetSlotView(id, mCore.UseShadowSet())) == nullptr)
        return nullptr;
    return &mRegistry.GetDescriptor(id, false);
}

int32_t ControllerHardwarePartHost::GetLoadedInstrumentId(uint32_t slot) const
{
    return mRegistry.Slots()[slot].mInstrumentId;
}

IOutputMidiManager* ControllerHardwarePartHost::GetOutputMidi() const
{
    return mOutputMidi.GetManager();
}

bool ControllerHardwarePartHost::IsStandaloneHost() const
{
    return mCore.IsStandaloneHost();
}

JuceVelmoraLib::IPresetManager* ControllerHardwarePartHost::GetPresetManager() const
{
    return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
}

IParamMappingMgr* ControllerHardwarePartHost::GetMappingMgr() const
{
    return mParams.GetMappingManager();
}

JuceVelmoraLib::IUndoSystem& ControllerHardwarePartHost::GetUndoHistory()
{
    return mUndo.GetHistory();
}

void ControllerHardwarePartHost::TriggerPresetBrowserUpdate()
{
    mPeripherals.TriggerPresetBrowserUpdate();
}
} // namespace WrapperLib
