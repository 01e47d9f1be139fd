#pragma once

// The message link from the plug-in to the maker's standalone host application. Messages sent while the host
// has attached no listener wait, one per type (a later one replaces it), and are delivered once it attaches.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
// The standalone host's receiver.
class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;
    // The types the standalone host sends to the plug-in.
    static constexpr std::int32_t kMidiDeviceFound = 0;
    static constexpr std::int32_t kMidiDeviceRemoved = 1;
    static constexpr std::int32_t kCreateConsole = 2;
    static constexpr std::int32_t kTempo = 3;
    static constexpr std::int32_t kFocusFirstStart = 4;

    // data is null when length is 0.
    virtual void Deliver(std::int32_t type, const void* data, std::size_t length) = 0;
};

class IStandaloneHostNotifier
{
public:
    virtual ~IStandaloneHostNotifier() = default;
    virtual void SetListener(IStandaloneHostListener* listener) = 0;
};

class StandaloneHostNotifier : public IStandaloneHostNotifier
{
public:
    static constexpr std::int32_t kOpenAudioSettings = 0;
    static constexpr std::int32_t kMidiInputPort = 1;
    static constexpr std::int32_t kMidiOutputPort = 2;
    static constexpr std::int32_t kMidiMessage = 3;
    static constexpr std::int32_t kEnableMidiOutput = 4;
    static constexpr std::int32_t kExcludedMidiInput = 5;
    static constexpr std::int32_t kExcludedMidiOutput = 6;
    static constexpr std::int32_t kOpenAllMidiPorts = 8;
    static constexpr std::int32_t kRecords = 13;
    static constexpr std::int32_t kGlobalInputMidiChannel = 14;
    static constexpr std::int32_t kValues = 16;
    static constexpr std::int32_t kSampleRateMinimum = 17;
    static constexpr std::int32_t kSampleRateMaximum = 18;
    static constexpr std::size_t kRecordBytes = 512;

    StandaloneHostNotifier();
    ~StandaloneHostNotifier() override;

    // Stores the listener; a listener given receives every queued message, in queue order, then the pending
    // records as one type-13 message of (record count as 64-bit integer, address of the first record).
    void SetListener(IStandaloneHostListener* listener) override;
    IStandaloneHostListener* GetListener() const { return mListener; }
    // Delivered at once to a listener, else queued under its type.
    void Send(std::int32_t type, const void* data, std::size_t length);
    // Types 17 and 18, each the 32-bit rate in Hz.
    void NotifySampleRateRange(std::int32_t minimum, std::int32_t maximum);
    // Types 1 and 2: the text's bytes. A non-empty text reaches only a connected listener; an empty one goes,
    // or waits, without data.
    void NotifyText(std::int32_t type, const std::string& text);
    // Types 5 and 6: the text's bytes and its terminating zero; an empty text goes without data.
    void NotifyTextWithTerminator(std::int32_t type, const std::string& text);
    // The value's 4 bytes (types 4, 10, 12, 14).
    void NotifyInt(std::int32_t type, std::int32_t value);
    using Record = std::array<std::uint8_t, kRecordBytes>;
    // Type 13 as (record count as 64-bit integer, address of the first record). Without a listener the
    // records are kept in place of earlier ones and delivered when one attaches.
    void NotifyRecords(const std::vector<Record>& records);
    std::size_t PendingRecordCount() const { return mRecords.size(); }
    std::size_t QueuedCount() const { return mOrder.size(); }
    // Type 16 as (value count as 64-bit integer, address of the first value). Without a listener the values
    // are kept in place of earlier ones; attaching a listener does not deliver them (SendPendingValues does).
    void NotifyValues(const std::vector<std::int32_t>& values);
    // With a listener and kept values: delivers them as type 16 and empties the list; false otherwise.
    bool SendPendingValues();
    std::size_t PendingValueCount() const { return mValues.size(); }

private:
    std::unordered_map<std::int32_t, std::string> mQueue;
    // Types in the order they were first queued.
    std::vector<std::int32_t> mOrder;
    std::vector<Record> mRecords;
    std::vector<std::int32_t> mValues;
    IStandaloneHostListener* mListener = nullptr;
};
} // namespace JuceVelmoraLib
