/*
 * Divides each sample into low, mid and high parts with two pairs of low-pass and high-pass
 * filters. UpdateParameters recomputes a pair's coefficients when its crossover changes and clears
 * the pair's history when its band is switched; Process then runs sample by sample through the
 * pairs that are on. Coefficients are shared by both channels, while the history is kept per
 * channel. InitImpl must have stored the sample rate before a crossover is computed.
 */
#include "engine/fx/MultibandSplitter.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/PlainRange.h"

#include <cmath>
#include <utility>

namespace dsp
{
// Zeroes the history of both channels, even in mono, and leaves the coefficients alone.
void MultibandSplitter::Section::Clear()
{
    for (uint32_t c = 0; c < 2; ++c)
        x1[c] = x2[c] = y1[c] = y2[c] = 0.0f;
}

void MultibandSplitter::Filter::Clear()
{
    mSections[0].Clear();
    mSections[1].Clear();
}

// Leaves the history untouched, so a crossover can move while signal is running without restarting
// the filter.
void MultibandSplitter::Filter::SetCoefficients(float b0, float b1, float b2, float a1, float a2)
{
    for (Section& section : mSections)
    {
        section.b0 = b0;
        section.b1 = b1;
        section.b2 = b2;
        section.a1 = a1;
        section.a2 = a2;
    }
}

MultibandSplitter::MultibandSplitter(std::string name) : UnitModule(std::move(name), 2, 6, kParameterCount)
{
    // The order of the additions must match ParameterIndex, which is used to index mParameters.
    AddParameter(ModuleParameter(MultibandSplitterParameterNames[kLowMidCrossover], MappingTools::kMappingLinear, 30.0f,
                                 3000.0f, 1.0f));
    AddParameter(ModuleParameter(MultibandSplitterParameterNames[kMidHighCrossover], MappingTools::kMappingLinear,
                                 300.0f, 15000.0f, 1.0f));
    AddParameter(ModuleParameter(MultibandSplitterParameterNames[kLowOnOff], 2, 0.0f, 1.0f));
    AddParameter(ModuleParameter(MultibandSplitterParameterNames[kHighOnOff], 2, 0.0f, 1.0f));
    AddParameter(ModuleParameter(MultibandSplitterParameterNames[kStereo], 2, 0.0f, 1.0f));
    SetParameterPlain(kStereo, 1.0f);
}

MultibandSplitter::~MultibandSplitter() = default;

void MultibandSplitter::InitImpl(float sampleRate, int32_t)
{
    mSampleRate = sampleRate;
}

void MultibandSplitter::ResetImpl(bool)
{
    for (Filter* filter : {&mLP1, &mHP1, &mLP2, &mHP2})
        filter->Clear();
}

// Bilinear transform of a second-order Butterworth pair. The factor k is chosen so that the
// crossover lands exactly on f in spite of frequency warping. At a quarter of the sample rate t is
// 1 and k equals w, so a1 is 0, a2 about 0.172 and the low-pass b0 about 0.293. f must lie below
// half the sample rate, where the tangent has its pole.
void MultibandSplitter::SetCrossover(Filter& lowPass, Filter& highPass, float f) const
{
    const float w = 6.2831855f * f;
    const float ww = f * f * 39.47842f;
    const float t = std::tan(0.5f / mSampleRate * w);
    const float k = w / t;
    const float kk = k * k;
    const float d = kk + 1.4142135f * k * w + ww;
    const float a1 = 2.0f * (ww - kk) / d;
    const float a2 = (kk - 1.4142135f * k * w + ww) / d;
    // Both filters share a1 and a2. Each section is 3 dB down at f, so the two in series are 6 dB
    // down and the low and high parts add up to a flat magnitude.
    lowPass.SetCoefficients(ww / d, 2.0f * ww / d, ww / d, a1, a2);
    highPass.SetCoefficients(kk / d, -2.0f * kk / d, kk / d, a1, a2);
}

bool MultibandSplitter::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kStereo))
        mChannelCount = GetParameterPlain(kStereo) > 0.5f ? 2u : 1u;
    if (IsDirty(kLowOnOff))
    {
        mLowOn = GetParameterPlain(kLowOnOff) > 0.5f;
        // The pair is not run while its band is off, so its history would be out of date when the
        // band returns.
        mLP1.Clear();
        mHP1.Clear();
    }
    if (IsDirty(kHighOnOff))
    {
        mHighOn = GetParameterPlain(kHighOnOff) > 0.5f;
        mLP2.Clear();
        mHP2.Clear();
    }
    if (IsDirty(kLowMidCrossover))
        SetCrossover(mLP1, mHP1,
                     ClampToParameterRange(mParameters[kLowMidCrossover], GetParameterPlain(kLowMidCrossover)));
    if (IsDirty(kMidHighCrossover))
        SetCrossover(mLP2, mHP2,
                     ClampToParameterRange(mParameters[kMidHighCrossover], GetParameterPlain(kMidHighCrossover)));
    return true;
}

bool MultibandSplitter::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    auto input = [&](uint32_t index) -> const float* {
        return index < context.mInputCount && context.mInputs != nullptr ? context.mInputs[index] : nullptr;
    };
    auto output = [&](uint32_t index) -> float* {
        return index < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[index] : nullptr;
    };
    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        const float* x = input(c);
        float* low = output(c);
        float* mid = output(2 + c);
        float* high = output(4 + c);
        // Every sample is read before any output is written, so outputs may share the input's buffer.
        for (uint32_t i = 0; i < n; ++i)
        {
            const float in = x != nullptr ? x[i] : 0.0f;
            float lowValue = 0.0f;
            float highValue = 0.0f;
            // With both bands off, the input passes to the mid output unchanged.
            float midValue = in;
            if (mLowOn)
            {
                lowValue = mLP1.Process(in, c);
                midValue = mHP1.Process(in, c);
            }
            if (mHighOn)
            {
                // The high part is taken from the raw input, not from the signal behind mHP1. Only
                // the mid part goes through both crossovers, mHP1 first and then mLP2.
                highValue = mHP2.Process(in, c);
                midValue = mLP2.Process(midValue, c);
            }
            // A missing output only skips the store; the filters above have already run, so their
            // history stays continuous.
            if (low != nullptr)
                low[i] = lowValue;
            if (mid != nullptr)
                mid[i] = midValue;
            if (high != nullptr)
                high[i] = highValue;
        }
    }
    return true;
}
} // namespace dsp
