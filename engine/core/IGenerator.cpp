/*
 * Turns rate parameters, tempo and transport into phase, trigger and cycle buffers that a subclass
 * renders in Generate. InitImpl must allocate the buffers before Process does any work, and
 * UpdateParameters converts dirty parameters into the cached members that ProcessBody reads.
 * Restart does not place the clock itself: it raises mResyncPending, and the next processed block
 * computes the start phase from its own rate and position. Free and synced clocks keep separate
 * phases, and the beat positions carried between blocks let a synced cycle start be found across a
 * block boundary.
 */
#include "engine/core/IGenerator.h"

#include "engine/core/GeneratorMath.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/NoteValueTables.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dsp
{
namespace
{
using dsp::parameters::Linear;
using dsp::parameters::Stepped;

// Keeps the phase in [0, 1) after narrowing to float. The inverted test sends NaN and negative
// values to 0; the upper bound is needed because a double such as 0.99999999 would round up to
// 1.0f.
float ClampPhase(double phase) noexcept
{
    if (!(phase > 0.0))
        return 0.0f;
    const double top = static_cast<double>(LargestFloatBelowOne);
    return static_cast<float>(phase < top ? phase : top);
}

// Truncates to a table entry: with size 3, 1.7 gives 1 and 5.0 gives 2. NaN and negative input
// give 0. An empty table also gives 0, so the caller must check for that before indexing, as
// SyncedRateAt does.
uint32_t TableIndex(float plainIndex, std::size_t size) noexcept
{
    if (size == 0 || !(plainIndex > 0.0f))
        return 0;
    const float last = static_cast<float>(size - 1);
    return static_cast<uint32_t>(plainIndex < last ? plainIndex : last);
}
} // namespace

IGenerator::IGenerator(std::string name, int32_t inputCount, int32_t outputCount, uint32_t parameterCount)
    : UnitModule(std::move(name), inputCount, outputCount,
                 std::max<uint32_t>(parameterCount, kGeneratorParameterCount)),
      mSyncRates(DefaultSyncRateNoteValues), mAllSyncRates(BuildAllRates(DefaultSyncRateNoteValues))
{
    AddGeneratorParameters();
}

IGenerator::IGenerator(std::string name, int32_t inputCount, int32_t outputCount,
                       const std::vector<std::string>& extraParameterNames)
    : UnitModule(std::move(name), inputCount, outputCount,
                 static_cast<uint32_t>(kGeneratorParameterCount + extraParameterNames.size())),
      mSyncRates(DefaultSyncRateNoteValues), mAllSyncRates(BuildAllRates(DefaultSyncRateNoteValues))
{
    AddGeneratorParameters();
    for (const std::string& extra : extraParameterNames)
        AddParameter(ModuleParameter(extra));
}

IGenerator::~IGenerator() = default;

// Parameters are found by position, so the order of these calls must match ParameterIndex. The
// rate tables must be filled before this runs, since two ranges come from their sizes.
void IGenerator::AddGeneratorParameters()
{
    AddParameter(Stepped("Mode", 3));
    AddParameter(ModuleParameter("MidiSync"));
    AddParameter(ModuleParameter("RateUnSynced"));
    AddParameter(Stepped("RateSynced", static_cast<uint32_t>(mSyncRates.size())));
    AddParameter(Stepped("AllRateSynced", static_cast<uint32_t>(mAllSyncRates.size())));
    AddParameter(Stepped("RateSyncedType", 3));
    AddParameter(Linear("PhaseInit", 0.0f, 360.0f));
    AddParameter(ModuleParameter("KbTracking"));
    AddParameter(ModuleParameter("KbTrackingAmount"));
    AddParameter(Linear("KbTrackingFreq", 1.0f, 40000.0f));
    AddParameter(ModuleParameter("GateIn"));
    AddParameter(ModuleParameter("ControlRate"));
    AddParameter(ModuleParameter("SppHardFollow"));
    AddParameter(Linear("Swing", 50.0f, 75.0f));
}

void IGenerator::SetSyncRateTable(const std::vector<float>& rates, const std::vector<float>& allRatesSource)
{
    if (rates.size() == mSyncRates.size())
        std::copy(rates.begin(), rates.end(), mSyncRates.begin());
    else
        mSyncRates = rates;
    SetParameterDiscreteRange(kRateSynced, static_cast<uint32_t>(mSyncRates.size()), 0.0f, 1.0f);
    // mSyncRates already holds the new table here, so an empty allRatesSource falls back to the
    // new rates, not the old ones.
    mAllSyncRates = BuildAllRates(allRatesSource.empty() ? mSyncRates : allRatesSource);
    SetParameterDiscreteRange(kAllRateSynced, static_cast<uint32_t>(mAllSyncRates.size()), 0.0f, 1.0f);
}

void IGenerator::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    mMinutesPerSample = (1.0 / 60.0) / static_cast<double>(sampleRate);
    mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    float* buffers[4] = {};
    AllocateChannelBuffers(mBlockSize, mBufferStorage, buffers);
    mRateBuffer = buffers[0];
    mPhaseBuffer = buffers[1];
    mTriggerBuffer = buffers[2];
    mCycleBuffer = buffers[3];
}

