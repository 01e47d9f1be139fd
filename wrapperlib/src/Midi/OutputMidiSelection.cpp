// Choosing the current controller and opening its output port.
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/CLog.h"

#include <algorithm>

namespace WrapperLib
{
namespace
{
// The lookup does not create a message manager, so asking from a process or moment without one
// gives false rather than bringing one to life.
bool OnMessageThread()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// The position doubles as the index handed to OpenPortByIndex, so the list must be the factory's
// own, in its order. The comparison is exact; of two devices with the same name the first is
// taken, and -1 means not present.
int PositionOf(const std::vector<std::string>& devices, const std::string& name)
{
    const auto found = std::find(devices.begin(), devices.end(), name);
    return found == devices.end() ? -1 : static_cast<int>(found - devices.begin());
}
} // namespace

// The test is one-way: with substring matching the port name "Keys" matches the device "Keys Port
// 1", but the port name "Keys Port 1" does not match a device called "Keys".
bool OutputMidiManager::DeviceMatches(const ControllerDescription& description, const std::string& device,
                                      const std::string& portName)
{
    return device == portName || (description.mSubstringMatch && device.find(portName) != std::string::npos);
}

std::vector<std::string> OutputMidiManager::DetectConnectedController()
{
    std::vector<std::string> names;
    DetectConnectedController(names);
    return names;
}

// Names are appended without removing duplicates: a description with two output names, each
// matched by one device, appears twice. Without a factory the device list is empty and nothing is
// added.
void OutputMidiManager::DetectConnectedController(std::vector<std::string>& names)
{
    const std::vector<std::string> devices = mPortFactory != nullptr ? mPortFactory->DeviceNames()
                                                                     : std::vector<std::string>();
    for (const auto& device : devices)
        CLOG("midi", LogLevel::Notice, "Device found : ", device);
    for (const auto& description : mControllers)
        for (const auto& port : description.mOutputPortNames)
            for (const auto& device : devices)
                if (DeviceMatches(description, device, port))
                    names.push_back(description.mName);
}

// Off the message thread nothing is changed and the answer is false. An unknown name falls back to
// the default description, as FindController does.
bool OutputMidiManager::SelectControllerByName(const std::string& name)
{
    if (!OnMessageThread())
        return false;
    ControllerDescription& description = FindController(name);
    // Listing the system's ports opens its MIDI sequencer: a controller that opens no output needs no list.
    const bool opensOutput = description.mOpenOutput && !description.mOutputPortNames.empty();
    const std::vector<std::string> devices = opensOutput && mPortFactory != nullptr ? mPortFactory->DeviceNames()
                                                                                    : std::vector<std::string>();
    // Empty names let SetCurrentController look for the devices itself. Result 2, where no port
    // was opened because none was wanted or found, still counts as success; only 0 becomes false.
    return SetCurrentController(description, devices, {}, {}) != 0;
}

// Takes the first description that fits and stops there. True means that a description was
// selected, not that its port opened, because the result of SetCurrentController is not passed on.
bool OutputMidiManager::SelectControllerForDevice(const std::string& inputDeviceName)
{
    const std::vector<std::string> devices = mPortFactory != nullptr ? mPortFactory->DeviceNames()
                                                                     : std::vector<std::string>();
    for (auto& description : mControllers)
    {
        const auto& inputs = description.mInputPortNames;
        size_t i = 0;
        while (i < inputs.size() && !DeviceMatches(description, inputDeviceName, inputs[i]))
            ++i;
        // Input and output names are paired by position. With inputs {"A", "B"} and outputs {"X"},
        // a device matching "B" gives i = 1, which has no partner, so the search moves on to the
        // next description.
        if (i == inputs.size() || i >= description.mOutputPortNames.size())
            continue;
        std::string output = description.mOutputPortNames[i];
        if (description.mSubstringMatch)
        {
            const auto found = std::find_if(devices.begin(), devices.end(), [&](const std::string& device) {
                return device.find(output) != std::string::npos;
            });
            // The description may hold only a fragment, while SetCurrentController looks the
            // output up by exact name, so the fragment is swapped for the full device name. When
            // no output device contains it, the input device's own name is tried.
            output = found != devices.end() ? *found : inputDeviceName;
        }
        SetCurrentController(description, devices, inputDeviceName, output);
        return true;
    }
    return false;
}

// Runs the closing actions only: the port and the current controller name are left as they are. A
// port that does not belong to the current controller is ignored, and a standard exception is
// logged instead of reaching the caller.
void OutputMidiManager::CloseControllerForInput(const std::string& port)
{
    if (FindCurrentControllerForInput(port) == nullptr)
        return;
    try
    {
        RunCloseActions(FindController(mCurrentControllerName));
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: closing actions failed: ", e.what());
    }
}

// Order matters here: the old controller is finished while its port is still in place, then the
// state kept for it is dropped, and only then is the new port opened. The names are taken by value
// because the members they may come from are cleared on the way.
int32_t OutputMidiManager::SetCurrentController(ControllerDescription& description,
                                                const std::vector<std::string>& devices, std::string inputName,
                                                std::string outputName)
{
    // Copied: the reference may be the default description, and the name outlives what follows.
    const std::string name = description.mName;
    CLOG("midi", LogLevel::Notice, "OutputMidiManager::SetCurrentController ", name);

    // The same controller again, while its device is still there, reopens that device.
    if (mPort != nullptr && mCurrentControllerName == name && inputName.empty() && outputName.empty() &&
        PositionOf(devices, mCurrentOutputName) >= 0)
    {
        // A filled output name skips the device scan below, and its index is looked up again in
        // the fresh list, so the device is found even if its position has changed.
        inputName = mCurrentInputName;
        outputName = mCurrentOutputName;
    }

    // The old controller says goodbye through the old port.
    RunCloseActions(FindController(mCurrentControllerName));
    if (mController != nullptr)
        mController->OnMidiControllerClosing();

    // The timer's work is done once more by hand before the old port goes. After that the timer is
    // stopped and both value tables are emptied, so that values meant for the old controller are
    // not carried over to the new one.
    timerCallback();
    stopTimer();
    mPendingValues.clear();
    mLastValues.clear();

    mCurrentControllerName = name;
    mForwardMode.store(description.mMidiForward, std::memory_order_relaxed);
    mCurrentInputName.clear();
    mCurrentOutputName.clear();
    ReplacePort(nullptr);
    mCurrentPatchIdGlobal = description.mPatchIdGlobal;
    mCurrentPatchIdSetValues = description.mPatchIdSetValues;

    int32_t result = 2;
    if (description.mOpenOutput && !description.mOutputPortNames.empty())
    {
        // Stays -1 when the named device is not in the list or the scan finds no match;
        // SetMidiOutput then opens nothing.
        int portIndex = -1;
        if (!outputName.empty())
            portIndex = PositionOf(devices, outputName);
        else
            for (const auto& device : devices)
            {
                CLOG("midi", LogLevel::Notice, "OutputMidiManager::SetCurrentController Device found: ", device);
                for (size_t i = 0; i < description.mOutputPortNames.size(); ++i)
                {
                    if (DeviceMatches(description, device, description.mOutputPortNames[i]))
                    {
                        // The scan does not stop at a match, so a later device replaces an earlier
                        // one. With the port name "Keys", substring matching and devices {"Keys
                        // 1", "Keys 2"}, it ends with "Keys 2" and index 1.
                        outputName = device;
                        portIndex = PositionOf(devices, device);
                    }
                    if (i < description.mInputPortNames.size() &&
                        DeviceMatches(description, device, description.mInputPortNames[i]))
                        inputName = device;
                }
            }
        mCurrentOutputDeviceName = outputName;
        result = SetMidiOutput(description, inputName, outputName, portIndex);
    }

    if (mController != nullptr)
        mController->OnCurrentControllerChanged(name);
    return result;
}

int32_t OutputMidiManager::SetMidiOutput(ControllerDescription& description, const std::string& inputName,
                                         const std::string& outputName, int portIndex)
{
    // Leaves before the current names are stored, so after SetCurrentController has cleared them
    // they stay empty.
    if (portIndex < 0)
    {
        if (mController != nullptr)
            mController->SetPresetBrowsingMode(0);
        return 2;
    }
    if (mPort != nullptr)
        mPort->UnlockPort();
    // Stored before the port is opened, so they remain set when opening fails. The reopening test
    // in SetCurrentController therefore also asks for a port, and a retry after a failure scans
    // the devices again.
    mCurrentInputName = inputName;
    mCurrentOutputName = outputName;
    // Opened outside the execution lock; only the swap takes it.
    ReplacePort(mPortFactory != nullptr ? mPortFactory->OpenPortByIndex(portIndex) : nullptr);
    if (mPort == nullptr)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager::SetMidiOutput ", outputName, " Failed to open device");
        return 0;
    }
    CLOG("midi", LogLevel::Notice, "OutputMidiManager::SetMidiOutput ", outputName, " open device");
    // Runs only once the new port is in place, since actions send through it; the host hears of
    // the opened port after these actions.
    RunInitActions(description);
    if (mController != nullptr)
        mController->OnControllerPortOpened(mCurrentControllerName);
    return 1;
}

