#include "engine/voice/PolyBlepSine.h"

#include "engine/core/SinCosPolynomial.h"
#include "engine/voice/PolyBlepResidual.h"

#include <cmath>
#include <cstdint>

namespace dsp
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

// Octant j (even, after rounding odd octants up) and the reduced argument.
int32_t Reduce(float x, float& reduced) noexcept
{
    auto j = static_cast<int32_t>(sincospoly::kFourOverPi * x);
    float y = static_cast<float>(j);
    if ((j & 1) != 0)
    {
        j += 1;
        y += 1.0f;
    }
    reduced = sincospoly::ReduceByOctants(x, y);
    return j & 7;
}

float WrapPhase(float x) noexcept
{
    const float f = x - std::floor(x);
    return f < 1.0f ? f : 0.0f;
}
} // namespace

float SinePolynomialSin(float x) noexcept
{
    if (!std::isfinite(x))
        return 0.0f;
    float sign = 1.0f;
    if (x < 0.0f)
    {
        x = -x;
        sign = -1.0f;
    }
    float r;
    int32_t j = Reduce(x, r);
    if (j > 3)
    {
        sign = -sign;
        j -= 4;
    }
    const float z = r * r;
    const float y = (j == 1 || j == 2) ? sincospoly::CosKernel(z) : sincospoly::SinKernel(r, z);
    return sign < 0.0f ? -y : y;
}

float SinePolynomialCos(float x) noexcept
{
    if (!std::isfinite(x))
        return 1.0f;
    if (x < 0.0f)
        x = -x;
    float r;
    int32_t j = Reduce(x, r);
    float sign = 1.0f;
    if (j > 3)
    {
        j -= 4;
        sign = -sign;
    }
    if (j > 1)
        sign = -sign;
    const float z = r * r;
    const float y = (j == 1 || j == 2) ? sincospoly::SinKernel(r, z) : sincospoly::CosKernel(z);
    return sign < 0.0f ? -y : y;
}

template <uint32_t Channels>
PolyBlepSineBase<Channels>::PolyBlepSineBase(std::string name) : UnitModule(std::move(name), 5, 1, kParameterCount)
{
    AddParameter(ModuleParameter("On"));
    AddParameter(ModuleParameter("HSSlave"));
    AddParameter(ModuleParameter("HSPhase0"));
    AddParameter(ModuleParameter("AAOn"));
    AddParameter(ModuleParameter("FMOn"));
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::InitImpl(float, int32_t)
{
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::ResetImpl(bool)
{
    mExpectedSin = mSinPhase0;
    mExpectedCos = mCosPhase0;
    mLatchedSin = mSinPhase0;
    mLatchedCos = mCosPhase0;
}

template <uint32_t Channels>
bool PolyBlepSineBase<Channels>::UpdateParameters(const ProcessContext&)
{
    if (!mAnyDirty)
        return true;
    bool clearSync = false;
    if (IsDirty(kOn))
    {
        const bool on = mParameters[kOn].GetPlain() >= 0.5f;
        clearSync = clearSync || on != mOn;
        mOn = on;
    }
    if (IsDirty(kAAOn))
    {
        const bool aa = mParameters[kAAOn].GetPlain() >= 0.5f;
        clearSync = clearSync || aa != mAA;
        mAA = aa;
    }
    if (IsDirty(kHSSlave))
    {
        const bool slave = mParameters[kHSSlave].GetPlain() >= 0.5f;
        clearSync = clearSync || slave != mSlave;
        mSlave = slave;
    }
    if (IsDirty(kHSPhase0))
    {
        const float x = kTwoPi * WrapPhase(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
        mSinPhase0 = SinePolynomialSin(x);
        mCosPhase0 = SinePolynomialCos(x);
    }
    if (IsDirty(kFMOn))
        mFM = mParameters[kFMOn].GetPlain() >= 0.5f;
    if (clearSync)
        ResetImpl(false);
    return true;
}

template <uint32_t Channels>
bool PolyBlepSineBase<Channels>::Process(const ProcessContext& context)
{
    if (context.mOutputCount < 1 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return false;
    const uint32_t n = context.mBlockSize;
    float* const out = context.mOutputs[0];
    const float* const phase = InputOrNull(context, 0);
    if (!mOn || phase == nullptr)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 0.0f;
        return true;
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = SinePolynomialSin(kTwoPi * phase[i]);

    const float* const increment = InputOrNull(context, 1);
    const float* const syncFlags = InputOrNull(context, 2);
    if (!mAA || !mSlave || syncFlags == nullptr || increment == nullptr)
        return true;

    // Sync corrections: half the value jump with the step residual, half the slope jump with the
    // corner residual, on both sides of each reset.
    const float* const toSync = InputOrNull(context, 3);
    const float* const sinceSync = InputOrNull(context, 4);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float delta = mFM ? increment[i] : increment[0];
        const float absDelta = std::fabs(delta);
        if (syncFlags[i] != 0.0f)
        {
            mLatchedSin = mExpectedSin;
            mLatchedCos = mExpectedCos;
        }
        if (absDelta <= 0.0f)
            continue;
        float y = out[i];
        const float before = toSync != nullptr ? toSync[i] : kPolyBlepNoEvent;
        const float after = sinceSync != nullptr ? sinceSync[i] : kPolyBlepNoEvent;
        if (before < 2.0f)
        {
            const float x = kTwoPi * WrapPhase(phase[i] + before * delta);
            mExpectedSin = SinePolynomialSin(x);
            mExpectedCos = SinePolynomialCos(x);
            const float valueJump = 0.5f * (mExpectedSin - mSinPhase0);
            const float slopeJump = kPi * (mExpectedCos - mCosPhase0) * absDelta;
            y += valueJump * PolyBlepResidual(before) - slopeJump * PolyBlepIntegratedResidual(before);
        }
        if (after < 2.0f)
        {
            const float valueJump = 0.5f * (mLatchedSin - mSinPhase0);
            const float slopeJump = kPi * (mLatchedCos - mCosPhase0) * absDelta;
            y -= valueJump * PolyBlepResidual(after) + slopeJump * PolyBlepIntegratedResidual(after);
        }
        out[i] = y;
    }
    return true;
}

template class PolyBlepSineBase<1>;
} // namespace dsp
