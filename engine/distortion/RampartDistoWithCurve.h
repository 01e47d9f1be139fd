#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/RampartDisto.h"

#include <cstdint>
#include <string>

namespace dsp
{
// A 310 Hz low shelf (Q 0.707) with its feed-forward side scaled, per channel in double precision.
class RampartDistoShelf
{
public:
    RampartDistoShelf(double gainDb, double scale) : mGainDb(gainDb), mScale(scale) {}

    // Recomputes the coefficients for the rate; the states are kept.
    void UpdateCoefficients(double sampleRate);
    void Clear();
    // Filters inputs 0 (and 1 when the context has more than one input and input 1 is present) into
    // the outputs of the same index; in place allowed; absent outputs are skipped.
    bool Process(const ProcessContext& context);

    double mB0 = 0.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
    double mState[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    double mGainDb;
    double mScale;
};

// Pre-emphasis: lows -6 dB, highs +6 dB.
class RampartDistoCurveEmph : public RampartDistoShelf
{
public:
    RampartDistoCurveEmph() : RampartDistoShelf(-12.0, 2.0) {}
};

// De-emphasis, the exact inverse of the pre-emphasis.
class RampartDistoCurveDeEmph : public RampartDistoShelf
{
public:
    RampartDistoCurveDeEmph() : RampartDistoShelf(12.0, 0.5) {}
};

// The two-stage drive between the pre-emphasis and its inverse, so that it works 12 dB harder on high
// frequencies; "CurveOn" brings the filter pair in and out with a 0.1 s crossfade.
// Parameters: 0..8 those of the drive, 9 "CurveOn". Inputs and outputs as the drive's.
class RampartDistoWithCurve : public ModuleContainer<RampartDisto>
{
public:
    static constexpr uint32_t kCurveOn = kChildParameterCount;
    static constexpr uint32_t kParameterCount = kChildParameterCount + 1;

    explicit RampartDistoWithCurve(std::string name);
    ~RampartDistoWithCurve() override;

    void Init(float sampleRate, int32_t maximumBlockSize) override;
    void Reset(bool resetParameters) override;
    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    RampartDisto& Drive() { return Child<0>(); }
    RampartDistoCurveEmph& Emphasis() { return mEmphasis; }

private:
    RampartDistoCurveEmph mEmphasis;
    RampartDistoCurveDeEmph mDeEmphasis;
    SmootherSRL mCurveFade {0.1f, 1.0f, 1};
    uint32_t mMaximumBlockSize = 0;
    AlignedFloatVector mBlockStorage;
    float* mDriveOutput[2] = {nullptr, nullptr};
    float* mFadeRamp = nullptr;
    float* mDry[2] = {nullptr, nullptr};
};
} // namespace dsp
