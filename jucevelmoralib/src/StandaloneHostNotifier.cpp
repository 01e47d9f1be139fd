/*
 * Passes typed messages to the host's listener and keeps them while there is none. Send stores the
 * latest bytes for each type, and SetListener delivers them in the order in which the types first
 * appeared, followed by any kept records. A kept value list waits separately until
 * SendPendingValues is called. Lists are not copied into the message: the listener receives a
 * count and an address.
 */
#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include <algorithm>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// A list as the host reads it: its length and the address of its first entry.
struct CountAndAddress
{
    std::int64_t count;
    const void* first;
};
// Eight bytes of count and eight of address: the build stops if the layout handed to the listener
// changes size.
static_assert(sizeof(CountAndAddress) == 16);
} // namespace

StandaloneHostNotifier::StandaloneHostNotifier()
{
    mQueue.max_load_factor(1.0f);
    mQueue.reserve(8);
}

StandaloneHostNotifier::~StandaloneHostNotifier() = default;

void StandaloneHostNotifier::SetListener(IStandaloneHostListener* listener)
{
    mListener = listener;
    if (listener == nullptr)
        return;
    // The queues are emptied before anything is delivered, so a listener that calls back into this
    // object during Deliver does not meet the same messages again.
    const std::vector<std::int32_t> order = std::move(mOrder);
    mOrder.clear();
    auto queue = std::move(mQueue);
    mQueue.clear();
    for (const std::int32_t type : order)
    {
        const std::string& bytes = queue[type];
        listener->Deliver(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    }
    if (mRecords.empty())
        return;
    const std::vector<Record> records = std::move(mRecords);
    mRecords.clear();
    NotifyRecords(records);
}

void StandaloneHostNotifier::Send(std::int32_t type, const void* data, std::size_t length)
{
    if (mListener != nullptr)
    {
        mListener->Deliver(type, length == 0 ? nullptr : data, length);
        return;
    }
    // A repeated type replaces the bytes but keeps its place: sending A = 1, B = 5, A = 2 later
    // delivers A = 2, then B = 5. Null data is stored as empty and delivered as null with length
    // 0.
    const auto [it, inserted] = mQueue.insert_or_assign(
        type, length == 0 || data == nullptr ? std::string() : std::string(static_cast<const char*>(data), length));
    if (inserted)
        mOrder.push_back(type);
}

void StandaloneHostNotifier::NotifySampleRateRange(std::int32_t minimum, std::int32_t maximum)
{
    // The address is that of a parameter, so the bytes are valid only during the call and a
    // listener must copy what it keeps.
    Send(kSampleRateMinimum, &minimum, sizeof(minimum));
    Send(kSampleRateMaximum, &maximum, sizeof(maximum));
}

void StandaloneHostNotifier::NotifyValues(const std::vector<std::int32_t>& values)
{
    if (mListener == nullptr)
    {
        mValues = values;
        return;
    }
    const CountAndAddress pair {static_cast<std::int64_t>(values.size()), values.data()};
    mListener->Deliver(kValues, &pair, sizeof(pair));
}

bool StandaloneHostNotifier::SendPendingValues()
{
    if (mListener == nullptr || mValues.empty())
        return false;
    const std::vector<std::int32_t> values = std::move(mValues);
    mValues.clear();
    NotifyValues(values);
    return true;
}

void StandaloneHostNotifier::NotifyText(std::int32_t type, const std::string& text)
{
    if (text.empty())
        Send(type, nullptr, 0);
    else if (mListener != nullptr)
        mListener->Deliver(type, text.data(), text.size());
}

void StandaloneHostNotifier::NotifyTextWithTerminator(std::int32_t type, const std::string& text)
{
    if (text.empty())
        Send(type, nullptr, 0);
    else
        Send(type, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::NotifyInt(std::int32_t type, std::int32_t value)
{
    Send(type, &value, sizeof(value));
}

void StandaloneHostNotifier::NotifyRecords(const std::vector<Record>& records)
{
    if (mListener == nullptr)
    {
        mRecords = records;
        return;
    }
    // The records are contiguous, so the address of the first reaches all of them.
    const CountAndAddress pair {static_cast<std::int64_t>(records.size()), records.data()};
    mListener->Deliver(kRecords, &pair, sizeof(pair));
}
} // namespace JuceVelmoraLib
