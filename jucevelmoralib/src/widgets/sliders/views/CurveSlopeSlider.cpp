/*
 * Draws a slider's value as the bend of a quadratic curve. ParseViewAttributes sets the direction,
 * margin and thickness, GetCurve turns them and the current value into a path, and PaintComponent
 * strokes that path in the text colour. The path is rebuilt at every paint, so nothing has to be
 * invalidated when the size or scale changes. The cursor is kept apart from this and follows
 * whether the slider accepts the mouse.
 */
#include "jucevelmoralib/src/widgets/sliders/views/CurveSlopeSlider.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/views/SliderViewAttributes.h"

#include <algorithm>
#include <cfloat>

namespace JuceVelmoraLib
{
CurveSlopeSlider::CurveSlopeSlider(const std::string& name, const ISliderAttribute& attributes,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
}

const AttributeTable& CurveSlopeSlider::GetAttributeTable() const
{
    // Built once, on the first call, and shared by all instances. The captured pointer serves to
    // reach the base table during that call; the accessors receive their object as an argument.
    static const AttributeTable table = [this] {
        AttributeTable t("curveslopeslider", ISlider::GetAttributeTable());
        t.AddAccessors<CurveSlopeSlider, double>(
            "curve-size", [](const CurveSlopeSlider& c) { return static_cast<double>(c.mCurveSize); },
            [](CurveSlopeSlider& c, double value) {
                // Compares after narrowing to float, as the member is stored, so setting the same
                // number again causes no repaint.
                if (static_cast<float>(value) == c.mCurveSize)
                    return;
                c.mCurveSize = static_cast<float>(value);
                c.repaint();
            },
            4.0);
        t.AddAccessors<CurveSlopeSlider, double>(
            "margin", [](const CurveSlopeSlider& c) { return static_cast<double>(c.mMargin); },
            [](CurveSlopeSlider& c, double value) {
                if (static_cast<float>(value) == c.mMargin)
                    return;
                c.mMargin = static_cast<float>(value);
                c.repaint();
            },
            6.0);
        t.AddMember("rising", &CurveSlopeSlider::mRising, true);
        return t;
    }();
    return table;
}

void CurveSlopeSlider::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    mRising = SliderViewAttributes::ReadBool("rising", node, style, true, shared);
    mMargin = XMLUtils::GetOptionalAttributeWithMax<float>("margin", node, style, 6.0f, constants, FLT_MAX);
    mCurveSize = XMLUtils::GetOptionalAttributeWithMax<float>("curve-size", node, style, 4.0f, constants, FLT_MAX);
    // GetCurve flips its parameter according to both flags. Setting them equal makes t equal the
    // value for rising and falling curves alike.
    mReverse = mRising;
}

// The ends of the curve stay fixed and the value moves the control point along the other diagonal
// of the square. At t = 0.5 it lies in the centre and the curve is a straight line.
juce::Path CurveSlopeSlider::GetCurve()
{
    const float s = GetScaleFactor();
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    // The margin is taken off both sides of the shorter dimension. A 60 by 40 component at scale 1
    // with margin 6 gives L = 28, X0 = 16 and Y0 = 6.
    const float L = std::min(W, H) - 2.0f * s * mMargin;
    const float X0 = (W - L) * 0.5f;
    const float Y0 = (H - L) * 0.5f;
    // Without entries there is no parameter to read, so the curve is drawn for 0.
    const float v = GetEntries().empty() ? 0.0f : GetParamController(-1).GetValue();
    juce::Path path;
    if (mRising)
    {
        // The control point runs from the top-left corner at t = 0 to the bottom-right at t = 1.
        const float t = mReverse ? v : 1.0f - v;
        path.startNewSubPath(X0, Y0 + L);
        path.quadraticTo(X0 + L * t, Y0 + L * t, X0 + L, Y0);
    }
    else
    {
        // Here it runs from the bottom-left corner at t = 0 to the top-right at t = 1.
        const float t = mReverse ? 1.0f - v : v;
        path.startNewSubPath(X0, Y0);
        path.quadraticTo(X0 + L * t, Y0 + (1.0f - t) * L, X0 + L, Y0 + L);
    }
    return path;
}

void CurveSlopeSlider::PaintComponent(juce::Graphics& g)
{
    // Calls SmartComponent directly, so any painting ISlider may do is bypassed.
    SmartComponent::PaintComponent(g);
    const float T = GetScaleFactor() * mCurveSize;
    juce::Path outline;
    juce::PathStrokeType(T, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath(outline, GetCurve());
    if (g.getClipBounds().isEmpty() || outline.isEmpty())
        return;
    g.setColour(GetTextColour());
    g.fillPath(outline);
}

// Run after loading and again at each enablement change, because the cursor is set once and does
// not follow the state by itself.
void CurveSlopeSlider::UpdateCursor()
{
    setMouseCursor(IsEnabledForMouse() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void CurveSlopeSlider::UpdateAfterChildrenLoading()
{
    UpdateCursor();
}

void CurveSlopeSlider::enablementChanged()
{
    UpdateCursor();
    SmartComponent::enablementChanged();
}
} // namespace JuceVelmoraLib