void IGenerator::ResetImpl(bool)
{
    // With the transport marked as stopped, a host that is already playing counts as a transport
    // start in the next block.
    mWasPlaying = false;
    Restart();
}

// Leaves mHeld alone, so a finished one-shot stays finished unless the caller clears the flag
// first, as the gate branch of UpdateParameters does.
void IGenerator::Restart()
{
    if (mPhaseBuffer != nullptr)
    {
        FillBlock(mPhaseBuffer, mBlockSize, 0.0f);
        FillBlock(mCycleBuffer, mBlockSize, 0.0f);
    }
    mCycleCount = -1.0f;
    mPrevStepPosition = 0.0;
    mReferencePosition = 0.0;
    mResyncPending = true;
}

float IGenerator::SyncedRateAt(float plainIndex) const
{
    if (mSyncRates.empty())
        return 1.0f;
    return mSyncRates[TableIndex(plainIndex, mSyncRates.size())] * mSyncTypeFactor;
}

void IGenerator::UpdateRate()
{
    if (!mSynced)
        mCurrentRate = GetParameterPlain(kRateUnSynced);
    else
        mCurrentRate = SyncedRateAt(GetParameterPlain(kRateSynced));
}

void IGenerator::RenderRateBuffer(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    // One step per block reads the first entry only.
    const uint32_t steps = mControlRate && n > 0 ? 1u : n;
    if (mRateModKind == kRateModulationNone || mRateModInput < 0 ||
        context.ActiveInput(static_cast<uint32_t>(mRateModInput)) == nullptr)
    {
        FillBlock(mRateBuffer, steps, mCurrentRate);
        return;
    }
    const uint32_t input = static_cast<uint32_t>(mRateModInput);
    const uint32_t rateIndex = mSynced ? kRateSynced : kRateUnSynced;
    if (mRateModKind == kRateModulationPerBlock)
    {
        // When synced, the modulated value is a table position and not a length, so the lookup has
        // to come after the modulation.
        float rate = mParameters[rateIndex].GetModulatedPlain(context, input);
        if (mSynced)
            rate = SyncedRateAt(rate);
        FillBlock(mRateBuffer, steps, rate);
        return;
    }
    mParameters[rateIndex].GetModulatedPlainBlock(context, input, mRateBuffer);
    if (mSynced)
        for (uint32_t i = 0; i < n; ++i)
            mRateBuffer[i] = SyncedRateAt(mRateBuffer[i]);
}

