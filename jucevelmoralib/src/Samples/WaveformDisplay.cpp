/*
 * Draws a small waveform picture whose shape and offset follow two parameters. Create reads the
 * attributes and pulls in the initial parameter values; later UpdateViewFromModel stores a new
 * value in mWaveform or mPhase and asks for a repaint. Painting computes the curve afresh:
 * ShapeValues gives one value per pixel column, ShapeRows turns the values into pixel rows, and
 * the resulting path is stroked and then filled. The stroke sizes follow the current height
 * relative to the one recorded in UpdateAfterChildrenLoading.
 */
#include "jucevelmoralib/src/Samples/WaveformDisplay.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// fmod keeps the sign of its argument: 1.25 gives 0.25, while -0.25 stays -0.25.
float Fraction(float value)
{
    return std::fmod(value, 1.0f);
}
} // namespace

WaveformDisplay::WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    if (paramIds.size() != paramNames.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    // If an id occurs twice, its later name wins, as the map holds one name per id.
    for (size_t i = 0; i < paramIds.size(); ++i)
        mNames[paramIds[i]] = paramNames[i];
}

WaveformDisplay* WaveformDisplay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    std::vector<std::string> names = record.mParamNames;
    // The single parameter counts only when the list gave no ids, and a negative id means there is
    // none.
    if (ids.empty() && record.mParamId >= 0)
    {
        ids.push_back(record.mParamId);
        names.push_back(record.mParamName);
    }
    // Held by a unique_ptr so that an exception while reading attributes frees the display;
    // release hands ownership to the caller.
    auto display = std::make_unique<WaveformDisplay>(name, record.mGenerator, ids, names);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *display, false);
    DeclarativeUI::ApplyParametersAttributes(*display, *display, context.mParamTooltipManager, record);
    display->mWaveColour = AColour::GetOptionalColourAttribute("wave-color", element, nullptr, context,
                                                               juce::Colour(0xFF7F0000u));
    display->mAxisColour = AColour::GetOptionalColourAttribute("axis-color", element, nullptr, context,
                                                               juce::Colour(0xFF000000u));
    display->mCentered = XMLUtils::GetOptionalBoolAttribute("centered", element, nullptr, true,
                                                            context.mDoubleConstants);
    // Runs last, so the display starts from the parameters' current values instead of the member
    // defaults.
    for (const std::int32_t id : ids)
        display->UpdateViewFromModel(id);
    return display.release();
}

void WaveformDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto found = mNames.find(paramId);
        if (found == mNames.end())
            return;
        const float x = GetParamController(paramId).GetValue();
        // Truncation picks the shape: 0.5 gives 2, 0.7 gives 2.8 and so also 2, and 1.0 gives 4.
        // The clamp reaches one step past 0..4 on each side, so 1.3 becomes 5, for which
        // ShapeValues returns nothing; it also keeps the cast within int. NaN and infinity select
        // shape 0.
        if (found->second == "WaveForm")
            mWaveform = std::isfinite(x) ? static_cast<int>(std::clamp(x * 4.0f, -1.0f, 5.0f)) : 0;
        else if (found->second == "Phase")
            mPhase = x;
        repaint();
    });
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // The height at this moment becomes the one that DrawingScale treats as 1.
    mReferenceHeight = getHeight();
    SmartComponent::UpdateAfterChildrenLoading();
    LayoutChildren();
}

float WaveformDisplay::DrawingScale() const
{
    // A reference of 100 and a current height of 150 give 1.5, so the sizes 6 and 32 in
    // PaintComponent become 9 and 48.
    return mReferenceHeight != 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
}

