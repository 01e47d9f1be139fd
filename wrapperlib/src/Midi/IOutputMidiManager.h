#pragma once
// What the controller asks of the MIDI output manager (controller descriptions and output ports).
#include <string>
#include <vector>

namespace WrapperLib
{
class IOutputMidiManager
{
public:
    virtual ~IOutputMidiManager() = default;

    // The controller names a descriptions file declares (empty when none or unreadable).
    virtual std::vector<std::string> ParseControllerNames(const std::string& path) = 0;
    virtual bool LoadControllers(const std::string& path) = 0;
    // Names of the descriptions whose ports match a connected device.
    virtual std::vector<std::string> DetectConnectedController() = 0;
    virtual std::string GetCurrentControllerName() const = 0;
    // Runs the closing actions of each description and unregisters from its parameters.
    virtual void Close() = 0;
};

class IOutputHWManager
{
public:
    virtual ~IOutputHWManager() = default;

    virtual void SendSoftConnect(bool active) = 0;
    virtual void SendPresetModifiedState(int state) = 0;
    virtual void RefreshPresetDisplay() = 0;
};
} // namespace WrapperLib
