// What the standalone host application's link reaches of the controller's parts.
#include "wrapperlib/src/VST3/ControllerStandaloneLinkHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

namespace WrapperLib
{
const OutputMidiManager* ControllerStandaloneLinkHost::GetOutputMidiManager() const
{
    // The cast answers null when the manager is of another class, so a caller has to test the
    // pointer before using it.
    return dynamic_cast<const OutputMidiManager*>(mOutputMidi.GetManager());
}

std::pair<int32_t, int32_t> ControllerStandaloneLinkHost::GetSampleRateRange() const
{
    // Both limits are references to floats held elsewhere, so each call sees their current values.
    // The cast drops any fraction: 44100.9 becomes 44100.
    return {static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate)};
}

void ControllerStandaloneLinkHost::OnMidiDeviceFound(const std::string& name)
{
    mOutputMidi.FollowMidiDevice(true, name);
}

void ControllerStandaloneLinkHost::OnMidiDeviceRemoved(const std::string& name)
{
    mOutputMidi.FollowMidiDevice(false, name);
}

void ControllerStandaloneLinkHost::CreateConsole()
{
    mPeripherals.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
}

void ControllerStandaloneLinkHost::SetReservedFloat(int index, float value, bool normalize)
{
    // Existence is checked in the same set, shadow or not, that the comparison below reads. An
    // unknown index or a parameter missing from that set ends the call without a change.
    const auto id = mParams.GetReservedParamId(index, 0);
    const bool shadow = mCore.UseShadowSet();
    if (!id || ControllerParamRegistry::FindParameter(*id, mRegistry.GetSlotView(*id, shadow)) == nullptr)
        return;
    // The value is mapped before the comparison, because the host value it is compared with is in
    // the form SetParamValue is given.
    if (normalize)
        value = mRegistry.GetDescriptor(*id, false).mMapping.ValueToNormalized(value);
    // An unchanged value is not sent again, so a host that repeats the same tempo triggers no
    // further parameter change. The comparison is exact, without a tolerance.
    if (value != mRegistry.GetHostFloat(*id, shadow))
        mParams.SetParamValue(ParamChangeSource::Host, *id, ParamValue(value));
}

void ControllerStandaloneLinkHost::SetTempo(float tempo, bool externalSync)
{
    // The tempo arrives in plain units and needs the descriptor's mapping; the sync flag is
    // already 0 or 1 and skips it.
    SetReservedFloat(ReservedIndex::StandaloneTempo, tempo, true);
    SetReservedFloat(ReservedIndex::StandaloneTempoExternalSync, externalSync ? 1.0f : 0.0f, false);
}

void ControllerStandaloneLinkHost::FocusFirstStartMessage()
{
    // Without a view there is nothing to focus. The builder and the popup may each be missing too,
    // and JUCE expects a component to be showing before it grabs the keyboard focus.
    if (mEditor.GetView() == nullptr)
        return;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = mEditor.GetSlotGuiBuilder(0);
    auto* popup = builder != nullptr ? builder->FindComponent("First Start MessagePopup") : nullptr;
    if (popup != nullptr && popup->isShowing())
        popup->grabKeyboardFocus();
}
} // namespace WrapperLib