bool IGenerator::UpdateParameters(const ProcessContext& context)
{
    // Tempo arrives with the context and not as a dirty parameter, so it is handled before the
    // early return.
    if (ValuesDiffer(context.mTempo, mTempo))
    {
        mTempo = context.mTempo;
        mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    }
    if (!mAnyDirty)
        return true;

    if (IsDirty(kMode))
    {
        mMode = static_cast<int>(GetParameterPlain(kMode));
        if (mMode == 2)
            mReferencePosition = 0.0;
    }
    if (IsDirty(kMidiSync))
    {
        mSynced = mParameters[kMidiSync].GetNormalized() >= 0.5f;
        Restart();
    }
    // The factor must be current before UpdateRate runs below, since SyncedRateAt multiplies by
    // it.
    if (IsDirty(kMidiSync) || IsDirty(kRateSyncedType))
    {
        if (mParameters[kMidiSync].GetNormalized() > 0.5f)
            mSyncTypeFactor = kRateTypeFactors[TableIndex(GetParameterPlain(kRateSyncedType), 3)];
        else
            mSyncTypeFactor = 1.0f;
    }
    if (IsDirty(kMidiSync) || IsDirty(kRateUnSynced) || IsDirty(kRateSynced) || IsDirty(kAllRateSynced) ||
        IsDirty(kRateSyncedType))
        UpdateRate();
    if (IsDirty(kPhaseInit))
    {
        // Moves both running phases by the change of start phase, without a restart. The added 1
        // keeps the sum positive for a downward change: going from 90 to 0 degrees gives a delta
        // of 0.75, and a phase of 0.5 becomes Frac(1.25) = 0.25.
        const float phaseInit = GetParameterPlain(kPhaseInit) * 0.0027777778f;
        const float delta = 1.0f + phaseInit - mPhaseInit;
        mFreePhase = Frac(static_cast<float>(mFreePhase) + delta);
        mSyncedPhase = Frac(static_cast<float>(mSyncedPhase) + delta);
        mPhaseInit = phaseInit;
        mPhaseInitDouble = phaseInit;
        mOneMinusPhaseInit = 1.0 - static_cast<double>(phaseInit);
    }
    // Except in mode 2, a gate that changes to a high value starts the clock over. mHeld is
    // cleared so that a finished one-shot can run again.
    if (IsDirty(kGateIn) && GetParameterPlain(kGateIn) > 0.5f && mMode != 2)
    {
        mHeld = false;
        Restart();
    }
    if (IsDirty(kControlRate))
        mControlRate = GetParameterPlain(kControlRate) >= 0.5f;
    if (IsDirty(kSppHardFollow))
        mSppHardFollow = GetParameterPlain(kSppHardFollow) >= 0.5f;
    if (IsDirty(kSwing))
    {
        mSwingOn = mParameters[kSwing].GetNormalized() > 0.0f;
        mSwing = GetParameterPlain(kSwing) * 0.01f;
    }
    return true;
}

double IGenerator::StartPhase(double increment) const
{
    // The clock was placed one step before the start phase; land on it exactly, whatever the rounding
    // of that placement, so that the first step always registers its cycle start.
    double remainder = increment - mStartOffset;
    // With start phase 0, a remainder of about -1e-12 would wrap to just under 1, and the next
    // step would cross the start phase again and count a second cycle. A larger difference is kept
    // and moves the phase.
    if (std::fabs(remainder) <= 1e-9 * (std::fabs(increment) + std::fabs(mStartOffset)))
        remainder = 0.0;
    return Frac(mPhaseInitDouble + 1.0 + remainder);
}

