/*
 * Renders a monophonic synthesizer block by block and routes modulation, MIDI and sequencer events
 * through it. For a block, the sequencer and three generators run first, their values feed the
 * modulation matrix, and the matrix's destinations steer the oscillator, filter, amplifier,
 * distortion and effects through input lists wired once in PrepareEngine. The voice is computed at
 * up to four times the host rate and brought down in two stages, then passes the volume and a
 * short alignment delay. The sequencer's callbacks, at the end, turn its events into gates and
 * triggers on the envelopes and generators. While a sequence export runs on the worker, rendering
 * pauses and parameter changes and notes are held back, because the worker then owns the sequencer
 * and the generators.
 */
#include "engine/synth/Zorvek3.h"

#include "engine/core/DeferredCall.h"
#include "engine/core/NoteValueTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include <emmintrin.h>

namespace Processor
{
namespace
{
// Added to an index local to the sequencer to get the index in the whole engine: local parameter
// 10 is reported to the outside as 3196.
constexpr uint32_t kSequencerBase = Zorvek3::kChildOffsets[Zorvek3::kSequencer];
// Has to lie outside the real channel numbers: UpdatePitchBend tests the channel against
// kChannelCount, and failing that test is what sends it to the loop over the active voices.
constexpr uint32_t kAllChannels = 255;
// Bounds in Hz for the oscillator's frequency after tuning; RenderBlock also falls back to the
// lower one when the product is not finite.
constexpr float kMinFrequency = 20.0f;
constexpr float kMaxFrequency = 20000.0f;
// A factor on the voice frequency, from 10/11 to 12/11: a 440 Hz voice can be tuned between 400
// and 480 Hz.
constexpr float kMasterTuneLow = 0.90909094f;
constexpr float kMasterTuneHigh = 1.0909091f;
// The distortion section's "DryWet", and its drive-type selector's drive parameter.
constexpr uint32_t kDistortionDryWet = DistortionModule::kDryWet;
constexpr uint32_t kDistortionDrive = DistortionModule::kDistoOffset + MainDistoVariant::kDriveIndex;
constexpr uint32_t kSlotDryWet = FXVariant::kDryWetIndex;
constexpr uint32_t kGeneratorBipolar = dsp::MultiPointEnvelope::kBipolar;
constexpr uint32_t kGeneratorScale = dsp::MultiPointEnvelope::kScale;
// Pins the derived indices to their numbers, so that a change in a child module's parameter layout
// stops the build instead of silently steering a neighbouring parameter.
static_assert(kSequencerBase == 3186 && kDistortionDryWet == 119 && kDistortionDrive == 23 + 72 && kSlotDryWet == 520 &&
              kGeneratorBipolar == 16 && kGeneratorScale == 17);

// Modulation destinations of the matrix, by number.
enum Destination : uint32_t
{
    // The gaps in the numbering are reached by arithmetic. The four effect slots alternate dry/wet
    // and parameter from 11 to 18, so slot 2 has 15 and 16; the generators' rates take 21 to 23
    // and their scales 24 to 26. Inserting a value here shifts these ranges and the matrix indices
    // with them.
    kVcoFreq = 0,
    kVcfCutoff,
    kVcfResonance,
    kVcfEnvMod,
    kVcfDecay,
    kVcfAccent,
    kSubOscVolume,
    kDistoDryWet,
    kDistoDrive,
    kVibratoSpeed,
    kVibratoAmount,
    kFx1DryWet,
    kFx1Param,
    kSequencerGateLength = 19,
    kSequencerRate,
    kFunction1Rate,
    kFunction1Scale = 24,
};

void Add(float* target, const float* source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        target[i] += source[i];
}
} // namespace

// Turns decibels into a linear gain with a fixed boost of 10 dB, the 0.5 added to the exponent: 0
// dB gives about 3.16, -10 dB gives 1 and -70 dB gives 0.001.
float Zorvek3::EngineGainOf(float decibels)
{
    return std::pow(10.0f, decibels * 0.05f + 0.5f);
}

// The order is part of the contract, since parameters are addressed by position. The three rate
// types must stay adjacent, and so must the three trigger sources, because other methods reach
// them as the first one's index plus the generator's number.
std::vector<dsp::ModuleParameter> Zorvek3::MakeEngineParameters()
{
    std::vector<dsp::ModuleParameter> parameters;
    parameters.reserve(kEngineOwnCount);
    for (const char* name : {"Function1_RateType", "Function2_RateType", "Function3_RateType", "Function1_TrigSource",
                             "Function2_TrigSource", "Function3_TrigSource"})
        parameters.emplace_back(name, 4u, 0.0f, 1.0f);
    parameters.emplace_back("MasterVolume", 1u, -70.0f, 0.0f, 1.0f);
    parameters.emplace_back("Feedback_Chunk");
    parameters.emplace_back("ExportSequence", 2u, 0.0f, 1.0f);
    parameters.emplace_back("ExportedSequenceData");
    parameters.emplace_back("SequenceLoading", 2u, 0.0f, 1.0f);
    parameters.emplace_back("Master Tune", 1u, kMasterTuneLow, kMasterTuneHigh, 1.0f);
    parameters.emplace_back("PitchBendRange", 12u, 1.0f, 1.0f);
    return parameters;
}

Zorvek3::Zorvek3()
    : detail::Zorvek3Synth(
          MakeEngineParameters(), std::make_tuple(std::string("Function1"), dsp::FunctionSyncRateNoteValues),
          std::make_tuple(std::string("Function2"), dsp::FunctionSyncRateNoteValues),
          std::make_tuple(std::string("Function3"), dsp::FunctionSyncRateNoteValues), std::make_tuple(true),
          std::make_tuple(std::string("Sequencer")), std::make_tuple(std::string("VCAEnv303")),
          std::make_tuple(std::string("Osc303")), std::make_tuple(std::string("Filter303")),
          std::make_tuple(std::string("FilterEnv303")), std::make_tuple(std::string("OutputNoise")),
          std::make_tuple(std::string("VCA303")), std::make_tuple(std::string("Sub_VCA303")),
          std::make_tuple(std::string("OutputMixer")), std::make_tuple(std::string("Distortion")),
          std::make_tuple(std::string("Modulations")), std::make_tuple(std::string("OutputAnalyzer")))
{
    // Comes before the sequencer is wired below, which is handed this same client through
    // GetMicrotuningClient.
    SetMicrotuningClient(CreateMicrotuningClient());
    // OnVoiceStart stops adding to a channel's list at 32 entries, so with this reservation its
    // push_back does not allocate while audio is rendered.
    for (auto& voices : mChannelVoices)
        voices.reserve(32);

    for (uint32_t i = 0; i < 3; ++i)
        ConfigureGenerator(Generator(i));

    // One voice at a time, with the latest key winning. A note that arrives as legato reaches
    // OnVoiceStart with its flag set, and the envelopes and filter then carry on instead of being
    // restarted.
    mConfig.mMonophonic = true;
    mConfig.mLegato = true;
    mConfig.mNotePriority = engine::NotePriority::kLast;
    mConfig.mRestartInRelease = true;

    // Silent until the first note.
    Oscillator().SetParameter(Osc303::kGenerateOutput, 0.0f);

    // The engine listens to the sequencer in two roles, for parameter changes and for playing
    // events. Both registrations and the tuning client are taken back in the destructor.
    Sequencer303& sequencer = Sequencer();
    sequencer.AddListener(static_cast<Sequencer303::Listener*>(this));
    sequencer.SetSequencerListener(static_cast<SequencerListener*>(this));
    sequencer.SetMicrotuningClient(GetMicrotuningClient());

    // Sized here so that storing a value during an export needs no allocation. The deferred arrays
    // cover the whole parameter range, while the snapshot ends at kOwnParameterBase because it is
    // filled from the module tree alone.
    mDeferredValues.assign(kParameterCount, 0.0f);
    mDeferredSet.assign(kParameterCount, 0);
    mExportSnapshot.assign(kOwnParameterBase, 0.0f);
    mRemarkOwn.assign(SynthOwn::kCount + kEngineOwnCount, 0);
    // The effect slots build the memory of a type change on the worker while the engine renders.
    Child<kEffects>().SetLineMemoryWorker(&mResources);
    // The worker starts with the first set-up (Init): a processor made only to be read starts no thread.
}

Zorvek3::~Zorvek3()
{
    // The worker stops first, as its export task works on this object. A destructor must not let
    // an exception out, or the program terminates, so a failing stop is swallowed and the
    // sequencer is still detached afterwards.
    try
    {
        mResources.Stop();
    }
    catch (...)
    {
    }
    Sequencer().RemoveListener(static_cast<Sequencer303::Listener*>(this));
    Sequencer().SetSequencerListener(nullptr);
    Sequencer().SetMicrotuningClient(nullptr);
}

dsp::MultiPointEnvelope& Zorvek3::Generator(uint32_t i)
{
    // The generators are separate children chosen at compile time; this maps a runtime number to
    // one of them. Callers pass 0 to 2, and anything above 1 ends at the third.
    if (i == 0)
        return Child<kFunction1>();
    if (i == 1)
        return Child<kFunction2>();
    return Child<kFunction3>();
}

// Sets a generator up as a modulation source: at control rate, which fits RenderBlock reading just
// the first output sample of a block. The two remapped parameters are marked dirty because the
// same normalized value now stands for a different plain value.
void Zorvek3::ConfigureGenerator(dsp::MultiPointEnvelope& generator)
{
    generator.Parameter(dsp::IGenerator::kRateUnSynced).SetMapping(4, 0.01f, 10.0f, 3.0f, 0.5f, false);
    generator.SetParameter(dsp::IGenerator::kControlRate, 1.0f);
    generator.SetParameter(kGeneratorBipolar, 0.0f);
    generator.SetParameter(dsp::MultiPointEnvelope::kEnvMode, 0.0f);
    generator.Parameter(kGeneratorScale).SetMapping(1, 0.0f, 1.0f, 1.0f, 0.5f, false);
    generator.MarkDirty(dsp::IGenerator::kRateUnSynced);
    generator.MarkDirty(kGeneratorScale);
}

// ---- module framework

bool Zorvek3::SetParameter(uint32_t index, float normalizedValue)
{
    // The worker is using the modules, so a change is parked instead of applied. One slot per
    // index means the latest value wins: a knob moved to 0.2 and then to 0.7 leaves 0.7.
    if (mExportRunning && index < kParameterCount)
    {
        if (index != Index(kExportSequence))
        {
            mDeferredValues[index] = normalizedValue;
            mDeferredSet[index] = 1;
        }
        else
        {
            // Kept without a request: a press meanwhile starts nothing, and a release is not lost.
            OwnParameter(kExportSequence).StoreNormalized(normalizedValue);
        }
        return true;
    }
    // The end of a preset load from a loader that holds the engine while no block runs: the effect types the
    // preset set go ahead now rather than at whatever block the worker has their memory ready. A load that
    // ends on the real-time rendering thread builds nothing there: the types follow when the memory arrives.
    if (index == kOwnParameterBase + SynthOwn::kPresetLoading && normalizedValue < 0.5f &&
        !IsRealtimeThread(std::this_thread::get_id()))
        Child<kEffects>().SettlePendingTypes();
    if (index == Index(kSequenceLoading))
    {
        // The start of a load takes effect at once, before the first step values arrive, whereas
        // the end is left to UpdateOwnControls.
        if (normalizedValue > 0.5f)
        {
            Sequencer().SetPresetLoading(true);
            Sequencer().SetSequenceLoading(true);
        }
        else
        {
            // The end of loading is applied one block later.
            mSequenceLoadingPending = true;
            // The update counter is compared before it is incremented. If it stands at 7 here, the
            // target is 8: the next update still sees 7 and waits, and the one after it lifts the
            // loading flags.
            mPendingTarget = mUpdateCalls + 1;
        }
        return true;
    }
    return detail::Zorvek3Synth::SetParameter(index, normalizedValue);
}

// ---- preparation

void Zorvek3::PrepareEngine(float sampleRate, int32_t blockSize)
{
    mSampleRate = sampleRate;
    // RenderBlock rounds a block up to a multiple of four and then caps it at this size, so at
    // least one group of four has to fit even when zero or a negative size is passed.
    mBlockSize = static_cast<uint32_t>(std::max(blockSize, int32_t {4}));
    // Picks the oversampling by host rate. At 44100 Hz both stages run, giving the filter 176400
    // Hz and the amplifier 88200 Hz; at 96000 Hz just the second runs, giving 192000 Hz and 96000
    // Hz; at 192000 Hz neither does.
    mStage1Active = sampleRate < 88200.0f;
    mStage2Active = sampleRate < 176400.0f;
    mBlockSize2 = mStage1Active ? 2 * mBlockSize : mBlockSize;
    mBlockSize4 = mStage2Active ? 2 * mBlockSize2 : mBlockSize2;

    // Three block lengths are in play: the oscillator and filter use the longest, the amplifier to
    // distortion part the middle one, and the generators the host's own. A buffer moved to a
    // faster part of the chain needs the matching storage.
    dsp::AllocateChannelBuffers(mBlockSize2, mMidStorage, mMid);
    dsp::AllocateChannelBuffers(mBlockSize4, mFullStorage, mFull);
    dsp::AllocateChannelBuffers(mBlockSize, mGeneratorStorage, mGeneratorOut);

    mEngineVolume.SetSamplesPerStep(1);
    mEngineVolume.SetSampleRate(sampleRate);
    mEngineVolume.UpdateCoefficients();

    // These modules work between the two downsampling stages, so they are set up for twice the
    // host rate and the doubled block length.
    if (mStage1Active)
        InitChildSet({kVcaEnv, kNoise, kVca, kSubVca, kMixer, kDistortion}, 2.0f * sampleRate,
                     static_cast<int32_t>(mBlockSize2));
    if (mStage2Active)
    {
        // The quotient of the block sizes is the oversampling factor, 4 at 44100 Hz and 2 at 96000
        // Hz, and divides exactly because each size is the one below it or its double.
        const float fullRate = sampleRate * static_cast<float>(mBlockSize4 / mBlockSize);
        Oscillator().Init(fullRate, static_cast<int32_t>(mBlockSize4));
        Filter303& filter = Child<kFilter>();
        filter.InitImpl(fullRate, static_cast<int32_t>(mBlockSize4));
        filter.ResetImpl(true);
        // Everything is flagged as changed so that the filter's next parameter update recomputes
        // its values for the new rate, even if no control has moved.
        filter.SetNeedsUpdate(true);
        filter.SetAllParametersDirty(true);
    }

    // The input and output lists from here on store raw buffer pointers, so they must be rebuilt
    // after the allocations above. The same lists then serve each block without further set-up.
    mSequencerInputs = {Destination(kSequencerGateLength), Destination(kSequencerRate), Destination(kVibratoSpeed),
                        Destination(kVibratoAmount)};
    for (uint32_t i = 0; i < 3; ++i)
        mGeneratorInputs[i] = {Destination(kFunction1Rate + i), Destination(kFunction1Scale + i)};
    mOscInputs = {Destination(kVcoFreq), Destination(kSubOscVolume)};
    mOscOutputs = {mFull[kOscMain], mFull[kOscSub]};
    // The accent input comes from the filter envelope's second output, which RenderBlock rewrites
    // after this envelope has taken its parameters.
    mVcaEnvInputs = {mMid[kFilterEnvelope2], Destination(kVcfAccent)};
    mFilterEnvInputs = {Destination(kVcfDecay), Destination(kVcfCutoff), Destination(kVcfResonance),
                        Destination(kVcfEnvMod), Destination(kVcfAccent)};
    mFilterEnvOutputs = {mMid[kFilterEnvelope], mMid[kFilterEnvelope2]};
    mFilterInputs = {mFull[kOscMain], mMid[kFilterEnvelope], Destination(kVcfResonance)};
    mVcaInputs = {mMid[kFilteredVoice], mMid[kAmpEnvelope]};
    // The voice bus is both the distortion's input and its output in RenderBlock, so the module
    // works in place.
    mDistortionInputs = {mMid[kVoiceBus], Destination(kDistoDryWet), Destination(kDistoDrive)};
    mAnalyzerInputs = {mMid[kVoiceBus], nullptr};
    // Ten inputs in a fixed layout: the mono voice for left and right, then four dry/wet amounts,
    // then four slot parameters. Slot 1, for example, takes inputs 3 and 7 from destinations 13
    // and 14.
    mEffectInputs = {mMid[kVoiceOut], mMid[kVoiceOut]};
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        mEffectInputs[2 + slot] = Destination(kFx1DryWet + 2 * slot);
        mEffectInputs[6 + slot] = Destination(kFx1Param + 2 * slot);
    }
    mEffectOutputs = {mMid[kEffectsLeft], mMid[kEffectsRight]};

