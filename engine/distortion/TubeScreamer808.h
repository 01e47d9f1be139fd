#pragma once

#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>

namespace dsp
{
// Overdrive pedal as a circuit model at the base rate: input coupling high-pass, a clipping stage in
// wave digital form whose resistance follows the drive (closed-form diode pair through the Wright
// omega function), a tone network following the tone control, and an output level.
//
// Inputs: 0/1 audio, 2..5 modulation of "DryWet", "Drive", "Tone", "Level". Outputs: 0/1 audio.
class TubeScreamer808 : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kDryWet = 0,
        kDrive,
        kTone,
        kLevel,
        kStereo,
        kInGainCompensated,
        kClippingLED,
    };
    static constexpr uint32_t kParameterCount = 7;

    TubeScreamer808();
    ~TubeScreamer808() override;

    // The Wright omega approximation of the diode solve.
    static float WrightOmega(float x);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    struct ChannelState
    {
        float highPass = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
        float tone1 = 0.0f;
        float tone2 = 0.0f;
    };

    void ComputeDriveConstants(float drive);
    void ComputeToneCoefficients(float tone);

    float mInputGain = 1.0f;
    float mInvInputGain = 1.0f;
    int mChannelCount = 2;

    // Circuit constants of the sample rate.
    float mHighPassM = 0.0f;
    float mHighPassK = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    float mA3 = 0.0f;
    float mZ3 = 0.0f;
    float mC[36] = {};

    // Drive-dependent constants.
    float mR = 51000.0f;
    float mK8 = 0.0f;
    float mRp = 0.0f;
    float mG = 0.0f;
    float mH = 0.0f;
    float mK11 = 0.0f;

    ChannelState mChannels[2];

    float mToneB0 = 0.0f;
    float mToneB1 = 0.0f;
    float mToneB2 = 0.0f;
    float mToneA1 = 0.0f;
    float mToneA2 = 0.0f;
    float mToneValue = -1.0f;
    bool mToneStale = true;
    float mDriveValue = -1.0f;

    float mEnvelope = 0.0f;
    float mDetectorCoefficient = 0.0f;

    SmootherLPF mDryWetSmoother {0.25, 1};
    SmootherLPF mDriveSmoother {0.25, 1};
    SmootherLPF mToneSmoother {0.25, 1};
    SmootherLPF mLevelSmoother {0.25, 1};
};
} // namespace dsp
