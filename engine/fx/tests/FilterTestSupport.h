#pragma once

#include "testkit/ScopedFlushDenormals.h"

// Shared fixtures of the filter and analysis effect tests: context buffers with the active flag at
// index -1, block-by-block rendering by the child protocol, the flush-to-zero mode of the audio
// thread, impulse-response analysis and the audio-EQ-cookbook (RBJ) reference biquads.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"
#include "testkit/ModuleHarness.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace filtertest
{
using ScopedFlushDenormals = testkit::ScopedFlushDenormals;

// One block buffer, 16-byte aligned, with the active flag just before its first sample (active at first).
using Buffer = testkit::SignalBuffer;

// Inputs and outputs for one module; every buffer connected at first.
struct Rig
{
    Rig(uint32_t inputs, uint32_t outputs, uint32_t blockSize)
        : mInputs(inputs, Buffer(blockSize)), mOutputs(outputs, Buffer(blockSize)), mBlockSize(blockSize)
    {
        for (auto& buffer : mInputs)
            mInputPointers.push_back(buffer.Data());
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
        if (!mAuxPointers.empty())
        {
            context.mAuxOutputs = mAuxPointers.data();
            context.mAuxOutputCount = static_cast<uint32_t>(mAuxPointers.size());
        }
        if (!mSideChainPointers.empty())
        {
            context.mSideChainInputs = mSideChainPointers.data();
            context.mSideChainInputCount = static_cast<uint32_t>(mSideChainPointers.size());
        }
        return context;
    }

    // A modulation input: connected, active and holding value.
    void Modulate(uint32_t input, float value)
    {
        mInputs[input].Fill(value);
        mInputs[input].SetActive(true);
        mInputPointers[input] = mInputs[input].Data();
    }
    void Disconnect(uint32_t input) { mInputPointers[input] = nullptr; }
    void DisconnectOutput(uint32_t output) { mOutputPointers[output] = nullptr; }

    bool Run(dsp::Module& module) { return dsp::RunModule(module, Context()); }

    std::vector<Buffer> mInputs;
    std::vector<Buffer> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<float*> mAuxPointers;
    std::vector<float*> mSideChainPointers;
    uint32_t mBlockSize;
};

// Modulation inputs start disconnected; audio inputs 0 and 1 stay connected.
inline void DisconnectModulations(Rig& rig, uint32_t firstModulation = 2)
{
    for (uint32_t i = firstModulation; i < rig.mInputPointers.size(); ++i)
        rig.Disconnect(i);
}

// Runs the signals through the module block by block (audio inputs 0 and 1, a missing right signal
// leaves input 1 as it is) and returns the outputs 0 and 1 (as many as the rig has).
inline std::vector<std::vector<float>> Render(dsp::Module& module, Rig& rig, const std::vector<float>& left,
                                              const std::vector<float>* right = nullptr)
{
    const uint32_t n = rig.mBlockSize;
    const size_t blocks = (left.size() + n - 1) / n;
    const size_t channels = std::min<size_t>(2, rig.mOutputs.size());
    std::vector<std::vector<float>> out(channels, std::vector<float>(blocks * n, 0.0f));
    for (size_t b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const size_t k = b * n + i;
            rig.mInputs[0][i] = k < left.size() ? left[k] : 0.0f;
            if (right != nullptr && rig.mInputs.size() > 1)
                rig.mInputs[1][i] = k < right->size() ? (*right)[k] : 0.0f;
        }
        rig.Run(module);
        for (size_t c = 0; c < channels; ++c)
            std::copy(rig.mOutputs[c].Data(), rig.mOutputs[c].Data() + n, out[c].begin() + b * n);
    }
    return out;
}

inline std::vector<float> Impulse(size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

inline std::vector<float> Sine(size_t length, double frequency, double sampleRate, double amplitude = 1.0)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    return x;
}

// Frequency response of an impulse response at one frequency (a plain DFT in double precision).
inline std::complex<double> ResponseAt(const std::vector<float>& h, double frequency, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> rotor = 1.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += static_cast<double>(h[n]) * rotor;
        rotor *= step;
        if ((n & 1023) == 1023)
            rotor /= std::abs(rotor);
    }
    return sum;
}

