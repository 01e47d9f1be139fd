/*
 * Simulates a two-channel tape echo: the input is filtered and recorded on delay lines, and a
 * playback head reads them at a gliding position that flutter and wow disturb. What it reads is
 * saturated, filtered according to the delay time, smeared and fed back to the tape. InitImpl
 * sizes the lines and buffers, and ResetImpl clears them and draws the oscillator phases.
 * UpdateParameters then has to run before Process in each block, since its first call after a
 * reset places the delays and smoothers without a glide. Process carries mCurrentDelay, the
 * flutter value and the filter states from block to block.
 */
#include "engine/fx/SpaceEchoLite.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <xmmintrin.h>
#include <utility>

namespace dsp
{
namespace
{
// A xorshift generator started at zero stays at zero, so SetRandomSeed puts this value in its
// place.
constexpr uint32_t kFallbackSeed = 2463534242u;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr int kGroupOneCount = 11; // harmonics 1 to 11 of the base frequency
constexpr int kTableFirstMs = 60;
// One past the 162 ms to which TapeResponseAt clamps, so that the upper neighbour of entry 162
// exists.
constexpr int kTableLastMs = 163;

// Rows must stand in ascending order of mMs, because BuildTapeTable walks through them once
// without going back.
struct TableRow
{
    int mMs;
    SpaceEchoLite::TapeResponse mResponse;
};

// The printed rows of the tape response; the rows in between are linear in the millisecond.
constexpr TableRow kTapeRows[] = {
    {60, {16000.0f, 0.8f, 16100.0f, 0.49f}},
    {61, {16000.0f, 0.8f, 15790.65f, 0.4893458f}},
    {71, {16000.0f, 0.8f, 12800.0f, 0.48f}},
    {83, {16000.0f, 0.8f, 10068.29f, 0.48f}},
    {84, {16000.0f, 0.8f, 9919.23f, 0.4783846f}},
    {96, {16000.0f, 0.8f, 8534.615f, 0.4506923f}},
    {97, {16000.0f, 0.8f, 8423.357f, 0.45f}},
    {110, {16000.0f, 0.8f, 7000.0f, 0.45f}},
    {124, {15619.05f, 0.7809524f, 6238.095f, 0.45f}},
    {125, {15591.18f, 0.7795588f, 6188.971f, 0.4497794f}},
    {138, {15208.82f, 0.7604412f, 5711.029f, 0.4402206f}},
    {139, {15188.03f, 0.7594017f, 5676.068f, 0.4394017f}},
    {150, {15000.0f, 0.75f, 5300.0f, 0.43f}},
    {162, {14500.0f, 0.75f, 5000.0f, 0.4f}},
    {163, {14500.0f, 0.75f, 5000.0f, 0.4f}},
};

using TapeTable = std::array<SpaceEchoLite::TapeResponse, kTableLastMs - kTableFirstMs + 1>;

// One entry per whole millisecond, interpolated between the printed rows.
TapeTable BuildTapeTable()
{
    TapeTable table {};
    size_t row = 0;
    for (int ms = kTableFirstMs; ms <= kTableLastMs; ++ms)
    {
        // Moves on until the next row is no longer before ms; the first condition keeps row + 1
        // inside the array. For ms = 66 the rows are 61 and 71, t is 0.5 and mF2 becomes the mean
        // of 15790.65 and 12800, about 14295.3.
        while (row + 2 < std::size(kTapeRows) && kTapeRows[row + 1].mMs < ms)
            ++row;
        const TableRow& a = kTapeRows[row];
        const TableRow& b = kTapeRows[row + 1];
        const double t = b.mMs > a.mMs ? static_cast<double>(ms - a.mMs) / static_cast<double>(b.mMs - a.mMs) : 0.0;
        auto lerp = [t](float x, float y) {
            return static_cast<float>(static_cast<double>(x) + t * (static_cast<double>(y) - static_cast<double>(x)));
        };
        table[static_cast<size_t>(ms - kTableFirstMs)] = {
            lerp(a.mResponse.mF1, b.mResponse.mF1), lerp(a.mResponse.mQ1, b.mResponse.mQ1),
            lerp(a.mResponse.mF2, b.mResponse.mF2), lerp(a.mResponse.mQ2, b.mResponse.mQ2)};
    }
    return table;
}

const TapeTable kTapeTable = BuildTapeTable();

// The negated comparison also catches a not-a-number, which comes out as lo. A delay or head
// position that passes through here is therefore always a finite value within its limits.
float Clamp(float x, float lo, float hi)
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}

// Parabolic sine of a phase in [0, 2 pi).
float ParabolicSine(float phase)
{
    // The phase is first moved to (-pi, pi], then a parabola through 0 and the peaks is bent
    // towards the sine. At pi / 6 the parabola gives 0.5556 and the last line corrects it to
    // 0.5000; at pi / 2 both give 1.
    const float p = phase > kPi ? phase - kTwoPi : phase;
    const float y = (1.2732395f - 0.40528473f * std::fabs(p)) * p;
    return y + 0.225f * (y * std::fabs(y) - y);
}

// One section of both channels (EchoBiquadPair): per lane b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, in that
// order, as the scalar section; kFast sums the state terms first and adds the input's term last, so that a
// sample's path through a chain of sections is one product and one sum per section (other roundings).
template <bool kFast>
[[gnu::always_inline]] inline __m128 RunSection(const EchoBiquadPair& q, EchoBiquadPairState& s, __m128 x)
{
    // The aligned loads need 16-byte aligned arrays in the coefficients and the state.
    const __m128 x1 = _mm_load_ps(s.x1);
    const __m128 x2 = _mm_load_ps(s.x2);
    const __m128 y1 = _mm_load_ps(s.y1);
    const __m128 y2 = _mm_load_ps(s.y2);
    __m128 y;
    if constexpr (kFast)
    {
        y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(q.b1), x1), _mm_mul_ps(_mm_load_ps(q.b2), x2));
        y = _mm_sub_ps(y, _mm_mul_ps(_mm_load_ps(q.a2), y2));
        y = _mm_sub_ps(y, _mm_mul_ps(_mm_load_ps(q.a1), y1));
        y = _mm_add_ps(y, _mm_mul_ps(_mm_load_ps(q.b0), x));
    }
    else
    {
        y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(q.b0), x), _mm_mul_ps(_mm_load_ps(q.b1), x1));
        y = _mm_add_ps(y, _mm_mul_ps(_mm_load_ps(q.b2), x2));
        y = _mm_sub_ps(y, _mm_mul_ps(_mm_load_ps(q.a1), y1));
        y = _mm_sub_ps(y, _mm_mul_ps(_mm_load_ps(q.a2), y2));
    }
    // The history moves on by one sample, using the copies loaded at the top, so x1 and y1 here
    // are still the old values.
    _mm_store_ps(s.x2, x1);
    _mm_store_ps(s.x1, x);
    _mm_store_ps(s.y2, y1);
    _mm_store_ps(s.y1, y);
    return y;
}

