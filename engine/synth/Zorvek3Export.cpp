/*
 * Plays the sequencer's pattern offline on a worker thread and turns its MIDI output into an event
 * list, while the rendering thread holds back what would disturb that run. RenderSequenceExport
 * borrows the live sequencer, generators and modulation matrix, resets them before and after, and
 * posts OnSequenceExported, which publishes the list and then applies the parameter values and the
 * seed that arrived meanwhile. mExportRunning gates this deferral on the rendering side, and
 * mExportOnWorker marks the span in which sequencer changes are buffered. Init must cut a running
 * export short before the modules are prepared again.
 */
#include "engine/core/DeferredCall.h"
#include "engine/core/NoteValueTables.h"
#include "engine/synth/Zorvek3.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace Processor
{
namespace
{
using Core = Sequencer303::Core;
constexpr uint32_t kSlideDecisionStep = Core::kCurrentStep1 + 5; // "CurrentStep6"

// The tie decision reads the core's step values at collection time.
class CoreSlide final : public dsp::SequenceExportCollector::SlideSource
{
public:
    explicit CoreSlide(Core& core) : mCore(core) {}
    bool IsCurrentStepSlid() override
    {
        // The value becomes an offset from kSlide1, so it is clamped to the pattern: -1 reads the
        // slide of step 0, and a value past the end reads that of the last step.
        const int32_t step = std::clamp(dsp::TruncateToInt32(mCore.GetParameterPlain(kSlideDecisionStep)), 0,
                                        static_cast<int32_t>(Core::kStepCount) - 1);
        return mCore.GetParameter(Core::kSlide1 + static_cast<uint32_t>(step)) > 0.5f;
    }

private:
    Core& mCore;
};

// Held on the heap by RenderSequenceExport; the process context only points into it, so it has to
// outlive each sequencer run.
struct ExportQueues
{
    dsp::MIDIEventQueue mInput;
    dsp::MIDIEventQueue mOutput;
};

bool IsNoteOn(const dsp::MIDIEvent& event)
{
    // The mask drops the channel, and a note-on with velocity 0 counts as a release: 0x93 with
    // velocity 0 gives false, with velocity 100 true.
    return (event.mStatus & 0xF0) == 0x90 && event.mData2 > 0;
}
} // namespace

// Called on both sides of an export, so that the pattern starts from its beginning and live
// playback does not carry on from where the export stopped.
void Zorvek3::ResetForExport()
{
    Sequencer().Reset(false);
    for (uint32_t i = 0; i < 3; ++i)
    {
        Generator(i).ResetImpl(false);
        Generator(i).SetNeedsUpdate(true);
    }
    Child<kModulations>().Reset(false);
}

void Zorvek3::RenderSequenceExport(float tempo)
{
    // The null list makes the completion skip publishing yet still clear mExportRunning, which
    // FinishRunningExport waits for.
    if (mBlockSize == 0)
    {
        // Never prepared: nothing to play, but the export still has to end.
        mResources.PostToRendering(dsp::EngineResourceManager::Task(
            dsp::MakeDeferredCall(&Zorvek3::OnSequenceExported, std::shared_ptr<ExportList>(), this)));
        return;
    }
    // Set before the reset and the overrides below, so that sequencer changes they cause go to
    // mExportChanges and not to the rendering thread's queue.
    mExportOnWorker = true;
    Sequencer303& sequencer = Sequencer();
    Core& core = sequencer.GetCore();
    const float savedPlayMode = sequencer.GetParameterPlain(Sequencer303::kPlayMode);
    const float savedOnOff = sequencer.GetParameterPlain(Sequencer303::kOnOff);
    ResetForExport();
    sequencer.SetParameterPlain(Sequencer303::kPlayMode, 0.0f);
    sequencer.SetParameterPlain(Sequencer303::kOnOff, 1.0f);

    std::shared_ptr<ExportList> list = mResources.Create<ExportList>(dsp::kExportEventCount, dsp::kExportFillerEvent);
    dsp::SequenceExportCollector collector(*list);
    CoreSlide slide(core);

    const float length = dsp::ExportLength(
        sequencer.GetParameter(Sequencer303::kPolyMetryOn) > 0.5f, core.GetParameterPlain(Core::kRealign),
        sequencer.GetParameterPlain(Sequencer303::kSeqLength), core.GetParameterPlain(Core::kPlaybackMode));

    auto queues = std::make_unique<ExportQueues>();
    dsp::ProcessContext context;
    context.mBlockSize = mBlockSize;
    context.mTempo = tempo > 0.0f ? tempo : dsp::kExportFallbackTempo;
    context.mSongPosition = 0.0f;
    context.mPlaying = false;
    context.mOffline = 0;
    context.mMidiInput = &queues->mInput;
    context.mMidiOutput = &queues->mOutput;

    float cycle = 0.0f;
    float phase = 0.0f;
    // Takes the last step the clock computed in the block: with n = 64 that is element 63. When
    // nothing was computed, the previous position stays, so cycle does not fall back to zero.
    const auto readPosition = [&] {
        const ArpSeqPhaseHelper& clock = core.Clock();
        const uint32_t n = clock.GetComputedSteps();
        if (n > 0 && clock.GetStepCountBuffer() != nullptr && clock.GetPhaseBuffer() != nullptr)
        {
            cycle = clock.GetStepCountBuffer()[n - 1];
            phase = clock.GetPhaseBuffer()[n - 1];
        }
    };
    const auto runSequencer = [&] {
        Run(sequencer, context, mSequencerInputs.data(), 4, nullptr, 0, mBlockSize);
        readPosition();
    };

    // Priming pass, then the key that starts the pattern.
    runSequencer();
    // The key reaches the sequencer in the first pass of the loop only, because each pass clears
    // the input at its end.
    queues->mInput.Clear();
    queues->mInput.Push(dsp::MIDIQueueEntry {dsp::MIDIQueueEntry::kKindMidiMessage, dsp::kExportPrimingNoteOn});

    const auto rateType = dsp::TruncateToInt32(sequencer.GetParameterPlain(Sequencer303::kRateControlType));
    const auto syncIndex = static_cast<std::size_t>(
        std::clamp(dsp::TruncateToInt32(sequencer.GetParameterPlain(Sequencer303::kRateSynced)), 0,
                   static_cast<int32_t>(dsp::StepLengthNoteValues.size()) - 1));
    const int32_t ticksPerStep = dsp::ExportTicksPerStep(rateType, dsp::StepLengthNoteValues[syncIndex],
                                                         core.Clock().GetParameterPlain(dsp::IGenerator::kRateUnSynced),
                                                         tempo);

    dsp::MonoModulations& matrix = Child<kModulations>().Matrix();
    // Bounds the loop in case the clock never carries cycle up to length.
    const uint64_t passLimit = dsp::ExportPassLimit(length, tempo, ArpSeqPhaseHelper::kMinimumFreeRate, mSampleRate,
                                                    mBlockSize);
    const auto cut = [this] { return mResources.IsStopRequested() || mExportCancel.load(std::memory_order_acquire); };
    // The cut is polled once per pass, so a cancelled export still finishes its current block,
    // then restores the sequencer and posts what it has collected.
    for (uint64_t pass = 0; length > cycle && pass < passLimit && !cut(); ++pass)
    {
        runSequencer();
        collector.Collect(queues->mOutput, length, cycle, phase, ticksPerStep, slide);
        // The first sample of each generator's block serves as its matrix source for the whole
        // pass. As the sequencer has already run, modulation computed in pass k can reach it in
        // pass k + 1 at the earliest.
        for (uint32_t i = 0; i < 3; ++i)
        {
            Run(Generator(i), context, mGeneratorInputs[i].data(), 2, &mGeneratorOut[i], 1, mBlockSize);
            matrix.SetSourceValue(i, mGeneratorOut[i][0]);
        }
        Run(Child<kModulations>(), context, nullptr, 0, nullptr, 0, mBlockSize);
        queues->mInput.Clear();
        queues->mOutput.Clear();
    }

    // A note still held when the loop ends would have no release in the list. Its note-off is
    // built here, 0x82 for channel 2, and collected at the last position read.
    const uint8_t sounding = sequencer.GetHeldOutputNote();
    if (sounding != Sequencer303::kNoNote)
        queues->mOutput.PushMessage(0, static_cast<uint8_t>(0x80 | (sequencer.GetHeldOutputChannel() & 0x0F)), sounding,
                                    1);
    collector.Collect(queues->mOutput, length, cycle, phase, ticksPerStep, slide);

    ResetForExport();
    sequencer.SetParameterPlain(Sequencer303::kPlayMode, savedPlayMode);
    sequencer.SetParameterPlain(Sequencer303::kOnOff, savedOnOff);
    // Cleared before the completion is posted: from then on the rendering thread drains
    // mExportChanges, and the worker must no longer add to it.
    mExportOnWorker = false;

    // Only one export is in flight, so the rendering ring has room for its completion.
    mResources.PostToRendering(
        dsp::EngineResourceManager::Task(dsp::MakeDeferredCall(&Zorvek3::OnSequenceExported, list, this)));
    list.reset();
}

void Zorvek3::OnSequenceExported(std::shared_ptr<ExportList> list)
{
    if (list && !IsPresetLoading())
    {
        // Read before the push. A take falling between the two would otherwise be counted into the
        // baseline, and ReleasePublishedList would keep the list until a later take.
        const uint64_t take = GetDataChangeQueue().TakeCount();
        if (PushOutputData(static_cast<int32_t>(Index(kExportedSequenceData)), list->data(),
                           list->size() * sizeof(dsp::MIDIEvent)))
        {
            // Kept until the record has been handed out; the registry frees it on the worker.
            mPublishedList = std::move(list);
            mPublishedTake = take;
        }
    }
    // Has to come before the replay below, since values set while an export runs are deferred
    // again instead of applied.
    mExportRunning = false;

    ParameterQueue& changes = GetParameterChangeQueue();
    // Changes that no longer fit in the queue are dropped by the Clear that follows.
    for (uint64_t i = 0; i < mExportChanges.Count() && !changes.IsFull(); ++i)
        PushOutputParameter(mExportChanges[i].mId, mExportChanges[i].mValue);
    mExportChanges.Clear();

    ApplyDeferredParameters();
    if (mSeedPending)
    {
        mSeedPending = false;
        ApplyRandomSeed(mPendingSeed);
    }
}

float Zorvek3::GetParameter(uint32_t index)
{
    if (mExportRunning && index < kParameterCount)
    {
        // A value set during the export wins over the snapshot. Index 100 without one reads the
        // snapshot, while 4900, an engine parameter, falls through to the live value.
        if (mDeferredSet[index] != 0)
            return mDeferredValues[index];
        if (index < kOwnParameterBase)
            return mExportSnapshot[index];
    }
    return detail::Zorvek3Synth::GetParameter(index);
}

void Zorvek3::FinishRunningExport()
{
    if (!mExportRunning)
        return;
    mExportCancel.store(true, std::memory_order_release);
    // The calling thread stands in for the rendering thread and runs its posted tasks; one of them
    // is the completion, which clears mExportRunning and so ends the loop.
    while (mExportRunning)
    {
        if (mResources.RunOne(mResources.GetRenderingRing()))
            continue;
        // A stopped worker leaves a queued job behind: it runs here, and ends at once.
        if (!mResources.IsWorkerRunning() && mResources.RunOne(mResources.GetWorkerRing()))
            continue;
        if (!mResources.IsWorkerRunning())
        {
            // Nothing queued anywhere: the request was lost with the worker.
            mExportRunning = false;
            ApplyDeferredParameters();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Left set, the flag would end the next export before its first pass.
    mExportCancel.store(false, std::memory_order_release);
}

void Zorvek3::Init(float sampleRate, int32_t maximumBlockSize)
{
    FinishRunningExport();
    // Only the first set-up starts the worker: after Terminate it stays stopped.
    if (!mResources.IsWorkerRunning() && !mResources.IsStopRequested())
        mResources.Start();
    detail::Zorvek3Synth::Init(sampleRate, maximumBlockSize);
}

void Zorvek3::Terminate()
{
    mResources.Stop();
    detail::Zorvek3Synth::Terminate();
}

void Zorvek3::SetRandomSeed(uint32_t seed)
{
    if (mExportRunning)
    {
        // Only the latest seed is kept; a second call during the same export replaces the first.
        mPendingSeed = seed;
        mSeedPending = true;
        return;
    }
    ApplyRandomSeed(seed);
}

void Zorvek3::ApplyRandomSeed(uint32_t seed)
{
    Sequencer303& sequencer = Sequencer();
    sequencer.GetCore().SetRandomState(seed);
    // A different stream for the vibrato, from the same seed.
    sequencer.GetVibrato().SetRandomState(seed ^ 0x9E3779B9u);
}

void Zorvek3::ReleasePublishedList()
{
    if (mPublishedList && GetDataChangeQueue().TakeCount() != mPublishedTake)
        mPublishedList.reset();
}

void Zorvek3::PushSequencerChange(int32_t index, float normalizedValue)
{
    if (!mExportOnWorker)
    {
        PushOutputParameter(index, normalizedValue);
        return;
    }
    // Changes made while a preset is loading are discarded.
    if (!IsPresetLoading())
        mExportChanges.Push(ParameterChange {index, 0, normalizedValue});
}

void Zorvek3::ApplyDeferredParameters()
{
    // Each index holds one value, the last one set. Engine parameters are also noted relative to
    // kOwnParameterBase, so index 4865 marks position 3.
    for (uint32_t index = 0; index < kParameterCount; ++index)
    {
        if (mDeferredSet[index] == 0)
            continue;
        mDeferredSet[index] = 0;
        SetParameter(index, mDeferredValues[index]);
        if (index >= kOwnParameterBase)
            mRemarkOwn[index - kOwnParameterBase] = 1;
    }
    // The block protocol clears the engine's own dirty flags after this block; mark them again next block.
    mRemarkPending = true;
}

void Zorvek3::RemarkOwnParameters()
{
    static constexpr uint32_t kReadEachBlock[] = {SynthOwn::kPitchBend, kPitchBendRange,    SynthOwn::kMpeEnabled,
                                                  SynthOwn::kModWheel,  SynthOwn::kSustain, kFunction1RateType,
                                                  kFunction2RateType,   kFunction3RateType, kMasterVolumeOwn};
    // These positions are marked whether or not a value was deferred for them, as are the pitch
    // bends of all channels below.
    for (uint32_t position : kReadEachBlock)
        mRemarkOwn[position] = 1;
    for (uint32_t c = 0; c < SynthOwn::kChannelCount; ++c)
        mRemarkOwn[SynthOwn::kMpePitchBend0 + c] = 1;
    // Taken out so that marking it dirty cannot pass for a new export request.
    mRemarkOwn[kExportSequence] = 0;
    for (uint32_t position = 0; position < mRemarkOwn.size(); ++position)
    {
        if (mRemarkOwn[position] != 0)
            MarkOwnDirty(position);
        mRemarkOwn[position] = 0;
    }
    mRemarkPending = false;
}

bool Zorvek3::UpdateParameters(const dsp::ProcessContext& context)
{
    // Runs ahead of the base update so that the renewed flags are seen in this same block.
    if (mRemarkPending && !mExportRunning)
        RemarkOwnParameters();
    return detail::Zorvek3Synth::UpdateParameters(context);
}

void Zorvek3::OnTerminate()
{
    mResources.Stop();
}

void Zorvek3::HoldNoteMessages(const dsp::MIDIEventQueue* input)
{
    if (input == nullptr)
        return;
    for (const dsp::MIDIQueueEntry& entry : *input)
    {
        if (entry.mKind != 1 && entry.mKind != 2)
            continue;
        const dsp::MIDIEvent& event = entry.mEvent;
        const uint8_t kind = static_cast<uint8_t>(event.mStatus & 0xF0);
        if (kind != 0x80 && kind != 0x90)
            continue;
        if (mHeldNoteCount == kHeldNoteCapacity)
        {
            // Full: note-ons go first, so that no key stays held.
            if (IsNoteOn(event))
                continue;
            auto* const begin = mHeldNotes.begin();
            auto* const end = begin + mHeldNoteCount;
            auto* const oldestOn = std::find_if(begin, end, IsNoteOn);
            if (oldestOn == end)
                continue;
            // Closes the gap by shifting later events down one place, which keeps arrival order. A
            // note-off is given up only when the buffer holds no note-on to remove.
            std::move(oldestOn + 1, end, oldestOn);
            --mHeldNoteCount;
        }
        mHeldNotes[mHeldNoteCount++] = event;
    }
}

void Zorvek3::ReplayHeldNotes()
{
    // Only the messages were kept, not their positions in the block, so they are all handled at
    // once, in order of arrival.
    for (uint32_t i = 0; i < mHeldNoteCount; ++i)
        HandleMidiEvent(mHeldNotes[i]);
    mHeldNoteCount = 0;
}
} // namespace Processor
