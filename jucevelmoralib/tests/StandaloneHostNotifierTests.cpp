// Messages to the standalone host wait, one per type, until it listens; records arrive as one message.
#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using JuceVelmoraLib::StandaloneHostNotifier;

namespace
{
// A copy of one message, so the tests can look at it after the call that delivered it. The null
// flag tells a message without data from one with empty data, which both leave bytes empty.
struct Delivered
{
    std::int32_t type;
    std::string bytes;
    bool null;
};

// Keeps every message in order of arrival, and unpacks the two list messages during the call,
// while the memory they point to can be read.
class Recorder : public JuceVelmoraLib::IStandaloneHostListener
{
public:
    void Deliver(std::int32_t type, const void* data, std::size_t length) override
    {
        // A list message carries no elements itself: its 16 bytes are an 8-byte count followed by
        // an 8-byte pointer to the first element. They are copied out with memcpy because a void
        // pointer promises no alignment.
        if (type == StandaloneHostNotifier::kRecords && length == 16)
        {
            std::int64_t count = 0;
            const std::uint8_t* first = nullptr;
            std::memcpy(&count, data, 8);
            std::memcpy(&first, static_cast<const char*>(data) + 8, 8);
            mRecordCount = count;
            // Records lie back to back, so the second starts kRecordBytes after the first. With
            // fewer than two there is nothing there to read.
            mSecondRecordFirstByte = count > 1 ? first[StandaloneHostNotifier::kRecordBytes] : 0;
        }
        if (type == StandaloneHostNotifier::kValues && length == 16)
        {
            std::int64_t count = 0;
            const std::int32_t* first = nullptr;
            std::memcpy(&count, data, 8);
            std::memcpy(&first, static_cast<const char*>(data) + 8, 8);
            mValues.assign(first, first + count);
        }
        // List messages are stored here too, with the raw count and pointer as their bytes. The
        // null check is needed because a string must not be built from a null pointer.
        mMessages.push_back(
            {type, data != nullptr ? std::string(static_cast<const char*>(data), length) : "", data == nullptr});
    }
    std::vector<Delivered> mMessages;
    std::int64_t mRecordCount = 0;
    std::vector<std::int32_t> mValues;
    std::uint8_t mSecondRecordFirstByte = 0;
};

// Reads the value in the machine's own byte order and needs at least four bytes.
std::int32_t IntOf(const std::string& bytes)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof(value));
    return value;
}
} // namespace

// A sample rate range travels as two messages, type 17 for the low end and 18 for the high end.
// The second call replaces both waiting payloads, so three messages wait and not five, and they
// arrive in the order 17, 18, 0.
TEST(StandaloneHostNotifier, QueuesOneMessagePerTypeUntilAListenerAttaches)
{
    StandaloneHostNotifier notifier;
    notifier.NotifySampleRateRange(22050, 96000);
    notifier.NotifySampleRateRange(44100, 192000);
    notifier.Send(StandaloneHostNotifier::kOpenAudioSettings, nullptr, 0);
    EXPECT_EQ(notifier.QueuedCount(), 3u);

    Recorder recorder;
    notifier.SetListener(&recorder);
    ASSERT_EQ(recorder.mMessages.size(), 3u);
    EXPECT_EQ(recorder.mMessages[0].type, 17);
    EXPECT_EQ(IntOf(recorder.mMessages[0].bytes), 44100);
    EXPECT_EQ(recorder.mMessages[1].type, 18);
    EXPECT_EQ(IntOf(recorder.mMessages[1].bytes), 192000);
    EXPECT_EQ(recorder.mMessages[2].type, 0);
    EXPECT_TRUE(recorder.mMessages[2].null);
    EXPECT_EQ(notifier.QueuedCount(), 0u);

    // With a listener, at once.
    notifier.Send(5, "ab", 2);
    ASSERT_EQ(recorder.mMessages.size(), 4u);
    EXPECT_EQ(recorder.mMessages[3].bytes, "ab");
}

