#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/Smoother.h"
#include "engine/fx/DynamicsModuleInterface.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Feed-forward downward compressor for a mono or stereo signal: input and output gain, a compensated
// gain offset, soft or hard knee, finite or infinite ratio, automatic make-up, linked or independent
// stereo detection, an optional side chain, optional smoothing of the detected level, a look-ahead of
// up to 10 ms with a backward gain ramp, a gain-reduction limit, dry/wet mix and a meter output.
// Writes finished audio ("ConfOnlyComputeGain" is 1 from construction on).
//
// Inputs: 0 left, 1 right, 2..5 modulation of "Wet", "Release", "Threshold", "Ratio", 6 and 7 side
// chain left and right (an absent side chain is silence: no gain reduction). Outputs: 0 left, 1 right
// (only output 0 is written in mono).
class Compressor final : public DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
public:
    static constexpr uint32_t kParameterCount = 23;

    enum Parameter : uint32_t
    {
        kConfOnlyComputeGain = 0,
        kWet,
        kInGainCompensated,
        kInputGain,
        kOutputGain,
        kAttack,
        kRelease,
        kThreshold,
        kRatio,
        kRatioInfinite,
        kKneeWidth,
        kMakeup,
        kStereoMode,
        kOutGainReduction,
        kLevelMeasureSmoothAR,
        kLevelMeasureAtMs,
        kLevelMeasureReMs,
        kLookaheadEnable,
        kLookaheadTimeMs,
        kConfStereo,
        kSideChain,
        kGRLimitEnable,
        kGRLimit,
    };

    enum Input : uint32_t
    {
        kInputLeft = 0,
        kInputRight,
        kWetModulation,
        kReleaseModulation,
        kThresholdModulation,
        kRatioModulation,
        kSideChainLeft,
        kSideChainRight,
    };

    explicit Compressor(std::string name = "Compressor");
    ~Compressor() override;

    int32_t GetLookaheadSamples() const { return mLookahead; }
    float GetMakeupGain() const { return mMakeupGain; }
    float GetSampleRate() const { return mSampleRate; }

protected:
    void InitDynamics(float sampleRate, uint32_t maximumBlockSize) override;
    void ResetDynamics(bool resetFlag) override;
    bool UpdateDynamics(const ProcessContext& context) override;
    void ComputeGain(const ProcessContext& context) override;

private:
    void ClearDelayLines();
    // Writes v into the gain line, pulls the stored gains of a falling edge down to a straight ramp
    // and returns the gain written mLookahead samples ago.
    float LookaheadGain(DelayLineBase<float>& line, float v) const;
    // Writes x and returns the sample written mLookahead samples ago.
    float Delayed(DelayLineBase<float>& line, float x) const;

    float mSampleRate = 48000.0f;
    int32_t mLookahead = 0;
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    bool mStereoEnabled = true;
    bool mLinked = false;
    bool mLevelSmoothing = false;
    bool mMakeupEnabled = false;
    bool mInfiniteRatio = false;
    bool mHardKnee = false;
    bool mSideChain = false;
    bool mLimitEnabled = false;
    uint32_t mPassCount = 1;
    float mKneeWidth = 0.0f;
    float mMakeupGain = 1.0f;
    float mGainLimit = -140.0f;

    SmootherLPF mInputGainSmoother {0.05, 1};
    SmootherLPF mOutputGainSmoother {0.05, 1};
    SmootherLPF mRatioSmoother {0.05, 1};
    SmootherLPF mThresholdSmoother {0.05, 1};
    SmootherInterpLPF mWetSmoother {0.01, 1};

    DelayLineBase<float> mAudioLine[2];
    DelayLineBase<float> mGainLine[2];

    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mBufferStorage;
    float* mWet = nullptr;
    float* mSilence = nullptr; // stands in for absent inputs
    float* mScratch = nullptr; // receives the samples of absent outputs
};
} // namespace dsp
