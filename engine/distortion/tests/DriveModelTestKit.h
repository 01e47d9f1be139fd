#pragma once

#include "testkit/ScopedFlushDenormals.h"

// Helpers for the drive-model tests: block buffers carrying the active flag at index -1, a context
// over them, the block protocol, offline rendering in blocks, and the audio thread's denormal mode.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"
#include "engine/core/UnitModule.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace drivetest
{
constexpr double kPi = 3.14159265358979323846;

using ScopedFlushDenormals = testkit::ScopedFlushDenormals;

// nIn input and nOut output buffers of one block. Index -1 holds the active flag: 0 (inactive) until
// SetModulation marks a buffer active.
class Rig
{
public:
    Rig(uint32_t inputCount, uint32_t outputCount, uint32_t blockSize) : mBlockSize(blockSize)
    {
        for (uint32_t i = 0; i < inputCount; ++i)
            mInputs.push_back(Allocate());
        for (uint32_t i = 0; i < outputCount; ++i)
            mOutputs.push_back(Allocate());
        mContext.mInputs = mInputs.data();
        mContext.mInputCount = inputCount;
        mContext.mOutputs = mOutputs.data();
        mContext.mOutputCount = outputCount;
        mContext.mBlockSize = blockSize;
    }

    float* In(uint32_t i) { return mInputs[i]; }
    float* Out(uint32_t i) { return mOutputs[i]; }
    void RemoveInput(uint32_t i) { mInputs[i] = nullptr; }
    void RemoveOutput(uint32_t i) { mOutputs[i] = nullptr; }
    // Makes output i the same buffer as input i (in-place processing).
    void ShareInputWithOutput(uint32_t i) { mOutputs[i] = mInputs[i]; }
    // A modulation input whose first sample (and every sample) is value.
    void SetModulation(uint32_t i, float value)
    {
        mInputs[i][-1] = 1.0f;
        Fill(mInputs[i], value);
    }
    void Fill(float* buffer, float value)
    {
        for (uint32_t k = 0; k < mBlockSize; ++k)
            buffer[k] = value;
    }
    dsp::ProcessContext& Context() { return mContext; }
    uint32_t BlockSize() const { return mBlockSize; }

private:
    float* Allocate()
    {
        mStorage.push_back(std::make_unique<float[]>(mBlockSize + 8));
        float* base = mStorage.back().get();
        for (uint32_t k = 0; k < mBlockSize + 8; ++k)
            base[k] = 0.0f;
        return base + 4;
    }

    uint32_t mBlockSize;
    std::vector<std::unique_ptr<float[]>> mStorage;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    dsp::ProcessContext mContext;
};

// Renders a whole signal through channel 0 (and channel 1 when right is given) block by block.
// The other inputs stay as the rig holds them.
inline std::vector<float> Render(dsp::Module& module, Rig& rig, const std::vector<float>& left,
                                 std::vector<float>* right = nullptr, const std::vector<float>* rightIn = nullptr)
{
    const uint32_t n = rig.BlockSize();
    std::vector<float> out(left.size(), 0.0f);
    if (right != nullptr)
        right->assign(left.size(), 0.0f);
    for (size_t start = 0; start + n <= left.size(); start += n)
    {
        for (uint32_t k = 0; k < n; ++k)
        {
            rig.In(0)[k] = left[start + k];
            if (rightIn != nullptr)
                rig.In(1)[k] = (*rightIn)[start + k];
        }
        dsp::RunModule(module, rig.Context());
        for (uint32_t k = 0; k < n; ++k)
        {
            out[start + k] = rig.Out(0)[k];
            if (right != nullptr)
                (*right)[start + k] = rig.Out(1)[k];
        }
    }
    return out;
}

inline std::vector<float> Sine(double frequency, double sampleRate, size_t count, double amplitude)
{
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / sampleRate));
    return x;
}

// Power of a windowed spectrum outside +/- guard bins around every harmonic of fundamentalBin (DC
// excluded): the energy folded back by aliasing.
inline double NonHarmonicPower(const std::vector<double>& spectrum, size_t fundamentalBin, size_t guard = 3)
{
    double power = 0.0;
    for (size_t k = guard + 1; k < spectrum.size(); ++k)
    {
        const size_t nearest = (k + fundamentalBin / 2) / fundamentalBin * fundamentalBin;
        const size_t distance = k > nearest ? k - nearest : nearest - k;
        if (nearest != 0 && distance <= guard)
            continue;
        power += spectrum[k] * spectrum[k];
    }
    return power;
}

inline double HarmonicPower(const std::vector<double>& spectrum, size_t fundamentalBin, size_t guard = 3)
{
    double power = 0.0;
    for (size_t h = fundamentalBin; h < spectrum.size(); h += fundamentalBin)
        for (size_t k = h - guard; k <= h + guard && k < spectrum.size(); ++k)
            power += spectrum[k] * spectrum[k];
    return power;
}
} // namespace drivetest
