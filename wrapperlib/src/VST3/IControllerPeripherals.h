#pragma once
// What the hardware and the preset parts drive of the controller's peripherals: the preset browser's view, the
// choice of the MIDI and the hardware controller, the output port's lock, the display's release, the console's
// played notes, the "Ok" of the sample-rate popup and the sample settings of a preset's instrument.
#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class PresetData;
}

namespace WrapperLib
{
struct SampleSettings;

class IControllerPeripherals
{
public:
    virtual ~IControllerPeripherals() = default;

    // The browser's view refreshes its contents unless it is showing.
    virtual void TriggerPresetBrowserUpdate() = 0;
    virtual void SelectMidiControllerByName(const std::string& name) = 0;
    virtual void SetPresetBrowsingMode(int mode) = 0;
    virtual void SelectMidiOutputController(const std::string& name) = 0;
    virtual void UnlockMidiOutputPort() = 0;
    // The keyboard that is handed its display back gets it when the plug-in lets the controller go.
    virtual void ReleaseHardwareDisplay() = 0;
    virtual void SetPlayedNote(int note, bool on) = 0;
    // The "Ok" of the "Unsupported Sample Rate" popup: a standalone host is told the range.
    virtual bool OnUnsupportedSampleRateOk() { return true; }
    // Calls back with the sample settings of the preset's instrument; nothing when it has none.
    virtual void WithSampleSettings(JuceVelmoraLib::PresetData& /*preset*/,
                                    const std::function<void(const SampleSettings&)>& /*callback*/)
    {
    }
};
} // namespace WrapperLib
