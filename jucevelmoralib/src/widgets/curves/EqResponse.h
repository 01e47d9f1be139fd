#pragma once

// What both parametric EQ editors share: the frequency, gain and Q tables with their mappings, the band
// sections (each the inverse of its band's boost or cut, at 44100 Hz), and the frame that maps frequencies to
// columns and levels to rows over a logarithmic axis, builds the smoothed response curve and places the grid.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// One second-order section b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct EqSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    // |H| at a frequency in Hz, for a 44100 Hz rate.
    double Magnitude(double frequency) const;
};

enum class EqBandKind
{
    kLowShelf,
    kBell,
    kHighShelf
};

namespace EqResponse
{

// A normalised frequency through the breakpoints that lie within fmin..fmax.
float ValueToFrequency(float v, int fmin, int fmax);
float GainValueToLinear(float v);
float QValueToQuality(float u);
// A band's section; ratio is the integer quotient fmax / fmin of the display, which widens the bells.
EqSection Design(EqBandKind kind, float frequency, float gainValue, float qValue, int ratio);
// A grid label: tenths floored, "K" above 1000.
std::string FormatFrequency(float x);
} // namespace EqResponse

// The drawing frame of an EQ editor: its frequency span, margins, dB range and size.
struct EqFrame
{
    int mMinFrequency = 12;
    int mMaxFrequency = 20000;
    int mLeft = 0;
    int mBottom = 0;
    int mRight = 1;
    int mTop = 1;
    float mRange = 30.0f;
    int mWidth = 0;
    int mHeight = 0;

    // fmax / fmin as an integer; 0 for a minimum below 1.
    int Ratio() const;
    // A logarithmic axis needs a ratio above 1 and columns between the margins.
    bool HasAxis() const;
    int DrawingHeight() const { return mHeight - mTop - mBottom; }
    // The band frequency of a normalised value, through a plain range [a, b] when it is valid (a >= 0, a < b).
    float BandFrequency(float v, float rangeMin, float rangeMax) const;
    double FrequencyToX(double frequency) const;
    // The frequency shown at a column.
    double ColumnFrequency(double column) const;
    // The normalised band value of a column (the inverse of FrequencyToX of BandFrequency).
    float XToBandValue(int x, float rangeMin, float rangeMax) const;
    // The row of a level in dB, within the drawing area.
    float LevelToRow(float level) const;

    // The response as a line per column and a fill down to the middle of the drawing height; flat draws one
    // level for all columns without smoothing.
    void BuildCurve(const std::function<double(double)>& response, bool flat, juce::Path& curve,
                    juce::Path& fill) const;
    // (frequency, column) of the n + 1 frequency grid positions; none for n below 1 or without an axis.
    std::vector<std::pair<double, float>> FrequencyGrid(int n) const;
    // (label value, row) of the gain grid lines -n..n; none for n below 1.
    std::vector<std::pair<float, float>> GainGrid(int n) const;
};
} // namespace JuceVelmoraLib