// The lane is a template argument because the shuffle needs a compile-time constant; it copies
// that lane everywhere and reads the lowest.
template <int kLane>
float Lane(__m128 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}

// The position must not be negative: the cast cuts towards zero, and only then is the fraction in
// [0, 1). A position of 100.25 reads at k = 100 with fraction 0.25.
float ReadQuinticAt(const DelayLineBase<float>& line, float position)
{
    const int k = static_cast<int>(position);
    return line.ReadQuintic(k, position - static_cast<float>(k));
}
} // namespace

// Takes its seed from ClockSeed; for repeatable wow noise and oscillator phases use the seeded
// constructor or SetRandomSeed.
SpaceEchoLite::SpaceEchoLite(std::string name) : SpaceEchoLite(std::move(name), ClockSeed()) {}

SpaceEchoLite::SpaceEchoLite(std::string name, uint32_t seed)
    : UnitModule(std::move(name), 10, 2, SpaceEchoLiteParameterNames), mSyncTable(DelaySyncTimeNoteValues)
{
    using namespace MappingTools;
    mParameters[kInputVolume].SetMapping(kMappingLinear, -12.0f, 12.0f, 1.0f, 0.5f, false);
    mParameters[kDelayTime].SetMapping(kMappingX, 10.0f, 1000.0f, 3.0f, 0.5f, false);
    mParameters[kDelayTimeFine].SetMapping(kMappingBipolarX, -50.0f, 50.0f, 3.0f, 0.5f, false);
    mParameters[kIntensity].SetMapping(kMappingLinear, 0.0f, 1.2f, 1.0f, 0.5f, false);
    mParameters[kDryWet].SetMapping(kMappingBipolarExp, 0.0f, 1.0f, -2.0f, 0.5f, false);
    // UpdateParameters casts the plain value to a mode: 0 is free time in milliseconds, 1 a note
    // value, 2 a note value times 2/3, 3 a note value times 1.5.
    SetParameterDiscreteRange(kDelayTimeType, 4, 0.0f, 1.0f);
    SetParameterDiscreteRange(kDelayTimeSynced, static_cast<uint32_t>(mSyncTable.size()), 0.0f, 1.0f);
    SetParameterDiscreteRange(kDelayType, 2, 0.0f, 1.0f);
    mParameters[kLPFreq].SetMapping(kMappingExp, 250.0f, 20000.0f, 6.0f, 0.5f, false);
    mParameters[kHPFreq].SetMapping(kMappingExp, 20.0f, 10000.0f, 6.0f, 0.5f, false);
    mParameters[kConfInGainCompensated].SetMapping(kMappingLinear, -36.0f, 36.0f, 1.0f, 0.5f, false);
    // Both input filters start at the open ends of their ranges, 20 kHz and 20 Hz.
    SetParameter(kLPFreq, 1.0f);
    SetParameter(kHPFreq, 0.0f);
    SetParameterPlain(kConfInGainCompensated, 0.0f);

    mFollower.SetParameterPlain(EnvFollower::kAttack, 0.001f);
    mFollower.SetParameterPlain(EnvFollower::kRelease, 0.5f);
    // Mono, since Process hands the follower a single record-level buffer.
    mFollower.SetParameter(EnvFollower::kStereoInput, 0.0f);

    SetRandomSeed(seed);
}

SpaceEchoLite::~SpaceEchoLite() = default;

// Takes effect from the next draw: the noise changes at once, the oscillator phases at the next
// reset. A reset does not seed again but goes on with the current state.
void SpaceEchoLite::SetRandomSeed(uint32_t seed)
{
    mRandom = seed != 0 ? seed : kFallbackSeed;
}

float SpaceEchoLite::Plain(uint32_t index)
{
    return ClampToParameterRange(mParameters[index], GetParameterPlain(index));
}

float SpaceEchoLite::Modulated(const ProcessContext& context, uint32_t index, uint32_t input)
{
    return ModulatedPlainInRange(mParameters[index], context, input);
}