inline bool IGenerator::ProcessBody(const ProcessContext& context)
{
    ProcessContext block = context;
    if (block.mBlockSize > mBlockSize)
        block.mBlockSize = mBlockSize; // never past the buffers sized in InitImpl
    const uint32_t n = block.mBlockSize;
    if (n == 0 || mPhaseBuffer == nullptr)
        return true;
    // At control rate one step stands for the whole block: 64 samples give one step with a
    // stepLength of 64. Increments are multiplied by stepLength, so the clock speed is the same
    // either way.
    const uint32_t steps = mControlRate ? 1u : n;
    const float stepLength = static_cast<float>(n) / static_cast<float>(steps);
    const bool playing = block.mPlaying;

    FillBlock(mTriggerBuffer, steps, 0.0f);

    const bool transportChanged = playing != mWasPlaying;
    if (transportChanged)
    {
        mWasPlaying = playing;
        if (playing && mMode == 2)
            Restart();
    }

    RenderRateBuffer(block);

    // A negative position (a host's count-in) counts as 0.
    const float songPosition = block.mSongPosition > 0.0f ? block.mSongPosition : 0.0f;
    if (ValuesDiffer(songPosition, mLastSongPosition))
    {
        // Handles a song position that moved back, as when a host loops. The jump is measured from
        // where the song would have gone on: from beat 8 to 4 with a block of 0.02 beats it is
        // 4.02. Outside mode 2 the reference moves too, so position minus reference carries on
        // unbroken; in mode 2 it stays, and the synced cycles follow the song.
        if ((!transportChanged || !playing) && songPosition < mLastSongPosition)
        {
            const float jump = static_cast<float>(mBeatsPerSample) * static_cast<float>(n) + mLastSongPosition -
                               songPosition;
            if (!(mMode == 2 && !playing))
                mPrevStepPosition -= jump;
            if (mMode != 2)
                mReferencePosition -= jump;
        }
        mLastSongPosition = songPosition;
    }

    const double stepBeats = static_cast<double>(stepLength) * mBeatsPerSample;
    // When playback starts, the reference moves by the gap between the host position and the
    // stopped clock's next position: expected 3, host at 8, so it moves by 5. The distance to the
    // reference, and with it the synced cycle, is unchanged.
    if (transportChanged && mMode != 2)
    {
        if (playing)
            mReferencePosition += mLastSongPosition - (stepBeats + mPrevStepPosition);
        mPrevStepPosition = mLastSongPosition - stepBeats;
    }

    // While playing, each block starts from the host's position; when stopped, the clock runs on
    // from its last step.
    const double firstPosition = playing ? static_cast<double>(mLastSongPosition) : mPrevStepPosition + stepBeats;

    float keyboard = 1.0f;
    if (mParameters[kKbTracking].GetNormalized() > 0.5f)
        keyboard = KeyboardTrackingFactor(GetParameterPlain(kKbTrackingAmount), GetParameterPlain(kKbTrackingFreq),
                                          mSynced);
    const double k = keyboard;
    const double phaseInit = mPhaseInitDouble;

    if (mResyncPending)
    {
        mLastRate = mRateBuffer[0];
        const double swing = mSwingOn ? 0.5 / static_cast<double>(mSwing) : 1.0;
        const double r0 = mRateBuffer[0];
        if (!mSynced)
        {
            if (!(mMode == 2 && playing && !transportChanged))
            {
                if (mHeld && mMode == 0)
                {
                    // Parks a finished one-shot just before its start phase, where the cycle ends:
                    // start phase 0.25 gives 0.249999.
                    mFreePhase = Frac(phaseInit + 0.999999);
                }
                else
                {
                    // One step back from the start phase: 2 Hz at a sample rate of 48000 with a
                    // stepLength of 480 gives 0.02 cycles. The phase may be negative here;
                    // StartPhase replaces it on the first step.
                    mStartOffset = r0 / mSampleRate * stepLength * k * swing;
                    mFreePhase = phaseInit - mStartOffset;
                    mStartPending = true;
                }
            }
        }
        else if (mMode == 2 && playing)
        {
            // Cycles count from song position 0, so the phase comes from the position: a
            // quarter-note rate gives 0.25 / 0.25 = 1 cycle per beat, and beat 5.5 belongs at
            // phase 0.5. One step is taken off because the loop adds it back.
            mReferencePosition = 0.0;
            mPrevStepPosition = firstPosition - stepBeats * k;
            mSyncedPhase = Frac(0.25 / r0 * k * firstPosition + phaseInit) -
                           mBeatsPerSample * k * swing * stepLength * (0.25 / r0);
        }
        else
        {
            // Cycles count from the current position, unless hard follow ties them to song
            // position 0. In the first case the previous position lies before the reference, so
            // the cycle number goes from -1 to 0 and the first step triggers.
            mReferencePosition = (mSppHardFollow && playing) ? 0.0 : firstPosition;
            mPrevStepPosition = firstPosition - stepBeats * k;
            if (mHeld && mMode == 0)
            {
                mSyncedPhase = Frac(phaseInit + 0.999999);
            }
            else
            {
                mStartOffset = mBeatsPerSample * k * swing * stepLength * (0.25 / r0);
                mSyncedPhase = phaseInit - mStartOffset;
                // Synced mode 0 finds cycle starts by phase and needs the forced start; the other
                // modes compare cycle numbers taken from positions.
                mStartPending = mMode == 0;
            }
        }
        mResyncPending = false;
    }

    // The clock's states in locals for the loop: the buffers' stores may alias the members, which kept them in
    // memory on every step's chain. The same operations in the same order.
    double position = firstPosition;
    double freePhase = mFreePhase;
    double shiftedFreePhase = freePhase + 1.0;
    double syncedPhase = mSyncedPhase;
    double prevStepPosition = mPrevStepPosition;
    float cycleCount = mCycleCount;
    float lastRate = mLastRate;
    bool held = mHeld;
    bool startPending = mStartPending;
    const bool synced = mSynced;
    const int mode = mMode;
    const bool swingOn = mSwingOn;
    const float swing = mSwing;
    const bool sppHardFollow = mSppHardFollow;
    const double referencePosition = mReferencePosition;
    const double beatsPerSample = mBeatsPerSample;
    const double sampleRate = mSampleRate;
    const double oneMinusPhaseInit = mOneMinusPhaseInit;
    const float* rates = mRateBuffer;
    float* phases = mPhaseBuffer;
    float* triggers = mTriggerBuffer;
    float* cycles = mCycleBuffer;
    // Each rate's increments, computed when the rate changes (compared by bits); the same values.
    bool syncedRateKnown = false;
    uint32_t syncedRateBits = 0;
    double perQuarter = 0.0;
    double syncedIncrement = 0.0;
    bool lastCycleKnown = false;
    double previousCycle = 0.0;
    bool freeRateKnown = false;
    uint32_t freeRateBits = 0;
    double freeIncrement = 0.0;
    for (uint32_t i = 0; i < steps; ++i)
    {
        if (mode == 0 && held)
        {
            phases[i] = ClampPhase(synced ? syncedPhase : freePhase);
            cycles[i] = 0.0f;
        }
        else if (synced && mode == 0)
        {
            const double increment = (0.25 / rates[i]) * k * stepLength * beatsPerSample;
            // Measured from the start phase, plus 1, so that truncation changes where the start
            // phase is crossed: with start 0.25, phase 0.24 and increment 0.02, the value goes
            // from 0.99 to 1.01 and a cycle starts.
            const double before = syncedPhase - phaseInit + 1.0;
            if (startPending || std::trunc(before) != std::trunc(before + increment))
            {
                triggers[i] = 1.0f;
                cycleCount += 1.0f;
                cycles[i] = cycleCount;
                // The count starts at -1, so the first cycle start gives 0 and lets the shot run,
                // and the second gives 1 and ends it. The trigger just written is then taken back,
                // as the end is not a new cycle.
                if (cycleCount > 0.0f)
                    held = true;
            }
            if (held)
            {
                syncedPhase = Frac(phaseInit + 0.999999);
                triggers[i] = 0.0f;
                cycles[i] = 0.0f;
            }
            else if (startPending)
            {
                syncedPhase = StartPhase(increment);
            }
            else
            {
                syncedPhase = FracOfStep(syncedPhase + increment);
            }
            phases[i] = ClampPhase(syncedPhase);
        }
        else if (synced)
        {
            const uint32_t bits = std::bit_cast<uint32_t>(rates[i]);
            // A new rate changes the scale of the cycle number, so the cached cycle can no longer
            // be compared and is worked out again from the previous position.
            if (!syncedRateKnown || bits != syncedRateBits)
            {
                syncedRateBits = bits;
                syncedRateKnown = true;
                perQuarter = 0.25 / rates[i] * k;
                syncedIncrement = (0.25 / rates[i]) * k * stepLength * beatsPerSample;
                lastCycleKnown = false;
            }
            // Cycles since the reference: 3 beats at a half-note rate, 0.25 / 0.5 = 0.5 per beat,
            // give 1.5, which is cycle 1 at phase 0.5.
            double a = (position - referencePosition) * perQuarter;
            if (swingOn)
                a = SwingWarp(a, swing);
            // At the same rate the step before's position is the last step's a, so its floor is the last cycle.
            double cycleBefore = previousCycle;
            if (!lastCycleKnown)
            {
                double b = (prevStepPosition - referencePosition) * perQuarter;
                if (swingOn)
                    b = SwingWarp(b, swing);
                cycleBefore = std::floor(b);
            }
            const double cycle = std::floor(a);
            previousCycle = cycle;
            lastCycleKnown = true;
            cycles[i] = static_cast<float>(cycle);
            // A change in either direction counts, so a backward jump can trigger too. Taking the
            // phase from the position here drops the rounding error added up over the last cycle.
            if (cycleBefore != cycle)
            {
                triggers[i] = 1.0f;
                syncedPhase = Frac(phaseInit + a);
                if (cycle > 0.0)
                    held = true;
            }
            else if (sppHardFollow && mode == 2)
            {
                syncedPhase = Frac(phaseInit + a);
            }
            else
            {
                double increment = syncedIncrement;
                if (swingOn)
                    increment /= SwingDivisor(static_cast<float>(cycle), swing);
                syncedPhase = FracOfStep(syncedPhase + increment);
            }
            phases[i] = ClampPhase(syncedPhase);
        }
        else
        {
            const uint32_t bits = std::bit_cast<uint32_t>(lastRate);
            if (!freeRateKnown || bits != freeRateBits)
            {
                freeRateBits = bits;
                freeRateKnown = true;
                // The free clock advances by the rate of the step before, since lastRate takes the
                // current entry at the end of the step. After a resync it begins with the first
                // entry.
                freeIncrement = static_cast<double>(lastRate) / sampleRate * stepLength * k;
            }
            double increment = freeIncrement;
            if (swingOn)
                increment /= SwingDivisor(cycleCount, swing);
            const double before = oneMinusPhaseInit + freePhase;
            if (startPending || std::trunc(before) != std::trunc(before + increment))
            {
                triggers[i] = 1.0f;
                cycleCount += 1.0f;
                if (cycleCount > 0.0f)
                    held = true;
            }
            if (mode == 0 && held)
            {
                freePhase = Frac(phaseInit + 0.999999);
                // shiftedFreePhase must stay at freePhase + 1 when the phase is set directly,
                // because FreeRunningStep works on the pair.
                shiftedFreePhase = freePhase + 1.0;
                triggers[i] = 0.0f;
            }
            else if (startPending)
            {
                freePhase = StartPhase(increment);
                shiftedFreePhase = freePhase + 1.0;
            }
            else
            {
                FreeRunningStep(freePhase, shiftedFreePhase, increment);
            }
            cycles[i] = cycleCount;
            lastRate = rates[i];
            phases[i] = ClampPhase(freePhase);
        }
        startPending = false;
        prevStepPosition = position;
        position += beatsPerSample;
    }
    // The state goes back into the members before Generate, so that a subclass reads this block's
    // values.
    mFreePhase = freePhase;
    mSyncedPhase = syncedPhase;
    mPrevStepPosition = prevStepPosition;
    mCycleCount = cycleCount;
    mLastRate = lastRate;
    mHeld = held;
    mStartPending = startPending;

    ProcessContext stepContext = block;
    stepContext.mBlockSize = steps;
    return Generate(stepContext);
}

bool IGenerator::Process(const ProcessContext& context)
{
    if (dsp::cpu::UseWideKernels())
        return ProcessWide(context);
    return ProcessBaseline(context);
}

bool IGenerator::ProcessBaseline(const ProcessContext& context)
{
    return ProcessBody(context);
}

ZORVEK_WIDE_KERNEL bool IGenerator::ProcessWide(const ProcessContext& context)
{
    return ProcessBody(context);
}
} // namespace dsp