    // The sub oscillator is held back by the latency of the oscillator's oversampler, so that it
    // lines up with the main wave when the two are added. The 15 spare samples keep the line
    // longer than the delay, which DelaySub requires.
    mSubDelay = Oscillator().GetOversampler().mLatency;
    mSubDelayLine.assign(mSubDelay + 15, 0.0f);
    mSubDelayWrite = 0;

    for (auto& line : mAlignLines)
        line.assign(2 * static_cast<size_t>(mBlockSize), 0.0f);
    ClearAlignment();
}

void Zorvek3::ResetEngine(bool resetParameters)
{
    // A preset load silences the engine and resets it at its end: the keys held meanwhile are kept to be
    // pressed again when it ends. Any other panic lifts them.
    if (resetParameters && !IsPresetLoading())
    {
        mKeysAtResetCount = 0;
        mReplayKeys = false;
    }
    else
        KeepHeldKeys();
    // Follows KeepHeldKeys, which copies the pressed keys out of the note stack; clearing first
    // would risk leaving it nothing to copy.
    ClearHeldNotes();
    ResetVoices();
    Sequencer().ClearDirectNotes();
    for (auto& voices : mChannelVoices)
        voices.clear();
    // Jumps instead of gliding, so the first block after a reset starts at the set volume and does
    // not ramp from an old one.
    mEngineVolume.Jump(EngineGainOf(OwnPlain(kMasterVolumeOwn)));
    ClearSubDelay();
    mStage1.Clear();
    mStage2.Clear();
    ClearAlignment();
}

