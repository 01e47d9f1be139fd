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
PolyBlepSineBase<Channels>::PolyBlepSineBase(std::string name)
    : PolyBlepOscillator(std::move(name), 5, kParameterCount, "On", true)
{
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
void PolyBlepSineBase<Channels>::UpdateOwnParameters()
{
    if (IsDirty(kHSPhase0))
    {
        const float x = kTwoPi * WrapPhase(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
        mSinPhase0 = SinePolynomialSin(x);
        mCosPhase0 = SinePolynomialCos(x);
    }
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::Render(const ProcessContext& context, const float* phase, float* out)
{
    const uint32_t n = context.mBlockSize;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = SinePolynomialSin(kTwoPi * phase[i]);

    const float* const increment = InputOrNull(context, 1);
    const float* const syncFlags = InputOrNull(context, 2);
    if (!mAA || !mSlave || syncFlags == nullptr || increment == nullptr)
        return;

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
}

template class PolyBlepSineBase<1>;
} // namespace dsp
