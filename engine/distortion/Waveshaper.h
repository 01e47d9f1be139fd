#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>

namespace dsp
{
// Cubic soft-clip drive: drive gain, a cubic saturator with antiderivative anti-aliasing at twice the
// rate, output gain, optional level compensation and a dry/wet mix; reports an overload state.
//
// Inputs: 0/1 audio, 2 "Wet" modulation, 3 "Drive" modulation. Outputs: 0/1 audio.
class Waveshaper : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kDrive = 0,
        kOutGain,
        kWet,
        kOverload,
        kStereo,
        kAutoComp,
    };
    static constexpr uint32_t kParameterCount = 6;

    Waveshaper();
    ~Waveshaper() override;

    // The saturator's antiderivative and one anti-aliased step from the previous input p to x.
    static float SaturatorIntegral(float v);
    static float Saturate(float x, float p);
    // Level compensation in dB at a drive of driveDb.
    static float CompensationDb(float driveDb);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    struct ChannelState
    {
        float previous = 0.0f;
        float up[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float down[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    void ClearState();

    int mChannelCount = 1;
    float mDetectorB0 = 0.0f;
    float mDetectorB1 = 0.0f;
    float mDetectorA1 = 0.0f;
    float mDetectorLevel = 0.0f;
    float mDetectorState = 0.0f;
    ChannelState mChannels[2];
    bool mAutoComp = false;

    SmootherInterpLPF mDriveSmoother {0.002, 1};
    SmootherInterpLPF mOutputSmoother {0.002, 1};
    SmootherInterpLPF mWetSmoother {0.002, 1};

    uint32_t mMaximumBlockSize = 0;
    AlignedFloatVector mBlockStorage;
    float* mOutputRamp = nullptr;
    float* mDriveRamp = nullptr;
    float* mWetRamp = nullptr;
    float* mCompensationRamp = nullptr;
};
} // namespace dsp
