#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Oversampler.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dsp
{
// Waveshaping drive with a choice of static curves: drive gain in dB, optional feedback, optional 2x
// oversampling, the selected curve (plain or with antiderivative anti-aliasing), output gain and an
// automatic level compensation that follows curve and drive.
//
// Inputs: 0/1 audio, 2 "Drive" modulation, 3/4 feedback returns. Outputs: 0/1 audio, 2/3 copies of the
// shaped outputs before the output gain (with "ConfFeedbackOn").
class MultiDist : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kStereo = 0,
        kDistType,
        kDrive,
        kOutputGain,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kConfAntiAl,
        kConfUpsamp,
    };
    static constexpr uint32_t kParameterCount = 10;
    static constexpr uint32_t kMaxCurves = 16;

    explicit MultiDist(std::string name);
    ~MultiDist() override;

    // The curve numbers offered by "DistType", in order. "DistType" becomes stepped over the list
    // (normalised and plain 0, not marked dirty). Entries past 16 are ignored.
    void SetCurveList(std::span<const int> curves);
    // Position of a curve number in the list, -1 when absent.
    int GetCurvePosition(int curve) const;

    // Level compensation in dB for curve c at a drive of driveDb (the table lookup, limited to its ends).
    static float CompensationDb(int curve, float driveDb);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    int GetCurrentCurve() const { return mCurve; }

private:
    int CurveForDistType();
    void RefreshIntegrals();

    std::array<int, kMaxCurves> mCurveList {};
    std::array<int, kMaxCurves> mCurvePositions {};
    uint32_t mCurveCount = 0;

    int mCurve = 1;
    int mChannelCount = 1;
    bool mAntiAliasing = false;
    bool mOversampling = false;
    bool mAutoComp = true;
    bool mFeedback = false;
    float mGainStagingIn = 0.0f;
    float mGainStagingOut = 0.0f;
    float mCompensationGain = 1.0f;
    float mPreviousInput[2] = {0.0f, 0.0f};
    float mPreviousIntegral[2] = {0.0f, 0.0f};

    SmootherInterpLPF mDriveSmoother {0.002, 1};
    SmootherInterpLPF mOutputSmoother {0.002, 1};
    Oversampler mOversamplers[2] = {Oversampler(2), Oversampler(2)};

    uint32_t mMaximumBlockSize = 0;
    AlignedFloatVector mBlockStorage;
    AlignedFloatVector mWorkStorage;
    float* mDriveRamp = nullptr;
    float* mDriven = nullptr;
    float* mOutputRamp = nullptr;
    float* mCompensationRamp = nullptr;
};
} // namespace dsp
