#pragma once
// What the controller asks of the MIDI output manager (controller descriptions and output ports) and of
// the hardware output manager (hardware keyboards).
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace WrapperLib
{
class IOutputMidiManager
{
public:
    // Flag bits of a controller description.
    static constexpr uint32_t kShowTouchedParams = 0x1;
    static constexpr uint32_t kWarnPortFailure = 0x200;

    virtual ~IOutputMidiManager() = default;

    // The controller names a descriptions file declares (empty when none or unreadable).
    virtual std::vector<std::string> ParseControllerNames(const std::string& path) = 0;
    virtual bool LoadControllers(const std::string& path) = 0;
    // Names of the descriptions whose ports match a connected device.
    virtual std::vector<std::string> DetectConnectedController() = 0;
    virtual std::string GetCurrentControllerName() const = 0;
    // Runs the closing actions of each description and unregisters from its parameters.
    virtual void Close() = 0;

    // The flag word of the description of that name (the default description's for an unknown name).
    virtual uint32_t GetControllerFlags(const std::string& /*name*/) const { return 0; }
    // Makes the description of that name current and opens its ports; false off the GUI thread or when a
    // port cannot be opened.
    virtual bool SelectController(const std::string& /*name*/) { return false; }
    // Makes current the first description one of whose input names the input device matches; false when
    // none does.
    virtual bool SelectControllerForDevice(const std::string& /*inputDeviceName*/) { return false; }
    // Runs the closing actions of the current controller when one of its input names matches the port.
    virtual void CloseControllerForInput(const std::string& /*port*/) {}
    // Sends the current values to the hardware controller.
    virtual void SendCurrentValues() {}
    // Re-reads the current configuration's assignments of one parameter, or of all (kNoParamId).
    virtual void RefreshAssignments(ParamId /*id*/) {}
    // 0: signed 14-bit through the parameter's scale and mapping; 1: unsigned 14-bit / 16383.
    virtual int32_t GetRPNValueMode() const { return 1; }
    // Unlocks the current output port; false without a port.
    virtual bool UnlockCurrentPort() { return false; }
    // The MIDI output port factory's text for a port that could not be opened.
    virtual std::string GetPortErrorText(const std::string& /*name*/) const { return {}; }
    // The current controller's input and output port names: the ports in use, else the first names its
    // description lists.
    virtual std::pair<std::string, std::string> GetCurrentPortNames() const { return {}; }
    // The current controller's browsing handler: kind 1 for a port shared with other clients through a lock,
    // 0 for none; it is active while this client holds the lock.
    virtual int GetBrowsingHandlerKind() const { return 0; }
    virtual bool IsBrowsingHandlerActive() const { return false; }
};

class IOutputHWManager
{
public:
    virtual ~IOutputHWManager() = default;

    virtual void SendSoftConnect(bool active) = 0;
    virtual void SendPresetModifiedState(int state) = 0;
    virtual void RefreshPresetDisplay() = 0;

    // Shows the touched parameter on the keyboard's screen.
    virtual void SendParameterTooltip(ParamId /*id*/, float /*value*/, int32_t /*controller*/, bool /*takeOverMode4*/,
                                      bool /*applied*/)
    {
    }
    // Writes the text to the hardware display; with remember, keeps it as the last text shown.
    virtual void SetHardwareDisplayText(const std::string& /*text*/, bool /*remember*/) {}
    // Builds the screen tree of the controller's screen description; true when there is none.
    virtual bool BuildSysexBrowser(const std::string& /*controllerName*/, bool /*force*/) { return true; }
    // The browser's selection moved: the keyboard shows the new line or preset.
    virtual void OnBrowserSelectionMoved(bool /*flag*/) {}
};
} // namespace WrapperLib
