// The pattern core's operations that rewrite step parameters: the random generator and its partial
// forms, weighted random pitches, the density control and its step ranking, clear and transpose.
#include "engine/voice/ArpSeq.h"

#include <cmath>

namespace Processor
{
namespace
{
// The comparisons are written so that NaN fails the first one and gives 0, which a plain min/max
// pair would not ensure.
float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// Truncates a pitch to an integer without reducing it to 0..11; the callers take the modulo
// themselves. NaN gives 0. The caps come before the cast because converting an out-of-range float
// to an integer is undefined, and they also leave Transpose room to add to the result without
// overflow.
int32_t PitchClassOf(float pitch)
{
    if (!(pitch == pitch))
        return 0;
    if (pitch > 1.0e6f)
        return 1000000;
    if (pitch < -1.0e6f)
        return -1000000;
    return static_cast<int32_t>(pitch);
}
} // namespace

// The ranking works from the played pitch, velocity and slide caches, not from the stored pitches
// alone, so those caches have to be filled before this runs. The quantiser's signed weights are
// copied into a member array because the ranking takes a pointer to unsigned ones.
template <uint32_t N>
void ArpSeq<N>::UpdateStepOrder()
{
    const std::array<int32_t, 12>& weights = mQuantizer.GetWeights();
    for (uint32_t i = 0; i < 12; ++i)
        mNoteWeights[i] = static_cast<uint32_t>(weights[i]);
    const ArpSeqStepOrder::StepCaches caches {mPlayedPitch.data(), mVelocityCache.data(), mSlideCache.data(),
                                              mNoteWeights.data()};
    mStepOrdering.UpdateStepOrder(
        kParameterCount, [this](uint32_t index) { return Plain(index); }, mRandomState, caches);
}

template <uint32_t N>
void ArpSeq<N>::UpdateGateDensity()
{
    // OwnParameter counts from this module's first own parameter, so the clock's share of the
    // numbering is subtracted from the index.
    ArpSeqStepOrder::UpdateGateDensity(
        kParameterCount, [this](uint32_t index) { return Plain(index); }, OwnParameter(kDensity - kClockParameterCount),
        mSkipDensity);
}

// Turns the working weights into running shares. Weights of 3, 0, 1 and nine zeros total 4 and
// give 0.75, 0.75, 1, 1 and so on. If the total is not positive, every entry is 1 and a draw below
// 1 lands on pitch class 0.
template <uint32_t N>
void ArpSeq<N>::BuildDistribution()
{
    float total = 0.0f;
    for (float w : mWorkingWeights)
        total += w;
    float sum = 0.0f;
    for (uint32_t i = 0; i < 12; ++i)
    {
        sum += mWorkingWeights[i];
        mDistribution[i] = total > 0.0f ? sum / total : 1.0f;
    }
}

template <uint32_t N>
void ArpSeq<N>::PickRandomPitch(uint32_t step)
{
    const float r = RandomValue();
    // The first pitch class whose cumulative share exceeds the draw; a draw at the very top takes the
    // last class that can be drawn at all.
    int32_t pitch = -1;
    // A class of weight 0 repeats the share before it, so it is never the first to exceed the
    // draw. With shares 0.75, 0.75, 1 a draw of 0.8 skips class 1 and picks class 2.
    for (uint32_t i = 0; i < 12 && pitch < 0; ++i)
        if (mDistribution[i] > r)
            pitch = static_cast<int32_t>(i);
    if (pitch < 0)
    {
        pitch = 0;
        for (uint32_t i = 0; i < 12; ++i)
            if (mWorkingWeights[i] > 0.0f)
                pitch = static_cast<int32_t>(i);
    }
    // The raw pitch, its scale position and the played pitch are set together, since the quiet
    // store below leaves no dirty mark that would ask for a cache refresh.
    mRawPitch[step] = static_cast<float>(pitch);
    mPitchPosition[step] = mQuantizer.Position(mQuantizer.Clamp(mQuantizer.Quantize(mRawPitch[step])));
    mPlayedPitch[step] = mQuantizer.Clamp(mQuantizer.Quantize(mQuantizer.PitchAt(mPitchPosition[step])));
    StorePlainQuietly(kPitch1 + step, mPlayedPitch[step]);
    Announce(step, kPitch1);
}

// Draws a pitch for each step of lane 0's length, or only for steps that are switched off when
// inactiveOnly is set. BuildDistribution has to run after every change to the working weights,
// because PickRandomPitch reads the finished shares.
template <uint32_t N>
void ArpSeq<N>::FillRandomPitches(bool inactiveOnly)
{
    const uint32_t length = SequenceLength(0);
    if (length == 0)
        return;
    float spread = Plain(kSpread);
    // The negated test catches NaN as well as negative values.
    if (!(spread >= 0.0f))
        spread = 0.0f;
    // Spread scales every class except the root. A weight of 1 becomes 0 and cannot be drawn,
    // while a weight of 3 at spread 0.5 becomes 1. At spread 0 only class 0 is left.
    const std::array<int32_t, 12>& weights = mQuantizer.GetWeights();
    mWorkingWeights[0] = static_cast<float>(weights[0]);
    for (uint32_t i = 1; i < 12; ++i)
        mWorkingWeights[i] = static_cast<float>(weights[i] - 1) * spread;

    if (!(inactiveOnly && Plain(kState1) >= 0.5f))
    {
        // The first step favours the root with three times its weight; the normal weight is
        // restored below before the other steps are drawn.
        mWorkingWeights[0] = 3.0f * static_cast<float>(weights[0]);
        BuildDistribution();
        PickRandomPitch(0);
    }
    mWorkingWeights[0] = static_cast<float>(weights[0]);
    BuildDistribution();
    for (uint32_t s = 1; s < length; ++s)
        if (!inactiveOnly || Plain(kState1 + s) < 0.5f)
            PickRandomPitch(s);
}

// Switches on the steps whose rank position does not exceed the density. An unforced call returns
// early while the density stays within the bucket applied last; the initial value of -1 lies too
// far away to match, so the first call goes through.
template <uint32_t N>
void ArpSeq<N>::ApplyDensity(bool forced)
{
    const uint32_t length = SequenceLength(0);
    if (length == 0)
        return;
    const float n = static_cast<float>(length);
    // Half a step is added so that rounding cannot drop a step lying exactly on the threshold.
    // With 16 steps and density 0.5, g is 0.53125: a position of 8/16 is on and 9/16 is off.
    const float g = dsp::ClampNormalized(Normalized(kDensity)) + 0.5f / n;
    if (!forced && std::fabs(mLastAppliedDensity - g) < 0.5f / n)
        return;
    for (uint32_t k = 0; k < length; ++k)
    {
        const bool wasActive = Plain(kState1 + k) > 0.5f;
        const bool active = g >= mStepOrdering.mStepPositions[k];
        if (active)
        {
            SetParameterPlain(kPitch1 + k, mPlayedPitch[k]);
            SetParameter(kState1 + k, 1.0f);
        }
        else
        {
            SetParameter(kState1 + k, 0.0f);
        }
        // A forced run announces nothing here; GeneratePattern announces the states itself after a
        // full generation.
        if (active != wasActive && !forced)
        {
            Announce(k, kPitch1);
            Announce(k, kState1);
        }
    }
    // Stores the middle of the bucket, not g itself, so slow small moves still add up to a change.
    // For 16 steps, g of 0.55 gives floor(8.8)/16 + 1/32 = 0.53125.
    mLastAppliedDensity = std::floor(g * n) / n + 0.5f / n;
    mFillPending = true;
}

// The caller has already decided that the step is to be changed. Only the octave uses a draw,
// running from -0.5 at 0 to 1.0 at 1; the other lanes get one fixed value. Pitch and full modes do
// nothing here.
template <uint32_t N>
void ArpSeq<N>::RandomizeLaneStep(int mode, uint32_t step)
{
    switch (mode)
    {
    case kGenerateOctave: SetParameterPlain(kOctave1 + step, 1.5f * RandomValue() - 0.5f); break;
    case kGenerateSlide: SetParameterPlain(kSlide1 + step, 1.0f); break;
    case kGenerateAccent: SetParameterPlain(kVelocity1 + step, 127.0f); break;
    case kGenerateVibrato: SetParameterPlain(kVibrato1 + step, 1.0f); break;
    default: break;
    }
}

// Resets the lanes the mode covers, sets random steps in them, draws pitches if asked, then ranks
// the steps and reapplies the density. All draws share one random state, so reordering the loops
// changes the pattern a given seed produces.
template <uint32_t N>
void ArpSeq<N>::GeneratePattern(int mode, bool fromClear)
{
    const bool poly = Normalized(kPolyRhythm) > 0.5f;
    const uint32_t length = SequenceLength(0);
    const uint32_t octaveLength = poly ? SequenceLength(1) : length;
    const uint32_t accentLength = poly ? SequenceLength(2) : length;
    const uint32_t slideLength = poly ? SequenceLength(5) : length;
    const uint32_t vibratoLength = poly ? SequenceLength(6) : length;

    // With almost no density, the active steps counted further down could be none and the new
    // pattern would be silent, so all steps are switched on first.
    if (mode == kGenerateAll && !fromClear && Normalized(kDensity) < 0.05f)
    {
        for (uint32_t s = 0; s < length; ++s)
            SetParameter(kState1 + s, 1.0f);
        SetParameter(kDensity, 1.0f);
    }

    if (mode == kGenerateAll || mode == kGenerateOctave)
        for (uint32_t s = 0; s < octaveLength; ++s)
            SetParameterPlain(kOctave1 + s, 0.0f);
    if (mode == kGenerateAll || mode == kGenerateSlide)
        for (uint32_t s = 0; s < slideLength; ++s)
            SetParameterPlain(kSlide1 + s, 0.0f);
    if (mode == kGenerateAll || mode == kGenerateAccent)
        for (uint32_t s = 0; s < accentLength; ++s)
            SetParameterPlain(kVelocity1 + s, 1.0f);
    if (mode == kGenerateAll || mode == kGenerateVibrato)
        for (uint32_t s = 0; s < vibratoLength; ++s)
            SetParameterPlain(kVibrato1 + s, 0.0f);

    // The thresholds set about 20% of the octave steps, 25% of the accents, 30% of the slides and
    // 5% of the vibratos.
    if (mode == kGenerateAll)
    {
        for (uint32_t s = 0; s < octaveLength; ++s)
            if (RandomValue() >= 0.8f)
                RandomizeLaneStep(kGenerateOctave, s);
        for (uint32_t s = 0; s < accentLength; ++s)
            if (RandomValue() >= 0.75f)
                RandomizeLaneStep(kGenerateAccent, s);
        for (uint32_t s = 0; s < slideLength; ++s)
            if (RandomValue() >= 0.7f)
                RandomizeLaneStep(kGenerateSlide, s);
        for (uint32_t s = 0; s < vibratoLength; ++s)
            if (RandomValue() >= 0.95f)
                RandomizeLaneStep(kGenerateVibrato, s);
    }
    else if (mode >= kGenerateOctave)
    {
        uint32_t laneLength = octaveLength;
        uint32_t amountIndex = kRandomizeOctaveAmount;
        uint32_t base = kOctave1;
        if (mode == kGenerateSlide)
        {
            laneLength = slideLength;
            amountIndex = kRandomizeSlideAmount;
            base = kSlide1;
        }
        else if (mode == kGenerateAccent)
        {
            laneLength = accentLength;
            amountIndex = kRandomizeAccentAmount;
            base = kVelocity1;
        }
        else if (mode == kGenerateVibrato)
        {
            laneLength = vibratoLength;
            amountIndex = kRandomizeVibratoAmount;
            base = kVibrato1;
        }
        // The amount is the chance per step: 0.25 sets a step for draws from 0.75 upwards. Every
        // step is announced, set or not, because the reset above may have changed it.
        const float amount = Clamp01(Plain(amountIndex));
        for (uint32_t s = 0; s < laneLength; ++s)
        {
            // An amount of 0 never sets a step, even for a draw at the very top of the range.
            if (RandomValue() >= 1.0f - amount && amount > 0.0f)
                RandomizeLaneStep(mode, s);
            Announce(s, base);
        }
    }

    if (mode == kGenerateAll || mode == kGeneratePitch)
        FillRandomPitches(false);

    // Ranking follows the pitch draw because it reads the played pitches. A clear stops here,
    // before ApplyDensity; the partial modes go on with the present density.
    if (fromClear || mode != kGenerateAll || length == 0)
    {
        UpdateStepOrder();
        if (fromClear || length == 0)
            return;
    }

    if (mode == kGenerateAll)
    {
        // The count is taken before all steps are switched on, else it would equal the length.
        // With 5 of 16 steps active the density becomes 0.3125, so the amount of activity is kept
        // while the new ranking decides which steps play.
        uint32_t active = 0;
        for (uint32_t s = 0; s < length; ++s)
            if (Plain(kState1 + s) > 0.5f)
                ++active;
        for (uint32_t s = 0; s < length; ++s)
            SetParameter(kState1 + s, 1.0f);
        UpdateStepOrder();
        SetParameter(kDensity, Clamp01(static_cast<float>(active) / static_cast<float>(length)));
    }

    ApplyDensity(true);

    // Announced last, once ApplyDensity has settled the states. The pitches were already announced
    // as they were drawn.
    if (mode == kGenerateAll)
    {
        for (uint32_t s = 0; s < length; ++s)
            Announce(s, kState1);
        for (uint32_t s = 0; s < octaveLength; ++s)
            Announce(s, kOctave1);
        for (uint32_t s = 0; s < slideLength; ++s)
            Announce(s, kSlide1);
        for (uint32_t s = 0; s < accentLength; ++s)
            Announce(s, kVelocity1);
        for (uint32_t s = 0; s < vibratoLength; ++s)
            Announce(s, kVibrato1);
    }
}

// Clears only the steps within lane 0's length; later steps keep their values.
template <uint32_t N>
void ArpSeq<N>::ClearSequence()
{
    const uint32_t length = SequenceLength(0);
    for (uint32_t s = 0; s < length; ++s)
    {
        SetParameterPlain(kPitch1 + s, 0.0f);
        SetParameterPlain(kPitchDev1 + s, 0.0f);
        SetParameterPlain(kState1 + s, 0.0f);
        SetParameterPlain(kOctave1 + s, 0.0f);
        SetParameterPlain(kVelocity1 + s, 1.0f);
        SetParameterPlain(kSlide1 + s, 0.0f);
        SetParameterPlain(kVibrato1 + s, 0.0f);
        for (uint32_t base : {kPitch1, kState1, kOctave1, kSlide1, kVelocity1, kVibrato1})
            Announce(s, base);
        mRawPitch[s] = 0.0f;
        mPitchPosition[s] = 0.0f;
        mPlayedPitch[s] = 0.0f;
        mOctaveCache[s] = 0.0f;
        mVelocityCache[s] = 0.0f;
        // The step's gate length is not cleared: its cache keeps it, else the step's next notes would end as
        // they start.
        mSlideCache[s] = 0.0f;
    }
    mSkipDensity = true;
    SetParameter(kDensity, 0.0f);
    // Replaces the zeroed pitches with fresh random ones and ranks the steps, but leaves every
    // state off. ApplyDensity then has pitches ready when the density is raised.
    GeneratePattern(kGeneratePitch, true);
}

// Moves each active step to the neighbouring scale pitch, wrapping within one octave. If the
// search finds no other pitch, the step keeps its truncated present one.
template <uint32_t N>
void ArpSeq<N>::Transpose(bool up)
{
    const uint32_t length = SequenceLength(0);
    for (uint32_t s = 0; s < length; ++s)
    {
        if (!(Plain(kState1 + s) > 0.5f))
            continue;
        const int32_t g = PitchClassOf(mPlayedPitch[s]);
        const float current = static_cast<float>(g);
        float next = current;
        if (up)
        {
            // Semitones that quantise back to the present pitch are passed over. From 11, a
            // quantised 12 is wrapped to 0.
            for (int32_t t = g + 1; t <= 128; ++t)
            {
                const float q = mQuantizer.Quantize(static_cast<float>(t));
                if (q != current)
                {
                    next = static_cast<float>(static_cast<int32_t>(q) % 12);
                    break;
                }
            }
        }
        else
        {
            // Downwards through the octave below; a semitone that maps up to the next root is the
            // root itself, not a lower pitch, and is passed over.
            for (int32_t t = ((g + 11) % 12 + 12) % 12; t >= 0; --t)
            {
                const float q = mQuantizer.Quantize(static_cast<float>(t));
                if (q != current && q < 12.0f)
                {
                    next = q;
                    break;
                }
            }
        }
        mPlayedPitch[s] = next;
        SetParameterPlain(kPitch1 + s, next);
        Announce(s, kPitch1);
    }
}

// The template bodies live in this source file, so each member defined here is instantiated
// explicitly for other units to link against. A member added above needs its own entry.
#define ZORVEK_ARPSEQ_PATTERN_MEMBERS(N)                       \
    template void ArpSeq<N>::UpdateStepOrder();                \
    template void ArpSeq<N>::UpdateGateDensity();              \
    template void ArpSeq<N>::BuildDistribution();              \
    template void ArpSeq<N>::PickRandomPitch(uint32_t);        \
    template void ArpSeq<N>::FillRandomPitches(bool);          \
    template void ArpSeq<N>::ApplyDensity(bool);               \
    template void ArpSeq<N>::RandomizeLaneStep(int, uint32_t); \
    template void ArpSeq<N>::GeneratePattern(int, bool);       \
    template void ArpSeq<N>::ClearSequence();                  \
    template void ArpSeq<N>::Transpose(bool);

ZORVEK_ARPSEQ_PATTERN_MEMBERS(64)
#undef ZORVEK_ARPSEQ_PATTERN_MEMBERS
} // namespace Processor