// Besides emptying the lines, this zeroes the last peak, so the next block counts as following
// silence and AlignToNoteFromSilence may choose a new delay for its first note.
void Zorvek3::ClearAlignment()
{
    for (auto& line : mAlignLines)
        std::fill(line.begin(), line.end(), 0.0f);
    mAlignWrite = 0;
    mAlignDelay = 0;
    mLastBlockPeak = 0.0f;
}

// The engine starts a directly played note at the start of a block. To make it sound at its own
// position, the whole output is delayed by the note's offset: a note at sample 37 of a 128-sample
// block is rendered from sample 0 and heard from 37. The delay then stays until the output is
// silent again, since changing it mid-sound would skip or repeat samples.
void Zorvek3::AlignToNoteFromSilence(const dsp::MIDIEventQueue* midi, uint32_t blockSize)
{
    // Below -100 dBFS: what the delay's change skips or repeats is inaudible.
    constexpr float kSilentPeak = 1e-5f;
    Osc303& osc = Oscillator();
    // Both conditions are needed: the voice can be off while effect tails still sound, and a
    // sounding voice can pass through a quiet block.
    if (osc.GetParameter(Osc303::kGenerateOutput) > 0.5f || mLastBlockPeak >= kSilentPeak)
        return;
    // Without retrigger, or under the pattern's own clock, notes start on the engine's blocks.
    if (!osc.IsPhaseRetrigSet() || Sequencer().GetParameter(Sequencer303::kOnOff) >= 0.5f)
    {
        mAlignDelay = 0;
        return;
    }
    if (midi == nullptr)
        return;
    const uint32_t count = std::min(midi->mCount, dsp::MIDIEventQueue::kCapacity);
    for (uint32_t i = 0; i < count; ++i)
    {
        const dsp::MIDIQueueEntry& entry = midi->mEntries[i];
        const dsp::MIDIEvent& event = entry.mEvent;
        // Looks for a real note-on. In MIDI a note-on with velocity 0 means a release, so it must
        // not set the delay.
        if ((entry.mKind != 1 && entry.mKind != 2) || (event.mStatus & 0xF0) != 0x90 || event.mData2 == 0 ||
            event.mData1 > 127)
            continue;
        // The first note found decides and the search ends. The clamp keeps a stray offset inside
        // the block: 200 in a block of 128 becomes 127, and a negative one becomes 0.
        mAlignDelay = static_cast<uint32_t>(std::clamp(event.mSampleOffset, 0, static_cast<int32_t>(blockSize) - 1));
        return;
    }
}

void Zorvek3::ClearSubDelay()
{
    std::fill(mSubDelayLine.begin(), mSubDelayLine.end(), 0.0f);
    mSubDelayWrite = 0;
}

// Delays the sub oscillator in place through a ring buffer that carries its last samples from one
// block to the next. Two paths give the same output: a bulk move when the block is at least as
// long as a short delay, and a loop sample by sample otherwise.
void Zorvek3::DelaySub(float* samples, uint32_t count)
{
    const auto length = static_cast<uint32_t>(mSubDelayLine.size());
    // With no latency to match, or before the line has been allocated, the samples are left as
    // they are.
    if (mSubDelay == 0 || length <= mSubDelay)
        return;
    float* line = mSubDelayLine.data();
    uint32_t write = mSubDelayWrite;
    // The read position lies `delay` samples behind the write position, wrapped by hand because
    // the values are unsigned: with length 18, delay 3 and write 0 it is 15.
    uint32_t read = write >= mSubDelay ? write - mSubDelay : write + length - mSubDelay;
    const uint32_t delay = mSubDelay;
    constexpr uint32_t kLongestMove = 64;
    if (count >= delay && delay <= kLongestMove)
    {
        // The block moves later by the delay in place, its first samples from the line, which then keeps the
        // block's last ones: the same samples as one at a time (only the last `delay` written are ever read).
        std::array<float, kLongestMove> held;
        for (uint32_t k = 0; k < delay; ++k)
        {
            held[k] = line[read];
            read = read + 1 == length ? 0 : read + 1;
        }
        // With length 18, delay 3, write 0 and a block of 8, the end is 8 and the last three
        // samples go to places 5 to 7, which is where the next block starts reading.
        const uint32_t end = (write + count) % length;
        uint32_t keep = end >= delay ? end - delay : end + length - delay;
        for (uint32_t k = count - delay; k < count; ++k)
        {
            line[keep] = samples[k];
            keep = keep + 1 == length ? 0 : keep + 1;
        }
        // The ranges overlap and move upwards, so the copy has to run from the back. It comes
        // after the block's last samples were saved to the line and before its front is
        // overwritten with the held ones.
        std::copy_backward(samples, samples + (count - delay), samples + count);
        std::copy(held.begin(), held.begin() + delay, samples);
        mSubDelayWrite = end;
        return;
    }
    // The read position trails the write position by the delay; both in locals, stepped without a division.
    for (uint32_t i = 0; i < count; ++i)
    {
        // The input sample is stored before its place in the block is overwritten with the delayed
        // one. The two positions differ, as the delay is above zero and below the line's length.
        line[write] = samples[i];
        samples[i] = line[read];
        write = write + 1 == length ? 0 : write + 1;
        read = read + 1 == length ? 0 : read + 1;
    }
    mSubDelayWrite = write;
}

