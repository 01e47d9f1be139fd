/*
 * Turns the MIDI output of sequencer passes into a list of events timed in ticks, and supplies the
 * arithmetic an export needs: ticks per step, length in steps and a bound on the passes. The ticks
 * per step and the clock position give the tick of a Collect call, and Store appends to the
 * caller's list. The collector carries its write position, pending ties and last modulation value
 * from call to call, so passes must be collected in order.
 */
#include "engine/core/SequenceExport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp
{
int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    // Casting a float outside the int32 range is undefined, so both ends are cut off first;
    // 2147483520 is the largest float below 2^31.
    if (value >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t ExportTicksPerStep(int32_t rateControlType, float stepLength, float freeRate, float tempo)
{
    const float ticks = static_cast<float>(kExportTicksPerQuarter);
    if (rateControlType != 0)
    {
        int32_t s = TruncateToInt32(ticks * stepLength * 4.0f);
        // A step length of 0.25 gives 960 ticks, 1440 when dotted and 640 as a triplet.
        if (rateControlType == 3)
            s = TruncateToInt32(static_cast<float>(s) * 1.5f);
        else if (rateControlType == 2)
            s = TruncateToInt32(static_cast<float>(s) * 0.6666667f);
        return s;
    }
    const float t = tempo == 0.0f ? kExportFallbackTempo : tempo;
    return TruncateToInt32(ticks * ((1.0f / 60.0f) / freeRate * t));
}

float ExportLength(bool polyMetry, float realign, float seqLength, float playbackMode)
{
    if (polyMetry)
        return realign == 0.0f ? 64.0f : 16.0f * realign;
    return TruncateToInt32(playbackMode) == 2 ? 2.0f * seqLength : seqLength;
}

uint64_t ExportPassLimit(float length, float tempo, float minimumFreeRate, float sampleRate, uint32_t blockSize)
{
    constexpr uint64_t kMargin = 64;
    const double t = tempo > 0.0f && std::isfinite(tempo) ? tempo : kExportFallbackTempo;
    const double slowestSynced = 4.0 * 1.5 * 60.0 / t;
    const double slowestFree = minimumFreeRate > 0.0f ? 1.0 / minimumFreeRate : 0.0;
    const double steps = std::isfinite(length) ? std::clamp(static_cast<double>(length), 0.0, 1.0e6) : 0.0;
    const double rate = std::isfinite(sampleRate) ? std::clamp(static_cast<double>(sampleRate), 1.0, 1.0e7) : 1.0;
    // For 16 steps, a slowest step of 3 s, 48000 Hz and blocks of 512 this is 4500 passes, so the
    // limit becomes 9064. The cap at 1e15 keeps the integer conversion in range.
    const double passes = std::ceil(steps * std::max(slowestSynced, slowestFree) * rate / std::max(blockSize, 1u));
    return 2 * static_cast<uint64_t>(std::min(passes, 1.0e15)) + kMargin;
}

void SequenceExportCollector::Store(const MIDIEvent& event, int32_t time)
{
    // A full list drops further events and leaves the stored ones untouched.
    if (mStored >= mList.size())
        return;
    MIDIEvent stored = event;
    stored.mSampleOffset = time;
    mList[mStored++] = stored;
}

void SequenceExportCollector::Collect(const MIDIEventQueue& queue, float length, float cycle, float phase,
                                      int32_t ticksPerStep, SlideSource& slide)
{
    // Past the length, new notes and modulation are dropped but note-offs still go in, so that
    // notes already started get closed.
    const bool inside = length > cycle;
    const int32_t tick = TruncateToInt32((cycle + phase) * static_cast<float>(ticksPerStep));
    const int32_t tiedTick = static_cast<int32_t>(
        std::min<int64_t>(int64_t {tick} + kExportTieTicks, std::numeric_limits<int32_t>::max()));
    for (const MIDIQueueEntry& entry : queue)
    {
        if (entry.mKind != MIDIQueueEntry::kKindMidiMessage)
            continue;
        const MIDIEvent& event = entry.mEvent;
        const uint8_t kind = static_cast<uint8_t>(event.mStatus >> 4);
        if (kind == 0x8 || kind == 0x9)
        {
            // An event that equals the last stored one in status and data bytes is skipped,
            // whatever its time.
            if (mStored > 0)
            {
                const MIDIEvent& last = mList[std::min<std::size_t>(mStored, mList.size()) - 1];
                if (last.mStatus == event.mStatus && last.mData1 == event.mData1 && last.mData2 == event.mData2)
                    continue;
            }
            if (kind == 0x9 && event.mData2 > 0)
            {
                if (!inside)
                    continue;
                // Each note-on on a slid step makes one later note-off, of whatever pitch, end 10
                // ticks late: 850 instead of 840.
                if (slide.IsCurrentStepSlid())
                    ++mTies;
                Store(event, tick);
            }
            else if (mTies > 0)
            {
                Store(event, tiedTick);
                --mTies;
            }
            else
                Store(event, tick);
        }
        else if (kind == 0xB && inside && event.mData1 == 1)
        {
            // The remembered value starts at 0, so a leading 0 is not stored.
            if (event.mData2 == mLastModWheel)
                continue;
            Store(event, tick);
            mLastModWheel = event.mData2;
        }
    }
}
} // namespace dsp
