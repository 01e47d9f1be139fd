/*
 * Computes the response curves for two filter displays built on IFilterScreen. OnParameterChanged
 * caches the mode and shape parameters and marks the curve dirty only when a cached value that
 * affects it has changed. ComputeResponse then fills one value per frequency from that cached
 * state and the cutoff, with a formula chosen by mode. If no Mode parameter is bound, a SetMode
 * slot taking a mode name sets the mode instead.
 */
#include "jucevelmoralib/src/widgets/displays/SurgeonAndClusterScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Row n - 1 places n filters around the cutoff, in octaves of n times the spread.
constexpr std::array<std::array<float, 5>, 5> kSpreadOffsets = {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                                                 {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
                                                                 {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                                                                 {-1.0f, -0.3333f, 0.3333f, 1.0f, 0.0f},
                                                                 {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}}};
// Equals the number of rows in the table above; raising it without adding rows would index past
// the table.
constexpr int kMostFilters = 5;
} // namespace

SurgeonFilterScreen* SurgeonFilterScreen::Create(const Node* node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    // The unique_ptr frees the screen if reading the attributes throws; after release the caller
    // owns the raw pointer.
    auto screen = std::make_unique<SurgeonFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                        parameters.mParamNames);
    screen->ReadAttributes(node, context);
    return screen.release();
}

SurgeonFilterScreen::SurgeonFilterScreen(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::int32_t>& paramIds,
                                         const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"Mode", "Width", "Width_Cont"}, paramIds, declaredNames), mModes {{"eLP", 0},
                                                                                                        {"eHP", 1},
                                                                                                        {"eNotch", 2},
                                                                                                        {"eBP", 3}}
{
    // The slot exists only without a bound Mode parameter, so the mode has a single source.
    if (RoleId(kMode) != -1)
        return;
    RegisterSlot<void(const std::string&)>("SetMode",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               // Unknown names and the current mode return early,
                                               // without a repaint.
                                               const auto found = mModes.find(text);
                                               if (found == mModes.end() || found->second == mMode)
                                                   return;
                                               mMode = found->second;
                                               // The same Width value maps differently for the
                                               // notch, so the width is refreshed only once the new
                                               // mode is stored.
                                               if (RoleId(kWidth) != -1)
                                                   UpdateViewFromModel(RoleId(kWidth));
                                               mCurveDirty = true;
                                               repaint();
                                               RepaintOpenGL();
                                           }));
}

void SurgeonFilterScreen::ReadWidth(bool& curveDirty)
{
    if (RoleId(kWidth) == -1)
        return;
    const float value = GetParamController(RoleId(kWidth)).GetValue();
    const float width = (mMode == 2 ? mNotchWidthMapping : mBandWidthMapping).NormalizedToMapped(value);
    // Only modes 2 and 3 use the width in their curve. In the others it is still cached, but
    // causes no recomputation.
    if (width != mWidth && (mMode == 2 || mMode == 3))
        curveDirty = true;
    mWidth = width;
}

void SurgeonFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    if (paramId == RoleId(kMode))
    {
        const int mode = GetParamController(paramId).GetItemIndex();
        if (mode != mMode)
        {
            mMode = mode;
            curveDirty = true;
        }
        // Read again although the Width parameter itself did not change, because its mapping
        // depends on the mode just stored.
        ReadWidth(curveDirty);
    }
    else if (paramId == RoleId(kWidth))
        ReadWidth(curveDirty);
}

std::int32_t SurgeonFilterScreen::GetVerticalDragParamId()
{
    // Vertical dragging has a parameter only in the modes whose curve shows a width; -1 means
    // none.
    return mMode == 2 || mMode == 3 ? RoleId(kWidthCont) : -1;
}

void SurgeonFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    // An unknown mode leaves the passed values as they were.
    if (mMode < 0 || mMode > 3)
        return;
    double lowCorner = mCutoff;
    double highCorner = mCutoff;
    if (mMode == 2 || mMode == 3)
    {
        // The width is an exponent: 50 gives a ratio of 2, so a 1000 Hz cutoff gives corners at
        // 500 and 2000. The notch puts the low-pass at 500 and the high-pass at 2000, leaving a
        // gap between them; the band-pass swaps them so that they overlap.
        const double ratio = std::pow(2.0, static_cast<double>(mWidth) * 0.02);
        const double lo = mCutoff / ratio;
        const double hi = mCutoff * ratio;
        lowCorner = mMode == 2 ? lo : hi;
        highCorner = mMode == 2 ? hi : lo;
    }
    const double c4 = std::pow(lowCorner, 4.0);
    const double b4 = std::pow(highCorner, 4.0);
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        const double f4 = std::pow(static_cast<double>(frequencies[i]), 4.0);
        // Each gain is one half at its own corner, which the scaling below turns into about -30.1.
        // An octave beyond the corner it is 1/17, or about -123.
        const double low = c4 / (f4 + c4);
        const double high = f4 / (f4 + b4);
        // The notch takes the stronger of the two sides, while the band-pass needs both and
        // multiplies them. With corners at 500 and 2000, the value at 1000 Hz is about -123 for
        // the notch and -5.3 for the band-pass.
        const double g = mMode == 0 ? low : mMode == 1 ? high : mMode == 2 ? std::max(high, low) : high * low;
        values[i] = static_cast<float>(100.0 * std::log10(g));
    }
}

ClusterFilterScreen* ClusterFilterScreen::Create(const Node* node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<ClusterFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                        parameters.mParamNames);
    screen->ReadAttributes(node, context);
    // ComputeResponse sets a fixed decibel range for each mode, so the axis is not left to adapt
    // to the curve.
    screen->DisableAdaptiveAxis();
    return screen.release();
}

ClusterFilterScreen::ClusterFilterScreen(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::int32_t>& paramIds,
                                         const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"Mode", "Spread", "NbFilters"}, paramIds, declaredNames),
      mModes {{"ePeak9", 0},  {"ePeak18", 1}, {"eBP12", 2},   {"eBP24", 3},
              {"eLPHP12", 4}, {"eLPHP24", 5}, {"eNotch24", 6}}
{
    // As in the other screen, mode names are accepted only when no Mode parameter is bound.
    if (RoleId(kMode) != -1)
        return;
    RegisterSlot<void(const std::string&)>("SetMode",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               const auto found = mModes.find(text);
                                               if (found == mModes.end() || found->second == mMode)
                                                   return;
                                               mMode = found->second;
                                               mCurveDirty = true;
                                               repaint();
                                               RepaintOpenGL();
                                           }));
}

void ClusterFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    IParameterController& controller = GetParamController(paramId);
    if (paramId == RoleId(kMode) || paramId == RoleId(kFilterCount))
    {
        // Mode and filter count share one path. The mode is the item index itself, while the count
        // is one more, so index 0 means one filter and index 4 means five.
        int& target = paramId == RoleId(kMode) ? mMode : mFilterCount;
        // The spread table has rows for one to five filters.
        const int value = paramId == RoleId(kMode) ? controller.GetItemIndex()
                                                   : std::clamp(controller.GetItemIndex() + 1, 1, kMostFilters);
        if (value != target)
        {
            target = value;
            curveDirty = true;
        }
    }
    else if (paramId == RoleId(kSpread))
    {
        const float spread = controller.GetValue();
        if (spread != mSpread)
        {
            mSpread = spread;
            curveDirty = true;
        }
    }
}

// The filter count is raised to the offset times the spread and multiplies the cutoff. Three
// filters at spread 1 around 1000 Hz sit near 333, 1000 and 3000 Hz; a single filter stays at the
// cutoff whatever the spread. Results are held within 20 to 20000 Hz.
float ClusterFilterScreen::GetFilterFrequency(int k) const
{
    const int n = std::clamp(mFilterCount, 1, kMostFilters);
    const float offset = kSpreadOffsets[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(std::clamp(k, 0, 4))];
    return std::clamp(std::pow(static_cast<float>(n), offset * mSpread) * mCutoff, 20.0f, 20000.0f);
}

void ClusterFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    // The resonance is brought to a common normalised scale first, so that each mode can map it to
    // a Q range of its own.
    const float normalised = mResonanceMapping.ValueToNormalized(mResonance);
    const std::size_t count = std::min(frequencies.size(), values.size());
    const int n = std::clamp(mFilterCount, 1, kMostFilters);
    // The squared distance from a centre frequency: 1 at the centre, 4 an octave above, 0.25 an
    // octave below.
    const auto ratio = [&](std::size_t i, double centre) {
        const double x = frequencies[i] / centre;
        return x * x;
    };
    if (mMode == 2 || mMode == 3 || mMode == 0 || mMode == 1)
    {
        const bool band = mMode == 2 || mMode == 3;
        const double q = (band ? mBandPassQ : mPeakQ).NormalizedToMapped(normalised);
        const double q2 = q * q;
        const double k = mMode == 3 ? 20.0 : 10.0;
        const double g = mMode == 0 ? 9.0 : 18.0;
        const double s = mMode == 0 ? 1.05 : 0.6;
        const double a = std::exp(g * mGainFactor);
        const double a2 = a * a;
        SetDbRange(band ? -20.0f : -1.0f, band ? 20.0f : 5.0f);
        for (int filter = 0; filter < n; ++filter)
        {
            const double centre = GetFilterFrequency(filter);
            for (std::size_t i = 0; i < count; ++i)
            {
                const double r = ratio(i, centre);
                const double u = (1.0 - r) * (1.0 - r);
                // At the centre r is 1 and u is 0. The band formula then gives k * log10(q), so q
                // = 10 peaks at 10 in mode 2 and 20 in mode 3. The peak formula gives (a2 - 1) * s
                // whatever the q, and falls towards 0 far from the centre; it is a scaled gain,
                // not a logarithm.
                const double value = band ? k * std::log10(r / (q * (r / q2 + u)))
                                          : (std::sqrt((r * a2 / q2 + u) / (r / (q2 * a2) + u)) - 1.0) * s;
                // The first filter overwrites what the vector held and later ones keep the larger
                // value, so the curve is the upper envelope of all filters.
                values[i] = filter == 0 ? static_cast<float>(value) : std::max(values[i], static_cast<float>(value));
            }
        }
        return;
    }
    if (mMode == 6)
    {
        const double q = mNotchQ.NormalizedToMapped(normalised);
        SetDbRange(-60.0f, 10.0f);
        for (int filter = 0; filter < n; ++filter)
        {
            const double centre = GetFilterFrequency(filter);
            for (std::size_t i = 0; i < count; ++i)
            {
                const double r = ratio(i, centre);
                // Unlike the modes above, this adds to what values already holds, so the vector
                // must arrive zeroed. Summing decibels corresponds to filters in series: every
                // notch cuts the curve, and each adds nearly 0 far from its centre.
                values[i] += static_cast<float>(
                    20.0 * std::log10((r - 1.0) * (r - 1.0) / (r / (q * q) + (1.0 - r) * (1.0 - r))));
            }
        }
        return;
    }
    // Low-pass below and high-pass above the cutoff, apart by the spread; the filter count is not used.
    const double q = mLowHighQ.NormalizedToMapped(normalised);
    const double q2 = q * q;
    SetDbRange(-40.0f, 30.0f);
    // The constant term keeps the corners slightly apart even at spread 0: a 1000 Hz cutoff gives
    // about 978 and 1023 Hz. At spread 1 the exponent is 1.6, giving about 76 and 13100 Hz.
    const double p = mSpread * 0.793 * 2.0 + 0.014;
    const double lo = std::clamp(mCutoff * std::pow(5.0, -p), 20.0, 20000.0);
    const double hi = std::clamp(mCutoff * std::pow(5.0, p), 20.0, 20000.0);
    // Mode 5 doubles the decibels of mode 4, and so the steepness of both slopes.
    const double k = mMode == 5 ? 20.0 : 10.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double r = ratio(i, lo);
        // Near 0 dB well below its corner and k * log10(q2) at the corner: with q = 2 and k = 10,
        // about 6 dB. The high-pass below mirrors this, its squared numerator making it fall
        // towards low frequencies.
        const double low = k * std::log10(1.0 / (r / q2 + (1.0 - r) * (1.0 - r)));
        const double rh = ratio(i, hi);
        const double high = k * std::log10(rh * rh / (rh / q2 + (1.0 - rh) * (1.0 - rh)));
        // Taking the larger side leaves a dip between the two corners that widens with the spread.
        values[i] = static_cast<float>(std::max(low, high));
    }
}
} // namespace JuceVelmoraLib
