/*
 * Turns normalised band values into second-order filter sections and lays their response out in
 * pixels. The value mappings interpolate between neighbouring entries of three fixed ascending
 * tables, and Design turns the resulting numbers into a section that Magnitude can evaluate at a
 * frequency. EqFrame places frequencies on a logarithmic axis and levels on rows, and its
 * XToBandValue runs the frequency mapping backwards so that a column gives a band value again. The
 * sections describe the inverse of a band, so BuildCurve negates the level before drawing. Nothing
 * here keeps state between calls.
 */
#include "jucevelmoralib/src/widgets/curves/EqResponse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace JuceVelmoraLib
{
namespace
{
// Must stay ascending, because the searches below stop at the first match from the top. Entries 0
// and 10 also serve as the full span, 20 to 20000 Hz.
constexpr std::array<float, 11> kFrequencies {20.0f,      130.105f,  319.81f,    661.677f,   1204.197f, 2018.0f,
                                              3242.0581f, 5129.896f, 8095.8008f, 12761.026f, 20000.0f};
// Nineteen entries make 18 intervals: tenths up to 1, then whole steps up to 10. The middle entry,
// index 9, is gain 1, so a value of 0.5 means no change.
constexpr std::array<float, 19> kGains {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                        2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr std::array<float, 6> kQualities {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
constexpr double kTanScale = 7.123792734561627e-05;
constexpr double kOmegaScale = 0.00014247585730565955;
constexpr double kRoot2 = 1.4142135;

// The largest table index whose frequency is not above f, -1 when none.
int IndexAtOrBelow(float f)
{
    // For example 12 gives -1, 20 gives 0 and 20000 gives 10.
    for (int i = 10; i >= 0; --i)
        if (kFrequencies[size_t(i)] <= f)
            return i;
    return -1;
}
} // namespace

double EqSection::Magnitude(double frequency) const
{
    // The angle per sample. Both polynomials are evaluated after multiplication by z squared,
    // which has modulus 1 and so leaves the ratio unchanged; c2 is the cosine of the double angle,
    // and the sine terms are the imaginary parts. The default section gives exactly the ratio 1.
    const double w = frequency * kOmegaScale;
    const double c = std::cos(w);
    const double s = std::sin(w);
    const double c2 = c * c - s * s;
    const double num = std::sqrt(std::pow(b0 * c2 + b1 * c + b2, 2.0) + std::pow((2.0 * b0 * c + b1) * s, 2.0));
    const double den = std::sqrt(std::pow(c2 + a1 * c + a2, 2.0) + std::pow((2.0 * c + a1) * s, 2.0));
    return num / den;
}

// The breakpoints in use run from index i + 1 to c and v is spread evenly over the intervals
// between them. With 12 to 20000 Hz, i is -1 and c is 10; v = 0.25 gives x = 2.5, halfway between
// 319.81 and 661.677, which is about 490.7 Hz.
float EqResponse::ValueToFrequency(float v, int fmin, int fmax)
{
    const int i = IndexAtOrBelow(float(fmin));
    const int c = IndexAtOrBelow(float(fmax));
    if (v >= 1.0f)
        return float(fmax);
    // The negated test also catches a value that is not a number. The clamp keeps the index inside
    // the table when i is already 10.
    if (!(v >= 0.0f) || c - i - 1 <= 0)
        return kFrequencies[size_t(std::clamp(i + 1, 0, 10))];
    const float x = float(c - i - 1) * v;
    const int k = int(x);
    const float phi = x - float(k);
    return (1.0f - phi) * kFrequencies[size_t(i + 1 + k)] + phi * kFrequencies[size_t(std::min(i + 2 + k, 10))];
}

// A value of 0.75 gives 13.5, halfway between the entries 5 and 6, so the gain is 5.5.
float EqResponse::GainValueToLinear(float v)
{
    // The upper end is handled first because k = 18 would make k + 1 read past the table.
    if (v >= 1.0f)
        return 10.0f;
    if (!(v >= 0.0f))
        return 0.1f;
    const int k = int(18.0f * v);
    const float phi = 18.0f * v - float(k);
    return (1.0f - phi) * kGains[size_t(k)] + phi * kGains[size_t(k + 1)];
}

// Five intervals: 0.5 gives 2.5, halfway between 4 and 8, so the quality is 6.
float EqResponse::QValueToQuality(float u)
{
    if (u >= 1.0f)
        return 20.0f;
    if (!(u >= 0.0f))
        return 1.0f;
    const int k = int(5.0f * u);
    const float phi = 5.0f * u - float(k);
    return (1.0f - phi) * kQualities[size_t(k)] + phi * kQualities[size_t(k + 1)];
}

// V is at least 1 in both directions, since a cut uses 1 / g. A boost by V yields a section whose
// magnitude in the band is 1 / V and a cut yields V; away from the band the magnitude tends to 1.
// At gain 1 the numerator and denominator coincide and the section is flat.
EqSection EqResponse::Design(EqBandKind kind, float frequency, float gainValue, float qValue, int ratio)
{
    const double g = GainValueToLinear(gainValue);
    const float G = 20.0f * std::log10(float(g));
    // The tangent compensates the frequency warping of the bilinear transform, so the band sits at
    // the requested frequency.
    const double K = std::tan(double(frequency) * kTanScale);
    const double K2 = K * K;
    EqSection s;
    if (kind == EqBandKind::kLowShelf)
    {
        if (G > 0.0f)
        {
            const double V = g;
            const double N = 1.0 + std::sqrt(2.0 * V) * K + V * K2;
            s = {(1.0 + kRoot2 * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N,
                 2.0 * (V * K2 - 1.0) / N, (1.0 - std::sqrt(2.0 * V) * K + V * K2) / N};
        }
        else
        {
            const double V = 1.0 / g;
            const double N = 1.0 + kRoot2 * K + K2;
            s = {(1.0 + std::sqrt(2.0 * V) * K + V * K2) / N, 2.0 * (V * K2 - 1.0) / N,
                 (1.0 - std::sqrt(2.0 * V) * K + V * K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N};
        }
    }
    else if (kind == EqBandKind::kBell)
    {
        // Q x 2^(1 - log10(fmax / fmin) / log10(20000 / 20)), both quotients integers.
        const double factor = std::pow(2.0, 1.0 - std::log10(double(std::max(ratio, 1))) /
                                                      std::log10(double(int(kFrequencies[10] / kFrequencies[0]))));
        // P is the reciprocal of the scaled quality, so a larger P is a wider bell. A ratio of
        // 1666 gives a factor of about 0.95; with quality 6, P is about 0.175.
        const double P = 1.0 / (double(QValueToQuality(qValue)) * factor);
        if (G > 0.0f)
        {
            const double V = g;
            const double N = 1.0 + V * P * K + K2;
            s = {(1.0 + P * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - P * K + K2) / N, 2.0 * (K2 - 1.0) / N,
                 (1.0 - V * P * K + K2) / N};
        }
        else
        {
            const double V = 1.0 / g;
            const double N = 1.0 + P * K + K2;
            s = {(1.0 + V * P * K + K2) / N, 2.0 * (K2 - 1.0) / N, (1.0 - V * P * K + K2) / N, 2.0 * (K2 - 1.0) / N,
                 (1.0 - P * K + K2) / N};
        }
    }
    else if (G >= 0.0f)
    {
        const double V = g;
        // N1 equals V times N2. The b coefficients are divided by N1 and the a coefficients by N2,
        // which brings the magnitude to 1 at low frequencies and 1 / V at the top.
        const double N1 = V + std::sqrt(2.0 * V) * K + K2;
        const double N2 = 1.0 + std::sqrt(2.0 / V) * K + K2 / V;
        s = {(1.0 + kRoot2 * K + K2) / N1, 2.0 * (K2 - 1.0) / N1, (1.0 - kRoot2 * K + K2) / N1,
             2.0 * (K2 / V - 1.0) / N2, (1.0 - std::sqrt(2.0 / V) * K + K2 / V) / N2};
    }
    else
    {
        const double V = 1.0 / g;
        const double N = 1.0 + kRoot2 * K + K2;
        s = {(V + std::sqrt(2.0 * V) * K + K2) / N, 2.0 * (K2 - V) / N, (V - std::sqrt(2.0 * V) * K + K2) / N,
             2.0 * (K2 - 1.0) / N, (1.0 - kRoot2 * K + K2) / N};
    }
    return s;
}

std::string EqResponse::FormatFrequency(float x)
{
    double v = x >= 1000.0f ? double(x) * 0.001 : double(x);
    // The small addend keeps a product that lands just under a tenth from being floored one step
    // too low. 1204.197 becomes 1.204, 12 tenths and the text 1.2K; 20000 becomes 20K without a
    // fraction.
    const long tenths = long(std::floor(v * 10.0 + 1e-9));
    const long whole = std::labs(tenths) / 10;
    const long fraction = std::labs(tenths) % 10;
    // The sign is written separately because a whole part of 0 could not carry it.
    std::string text = (tenths < 0 ? "-" : "") + std::to_string(whole);
    if (fraction != 0)
        text += "." + std::to_string(fraction);
    return text + (x >= 1000.0f ? "K" : "");
}

// ---- frame ----

int EqFrame::Ratio() const
{
    // The fraction is dropped: 20000 / 12 gives 1666, so the right margin stands for 12 x 1666 =
    // 19992 Hz.
    return mMinFrequency >= 1 ? mMaxFrequency / mMinFrequency : 0;
}

bool EqFrame::HasAxis() const
{
    return Ratio() > 1 && mWidth - mLeft - mRight > 0;
}

float EqFrame::BandFrequency(float v, float rangeMin, float rangeMax) const
{
    const float f = EqResponse::ValueToFrequency(v, mMinFrequency, mMaxFrequency);
    if (!(rangeMin >= 0.0f && rangeMin < rangeMax))
        return f;
    // The position of f on the linear span 20 to 20000 is carried over to the plain range: 10010
    // Hz is the middle, which in a range of 100 to 1000 gives 550 Hz.
    const float t = std::clamp((f - kFrequencies[0]) / (kFrequencies[10] - kFrequencies[0]), 0.0f, 1.0f);
    return (1.0f - t) * rangeMin + t * rangeMax;
}

double EqFrame::FrequencyToX(double frequency) const
{
    if (Ratio() <= 1)
        return double(mLeft);
    return std::floor(mLeft + double(mWidth - mLeft - mRight) * std::log(frequency / mMinFrequency) /
                                  std::log(double(Ratio())));
}

double EqFrame::ColumnFrequency(double column) const
{
    const double room = double(mWidth - mLeft - mRight);
    if (room <= 0.0 || Ratio() <= 1)
        return double(mMinFrequency);
    // Undoes FrequencyToX apart from its flooring. With 500 columns, no left margin and 12 Hz at
    // ratio 1666, column 250 shows about 490 Hz.
    return mMinFrequency * std::pow(10.0, (column - mLeft) * std::log10(double(Ratio())) / room);
}

float EqFrame::XToBandValue(int x, float rangeMin, float rangeMax) const
{
    const int i = IndexAtOrBelow(float(mMinFrequency));
    const int c = IndexAtOrBelow(float(mMaxFrequency));
    if (!HasAxis() || c - i - 1 <= 0)
        return 0.0f;
    float f = float(ColumnFrequency(double(x)));
    if (rangeMin >= 0.0f && rangeMin < rangeMax)
    {
        // Takes back the plain range of BandFrequency before the breakpoints are searched.
        const float t = std::clamp((f - rangeMin) / (rangeMax - rangeMin), 0.0f, 1.0f);
        f = (1.0f - t) * kFrequencies[0] + t * kFrequencies[10];
    }
    const int h = i + 1;
    int l = -1;
    for (int k = c; k >= h; --k)
        if (f >= kFrequencies[size_t(k)])
        {
            l = k;
            break;
        }
    if (l == -1)
        return 0.0f;
    // The last breakpoint has no interval above it, so l + 1 must not be read for it.
    if (l == c)
        return 1.0f;
    return ((f - kFrequencies[size_t(l)]) / (kFrequencies[size_t(l + 1)] - kFrequencies[size_t(l)]) + float(l - h)) /
           float(c - i - 1);
}

float EqFrame::LevelToRow(float level) const
{
    const float h = float(mHeight);
    const float low = h - float(mBottom);
    // Level 0 lies in the middle: with height 200, no margins and a range of 30, +30 dB is row 0,
    // 0 dB row 100 and -30 dB row 200.
    const float y = low - (mRange + level) * (low - float(mTop)) / (2.0f * mRange);
    // A level that is not finite goes to the lowest row. The inner maximum keeps the clamp bounds
    // in order when the margins exceed the height.
    return std::clamp(std::isfinite(y) ? y : low, float(mTop), std::max(float(mTop), low));
}

void EqFrame::BuildCurve(const std::function<double(double)>& response, bool flat, juce::Path& curve,
                         juce::Path& fill) const
{
    curve.clear();
    fill.clear();
    const float d = float(DrawingHeight());
    // The minus sign undoes the inversion made by Design: a response of 0.25 is drawn at about +12
    // dB.
    const auto level = [&response](double f) { return float(-20.0 * std::log10(response(f))); };
    curve.startNewSubPath(float(mLeft), LevelToRow(level(mMinFrequency)));
    fill.startNewSubPath(0.0f, d * 0.5f);
    std::vector<int> columns;
    std::vector<float> rows;
    if (HasAxis())
    {
        const double end = FrequencyToX(mMaxFrequency) - 0.5;
        float flatRow = 0.0f;
        for (int j = mLeft + 1; j < end; ++j)
        {
            if (!flat || rows.empty())
                flatRow = LevelToRow(level(ColumnFrequency(double(j))));
            columns.push_back(j);
            rows.push_back(flatRow);
        }
    }
    if (!flat)
    {
        const std::vector<float> raw = rows;
        const int n = static_cast<int>(raw.size());
        for (int i = 0; i < n; ++i)
        {
            // The averaging window is symmetric and shrinks at the ends: one row for the first
            // column, three for the second, five further in. It reads the copy, so smoothed rows
            // do not feed into later ones.
            const int a = std::min({i, n - 1 - i, 2});
            float sum = 0.0f;
            for (int k = i - a; k <= i + a; ++k)
                sum += raw[size_t(k)];
            rows[size_t(i)] = sum / float(2 * a + 1);
        }
    }
    if (!rows.empty())
        fill.lineTo(0.0f, rows.front());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        curve.lineTo(float(columns[i]), rows[i]);
        fill.lineTo(float(columns[i]), rows[i]);
    }
    if (!rows.empty())
        fill.lineTo(float(mWidth), rows.back());
    fill.lineTo(float(mWidth), d * 0.5f);
    fill.closeSubPath();
}

std::vector<std::pair<double, float>> EqFrame::FrequencyGrid(int n) const
{
    std::vector<std::pair<double, float>> grid;
    const double room = double(mWidth - mRight - mLeft);
    if (n < 1 || !HasAxis())
        return grid;
    for (int i = 0; i <= n; ++i)
    {
        // The room cancels out, leaving equal steps in the logarithm: 20 to 20000 Hz with n = 3
        // gives 20, 200, 2000 and 20000.
        const double f = mMinFrequency * std::pow(10.0, double(i) * (room / n) * std::log10(double(Ratio())) / room);
        grid.emplace_back(f, float(FrequencyToX(f)));
    }
    return grid;
}

std::vector<std::pair<float, float>> EqFrame::GainGrid(int n) const
{
    std::vector<std::pair<float, float>> grid;
    if (n < 1)
        return grid;
    const float height = float(mHeight);
    const int step = int(mRange) / n;
    for (int i = -n; i <= n; ++i)
    {
        const float value = mRange / float(n) * float(i);
        const float y = std::floor(height - float(mBottom) -
                                   (float(i * step) + mRange) * (height - float(mBottom) - float(mTop)) /
                                       (2.0f * mRange));
        grid.emplace_back(value, y);
    }
    return grid;
}
} // namespace JuceVelmoraLib