std::string OutputMidiManager::GetPortErrorText(const std::string& name) const
{
    return mPortFactory != nullptr ? mPortFactory->GetOpenFailureMessage(name) : std::string();
}

// Copies the host's present assignments into the control actions of the current controller. An
// unassigned control gets -1 as its parameter.
void OutputMidiManager::UpdateControlActions(int32_t control)
{
    if (mController == nullptr)
        return;
    ControllerDescription& description = FindController(mCurrentControllerName);
    // FindController returns the default description when no name matches, so comparing addresses
    // tells that no loaded controller is current.
    if (&description == &mDefaultController)
        return;
    for (auto& [number, action] : description.mControlActions)
    {
        if (control != -1 && number != control)
            continue;
        const int32_t assigned = mController->GetControlAssignment(number);
        action.mParamId = assigned;
        // Learned controls pick their parameter up like a knob; unlearned ones lose their code.
        mController->SetControlTakeOverMode(number, assigned == -1 ? 0 : 4);
        if (assigned == -1)
            continue;
        // Nothing is unregistered: a parameter heard once stays heard.
        if (mRegisteredParamIds.insert(static_cast<ParamId>(assigned)).second)
            mController->RegisterListener(static_cast<ParamId>(assigned), *this);
    }
}

// The ids are gathered in a set before the host is called, so a parameter named by several
// descriptions is registered once per call. Without a host the set is still filled.
void OutputMidiManager::RegisterParamListeners()
{
    mRegisteredParamIds.clear();
    for (const auto& description : mControllers)
        for (const auto& [id, action] : description.mParamActions)
            mRegisteredParamIds.insert(id);
    if (mController != nullptr)
        for (const ParamId id : mRegisteredParamIds)
            mController->RegisterListener(id, *this);
}
} // namespace WrapperLib