std::vector<float> WaveformDisplay::ShapeValues(int waveform, float phase, bool centered, int width)
{
    std::vector<float> values;
    if (waveform < 0 || waveform > 4 || width <= 0)
        return values;
    values.reserve(static_cast<size_t>(width));
    constexpr float kTwoPi = 6.2831855f;
    for (int i = 0; i < width; ++i)
    {
        // Runs over one period, from phase to just below phase + 1: width 4 and phase 0 give 0,
        // 0.25, 0.5 and 0.75.
        const float t = static_cast<float>(i) / static_cast<float>(width) + phase;
        float v = 0.0f;
        switch (waveform)
        {
        // The centred flag moves every shape by half a period, which for a sine equals flipping
        // its sign.
        case 0: v = std::sin((centered ? 1.0f : -1.0f) * t * kTwoPi); break;
        case 1:
        {
            const float e = Fraction(t + (centered ? 0.0f : 0.5f));
            // Climbs from -1 at e = 0 through 0 at 0.25 to 1 at 0.5, then falls back through 0 at
            // 0.75.
            v = e >= 0.5f ? 3.0f - 4.0f * e : 4.0f * e - 1.0f;
            break;
        }
        case 2: v = 2.0f * Fraction(t + (centered ? 0.5f : 0.0f)) - 1.0f; break;
        case 3: v = 1.0f - 2.0f * Fraction(t + (centered ? 0.5f : 0.0f)); break;
        default: v = Fraction(t + (centered ? 0.0f : 0.5f)) >= 0.5f ? -1.0f : 1.0f; break;
        }
        values.push_back(v);
    }
    return values;
}

std::vector<int> WaveformDisplay::ShapeRows(const std::vector<float>& values, int height)
{
    std::vector<int> rows;
    if (values.empty())
        return rows;
    float peak = values.front();
    for (const float v : values)
        if (std::fabs(v) > std::fabs(peak))
            peak = v;
    // Never below 1, so values within -1..1 keep their size, while a larger peak shrinks the whole
    // curve to fit.
    const float g = std::max(std::fabs(peak), 1.0f);
    // Leaves five rows free at each edge. A height of 110 gives half = 50, so -1, 0 and 1 land on
    // rows 5, 55 and 105.
    const float half = (static_cast<float>(height) - 10.0f) * 0.5f;
    rows.reserve(values.size());
    for (const float v : values)
    {
        const float y = v / g * half + half;
        // Converting NaN or infinity to int is undefined, so such a value goes to row 5.
        rows.push_back((std::isfinite(y) ? static_cast<int>(y) : 0) + 5);
    }
    return rows;
}

void WaveformDisplay::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const int width = getWidth();
    const int height = getHeight();
    g.setColour(mAxisColour);
    if (width > 0)
        g.fillRect(0, height / 2, width, 1);
    if (mCentered && height > 0)
        g.fillRect(width / 2, 0, 1, height);
    const std::vector<int> rows = ShapeRows(ShapeValues(mWaveform, mPhase, mCentered, width), height);
    if (rows.empty())
        return;
    juce::Path path;
    // The lead-in from the bottom edge lies left of the component, out of view. The curve then
    // enters at x = 0 already level with its first row.
    path.startNewSubPath(-100.0f, static_cast<float>(height));
    path.lineTo(-50.0f, static_cast<float>(rows.front()));
    for (size_t i = 0; i < rows.size(); ++i)
        path.lineTo(static_cast<float>(i), static_cast<float>(rows[i]));
    const float scale = DrawingScale();
    // Stands in when the component's look-and-feel is of another class. It is never deleted, so it
    // outlives every display that uses it.
    static BaseLookAndFeel* shared = new BaseLookAndFeel("waveformdisplay");
    auto* own = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
    (own != nullptr ? own : shared)->StrokePathWithShadow(g, path, scale * 6.0f, scale * 32.0f, mWaveColour);
    // Added after stroking, so the right edge gets no outline; the fill then closes along the
    // bottom. An alpha of 38 out of 255 is about 15 percent.
    path.lineTo(static_cast<float>(width), static_cast<float>(height));
    g.setColour(mWaveColour.withAlpha(static_cast<juce::uint8>(38)));
    g.fillPath(path);
}
} // namespace JuceVelmoraLib
