#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/WideKernels.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/fx/FilterSections.h"
#include "engine/fx/LFOContainer.h"

#include <cstdint>
#include <vector>

namespace dsp
{
// Ensemble chorus on a bucket-brigade model: per channel an input filter chain, optional soft
// distortion and clock noise feed an emulated bucket-brigade delay whose clock period follows the LFO;
// its stepped output is reconstructed without aliasing, filtered again and mixed with the dry signal.
// Modes 0 to 2 are fixed settings; mode 3 exposes rate, tempo sync, depth and stereo phase.
// Inputs: 0 left, 1 right (absent: the left input), 2 "WetMix" modulation, 3 "DepthMs" modulation.
// Outputs: 0 left, 1 right (absent: output 0 carries the average of both wet channels).
class Juno6Chorus : public LFOContainer
{
public:
    enum ParameterIndex : uint32_t
    {
        kModeSelector = kFirstOwnParameter,
        kWetMix,
        kRateHz,
        kMidiSync,
        kRateSync,
        kDepthMs,
        kManLFOPhase,
        kNoiseGaindB,
        kWetMixKnobOn,
        kDistA,
        kDistB,
        kOutputGainLin,
    };
    static constexpr uint32_t kParameterCount = kOutputGainLin + 1;
    static constexpr uint32_t kDefaultCellCount = 128;
    // The rest level of the line: the input offset of the model.
    static constexpr float kRestOffset = 6.960326f;

    // Transposed direct form II of order N (N + 1 coefficients each side, a[0] = 1), in double.
    struct HighOrder
    {
        double b[6] = {};
        double a[6] = {};
        uint32_t mOrder = 0;
    };
    using FirstOrder = FirstOrderSection;
    using SecondOrder = SecondOrderSection;
    struct Coefficients
    {
        FirstOrder mInputHighPass;
        HighOrder mInputLowPass4;
        FirstOrder mInputLowPass1;
        SecondOrder mNoiseBandPass;
        FirstOrder mOutputHighPass;
        HighOrder mOutputLowPass5;
        FirstOrder mOutputLowPass1;
    };
    static Coefficients ComputeCoefficients(double sampleRate);
    // Bilinear transform, prewarped at wp rad/s, of gain / (1 + d[1] s + ... + d[order] s^order).
    static HighOrder BilinearAllPole(const double* d, uint32_t order, double gain, double wp, double sampleRate);

    explicit Juno6Chorus(bool randomPhase = false, uint32_t cellCount = kDefaultCellCount, uint32_t seed = ClockSeed());
    ~Juno6Chorus() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    uint32_t GetCellCount() const { return mCellCount; }
    int GetMode() const { return mMode; }
    // The delay of the line at the LFO's ends, seconds.
    float GetShortestDelay() const { return static_cast<float>(mCellCount) * mPeriodBase; }
    float GetLongestDelay() const { return static_cast<float>(mCellCount) * (mPeriodBase + mPeriodSpan); }
    float GetNoiseGain() const { return mNoiseGain; }
    uint32_t GetRandomState() const { return mRandomState; }
    // A state GetRandomState gave.
    void SetRandomState(uint32_t state) { mRandomState = state; }

private:
    struct Channel
    {
        std::vector<float> mCells;
        uint32_t mWriteIndex = 0;
        float mPhase = 0.0f;
        float mPrevious = 0.0f;
        float mH1 = 0.0f, mH2 = 0.0f, mH3 = 0.0f;
        float mInputHighPass = 0.0f;
        double mInputLowPass4[5] = {};
        float mInputLowPass1 = 0.0f;
        SecondOrder mNoiseBandPass;
        float mNoiseState[2] = {};
        float mOutputHighPass = 0.0f;
        double mOutputLowPass5[5] = {};
        float mOutputLowPass1 = 0.0f;
    };

    void ApplyMode(const ProcessContext& context);
    void ClearFilters();
    // kFast takes the interpolation's divisions by the step as products with its reciprocal; without
    // kNoise the clock noise is left out (it is zero) and the generator skips its draws.
    template <bool kFast, bool kNoise>
    void RunChannel(Channel& channel, const float* in, const float* lfo, float* wet, uint32_t n);
    // The fast evaluation compiled for the wider instruction set (the same operations).
    template <bool kNoise>
    ZORVEK_WIDE_KERNEL void RunChannelWide(Channel& channel, const float* in, const float* lfo, float* wet, uint32_t n);

    Coefficients mCoefficients;
    Channel mChannels[2];
    uint32_t mCellCount;
    int mMode = 0;
    float mPeriodBase = 0.0f;
    float mPeriodSpan = 0.0f;
    float mSampleRate = 44100.0f;
    uint32_t mMaxBlockSize = 0;
    float mNoiseScale = 0.0f;
    float mNoiseGain = 0.0f;
    float mDistA = 0.0f;
    float mDistB = 0.0f;
    bool mDistortion = false;
    float mOutputGain = 1.0f;
    uint32_t mRandomState;
    SmootherInterpLPF mMixSmoother {0.01, 1};
    bool mRefresh = true;
    uint32_t mMixLength = 0;

    AlignedFloatVector mStorage;
    float* mLFOBuffers[2] = {};
    float* mWet[2] = {};
    float* mSin = nullptr;
    float* mCos = nullptr;
    float* mSilence = nullptr;
    float* mStep = nullptr;
    float* mStepSamples = nullptr;
};
} // namespace dsp
