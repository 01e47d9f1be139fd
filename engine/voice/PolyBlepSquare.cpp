/*
 * Produces a two-level pulse from a phase and rounds its edges with the step residual. Render
 * picks the raw level by comparing phase and width, then subtracts what EdgeCorrections sums for
 * the rising edge at phase 0 and the falling edge at the width. Under hard sync it also predicts
 * the level just before a reset, latches it at the sync flag and corrects the jump to the level at
 * the reset phase. UpdateOwnParameters prepares the width and reset-phase values that Render
 * reads.
 */
#include "engine/voice/PolyBlepSquare.h"

#include "engine/voice/PolyBlepResidual.h"

#include <cmath>

namespace dsp
{
namespace
{
// Corrections of the rising edge at phase 0 and the falling edge at p; g is the phase since the
// falling edge. Each edge is corrected only when `useEdge` admits its distance.
template <typename Admit>
float EdgeCorrections(float phase, float g, float absDelta, Admit admit) noexcept
{
    // Two samples' worth of phase, the reach of the residual. The callers have already ruled out a
    // zero increment, so the divisions below are defined.
    const float window = 2.0f * absDelta;
    float sum = 0.0f;
    // Dividing a phase distance by the increment gives samples: phase 0.95 at increment 0.04 is
    // 1.25 samples before the wrap.
    if (1.0f - phase < window && admit((1.0f - phase) / absDelta, true))
        sum += PolyBlepResidual((1.0f - phase) / absDelta);
    if (phase < window && admit(phase / absDelta, false))
        sum -= PolyBlepResidual(phase / absDelta);
    // The falling edge jumps the opposite way, so its two terms carry the opposite signs of the
    // rising edge's.
    if (g < window && admit(g / absDelta, false))
        sum += PolyBlepResidual(g / absDelta);
    if (1.0f - g < window && admit((1.0f - g) / absDelta, true))
        sum -= PolyBlepResidual((1.0f - g) / absDelta);
    return sum;
}
} // namespace

template <uint32_t Channels>
PolyBlepSquareBase<Channels>::PolyBlepSquareBase(std::string name)
    : PolyBlepOscillator(std::move(name), 6, kParameterCount, "on", false)
{
    ModuleParameter pulseWidth("PulseWidth");
    pulseWidth.StoreNormalized(0.5f);
    pulseWidth.GetPlain();
    // Added in the order of the ParameterIndex values 4, 5 and 6, by which UpdateOwnParameters
    // looks them up.
    AddParameter(std::move(pulseWidth));
    AddParameter(ModuleParameter("PWMOn"));
    AddParameter(ModuleParameter("FMOn"));
}

template <uint32_t Channels>
void PolyBlepSquareBase<Channels>::InitImpl(float, int32_t maximumBlockSize)
{
    mScratch.Allocate(maximumBlockSize);
}

template <uint32_t Channels>
void PolyBlepSquareBase<Channels>::ResetImpl(bool)
{
    mScratch.Clear();
    mExpectedValue = 0.0f;
    mLatchedValue = 0.0f;
}

template <uint32_t Channels>
void PolyBlepSquareBase<Channels>::UpdateOwnParameters()
{
    if (IsDirty(kPWMOn))
        mPWM = mParameters[kPWMOn].GetPlain() >= 0.5f;
    // The level at the reset phase depends on both parameters, so a change of either recomputes
    // the whole group.
    if (IsDirty(kPulseWidth) || IsDirty(kHSPhase0))
    {
        mPulseWidth = ClampNormalized(mParameters[kPulseWidth].GetPlain());
        mOneMinusPulseWidth = 1.0f - mPulseWidth;
        mHSPhase0 = WrapPhase(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
        mHSPhase0BelowWidth = mHSPhase0 < mPulseWidth;
        mHSPhase0FromEdge = mHSPhase0BelowWidth ? mHSPhase0 + mOneMinusPulseWidth : mHSPhase0 - mPulseWidth;
        mHSPhase0FromEdgeComplement = 1.0f - mHSPhase0FromEdge;
    }
}

template <uint32_t Channels>
void PolyBlepSquareBase<Channels>::Render(const ProcessContext& context, const float* phase, float* out)
{
    const uint32_t n = context.mBlockSize;
    const float* const widthIn = mPWM ? InputOrNull(context, 5) : nullptr;
    const float* const increment = InputOrNull(context, 1);
    const float* const syncFlags = mSlave ? InputOrNull(context, 2) : nullptr;
    const float* const toSync = InputOrNull(context, 3);
    const float* const sinceSync = InputOrNull(context, 4);
    const float blockDelta = increment != nullptr ? increment[0] : 0.0f;

    for (uint32_t i = 0; i < n; ++i)
    {
        const float p = widthIn != nullptr ? ClampNormalized(widthIn[i]) : mPulseWidth;
        const float phi = phase[i];
        const bool high = phi < p;
        float y = high ? 1.0f : -1.0f;
        const float delta = increment != nullptr && mFM ? increment[i] : blockDelta;
        const float absDelta = std::fabs(delta);
        // Written as a negated comparison so that a NaN increment also takes the plain,
        // uncorrected path.
        if (!mAA || !(absDelta > 0.0f))
        {
            out[i] = y;
            continue;
        }
        // Phase since the falling edge, wrapped into one cycle. With p = 0.3, phase 0.5 gives 0.2
        // and phase 0.1 gives 0.8.
        const float g = high ? phi + (1.0f - p) : phi - p;
        if (syncFlags == nullptr)
        {
            y -= EdgeCorrections(phi, g, absDelta, [](float, bool) { return true; });
            out[i] = y;
            continue;
        }

        // Hard sync: edges are corrected only on their side of a nearby reset; each reset is a jump
        // from the value before it to the value at "HSPhase0".
        if (syncFlags[i] != 0.0f)
            mLatchedValue = mExpectedValue;
        const float before = toSync != nullptr ? toSync[i] : kPolyBlepNoEvent;
        const float after = sinceSync != nullptr ? sinceSync[i] : kPolyBlepNoEvent;
        const bool resetAhead = before < 2.0f;
        const bool resetBehind = after < 2.0f;
        // An edge beyond the coming reset will not be reached, and one older than the last reset
        // belongs to the abandoned phase. An edge 1.5 samples ahead is thus dropped when the reset
        // is 0.5 ahead.
        y -= EdgeCorrections(phi, g, absDelta, [&](float t, bool ahead) {
            return ahead ? (!resetAhead || t < before) : (!resetBehind || t < after);
        });
        const float valueAtPhase0 = mHSPhase0BelowWidth ? 1.0f : -1.0f;
        if (resetAhead)
        {
            const float predicted = WrapPhase(phi + before * delta);
            mExpectedValue = predicted < p ? 1.0f : -1.0f;
            // Half the jump is -1, 0 or 1; when the level is the same on both sides of the reset,
            // nothing is added.
            y += 0.5f * (mExpectedValue - valueAtPhase0) * PolyBlepResidual(before);
        }
        if (resetBehind)
            y -= 0.5f * (mLatchedValue - valueAtPhase0) * PolyBlepResidual(after);
        // Edge and reset corrections can overlap on one sample, so the synced path limits their
        // sum to the pulse's own range.
        out[i] = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
    }
}

template class PolyBlepSquareBase<1>;
} // namespace dsp
