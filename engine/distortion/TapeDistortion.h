#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Tape-style saturation for one or two channels: smoothed drive in dB, +12 dB high shelf at 6 kHz,
// a smooth odd curve tending to +/-1, the matching -12 dB shelf, a drive-dependent compensation and
// a smoothed output gain.
//
// Inputs: 0/1 left/right, 2 modulation of "Drive", 3/4 feedback returns. Outputs: 0/1 left/right,
// 2/3 feedback sends (after the de-emphasis, before compensation and output gain).
class TapeDistortion : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 4;

    enum Parameter : uint32_t
    {
        kStereo = 0,
        kDrive,
        kOutputGain,
        kConfFeedbackOn,
    };

    struct Shelf
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    explicit TapeDistortion(std::string name);
    ~TapeDistortion() override;

    // The saturation curve.
    static float Saturate(float x);
    // The compensation gain (linear) for a drive of d dB.
    static float Comp(float d);

    const Shelf& GetPreEmphasis() const { return mPre; }
    const Shelf& GetDeEmphasis() const { return mDe; }
    uint32_t GetChannelCount() const { return mChannelCount; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    void ClearFilters();

    uint32_t mChannelCount = 2;
    bool mFeedback = false;
    float mCompState = 1.0f;
    uint32_t mMaximumBlockSize = 0;
    float mInvMaximumBlockSize = 1.0f;
    SmootherInterpLPF mDriveSmoother {0.01, 1};
    SmootherInterpLPF mOutputSmoother {0.01, 1};
    Shelf mPre;
    Shelf mDe;
    float mPreS1[2] = {}, mPreS2[2] = {};
    float mDeS1[2] = {}, mDeS2[2] = {};
    AlignedFloatVector mBufferStorage;
    float* mDriveRamp = nullptr;
    float* mOutputRamp = nullptr;
    float* mCompRamp = nullptr;
};
} // namespace dsp
