#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/EnvFollower.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Two-stage saturator: a harmonic stage (drive gain into a piecewise soft clipper with three curve
// types, always level-compensated), then an overdrive stage (drive gain into a blend of asinh and a
// soft clip, a 19.85 kHz one-pole, +25 dB makeup and optional automatic compensation), then an output
// gain. A stage whose drive rests at its minimum switches out with a 0.1 s crossfade. Two followers
// meter how hard each stage is driven.
//
// Inputs: 0/1 audio, 2/3 feedback returns. Outputs: 0/1 audio, 2/3 feedback sends (with
// "ConfFeedbackOn").
class RampartDisto : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kHarmDistGain = 0,
        kOverdriveGain,
        kOutputGain,
        kHarmDistType,
        kHarmDistTHDLevel,
        kOverdriveTHDLevel,
        kAutoComp,
        kConfFeedbackOn,
        kConfAutoCompAlt,
    };
    static constexpr uint32_t kParameterCount = 9;
    static constexpr int kTypeCount = 3;

    // The harmonic shaper of one curve type: three segments joined by two cubic knees.
    struct CurveSet
    {
        float g = 1.0f;
        float h = 1.0f;
        float a = 0.0f;
        float d = 0.0f;
        float x0 = 0.0f;
        float x1 = 0.0f;
        float y0 = 0.0f;
        float y1 = 0.0f;
        float r = 0.0f;
        float v = 0.0f;
        float pHigh = 0.0f;
        float pLow = 0.0f;
        float upper[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // k0..k3
        float lower[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    explicit RampartDisto(std::string name);
    ~RampartDisto() override;

    // The rational saturator u (27 + u^2) / (27 + 9 u^2), limited to -1..1.
    static float Saturate(float u);
    static float Shape(const CurveSet& set, float x);
    // Harmonic compensation in dB for a drive of driveDb.
    static float HarmonicCompensationDb(int type, float driveDb);
    // The overdrive shaper of one sample at drive gain g.
    static float Overdrive(float x, float g);
    // Overdrive compensation gain at a drive of driveDb.
    static float OverdriveCompensation(float driveDb);

    const CurveSet& GetCurveSet(int type) const { return mCurveSets[type]; }
    int GetCurrentType() const { return mType; }
    float GetMeterCeiling() const { return mCeiling; }
    bool IsHarmonicStageOff() const { return mHarmonicOff; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    void SelectType(int type);
    int TypeFromParameter();
    float RunMeter(EnvFollower& follower, float* const* inputs, uint32_t channels, const ProcessContext& context);

    CurveSet mCurveSets[kTypeCount];
    int mType = 0;
    bool mTypePending = false;
    float mCeiling = -2.5f;
    float mCeilingReciprocal = 0.017391304f;
    float mCalibration = 1.00053f;

    float mSampleRate = 44100.0f;
    uint32_t mMaximumBlockSize = 0;
    AlignedFloatVector mBlockStorage;
    float* mInputCopy[2] = {nullptr, nullptr};    // A
    float* mHarmonicOut[2] = {nullptr, nullptr};  // B
    float* mOverdriveOut[2] = {nullptr, nullptr}; // C
    float* mShaped[2] = {nullptr, nullptr};       // D
    float* mOutputRamp = nullptr;
    float* mHarmonicGain = nullptr; // gH
    float* mOverdriveDb = nullptr;
    float* mOverdriveGain = nullptr;   // gO
    float* mOverdriveComp = nullptr;   // W
    float* mHarmonicFade = nullptr;    // R1
    float* mOverdriveFade = nullptr;   // R2
    float* mTypeFade = nullptr;        // R3
    float* mOverdriveShaped = nullptr; // E
    float* mHarmonicComp = nullptr;    // Q
    AlignedFloatVector mFollowerStorage;
    float* mFollowerInput1[2] = {nullptr, nullptr};
    float* mFollowerInput2[2] = {nullptr, nullptr};
    float* mFollowerOutput = nullptr;

    SmootherLPF mOutputSmoother {0.005, 1};
    SmootherLPF mHarmonicSmoother {0.005, 1};
    SmootherLPF mOverdriveSmoother {0.005, 1};
    SmootherSRL mHarmonicStageFade {0.1f, 1.0f, 1};
    SmootherSRL mOverdriveStageFade {0.1f, 1.0f, 1};
    SmootherSRL mTypeFadeSmoother {0.01f, 1.0f, 1};

    bool mHarmonicOff = true;
    bool mOverdriveOff = true;
    bool mHarmonicSettled = true;
    bool mOverdriveSettled = true;

    float mHarmonicMinimum = 0.0f;    // linear
    float mOverdriveMinimum = -25.0f; // dB

    float mFilterB0 = 0.0f;
    float mFilterB1 = 0.0f;
    float mFilterA1 = 0.0f;
    float mFilterState[2] = {0.0f, 0.0f};

    float mPreviousHarmonicComp = 0.0f;
    bool mAutoComp = false;
    bool mFeedback = false;
    bool mAutoCompAlt = false;

    EnvFollower mHarmonicFollower {"EnvFollower"};
    EnvFollower mOverdriveFollower {"EnvFollower"};
};
} // namespace dsp
