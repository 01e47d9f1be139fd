/*
 * Turns an envelope shape and its bend value into a curve and draws it as a line over a fading
 * fill. Parameter updates and layout only store values and mark the curve dirty; the next draw
 * rebuilds the points, the line strip and the fill polygon. The base class handles dragging,
 * layout and drawing, while the subclasses supply the vertical placement and the level formula.
 * Software and OpenGL painting share one drawing routine, and the presence of a scale context
 * decides which of them runs.
 */
#include "jucevelmoralib/src/widgets/displays/ShapeScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Same order as the Role enum, whose values RoleId uses as indexes into mParamIds.
const std::vector<std::string> kRoles = {"env-type", "env-param", "env-param-cont"};
constexpr float kPi = 3.14159265358979f;
constexpr float kDragPixelsPerUnit = 600.0f;
} // namespace

ShapeScreen::ShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                         std::vector<int> shapeOrder)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, kRoleCount, kRoles, paramIds, declaredNames),
      mShapeOrder(std::move(shapeOrder))
{
    mOpenGLRendered = true;
}

std::vector<int> ShapeScreen::ReadShapeOrder(const Node* node, DeclarativeUI::SShared& context,
                                             std::vector<int> fallback, std::size_t most, const std::string& error,
                                             const char* location, int line)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    // Only a missing attribute selects the fallback; one that is present but empty yields no items
    // and throws below.
    if (XMLUtils::FindAttribute("shape-order", node, style) == nullptr)
        return fallback;
    const std::string text = XMLUtils::GetOptionalStringAttribute(context, "shape-order", node, style, "");
    std::vector<int> order;
    std::size_t start = 0;
    while (start <= text.size())
    {
        // Without a further comma, find returns npos and min turns it into the text's end, so
        // start then passes the size and the loop stops. Empty items are dropped: "4,,0" gives {4,
        // 0}.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        if (!item.empty())
            order.push_back(static_cast<int>(std::strtol(item.c_str(), nullptr, 10)));
        start = end + 1;
    }
    if (order.empty() || order.size() > most)
        throw Velmora::CException(error + std::to_string(most) +
                                      " shape indexes separated by ',' in the shape-order attribute",
                                  location, line);
    return order;
}

std::int32_t ShapeScreen::RoleId(int role) const
{
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

void ShapeScreen::mouseDown(const juce::MouseEvent& event)
{
    mLastMouse = event.getPosition();
    // Lets a drag go on past the edge of the screen, so the travel is not limited by where it
    // began.
    event.source.enableUnboundedMouseMovement(true);
}

void ShapeScreen::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.getPosition().y);
    mLastMouse.x = event.getPosition().x;
}

void ShapeScreen::mouseUp(const juce::MouseEvent& event)
{
    RestoreMousePosition(event);
}

void ShapeScreen::DragTo(int y)
{
    // Upward movement is positive because y grows downwards. A drag of 60 pixels up adds 60 / 600
    // = 0.1. The position is stored before the binding test, so each call measures only its own
    // step.
    const int dy = mLastMouse.y - y;
    mLastMouse.y = y;
    // An unbound control is skipped: -1 would address the first parameter.
    const std::int32_t id = RoleId(kEnvParamCont);
    if (id == -1)
        return;
    const float value = GetParamController(id).GetValue() + static_cast<float>(dy) / kDragPixelsPerUnit;
    // std::clamp would let a NaN through, hence the separate test.
    if (std::isfinite(value))
        SetValueOf(id, std::clamp(value, 0.0f, 1.0f), false);
}

void ShapeScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mCurveDirty = true;
}

void ShapeScreen::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    LayOutVertically();
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    mXMargin = std::max(3.0f * scale, 1.0f);
    // The margin is taken from both sides: at scale 1 a width of 200 leaves 194. A very narrow
    // component can make this zero or negative, which ComputeCurve tests before dividing by it.
    mWidth = static_cast<float>(getWidth()) - 2.0f * mXMargin;
    mCurveDirty = true;
}

void ShapeScreen::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    if (paramId == RoleId(kEnvParam))
    {
        const float value = GetParamController(paramId).GetValue();
        if (value != mP)
        {
            mP = value;
            mCurveDirty = true;
        }
        return;
    }
    if (paramId == RoleId(kEnvType))
    {
        // The parameter's step is a position in the order, not a shape number: with the order {4,
        // 0}, step 0 selects shape 4.
        const int step = GetParamController(paramId).GetItemIndex();
        // A step past the order draws the flat line of an unknown shape.
        const int shape = step >= 0 && static_cast<std::size_t>(step) < mShapeOrder.size()
                              ? mShapeOrder[static_cast<std::size_t>(step)]
                              : -1;
        if (shape != mShape)
        {
            mShape = shape;
            mCurveDirty = true;
            // The grain screen's margin and curve height depend on the shape, so they must follow
            // mShape before the curve is rebuilt.
            LayOutVertically();
        }
    }
    if (mCurveDirty)
    {
        repaint();
        RepaintOpenGL();
    }
}

