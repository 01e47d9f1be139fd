/*
 * Stands between the plug-in and the host's event list and holds back events stamped past the
 * current block. A block runs Begin, then addEvent calls, then End. addEvent first sends the
 * carried events due by the new event's time, which merges both by time, and End sends those still
 * due and rebases the rest.
 */
#include "wrapperlib/src/VST3/HostEventOutput.h"

#include <algorithm>

namespace WrapperLib
{
using namespace Steinberg;
using namespace Steinberg::Vst;

void HostEventOutput::Begin(IEventList* host, int32_t numSamples)
{
    mHost = host;
    mLength = std::max(numSamples, 0);
}

void HostEventOutput::SendCarriedUpTo(int32_t offset)
{
    // The test against mLength matters for End, which passes mLength itself: an event at exactly
    // that offset belongs to the next block.
    while (mNext < mCarriedCount && mCarried[static_cast<size_t>(mNext)].sampleOffset <= offset &&
           mCarried[static_cast<size_t>(mNext)].sampleOffset < mLength)
    {
        Event& due = mCarried[static_cast<size_t>(mNext++)];
        if (mHost != nullptr)
            mHost->addEvent(due);
    }
}

void HostEventOutput::End()
{
    SendCarriedUpTo(mLength);
    // What still waits moves to the next block's time.
    int32_t kept = 0;
    for (int32_t i = mNext; i < mCarriedCount; ++i)
    {
        Event event = mCarried[static_cast<size_t>(i)];
        // In blocks of 128, an event at 300 becomes 172, then 44, and goes out in the third block.
        event.sampleOffset -= mLength;
        mCarried[static_cast<size_t>(kept++)] = event;
    }
    mCarriedCount = kept;
    mNext = 0;
    mHost = nullptr;
}

int32_t HostEventOutput::TakeDropped()
{
    const int32_t dropped = mDropped;
    mDropped = 0;
    return dropped;
}

int32 PLUGIN_API HostEventOutput::getEventCount()
{
    return mHost != nullptr ? mHost->getEventCount() : 0;
}

tresult PLUGIN_API HostEventOutput::getEvent(int32 index, Event& e)
{
    return mHost != nullptr ? mHost->getEvent(index, e) : kResultFalse;
}

tresult PLUGIN_API HostEventOutput::addEvent(Event& e)
{
    Event event = e;
    event.sampleOffset = std::max(event.sampleOffset, 0);
    if (event.sampleOffset < mLength)
    {
        SendCarriedUpTo(event.sampleOffset);
        return mHost != nullptr ? mHost->addEvent(event) : kResultFalse;
    }
    // Entries already sent in this block still count here, as only End compacts the array.
    if (mCarriedCount == kCarriedCapacity)
    {
        ++mDropped;
        return kResultFalse;
    }
    // After every waiting event of the same time or earlier, so that events of one time keep their order.
    int32_t at = mCarriedCount;
    // Stopping at mNext keeps the new event behind the entries already sent.
    while (at > mNext && mCarried[static_cast<size_t>(at - 1)].sampleOffset > event.sampleOffset)
    {
        mCarried[static_cast<size_t>(at)] = mCarried[static_cast<size_t>(at - 1)];
        --at;
    }
    mCarried[static_cast<size_t>(at)] = event;
    ++mCarriedCount;
    return kResultOk;
}
} // namespace WrapperLib
