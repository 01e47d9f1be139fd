#pragma once

#include "engine/core/IGenerator.h"
#include "engine/core/Smoother.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Low-frequency oscillator on the phase clock: one or two channels of sine, triangle, falling or
// rising saw, square or sample and hold, with unipolar mapping, amplitude, optional smoothing, an
// exponential fade-in after each restart and a stereo phase offset. Inputs: 0 rate, 1 amplitude,
// 2 phase (each read once per block). Outputs: channels 0 and 1.
class LFO : public IGenerator
{
public:
    enum LFOParameterIndex : uint32_t
    {
        kWaveform = 14,
        kAmp,
        kSmooth,
        kSmoothRateLinked,
        kFade,
        kStereo,
        kStereoSpread,
        kSnHStereoMode,
        kUnipolar,
        kCurrentPhaseFeedback,
        kCurrentValueLFeedback,
        kLFOParameterCount
    };

    enum Waveform : int
    {
        kSine = 0,
        kTriangle,
        kSawDown,
        kSawUp,
        kSquare,
        kSampleAndHold
    };

    static constexpr uint32_t kParameterCount = kLFOParameterCount;
    // Gain normaliser of the fade-in curve: e^10 - 1.
    static constexpr float kFadeNorm = 22025.5f;

    // Seeds the random state from the microsecond clock.
    explicit LFO(std::string name = "LFO");
    // A fixed seed, for reproducible sample-and-hold sequences.
    LFO(std::string name, uint32_t seed);
    ~LFO() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    void Restart() override;
    bool Generate(const ProcessContext& context) override;

    // Output smoothing time in seconds; 0 or less switches it off.
    void SetSmoothing(float timeSeconds);

    // Only the first output sample of each block is read: the rest of the block is not written where no
    // state depends on it (no sample-and-hold, no smoothing).
    void SetFirstSampleOnly(bool firstOnly) { mFirstSampleOnly = firstOnly; }

    float GetFadeLevel() const { return mFadeLevel; }
    uint32_t GetRandomState() const { return mRandomState; }
    void SetRandomState(uint32_t state) { mRandomState = state != 0 ? state : 1u; }

private:
    void Configure();
    void DrawSampleAndHold();
    float SampleAndHold(uint32_t channel, uint32_t step, float channelOffset);

    SmootherLPF mSmoothers[2] = {SmootherLPF(1e-12), SmootherLPF(1e-12)};
    float mSnHValue[2] = {0.0f, 0.0f};
    int mWaveform = kSine;
    uint32_t mChannelCount = 1;
    int mSnHStereoMode = 0;
    uint32_t mRandomState;
    float mFadeNorm = kFadeNorm;
    float mFadeIncrement = 0.0f;
    float mFadeLevel = 0.0f;
    float mLFOSampleRate = 1.0f;
    float mSnHLastPhase = 0.0f;
    float mSnHPrevious = 0.0f;
    bool mSnHTaken = false;
    bool mUnipolar = false;
    bool mSmoothingOn = false;
    bool mSmoothRateLinked = false;
    bool mFirstSampleOnly = false;
    float mStepSamples = 44.0f;
};
} // namespace dsp
