/*
 * Serves parameter queues and events by index out of vectors that the two Prepare calls size.
 * Filling raises a used count, and readers are refused anything at or above it. Prepare has to run
 * first, since without it every add is refused; running it again drops the contents and
 * invalidates queue pointers handed out earlier.
 */
#include "wrapperlib/src/VST3/HostProcessBuffers.h"

namespace WrapperLib
{
using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API FixedParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    sampleOffset = mPoints[index].offset;
    value = mPoints[index].value;
    return kResultOk;
}

tresult PLUGIN_API FixedParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    if (mCapacity <= 0)
        return kResultFalse;
    if (mCount < mCapacity)
        ++mCount;
    // With capacity 2, a third point leaves mCount at 2 and so overwrites index 1.
    index = mCount - 1;
    mPoints[index] = {sampleOffset, value};
    return kResultOk;
}

void FixedParameterChanges::Prepare(int32 maxQueues, int32 maxPoints)
{
    maxQueues = maxQueues > 0 ? maxQueues : 0;
    maxPoints = maxPoints > 0 ? maxPoints : 1;
    mQueues.assign(static_cast<size_t>(maxQueues), FixedParamValueQueue());
    mPoints.assign(static_cast<size_t>(maxQueues) * static_cast<size_t>(maxPoints), {});
    for (size_t i = 0; i < mQueues.size(); ++i)
    {
        // Each queue owns one stretch of the shared array: with maxPoints 4, queue 2 starts at
        // point 8.
        mQueues[i].mPoints = mPoints.data() + i * static_cast<size_t>(maxPoints);
        mQueues[i].mCapacity = maxPoints;
    }
    mUsed = 0;
}

IParamValueQueue* PLUGIN_API FixedParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mUsed)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API FixedParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < mUsed; ++i)
    {
        if (mQueues[static_cast<size_t>(i)].mId == id)
        {
            index = i;
            return &mQueues[static_cast<size_t>(i)];
        }
    }
    if (mUsed >= static_cast<int32>(mQueues.size()))
        return nullptr;
    FixedParamValueQueue& queue = mQueues[static_cast<size_t>(mUsed)];
    queue.mId = id;
    // Clear resets only mUsed, so a reused queue still holds its old count until here.
    queue.mCount = 0;
    index = mUsed++;
    return &queue;
}

void FixedEventList::Prepare(int32 capacity)
{
    mEvents.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), Event {});
    mCount = 0;
}

tresult PLUGIN_API FixedEventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API FixedEventList::addEvent(Event& e)
{
    if (mCount >= static_cast<int32>(mEvents.size()))
        return kResultFalse;
    // The copy is shallow: data an event points to must outlive its reading.
    mEvents[static_cast<size_t>(mCount++)] = e;
    return kResultOk;
}
} // namespace WrapperLib
