/*
 * Turns held keys into a stream of MIDI notes, either as an arpeggio over the keys (mode 1) or as
 * a step pattern played from the most recent key (mode 2); mode 0 passes the keys through.
 * UpdateParameters turns changed parameters into cached step values, lane settings and pending
 * flags. Process then handles the flags and key events, runs the inner clock, moves the lanes by
 * the ticks of the block and starts or ends notes. Keys go from mPhysical (pressed) and mLatched
 * (kept for playing) into mPool (latched keys repeated over octaves), and started notes wait in
 * mSounding for their gate to end. Code without access to the MIDI output, such as ResetPositions,
 * only sets a flag that the next Process call acts on.
 */
#include "engine/voice/ArpSeq.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/NoteValueTables.h"

#include <cmath>
#include <utility>

namespace Processor
{
using namespace dsp::parameters;

namespace
{
using dsp::ModuleParameter;

// The C++ remainder takes the sign of the dividend, so a negative one is lifted by n: -1 with n =
// 16 gives -1 and then 15. For a positive n the result lies in 0..n-1, which lets lanes step
// backward past 0.
int64_t Modulo(int64_t value, int64_t n)
{
    if (n <= 0)
        return 0;
    const int64_t r = value % n;
    return r < 0 ? r + n : r;
}

// Integer part of a float kept inside [-limit, limit]; NaN gives 0.
int64_t SafeTrunc(float value, int64_t limit = 1000000)
{
    // NaN is the one value that differs from itself. It has to be caught before the cast below,
    // because converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    const double v = std::trunc(static_cast<double>(value));
    // The limits are compared as doubles before the cast, since converting an out-of-range value
    // to an integer is undefined as well.
    if (v > static_cast<double>(limit))
        return limit;
    if (v < -static_cast<double>(limit))
        return -limit;
    return static_cast<int64_t>(v);
}

// The low four bits of the channel are merged into the status byte, so 0x90 on channel 3 becomes
// 0x93. Without an output queue the message is dropped, while callers still update their note
// lists.
void PushNote(dsp::MIDIEventQueue* out, uint8_t status, uint8_t channel, uint8_t note, uint8_t velocity)
{
    if (out != nullptr)
        out->PushMessage(0, static_cast<uint8_t>(status | (channel & 0x0F)), note, velocity);
}
} // namespace

// The order of the entries is a contract: the rest of the class reaches them by index constants,
// with step or lane numbers added to the first entry of a run. An entry added or moved here needs
// the same change in those constants and in kParameterCount. The clock's parameters come first in
// the shared numbering and are left out of this list.
template <uint32_t N>
std::vector<ModuleParameter> ArpSeq<N>::BuildParameters()
{
    std::vector<ModuleParameter> p;
    p.reserve(kParameterCount - kClockParameterCount);
    p.push_back(Stepped("ArpSeqMode", 3));
    p.push_back(Stepped("ArpMode", 7));
    p.push_back(Stepped("PlayMode", 3));
    p.push_back(Stepped("PlaybackMode", 4));
    p.push_back(Stepped("AllowDuplicatedNotes", 2, 0.0f, 1.0f));
    p.push_back(Identity("GateClockOut"));
    p.push_back(Identity("GateStartOut"));
    p.push_back(Stepped("Hold", 2));
    p.push_back(Stepped("PitchScale", kScaleCount));
    p.push_back(Identity("PitchScaleTranspose"));
    // 4096 steps cover each 12-bit mask from 0 to 4095; HandleScaleParameters hands the value to
    // the quantizer as a mask.
    p.push_back(Stepped("UserScale", 4096));
    // Six steps, read as 0..5 and stored as weights 1..6.
    for (uint32_t k = 1; k <= 12; ++k)
        p.push_back(Stepped(Numbered("UserScaleWeight", k), 6));
    p.push_back(Identity("VelocityAmount", 1.0f));
    p.push_back(Stepped("PolyRhythm", 2));
    p.push_back(Stepped("Realign", 17, 0.0f, 16.0f));
    p.push_back(Identity("RealignFeedback"));
    for (uint32_t k = 1; k <= kLaneCount; ++k)
        p.push_back(Stepped(Numbered("SeqLength", k), N, 1.0f, static_cast<float>(N)));
    for (uint32_t k = 1; k <= kLaneCount; ++k)
        p.push_back(Identity(Numbered("UpdateGUI", k)));
    p.push_back(Stepped("RandomizeRate", 9));
    p.push_back(Stepped("RandomizeMode", 2));
    p.push_back(Identity("RandomFeedback"));
    for (uint32_t k = 1; k <= kLaneCount; ++k)
        p.push_back(Stepped(Numbered("ClockDivider", k), 16, 1.0f, 1.0f));
    for (uint32_t k = 1; k <= kLaneCount; ++k)
        p.push_back(Stepped(Numbered("CurrentStep", k), N));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Stepped(Numbered("Pitch", k), 12));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("PitchDev", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("Octave", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("OctaveDev", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Stepped(Numbered("Velocity", k), 127, 1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("VelocityDev", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Identity(Numbered("TrigProba", k), 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("TrigProbaDev", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Exponential(Numbered("GateLength", k), 0.05f, 4.0f, 2.2998f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("GateLengthDev", k), -1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Identity(Numbered("Slide", k)));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Linear(Numbered("SlideDev", k), -1.0f, 1.0f));
    p.push_back(Stepped("OctaveRepeat", 4, 1.0f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Identity(Numbered("ColumnLocked", k)));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Identity(Numbered("Chord", k)));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Identity(Numbered("State", k)));
    p.push_back(Identity("Density"));
    p.push_back(Linear("Spread", 0.025f, 1.0f));
    for (uint32_t k = 1; k <= N; ++k)
        p.push_back(Stepped(Numbered("Vibrato", k), 2));
    p.push_back(Stepped("TransposeUp", 2));
    p.push_back(Stepped("TransposeDown", 2));
    for (const char* name : {"ClearSeq", "Generate", "RandomizePitch", "RandomizeOctave", "RandomizeSlide",
                             "RandomizeAccent", "RandomizeVibrato", "RandomizeOctaveAmount", "RandomizeSlideAmount",
                             "RandomizeAccentAmount", "RandomizeVibratoAmount"})
        p.push_back(Identity(name));
    return p;
}

template <uint32_t N>
ArpSeq<N>::ArpSeq(std::string name) : ArpSeq(std::move(name), dsp::ClockSeed())
{
}

template <uint32_t N>
ArpSeq<N>::ArpSeq(std::string name, uint32_t seed)
    : dsp::ModuleContainer<ArpSeqPhaseHelper>(std::move(name), 2, 0, BuildParameters())
{
    static_assert(N >= 1 && N <= 64, "lane positions are published as steps of at most 64");
    SetRandomState(seed);
    Clock().SetSyncRateTable(dsp::ArpSyncRateNoteValues, {});
    // The step order starts as the identity, so it is a valid permutation before the first
    // UpdateStepOrder call.
    for (uint32_t i = 0; i < N; ++i)
        mStepOrdering.mStepOrder[i] = i;
    mUserWeights.fill(1);
}

template <uint32_t N>
ArpSeq<N>::~ArpSeq() = default;

// Indices below kClockParameterCount belong to the inner clock and the others to this module,
// shifted down by that count. The normalized value is clamped before conversion, so the result
// stays in the parameter's range even if modulation pushed it outside. An index past the end reads
// as 0.
template <uint32_t N>
float ArpSeq<N>::ClampedPlain(uint32_t index)
{
    if (index < kClockParameterCount)
    {
        ModuleParameter& parameter = Clock().Parameter(index);
        return parameter.NormalizedToPlain(dsp::ClampNormalized(parameter.GetNormalized()));
    }
    const uint32_t own = index - kClockParameterCount;
    if (own >= GetOwnParameterCount())
        return 0.0f;
    ModuleParameter& parameter = OwnParameter(own);
    return parameter.NormalizedToPlain(dsp::ClampNormalized(parameter.GetNormalized()));
}

template <uint32_t N>
int32_t ArpSeq<N>::PlainInt(uint32_t index, int32_t low, int32_t high)
{
    const float v = Plain(index);
    // The comparison is negated so that NaN, for which each comparison is false, also ends up at
    // the low limit. Values between the limits lose their fraction: 2.9 gives 2.
    if (!(v >= static_cast<float>(low)))
        return low;
    if (v >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(v);
}

template <uint32_t N>
int64_t ArpSeq<N>::LaneLength(uint32_t lane)
{
    // Without polyrhythm the lanes share the length of lane 1. The lower limit of 1 matters
    // because the result is used as a divisor.
    const uint32_t source = PolyRhythmOn() ? lane : 0u;
    return PlainInt(kSeqLength1 + source, 1, static_cast<int32_t>(N));
}

// Number of positions lane 1 runs through in arpeggio mode. With four pool notes, mode 4 goes up
// and down without repeating the ends (0 1 2 3 2 1, six positions), and mode 5 repeats them (0 1 2
// 3 3 2 1 0, eight). A single note in mode 4 would give 2 * 1 - 2 = 0, hence the special case; an
// empty pool also gives 1, so the length is never zero.
template <uint32_t N>
int64_t ArpSeq<N>::ArpLength()
{
    const int64_t p = mPool.Count();
    if (p <= 0)
        return 1;
    if (mArpMode == 4)
        return p == 1 ? 1 : 2 * p - 2;
    if (mArpMode == 5)
        return 2 * p;
    return p;
}

template <uint32_t N>
void ArpSeq<N>::ResetImpl(bool)
{
    ResetPositions();
    // Note-offs need the MIDI output, which is not available here, so the lists stay as they are
    // until Process sends the messages and clears them.
    if (!mPhysical.Empty() || !mLatched.Empty() || !mSounding.Empty())
        mResetPending = true;
    mKeyOrderCounter = 0;
}

// Parks the lanes just before their first step, so that the next tick lands on it. Forward with 16
// steps, a lane waits at 15 and the tick gives 16, wrapped to 0; backward it waits at 16 and the
// tick gives 15.
template <uint32_t N>
void ArpSeq<N>::ResetPositions()
{
    Clock().SetParameter(ArpSeqPhaseHelper::kGateIn, 0.0f);
    Clock().SetParameter(ArpSeqPhaseHelper::kGateIn, 1.0f);
    mReleaseSounding = true;
    const bool arp = mMode == 1;
    const bool backward = PlainInt(kPlaybackMode, 0, 3) == 1;
    for (uint32_t k = 0; k < kLaneCount; ++k)
    {
        Lane& lane = mLanes[k];
        const int64_t n = LaneLength(k);
        // NoteOn calls this before it adds the first key, so the count is 0 and the position -1;
        // the first forward tick then reaches note 0.
        if (k == 0 && arp)
            lane.mPosition = static_cast<int64_t>(mLatched.Count()) - 1;
        else if (backward)
            lane.mPosition = n;
        else
            lane.mPosition = n - 1;
        lane.mPrevious = lane.mPosition;
        lane.mForward = true;
        // Makes ping-pong playback wrap from the parked last step to step 0 once, instead of
        // turning around there.
        lane.mBounce = true;
        // One tick short of a full step, so the first tick moves the lane whatever its divider is.
        lane.mTickCounter = Divider(k) - 1;
    }
    // Both counters stand one tick before their period, so the first tick completes it: a period
    // of 32 starts at 31. This realigns the lanes (with polyrhythm on) and refreshes the step
    // caches at the start of a pattern.
    mRealignCounter = mRealignPeriod > 0 ? mRealignPeriod - 1 : 0;
    mRefreshCounter = mRefreshPeriod > 0 ? mRefreshPeriod - 1 : 0;
    mPhase = 0.0f;
    mLastGate = 0.0f;
    mTotalTicks = 0;
    mStartPending = true;
}

// Works in two stages: the entered pitch is reduced to a position in the current scale, and the
// played pitch is looked up from that position. After a scale change HandleScaleParameters has
// already set the raw pitch and position, so scaleHandled skips the first stage and the
// write-back.
template <uint32_t N>
void ArpSeq<N>::RefreshPitchCache(uint32_t step, bool scaleHandled)
{
    const uint32_t index = kPitch1 + step;
    // A 12 (above the octave) plays, and is written back, as the scale's highest pitch class; a later edit of
    // the step is read again like any other.
    if (!scaleHandled && Dirty(index))
    {
        mRawPitch[step] = static_cast<float>(SafeTrunc(Plain(index)));
        mPitchPosition[step] = mQuantizer.Position(mQuantizer.Clamp(mQuantizer.Quantize(mRawPitch[step])));
    }
    mPlayedPitch[step] = mQuantizer.Clamp(mQuantizer.Quantize(mQuantizer.PitchAt(mPitchPosition[step])));
    // The step shows what it plays: a pitch moved by the quantizer is written back to the
    // parameter. While Suppressed() holds, the parameter keeps the entered value.
    if (!scaleHandled && !Suppressed() && dsp::ValuesDiffer(mPlayedPitch[step], mRawPitch[step]))
    {
        SetParameterPlain(index, mPlayedPitch[step]);
        Announce(step, kPitch1);
    }
}

template <uint32_t N>
void ArpSeq<N>::RefreshAllCaches()
{
    for (uint32_t s = 0; s < N; ++s)
    {
        RefreshPitchCache(s, false);
        RefreshValueCache(kOctave1, mOctaveCache, s);
        RefreshValueCache(kVelocity1, mVelocityCache, s);
        RefreshValueCache(kGateLength1, mGateCache, s);
        RefreshValueCache(kSlide1, mSlideCache, s);
    }
}

// The user scale has its own stored weights, which survive a visit to another scale. The caller
// must pass an index within the scale table.
template <uint32_t N>
std::array<int32_t, 12> ArpSeq<N>::ScaleWeights(uint32_t scale) const
{
    if (scale == kUserScaleIndex)
        return mUserWeights;
    std::array<int32_t, 12> weights {};
    for (uint32_t i = 0; i < 12; ++i)
        weights[i] = kScaleTable[scale].mWeights[i];
    return weights;
}

// Weight edits come first, then a change of scale or user mask, which reloads the weights of the
// chosen scale. In the normal case existing steps are converted under the conversion mask and
// written back before the working mask is built; when suppressed, only the cached positions are
// computed, under the working mask. Each Build is followed by ApplyWeights.
template <uint32_t N>
void ArpSeq<N>::HandleScaleParameters(bool& scaleHandled)
{
    const bool suppressed = Suppressed();
    bool weightsDirty = false;
    for (uint32_t k = 0; k < 12; ++k)
    {
        if (!Dirty(kUserScaleWeight1 + k))
            continue;
        const int32_t weight = PlainInt(kUserScaleWeight1 + k, 0, 5) + 1;
        // The edit is kept for the user scale and also applied to the quantizer at once, whichever
        // scale is in use.
        mUserWeights[k] = weight;
        std::array<int32_t, 12> weights = mQuantizer.GetWeights();
        weights[k] = weight;
        mQuantizer.SetWeights(weights);
        weightsDirty = true;
    }
    if (weightsDirty)
    {
        mWeightsChanged = true;
        if (!suppressed)
            UpdateStepOrder();
    }

    if (Dirty(kPitchScale) || Dirty(kUserScale))
    {
        const uint32_t scale = static_cast<uint32_t>(PlainInt(kPitchScale, 0, static_cast<int32_t>(kUserScaleIndex)));
        uint32_t conversion = kScaleTable[scale].mConversionMask;
        uint32_t working = kScaleTable[scale].mWorkingMask;
        // The user scale has a single mask, so conversion and playing use the same notes.
        if (scale == kUserScaleIndex)
            conversion = working = static_cast<uint32_t>(PlainInt(kUserScale, 0, 4095));
        mQuantizer.SetWeights(ScaleWeights(scale));
        if (suppressed)
        {
            mQuantizer.Build(working);
            mQuantizer.ApplyWeights();
            for (uint32_t s = 0; s < N; ++s)
            {
                if (Dirty(kPitch1 + s))
                    mRawPitch[s] = static_cast<float>(SafeTrunc(Plain(kPitch1 + s)));
                mPitchPosition[s] = mQuantizer.Position(mQuantizer.Clamp(mQuantizer.Quantize(mRawPitch[s])));
            }
        }
        else
        {
            mQuantizer.Build(conversion);
            mQuantizer.ApplyWeights();
            for (uint32_t s = 0; s < N; ++s)
            {
                // A pitch edited together with the scale has to be read here, because
                // RefreshPitchCache no longer reads the parameter once scaleHandled is set.
                if (Dirty(kPitch1 + s))
                    mRawPitch[s] = static_cast<float>(SafeTrunc(Plain(kPitch1 + s)));
                const float q = mQuantizer.Clamp(mQuantizer.Quantize(mRawPitch[s]));
                // The position is taken under the conversion mask and not recomputed after the
                // rebuild below, so RefreshPitchCache looks up the same position in the working
                // scale.
                mPitchPosition[s] = mQuantizer.Position(q);
                // The converted pitch is the step's pitch from now on.
                mRawPitch[s] = q;
                SetParameterPlain(kPitch1 + s, q);
                Announce(s, kPitch1);
            }
            mQuantizer.Build(working);
            mQuantizer.ApplyWeights();
            UpdateStepOrder();
        }
        scaleHandled = true;
    }
    else if (weightsDirty)
    {
        mQuantizer.ApplyWeights();
        for (uint32_t s = 0; s < N; ++s)
            mPitchPosition[s] = mQuantizer.Position(mQuantizer.Clamp(mQuantizer.Quantize(mRawPitch[s])));
        UpdateStepOrder();
    }
}

// The order of the blocks matters: the scale has to be settled before the step loop, which relies
// on scaleHandled and mWeightsChanged, and the mode is set before anything that depends on it. An
// active input 1 forces a refresh of the pitches even when no parameter has changed.
template <uint32_t N>
bool ArpSeq<N>::UpdateParameters(const dsp::ProcessContext& context)
{
    const bool inputActive = context.ActiveInput(1) != nullptr;
    if (!IsAnyOwnDirty() && !inputActive)
        return true;
    const bool suppressed = Suppressed();

    // Pattern length.
    if (Dirty(kSeqLength1))
    {
        UpdateGateDensity();
        if (!suppressed)
            FillRandomPitches(true);
        UpdateStepOrder();
    }

    // Mode.
    if (Dirty(kArpSeqMode))
    {
        const int mode = PlainInt(kArpSeqMode, 0, 2);
        // mMode still holds the old mode here. Switching off with latched keys makes Process sound
        // them directly; switching on from mode 0 makes it end the notes that were passed through.
        // A change between modes 1 and 2 needs neither.
        if (mode == 0)
            mJustSwitchedOffWithKeys = !mLatched.Empty();
        else if (mMode == 0)
            mJustSwitchedOn = true;
        mMode = mode;
        ResetPositions();
    }
    if (Dirty(kArpMode))
        mArpMode = PlainInt(kArpMode, 0, 6);
    if (Dirty(kPlayMode))
        mPlayMode = PlainInt(kPlayMode, 0, 2);
    if (Dirty(kHold))
    {
        mLatching = Plain(kHold) >= 0.5f;
        // Process then drops the latched keys that are no longer pressed.
        if (!mLatching)
            mReleaseLatched = true;
    }

    if (Dirty(kPolyRhythm))
    {
        const bool poly = PolyRhythmOn();
        // The lanes continue from the published steps: each from its own when polyrhythm is on,
        // and from that of lane 1 when it is off.
        for (uint32_t k = 0; k < kLaneCount; ++k)
            mLanes[k].mPosition = PlainInt(kCurrentStep1 + (poly ? k : 0u), 0, static_cast<int32_t>(N) - 1);
    }
    // Counted in clock ticks: a setting of 2 realigns every 32 ticks, and 0 turns it off.
    if (Dirty(kRealign))
        mRealignPeriod = 16u * static_cast<uint32_t>(PlainInt(kRealign, 0, 16));

    // Transposition.
    if (!suppressed)
    {
        // The level is tested too, so pressing the button transposes and releasing it does not.
        if (Dirty(kTransposeUp) && Plain(kTransposeUp) > 0.5f)
            Transpose(true);
        if (Dirty(kTransposeDown) && Plain(kTransposeDown) > 0.5f)
            Transpose(false);
    }

    // Scale weights, scale choice and conversion of the existing steps.
    bool scaleHandled = false;
    HandleScaleParameters(scaleHandled);

    // Generators: any change of a button runs it.
    if (!suppressed)
    {
        constexpr std::pair<uint32_t, int> generators[] = {
            {kGenerate, kGenerateAll},           {kRandomizePitch, kGeneratePitch},
            {kRandomizeOctave, kGenerateOctave}, {kRandomizeSlide, kGenerateSlide},
            {kRandomizeAccent, kGenerateAccent}, {kRandomizeVibrato, kGenerateVibrato}};
        for (const auto& [index, mode] : generators)
            if (Dirty(index))
                GeneratePattern(mode, false);
    }

    // Step caches.
    const bool refreshAllPitches = inputActive || mWeightsChanged || scaleHandled;
    bool pitchChanged = false;
    bool valueChanged = false;
    bool stateChanged = false;
    for (uint32_t s = 0; s < N; ++s)
    {
        const bool pitchDirty = Dirty(kPitch1 + s);
        pitchChanged = pitchChanged || pitchDirty;
        if (refreshAllPitches || pitchDirty || Dirty(kPitchDev1 + s))
            RefreshPitchCache(s, scaleHandled);
        if (Dirty(kOctave1 + s) || Dirty(kOctaveDev1 + s))
            RefreshValueCache(kOctave1, mOctaveCache, s);
        if (Dirty(kVelocity1 + s) || Dirty(kVelocityDev1 + s))
        {
            RefreshValueCache(kVelocity1, mVelocityCache, s);
            // Only an edit of the base value leads to a new step order; a change of the deviation
            // just refreshes the cache.
            valueChanged = valueChanged || Dirty(kVelocity1 + s);
        }
        if (Dirty(kGateLength1 + s) || Dirty(kGateLengthDev1 + s))
            RefreshValueCache(kGateLength1, mGateCache, s);
        if (Dirty(kSlide1 + s) || Dirty(kSlideDev1 + s))
        {
            RefreshValueCache(kSlide1, mSlideCache, s);
            valueChanged = valueChanged || Dirty(kSlide1 + s);
        }
        stateChanged = stateChanged || Dirty(kState1 + s);
    }
    mWeightsChanged = false;
    if (stateChanged && !suppressed)
    {
        if (mFillPending)
        {
            FillRandomPitches(true);
            mFillPending = false;
        }
        UpdateGateDensity();
    }
    if (pitchChanged || valueChanged || stateChanged)
        UpdateStepOrder();

    // Clock dividers.
    for (uint32_t k = 0; k < kLaneCount; ++k)
    {
        if (!Dirty(kClockDivider1 + k))
            continue;
        const int64_t divider = Divider(k);
        // Places the lane where a forward run with this divider would be since tick 0: 37 ticks
        // with divider 4 give position 9 and 1 tick left over. The position can exceed the lane
        // length until AdvanceLanes wraps it.
        mLanes[k].mPosition = mTotalTicks / divider;
        mLanes[k].mTickCounter = mTotalTicks % divider;
        if (k == 3)
            mLane4DividerIsOne = divider == 1;
    }

    if (Dirty(kRandomizeRate))
    {
        // Period of the cache refresh: the chosen rate in units of 64 clock ticks.
        const std::vector<float>& rates = dsp::ArpRateNoteValues;
        const int32_t last = static_cast<int32_t>(rates.size()) - 1;
        // The product loses its fraction, so a rate of 0.25 gives 16 ticks. An empty table gives
        // 0, which turns the refresh off.
        mRefreshPeriod = rates.empty() ? 0u
                                       : static_cast<uint32_t>(
                                             rates[static_cast<uint32_t>(PlainInt(kRandomizeRate, 0, last))] * 64.0f);
    }
    if (Dirty(kOctaveRepeat))
        RebuildPool();

    if (Dirty(kDensity) && !suppressed)
    {
        // The flag swallows one density change and is then cleared.
        if (mSkipDensity)
            mSkipDensity = false;
        else
            ApplyDensity(false);
    }

    if (Dirty(kClearSeq) && !suppressed && Normalized(kClearSeq) == 1.0f)
        ClearSequence();
    return true;
}

// Has to follow each change of mLatched, because ArpLength and ArpNoteAt read only the pool. Keys
// 60 and 64 with two repeats give 60 64 72 76.
template <uint32_t N>
void ArpSeq<N>::RebuildPool()
{
    mPool.Clear();
    const int32_t repeats = PlainInt(kOctaveRepeat, 1, 4);
    for (int32_t r = 0; r < repeats; ++r)
        for (uint32_t i = 0; i < mLatched.Count(); ++i)
        {
            ArpNote entry = mLatched[i];
            // The largest sum, 127 + 36 = 163, fits in eight bits. A note above 127 still takes up
            // a position in the pool, and PlayStep stays silent there unless the octave lane
            // brings it back into range.
            entry.mNote = static_cast<uint8_t>(entry.mNote + 12 * r);
            mPool.Add(entry);
        }
}

// Records a key in both lists under one order number, which later ties the press to its release.
// With the mode off the key is also sent straight to the output.
template <uint32_t N>
void ArpSeq<N>::NoteOn(uint8_t note, uint8_t velocity, uint8_t channel, dsp::MIDIEventQueue* out)
{
    if (mPhysical.Empty() && mLatched.Empty())
        mKeyOrderCounter = 0;
    const bool modeOn = mMode != 0;
    // With hold on, the first key pressed after all were released replaces the latched ones.
    // Process does the removal after the key events and keeps this key, as it is in mPhysical by
    // then.
    if (mLatching && modeOn && mPhysical.Empty())
        mReleaseLatched = true;
    if (modeOn)
    {
        // The first key restarts the pattern. A further key in sequencer mode only asks for a
        // realign, which waits for the next tick; in play mode 1 the pattern runs on.
        if (mLatched.Empty())
            ResetPositions();
        else if (mMode == 2 && mPlayMode != 1)
            mRealignPending = true;
    }
    else
    {
        PushNote(out, 0x90, channel, note, velocity);
    }
    ++mKeyOrderCounter;
    const ArpNote key {note, velocity, channel, mKeyOrderCounter, 0.0f};
    const int32_t latched = mLatched.Find(note, channel);
    if (Plain(kAllowDuplicatedNotes) <= 0.5f && latched >= 0)
    {
        mLatched[static_cast<uint32_t>(latched)].mVelocity = velocity;
        // The entry takes over the new order number, so that it matches the press stored in
        // mPhysical below. Otherwise the release code would not recognise the key as held.
        mLatched[static_cast<uint32_t>(latched)].mOrder = mKeyOrderCounter;
    }
    else
    {
        mLatched.Add(key);
    }
    mPhysical.Add(key);
    RebuildPool();
}

template <uint32_t N>
void ArpSeq<N>::NoteOff(uint8_t note, uint8_t channel, dsp::MIDIEventQueue* out)
{
    const int32_t physical = mPhysical.Find(note, channel);
    if (physical < 0)
    {
        // The key is unknown, for example because a reset cleared the lists. Its note-off is
        // passed on so that a directly played note can still end.
        if (!mLatching && mMode == 0)
            PushNote(out, 0x80, channel, note, 0);
        return;
    }
    const uint32_t order = mPhysical[static_cast<uint32_t>(physical)].mOrder;
    mPhysical.RemoveAt(static_cast<uint32_t>(physical));
    // Hold keeps the key latched, and with the mode off its note sounds on until hold ends.
    if (mLatching)
        return;
    // Searching by order number pairs each release with its own press. If the same key was pressed
    // twice and duplicates are off, the first release finds the older number, leaves the latched
    // entry alone, and the second one removes it.
    const int32_t latched = mLatched.Find(note, channel, order);
    if (latched >= 0)
        mLatched.RemoveAt(static_cast<uint32_t>(latched));
    RebuildPool();
    if (mMode == 0)
        PushNote(out, 0x80, channel, note, 0);
}

template <uint32_t N>
void ArpSeq<N>::HandleKeyEvents(const dsp::ProcessContext& context)
{
    if (context.mMidiInput == nullptr)
        return;
    for (const dsp::MIDIQueueEntry& entry : *context.mMidiInput)
    {
        if (entry.mKind != dsp::MIDIQueueEntry::kKindMidiMessage)
            continue;
        const dsp::MIDIEvent& event = entry.mEvent;
        // Only note-off (0x80..0x8F) and note-on (0x90..0x9F) with valid 7-bit data go further;
        // other messages are ignored here.
        if (event.mStatus < 0x80 || event.mStatus > 0x9F || event.mData1 > 127 || event.mData2 > 127)
            continue;
        const uint8_t channel = static_cast<uint8_t>(event.mStatus & 0x0F);
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (event.mStatus >= 0x90 && event.mData2 > 0)
            NoteOn(event.mData1, event.mData2, channel, context.mMidiOutput);
        else
            NoteOff(event.mData1, channel, context.mMidiOutput);
    }
}

template <uint32_t N>
void ArpSeq<N>::EndSoundingNote(uint32_t index, dsp::MIDIEventQueue* out)
{
    // A reference into the list, so the message has to be sent before RemoveAt moves the next note
    // into this slot. For the same reason, callers that walk the list must not advance after this
    // call.
    const ArpNote& note = mSounding[index];
    PushNote(out, 0x80, note.mChannel, note.mNote, 0);
    mSounding.RemoveAt(index);
}

template <uint32_t N>
void ArpSeq<N>::PublishIdleSteps()
{
    const bool backward = PlainInt(kPlaybackMode, 0, 3) == 1;
    for (uint32_t k = 0; k < kLaneCount; ++k)
        SetParameterPlain(kCurrentStep1 + k, backward ? static_cast<float>(LaneLength(k) - 1) : 0.0f);
    SetParameter(kRealignFeedback, 0.0f);
    SetParameter(kRandomFeedback, 0.0f);
    SetParameter(kGateClockOut, 0.0f);
    SetParameter(kGateStartOut, 0.0f);
}

// Runs the inner clock for one block and keeps three results: the number of ticks, the total tick
// count and the phase at the block's end. The clock gets a copy of the context with at most the
// first input and no outputs, so it has no access to this module's output buffers. Its update and
// dirty flags are cleared here once it has read its parameters.
template <uint32_t N>
void ArpSeq<N>::RunClock(const dsp::ProcessContext& context)
{
    dsp::ProcessContext clockContext = context;
    clockContext.mInputCount = context.mInputCount > 0 ? 1u : 0u;
    clockContext.mOutputs = nullptr;
    clockContext.mOutputCount = 0;
    ArpSeqPhaseHelper& clock = Clock();
    clock.UpdateParameters(clockContext);
    clock.Process(clockContext);
    clock.SetNeedsUpdate(false);
    clock.SetAllParametersDirty(false);
    mLastPlaying = context.mPlaying;

    const uint32_t steps = clock.GetComputedSteps();
    if (steps == 0)
        return;
    const float* ticks = clock.GetTickBuffer();
    uint32_t count = 0;
    for (uint32_t i = 0; i < steps; ++i)
        if (ticks[i] > 0.5f)
            ++count;
    mTicksInBlock = count;
    const float total = clock.GetStepCountBuffer()[steps - 1];
    // The limit is raised from the default million to 2^40, because the count grows for as long as
    // the clock runs.
    mTotalTicks = total > 0.0f ? SafeTrunc(total, int64_t(1) << 40) : 0;
    mPhase = clock.GetPhaseBuffer()[steps - 1];
}

template <uint32_t N>
float ArpSeq<N>::LaneValue(uint32_t cacheBase, const std::array<float, N>& cache, uint32_t step)
{
    step = StepIndex(step);
    // A locked column reads its parameter directly, so refreshes of the cached values do not reach
    // it.
    if (Plain(kColumnLocked1 + step) > 0.5f)
        return ClampedPlain(cacheBase + step);
    return cache[step];
}

// Turns clock ticks into steps for each lane and carries the rest over: with divider 3, two ticks
// left and two new ones make 4, which is one step and 1 tick left. A realign drops the rest and,
// outside random playback, puts the lane on its first step.
template <uint32_t N>
void ArpSeq<N>::AdvanceLanes(uint32_t ticks, bool realign, bool& lane4Triggered)
{
    const bool poly = PolyRhythmOn();
    const bool arp = mMode == 1;
    const int playback = PlainInt(kPlaybackMode, 0, 3);
    lane4Triggered = false;
    for (uint32_t k = 0; k < kLaneCount; ++k)
    {
        Lane& lane = mLanes[k];
        const int64_t divider = Divider(k);
        lane.mTickCounter += ticks;
        int64_t whole = lane.mTickCounter / divider;
        lane.mTickCounter = realign ? 0 : lane.mTickCounter % divider;
        const int64_t n = (k == 0 && arp) ? ArpLength() : LaneLength(k);
        lane.mPrevious = lane.mPosition;
        int64_t position = lane.mPosition;
        switch (playback)
        {
        case 0: position = realign ? 0 : position + whole; break;
        // Position 0 is replaced by n before the subtraction, so one step back from 0 with n = 16
        // gives 15. Longer jumps may go negative and are wrapped by Modulo below.
        case 1: position = realign ? n - 1 : (position == 0 ? n : position) - whole; break;
        case 2:
            if (realign)
            {
                position = 0;
                lane.mForward = true;
                lane.mBounce = false;
                break;
            }
            // The pattern repeats every 2n steps once the first wrap is behind.
            if (whole > 4 * n)
                whole = 2 * n + whole % (2 * n);
            // Both end steps are played twice: four steps run 0 1 2 3 3 2 1 0 0 1 and so on. The
            // reduction above keeps the loop short for large tick counts while leaving at least
            // one full cycle: n = 4 and 21 steps become 8 + 5 = 13.
            for (int64_t i = 0; i < whole; ++i)
            {
                if (lane.mForward)
                {
                    if (position + 1 >= n)
                    {
                        if (lane.mBounce)
                        {
                            position = 0;
                            lane.mBounce = false;
                        }
                        else
                        {
                            lane.mForward = false;
                            position = n - 1;
                        }
                    }
                    else
                    {
                        position = position + 1;
                    }
                }
                else if (position <= 0)
                {
                    lane.mForward = true;
                    position = 0;
                }
                else
                {
                    position = position - 1;
                }
            }
            break;
        default:
            // Lane 1 draws a random step, and with polyrhythm so do the other lanes except lane 4.
            // The rest copy lane 1, which works because lane 1 is handled first in this loop.
            if (k == 0 || (poly && k != 3))
            {
                if (whole > 0)
                    position = static_cast<int64_t>(std::floor(RandomValue() * static_cast<float>(n)));
            }
            else
            {
                position = mLanes[0].mPosition;
            }
            break;
        }
        // Brings the position into 0..n-1 for each playback mode, including a copied lane 1
        // position that lies beyond a shorter lane.
        lane.mPosition = Modulo(position, n);
        // Lane 4 decides when a note starts. With divider 1 it triggers even if its position stays
        // the same, as in a pattern of length 1.
        if (k == 3)
            lane4Triggered = lane.mPosition != lane.mPrevious || mLane4DividerIsOne;
        // In arpeggio mode lane 1 counts pool notes, not pattern steps, so it is not published as
        // a step.
        if (!(k == 0 && arp))
            SetParameterPlain(kCurrentStep1 + k, static_cast<float>(lane.mPosition));
    }
}

// Sorts indices and leaves the pool in order of arrival, which arp modes 0 and 1 depend on. Eight
// bits are enough for an index, as the pool holds at most 128 notes. The descending order is the
// ascending one reversed, so equal notes swap their order too.
template <uint32_t N>
void ArpSeq<N>::SortPool(bool descending)
{
    const uint32_t count = mPool.Count();
    for (uint32_t i = 0; i < count; ++i)
        mSortIndex[i] = static_cast<uint8_t>(i);
    // Insertion sort by note number: stable, and in place in the fixed index list.
    for (uint32_t i = 1; i < count; ++i)
    {
        const uint8_t index = mSortIndex[i];
        uint32_t j = i;
        while (j > 0 && mPool[mSortIndex[j - 1]].mNote > mPool[index].mNote)
        {
            mSortIndex[j] = mSortIndex[j - 1];
            --j;
        }
        mSortIndex[j] = index;
    }
    if (descending)
        for (uint32_t i = 0, j = count; i + 1 < j; ++i, --j)
            std::swap(mSortIndex[i], mSortIndex[j - 1]);
}

// Picks the note for a lane 1 position. The pointer leads into mPool and is valid only until the
// pool is rebuilt; an empty pool gives null.
template <uint32_t N>
const ArpNote* ArpSeq<N>::ArpNoteAt(int64_t index)
{
    const int64_t p = mPool.Count();
    if (p <= 0)
        return nullptr;
    auto sorted = [&](int64_t i) -> const ArpNote* {
        i = i < 0 ? 0 : (i >= p ? p - 1 : i);
        return &mPool[mSortIndex[static_cast<uint32_t>(i)]];
    };
    switch (mArpMode)
    {
    case 1: return &mPool[static_cast<uint32_t>(p - 1 - Modulo(index, p))];
    case 2: SortPool(false); return sorted(index);
    case 3: SortPool(true); return sorted(index);
    // Past the top the index is mirrored: with four notes, positions 4 and 5 give 2 and 1.
    case 4: SortPool(false); return sorted(index < p ? index : 2 * p - 2 - index);
    // Here the top note repeats: with four notes, position 4 gives 3 and position 7 gives 0.
    case 5: SortPool(false); return sorted(index < p ? index : 2 * p - 1 - index);
    case 6:
    {
        const int64_t i = static_cast<int64_t>(std::lround(static_cast<float>(p - 1) * RandomValue()));
        return &mPool[static_cast<uint32_t>(i < 0 ? 0 : (i >= p ? p - 1 : i))];
    }
    default: return &mPool[static_cast<uint32_t>(Modulo(index, p))];
    }
}

// Combines the lanes into one step: lane 1 gives the note, lane 2 the octave, lane 3 velocity and
// chord, and lane 5 the gate length. It returns without touching sounding notes if no key is
// latched or the note falls outside 0..127.
template <uint32_t N>
void ArpSeq<N>::PlayStep(dsp::MIDIEventQueue* out)
{
    const bool sequencer = mMode == 2;
    const int64_t lane1 = mLanes[0].mPosition;
    const int32_t mostRecent = mLatched.MostRecent();
    if (mostRecent < 0)
        return;
    // The sequencer transposes its pattern from the most recent key. An arpeggio with a single
    // pool note takes that key as well, without consulting the arp mode.
    const ArpNote* base = (sequencer || mPool.Count() == 1) ? &mLatched[static_cast<uint32_t>(mostRecent)]
                                                            : ArpNoteAt(lane1);
    if (base == nullptr)
        return;
    const uint8_t channel = base->mChannel;
    int64_t note = base->mNote;
    if (sequencer)
        note += SafeTrunc(mPlayedPitch[StepIndex(lane1)]);
    const float octave = LaneValue(kOctave1, mOctaveCache, GetLanePosition(1));
    // The octave value of -1..1 covers two octaves each way and is cut toward zero: 0.5 gives +12,
    // 0.4 gives 0 and -1 gives -24.
    note += 12 * SafeTrunc(2.0f * octave, 16);
    if (note < 0 || note > 127)
        return;
    const uint8_t played = static_cast<uint8_t>(note);

    // Play mode 0 lets one step sound at a time, mode 2 ends only an earlier copy of the same
    // note, and mode 1 lets everything overlap until the gates end.
    if (mPlayMode != 1)
    {
        const int32_t sounding = mSounding.Find(played, channel);
        if (sounding >= 0)
            EndSoundingNote(static_cast<uint32_t>(sounding), out);
    }
    if (mPlayMode == 0)
        while (!mSounding.Empty())
            EndSoundingNote(0, out);

    const uint32_t lane3 = GetLanePosition(2);
    const float gate = LaneValue(kGateLength1, mGateCache, GetLanePosition(4));
    const float stepVelocity = LaneValue(kVelocity1, mVelocityCache, lane3);
    // An amount of 1 takes the key's velocity and 0 the step's; key 100, step 60 and amount 0.5
    // give 80. The result is kept at 1 or more because a note-on with velocity 0 would act as a
    // note-off.
    float velocity = (static_cast<float>(base->mVelocity) - stepVelocity) * Plain(kVelocityAmount) + stepVelocity;
    velocity = velocity >= 1.0f ? (velocity < 127.0f ? velocity : 127.0f) : 1.0f;
    const uint8_t outVelocity = static_cast<uint8_t>(velocity);

    auto start = [&](uint8_t key, uint8_t keyChannel) {
        PushNote(out, 0x90, keyChannel, key, outVelocity);
        mSounding.Add(ArpNote {key, outVelocity, keyChannel, 0, gate});
    };
    // A chord step plays the latched keys as they were pressed, without step pitch or octave, and
    // gives them the same velocity and gate.
    if (Plain(kChord1 + lane3) > 0.5f)
    {
        if (mPool.Count() > 1)
            for (uint32_t i = 0; i < mLatched.Count(); ++i)
                start(mLatched[i].mNote, mLatched[i].mChannel);
        else
            start(mLatched[static_cast<uint32_t>(mostRecent)].mNote,
                  mLatched[static_cast<uint32_t>(mostRecent)].mChannel);
    }
    else
    {
        start(played, channel);
    }
    mLastGate = gate;
}

// The order is essential: pending reset, key events, pending releases, clock, lanes, cache
// refresh, new notes and finally expired gates. NoteOn can set release flags, so these are handled
// after the key events and in the same block.
template <uint32_t N>
bool ArpSeq<N>::Process(const dsp::ProcessContext& context)
{
    dsp::MIDIEventQueue* out = context.mMidiOutput;
    mTicksInBlock = 0;
    mStartInBlock = false;
    const bool resetPending = mResetPending;

    // A reset forgets the keys held before it; keys of this block come after it.
    if (mResetPending)
    {
        for (uint32_t i = 0; i < mLatched.Count(); ++i)
            PushNote(out, 0x80, mLatched[i].mChannel, mLatched[i].mNote, 0);
        mLatched.Clear();
        mPhysical.Clear();
        mPool.Clear();
        while (!mSounding.Empty())
            EndSoundingNote(0, out);
        mResetPending = false;
    }

    HandleKeyEvents(context);

    // Ends the notes that were passed through in mode 0. NoteOff sends nothing for them while a
    // mode is on, so they would hang otherwise.
    if (mJustSwitchedOn)
    {
        for (uint32_t i = 0; i < mLatched.Count(); ++i)
            PushNote(out, 0x80, mLatched[i].mChannel, mLatched[i].mNote, 0);
        mJustSwitchedOn = false;
    }
    if (mReleaseSounding)
    {
        while (!mSounding.Empty())
            EndSoundingNote(0, out);
        mReleaseSounding = false;
    }
    if (mReleaseLatched)
    {
        uint32_t i = 0;
        while (i < mLatched.Count())
        {
            // A copy, because RemoveAt overwrites the slot before the note-off is sent.
            const ArpNote key = mLatched[i];
            if (mPhysical.Find(key.mNote, key.mChannel, key.mOrder) >= 0)
            {
                ++i;
                continue;
            }
            mLatched.RemoveAt(i);
            if (mMode == 0)
                PushNote(out, 0x80, key.mChannel, key.mNote, 0);
        }
        RebuildPool();
        mReleaseLatched = false;
    }
    // Skipped after a reset: the old keys are gone, and keys from this block were already sent by
    // NoteOn.
    if (mJustSwitchedOffWithKeys && !resetPending)
        for (uint32_t i = 0; i < mLatched.Count(); ++i)
            PushNote(out, 0x90, mLatched[i].mChannel, mLatched[i].mNote, mLatched[i].mVelocity);
    mJustSwitchedOffWithKeys = false;

    // With nothing to play, the clock runs only when the transport starts or stops. Notes still
    // sounding keep it going even without latched keys, as their gates are measured by its phase.
    if (mSounding.Empty() && (mMode == 0 || mLatched.Empty()))
    {
        PublishIdleSteps();
        if (context.mPlaying != mLastPlaying)
            RunClock(context);
        mTicksInBlock = 0;
        return true;
    }

    RunClock(context);
    const uint32_t ticks = mTicksInBlock;

    if (ticks > 0 && mMode != 0 && !mLatched.Empty())
    {
        // The request is taken up only in a block with a tick, so it is not lost between ticks.
        bool realign = mRealignPending;
        mRealignPending = false;
        if (PolyRhythmOn() && mRealignPeriod > 0)
        {
            mRealignCounter += ticks;
            if (mRealignCounter >= mRealignPeriod)
            {
                // Surplus ticks carry over: period 32, counter 31 and two new ticks give 33, so
                // the counter continues at 1.
                mRealignCounter %= mRealignPeriod;
                realign = true;
            }
            SetParameter(kRealignFeedback, static_cast<float>(mRealignCounter) / static_cast<float>(mRealignPeriod));
        }
        if (realign)
            mStartInBlock = true;

        bool lane4Triggered = false;
        AdvanceLanes(ticks, realign, lane4Triggered);

        // Placed before PlayStep, so a note that starts on this tick already uses the refreshed
        // values.
        if (mRefreshPeriod > 0)
        {
            mRefreshCounter += ticks;
            if (mRefreshCounter >= mRefreshPeriod)
            {
                mRefreshCounter %= mRefreshPeriod;
                RefreshAllCaches();
            }
            SetParameter(kRandomFeedback, static_cast<float>(mRefreshCounter) / static_cast<float>(mRefreshPeriod));
        }

        // In sequencer mode the step under lane 1 must also be switched on; the arpeggio ignores
        // the step states. At most one step is played per block, even if several ticks fall into
        // it.
        if (lane4Triggered && (mMode == 1 || Plain(kState1 + GetLanePosition(0)) > 0.5f))
            PlayStep(out);
    }

    // Checked in every block: a divider or lane change can put lane 1 on step 0 between ticks.
    if (mStartPending && mLanes[0].mPosition == 0)
    {
        mStartInBlock = true;
        mStartPending = false;
    }

    uint32_t i = 0;
    while (i < mSounding.Count())
    {
        // The index stays put after a removal, because the next note has moved into its place.
        if (mSounding[i].mGate <= mPhase)
            EndSoundingNote(i, out);
        else
            ++i;
    }

    // High during the first half of the clock phase, up to and including 0.5.
    SetParameter(kGateClockOut, mPhase <= 0.5f ? 1.0f : 0.0f);
    // High for a single block, since Process clears mStartInBlock at its beginning.
    SetParameter(kGateStartOut, mStartInBlock ? 1.0f : 0.0f);
    return true;
}

// The member functions are defined in this source file, so a different step count needs its own
// instantiation here to link.
template class ArpSeq<64>;
} // namespace Processor
