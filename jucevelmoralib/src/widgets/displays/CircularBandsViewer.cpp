/*
 * Draws band values as a closed Bezier curve with a glow inside. Create insists on a declared
 * parameter per band, and the constructor fixes one angle for each. Model and layout changes just
 * mark the shape dirty; the next DrawBody rebuilds points, curve, outline and mean level before
 * painting. Software and OpenGL painting share DrawBody.
 */
#include "jucevelmoralib/src/widgets/displays/CircularBandsViewer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

// Rises fast for low means and flattens towards 1: a mean of 0.5 gives (-0.5)^3 + 1 = 0.875.
float CircularLevel(float mean)
{
    const float m = mean - 1.0f;
    return m * m * m + 1.0f;
}

// Both cubic halves give 0.5 at their joint. A level of 0.25 yields 0.0625, so the glow stays
// fainter than the outline at low levels.
float CircularGlowEase(float level)
{
    if (level < 0.5f)
        return 4.0f * level * level * level;
    const float m = level - 1.0f;
    return 4.0f * m * m * m + 1.0f;
}

int CircularAlpha(float x)
{
    // The negated test also catches NaN, which must not reach lround.
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return static_cast<int>(std::lround(x * 255.0f));
}

CircularBandsViewer* CircularBandsViewer::Create(const Node* node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context, "param");
    const Node* style = context.GetPredefinedStyleNode(node);
    const float count = XMLUtils::GetOptionalAttributeWithMax<float>("nb-bands", node, style, 0.0f,
                                                                     context.mDoubleConstants, FLT_MAX);
    // Negated so that NaN is rejected too. The later cast drops a fraction: 4.7 makes 4 bands.
    if (!(count >= 4.0f))
        THROW_CEXCEPTION(name + ": You must have at least 4 bands");
    // More bands than any parameter list could bind.
    if (count > 65536.0f)
        THROW_CEXCEPTION(name + ": You must have at most 65536 bands");
    const auto bands = static_cast<std::size_t>(count);
    const juce::Colour colour = AColour::GetOptionalColourAttribute("curve-color", node, nullptr, context,
                                                                    juce::Colour(0xFFFF0000u));
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < bands; ++i)
        titles.push_back("Band" + std::to_string(i));
    for (const std::string& title : titles)
        if (std::find(parameters.mParamNames.begin(), parameters.mParamNames.end(), title) ==
            parameters.mParamNames.end())
            THROW_CEXCEPTION(name + ": " + title + " param not defined");
    return new CircularBandsViewer(name, parameters.mGenerator, titles, parameters.mParamIds, parameters.mParamNames,
                                   colour, bands);
}

CircularBandsViewer::CircularBandsViewer(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::string>& titles,
                                         const std::vector<std::int32_t>& paramIds,
                                         const std::vector<std::string>& declaredNames, juce::Colour curveColour,
                                         std::size_t bands)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, static_cast<int>(titles.size()), titles, paramIds, declaredNames),
      mCurveColour(curveColour), mBandCount(bands)
{
    mOpenGLRendered = true;
    const float n = static_cast<float>(bands);
    // The half-step offset spreads the bands symmetrically about angle 0: 4 bands sit at 45, 135,
    // 225 and 315 degrees.
    for (std::size_t j = 0; j < bands; ++j)
        mAngles.push_back(6.2831855f / n * static_cast<float>(j) +
                          static_cast<float>(3.141592653589793 / static_cast<double>(bands)));
}

// The id is ignored, since a change to one band affects the whole shape. Several changes before
// the next draw cost one rebuild.
void CircularBandsViewer::UpdateViewFromModel(std::int32_t)
{
    mDirty = true;
    repaint();
    RepaintOpenGL();
}

void CircularBandsViewer::LayoutChildren()
{
    UpdateViewFromModel(-1);
}