// Blends the two whole-millisecond entries around the clamped time. At the upper limit of 162 the
// entries are 102 and 103 with f = 0, the last pair of the 104 entries, so widening the clamp
// needs a longer table.
SpaceEchoLite::TapeResponse SpaceEchoLite::TapeResponseAt(float milliseconds)
{
    const float t = Clamp(milliseconds, 60.0f, 162.0f);
    const int whole = static_cast<int>(t);
    const float f = t - static_cast<float>(whole);
    const TapeResponse& a = kTapeTable[static_cast<size_t>(whole - kTableFirstMs)];
    const TapeResponse& b = kTapeTable[static_cast<size_t>(whole - kTableFirstMs + 1)];
    return {a.mF1 + f * (b.mF1 - a.mF1), a.mQ1 + f * (b.mQ1 - a.mQ1), a.mF2 + f * (b.mF2 - a.mF2),
            a.mQ2 + f * (b.mQ2 - a.mQ2)};
}

// Fundamental of the flutter in Hz for a tape time in milliseconds: about 7.64 at 60 ms, 0.83 at
// 174 ms. The two lines nearly meet at 174, and the lower limits keep the frequency positive; at
// 1000 ms the line has fallen to about 0.0001 and 0.001 is used.
float SpaceEchoLite::FlutterBase(float a)
{
    const float f = a > 174.0f ? std::max(1.0108747f - 0.001010775f * a, 0.001f)
                               : std::max(11.22f - 0.05973f * a, 0.0001f);
    return std::min(f, 100.0f);
}

// The time a picks the line and t is put into it. Process passes the block's tape time as a and
// the gliding one as t, so the line stays the same within a block. The lines nearly meet at their
// borders: at 134 ms they give 0.0616 and 0.0618.
float SpaceEchoLite::FlutterDepth(float a, float t)
{
    if (a <= 134.0f)
        return 0.000616f * t - 0.02096f;
    if (a <= 174.0f)
        return 0.001464f * t - 0.1344f;
    if (a <= 200.0f)
        return 0.00092f * t - 0.04064f;
    return 0.00022f * t + 0.1f;
}

float SpaceEchoLite::Saturate(float head)
{
    // Beyond |h| = 3 the curve is clipped to 1: holding h there gives the same result for any input.
    const float h = Clamp(1.08f * head, -3.0f, 3.0f);
    const float h2 = h * h;
    return Clamp(h * (h2 + 27.0f) / (9.0f * h2 + 27.0f), -1.0f, 1.0f);
}

// A table entry is a fraction of a whole note, which lasts 240 / tempo seconds. At 120 beats per
// minute an entry of 0.25 gives 0.5 s, mode 2 makes it 0.333 s and mode 3 0.75 s. The factors come
// after the clamp, so the result can leave 0.01 to 4 s; the callers limit the final delay again.
float SpaceEchoLite::SyncedTimeSeconds(int index, float tempo, int timeMode) const
{
    const int count = static_cast<int>(mSyncTable.size());
    if (count == 0)
        return 0.01f;
    index = std::clamp(index, 0, count - 1);
    float seconds = Clamp(60.0f / tempo * 4.0f * mSyncTable[static_cast<size_t>(index)], 0.01f, 4.0f);
    if (timeMode == 2)
        seconds *= 0.6666667f;
    else if (timeMode == 3)
        seconds *= 1.5f;
    return seconds;
}

// The fine time is in milliseconds in both modes. The sum is not limited here: 10 ms with a fine
// time of -50 gives a negative delay, so callers must clamp it before use. At 48 kHz, 500 ms plus
// 10 ms is 24480 samples.
float SpaceEchoLite::TimeSamples(const ProcessContext& context)
{
    const float fine = Modulated(context, kDelayTimeFine, kInFine);
    if (mTimeMode != 0)
    {
        const int index = static_cast<int>(Modulated(context, kDelayTimeSynced, kInTime));
        return (SyncedTimeSeconds(index, mTempo, mTimeMode) + fine * 0.001f) * mRate;
    }
    return (Modulated(context, kDelayTime, kInTime) + fine) * mRate / 1000.0f;
}

// Moves the oscillators on by one block and returns their weighted sum, so it has to be called
// once per block. With both base frequencies at zero the phases stay where they are.
inline float SpaceEchoLite::FlutterSum(uint32_t blockSize)
{
    const float blockLength = static_cast<float>(blockSize);
    const float rate = mRate;
    for (int k = 0; k < kOscillatorCount; ++k)
    {
        // The first eleven are harmonics of the base, the others harmonics of a seventh of it.
        const float g = k < kGroupOneCount ? static_cast<float>(k + 1) * mFlutterBase
                                           : static_cast<float>(k - kGroupOneCount + 1) * mFlutterBaseSeventh;
        // The phase is counted in turns and only the fraction is kept, which holds it in the [0, 2
        // pi) that ParabolicSine expects. A 7.636 Hz oscillator advances about 0.0102 turns in 64
        // samples at 48 kHz.
        const float turns = g * blockLength / rate + mOscillatorPhase[k] / kTwoPi;
        mOscillatorPhase[k] = (turns - std::floor(turns)) * kTwoPi;
        mOscillatorOutput[k] = mOscillatorAmplitude[k] * ParabolicSine(mOscillatorPhase[k]);
    }
    // Summed in order, after the oscillators (which run side by side).
    float sum = 0.0f;
    for (int k = 0; k < kOscillatorCount; ++k)
        sum += mOscillatorOutput[k];
    return sum;
}

