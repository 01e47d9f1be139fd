/*
 * Captures outgoing MIDI as raw bytes so that a test can inspect it. The factory creates a record
 * for each port it opens and shares it between the port and mOpened, so the messages stay readable
 * after the port is destroyed. Sending, closing, Messages and Count take the record's mutex; the
 * factory's own lists have no lock.
 */
#pragma once
// An in-memory output port that records every message, and a factory over a fake device list.
#include "wrapperlib/src/Midi/MidiOutputPort.h"

#include <memory>
#include <mutex>
#include <vector>

namespace WrapperLibTest
{
struct PortRecord
{
    std::mutex mMutex;
    std::vector<std::vector<uint8_t>> mMessages;
    // True from creation until the port's destructor clears it. Hold mMutex to read this or to
    // change mRefuse while another thread uses the port.
    bool mOpen = true;
    bool mRefuse = false;

    std::vector<std::vector<uint8_t>> Messages()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Returns a copy, so the caller can walk it while sends continue.
        return mMessages;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages.size();
    }
};

class RecordingMidiPort : public WrapperLib::IMidiOutputPort
{
public:
    explicit RecordingMidiPort(std::shared_ptr<PortRecord> record) : mRecord(std::move(record)) {}
    ~RecordingMidiPort() override
    {
        std::lock_guard<std::mutex> lock(mRecord->mMutex);
        mRecord->mOpen = false;
    }

    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    bool SendNow(const juce::MidiMessage& message) override
    {
        std::lock_guard<std::mutex> lock(mRecord->mMutex);
        if (mRecord->mRefuse)
            return false;
        const uint8_t* bytes = message.getRawData();
        mRecord->mMessages.emplace_back(bytes, bytes + message.getRawDataSize());
        return true;
    }
    bool SendBuffer(const juce::MidiBuffer& messages) override
    {
        // SendNow locks for each message, and std::mutex is not recursive, so no lock may be held
        // here. A refusal stops the loop and leaves the earlier messages recorded. Positions in
        // the buffer are not kept.
        for (const auto metadata : messages)
            if (!SendNow(metadata.getMessage()))
                return false;
        return true;
    }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 0; }

private:
    std::shared_ptr<PortRecord> mRecord;
};

// Opens recording ports for the names of its device list; each port records into its own record.
class RecordingPortFactory : public WrapperLib::IMidiOutputPortFactory
{
public:
    std::vector<std::string> mDevices;
    std::vector<std::pair<std::string, std::shared_ptr<PortRecord>>> mOpened;
    // A device that cannot be opened.
    std::string mBroken;

    std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPortByName(const std::string& name) override
    {
        // The name is checked against neither mDevices nor mBroken, and opening it twice adds two
        // entries with separate records.
        auto record = std::make_shared<PortRecord>();
        mOpened.emplace_back(name, record);
        return std::make_unique<RecordingMidiPort>(record);
    }
    std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPortByIndex(int index) override
    {
        // The negative test comes first because -1 cast to size_t would be a huge index.
        if (index < 0 || static_cast<size_t>(index) >= mDevices.size() ||
            mDevices[static_cast<size_t>(index)] == mBroken)
            return nullptr;
        return OpenPortByName(mDevices[static_cast<size_t>(index)]);
    }
    std::string GetOpenFailureMessage(const std::string& portName) const override
    {
        return "Couldn't open port " + portName + ".";
    }
    std::vector<std::string> DeviceNames() const override
    {
        ++mListings;
        return mDevices;
    }
    // How many times the device list was asked for.
    mutable int mListings = 0;
};
} // namespace WrapperLibTest