// ---- parameters per block

bool Zorvek3::UpdateEngineParameters(const dsp::ProcessContext& context)
{
    // The worker owns the sequencer and the generators while an export runs.
    if (!mExportRunning)
        UpdateOwnControls();
    // Starts an export once the parameter has changed to above one half and none is running. The
    // snapshot is taken before the task is posted, because the worker may start changing the
    // sequencer right after.
    if (IsOwnDirty(kExportSequence) && OwnNormalized(kExportSequence) > 0.5f && !mExportRunning)
    {
        // What GetParameter answers for the module tree until the export completes.
        for (uint32_t index = 0; index < kOwnParameterBase; ++index)
            mExportSnapshot[index] = detail::Zorvek3Synth::GetParameter(index);
        dsp::EngineResourceManager::Task task(
            dsp::MakeDeferredCall(&Zorvek3::RenderSequenceExport, context.mTempo, this));
        // Becomes true only if the post succeeds; otherwise the engine goes on rendering. While it
        // is true, RenderBlock returns early and SetParameter parks its values.
        mExportRunning = mResources.PostToWorker(std::move(task));
    }
    // Counts on during an export too. UpdateOwnControls looks at the signed difference to its
    // target, so a wrapped counter still compares correctly.
    ++mUpdateCalls;
    return true;
}

void Zorvek3::UpdateOwnControls()
{
    Sequencer303& sequencer = Sequencer();
    // A difference, so that blocks skipped during an export do not lose the end of loading.
    if (mSequenceLoadingPending && static_cast<int32_t>(mUpdateCalls - mPendingTarget) >= 0)
    {
        // Both flags are lowered before the gate density and step order are worked out from the
        // loaded pattern, the same sequence OnPresetLoading uses at its end.
        sequencer.SetPresetLoading(false);
        sequencer.SetSequenceLoading(false);
        sequencer.GetCore().UpdateGateDensity();
        sequencer.GetCore().UpdateStepOrder();
        mSequenceLoadingPending = false;
    }
    if (IsOwnDirty(SynthOwn::kPitchBend) || IsOwnDirty(kPitchBendRange))
        UpdatePitchBend(kAllChannels);
    // OnVoiceFreed removes voices from these lists only while MPE is on. Without emptying them
    // here, voices freed later would remain listed and be bent once MPE is switched on again.
    if (IsOwnDirty(SynthOwn::kMpeEnabled) && !MpeEnabled())
        for (auto& voices : mChannelVoices)
            voices.clear();
    if (MpeEnabled())
        for (uint32_t c = 0; c < SynthOwn::kChannelCount; ++c)
            if (IsOwnDirty(SynthOwn::kMpePitchBend0 + c))
                UpdatePitchBend(c);
    if (IsOwnDirty(SynthOwn::kModWheel))
        sequencer.SetVibratoDepth(OwnNormalized(SynthOwn::kModWheel));
    // The sustain pedal works through the sequencer's hold, which IsVoiceFinished checks as well:
    // a voice is not freed while it is at or above one half.
    if (IsOwnDirty(SynthOwn::kSustain))
        sequencer.SetParameter(Sequencer303::Core::kHold, OwnNormalized(SynthOwn::kSustain));
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (!IsOwnDirty(kFunction1RateType + i))
            continue;
        // Type 0 lets the generator run freely at its unsynced rate. Types 1 to 3 switch it to
        // tempo sync and select synced type 0 to 2, so type 2 sets 1, and higher values are capped
        // at 2.
        const auto type = static_cast<int32_t>(OwnPlain(kFunction1RateType + i));
        dsp::MultiPointEnvelope& generator = Generator(i);
        if (type <= 0)
            generator.SetParameterPlain(dsp::IGenerator::kMidiSync, 0.0f);
        else
        {
            generator.SetParameterPlain(dsp::IGenerator::kMidiSync, 1.0f);
            generator.SetParameterPlain(dsp::IGenerator::kRateSyncedType, static_cast<float>(std::min(type, 3) - 1));
        }
    }
    if (IsOwnDirty(kMasterVolumeOwn))
        mEngineVolume.SetTarget(EngineGainOf(OwnPlain(kMasterVolumeOwn)));
}

// Sends the bend to the sequencer, for one MPE channel or for the active voices. Without MPE a
// given channel is ignored and the active voices are all updated.
void Zorvek3::UpdatePitchBend(uint32_t channel)
{
    // The range scales the bend position: a range of 2 and a position of -0.5 give -1. With MPE
    // the channel's own bend is added on top of this shared amount.
    float bend = OwnPlain(kPitchBendRange) * OwnPlain(SynthOwn::kPitchBend);
    Sequencer303& sequencer = Sequencer();
    if (MpeEnabled() && channel < SynthOwn::kChannelCount)
    {
        bend += OwnPlain(SynthOwn::kMpePitchBend0 + channel);
        for (uint32_t voice : mChannelVoices[channel])
        {
            // The channel is passed first to tell the sequencer whose bend follows.
            sequencer.SetMidiChannel(GetVoice(voice).mNote.mChannel);
            sequencer.SetPitchBend(bend);
        }
        return;
    }
    for (uint32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        const auto& info = GetVoice(voice);
        if (!info.mActive)
            continue;
        float voiceBend = bend;
        // Masked to 0 to 15, so that a channel number beyond the MIDI range cannot index another
        // parameter.
        if (MpeEnabled())
            voiceBend += OwnPlain(SynthOwn::kMpePitchBend0 + (info.mNote.mChannel & 0x0F));
        sequencer.SetMidiChannel(info.mNote.mChannel);
        sequencer.SetPitchBend(voiceBend);
    }
}

// Brackets a preset load. The start forgets keys kept earlier, resets during the load collect the
// held ones through KeepHeldKeys, and the end arms their replay, which WithReplayedKeys performs
// in the next block that renders.
void Zorvek3::OnPresetLoading(bool loading)
{
    Sequencer303& sequencer = Sequencer();
    sequencer.SetPresetLoading(loading);
    sequencer.SetSequenceLoading(loading);
    if (!loading)
    {
        sequencer.GetCore().UpdateGateDensity();
        sequencer.GetCore().UpdateStepOrder();
    }
    if (loading)
    {
        mKeysAtResetCount = 0;
        mReplayKeys = false;
    }
    else
        mReplayKeys = mKeysAtResetCount > 0;
}

// Copies the keys that are still down from the note stack, in stack order. Entries with a key
// count of zero are passed over, and once the array is full further keys are dropped without
// notice.
void Zorvek3::KeepHeldKeys()
{
    for (uint32_t i = 0; i < GetNoteStackSize(); ++i)
    {
        const engine::NoteInfo& key = GetNoteStackEntry(i);
        if (GetKeyCount(key.mNote) == 0)
            continue;
        const engine::NoteInfo* const begin = mKeysAtReset.data();
        // A load may reset the engine more than once, and a key held throughout would otherwise be
        // kept twice. Keys are compared by note number alone, so the same note on two channels
        // counts as one.
        const bool kept = std::any_of(begin, begin + mKeysAtResetCount,
                                      [&](const engine::NoteInfo& k) { return k.mNote == key.mNote; });
        if (!kept && mKeysAtResetCount < mKeysAtReset.size())
            mKeysAtReset[mKeysAtResetCount++] = key;
    }
}

void Zorvek3::ForgetKeptKey(uint8_t note)
{
    engine::NoteInfo* const begin = mKeysAtReset.data();
    engine::NoteInfo* const end = begin + mKeysAtResetCount;
    engine::NoteInfo* const found = std::find_if(begin, end,
                                                 [note](const engine::NoteInfo& k) { return k.mNote == note; });
    if (found == end)
        return;
    // Closes the gap by moving later entries down. This keeps the order of the keys, which matters
    // on replay because the last note has priority.
    std::move(found + 1, end, found);
    --mKeysAtResetCount;
}

