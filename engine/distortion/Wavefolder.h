#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>

namespace dsp
{
// Folds the driven signal back into -1..1 with a sine or a triangle fold, optionally at twice the
// rate and, for the triangle, with antiderivative anti-aliasing; mixes with the dry input, applies an
// output gain and a level compensation, and flags overloads.
//
// Inputs: 0/1 audio, 2 "Wet" modulation, 3 "Drive" modulation, 4/5 feedback returns. Outputs: 0/1
// audio, 2/3 copies of the folded signal before mixing and gains (with "eConfFeedbackOn").
class Wavefolder : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kType = 0,
        kWet,
        kDrive,
        kOutputGain,
        kOverload,
        kStereo,
        kUpsmp,
        kAntiAl,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
    };
    static constexpr uint32_t kParameterCount = 12;

    Wavefolder();
    ~Wavefolder() override;

    // Level compensation in dB at a drive of driveDb (sine or triangle table, limited to its ends).
    static float CompensationDb(bool sineFold, float driveDb);
    // The triangle fold (period 4, values in -1..1) and its antiderivative.
    static float Triangle(float w);
    static double TriangleIntegral(double x);
    // Fold of the current input a given the previous input b.
    static float Fold(float a, float b, bool sineFold, bool antiAliasing);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    struct Filter
    {
        float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    void ClearChannelState();

    bool mSineFold = true;
    bool mOversampling = true;
    bool mAntiAliasing = true;
    bool mOverload = false;
    bool mAutoComp = false;
    bool mFeedback = false;
    int mChannelCount = 0;

    uint32_t mHoldBlocks = 0;
    uint32_t mHoldCounter = 0;

    float mPreviousInput[2] = {0.0f, 0.0f};
    Filter mUpFilter[2];
    Filter mDownFilter[2];

    SmootherInterpLPF mWetSmoother {0.005, 1};
    SmootherInterpLPF mDriveSmoother {0.005, 1};
    SmootherLPF mOutputSmoother {0.005, 1};

    float mCompensationGain = 1.0f;
    float mInvMaximumBlockSize = 1.0f;
    float mGainStagingIn = 0.0f;
    float mGainStagingOut = 0.0f;

    uint32_t mMaximumBlockSize = 0;
    AlignedFloatVector mBlockStorage;
    float* mDriveRamp = nullptr;
    float* mWetRamp = nullptr;
    float* mDriveRoot = nullptr;
    float* mDriveRootInverse = nullptr;
    float* mOutputRamp = nullptr;
    float* mCompensationRamp = nullptr;
    float* mFoldInput = nullptr;
    float* mFolded = nullptr;
};
} // namespace dsp
