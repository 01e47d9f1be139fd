#pragma once
// The octave-band levels two renderings are compared by: how near one sound is to another.
#include "testkit/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace vst3hosttest
{
// The levels of the left channel's octave bands from 62.5 Hz to 16 kHz over [from, to), in dB.
inline std::array<double, 8> OctaveBands(const juce::AudioBuffer<float>& audio, double rate, double from, double to)
{
    std::array<double, 8> bands {};
    const float* samples = audio.getReadPointer(0) + static_cast<int>(from * rate);
    const auto count = static_cast<size_t>((to - from) * rate);
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const double low = 62.5 * std::pow(2.0, static_cast<double>(b));
        bands[b] = 10.0 * std::log10(testkit::BandEnergy(samples, count, rate, low, 2.0 * low) + 1e-20);
    }
    return bands;
}

// The mean distance of two band lists, in dB.
inline double BandDistance(const std::array<double, 8>& a, const std::array<double, 8>& b)
{
    double distance = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        distance += std::fabs(a[i] - b[i]);
    return distance / static_cast<double>(a.size());
}
} // namespace vst3hosttest