// Returns the context with the kept keys pressed again ahead of the block's own events, or the
// original one if there is nothing to replay. The result may refer to the caller's `merged`, which
// must therefore outlive its use. During an export the request stays armed until a later block.
const dsp::ProcessContext& Zorvek3::WithReplayedKeys(const dsp::ProcessContext& context, dsp::ProcessContext& merged)
{
    if (!mReplayKeys || mExportRunning)
        return context;
    mReplayKeys = false;
    mReplayInput.Clear();
    for (uint32_t i = 0; i < mKeysAtResetCount; ++i)
    {
        const engine::NoteInfo& key = mKeysAtReset[i];
        // Builds a note-on for the key's channel: channel 2 gives status 0x92. The velocity is
        // raised to at least 1, because 0 would be read as a release.
        mReplayInput.PushMessage(0, static_cast<uint8_t>(0x90 | (key.mChannel & 0x0F)), key.mNote,
                                 std::max<uint8_t>(key.mVelocity, 1));
    }
    mKeysAtResetCount = 0;
    // The block's own events go in after the replayed ones, so a release in the same block acts on
    // a key already pressed. The first entry the queue refuses ends the copying.
    if (context.mMidiInput != nullptr)
        for (const dsp::MIDIQueueEntry& entry : *context.mMidiInput)
            if (!mReplayInput.Push(entry))
                break;
    merged = context;
    merged.mMidiInput = &mReplayInput;
    return merged;
}

// ---- block processing

namespace
{
dsp::ProcessContext Wired(const dsp::ProcessContext& context, float* const* inputs, uint32_t inputCount,
                          float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    // Copies the host's context so that the tempo and MIDI input carry over, and swaps in the
    // child's own buffers and block length. The side-chain and auxiliary fields are cleared so
    // that the child does not touch the host's.
    dsp::ProcessContext local = context;
    local.mInputs = inputs;
    local.mInputCount = inputCount;
    local.mOutputs = outputs;
    local.mOutputCount = outputCount;
    local.mSideChainInputs = nullptr;
    local.mSideChainInputCount = 0;
    local.mAuxOutputs = nullptr;
    local.mAuxOutputCount = 0;
    local.mBlockSize = blockSize;
    return local;
}
} // namespace

void Zorvek3::Run(dsp::Module& module, const dsp::ProcessContext& context, float* const* inputs, uint32_t inputCount,
                  float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    dsp::RunModule(module, Wired(context, inputs, inputCount, outputs, outputCount, blockSize));
}

// Does the parameter half of a module's run without rendering, which lets RenderAmplifier step
// several modules together. Where it returns true, Finish has to follow once the block is
// rendered.
bool Zorvek3::Prepare(dsp::Module& module, const dsp::ProcessContext& context, float* const* inputs,
                      uint32_t inputCount, float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    const dsp::ProcessContext local = Wired(context, inputs, inputCount, outputs, outputCount, blockSize);
    return module.UpdateParameters(local) && module.CanRun(local);
}

// Lowers the change flags that Prepare has consumed. Calling it before Prepare would lose pending
// changes, and leaving it out would make the module treat its parameters as changed again in the
// next block.
void Zorvek3::Finish(dsp::Module& module)
{
    module.SetNeedsUpdate(false);
    module.SetAllParametersDirty(false);
}

// Runs the amp envelope, noise and amplifier over the filtered voice. RenderBlock must have
// prepared the envelope for this block and set mAmpEnvelopeReady beforehand.
void Zorvek3::RenderAmplifier(const dsp::ProcessContext& context, uint32_t blockSize)
{
    VCAEnv303& envelope = AmpEnvelope();
    OutputNoise& noise = Child<kNoise>();
    VCA303& vca = Child<kVca>();
    float* envelopeOut = mMid[kAmpEnvelope];
    float* filtered = mMid[kFilteredVoice];
    float* amplified = mMid[kAmpOut];
    // The envelope takes its parameters at the block's start (its accent input is the last block's).
    const bool noiseReady = Prepare(noise, context, nullptr, 0, &mMid[kNoiseOut], 1, blockSize);
    const bool vcaReady = Prepare(vca, context, mVcaInputs.data(), 2, &amplified, 1, blockSize);
    // The three modules are stepped together sample by sample if each is ready and the block fits
    // its capacity. Otherwise they run one after another in the branch below, in the same order of
    // envelope, noise, amplifier.
    if (mAmpEnvelopeReady && noiseReady && vcaReady && blockSize <= envelope.GetCapacity() &&
        blockSize <= noise.GetCapacity() && blockSize <= vca.GetCapacity())
    {
        VCAEnv303::Chain envelopeChain = envelope.BeginChain();
        OutputNoise::PairedChain noiseChain = noise.BeginPairedChain();
        VCA303::Chain vcaChain = vca.BeginChain();
        const auto sample = [&](uint32_t i, float noiseSample) __attribute__((always_inline))
        {
            // The envelope advances first, since the amplifier needs its value for this same
            // sample. The noise is added before the amplifier, so it follows the envelope like the
            // voice does.
            const float e = envelopeChain.Next(i);
            envelopeOut[i] = e;
            const float x = filtered[i] + noiseSample;
            filtered[i] = x;
            amplified[i] = vcaChain.Next(x, e);
        };
        if (blockSize > 0)
        {
            noiseChain.Start();
            uint32_t i = 0;
            // The noise chain has a separate call for its last sample, so the loop stops one
            // short: a block of 4 uses Next three times and Finish once.
            for (; i + 1 < blockSize; ++i)
                sample(i, noiseChain.Next());
            sample(i, noiseChain.Finish());
        }
        // The chains hold the running state during the loop; ending them hands it back to the
        // modules, so the next block continues from there.
        envelope.EndChain(envelopeChain);
        noise.EndPairedChain(noiseChain);
        vca.EndChain(vcaChain);
    }
    else
    {
        if (mAmpEnvelopeReady)
            envelope.Process(Wired(context, mVcaEnvInputs.data(), 2, &envelopeOut, 1, blockSize));
        if (noiseReady)
            noise.Process(Wired(context, nullptr, 0, &mMid[kNoiseOut], 1, blockSize));
        Add(filtered, mMid[kNoiseOut], blockSize);
        if (vcaReady)
            vca.Process(Wired(context, mVcaInputs.data(), 2, &amplified, 1, blockSize));
    }
    // A module that was not ready keeps its change flags, and its pending parameters are looked at
    // again in the next block.
    if (mAmpEnvelopeReady)
        Finish(envelope);
    if (noiseReady)
        Finish(noise);
    if (vcaReady)
        Finish(vca);
}

bool Zorvek3::IsRealtimeThread(std::thread::id thread) const
{
    // Relaxed ordering is enough, because the thread id is the whole message and no other data
    // depends on having seen it.
    for (const auto& seen : mRealtimeThreads)
        if (seen.load(std::memory_order_relaxed) == thread)
            return true;
    return false;
}

void Zorvek3::NoteRealtimeThread(std::thread::id thread)
{
    // The ids form a ring: once the slots are used up, a new thread replaces the oldest entry.
    // SetParameter consults them to avoid building effect memory on a thread that renders in real
    // time.
    if (!IsRealtimeThread(thread))
        mRealtimeThreads[mNextRealtimeThread.fetch_add(1, std::memory_order_relaxed) % kRealtimeThreadCount].store(
            thread, std::memory_order_relaxed);
}

bool Zorvek3::ProcessEngine(const dsp::ProcessContext& block)
{
    // Blocks marked as offline do not register their thread, so a preset load ending there may
    // still settle the effect types at once.
    if (block.mOffline != 1)
        NoteRealtimeThread(std::this_thread::get_id());
    // Lives in this frame because the context passed to RenderBlock may refer to it for the whole
    // block.
    dsp::ProcessContext merged;
    return RenderBlock(WithReplayedKeys(block, merged));
}

