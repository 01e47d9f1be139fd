#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Oversampler.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/EnvFollower.h"

#include <cstdint>

namespace dsp
{
// A mono valve plate stage: smoothed gain in dB, an asymmetric soft-clipping curve (tanh core, steeper
// tanh shoulders joined by cubics), a fixed tone network (11 Hz high-pass, 5 kHz -1.9 dB high shelf,
// 20.75 kHz low-pass, in double precision), output gain and optional gain compensation. Curve and
// tone network run oversampled (4x at 44.1/48 kHz, 2x at 88.2/96 kHz) while oversampling is enabled.
// An embedded follower publishes the level of the gained input as "MeterValue".
//
// Inputs: 0 audio, 1 modulation of "Gain", 2 feedback return. Outputs: 0 audio, 1 feedback send
// (before output gain and compensation, only with "ConfFeedbackOn").
class PlatePreamp : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 7;

    enum Parameter : uint32_t
    {
        kGain = 0,
        kAsymmetry,
        kMeterValue,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
    };

    // The derived values of the transfer curve for one asymmetry.
    struct Curve
    {
        float gp = 0.0f, gn = 0.0f;
        float kp = 0.0f, cp = 0.0f, kn = 0.0f, cn = 0.0f;
        float loP = 0.0f, hiP = 0.0f, hiN = 0.0f, loN = 0.0f;
        float c[4] = {}; // positive joining cubic, c0..c3
        float d[4] = {}; // negative joining cubic, d0..d3
        float tanhP = 0.0f, tanhN = 0.0f;

        // Derives the values for asymmetry s, with the exact tanh or its rational approximation.
        void Derive(float s, bool exactTanh);
        // The curve at x (core and shoulders with the exact tanh).
        float Evaluate(float x) const;
    };

    PlatePreamp();
    ~PlatePreamp() override;

    // On after construction; an owner may switch it off before Init.
    void SetOversamplingEnabled(bool enabled) { mOversamplingEnabled = enabled; }
    uint32_t GetOversamplingFactor() const { return mFactor; }

    // The compensation curve in dB for a drive of g dB ("Gain" + "ConfGainStagingIn").
    static float Comp(float g);

    const Curve& GetCurve() const { return mCurve; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        double Run(double in)
        {
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
        void Clear() { x1 = x2 = y1 = y2 = 0.0; }
    };

    void ComputeToneNetwork();
    float ModulatedGain(const ProcessContext& context);
    static float ClampAsymmetry(float s);

    float mSampleRate = 44100.0f;
    uint32_t mMaximumBlockSize = 0;
    float mInvMaximumBlockSize = 1.0f;
    bool mOversamplingEnabled = true;
    uint32_t mFactor = 1;
    Oversampler mOversampler;
    SmootherInterpLPF mGainSmoother {0.1, 1};
    SmootherInterpLPF mAsymmetrySmoother {0.2, 1};
    bool mFeedback = false;
    bool mAutoComp = false;
    float mStagingIn = 0.0f;
    float mOutputGain = 1.0f;
    float mCompState = 1.0f;
    Section mHighPass;
    Section mShelf;
    Section mLowPass;
    Curve mCurve;
    EnvFollower mFollower {"EnvFollower"};
    AlignedFloatVector mBufferStorage;
    float* mFollowerOut = nullptr;
    float* mUpsampled = nullptr;
    float* mProcessed = nullptr;
    float* mGainRamp = nullptr;
    float* mAsymmetryRamp = nullptr;
    float* mCompRamp = nullptr;
};
} // namespace dsp
