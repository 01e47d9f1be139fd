#include "wrapperlib/src/Midi/MidiOutputPort.h"

#include "basictools/CLog.h"
#include "platform/MidiDevices.h"

#include <cstdio>
#include <stdexcept>

namespace WrapperLib
{
bool IMidiOutputPort::Send(const juce::MidiMessage& message)
{
    if (CLog::GetInstance()->IsEnabled("midi", LogLevel::Debug))
    {
        std::string text;
        const uint8_t* bytes = message.getRawData();
        for (int i = 0; i < message.getRawDataSize(); ++i)
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
            text += hex;
        }
        CLOG("midi", LogLevel::Debug, text);
    }
    return SendNow(message);
}

bool JuceMidiOutputPort::SendNow(const juce::MidiMessage& message)
{
    if (mDevice == nullptr)
        return false;
    mDevice->sendMessageNow(message);
    return true;
}

bool JuceMidiOutputPort::SendBuffer(const juce::MidiBuffer& messages)
{
    if (mDevice == nullptr)
        return false;
    for (const auto metadata : messages)
        mDevice->sendMessageNow(metadata.getMessage());
    return true;
}

JuceMidiOutputPortFactory::JuceMidiOutputPortFactory(MidiOutputDeviceList devices)
    : mDevices(devices ? std::move(devices) : MidiOutputDeviceList(&SystemDevices))
{
}

std::vector<MidiOutputDevice> JuceMidiOutputPortFactory::SystemDevices()
{
    std::vector<MidiOutputDevice> devices;
    if (!platform::MidiDevicesAvailable())
        return devices;
    for (const auto& info : juce::MidiOutput::getAvailableDevices())
        devices.push_back({info.identifier.toStdString(), info.name.toStdString()});
    return devices;
}

std::vector<std::string> IMidiOutputPortFactory::DeviceNames() const
{
    std::vector<std::string> names;
    for (const auto& device : JuceMidiOutputPortFactory::SystemDevices())
        names.push_back(device.mName);
    return names;
}

std::vector<std::string> JuceMidiOutputPortFactory::DeviceNames() const
{
    std::vector<std::string> names;
    for (const auto& device : mDevices())
        names.push_back(device.mName);
    return names;
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPortByName(const std::string& name)
{
    try
    {
        auto device = juce::MidiOutput::openDevice(juce::String(name));
        if (device == nullptr)
            throw std::runtime_error("Couldn't open port");
        return std::make_unique<JuceMidiOutputPort>(std::move(device));
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, e.what());
        return nullptr;
    }
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPortByIndex(int index)
{
    const auto devices = mDevices();
    if (index < 0 || static_cast<size_t>(index) >= devices.size())
    {
        CLOG("midi", LogLevel::Error, "Couldn't open port");
        return nullptr;
    }
    return OpenPortByName(devices[static_cast<size_t>(index)].mIdentifier);
}

std::string JuceMidiOutputPortFactory::GetOpenFailureMessage(const std::string& portName) const
{
    return "Couldn't open port " + portName + ".";
}
} // namespace WrapperLib
