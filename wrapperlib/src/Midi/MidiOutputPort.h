#pragma once
// The output port through which every MIDI message to a controller leaves, and the factory that opens it.
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class IMidiOutputPort
{
public:
    virtual ~IMidiOutputPort() = default;

    virtual bool LockPort() = 0;
    virtual bool UnlockPort() = 0;
    virtual bool SendNow(const juce::MidiMessage& message) = 0;
    virtual bool SendBuffer(const juce::MidiBuffer& messages) = 0;
    virtual bool SendSoftDisconnect() = 0;
    virtual bool CanSpeak() = 0;
    virtual int GetLockState() = 0;
    // The port is shared with other clients, which take turns through its lock.
    virtual bool IsShared() const { return false; }

    // Logs the bytes at debug level when "midi" debug is on, then sends at once.
    bool Send(const juce::MidiMessage& message);
};

class IMidiOutputPortFactory
{
public:
    virtual ~IMidiOutputPortFactory() = default;

    virtual std::unique_ptr<IMidiOutputPort> OpenPortByName(const std::string& name) = 0;
    virtual std::unique_ptr<IMidiOutputPort> OpenPortByIndex(int index) = 0;
    virtual std::string GetOpenFailureMessage(const std::string& portName) const = 0;
    // The names of the system's MIDI outputs in list order; a port index is a position in it.
    virtual std::vector<std::string> DeviceNames() const;
};

// The identifiers and names of the system's MIDI outputs, in list order.
struct MidiOutputDevice
{
    std::string mIdentifier;
    std::string mName;
};
using MidiOutputDeviceList = std::function<std::vector<MidiOutputDevice>()>;

class JuceMidiOutputPort : public IMidiOutputPort
{
public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> device) : mDevice(std::move(device)) {}

    bool LockPort() override { return mDevice != nullptr; }
    bool UnlockPort() override { return mDevice != nullptr; }
    bool SendNow(const juce::MidiMessage& message) override;
    bool SendBuffer(const juce::MidiBuffer& messages) override;
    bool SendSoftDisconnect() override { return mDevice != nullptr; }
    bool CanSpeak() override { return mDevice != nullptr; }
    int GetLockState() override { return 0; }

private:
    std::unique_ptr<juce::MidiOutput> mDevice;
};

class JuceMidiOutputPortFactory : public IMidiOutputPortFactory
{
public:
    // Without a list, JUCE's available output devices.
    explicit JuceMidiOutputPortFactory(MidiOutputDeviceList devices = {});

    std::unique_ptr<IMidiOutputPort> OpenPortByName(const std::string& name) override;
    std::unique_ptr<IMidiOutputPort> OpenPortByIndex(int index) override;
    std::string GetOpenFailureMessage(const std::string& portName) const override;
    std::vector<std::string> DeviceNames() const override;

    static std::vector<MidiOutputDevice> SystemDevices();

private:
    MidiOutputDeviceList mDevices;
};
} // namespace WrapperLib