inline double Db(double linear)
{
    return 20.0 * std::log10(linear);
}

// A biquad in the cookbook's form: b0..b2 over a0..a2.
struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    std::complex<double> At(double frequency, double sampleRate) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
        const std::complex<double> z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
    }
};

// Robert Bristow-Johnson's audio-EQ cookbook. gainDb only matters for the peaking and shelf types.
namespace rbj
{
struct Terms
{
    double cosw, sinw, alpha, a;
};

inline Terms Prepare(double f0, double q, double sampleRate, double gainDb = 0.0)
{
    const double w0 = 2.0 * std::numbers::pi * f0 / sampleRate;
    return Terms {std::cos(w0), std::sin(w0), std::sin(w0) / (2.0 * q), std::pow(10.0, gainDb / 40.0)};
}

inline Biquad LowPass(double f0, double q, double fs)
{
    const Terms t = Prepare(f0, q, fs);
    return {(1 - t.cosw) / 2, 1 - t.cosw, (1 - t.cosw) / 2, 1 + t.alpha, -2 * t.cosw, 1 - t.alpha};
}
inline Biquad HighPass(double f0, double q, double fs)
{
    const Terms t = Prepare(f0, q, fs);
    return {(1 + t.cosw) / 2, -(1 + t.cosw), (1 + t.cosw) / 2, 1 + t.alpha, -2 * t.cosw, 1 - t.alpha};
}
// Constant skirt gain: the peak gain is Q.
inline Biquad BandPassSkirt(double f0, double q, double fs)
{
    const Terms t = Prepare(f0, q, fs);
    return {t.sinw / 2, 0, -t.sinw / 2, 1 + t.alpha, -2 * t.cosw, 1 - t.alpha};
}
inline Biquad Notch(double f0, double q, double fs)
{
    const Terms t = Prepare(f0, q, fs);
    return {1, -2 * t.cosw, 1, 1 + t.alpha, -2 * t.cosw, 1 - t.alpha};
}
inline Biquad AllPass(double f0, double q, double fs)
{
    const Terms t = Prepare(f0, q, fs);
    return {1 - t.alpha, -2 * t.cosw, 1 + t.alpha, 1 + t.alpha, -2 * t.cosw, 1 - t.alpha};
}
inline Biquad Peaking(double f0, double q, double gainDb, double fs)
{
    const Terms t = Prepare(f0, q, fs, gainDb);
    return {1 + t.alpha * t.a, -2 * t.cosw, 1 - t.alpha * t.a, 1 + t.alpha / t.a, -2 * t.cosw, 1 - t.alpha / t.a};
}
inline Biquad LowShelf(double f0, double q, double gainDb, double fs)
{
    const Terms t = Prepare(f0, q, fs, gainDb);
    const double a = t.a;
    const double s = 2 * std::sqrt(a) * t.alpha;
    return {a * ((a + 1) - (a - 1) * t.cosw + s), 2 * a * ((a - 1) - (a + 1) * t.cosw),
            a * ((a + 1) - (a - 1) * t.cosw - s), (a + 1) + (a - 1) * t.cosw + s,
            -2 * ((a - 1) + (a + 1) * t.cosw),    (a + 1) + (a - 1) * t.cosw - s};
}
inline Biquad HighShelf(double f0, double q, double gainDb, double fs)
{
    const Terms t = Prepare(f0, q, fs, gainDb);
    const double a = t.a;
    const double s = 2 * std::sqrt(a) * t.alpha;
    return {a * ((a + 1) + (a - 1) * t.cosw + s), -2 * a * ((a - 1) + (a + 1) * t.cosw),
            a * ((a + 1) + (a - 1) * t.cosw - s), (a + 1) - (a - 1) * t.cosw + s,
            2 * ((a - 1) - (a + 1) * t.cosw),     (a + 1) - (a - 1) * t.cosw - s};
}
} // namespace rbj

// A log-spaced grid of test frequencies from lo to hi.
inline std::vector<double> LogGrid(double lo, double hi, int points)
{
    std::vector<double> grid;
    for (int i = 0; i < points; ++i)
        grid.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / (points - 1)));
    return grid;
}
} // namespace filtertest