void ShapeScreen::ComputeCurve()
{
    const int width = std::max(getWidth(), 0);
    // One point per pixel column plus the right edge, so a width of 200 gives 201 points.
    mPoints.resize(static_cast<std::size_t>(width) + 1);
    for (int i = 0; i <= width; ++i)
    {
        const float x = static_cast<float>(i);
        float level = 0.0f;
        if (mWidth > 0.0f && x >= mXMargin && x <= mXMargin + mWidth)
            level = Level(mShape, (x - mXMargin) / mWidth, i);
        // One NaN or infinite level would spoil the line and the polygon, so it falls back to the
        // baseline.
        if (!std::isfinite(level))
            level = 0.0f;
        // Level 0 lies at mMargin and level 1 at mMargin + mCurveHeight. With a margin of 10 and a
        // curve height of 80, level 0.5 lands at 50.
        mPoints[static_cast<std::size_t>(i)] = {x, level * mCurveHeight + mMargin};
    }
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    OpenGLHelpers::BuildThickLineVertices(mPoints, mLineStrip, 3.0f * scale);
    mFillPolygon.clear();
    for (const auto& point : mPoints)
        mFillPolygon.insert(mFillPolygon.end(), {point.x, point.y});
    // The side margins are at least 1 pixel, so the first and last points sit at level 0 and this
    // point closes the polygon along the baseline.
    mFillPolygon.insert(mFillPolygon.end(), {0.0f, mMargin});
    mCurveDirty = false;
}

void ShapeScreen::DrawBody(ICanvas& canvas)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (width < 1.0f || height < 1.0f)
        return;
    if (mCurveDirty || mPoints.empty())
        ComputeCurve();
    canvas.SetProjection(width, height);
    const juce::Colour colour = GetCurrentDrawable().Background().GetColour();
    const float top = mMargin + mCurveHeight;
    const juce::Colour opaque = colour.withAlpha(static_cast<juce::uint8>(TopFillAlpha()));
    const juce::Colour clear = colour.withAlpha(juce::uint8(0));
    canvas.DrawInsidePolygon(mFillPolygon, [&] {
        // The gradient runs from the curve's top down to the baseline and no further, so parts of
        // a curve below the baseline get the line but no fill.
        canvas.FillGradientQuad({juce::Point<float>(0.0f, top), {width, top}, {width, mMargin}, {0.0f, mMargin}},
                                {opaque, opaque, clear, clear});
    });
    canvas.FillTriangleStrip(mLineStrip, colour);
}

void ShapeScreen::PaintComponent(juce::Graphics& g)
{
    // The opposite test to the one in PaintOpenGL, so a given context state draws the body through
    // just one of them.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g, getLocalBounds().toFloat());
        DrawBody(canvas);
    }
}

void ShapeScreen::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
    }
}

GrainShapeScreen* GrainShapeScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const std::vector<int> order = ReadShapeOrder(node, context, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9,
                                                  "[GrainShapeScreen] grainshapescreen should declare at most ",
                                                  "Velmora::JuceVelmoraLib::GrainShapeScreen::Create", 284);
    return new GrainShapeScreen(name, parameters.mGenerator, parameters.mParamIds, parameters.mParamNames, order);
}

void GrainShapeScreen::LayOutVertically()
{
    const float h = static_cast<float>(getHeight());
    // The sinc's lobes go below its baseline.
    mMargin = mShape == 4 ? 0.2f * h : 0.1f * h;
    // Both cases put the top at 0.9 of the height. At height 100 the sinc has 20 + 70 and the
    // others 10 + 80. A sinc dips to about -0.22, or 15 pixels here, which fits in its margin of
    // 20.
    mCurveHeight = mShape == 4 ? h - 0.3f * h : h - 0.2f * h;
    mCurveDirty = true;
}

