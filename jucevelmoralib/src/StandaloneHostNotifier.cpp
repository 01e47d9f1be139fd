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
    // One contiguous block, so the address of the first record reaches all of them.
    std::vector<std::uint8_t> block;
    block.reserve(mRecords.size() * kRecordBytes);
    for (const auto& record : mRecords)
        block.insert(block.end(), record.begin(), record.end());
    const CountAndAddress pair {static_cast<std::int64_t>(mRecords.size()), block.data()};
    mRecords.clear();
    listener->Deliver(kRecords, &pair, sizeof(pair));
}

void StandaloneHostNotifier::Send(std::int32_t type, const void* data, std::size_t length)
{
    if (mListener != nullptr)
    {
        mListener->Deliver(type, length == 0 ? nullptr : data, length);
        return;
    }
    const auto [it, inserted] = mQueue.insert_or_assign(
        type, length == 0 || data == nullptr ? std::string() : std::string(static_cast<const char*>(data), length));
    if (inserted)
        mOrder.push_back(type);
}

void StandaloneHostNotifier::NotifySampleRateRange(std::int32_t minimum, std::int32_t maximum)
{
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

void StandaloneHostNotifier::AddRecord(const void* data, std::size_t length)
{
    std::vector<std::uint8_t> record(kRecordBytes, 0);
    if (data != nullptr)
        std::memcpy(record.data(), data, std::min(length, kRecordBytes));
    mRecords.push_back(std::move(record));
}
} // namespace JuceVelmoraLib
