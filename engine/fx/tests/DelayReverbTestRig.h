#pragma once

#include "testkit/ScopedFlushDenormals.h"

// Fixtures of the delay and reverb tests: block buffers with the active flag at index -1, a context
// over them, block-by-block rendering through the module protocol, and signal helpers.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"
#include "testkit/ModuleHarness.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace dlyrig
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

// Inputs and outputs of one module. Audio inputs 0 and 1 are connected; modulation inputs start
// unconnected (null) until Modulate connects them.
class Rig
{
public:
    Rig(uint32_t inputs, uint32_t outputs, uint32_t blockSize = kBlock)
        : mBlockSize(blockSize), mInputs(inputs, testkit::SignalBuffer(blockSize, 0.0f, false)),
          mOutputs(outputs, testkit::SignalBuffer(blockSize, 0.0f, false))
    {
        for (uint32_t i = 0; i < inputs; ++i)
            mInputPointers.push_back(i < 2 ? mInputs[i].Data() : nullptr);
        for (auto& buffer : mOutputs)
            mOutputPointers.push_back(buffer.Data());
    }

    dsp::ProcessContext Context()
    {
        dsp::ProcessContext context;
        context.mInputs = mInputPointers.data();
        context.mInputCount = static_cast<uint32_t>(mInputPointers.size());
        context.mOutputs = mOutputPointers.data();
        context.mOutputCount = static_cast<uint32_t>(mOutputPointers.size());
        context.mBlockSize = mBlockSize;
        context.mTempo = mTempo;
        return context;
    }

    // Connects input `index` as active (or inactive) with a constant value.
    void Modulate(uint32_t index, float value, bool active = true)
    {
        mInputs[index].Fill(value);
        mInputs[index].SetActive(active);
        mInputPointers[index] = mInputs[index].Data();
    }
    void DisconnectInput(uint32_t index) { mInputPointers[index] = nullptr; }
    void DisconnectOutput(uint32_t index) { mOutputPointers[index] = nullptr; }

    // Renders left/right (shorter signals are padded with silence) for `length` samples, rounded up to
    // whole blocks. Returns the outputs that are connected (empty vectors for the others).
    std::vector<std::vector<float>> Render(dsp::Module& module, const std::vector<float>& left,
                                           const std::vector<float>& right, size_t length)
    {
        const size_t blocks = (length + mBlockSize - 1) / mBlockSize;
        std::vector<std::vector<float>> out(mOutputs.size());
        for (size_t c = 0; c < mOutputs.size(); ++c)
            if (mOutputPointers[c] != nullptr)
                out[c].assign(blocks * mBlockSize, 0.0f);
        for (size_t b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < mBlockSize; ++i)
            {
                const size_t k = b * mBlockSize + i;
                if (!mInputs.empty())
                    mInputs[0].Data()[i] = k < left.size() ? left[k] : 0.0f;
                if (mInputs.size() > 1)
                    mInputs[1].Data()[i] = k < right.size() ? right[k] : 0.0f;
            }
            dsp::RunModule(module, Context());
            for (size_t c = 0; c < mOutputs.size(); ++c)
                if (mOutputPointers[c] != nullptr)
                    std::copy(mOutputs[c].Data(), mOutputs[c].Data() + mBlockSize, out[c].begin() + b * mBlockSize);
        }
        return out;
    }

    // The same signal on both channels.
    std::vector<std::vector<float>> Render(dsp::Module& module, const std::vector<float>& mono, size_t length)
    {
        return Render(module, mono, mono, length);
    }

    uint32_t mBlockSize;
    float mTempo = 120.0f;
    std::vector<testkit::SignalBuffer> mInputs;
    std::vector<testkit::SignalBuffer> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

using ScopedFlushToZero = testkit::ScopedFlushDenormals;

inline std::vector<float> Impulse(size_t length = 1, float amplitude = 1.0f)
{
    std::vector<float> x(std::max<size_t>(length, 1), 0.0f);
    x[0] = amplitude;
    return x;
}

inline std::vector<float> Sine(size_t length, double frequency, double amplitude = 0.5, double rate = kRate)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return x;
}

// A Hann-windowed tone burst.
inline std::vector<float> Burst(size_t length, double frequency, double amplitude = 0.5, double rate = kRate)
{
    std::vector<float> x = Sine(length, frequency, amplitude, rate);
    for (size_t i = 0; i < length; ++i)
        x[i] *= static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1)));
    return x;
}

// Uniform noise in [-amplitude, amplitude) from a fixed xorshift seed.
inline std::vector<float> Noise(size_t length, float amplitude = 0.5f, uint32_t seed = 22222u)
{
    std::vector<float> x(length);
    for (float& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = amplitude * (static_cast<float>(seed) * 0x1p-31f - 1.0f);
    }
    return x;
}

// First index at or after `from` whose magnitude exceeds the threshold; the size when none does.
inline size_t FirstAbove(const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i;
    return x.size();
}

// Index of the largest magnitude in [from, to).
inline size_t PeakIndex(const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min(to, x.size());
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

inline double RmsOf(const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min(to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline double PeakOf(const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min(to, x.size());
    double peak = 0.0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
    return peak;
}

inline std::vector<float> Slice(const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min(to, x.size());
    return std::vector<float>(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to));
}

inline size_t Samples(double seconds, double rate = kRate)
{
    return static_cast<size_t>(seconds * rate);
}
} // namespace dlyrig
