#pragma once

// Test fixture of the modulation effects: renders a module block by block through the child protocol,
// with audio inputs taken from whole signals, constant modulation inputs (active flag at index -1),
// absent inputs and outputs, and a few analysis helpers (delay tracking by quadrature demodulation,
// period by zero crossings, mid/side energy).

#include "engine/core/BoundedString.h"
#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace modfxtest
{
inline constexpr float kRate = 44100.0f;
inline constexpr uint32_t kBlock = 44;

class Rig
{
public:
    Rig(uint32_t inputCount, uint32_t outputCount, uint32_t blockSize = kBlock)
        : mBlockSize(blockSize), mInputStorage(inputCount), mInputPointers(inputCount, nullptr),
          mPresent(inputCount, true), mAudio(inputCount, false), mOutputStorage(outputCount),
          mOutputPointers(outputCount, nullptr), mOutputPresent(outputCount, true)
    {
        for (auto& storage : mInputStorage)
            storage.assign(blockSize + 8, 0.0f);
        for (auto& storage : mOutputStorage)
            storage.assign(blockSize + 4, 0.0f);
        for (uint32_t i = 0; i < inputCount && i < 2; ++i)
            mAudio[i] = true;
        mContext.mBlockSize = blockSize;
        mContext.mTempo = 120.0f;
    }

    // A constant modulation on input i (active or connected but inactive).
    void SetModulation(uint32_t i, float value, bool active = true)
    {
        mAudio[i] = false;
        mPresent[i] = true;
        Buffer(i)[-1] = active ? 1.0f : 0.0f;
        for (uint32_t n = 0; n < mBlockSize; ++n)
            Buffer(i)[n] = value;
    }
    void RemoveInput(uint32_t i) { mPresent[i] = false; }
    void RemoveOutput(uint32_t i) { mOutputPresent[i] = false; }
    void SetTempo(float bpm) { mContext.mTempo = bpm; }
    dsp::ProcessContext& Context() { return mContext; }

    // Renders `length` samples (whole blocks, the last one cut); audio input c reads signals[c] (zero past
    // its end, or silence when signals has no entry c).
    std::vector<std::vector<float>> Render(dsp::Module& module, const std::vector<std::vector<float>>& signals,
                                           size_t length)
    {
        const size_t blocks = (length + mBlockSize - 1) / mBlockSize;
        std::vector<std::vector<float>> out(mOutputStorage.size());
        for (auto& channel : out)
            channel.reserve(blocks * mBlockSize);
        for (size_t b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < mInputStorage.size(); ++i)
            {
                mInputPointers[i] = mPresent[i] ? Buffer(i) : nullptr;
                if (!mAudio[i] || !mPresent[i])
                    continue;
                Buffer(i)[-1] = 1.0f;
                for (uint32_t n = 0; n < mBlockSize; ++n)
                {
                    const size_t k = b * mBlockSize + n;
                    Buffer(i)[n] = i < signals.size() && k < signals[i].size() ? signals[i][k] : 0.0f;
                }
            }
            for (uint32_t o = 0; o < mOutputStorage.size(); ++o)
            {
                for (float& v : mOutputStorage[o])
                    v = 0.0f;
                mOutputPointers[o] = mOutputPresent[o] ? mOutputStorage[o].data() : nullptr;
            }
            mContext.mInputs = mInputPointers.data();
            mContext.mInputCount = static_cast<uint32_t>(mInputPointers.size());
            mContext.mOutputs = mOutputPointers.data();
            mContext.mOutputCount = static_cast<uint32_t>(mOutputPointers.size());
            dsp::RunModule(module, mContext);
            for (uint32_t o = 0; o < mOutputStorage.size(); ++o)
                out[o].insert(out[o].end(), mOutputStorage[o].begin(), mOutputStorage[o].begin() + mBlockSize);
        }
        for (auto& channel : out)
            channel.resize(length);
        return out;
    }

    // Runs `blocks` blocks on what the buffers hold (audio inputs keep their last block), collecting
    // nothing: no allocation of its own.
    void RunBlocks(dsp::Module& module, size_t blocks)
    {
        for (uint32_t i = 0; i < mInputStorage.size(); ++i)
            mInputPointers[i] = mPresent[i] ? Buffer(i) : nullptr;
        for (uint32_t o = 0; o < mOutputStorage.size(); ++o)
            mOutputPointers[o] = mOutputPresent[o] ? mOutputStorage[o].data() : nullptr;
        mContext.mInputs = mInputPointers.data();
        mContext.mInputCount = static_cast<uint32_t>(mInputPointers.size());
        mContext.mOutputs = mOutputPointers.data();
        mContext.mOutputCount = static_cast<uint32_t>(mOutputPointers.size());
        for (size_t b = 0; b < blocks; ++b)
            dsp::RunModule(module, mContext);
    }

private:
    float* Buffer(uint32_t i) { return mInputStorage[i].data() + 4; }

    uint32_t mBlockSize;
    std::vector<std::vector<float>> mInputStorage;
    std::vector<float*> mInputPointers;
    std::vector<bool> mPresent;
    std::vector<bool> mAudio;
    std::vector<std::vector<float>> mOutputStorage;
    std::vector<float*> mOutputPointers;
    std::vector<bool> mOutputPresent;
    dsp::ProcessContext mContext;
};