bool Zorvek3::RenderBlock(const dsp::ProcessContext& context)
{
    ReleasePublishedList();
    // Work queued for the rendering side runs before the export flag is read, so anything it
    // changes already counts for this block.
    while (mResources.RunOne(mResources.GetRenderingRing()))
    {
    }
    if (mExportRunning)
    {
        // The notes are stored while the worker owns the sequencer, and ReplayHeldNotes below
        // plays them in the first block that renders again.
        HoldNoteMessages(context.mMidiInput);
        return true;
    }

    AdvanceBlockCounter();
    ReplayHeldNotes();
    // Has to precede the MIDI loop: handling a note-on can start the voice, and the alignment
    // would then no longer see an engine at rest.
    AlignToNoteFromSilence(context.mMidiInput, std::min(std::max(context.mBlockSize, 1u), mBlockSize));
    if (context.mMidiInput != nullptr)
    {
        const uint32_t count = std::min(context.mMidiInput->mCount, dsp::MIDIEventQueue::kCapacity);
        for (uint32_t i = 0; i < count; ++i)
        {
            const dsp::MIDIQueueEntry& entry = context.mMidiInput->mEntries[i];
            if (entry.mKind != 1 && entry.mKind != 2)
                continue;
            // A key released while a load keeps it is not pressed again.
            const uint8_t kind = static_cast<uint8_t>(entry.mEvent.mStatus & 0xF0);
            if (mKeysAtResetCount > 0 && (kind == 0x80 || (kind == 0x90 && entry.mEvent.mData2 == 0)))
                ForgetKeptKey(entry.mEvent.mData1);
            // Channel mode messages: All Notes Off releases the keys, All Sound Off fades everything out.
            if ((entry.mEvent.mStatus & 0xF0) == 0xB0 && entry.mEvent.mData1 == 123)
            {
                // All Notes Off also drops the keys kept for replay; otherwise a preset load would
                // press them again at its end.
                mKeysAtResetCount = 0;
                ReleaseAllNotes();
            }
            else if ((entry.mEvent.mStatus & 0xF0) == 0xB0 && entry.mEvent.mData1 == 120)
                StartSoundOff();
            else
                HandleMidiEvent(entry.mEvent);
        }
    }
    UpdateVoices();

    if (OwnPlain(SynthOwn::kPanic) > 0.0f)
        return true;

    // The host may hand shorter blocks than prepared; never more.
    const uint32_t b = std::min(dsp::RoundUpToMultipleOf4(std::max(context.mBlockSize, 1u)), mBlockSize);
    // A request for 50 samples is rendered as 52, or as the prepared size if that is smaller. With
    // both stages active, 52 becomes 104 in the middle part and 208 at the oscillator and filter.
    const uint32_t b2 = mStage1Active ? 2 * b : b;
    const uint32_t b4 = mStage2Active ? 2 * b2 : b2;

    Osc303& osc = Oscillator();
    // Read after the MIDI and voice updates, so a note started in this block already sounds in it,
    // and kept so that the whole block follows one branch.
    const bool voiceOn = osc.GetParameter(Osc303::kGenerateOutput) > 0.5f;

    Sequencer303& sequencer = Sequencer();
    // Runs first so that the gates and triggers it raises reach the generators and envelopes
    // before they render. Its own modulation inputs were written by the matrix in the previous
    // block.
    Run(sequencer, context, mSequencerInputs.data(), 4, nullptr, 0, b);
    dsp::MonoModulations& matrix = Child<kModulations>().Matrix();
    for (uint32_t i = 0; i < 3; ++i)
    {
        Run(Generator(i), context, mGeneratorInputs[i].data(), 2, &mGeneratorOut[i], 1, b);
        // One value per block is enough for the matrix, as the generators run at control rate.
        matrix.SetSourceValue(i, mGeneratorOut[i][0]);
    }
    // Placed after its sources and before the voice and effects, which thereby get this block's
    // modulation. The sequencer and generators have already run and see it a block later.
    Run(Child<kModulations>(), context, nullptr, 0, nullptr, 0, b);

    float frequency = OwnPlain(kMasterTune) * sequencer.GetVoiceFrequency();
    // The finite check is needed separately, since std::clamp passes a NaN through unchanged. Such
    // a value becomes 20 Hz here instead of reaching the oscillator.
    frequency = std::isfinite(frequency) ? std::clamp(frequency, kMinFrequency, kMaxFrequency) : kMinFrequency;
    osc.SetParameterPlain(Osc303::kFrequency, frequency);
    Run(osc, context, mOscInputs.data(), 2, mOscOutputs.data(), 2, b4);

    float* voiceOut = mMid[kVoiceOut];
    if (voiceOn)
    {
        VCAEnv303& ampEnvelope = AmpEnvelope();
        float* ampEnvelopeOut = mMid[kAmpEnvelope];
        mAmpEnvelopeReady = Prepare(ampEnvelope, context, mVcaEnvInputs.data(), 2, &ampEnvelopeOut, 1, b2);

        // The delay must be applied before the sum, while the sub oscillator still has its own
        // buffer.
        DelaySub(mFull[kOscSub], b4);
        Add(mFull[kOscMain], mFull[kOscSub], b4);

        FilterEnv303& filterEnvelope = Child<kFilterEnv>();
        Filter303& filter = Child<kFilter>();
        // The filter envelope depends on settings that belong to the filter and the amp envelope.
        // They are copied before each run, so one control drives both modules.
        filterEnvelope.SetParameter(FilterEnv303::kResonance, filter.GetParameter(Filter303::kResonance));
        filterEnvelope.SetParameter(FilterEnv303::kAccent, ampEnvelope.GetParameter(VCAEnv303::kAccentAmt));
        filterEnvelope.SetParameter(FilterEnv303::kAccentAttack, ampEnvelope.GetParameter(VCAEnv303::kAccentAttack));
        // The filter reads the envelope's first sample; the rest is stepped beside the filter's solve.
        filterEnvelope.DeferLaterSamples();
        // The envelope runs for the host's block length while the filter below covers the same
        // time in up to four times as many samples.
        Run(filterEnvelope, context, mFilterEnvInputs.data(), 5, mFilterEnvOutputs.data(), 2, b);
        float* filtered = mMid[kFilteredVoice];
        if (mStage2Active)
            filter.DownsampleNextOutput(mStage2, filtered);
        // This sequence is order-sensitive: later samples are deferred before the envelope runs,
        // the filter is told to step them before its own run, and FinishLaterSamples completes the
        // envelope's outputs afterwards.
        filter.StepBesideNextProcess(&filterEnvelope);
        Run(filter, context, mFilterInputs.data(), 3, &mFull[kFilterOut], 1, b4);
        filterEnvelope.FinishLaterSamples();
        // Tells whether the filter has already filled `filtered` through the second stage. If not,
        // the stage is run separately below; with no second stage the filter's output has the
        // right length and is just copied.
        const bool downsampled = filter.FinishDownsampledOutput();
        if (mStage2Active && !downsampled)
            mStage2.Downsample(mFull[kFilterOut], filtered, b2);
        else if (!mStage2Active)
            std::copy(mFull[kFilterOut], mFull[kFilterOut] + b2, filtered);

        RenderAmplifier(context, b2);

        // The mixer always runs and writes the whole bus (a copy when it is off).
        float* bus = mMid[kVoiceBus];
        Run(Child<kMixer>(), context, &mMid[kAmpOut], 1, &mMid[kVoiceBus], 1, b2);
        Run(Child<kDistortion>(), context, mDistortionInputs.data(), 3, &mMid[kVoiceBus], 1, b2);
        // The meter makes no sound and its readings reach only a view that shows them: without one it rests
        // and reads its floor, and starts afresh when a view shows it again.
        if (IsGuiVisible())
            Run(Child<kAnalyzer>(), context, mAnalyzerInputs.data(), 2, nullptr, 0, b2);
        else if (!mMeterResting)
        {
            // Done once, when the view goes away: mMeterResting is set below and keeps later
            // blocks from resetting the analyzer again.
            Child<kAnalyzer>().Reset(false);
            FloorMeterReadings();
        }
        mMeterResting = !IsGuiVisible();

        if (mStage1Active)
            mStage1.Downsample(bus, voiceOut, b);
        else
            std::copy(bus, bus + b, voiceOut);
    }
    else
    {
        // With the voice off, a silent input still has to be written, because the effects below
        // run on it and their buffer would otherwise repeat the last block.
        std::fill(voiceOut, voiceOut + b, 0.0f);
        FloorMeterReadings();
    }

    Run(Child<kEffects>(), context, mEffectInputs.data(), 10, mEffectOutputs.data(), 2, b);

    float* gain = mMid[kEngineGain];
    mEngineVolume.ProcessBlock(gain, b);
    // Rendering may have been rounded up to a multiple of four; this limit keeps writes within the
    // buffer the host supplied.
    const uint32_t count = std::min(context.mBlockSize, b);
    const auto length = static_cast<uint32_t>(mAlignLines[0].size());
    float peak = 0.0f;
    // Without an alignment line the block goes straight to the host. The branch also protects the
    // modulo by the line's length further down.
    if (length == 0)
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            float* out = context.mOutputs != nullptr && c < context.mOutputCount ? context.mOutputs[c] : nullptr;
            const float* effects = c == 0 ? mMid[kEffectsLeft] : mMid[kEffectsRight];
            for (uint32_t i = 0; i < count; ++i)
            {
                const float y = effects[i] * gain[i];
                // A diverged effect never reaches the host.
                const float sample = std::isfinite(y) ? y : 0.0f;
                peak = std::max(peak, std::fabs(sample));
                if (out != nullptr)
                    out[i] = sample;
            }
        }
        mLastBlockPeak = peak;
        RecordFeedback(context);
        return true;
    }
    // The block goes into the alignment line, then out of it at the delay: the line holds twice the largest
    // block, so no sample is read before the block's own writes that it should see. The products and their
    // guard four at a time; the peak is the same maximum in any order (every magnitude is finite, not negative).
    __m128 peaks = _mm_setzero_ps();
    // Multiplies by the gain, replaces non-finite results with zero and collects the peak. For
    // products 0.5, NaN, infinity and -2 it writes 0.5, 0, 0 and -2, and the peak becomes at least
    // 2.
    const auto guard = [&peak, &peaks](const float* effects, const float* gains, float* to, uint32_t n) {
        // Clears the sign bit when combined with a float, which gives its magnitude.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m128 y = _mm_mul_ps(_mm_loadu_ps(effects + i), _mm_loadu_ps(gains + i));
            const __m128 size = _mm_and_ps(y, magnitude);
            // A diverged effect never reaches the host.
            const __m128 finite = _mm_cmplt_ps(size, infinity);
            _mm_storeu_ps(to + i, _mm_and_ps(finite, y));
            peaks = _mm_max_ps(peaks, _mm_and_ps(finite, size));
        }
        // Handles what is left after the groups of four: for 50 samples, the last two.
        for (; i < n; ++i)
        {
            const float y = effects[i] * gains[i];
            const float sample = std::isfinite(y) ? y : 0.0f;
            peak = std::max(peak, std::fabs(sample));
            to[i] = sample;
        }
    };
    // The line is a ring, so a block may be split at its end. With length 256, write 240 and 32
    // samples, 16 go to the end and 16 to the start; at a delay of 37, reading begins at 203 and
    // needs no split.
    const uint32_t write = mAlignWrite;
    const uint32_t delay = mAlignDelay % length;
    const uint32_t read = write >= delay ? write - delay : write + length - delay;
    const uint32_t written = std::min(count, length - write);
    const uint32_t readable = std::min(count, length - read);
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = context.mOutputs != nullptr && c < context.mOutputCount ? context.mOutputs[c] : nullptr;
        const float* effects = c == 0 ? mMid[kEffectsLeft] : mMid[kEffectsRight];
        float* line = mAlignLines[c].data();
        // The line is written before it is read, so a delay of zero returns the current block.
        // Writing happens even for a channel the host does not supply, which keeps the peak and
        // the line up to date.
        guard(effects, gain, line + write, written);
        guard(effects + written, gain + written, line, count - written);
        if (out != nullptr)
        {
            std::copy(line + read, line + read + readable, out);
            std::copy(line, line + (count - readable), out + readable);
        }
    }
    // A single subtraction is enough to wrap, as the count is at most half the line's length.
    mAlignWrite = write + count >= length ? write + count - length : write + count;
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    // Joins the four partial maxima with the one from the remainder loop. AlignToNoteFromSilence
    // uses the result in the next block.
    for (const float lane : lanes)
        peak = std::max(peak, lane);
    mLastBlockPeak = peak;

    RecordFeedback(context);
    return true;
}

