/*
 * Measures blocks of float samples in double precision: level and step size directly, band energy,
 * centroid and pitch through a Hann-windowed FFT. The spectral measures start from
 * MagnitudeSpectrum, where bin k lies at k * sampleRate / n Hz, while ZeroCrossingFrequency finds
 * pitch from the samples alone.
 */
#include "testkit/SignalAnalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testkit
{
double Rms(const float* x, size_t n)
{
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(n));
}

double Peak(const float* x, size_t n)
{
    double peak = 0.0;
    // std::max keeps the old peak when compared with NaN, so NaN samples are passed over here;
    // AllFinite catches them.
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(double(x[i])));
    return peak;
}

bool AllFinite(const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

double MaxStep(const float* x, size_t n)
{
    double step = 0.0;
    for (size_t i = 1; i < n; ++i)
        step = std::max(step, std::fabs(double(x[i]) - double(x[i - 1])));
    return step;
}

double Mean(const float* x, size_t n)
{
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += x[i];
    return sum / double(n);
}

std::vector<double> MagnitudeSpectrum(const float* x, size_t n)
{
    if (n < 2)
        return {};
    double* in = static_cast<double*>(fftw_malloc(sizeof(double) * n));
    fftw_complex* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by n gives the periodic Hann window: n = 4 weighs 0, 0.5, 1, 0.5, a sum of 2.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
        windowSum += w;
        in[i] = double(x[i]) * w;
    }
    // FFTW_ESTIMATE leaves the arrays untouched, so the input can be filled before planning.
    // FFTW's planner is not thread-safe by default, so calls must not overlap.
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in, out, FFTW_ESTIMATE);
    fftw_execute(plan);
    std::vector<double> mag(n / 2 + 1);
    // Half of a sine's amplitude sits in the negative frequencies, which the real transform omits,
    // hence the 2.
    for (size_t k = 0; k < mag.size(); ++k)
        mag[k] = 2.0 * std::hypot(out[k][0], out[k][1]) / windowSum;
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return mag;
}

double BandEnergy(const float* x, size_t n, double sampleRate, double loHz, double hiHz)
{
    const auto mag = MagnitudeSpectrum(x, n);
    double energy = 0.0;
    for (size_t k = 0; k < mag.size(); ++k)
    {
        const double f = double(k) * sampleRate / double(n);
        // Both limits are inclusive, so adjoining bands both count a bin on their shared limit.
        if (f >= loHz && f <= hiHz)
            energy += mag[k] * mag[k];
    }
    return energy;
}

double SpectralCentroid(const float* x, size_t n, double sampleRate, double loHz, double hiHz)
{
    const auto mag = MagnitudeSpectrum(x, n);
    double weighted = 0.0;
    double power = 0.0;
    for (size_t k = 0; k < mag.size(); ++k)
    {
        const double f = double(k) * sampleRate / double(n);
        if (f < loHz || f > hiHz)
            continue;
        weighted += f * mag[k] * mag[k];
        power += mag[k] * mag[k];
    }
    return power > 0.0 ? weighted / power : 0.0;
}

double FundamentalFrequency(const float* x, size_t n, double sampleRate, double minHz, double maxHz)
{
    const auto mag = MagnitudeSpectrum(x, n);
    if (mag.size() < 3)
        return 0.0;
    const double binHz = sampleRate / double(n);
    size_t lo = std::max<size_t>(1, size_t(std::floor(minHz / binHz)));
    // Rounding outwards keeps partly covered bins: with 10 Hz bins, 25 to 91 Hz searches bins 2 to
    // 10. The first and last bins are left out because the interpolation reads both neighbours.
    size_t hi = std::min(mag.size() - 2, size_t(std::ceil(maxHz / binHz)));
    size_t best = lo;
    for (size_t k = lo; k <= hi; ++k)
        if (mag[k] > mag[best])
            best = k;
    // The tiny addend keeps the logarithm finite for an empty bin.
    const double a = std::log(mag[best - 1] + 1e-300);
    const double b = std::log(mag[best] + 1e-300);
    const double c = std::log(mag[best + 1] + 1e-300);
    const double denom = a - 2.0 * b + c;
    // Vertex of the parabola through the three points: a = -2, b = 0, c = -1 gives +1/6 bin,
    // towards the louder neighbour. Three equal values give no shift.
    const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return (double(best) + offset) * binHz;
}

double ZeroCrossingFrequency(const float* x, size_t n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    size_t count = 0;
    for (size_t i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation between samples: -0.25 then 0.75 crosses a quarter of the way
            // along.
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    if (count == 0)
        return 0.0;
    // The first crossing only starts the span, so count is whole periods: crossings at 10.5, 110.5
    // and 210.5 at 48000 Hz give 480 Hz.
    return sampleRate * double(count) / (last - first);
}

double ToDb(double linear)
{
    // The floor turns silence into -600 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(linear, 1e-30));
}

double CentsBetween(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}
} // namespace testkit