inline std::vector<float> Sine(double hz, size_t length, double amplitude = 0.5, double sampleRate = kRate)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate));
    return x;
}

inline std::vector<float> Constant(float value, size_t length)
{
    return std::vector<float>(length, value);
}

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<float> Noise(size_t length, float amplitude = 0.5f, uint32_t seed = 12345u)
{
    std::vector<float> x(length);
    uint32_t s = seed;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// The delay (seconds) of y against a sine of frequency hz, over windows of `window` samples: the phase
// of y at hz by quadrature demodulation, unwrapped, turned into a delay. A constant part (filters) is
// included; differences and the movement are what the tests read.
inline std::vector<double> TrackDelay(const std::vector<float>& y, double hz, size_t start, size_t window,
                                      double sampleRate = kRate)
{
    std::vector<double> delays;
    double previous = 0.0;
    double offset = 0.0;
    bool first = true;
    for (size_t w = start; w + window <= y.size(); w += window)
    {
        double re = 0.0;
        double im = 0.0;
        for (size_t i = w; i < w + window; ++i)
        {
            const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate;
            re += y[i] * std::cos(phase);
            im += y[i] * std::sin(phase);
        }
        // y = A sin(wt - wd): re = -A sin(wd) N/2, im = A cos(wd) N/2.
        double phase = std::atan2(-re, im);
        if (!first)
        {
            while (phase + offset - previous > std::numbers::pi)
                offset -= 2.0 * std::numbers::pi;
            while (phase + offset - previous < -std::numbers::pi)
                offset += 2.0 * std::numbers::pi;
        }
        first = false;
        previous = phase + offset;
        delays.push_back(previous / (2.0 * std::numbers::pi * hz));
    }
    return delays;
}

// x wrapped into [-period / 2, period / 2): an absolute delay read from a phase is known only modulo
// the probe's period.
inline double Wrapped(double x, double period)
{
    return x - period * std::floor(x / period + 0.5);
}

inline double MaxOf(const std::vector<double>& v)
{
    double m = v.empty() ? 0.0 : v[0];
    for (double x : v)
        m = x > m ? x : m;
    return m;
}

inline double MinOf(const std::vector<double>& v)
{
    double m = v.empty() ? 0.0 : v[0];
    for (double x : v)
        m = x < m ? x : m;
    return m;
}

// The period (in entries) of a roughly periodic series from the spacing of its upward crossings of
// its mid level, measured between the first and the last crossing.
inline double PeriodOf(const std::vector<double>& v)
{
    const double mid = (MaxOf(v) + MinOf(v)) * 0.5;
    std::vector<double> crossings;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < mid && v[i] >= mid)
            crossings.push_back(static_cast<double>(i - 1) + (mid - v[i - 1]) / (v[i] - v[i - 1]));
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

inline double Energy(const std::vector<float>& x, size_t start = 0)
{
    double e = 0.0;
    for (size_t i = start; i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

inline std::string ParameterName(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

// Expected state of one parameter after construction.
struct ParameterRow
{
    uint32_t mIndex;
    const char* mName;
    int32_t mKind; // 0 identity, 1 linear, 4 exponential, 18 stepped
    float mMin;
    float mMax;
    float mInitialPlain;
};
} // namespace modfxtest

#include "engine/core/ModuleParameter.h"

#include <gtest/gtest.h>

namespace modfxtest
{
// Checks full names, kinds, ranges and plain values after construction; param(index) gives the
// parameter object of a row.
template <typename GetParameter>
void ExpectParameterTable(const dsp::Module& module, const std::vector<ParameterRow>& rows, GetParameter param)
{
    for (const ParameterRow& row : rows)
    {
        SCOPED_TRACE(row.mName);
        EXPECT_EQ(ParameterName(module, row.mIndex), std::string(module.GetName()) + "_" + row.mName);
        dsp::ModuleParameter& parameter = param(row.mIndex);
        EXPECT_EQ(parameter.mKind, row.mKind);
        EXPECT_FLOAT_EQ(parameter.mMin, row.mMin);
        EXPECT_FLOAT_EQ(parameter.mMax, row.mMax);
        EXPECT_NEAR(parameter.GetPlain(), row.mInitialPlain, 1e-4f * (1.0f + std::fabs(row.mInitialPlain)));
    }
}
} // namespace modfxtest