void Zorvek3::FloorMeterReadings()
{
    dsp::BandpassTriBank& analyzer = Child<kAnalyzer>();
    // Writes zero to the analyzer's three reading parameters, 2 to 4, so that a view does not keep
    // showing levels from before the silence.
    for (uint32_t reading = 2; reading <= 4; ++reading)
        analyzer.SetParameter(reading, 0.0f);
}

// ---- modulation feedback for the GUI

float Zorvek3::DestinationBaseValue(uint32_t destination)
{
    // A rate has two parameters, synced and unsynced; the one in use is returned, so the display
    // follows the control that has an effect.
    const auto rateOf = [](dsp::Module& generator) {
        return generator.GetParameter(dsp::IGenerator::kMidiSync) >= 0.5f
                   ? generator.GetParameter(dsp::IGenerator::kRateSynced)
                   : generator.GetParameter(dsp::IGenerator::kRateUnSynced);
    };
    Sequencer303& sequencer = Sequencer();
    switch (destination)
    {
    case kVcoFreq: return Oscillator().GetParameter(Osc303::kCoarse);
    case kVcfCutoff: return Child<kFilterEnv>().GetParameter(FilterEnv303::kCutoff);
    case kVcfResonance: return Child<kFilter>().GetParameter(Filter303::kResonance);
    case kVcfEnvMod: return Child<kFilterEnv>().GetParameter(FilterEnv303::kEnvMod);
    case kVcfDecay: return Child<kFilterEnv>().GetParameter(FilterEnv303::kDecay);
    case kVcfAccent: return AmpEnvelope().GetParameter(VCAEnv303::kAccentAmt);
    case kSubOscVolume: return Oscillator().GetParameter(SubOsc::kVolume);
    case kDistoDryWet: return Child<kDistortion>().GetParameter(kDistortionDryWet);
    case kDistoDrive: return Child<kDistortion>().GetParameter(kDistortionDrive);
    case kVibratoSpeed: return rateOf(sequencer.GetVibrato());
    case kVibratoAmount: return sequencer.GetVibrato().GetParameter(dsp::LFO::kAmp);
    case kSequencerGateLength: return sequencer.GetParameter(Sequencer303::kGateLength);
    case kSequencerRate: return rateOf(sequencer.GetCore().Clock());
    default: break;
    }
    if (destination >= kFx1DryWet && destination < kSequencerGateLength)
    {
        // Even distances from the first effect destination are dry/wet and odd ones the slot's
        // main control: destination 14 has distance 3, which is slot 1's main control.
        const uint32_t slot = (destination - kFx1DryWet) / 2;
        FXVariant& variant = Child<kEffects>().Slot(slot);
        return (destination - kFx1DryWet) % 2 == 0 ? variant.GetParameter(kSlotDryWet) : variant.GetMainControlValue();
    }
    if (destination >= kFunction1Rate && destination < kFunction1Scale)
        return rateOf(Generator(destination - kFunction1Rate));
    if (destination >= kFunction1Scale && destination < kFunction1Scale + 3)
        return Generator(destination - kFunction1Scale).GetParameter(kGeneratorScale);
    return 0.0f;
}

