#pragma once

#include <cstddef>
#include <vector>

namespace testkit
{
double Rms(const float* x, size_t n);
double Peak(const float* x, size_t n);
bool AllFinite(const float* x, size_t n);
// Largest absolute difference between neighbouring samples (a click shows as a large step).
double MaxStep(const float* x, size_t n);
// Mean of the signal.
double Mean(const float* x, size_t n);

// Magnitude spectrum (|X[k]|, k = 0..n/2) of a Hann-windowed signal, scaled so a full-scale sine peaks near 1.
std::vector<double> MagnitudeSpectrum(const float* x, size_t n);
// Energy of the windowed spectrum between two frequencies, in linear power units.
double BandEnergy(const float* x, size_t n, double sampleRate, double loHz, double hiHz);
// Power-weighted mean frequency of the windowed spectrum between two frequencies (0 for silence).
double SpectralCentroid(const float* x, size_t n, double sampleRate, double loHz = 0.0, double hiHz = 1e300);
// Fundamental estimated from the strongest spectral peak, refined by parabolic interpolation
// on the log magnitude; minHz/maxHz restrict the search.
double FundamentalFrequency(const float* x, size_t n, double sampleRate, double minHz = 20.0, double maxHz = 20000.0);
// Frequency estimated from the average period between rising zero crossings (good for low, clean tones).
double ZeroCrossingFrequency(const float* x, size_t n, double sampleRate);

double ToDb(double linear);
double CentsBetween(double f, double reference);

inline double Rms(const std::vector<float>& x)
{
    return Rms(x.data(), x.size());
}
inline double Peak(const std::vector<float>& x)
{
    return Peak(x.data(), x.size());
}
inline bool AllFinite(const std::vector<float>& x)
{
    return AllFinite(x.data(), x.size());
}
inline double MaxStep(const std::vector<float>& x)
{
    return MaxStep(x.data(), x.size());
}
} // namespace testkit
