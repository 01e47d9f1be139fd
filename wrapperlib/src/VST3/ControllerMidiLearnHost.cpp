// What MIDI learn reads of the controller's parts.
#include "wrapperlib/src/VST3/ControllerMidiLearnHost.h"

#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace WrapperLib
{
IOutputMidiManager* ControllerMidiLearnHost::GetOutputMidi() const
{
    return mOutputMidi.GetManager();
}

IParamMappingMgr* ControllerMidiLearnHost::GetMappingMgr()
{
    return mParams.GetMappingManager();
}

std::optional<ParamId> ControllerMidiLearnHost::GetReservedId(int index) const
{
    // The second argument is fixed at 0 here and in GetReservedInternalId, so MIDI learn cannot
    // ask for the reserved ids that belong to another value of it.
    return mParams.GetReservedParamId(index, 0);
}

std::optional<ParamId> ControllerMidiLearnHost::GetReservedInternalId(int index) const
{
    return mParams.GetReservedInternalParamId(index, 0);
}

const ParamDescriptor& ControllerMidiLearnHost::GetDescriptor(ParamId id)
{
    return mParams.GetParamDescriptor(id);
}

std::string ControllerMidiLearnHost::GetAssignableName(ParamId id)
{
    return mRegistry.GetDescriptor(id, false).mName;
}

const ParamValue* ControllerMidiLearnHost::FindValue(ParamId id) const
{
    // The set is chosen by UseShadowSet at the moment of the call. GetFloatValue passes the same
    // choice, so both readers follow the core when it switches sets.
    const BaseParameter* parameter = ControllerParamRegistry::FindParameter(
        id, mRegistry.GetSlotView(id, mCore.UseShadowSet()));
    // The pointer leads to the value that GetValue exposes, not to a copy made here. Null means
    // the slot view has no parameter with this id.
    return parameter != nullptr ? &parameter->GetValue() : nullptr;
}

float ControllerMidiLearnHost::GetFloatValue(ParamId id) const
{
    return mRegistry.GetHostFloat(id, mCore.UseShadowSet());
}

void ControllerMidiLearnHost::SetValue(int source, ParamId id, const ParamValue& value)
{
    mParams.SetParamValue(source, id, value);
}

int32_t ControllerMidiLearnHost::GetAssignedToController(int32_t controller, int32_t channel, int32_t part)
{
    // Without a MIDI configuration the answer is -1, so callers need no null check of their own.
    return mMidiConfig != nullptr ? mMidiConfig->GetAssignedParamId(controller, channel, part) : -1;
}

bool ControllerMidiLearnHost::PostLearnToGuiThread(int32_t controller, int32_t channel)
{
    // False means nothing was posted: either the caller is already on the message thread, or there
    // is no listener to take the message.
    if (mCore.IsOnMessageThread() || !mListener)
        return false;
    // The request is carried by the controller and channel; the zero value just fills the
    // remaining argument.
    mListener->Post(BaseControllerMessageListener::kLearnController, controller, channel, ParamValue(0.0f));
    return true;
}

void ControllerMidiLearnHost::NotifyHostAssignmentsChanged()
{
    // Both conditions must hold to keep the restart back. Live reached through anything but a
    // plain VST3 host is still told, and so is a plain VST3 host of another family.
    if (!(mCore.IsPlainVst3Host() && mCore.GetHostFamily() == HostFamily::Live))
        mCore.HostRestart(Steinberg::Vst::kMidiCCAssignmentChanged);
}
} // namespace WrapperLib
