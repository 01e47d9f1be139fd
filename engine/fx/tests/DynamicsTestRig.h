#pragma once

#include "testkit/ScopedFlushDenormals.h"

// Buffers and contexts for the dynamics tests: every buffer 16-byte aligned with its active flag just
// before the first sample, modules run block by block by the child protocol, the audio thread's
// flush-to-zero mode.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace dyntest
{
using FlushDenormals = testkit::ScopedFlushDenormals;

// Channel buffers for one module. Audio inputs are connected and active; modulation inputs (from
// firstModulation on) start unconnected.
class Rig
{
public:
    Rig(uint32_t inputs, uint32_t outputs, uint32_t blockSize, uint32_t firstModulation = 2)
        : mBlockSize(blockSize), mStride(blockSize + 4), mStorage((inputs + outputs) * (blockSize + 4), 0.0f)
    {
        for (uint32_t i = 0; i < inputs + outputs; ++i)
            mStorage[i * mStride + 3] = 1.0f;
        for (uint32_t i = 0; i < inputs; ++i)
            mInputs.push_back(i < firstModulation ? Slot(i) : nullptr);
        for (uint32_t o = 0; o < outputs; ++o)
            mOutputs.push_back(Slot(inputs + o));
        mInputCount = inputs;
    }

    float* In(uint32_t i) { return Slot(i); }
    float* Out(uint32_t o) { return Slot(static_cast<uint32_t>(mInputs.size()) + o); }

    void Connect(uint32_t i) { mInputs[i] = Slot(i); }
    void Disconnect(uint32_t i) { mInputs[i] = nullptr; }
    void DisconnectOutput(uint32_t o) { mOutputs[o] = nullptr; }
    // A modulation input: connected, active, holding value.
    void Modulate(uint32_t i, float value)
    {
        Connect(i);
        std::fill(Slot(i), Slot(i) + mBlockSize, value);
        Slot(i)[-1] = 1.0f;
    }
    void FillIn(uint32_t i, float value) { std::fill(In(i), In(i) + mBlockSize, value); }
    void FillOut(uint32_t o, float value) { std::fill(Out(o), Out(o) + mBlockSize, value); }
    // Fewer inputs than buffers: the context ends before them.
    void SetInputCount(uint32_t count) { mInputCount = count; }

    dsp::ProcessContext Context()
    {
        dsp::ProcessContext context;
        context.mInputs = mInputs.data();
        context.mInputCount = mInputCount;
        context.mOutputs = mOutputs.data();
        context.mOutputCount = static_cast<uint32_t>(mOutputs.size());
        context.mBlockSize = mBlockSize;
        return context;
    }

    bool Run(dsp::Module& module) { return dsp::RunModule(module, Context()); }

    uint32_t BlockSize() const { return mBlockSize; }

private:
    float* Slot(uint32_t i) { return mStorage.data() + i * mStride + 4; }

    uint32_t mBlockSize;
    uint32_t mStride;
    dsp::AlignedFloatVector mStorage;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    uint32_t mInputCount = 0;
};

// Feeds `left` (and `right` into input 1 when given) block by block and collects outputs 0 and 1.
struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
};

inline Rendered Render(dsp::Module& module, Rig& rig, const std::vector<float>& left,
                       const std::vector<float>* right = nullptr)
{
    const uint32_t n = rig.BlockSize();
    Rendered out;
    for (size_t start = 0; start < left.size(); start += n)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const size_t k = start + i;
            rig.In(0)[i] = k < left.size() ? left[k] : 0.0f;
            if (right != nullptr)
                rig.In(1)[i] = k < right->size() ? (*right)[k] : 0.0f;
        }
        rig.Run(module);
        out.left.insert(out.left.end(), rig.Out(0), rig.Out(0) + n);
        out.right.insert(out.right.end(), rig.Out(1), rig.Out(1) + n);
    }
    return out;
}

inline std::vector<float> Constant(size_t length, float value)
{
    return std::vector<float>(length, value);
}

inline std::vector<float> Sine(size_t length, double frequency, double sampleRate, double amplitude)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    return x;
}

inline float DbToAmplitude(double dB)
{
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

inline double AmplitudeToDb(double x)
{
    return 20.0 * std::log10(x);
}

// The textbook soft-knee gain computer: the gain change in dB for an input level x (dB), threshold t,
// ratio r (infinity allowed) and knee width w.
inline double SoftKneeGainDb(double x, double t, double r, double w)
{
    const double slope = std::isinf(r) ? -1.0 : 1.0 / r - 1.0;
    const double d = x - t;
    if (2.0 * d < -w)
        return 0.0;
    if (2.0 * std::fabs(d) <= w && w > 0.0)
        return slope * (d + w / 2.0) * (d + w / 2.0) / (2.0 * w);
    return slope * d;
}
} // namespace dyntest
