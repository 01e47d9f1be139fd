// What the engine hosting reads of the controller's parts.
#include "wrapperlib/src/VST3/ControllerPlugInsHost.h"

#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

namespace WrapperLib
{
int32_t ControllerPlugInsHost::GetSlotInstrumentId(uint32_t slot) const
{
    // The core says at each call which parameter set counts, so the same slot can give another
    // instrument while the shadow set is in use.
    return mRegistry.GetSlotInstrumentId(slot, mCore.UseShadowSet());
}

const ParamDescriptor& ControllerPlugInsHost::GetParamDescriptor(ParamId id) const
{
    const uint32_t slot = GetParamSlot(id);
    // An id whose slot lies outside the controller's slots has no instrument to look up. The
    // fallback descriptor lets the method still return a valid reference.
    if (slot >= kControllerSlotCount)
        return mRegistry.DescProxy().mFallbackDescriptor;
    // The slot's instrument picks the descriptor, so a reference obtained before an instrument
    // change may not describe the parameter afterwards.
    return mRegistry.DescProxy().GetDescriptor(id, GetSlotInstrumentId(slot));
}

std::optional<ParamId> ControllerPlugInsHost::GetReservedParamId(ReservedParam which, uint32_t slot) const
{
    // The MIDI channel is looked up among the reserved internal parameters, the other two among
    // the ordinary reserved ones.
    switch (which)
    {
    case ReservedParam::KeyboardNote: return mParams.GetReservedParamId(0, static_cast<int>(slot));
    case ReservedParam::MidiChannel:
        return mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, static_cast<int>(slot));
    case ReservedParam::PresetLoading:
        return mParams.GetReservedParamId(ReservedIndex::PresetLoading, static_cast<int>(slot));
    }
    // Reached only by a value that is none of the cases above.
    return std::nullopt;
}

const BaseParameter* ControllerPlugInsHost::FindParameter(ParamId id) const
{
    // The view is chosen by the id and the set in use now, so the pointer is looked up for each
    // question and not kept between calls.
    return ControllerParamRegistry::FindParameter(id, mRegistry.GetSlotView(id, mCore.UseShadowSet()));
}

std::optional<ParamValue> ControllerPlugInsHost::GetParamValue(ParamId id) const
{
    const BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return std::nullopt;
    return parameter->GetValue();
}

std::optional<float> ControllerPlugInsHost::GetParamFloat(ParamId id) const
{
    const BaseParameter* parameter = FindParameter(id);
    // Empty both for an unknown id and for a value of another type; GetParamValue tells the two
    // apart. The null test must stay first, as the second test reads through the pointer.
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

bool ControllerPlugInsHost::HasPendingChange(ParamId id) const
{
    const BaseParameter* parameter = FindParameter(id);
    // An unknown parameter counts as having nothing pending.
    return parameter != nullptr && parameter->HasPendingChange();
}

bool ControllerPlugInsHost::IsProcessing() const
{
    return mEngines.HasAudioStarted();
}

bool ControllerPlugInsHost::IsMidiLearnActive() const
{
    return mLearn.IsAssignModeOn();
}

JuceVelmoraLib::MidiAssignment ControllerPlugInsHost::GetAudioMidiAssignment(int32_t cc, int32_t channel) const
{
    // Without a MIDI configuration the caller gets a default-made assignment, not an error.
    return mMidiConfig != nullptr ? mMidiConfig->GetPublishedAssignment(cc, channel)
                                  : JuceVelmoraLib::MidiAssignment {};
}

bool ControllerPlugInsHost::ApplyAudioControllerValue(int32_t cc, int32_t channel, int32_t code, float x, float& value)
{
    // With no configuration the call is skipped, the result is false and the value keeps what the
    // caller put in it.
    return mMidiConfig != nullptr && mMidiConfig->ApplyControllerValue(1, cc, channel, code, x, value);
}

void ControllerPlugInsHost::ResetMidiControllerStates()
{
    if (mMidiConfig != nullptr)
        mMidiConfig->ResetTakeOverStates();
}

void ControllerPlugInsHost::SetParamValue(int changeSource, ParamId id, const ParamValue& value)
{
    mParams.SetParamValue(changeSource, id, value);
}

void ControllerPlugInsHost::ApplyMidiProgramChange(int32_t channel, int32_t program)
{
    // Outside the span between initialization and termination the change is dropped, not kept for
    // later.
    if (mCore.IsInitialized() && !mCore.IsTerminating())
        mApplyProgramChange(channel, program);
}

void ControllerPlugInsHost::ApplyEngineOutputValues()
{
    // The output values are applied whatever the controller's state; only the notices depend on
    // it. The state is read after this callback, so a termination begun inside it already holds
    // the notices back.
    mApplyEngineOutputValues();
    if (mCore.IsInitialized() && !mCore.IsTerminating())
        mDrainAudioNotices();
}
} // namespace WrapperLib