void CircularBandsViewer::RebuildShape()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    const float d = std::min(w, h);
    // With a shorter side of 200 the radius runs from 7 at value 0 to 92 at value 1. The non-zero
    // inner radius keeps the curve from collapsing into the centre.
    const float outer = 0.46f * d;
    const float inner = 0.035f * d;
    // Handle length per unit of radius for a Bezier arc spanning 2*pi/N, about 0.552 with 4 bands,
    // so equal values give a near circle.
    const float k = 4.0f / 3.0f *
                    static_cast<float>(std::tan(3.141592653589793 / (2.0 * static_cast<double>(mBandCount))));
    mBandPoints.resize(mBandCount);
    std::vector<float> handles(mBandCount);
    float sum = 0.0f;
    for (std::size_t i = 0; i < mBandCount; ++i)
    {
        // An unbound band counts as 0: it sits on the inner radius and still lowers the mean.
        const std::int32_t id = i < mParamIds.size() ? mParamIds[i] : -1;
        float v = id == -1 ? 0.0f : GetParamController(id).GetValue();
        // The finite check is needed because clamp lets NaN through, which would spoil the sum and
        // the curve.
        v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        sum += v;
        const float u = v * (outer - inner) + inner;
        handles[i] = u * k;
        mBandPoints[i] = {centre.x + u * std::sin(mAngles[i]), centre.y - u * std::cos(mAngles[i])};
    }
    std::vector<OpenGLHelpers::BezierSegment> segments;
    for (std::size_t i = 0; i < mBandCount; ++i)
    {
        const std::size_t next = (i + 1) % mBandCount;
        // Unit tangents, at right angles to each band's radius. The handles on both sides of a
        // point share one tangent, so the curve has no corner there.
        const juce::Point<float> out(std::cos(mAngles[i]), std::sin(mAngles[i]));
        const juce::Point<float> in(std::cos(mAngles[next]), std::sin(mAngles[next]));
        segments.push_back({mBandPoints[i], mBandPoints[i] + out * handles[i], mBandPoints[next] - in * handles[next],
                            mBandPoints[next]});
    }
    OpenGLHelpers::BezierToPoints(segments, mCurve);
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    OpenGLHelpers::BuildThickLineVertices(mCurve, mVertices, 2.0f * scale);
    mPolygon.clear();
    for (const auto& point : mCurve)
        mPolygon.insert(mPolygon.end(), {point.x, point.y});
    mLevel = CircularLevel(mBandCount > 0 ? sum / static_cast<float>(mBandCount) : 0.0f);
    mDirty = false;
}

void CircularBandsViewer::DrawBody(ICanvas& canvas)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    // The flag starts out false, so the empty curve triggers the rebuild if a draw precedes any
    // update.
    if (mDirty || mCurve.empty())
        RebuildShape();
    canvas.SetProjection(w, h);
    // A mean of 0.5 gives level 0.875 and e of about 0.992, hence alphas of 202 at the rim, 25 in
    // the middle and 223 for the outline. At mean 0 all three are 0 and nothing shows. withAlpha
    // replaces any alpha the curve colour had.
    const float e = CircularGlowEase(mLevel);
    const juce::Colour rim = mCurveColour.withAlpha(static_cast<juce::uint8>(CircularAlpha(0.8f * e)));
    const juce::Colour middle = mCurveColour.withAlpha(static_cast<juce::uint8>(CircularAlpha(0.1f * e)));
    // The glow fills the inside of the curve.
    canvas.DrawInsidePolygon(mPolygon, [&] {
        canvas.DrawArcBand({w / 2.0f, h / 2.0f}, 0.0f, middle, std::min(w, h) / 2.0f, rim, 0.0f, 6.2831855f, 40);
    });
    canvas.FillTriangleStrip(mVertices, mCurveColour.withAlpha(static_cast<juce::uint8>(CircularAlpha(mLevel))));
}

void CircularBandsViewer::PaintComponent(juce::Graphics& g)
{
    // PaintOpenGL makes the opposite test, so just one of the two draws.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g);
        DrawBody(canvas);
    }
}

void CircularBandsViewer::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
    }
}
} // namespace JuceVelmoraLib
