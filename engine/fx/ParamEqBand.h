#pragma once

#include "engine/core/ChannelBuffers.h"

#include <cstdint>

namespace dsp
{
// One band of the parametric equaliser: a second-order state-variable filter (trapezoidal
// integration) whose outputs are mixed into a low-pass, band-pass, high-pass, low shelf, bell or high
// shelf. Coefficients are set once per block and glide linearly across the following block; a mode
// change, Reset or the first set-up switches them at once.
class ParamEqBand
{
public:
    enum Mode : int32_t
    {
        kLowPass = 0,
        kBandPass,
        kHighPass,
        kLowShelf,
        kBell,
        kHighShelf,
    };

    // Per-sample coefficient arrays for blocks of up to maximumBlockSize samples (allocates).
    void Allocate(int32_t maximumBlockSize);

    // The block's inputs: mode, shelf/bell amplitude A (the square root of the linear gain),
    // normalised frequency f = frequency / fs, damping k = 1/Q.
    void SetParameters(int32_t mode, float amplitude, float frequency, float damping);
    // Fills the per-sample coefficient arrays for the coming block.
    void PrepareBlock();
    // Zeroes both channels' states; the next coefficients take effect without a glide.
    void Reset();

    // Filters one sample of channel 0 or 1 with the coefficients of sample index n.
    float ProcessSample(float x, uint32_t n, uint32_t channel)
    {
        const float r = mR[n];
        const float g = mG[n];
        float& s1 = mS1[channel];
        float& s2 = mS2[channel];
        const float hp = (x - (2.0f * r + g) * s1 - s2) * mH[n];
        const float bp = s1 + g * hp;
        s1 = bp + g * hp;
        const float lp = s2 + g * bp;
        s2 = lp + g * bp;
        return mLP[n] * lp + mBP[n] * bp + mHP[n] * hp;
    }

    // ProcessSample over samples 0 .. n - 1 of one channel; in and out may be the same buffer.
    void ProcessBlock(const float* in, float* out, uint32_t n, uint32_t channel)
    {
        // The states live in locals so that writes to out cannot alias them.
        float s1 = mS1[channel];
        float s2 = mS2[channel];
        for (uint32_t i = 0; i < n; ++i)
        {
            const float g = mG[i];
            const float hp = (in[i] - (2.0f * mR[i] + g) * s1 - s2) * mH[i];
            const float bp = s1 + g * hp;
            s1 = bp + g * hp;
            const float lp = s2 + g * bp;
            s2 = lp + g * bp;
            out[i] = mLP[i] * lp + mBP[i] * bp + mHP[i] * hp;
        }
        mS1[channel] = s1;
        mS2[channel] = s2;
    }

    // Both channels at once (two independent recursions side by side).
    void ProcessBlockStereo(const float* inL, const float* inR, float* outL, float* outR, uint32_t n)
    {
        float s1l = mS1[0], s2l = mS2[0], s1r = mS1[1], s2r = mS2[1];
        for (uint32_t i = 0; i < n; ++i)
        {
            const float g = mG[i], h = mH[i], d = 2.0f * mR[i] + g;
            const float cl = mLP[i], cb = mBP[i], ch = mHP[i];
            const float xl = inL[i], xr = inR[i];
            const float hpl = (xl - d * s1l - s2l) * h;
            const float hpr = (xr - d * s1r - s2r) * h;
            const float bpl = s1l + g * hpl;
            const float bpr = s1r + g * hpr;
            s1l = bpl + g * hpl;
            s1r = bpr + g * hpr;
            const float lpl = s2l + g * bpl;
            const float lpr = s2r + g * bpr;
            s2l = lpl + g * bpl;
            s2r = lpr + g * bpr;
            outL[i] = cl * lpl + cb * bpl + ch * hpl;
            outR[i] = cl * lpr + cb * bpr + ch * hpr;
        }
        mS1[0] = s1l;
        mS2[0] = s2l;
        mS1[1] = s1r;
        mS2[1] = s2r;
    }

    // Runs the bands in series over one channel, sample by sample: the same result as each band's
    // ProcessBlock in turn (in place after the first), with the states in registers. in and out may
    // be the same buffer.
    template <uint32_t Count>
    static void ProcessChain(ParamEqBand* const* bands, const float* in, float* out, uint32_t n, uint32_t channel)
    {
        const float* r[Count];
        const float* g[Count];
        const float* lp[Count];
        const float* bp[Count];
        const float* hp[Count];
        const float* h[Count];
        float s1[Count];
        float s2[Count];
        for (uint32_t b = 0; b < Count; ++b)
        {
            r[b] = bands[b]->mR;
            g[b] = bands[b]->mG;
            lp[b] = bands[b]->mLP;
            bp[b] = bands[b]->mBP;
            hp[b] = bands[b]->mHP;
            h[b] = bands[b]->mH;
            s1[b] = bands[b]->mS1[channel];
            s2[b] = bands[b]->mS2[channel];
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            float x = in[i];
            for (uint32_t b = 0; b < Count; ++b)
            {
                const float gi = g[b][i];
                const float hpi = (x - (2.0f * r[b][i] + gi) * s1[b] - s2[b]) * h[b][i];
                const float bpi = s1[b] + gi * hpi;
                s1[b] = bpi + gi * hpi;
                const float lpi = s2[b] + gi * bpi;
                s2[b] = lpi + gi * bpi;
                x = lp[b][i] * lpi + bp[b][i] * bpi + hp[b][i] * hpi;
            }
            out[i] = x;
        }
        for (uint32_t b = 0; b < Count; ++b)
        {
            bands[b]->mS1[channel] = s1[b];
            bands[b]->mS2[channel] = s2[b];
        }
    }

    // Current (end-of-block) coefficients, for inspection.
    float GetDamping() const { return mCurrent[kR]; }
    float GetWarpedFrequency() const { return mCurrent[kGw]; }
    float GetState1(uint32_t channel) const { return mS1[channel]; }

private:
    // Coefficient slots: the five that ramp on their own, then the normaliser h.
    enum Slot : uint32_t
    {
        kR = 0,
        kGw,
        kCLP,
        kCBP,
        kCHP,
        kH,
        kSlotCount
    };

    void ComputeCoefficients();

    int32_t mMode = 0;
    float mAmplitude = 0.0f;
    float mFrequency = 0.0f;
    float mDamping = 0.0f;
    bool mModeSet = false;
    bool mAmplitudeSet = false;
    bool mFrequencySet = false;
    bool mDampingSet = false;
    bool mModeChanged = false;
    bool mAmplitudeChanged = false;
    bool mFrequencyChanged = false;
    bool mDampingChanged = false;

    float mMultiplier = 1.0f; // m
    float mPrewarped = 0.0f;  // g = tan(pi f)
    float mCurrent[kSlotCount] = {};
    float mPrevious[kSlotCount] = {};
    bool mRamped[kH] = {true, true, true, true, true};
    bool mJump = true;

    AlignedFloatVector mArrays;
    float* mR = nullptr;
    float* mG = nullptr;
    float* mLP = nullptr;
    float* mBP = nullptr;
    float* mHP = nullptr;
    float* mH = nullptr;

    float mS1[2] = {0.0f, 0.0f};
    float mS2[2] = {0.0f, 0.0f};
    int32_t mBlockLength = 0;
    float mInvBlockLength = 0.0f;
};
} // namespace dsp