void SpaceEchoLite::ComputeInputHighpass(float frequency)
{
    // Keeps the requested frequency and not the one limited below half the rate: UpdateParameters
    // compares it with the slewed value, and a limited one would differ in each block and force a
    // new computation.
    mHighpassCutoff = frequency;
    mInputHighpass = EchoBiquad::Highpass(6.2831855f * EchoCutoffBelowNyquist(frequency, mRate) / mRate, 0.70710355f);
}

void SpaceEchoLite::ComputeInputLowpass(float frequency)
{
    mLowpassCutoff = frequency;
    mInputLowpass = EchoBiquad::Lowpass(6.2831855f * EchoCutoffBelowNyquist(frequency, mRate) / mRate, 0.70710355f);
}

void SpaceEchoLite::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    mInverseRate = 1.0f / mRate;
    mSamplesPerMs = mRate / 1000.0f;
    mModulationScale = mRate / 48000.0f;
    // Four seconds, the upper limit of the delay targets; 192000 samples at 48 kHz.
    mMaximumPosition = static_cast<int>(std::ceil(4.0f * mRate));
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;

    // The smear reads at most 2 * bg back, about 1420 samples at 48 kHz, while this gives 7881.
    const int smearLength = static_cast<int>(std::ceil(0.162f * mRate)) + 105;
    mLineMemory.Begin();
    for (int c = 0; c < 2; ++c)
    {
        // The spare samples leave room for the neighbours that a quintic read takes around the
        // largest position.
        mLineMemory.Add(mTape[c], mMaximumPosition + 5);
        mLineMemory.Add(mModulationRing[c], mMaximumPosition + 5);
        mLineMemory.Add(mSmearLine[c], smearLength);
    }

    float* buffers[9] = {};
    AllocateChannelBuffers(mBlockSize, mBufferStorage, buffers);
    mFlutterRamp = buffers[0];
    mPingPongWidth = buffers[1];
    mWetGain = buffers[2];
    mDryGain = buffers[3];
    mInputGain = buffers[4];
    mRecordLevel = buffers[5];
    mEnvelope = buffers[6];
    mScaled[0] = buffers[7];
    mScaled[1] = buffers[8];
    float* scratch[1] = {};
    AllocateChannelBuffers(mBlockSize, mScratchStorage, scratch);
    mSilence = scratch[0];
    // Blocks up to this rounded size are processed; with 0 the output is silence.
    mCapacity = mBlockSize > 0 ? RoundUpToMultipleOf4(mBlockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mCapacity, 0.0f);

    for (SmootherInterpLPF* smoother :
         {&mFeedbackSmoother, &mWidthSmoother, &mPingPongWidthSmoother, &mInputGainSmoother, &mWetSmoother})
    {
        smoother->Prepare(mRate, 1, mBlockSize);
    }

    mFollower.Init(mRate, maximumBlockSize);

    // The cut-off slews are stepped once per UpdateParameters call, so a step stands for a whole
    // block; a zero size counts as 1.
    const uint32_t stepsPerCall = mBlockSize > 0 ? mBlockSize : 1u;
    const ModuleParameter& lp = mParameters[kLPFreq];
    const ModuleParameter& hp = mParameters[kHPFreq];
    mLowpassSlew.SetSampleRate(mRate);
    mLowpassSlew.SetSamplesPerStep(stepsPerCall);
    mLowpassSlew.SetSpan(lp.Upper() - lp.Lower());
    mLowpassSlew.UpdateCoefficients();
    mHighpassSlew.SetSampleRate(mRate);
    mHighpassSlew.SetSamplesPerStep(stepsPerCall);
    mHighpassSlew.SetSpan(hp.Upper() - hp.Lower());
    mHighpassSlew.UpdateCoefficients();

    // The smear follows the tape time only between 60 and 162 ms; these limits are in samples,
    // while mSmearScale gives samples per second of tape time.
    mClampLow = 0.060f * mRate;
    mClampHigh = 0.162f * mRate;
    mSmearScale = 0.0913043f * mRate;

    // Two glides per channel, as a growing delay takes twice the time of a shrinking one.
    for (int c = 0; c < 2; ++c)
    {
        mGrowing[c].SetSampleRate(mRate);
        mGrowing[c].SetTime(2.0);
        mGrowing[c].UpdateCoefficients();
        mShrinking[c].SetSampleRate(mRate);
        mShrinking[c].SetTime(1.0);
        mShrinking[c].UpdateCoefficients();
    }

    // Bilinear form of a first-order high-pass with time constant t, about 10.3 Hz, and a gain of
    // about 0.97 well above it. The per-sample step is y = B (x - x1) - A y1.
    const float t = 0.01549721f;
    const float f = 2.0f * t * mRate;
    mOutputHighpassB = 0.030054422f * mRate / (1.0f + f);
    mOutputHighpassA = (1.0f - f) / (1.0f + f);
    // The numerators are 2 pi times a frequency: 2.62 Hz for the wow filter, 100 Hz for the
    // playback high-pass and 2800 Hz for both shelves, whose gains multiply to 1. They depend on
    // the rate, so they are set here.
    mWowFilter = EchoBiquad::Lowpass(16.461945f / mRate, 0.70710355f);
    mHighpass100 = EchoBiquad::Highpass(628.31854f / mRate, 1.0f);
    mPreEmphasis = EchoBiquad::HighShelf(17592.92f / mRate, 1.4125376f, 1.828465f);
    mDeEmphasis = EchoBiquad::HighShelf(17592.92f / mRate, 0.70794576f, 1.2944541f);
    ComputeInputHighpass(Plain(kHPFreq));
    ComputeInputLowpass(Plain(kLPFreq));
}

