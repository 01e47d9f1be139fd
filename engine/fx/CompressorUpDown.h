#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/fx/DynamicsModuleInterface.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Band processor of the multiband compressor: compresses downwards above "ThresholdAbove" and, when
// enabled, upwards below "ThresholdBelow", with a shared soft or hard knee and an "Amount" that blends
// every ratio towards 1. The level comes from an envelope follower on the band signal (peak or RMS);
// the detector (full-band) signal drives a gate that stops upward gain on near silence. Writes one
// linear gain per sample into its outputs; the base multiplies them by the band signal.
//
// Inputs: 0 band left, 1 band right (absent for mono), 2 detector left, 3 detector right,
// 4 modulation of "OutputGain". Outputs: 0 and 1, the processed band (only output 0 in mono).
class CompressorUpDown final
    : public DynamicsModuleInterface<DynamicsTools::SmootherFixed, DynamicsTools::SmootherFixed,
                                     DynamicsTools::SmootherAR, DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
public:
    static constexpr uint32_t kParameterCount = 24;

    enum Parameter : uint32_t
    {
        kConfOnlyComputeGain = 0,
        kInputGain,
        kOutputGain,
        kAttackGR,
        kReleaseGR,
        kEnvFollowerAttack,
        kEnvFollowerRelease,
        kThresholdBelow,
        kThresholdAbove,
        kRatioBelow,
        kRatioAbove,
        kKneeWidth,
        kStereoMode,
        kRMS,
        kAmount,
        kTime,
        kOutInputLevelL,
        kOutInputLevelR,
        kOutOutputLevelL,
        kOutOutputLevelR,
        kLinkedInputGains,
        kAttack,
        kRelease,
        kBelowEnabled,
    };

    enum Input : uint32_t
    {
        kBandLeft = 0,
        kBandRight,
        kDetectorLeft,
        kDetectorRight,
        kOutputGainModulation,
    };

    // Smoothers in template order.
    enum SmootherIndex : uint32_t
    {
        kSideSmoother = 0,
        kMeterSmoother,
        kGainSmoother,
        kGateSmoother,
        kEnvelopeFollower,
    };

    explicit CompressorUpDown(std::string name = "CompressorUpDown");
    ~CompressorUpDown() override;

    // Coefficients of the floor under the lower threshold: floor = max(-100, Tb + (a2 s + a1) s + a0)
    // for the below slope s. All 0 (the floor is the threshold) until set.
    void SetFloorCoefficients(float a0, float a1, float a2);
    float GetFloorCoefficient(uint32_t i) const { return mFloor[i < 3 ? i : 2]; }

    bool IsLinked() const { return mLinked; }
    float GetBelowFactor() const { return mBelowFactor; }
    float GetSampleRate() const { return mSampleRate; }

protected:
    void InitDynamics(float sampleRate, uint32_t maximumBlockSize) override;
    void ResetDynamics(bool resetFlag) override;
    bool UpdateDynamics(const ProcessContext& context) override;
    void ComputeGain(const ProcessContext& context) override;

private:
    // "Time" x T x M x 0.01 ms held to 0.1..5000, scaled by 0.10811, as a one-pole coefficient.
    float TimeCoefficient(uint32_t timeIndex, uint32_t multiplierIndex);

    float mSampleRate = 48000.0f;
    uint32_t mMaximumBlockSize = 0;
    float mFloor[3] = {0.0f, 0.0f, 0.0f};
    bool mLinked = false;
    bool mRms = false;
    bool mHardKnee = false;
    bool mLinkedInputGains = true;
    float mKneeWidth = 0.0f;
    float mBelowFactor = 0.0f;

    SmootherLPF mInputGainSmoother {0.05, 1};
    SmootherLPF mOutputGainSmoother {0.05, 1};
    SmootherLPF mRatioBelowSmoother {0.05, 1};
    SmootherLPF mRatioAboveSmoother {0.05, 1};
    SmootherLPF mThresholdBelowSmoother {0.05, 1};
    SmootherLPF mThresholdAboveSmoother {0.05, 1};
    SmootherInterpLPF mAmountSmoother {0.05, 1};

    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mBufferStorage;
    float* mAmountRamp = nullptr;
    float* mBelowSlope = nullptr;
    float* mLevel = nullptr;
    float* mFloorLevel = nullptr;
    float* mSideLevel = nullptr; // later the gate
    float* mGainDb = nullptr;
    float* mOutputRamp = nullptr;
    float* mBand[2] = {nullptr, nullptr};
    float* mDetector[2] = {nullptr, nullptr};
    float* mSilence = nullptr; // stands in for absent inputs
    float* mScratch = nullptr; // receives the gains of absent outputs
};
} // namespace dsp