TEST(StandaloneHostNotifier, RecordsArriveAsOneMessageAfterTheQueue)
{
    StandaloneHostNotifier notifier;
    StandaloneHostNotifier::Record first {};
    StandaloneHostNotifier::Record second {};
    first[0] = 1;
    // Different first bytes let the recorder show which record arrived second.
    second[0] = 9;
    // A later list replaces an earlier one.
    notifier.NotifyRecords({first, first, first});
    notifier.NotifyRecords({first, second});
    EXPECT_EQ(notifier.PendingRecordCount(), 2u);
    // Sent after the records but delivered before them, since attaching a listener empties the
    // queue first.
    notifier.Send(4, "x", 1);
    Recorder recorder;
    notifier.SetListener(&recorder);
    ASSERT_EQ(recorder.mMessages.size(), 2u);
    EXPECT_EQ(recorder.mMessages[0].type, 4);
    EXPECT_EQ(recorder.mMessages[1].type, StandaloneHostNotifier::kRecords);
    // The count of 2 shows that the earlier list of three was replaced and not added to.
    EXPECT_EQ(recorder.mRecordCount, 2);
    EXPECT_EQ(recorder.mSecondRecordFirstByte, 9);

    // Nothing is replayed to a second listener.
    Recorder later;
    notifier.SetListener(&later);
    EXPECT_TRUE(later.mMessages.empty());
    // With a listener, at once and kept nowhere.
    notifier.NotifyRecords({second});
    ASSERT_EQ(later.mMessages.size(), 1u);
    EXPECT_EQ(later.mRecordCount, 1);
    EXPECT_EQ(notifier.PendingRecordCount(), 0u);
}

// Plain text is sent without its terminator and terminated text with it, while an empty text of
// either kind arrives as a message with no data.
TEST(StandaloneHostNotifier, TextsAndIntegersTakeTheirTypesPayloads)
{
    StandaloneHostNotifier notifier;
    // Without a listener: a port name is dropped, an empty one waits without data; a terminated text waits.
    notifier.NotifyText(StandaloneHostNotifier::kMidiInputPort, "Pad In");
    EXPECT_EQ(notifier.QueuedCount(), 0u);
    notifier.NotifyText(StandaloneHostNotifier::kMidiOutputPort, "");
    notifier.NotifyTextWithTerminator(StandaloneHostNotifier::kExcludedMidiInput, "Loop");
    notifier.NotifyInt(StandaloneHostNotifier::kEnableMidiOutput, 1);
    EXPECT_EQ(notifier.QueuedCount(), 3u);

    Recorder recorder;
    notifier.SetListener(&recorder);
    ASSERT_EQ(recorder.mMessages.size(), 3u);
    EXPECT_EQ(recorder.mMessages[0].type, 2);
    EXPECT_TRUE(recorder.mMessages[0].null);
    // The length is given because a string built from a plain literal would end at the zero byte
    // and miss the terminator.
    EXPECT_EQ(recorder.mMessages[1].bytes, std::string("Loop\0", 5));
    // The integer 1 as four bytes, lowest first.
    EXPECT_EQ(recorder.mMessages[2].bytes, std::string("\x01\0\0\0", 4));

    notifier.NotifyText(StandaloneHostNotifier::kMidiInputPort, "Pad In");
    notifier.NotifyTextWithTerminator(StandaloneHostNotifier::kExcludedMidiOutput, "");
    ASSERT_EQ(recorder.mMessages.size(), 5u);
    EXPECT_EQ(recorder.mMessages[3].bytes, "Pad In");
    EXPECT_TRUE(recorder.mMessages[4].null);
}

// Values have their own pending list, where a later list replaces an earlier one, and attaching a
// listener does not send it. SendPendingValues returns true when it delivers the list, and false
// without a listener or with nothing left to send.
TEST(StandaloneHostNotifier, ValuesWaitInTheirOwnListUntilTheyAreSentToAnAttachedHost)
{
    StandaloneHostNotifier notifier;
    notifier.NotifyValues({1, 2});
    notifier.NotifyValues({7, 8, 9});
    EXPECT_EQ(notifier.PendingValueCount(), 3u);
    // The failed send must keep the list, because the same three values are expected once a
    // listener is attached.
    EXPECT_FALSE(notifier.SendPendingValues());

    // Attaching delivers the queue and the records, not the values.
    Recorder recorder;
    notifier.SetListener(&recorder);
    EXPECT_TRUE(recorder.mMessages.empty());
    EXPECT_TRUE(notifier.SendPendingValues());
    ASSERT_EQ(recorder.mMessages.size(), 1u);
    EXPECT_EQ(recorder.mMessages[0].type, StandaloneHostNotifier::kValues);
    EXPECT_EQ(recorder.mValues, (std::vector<std::int32_t> {7, 8, 9}));
    EXPECT_FALSE(notifier.SendPendingValues());

    // With a listener, at once and kept nowhere.
    notifier.NotifyValues({4});
    ASSERT_EQ(recorder.mMessages.size(), 2u);
    EXPECT_EQ(recorder.mValues, std::vector<std::int32_t> {4});
    EXPECT_EQ(notifier.PendingValueCount(), 0u);
}
