/*
 * Presents part of a host's process block as a complete ProcessData. Cut copies the host's
 * structure and then points it at members of this object: shifted audio pointers, a list of event
 * indexes, windows onto the parameter queues and a moved transport. Events and curve points stay
 * in the host's objects and are read from there on request, so a cut holds only while the host's
 * block lives and until the next Cut. Prepare has to come first, because events and queues without
 * room are left out and raise the overflow flag.
 */
#include "wrapperlib/src/VST3/HostBlockSlice.h"

#include <algorithm>

namespace WrapperLib
{
using namespace Steinberg;
using namespace Steinberg::Vst;

HostBlockSlice::HostBlockSlice()
{
    mOutputEvents.mOutput = true;
}

void HostBlockSlice::Prepare(int32_t maxEvents, int32_t maxQueues)
{
    // The vectors get their full size here and are only indexed afterwards; mCount tells how much
    // of them the current cut uses. Assigning may allocate, so this belongs outside the audio
    // thread.
    mEvents.mIndexes.assign(static_cast<size_t>(std::max(maxEvents, 0)), 0);
    mEvents.mCount = 0;
    mChanges.mQueues.assign(static_cast<size_t>(std::max(maxQueues, 0)), Queue());
    mChanges.mCount = 0;
}

bool HostBlockSlice::TakeOverflow()
{
    const bool overflow = mOverflow;
    mOverflow = false;
    return overflow;
}

ProcessData& HostBlockSlice::Cut(const ProcessData& host, int32_t start, int32_t length,
                                 const StartPointFilter* atStart)
{
    mData = host;
    mData.numSamples = length;
    // CutBuses also overwrites the bus count copied from the host with the clamped one, so readers
    // never index past the fixed arrays.
    CutBuses(host.inputs, host.numInputs, start, mInputs, mInputPointers, mData.numInputs);
    mData.inputs = host.inputs != nullptr ? mInputs.data() : nullptr;
    CutBuses(host.outputs, host.numOutputs, start, mOutputs, mOutputPointers, mData.numOutputs);
    mData.outputs = host.outputs != nullptr ? mOutputs.data() : nullptr;

    CutEvents(host.inputEvents, host.numSamples, start, length);
    mData.inputEvents = host.inputEvents != nullptr ? &mEvents : nullptr;
    mOutputEvents.mHost = host.outputEvents;
    mOutputEvents.mStart = start;
    mData.outputEvents = host.outputEvents != nullptr ? &mOutputEvents : nullptr;
    CutChanges(host.inputParameterChanges, host.numSamples, start, length, atStart);
    mData.inputParameterChanges = host.inputParameterChanges != nullptr ? &mChanges : nullptr;

    if (host.processContext != nullptr)
    {
        mContext = *host.processContext;
        mContext.projectTimeSamples += start;
        mContext.continousTimeSamples += start;
        if ((mContext.state & ProcessContext::kTempoValid) != 0 && mContext.sampleRate > 0.0)
        {
            // Musical time counts quarter notes: at tempo 120 and 48000 Hz, a start of 24000 moves
            // it by 24000 * 120 / (60 * 48000) = 1.
            mContext.projectTimeMusic += start * mContext.tempo / (60.0 * mContext.sampleRate);
            const double bar = mContext.timeSigDenominator > 0
                                   ? 4.0 * mContext.timeSigNumerator / mContext.timeSigDenominator
                                   : 0.0;
            // The bar start follows the moved position. In 6/8 a bar is 4 * 6 / 8 = 3 quarter
            // notes, so with the bar at 0 and the position at 3.5 it moves to 3. A bar length of 0
            // would make the loop endless, hence the check.
            if ((mContext.state & ProcessContext::kBarPositionValid) != 0 && bar > 0.0)
                while (mContext.projectTimeMusic >= mContext.barPositionMusic + bar)
                    mContext.barPositionMusic += bar;
        }
        mData.processContext = &mContext;
    }
    return mData;
}

void HostBlockSlice::CutBuses(AudioBusBuffers* host, int32_t count, int32_t start,
                              std::array<AudioBusBuffers, kMaxBuses>& buses,
                              std::array<std::array<float*, kMaxChannels>, kMaxBuses>& pointers, int32_t& used)
{
    used = host != nullptr ? std::clamp(count, 0, kMaxBuses) : 0;
    for (int32_t b = 0; b < used; ++b)
    {
        AudioBusBuffers& bus = buses[static_cast<size_t>(b)];
        bus = host[b];
        bus.numChannels = std::clamp(host[b].numChannels, 0, kMaxChannels);
        // A bus without buffers keeps the null pointer just copied from the host.
        if (host[b].channelBuffers32 == nullptr)
            continue;
        auto& channels = pointers[static_cast<size_t>(b)];
        for (int32_t c = 0; c < bus.numChannels; ++c)
        {
            float* channel = host[b].channelBuffers32[c];
            // A null channel stays null; adding start to it would make a pointer that passes a
            // reader's null check.
            channels[static_cast<size_t>(c)] = channel != nullptr ? channel + start : nullptr;
        }
        bus.channelBuffers32 = channels.data();
    }
}

void HostBlockSlice::CutEvents(IEventList* host, int32_t hostSamples, int32_t start, int32_t length)
{
    mEvents.mHost = host;
    mEvents.mStart = start;
    mEvents.mCount = 0;
    if (host == nullptr)
        return;
    const bool first = start == 0;
    const bool last = start + length >= hostSamples;
    const int32 count = host->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event event {};
        if (host->getEvent(i, event) != kResultOk)
            continue;
        const int32 offset = event.sampleOffset;
        // With 256 host samples cut into two stretches of 128, an event at -5 falls to the first
        // and one at 300 to the second. Offsets are shifted but not clamped, so the second stretch
        // shows that event at 172.
        const bool inside = (offset >= start || first) && (offset < start + length || last);
        if (!inside)
            continue;
        if (mEvents.mCount >= static_cast<int32_t>(mEvents.mIndexes.size()))
        {
            // The remaining events are not looked at; the flag stays up across cuts until
            // TakeOverflow reads it.
            mOverflow = true;
            return;
        }
        mEvents.mIndexes[static_cast<size_t>(mEvents.mCount++)] = i;
    }
}