void SpaceEchoLite::ResetImpl(bool resetParameters)
{
    mFollower.Reset(resetParameters);

    mInputHighpassState.Clear();
    mInputLowpassState.Clear();
    mPreEmphasisState.Clear();
    mDeEmphasisState.Clear();
    for (auto& state : mTapeLowpass1State)
        state.Clear();
    mTapeLowpass2State.Clear();
    mHighpass100State.Clear();
    for (int c = 0; c < 2; ++c)
    {
        mOutputHighpassX1[c] = 0.0f;
        mOutputHighpassY1[c] = 0.0f;
        mSmearAccumulator[c] = 0.0f;
        mTape[c].Clear();
        mModulationRing[c].Clear();
        mSmearLine[c].Clear();
    }
    mWowState.Clear();

    for (int k = 0; k < kOscillatorCount; ++k)
    {
        // The factor is 2 pi / 2^32, which spreads the 32-bit number over one turn.
        mOscillatorPhase[k] = static_cast<float>(XorShift32(mRandom)) * 1.4629181e-9f;
        mOscillatorOutput[k] = 0.0f;
    }
    for (int n = 1; n <= kGroupOneCount; ++n)
    {
        // Falls by 53 dB per decade from 19 dB: harmonic 2 has 3.05 dB, an amplitude of 1.42. The
        // fundamental is set apart at 50.
        const float db = static_cast<float>(19.0 - 53.0 * std::log10(static_cast<double>(n)));
        mOscillatorAmplitude[n - 1] = n == 1 ? 50.0f : std::pow(10.0f, db / 20.0f);
    }
    for (int m = 1; m <= kOscillatorCount - kGroupOneCount; ++m)
    {
        float amplitude = 0.0f;
        // Odd harmonics above the first stay at 0; harmonic 2 has 17 - 5.72 = 11.28 dB, about
        // 3.66.
        if (m == 1)
            amplitude = 8.3725f;
        else if (m % 2 == 0)
            amplitude = std::pow(10.0f, static_cast<float>(17.0 - 19.0 * std::log10(static_cast<double>(m))) / 20.0f);
        mOscillatorAmplitude[kGroupOneCount + m - 1] = amplitude;
    }
    // With zero frequencies FlutterSum only evaluates the new phases, which gives the first
    // block's ramp its starting point. Phases and amplitudes have to be set before this call.
    mFlutterBase = 0.0f;
    mFlutterBaseSeventh = 0.0f;
    mFlutterLast = FlutterSum(mBlockSize);
    mFirstBlock = true;
}

bool SpaceEchoLite::UpdateParameters(const ProcessContext& context)
{
    const bool first = mFirstBlock;
    mTempo = context.mTempo;

    if (IsDirty(kConfInGainCompensated))
    {
        const float c = Plain(kConfInGainCompensated);
        // A fixed 20 dB is added to the parameter. The two gains are reciprocal, 10 and 0.1 at c =
        // 0, so driving the tape harder does not by itself change the level of quiet echoes.
        mGainPlus = std::pow(10.0f, (c + 20.0f) * 0.05f);
        mGainMinus = std::pow(10.0f, (c + 20.0f) * -0.05f);
    }
    if (IsDirty(kDelayType))
        mDelayType = static_cast<int>(Plain(kDelayType));
    if (IsDirty(kDelayTimeType))
        mTimeMode = static_cast<int>(Plain(kDelayTimeType));

    // Cut-offs of the input filters, slewed once per block.
    const float highpass = Modulated(context, kHPFreq, kInHPFreq);
    const float lowpass = Modulated(context, kLPFreq, kInLPFreq);
    if (first)
    {
        mHighpassSlew.Jump(highpass);
        mLowpassSlew.Jump(lowpass);
        ComputeInputHighpass(highpass);
        ComputeInputLowpass(lowpass);
    }
    else
    {
        mHighpassSlew.SetTarget(highpass);
        const float slewedHighpass = mHighpassSlew.Next();
        if (slewedHighpass != mHighpassCutoff)
            ComputeInputHighpass(slewedHighpass);
        mLowpassSlew.SetTarget(lowpass);
        const float slewedLowpass = mLowpassSlew.Next();
        if (slewedLowpass != mLowpassCutoff)
            ComputeInputLowpass(slewedLowpass);
    }

    // The full intensity of 1.2 gives 1.098, above unity, so repeats can grow until Saturate
    // limits them on playback.
    const float feedback = 0.915f * Modulated(context, kIntensity, kInIntensity);
    // Stretched to 0 to 2 so that Process can derive two gains: 0.5 gives wet and dry both at 1,
    // 0.25 gives wet 0.5 and dry 1, 0.75 gives wet 1 and dry 0.5.
    const float wet = 2.0f * Modulated(context, kDryWet, kInDryWet);
    const float inputGain = mInputVolume(Modulated(context, kInputVolume, kInVolume) * 0.05f);
    if (first)
    {
        mFeedbackSmoother.Jump(feedback);
        mWetSmoother.Jump(wet);
        mInputGainSmoother.Jump(inputGain);

        // The tape starts at its time, without a glide.
        const float u = TimeSamples(context);
        // The factor lengthens the second channel only: with k = 1.1 a time of 500 ms becomes 550
        // ms there. In ping-pong both channels share one time.
        const float k = mDelayType == 1 ? 1.0f : 1.0f + 0.2f * Plain(kStereoWidth);
        const float targets[2] = {Clamp(u, 0.01f * mRate, 4.0f * mRate), Clamp(k * u, 0.01f * mRate, 4.0f * mRate)};
        for (int c = 0; c < 2; ++c)
        {
            mCurrentDelay[c] = targets[c];
            // Both glides jump, since the direction of the next change decides which of them runs.
            mGrowing[c].Jump(targets[c]);
            mShrinking[c].Jump(targets[c]);
        }
    }
    else
    {
        mFeedbackSmoother.SetTarget(feedback);
        mWetSmoother.SetTarget(wet);
        mInputGainSmoother.SetTarget(inputGain);
    }

    // The one width input serves the width of the current mode; the other goes to 0, which in
    // ping-pong brings the delay factor in Process to 1.
    const bool pingPong = mDelayType == 1;
    const float pingPongWidth = pingPong ? Modulated(context, kStereoWidthPP, kInWidth) : 0.0f;
    const float width = pingPong ? 0.0f : Modulated(context, kStereoWidth, kInWidth);
    if (first)
    {
        mPingPongWidthSmoother.Jump(pingPongWidth);
        mWidthSmoother.Jump(width);
    }
    else
    {
        mPingPongWidthSmoother.SetTarget(pingPongWidth);
        mWidthSmoother.SetTarget(width);
    }
    mFirstBlock = false;
    return true;
}