float GrainShapeScreen::Level(int shape, float t, int) const
{
    const float p = mP;
    const float u = 1.0f - t;
    const float l = t - 0.5f;
    // Runs from 0.01 to 10 for p in 0..1. It must not reach 0, where E would divide 0 by 0. E maps
    // 0 to 0 and 1 to 1, and sags more as h grows.
    const float h = 9.99f * p + 0.01f;
    const auto E = [h](float x) { return (std::exp(h * x) - 1.0f) / (std::exp(h) - 1.0f); };
    // A sine-shaped rise from 0 at x = 0 through 0.5 at m / 4 to 1 at m / 2.
    const auto tukey = [](float x, float m) {
        return (std::sin((2.0f * x / m - 1.0f) * kPi + 2.5f * kPi) + 1.0f) / 2.0f;
    };
    switch (shape)
    {
    case 0:
    {
        // A triangle whose peak stays within 0.001..0.999, so neither slope divides by zero. With
        // p = 0.5 the peak is at 0.5, and t = 0.75 gives -0.25 / -0.5 = 0.5.
        const float m = 0.998f * p + 0.001f;
        return t <= m ? t / m : (t - 1.0f) / (m - 1.0f);
    }
    case 1:
    {
        // A trapezoid with equal ramps. At p = 0 both ramp tests fail before their division,
        // leaving a full rectangle; the next case relies on the same order.
        const float m = 0.5f * p;
        if (t < m)
            return t / m;
        return u >= m ? 1.0f : u / m;
    }
    case 2:
    {
        const float m = p;
        if (t < m / 2.0f)
            return tukey(t, m);
        return u >= m / 2.0f ? 1.0f : tukey(u, m);
    }
    case 3:
    {
        // A bell around the centre. The small offset keeps sigma above 0, so the centre does not
        // become 0 / 0. At p = 1 sigma is 0.25 and the edges are at exp(-2), about 0.14.
        const float sigma = 0.24975f * p + 0.00025f;
        return std::exp(-l * l / (2.0f * sigma * sigma));
    }
    case 4:
    {
        // The quotient below is 0 / 0 at the centre, where its limit is 1.
        if (l == 0.0f)
            return 1.0f;
        float w = 1.0f;
        // Fades the outer tenths, from 0 at the edge to 1 at t = 0.1, because the sinc itself need
        // not be 0 there.
        if (t < 0.1f)
            w = (std::sin(10.0f * kPi * t + 1.5f * kPi) + 1.0f) / 2.0f;
        else if (u < 0.1f)
            w = (std::sin(10.0f * kPi * u + 1.5f * kPi) + 1.0f) / 2.0f;
        const float a = (9.0f * kPi * p + kPi) * l;
        return w * std::sin(a + 10.0f * kPi) / a;
    }
    case 5: return E(t);
    case 6: return E(u);
    case 7:
        if (t < 0.25f)
            return 4.0f * t;
        // The remaining three quarters are stretched over E's whole range and run backwards: t =
        // 0.25 gives E(1) = 1, t = 0.625 gives E(0.5), and the end reaches 0. Case 8 is the mirror
        // image.
        return t < 1.0f ? E(1.0f - (t - 0.25f) * 4.0f / 3.0f) : 0.0f;
    case 8:
        if (u < 0.25f)
            return 4.0f * u;
        return u < 1.0f ? E(1.0f - (u - 0.25f) * 4.0f / 3.0f) : 0.0f;
    default: return 0.0f;
    }
}

TranceGateShapeScreen* TranceGateShapeScreen::Create(const Node* node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const std::vector<int> order = ReadShapeOrder(
        node, context, {0, 1, 2, 3, 4}, 5, "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most ",
        "Velmora::JuceVelmoraLib::TranceGateShapeScreen::Create", 240);
    return new TranceGateShapeScreen(name, parameters.mGenerator, parameters.mParamIds, parameters.mParamNames, order);
}

void TranceGateShapeScreen::LayOutVertically()
{
    const float h = static_cast<float>(getHeight());
    mMargin = h * 0.1f;
    mCurveHeight = h - 2.0f * mMargin;
    mCurveDirty = true;
}

float TranceGateShapeScreen::Level(int shape, float t, int column) const
{
    const float p = mP;
    // Stays within 0.001..0.991, which keeps both slopes of the triangle in case 0 finite.
    const float c = 0.99f * p + 0.001f;
    // Falls from about 7 to about -6.9 as p rises. A positive k makes G start slowly, a negative
    // one makes it start fast, and k = 0 needs the straight line because the quotient would be 0 /
    // 0.
    const float k = 7.0f - 14.0f * c;
    const float u = 1.0f - t;
    const auto G = [k](float x) { return k == 0.0f ? x : (std::exp(k * x) - 1.0f) / (std::exp(k) - 1.0f); };
    switch (shape)
    {
    case 0: return t < c ? t / c : (t - 1.0f) / (c - 1.0f);
    case 1: return G(u);
    case 2: return G(t);
    case 3:
    {
        // The ramps shorten as p rises, from 0.5 at p = 0 to 0.1 at p = 1, so m is never 0 in that
        // range.
        const float m = 0.4f * (1.0f - p) + 0.1f;
        if (t < m)
            return t / m;
        return u >= m ? 1.0f : u / m;
    }
    // A step measured in pixel columns, not in t. With p = 0.5 and mWidth = 200 the limit is 0.475
    // * 200 = 95, so columns below 95 are at 1.
    case 4: return static_cast<float>(column) < (0.75f * p + 0.1f) * mWidth ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}
} // namespace JuceVelmoraLib
