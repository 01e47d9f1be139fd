#pragma once

// The pieces of a sequence export that need no module: the list format, the tick arithmetic and the
// collector that turns sequencer MIDI output into timed list entries.

#include "engine/core/ChannelBuffers.h"
#include "processorsdk/MidiEventQueue.h"

#include <cstdint>
#include <span>

namespace dsp
{
inline constexpr uint32_t kExportEventCount = 769;
inline constexpr uint32_t kExportTicksPerQuarter = 960;
inline constexpr uint64_t kExportListBytes = kExportEventCount * sizeof(MIDIEvent);
static_assert(kExportListBytes == 6152);
// An exported list; its storage is aligned to 32 bytes.
using ExportEventList = std::vector<MIDIEvent, AlignedAllocator<MIDIEvent, 32>>;
// Every list position not written by the collector.
inline constexpr MIDIEvent kExportFillerEvent {0, 0xB0, 102, 0, 0};
// Handed to the sequencer after its priming pass.
inline constexpr MIDIEvent kExportPrimingNoteOn {0, 0x91, 48, 127, 0};
// How much later a note-off ends after a note-on collected on a slid step.
inline constexpr int32_t kExportTieTicks = 10;
// Used for the step length and the export's own context when the captured tempo is not positive.
inline constexpr float kExportFallbackTempo = 120.0f;

// Float to int32 truncating toward zero; NaN gives 0 and values beyond the range saturate.
int32_t TruncateToInt32(float value);

// Ticks per sequencer step. rateControlType (truncated): 0 free, 1 synced, 2 triplet, 3 dotted;
// stepLength is the "RateSynced" entry in whole notes; freeRate in steps per second.
int32_t ExportTicksPerStep(int32_t rateControlType, float stepLength, float freeRate, float tempo);

// Export length in steps.
float ExportLength(bool polyMetry, float realign, float seqLength, float playbackMode);

// Passes after which an export ends even when the clock has not reached the length: what the length
// needs at the slowest step the clock allows (the minimum free rate, or a dotted whole note at the
// tempo), twice, plus a margin.
uint64_t ExportPassLimit(float length, float tempo, float minimumFreeRate, float sampleRate, uint32_t blockSize);

// Collects sequencer output into an event list from its front.
class SequenceExportCollector
{
public:
    explicit SequenceExportCollector(std::span<MIDIEvent> list) : mList(list) {}

    // The normalised "Slide" of the step the sequencer is on, for the tie decision.
    struct SlideSource
    {
        virtual ~SlideSource() = default;
        virtual bool IsCurrentStepSlid() = 0;
    };

    // One collection after a pass: cycle and phase at the pass's last sample.
    void Collect(const MIDIEventQueue& queue, float length, float cycle, float phase, int32_t ticksPerStep,
                 SlideSource& slide);

    uint32_t GetStoredCount() const { return mStored; }

private:
    void Store(const MIDIEvent& event, int32_t time);

    std::span<MIDIEvent> mList;
    uint32_t mStored = 0;
    uint32_t mTies = 0;
    uint8_t mLastModWheel = 0;
};
} // namespace dsp
