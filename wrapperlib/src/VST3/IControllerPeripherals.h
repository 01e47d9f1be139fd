#pragma once
// What the hardware parts drive of the controller's peripherals: the preset browser's view, the choice of the
// MIDI and the hardware controller, the output port's lock, the display's release and the console's played
// notes.
#include <string>

namespace WrapperLib
{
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
};
} // namespace WrapperLib