void HostBlockSlice::CutChanges(IParameterChanges* host, int32_t hostSamples, int32_t start, int32_t length,
                                const StartPointFilter* atStart)
{
    mChanges.mCount = 0;
    if (host == nullptr)
        return;
    const bool first = start == 0;
    const bool last = start + length >= hostSamples;
    const int32 count = host->getParameterCount();
    for (int32 q = 0; q < count; ++q)
    {
        IParamValueQueue* source = host->getParameterData(q);
        if (source == nullptr)
            continue;
        // Points come in time order: those of [begin, end) lie in this stretch.
        const int32 points = source->getPointCount();
        // begin equal to points means that no point of the stretch is found yet. For points at 0,
        // 100 and 200 in 256 samples, the stretch of 128 from 0 gets [0, 2) and the one from 128
        // gets [2, 3).
        int32 begin = points;
        int32 end = points;
        for (int32 i = 0; i < points; ++i)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (source->getPoint(i, offset, value) != kResultOk)
                continue;
            if (begin == points && (offset >= start || first))
                begin = i;
            if (!last && offset >= start + length)
            {
                end = i;
                break;
            }
        }
        // The filter's points at the stretch's first sample go.
        for (; atStart != nullptr && begin < end; ++begin)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            // Only the front of the window moves, so the loop stops at the first point that is
            // later, unreadable or kept.
            if (source->getPoint(begin, offset, value) != kResultOk || offset > start ||
                !atStart->LeavesOut(source->getParameterId(), value))
                break;
        }
        if (begin >= end)
            continue;
        // Tested after the empty windows are skipped, so only queues with points in the stretch
        // take up room.
        if (mChanges.mCount >= static_cast<int32_t>(mChanges.mQueues.size()))
        {
            mOverflow = true;
            return;
        }
        Queue& queue = mChanges.mQueues[static_cast<size_t>(mChanges.mCount++)];
        queue.mHost = source;
        queue.mFirst = begin;
        queue.mCount = end - begin;
        queue.mStart = start;
        // Queue objects are reused from cut to cut, so a leading point of an earlier cut has to be
        // cleared.
        queue.mLeading = false;
        // A curve running from before the stretch into it starts the stretch at its value there.
        int32 before = 0;
        int32 after = 0;
        ParamValue from = 0.0;
        ParamValue to = 0.0;
        // A point exactly at start needs no extra one. If the filter removed such a point, it is
        // now begin - 1, so before < start fails and no computed value takes its place.
        if (begin > 0 && source->getPoint(begin - 1, before, from) == kResultOk &&
            source->getPoint(begin, after, to) == kResultOk && before < start && after > start)
        {
            queue.mLeading = true;
            // Linear between the neighbours: 0.2 at 100 and 0.6 at 300 give 0.2 + 0.4 * 100 / 200
            // = 0.4 for a start of 200.
            queue.mLeadingValue = from + (to - from) * (start - before) / static_cast<double>(after - before);
            ++queue.mCount;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
tresult PLUGIN_API HostBlockSlice::Events::getEvent(int32 index, Event& e)
{
    if (mHost == nullptr)
        return kResultFalse;
    if (mOutput)
    {
        const tresult result = mHost->getEvent(index, e);
        e.sampleOffset -= mStart;
        return result;
    }
    if (index < 0 || index >= mCount)
        return kResultFalse;
    const tresult result = mHost->getEvent(mIndexes[static_cast<size_t>(index)], e);
    e.sampleOffset -= mStart;
    return result;
}

tresult PLUGIN_API HostBlockSlice::Events::addEvent(Event& e)
{
    if (!mOutput || mHost == nullptr)
        return kResultFalse;
    // Shifts a copy, so the caller's event keeps its stretch time: with a start of 128, an event
    // at 10 reaches the host at 138.
    Event moved = e;
    moved.sampleOffset += mStart;
    return mHost->addEvent(moved);
}

ParamID PLUGIN_API HostBlockSlice::Queue::getParameterId()
{
    return mHost != nullptr ? mHost->getParameterId() : kNoParamId;
}

tresult PLUGIN_API HostBlockSlice::Queue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (mHost == nullptr || index < 0 || index >= mCount)
        return kResultFalse;
    // The computed point takes index 0 and pushes the host's points up by one, so index 1 reads
    // the host's point mFirst.
    if (mLeading)
    {
        if (index == 0)
        {
            sampleOffset = 0;
            value = mLeadingValue;
            return kResultOk;
        }
        --index;
    }
    const tresult result = mHost->getPoint(mFirst + index, sampleOffset, value);
    sampleOffset -= mStart;
    return result;
}

IParamValueQueue* PLUGIN_API HostBlockSlice::Changes::getParameterData(int32 index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    // The queue is a reused slot, valid until the next Cut or Prepare.
    return &mQueues[static_cast<size_t>(index)];
}
} // namespace WrapperLib
