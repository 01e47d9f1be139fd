// What the MIDI output part reaches of the controller's parts.
#include "wrapperlib/src/VST3/ControllerOutputMidiPartHost.h"

#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

namespace WrapperLib
{

// Finds the parameter in the set the shadow rule picks at the time of the call; an empty result
// means it is not there.
std::optional<ParamValue> ControllerOutputMidiPartHost::FindValue(ParamId id) const
{
    const BaseParameter* parameter = ControllerParamRegistry::FindParameter(
        id, mRegistry.GetSlotView(id, mCore.UseShadowSet()));
    return parameter != nullptr ? std::optional<ParamValue>(parameter->GetValue()) : std::nullopt;
}

// Reads the normal set even while FindValue reads the shadow set.
const ParamDescriptor& ControllerOutputMidiPartHost::GetDescriptor(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false);
}

int32_t ControllerOutputMidiPartHost::GetMainInstrumentId() const
{
    // Slot 0 holds the main instrument, and its record must exist.
    return mRegistry.Slots()[0].mInstrumentId;
}

void ControllerOutputMidiPartHost::SetGuiText(const std::string& key, const std::string& text)
{
    // Creates the key or overwrites its text, in the normal slot table whatever the shadow rule
    // says.
    mRegistry.Slots()[0].mPreferences.mGuiTexts[key] = text;
}

IOutputHWManager* ControllerOutputMidiPartHost::GetHardwareOutput() const
{
    return mHardware.GetManager();
}

JuceVelmoraLib::IPresetBrowserController& ControllerOutputMidiPartHost::RequireBrowserController()
{
    // HasPresetManager tells beforehand whether there is a link to take the browser from; callers
    // are expected to ask it first.
    return RequireBrowserOf(mPresets);
}

void ControllerOutputMidiPartHost::SetPresetBrowsingMode(int mode)
{
    mPeripherals.SetPresetBrowsingMode(mode);
}

void ControllerOutputMidiPartHost::ReleaseHardwareDisplay()
{
    mPeripherals.ReleaseHardwareDisplay();
}
} // namespace WrapperLib