// Sets coefficients, targets and gains for the block, then runs the sample loop and the level
// follower. kFast multiplies by reciprocals and uses the other summing order of RunSection, so the
// two versions differ in rounding.
template <bool kFast>
inline bool SpaceEchoLite::ProcessBody(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* out[2] = {OutputOrNull(context, 0), OutputOrNull(context, 1)};
    if (n == 0 || n > mCapacity || !mLineMemory.HasMemory())
    {
        // Not prepared for this block (or no memory lent to the lines): silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    const float* in[2] = {InputOrNull(context, kInLeft), InputOrNull(context, kInRight)};
    if (in[0] == nullptr)
        in[0] = mSilence;
    // A missing right input repeats the left one, so a mono source feeds both channels; this has
    // to follow the replacement of a missing left input.
    if (in[1] == nullptr)
        in[1] = in[0];
    const bool pingPong = mDelayType == 1;

    // 1. Width factor, one step per block.
    const float k = 1.0f + 0.2f * mWidthSmoother.Next();
    // 2., 3. Delay targets in samples.
    const float u = TimeSamples(context);
    const float targets[2] = {Clamp(u, 0.01f * mRate, 4.0f * mRate), Clamp(k * u, 0.01f * mRate, 4.0f * mRate)};

    // 4. Gains.
    mPingPongWidthSmoother.ProcessBlock(mPingPongWidth, n);
    mInputGainSmoother.ProcessBlock(mInputGain, n);
    mWetSmoother.ProcessBlock(mWetGain, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The dry gain must be taken before the next line, because it needs the wet value from 0
        // to 2 that the clamp overwrites.
        mDryGain[i] = Clamp(2.0f - mWetGain[i], 0.0f, 1.0f);
        mWetGain[i] = Clamp(mWetGain[i], 0.0f, 1.0f);
    }

    // 5. Flutter base from the tape time of the block.
    const float blockTape = Clamp(std::max(mCurrentDelay[0], mCurrentDelay[1]) * 1000.0f / mRate, 60.0f, 1000.0f);
    mFlutterBase = FlutterBase(blockTape);
    mFlutterBaseSeventh = mFlutterBase / 7.0f;

    // 6. Flutter, interpolated across the block.
    const float flutterNew = FlutterSum(n);
    // The ramp reaches the new value on the last sample: from 0 to 8 over four samples it gives 2,
    // 4, 6, 8. The last element is kept, so the next block continues from the value really used.
    const float flutterOld = mFlutterLast;
    for (uint32_t i = 0; i < n; ++i)
        mFlutterRamp[i] = flutterOld + static_cast<float>(i + 1) * (flutterNew - flutterOld) / static_cast<float>(n);
    mFlutterLast = mFlutterRamp[n - 1];

    // 7. Input scaled by the headroom offset and the input volume.
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < n; ++i)
            mScaled[c][i] = in[c][i] * mGainPlus * mInputGain[i];

    // 8. Tape response of each channel's speed.
    for (int c = 0; c < 2; ++c)
    {
        // Taken once per block from the delay reached so far; from 162 ms upwards the response no
        // longer changes.
        const TapeResponse response = TapeResponseAt(Clamp(mCurrentDelay[c] * 1000.0f / mRate, 60.0f, 162.0f));
        mTapeLowpass1[c] = EchoBiquad::LowpassQ(6.2831855f * EchoCutoffBelowNyquist(response.mF1, mRate) / mRate,
                                                response.mQ1);
        mTapeLowpass2[c] = EchoBiquad::LowpassQ(6.2831855f * EchoCutoffBelowNyquist(response.mF2, mRate) / mRate,
                                                response.mQ2);
    }

    // The sections of both channels side by side, with this block's coefficients.
    mInputHighpassPair.Set(mInputHighpass, mInputHighpass);
    mInputLowpassPair.Set(mInputLowpass, mInputLowpass);
    mPreEmphasisPair.Set(mPreEmphasis, mPreEmphasis);
    mDeEmphasisPair.Set(mDeEmphasis, mDeEmphasis);
    mTapeLowpass1Pair.Set(mTapeLowpass1[0], mTapeLowpass1[1]);
    mTapeLowpass2Pair.Set(mTapeLowpass2[0], mTapeLowpass2[1]);
    mHighpass100Pair.Set(mHighpass100, mHighpass100);

    // 9. Per sample.
    const int maximum = mMaximumPosition;
    const float maximumPosition = static_cast<float>(maximum);
    const float inverseRate = 1.0f / mRate;
    const float smearScale = 96000.0f / mRate;
    const float millisecondsPerSample = 1000.0f / mRate;
    // d., e. of a sample, from the delays it glided to.
    float bg[2];
    float g[2];
    int distance[2];
    float depth = 0.0f;
    // Derives the smear, the flutter depth and the ring distance from mCurrentDelay, so it has to
    // run after each change of the delays and before the sample that uses them.
    auto followDelays = [&]() {
        for (int c = 0; c < 2; ++c)
        {
            const float clamped = Clamp(mCurrentDelay[c], mClampLow, mClampHigh);
            const float tc = kFast ? clamped * inverseRate : clamped / mRate;
            // At 48 kHz and 100 ms, tc is 0.1, bg is about 438 samples and g is 0.0017 * 2 =
            // 0.0034. The limit of 162 ms on tc also keeps g positive.
            bg[c] = mSmearScale * tc;
            g[c] = kFast ? (0.00301f - 0.0131f * tc) * smearScale : (0.00301f - 0.0131f * tc) * 96000.0f / mRate;
        }
        // The second channel is not smeared in ping-pong, so its head needs no correction.
        if (pingPong)
            bg[1] = 0.0f;
        const float longer = std::max(mCurrentDelay[0], mCurrentDelay[1]);
        const float tape = Clamp(kFast ? longer * millisecondsPerSample : longer * 1000.0f / mRate, 60.0f, 1000.0f);
        depth = FlutterDepth(blockTape, tape);
        // Whole samples, since the modulation ring is read without interpolation, and at least one
        // sample back.
        for (int c = 0; c < 2; ++c)
            distance[c] = std::clamp(static_cast<int>(std::floor(mCurrentDelay[c] - bg[c])), 1, maximum);
    };
    // A settled glide keeps both delays through the block (each step snaps to the target it holds), and
    // with them the smear, the flutter depth and the ring's distance.
    bool steady = true;
    // mShrinking is the one checked because the loop uses it when a delay equals its target; it
    // must hold that target exactly for the skipped steps to give the same delay.
    for (int c = 0; c < 2; ++c)
        steady = steady && mCurrentDelay[c] == targets[c] &&
                 mShrinking[c].GetTarget() == static_cast<double>(targets[c]) &&
                 mShrinking[c].GetCurrent() == static_cast<double>(targets[c]);
    if (steady)
    {
        followDelays();
        // Does what the skipped loop would do, so that a later increase starts from the present
        // delay.
        for (int c = 0; c < 2; ++c)
            mGrowing[c].Jump(targets[c]);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // a. Input filters.
        const __m128 input = _mm_setr_ps(mScaled[0][i], mScaled[1][i], 0.0f, 0.0f);
        const __m128 filtered = RunSection<kFast>(mInputLowpassPair, mInputLowpassState,
                                                  RunSection<kFast>(mInputHighpassPair, mInputHighpassState, input));
        const float x[2] = {Lane<0>(filtered), Lane<1>(filtered)};

        // b. Wow: filtered uniform noise in [-2, 2).
        const float noise = 4.0f * static_cast<float>(XorShift32(mRandom)) * 0x1p-32f - 2.0f;
        const float wow = mWowState.Run(mWowFilter, noise);

        // c. Glide with motor inertia.
        if (!steady)
        {
            for (int c = 0; c < 2; ++c)
            {
                double value;
                // The direction picks the glide, and the idle one is moved along with it. Without
                // that, a reversal would start from an old position and the head would leap.
                if (targets[c] > mCurrentDelay[c])
                {
                    mGrowing[c].SetTarget(targets[c]);
                    value = mGrowing[c].Next();
                    mShrinking[c].Jump(value);
                }
                else
                {
                    mShrinking[c].SetTarget(targets[c]);
                    value = mShrinking[c].Next();
                    mGrowing[c].Jump(value);
                }
                mCurrentDelay[c] = static_cast<float>(value);
            }
            followDelays();
        }

        // f. Head modulation.
        const float m = (depth * mFlutterRamp[i] + wow * 56.101246f) * mModulationScale;

        float head[2];
        float saturated[2];
        for (int c = 0; c < 2; ++c)
        {
            // g. The ring adds an echo of the modulation that passed the head one delay earlier.
            const float mod = 0.9f * mModulationRing[c].ReadWhole(distance[c]) + m;
            // Stores m and not mod, so the echo of the modulation occurs once and does not feed
            // itself. The write follows the read, as the distance is counted from the samples
            // already stored.
            mModulationRing[c].Write(m);

            // h. Playback head.
            const float position = Clamp(mCurrentDelay[c] + mod - bg[c], 1.0f, maximumPosition);
            // The head reads bg samples early, and the smear below reads its own line bg samples
            // later, so the echo arrives after mCurrentDelay in total.
            head[c] = ReadQuinticAt(mTape[c], position);
            saturated[c] = Saturate(head[c]);
        }

        // i., j. Playback filters, both channels at once.
        __m128 played = RunSection<kFast>(mDeEmphasisPair, mDeEmphasisState,
                                          _mm_setr_ps(saturated[0], saturated[1], 0.0f, 0.0f));
        // The same coefficients run once per stored state, and each pass steepens the low-pass.
        for (auto& state : mTapeLowpass1State)
            played = RunSection<kFast>(mTapeLowpass1Pair, state, played);
        played = RunSection<kFast>(mTapeLowpass2Pair, mTapeLowpass2State, played);
        played = RunSection<kFast>(mHighpass100Pair, mHighpass100State, played);
        const float playback[2] = {Lane<0>(played), Lane<1>(played)};

        float q[2];
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            const float v = playback[c];

            // k. Smear.
            if (c == 0 || !pingPong)
            {
                // A running sum over the last 2 * bg played samples: the new one enters and the
                // one leaving the window is subtracted. The window is centred on the direct read
                // at bg, to which the sum is added with the small weight g.
                const float accumulator = mSmearAccumulator[c] + v - ReadQuinticAt(mSmearLine[c], 2.0f * bg[c]);
                mSmearAccumulator[c] = accumulator;
                q[c] = ReadQuinticAt(mSmearLine[c], bg[c]) * (1.00052f - g[c]) + accumulator * g[c];
                // Written after both reads, which count back from the samples stored before this
                // one.
                mSmearLine[c].Write(v);
            }
            else
            {
                q[c] = v;
            }

            // l. Output high-pass.
            y[c] = mOutputHighpassB * (q[c] - mOutputHighpassX1[c]) - mOutputHighpassA * mOutputHighpassY1[c];
            mOutputHighpassX1[c] = q[c];
            mOutputHighpassY1[c] = y[c];
        }

        // m., n. Pre-emphasis and feedback.
        const __m128 emphasised = RunSection<kFast>(mPreEmphasisPair, mPreEmphasisState, filtered);
        const float p[2] = {Lane<0>(emphasised), Lane<1>(emphasised)};
        // Stepped once per sample, outside the channel loops, so both channels use the same
        // feedback.
        const float fb = mFeedbackSmoother.Next();

        // o., p. Recording and echo outputs.
        float echo[2];
        if (!pingPong)
        {
            // The tape gets the pre-emphasised input, while the level below is taken from the
            // input before emphasis.
            mTape[0].Write(p[0] + fb * q[0]);
            mTape[1].Write(p[1] + fb * q[1]);
            echo[0] = y[0];
            echo[1] = y[1];
            mRecordLevel[i] = std::max(x[1] + fb * q[1], x[0] + fb * q[0]);
        }
        else
        {
            // The second tape records what the first one plays, and the first records the mono
            // input plus the second head. With 500 ms an impulse sounds at 500 ms from channel 0,
            // at 1000 ms from channel 1 and at 1500 ms from channel 0 again; the feedback gain
            // acts once per round trip.
            mTape[1].Write(q[0]);
            mTape[0].Write((p[0] + p[1]) / 2.0f + fb * head[1]);
            const float mono = (y[0] + y[1]) / 2.0f;
            const float w = mPingPongWidth[i];
            // Width 0 puts the mean of both on each side, width 1 leaves each channel on its own
            // side.
            echo[0] = (1.0f - w) * mono + w * y[0];
            echo[1] = (1.0f - w) * mono + w * y[1];
            mRecordLevel[i] = std::max((x[0] + x[1]) / 2.0f + fb * head[1], q[0]);
        }

        // 10. Mix with the unscaled input.
        const float wet = mGainMinus * mWetGain[i];
        const float left = wet * echo[0] + mDryGain[i] * in[0][i];
        const float right = wet * echo[1] + mDryGain[i] * in[1][i];
        // Both sides are computed before this first write: with a mono input in[1] is in[0], and
        // an output sharing that buffer would otherwise replace the dry sample that the right side
        // still needs.
        if (out[0] != nullptr)
            out[0][i] = left;
        if (out[1] != nullptr)
            out[1][i] = right;
    }

    // 11. Record-level envelope.
    float* followerInputs[1] = {mRecordLevel};
    float* followerOutputs[1] = {mEnvelope};
    ProcessContext followerContext = context;
    followerContext.mInputs = followerInputs;
    followerContext.mInputCount = 1;
    followerContext.mOutputs = followerOutputs;
    followerContext.mOutputCount = 1;
    followerContext.mAuxOutputs = nullptr;
    followerContext.mAuxOutputCount = 0;
    // Cleared so that the follower sees only the record level and not a side chain from the copied
    // context.
    followerContext.mSideChainInputs = nullptr;
    followerContext.mSideChainInputCount = 0;
    // The indicator reads only the first envelope sample, so zeroing that one is enough to turn it
    // off.
    if (!RunModule(mFollower, followerContext))
        mEnvelope[0] = 0.0f;

    // 12. Record-level indicator.
    SetParameter(kPeakMeter, std::fabs(mEnvelope[0]) > 0.4f ? 1.0f : 0.0f);
    return true;
}

// Chooses the build of the kernel at run time. Both routes lead to ProcessBody, so a change to the
// signal path is made there once.
bool SpaceEchoLite::Process(const ProcessContext& context)
{
    if (dsp::cpu::UseWideKernels())
        return ProcessWide(context);
    return ProcessBaseline(context);
}

bool SpaceEchoLite::ProcessBaseline(const ProcessContext& context)
{
    return dsp::cpu::UseFastArithmetic() ? ProcessBody<true>(context) : ProcessBody<false>(context);
}

ZORVEK_WIDE_KERNEL bool SpaceEchoLite::ProcessWide(const ProcessContext& context)
{
    return dsp::cpu::UseFastArithmetic() ? ProcessBody<true>(context) : ProcessBody<false>(context);
}
} // namespace dsp