// Collects display curves over a cycle of 32 blocks and takes a point at every fourth, which makes
// 8 points per curve. The counter advances even when nothing is recorded.
void Zorvek3::RecordFeedback(const dsp::ProcessContext& context)
{
    const bool recording = context.mOffline != 1 && !IsPresetLoading() && HasLoadedOnce() && IsGuiVisible();
    if (recording && mFeedbackCounter % 4 == 0)
    {
        auto& chunk = mFeedbackChunks[mFeedbackChunk];
        const uint32_t s = mFeedbackCounter / 4;
        // The three generator curves come first in the chunk, one after another. The value is
        // mapped from -1..1 to 0..1, so 0 is stored as 0.5.
        for (uint32_t i = 0; i < 3; ++i)
            chunk[i * kFeedbackChunkPoints + s] = (mGeneratorOut[i][0] + 1.0f) * 0.5f;
        dsp::MonoModulations& matrix = Child<kModulations>().Matrix();
        // Stores the control's own value plus its modulation, without limiting the sum. These
        // curves follow the generators', hence the offset of 3.
        for (uint32_t j = 0; j < dsp::ModulationsBase::kDestinationCount; ++j)
            chunk[(3 + j) * kFeedbackChunkPoints + s] = DestinationBaseValue(j) + matrix.GetDestinationValue(j);
    }
    if (mFeedbackCounter == 31)
    {
        if (recording)
            PushOutputData(static_cast<int32_t>(Index(kFeedbackChunk)), mFeedbackChunks[mFeedbackChunk].data(),
                           sizeof(float) * kFeedbackChunkSize);
        // Three chunks take turns, so the one just sent is not written again for the next two
        // cycles.
        mFeedbackChunk = (mFeedbackChunk + 1) % 3;
        mFeedbackCounter = 0;
    }
    else
        ++mFeedbackCounter;
}

// ---- voice hooks

void Zorvek3::OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool legato)
{
    UpdatePitchBend(kAllChannels);
    Sequencer303& sequencer = Sequencer();
    if (!legato)
        sequencer.ResetVoiceState();
    // With the pattern switched off, the key itself is played through the sequencer. With it on,
    // the key starts the voice and the pattern supplies the notes.
    if (sequencer.GetParameter(Sequencer303::kOnOff) < 0.5f)
        sequencer.QueueDirectNote(note.mNote, note.mVelocity);
    if (MpeEnabled())
    {
        auto& voices = mChannelVoices[note.mChannel & 0x0F];
        // The limit matches the capacity reserved in the constructor; voices beyond it are not
        // listed.
        if (voices.size() < 32)
            voices.push_back(voice);
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Lowering the gate first gives a generator a fresh start even if its gate is still up
        // from the previous note. This happens for legato notes too, whatever trigger source is
        // set.
        Generator(i).SetParameter(dsp::IGenerator::kGateIn, 0.0f);
        Generator(i).SetParameter(dsp::IGenerator::kGateIn, 1.0f);
    }
    // Marks the voice as sounding: RenderBlock takes its voice branch, and the alignment delay is
    // frozen until the voice is freed.
    Oscillator().SetParameter(Osc303::kGenerateOutput, 1.0f);
    if (legato)
        return;

    // Resets a module's state but keeps its parameters, then asks for an update so that derived
    // values are ready before the next block.
    const auto restart = [](dsp::UnitModule& module) {
        module.ResetImpl(false);
        module.SetNeedsUpdate(true);
    };
    restart(AmpEnvelope());
    restart(Child<kFilter>());
    restart(Child<kFilterEnv>());
    restart(Child<kNoise>());
    restart(Child<kVca>());
    restart(Child<kSubVca>());
    restart(Child<kMixer>());
    Child<kDistortion>().Reset(false);
    // The delay line and downsampling stages still contain the previous note's last samples, which
    // would otherwise leak into the new one. The alignment lines are left alone, as they carry
    // finished output that has yet to be heard.
    ClearSubDelay();
    mStage1.Clear();
    mStage2.Clear();
}

bool Zorvek3::IsVoiceFinished(uint32_t /*voice*/)
{
    const VCAEnv303& envelope = AmpEnvelope();
    // The voice may end only when no key is down, both envelope stages are back at zero, the
    // envelope reports its end and the hold is off. Freeing it earlier would cut the tail.
    return CountHeldKeys() == 0 && envelope.GetMainStage() == 0 && envelope.GetAccentStage() == 0 &&
           envelope.IsFinished() && Sequencer().GetParameter(Sequencer303::Core::kHold) < 0.5f;
}

void Zorvek3::OnVoiceRelease(uint32_t /*voice*/)
{
    // With one voice for several keys, releasing one of them changes nothing here; the note ends
    // with the last key.
    if (CountHeldKeys() != 0)
        return;
    // Queues the end of the direct note. The amp envelope's gate is not touched here, because it
    // follows the sequencer through GateChanged.
    Sequencer().QueueDirectNote(Sequencer303::kNoNote, 0);
    for (uint32_t i = 0; i < 3; ++i)
        Generator(i).SetParameter(dsp::IGenerator::kGateIn, 0.0f);
}

void Zorvek3::OnVoiceFreed(uint32_t voice)
{
    if (MpeEnabled())
        for (auto& voices : mChannelVoices)
            voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
    Oscillator().SetParameter(Osc303::kGenerateOutput, 0.0f);
}

// ---- sequencer events

void Zorvek3::SetGeneratorGates(uint32_t trigSource, bool on)
{
    // Sources 1, 2 and 3 stand for a started note, an accented note and a restarted sequence. A
    // generator set to 0 matches none of the callers and gets its gate from keys alone.
    for (uint32_t i = 0; i < 3; ++i)
        if (static_cast<uint32_t>(OwnPlain(kFunction1TrigSource + i)) == trigSource)
            Generator(i).SetParameter(dsp::IGenerator::kGateIn, on ? 1.0f : 0.0f);
}

void Zorvek3::GateChanged(bool gate)
{
    AmpEnvelope().SetParameter(VCAEnv303::kGate, gate ? 1.0f : 0.0f);
}

void Zorvek3::AccentChanged(bool accent)
{
    // An accent shapes both loudness and filter, so both envelopes need the same state.
    AmpEnvelope().SetParameter(VCAEnv303::kAccent, accent ? 1.0f : 0.0f);
    Child<kFilterEnv>().SetParameter(FilterEnv303::kAccentOn, accent ? 1.0f : 0.0f);
}

void Zorvek3::NoteStarted(bool started)
{
    SetGeneratorGates(1, started);
    // Restarts the wave on the start of a note and not on its end, and only with retrigger set, so
    // that repeated notes begin alike.
    if (started && Oscillator().IsPhaseRetrigSet())
        Oscillator().RestartPhase();
}

void Zorvek3::NoteTriggered(bool triggered)
{
    AmpEnvelope().SetParameter(VCAEnv303::kTrigIn, triggered ? 1.0f : 0.0f);
}

void Zorvek3::EnvelopeRetriggered(bool retriggered)
{
    Child<kFilterEnv>().SetParameter(FilterEnv303::kTrigIn, retriggered ? 1.0f : 0.0f);
}

void Zorvek3::SequenceRestarted(bool restarted)
{
    SetGeneratorGates(3, restarted);
}

void Zorvek3::AccentedNoteStarted(bool started)
{
    SetGeneratorGates(2, started);
}

void Zorvek3::StepChanged(uint32_t step, uint32_t base)
{
    // Step parameters lie in runs, and `base` is where a run begins: step 5 of a run at 100 is
    // local index 105, reported as 3291.
    const uint32_t local = base + step;
    PushSequencerChange(static_cast<int32_t>(kSequencerBase + local), Sequencer().GetCore().GetParameter(local));
}

// Takes an index local to the sequencer and reports it in the engine's numbering.
void Zorvek3::ParameterChanged(uint32_t index)
{
    // Also called on the worker during an export: read the sequencer itself.
    PushSequencerChange(static_cast<int32_t>(kSequencerBase + index), Sequencer().GetParameter(index));
}
} // namespace Processor
