/*
 * Turns a list of vertices from XML into an outline that is painted and handed out as the
 * component's shape. Create reads and checks the points and options, then
 * UpdateAfterChildrenLoading divides the outline by the size at that moment and LayoutChildren
 * multiplies it by the current size. Painting and GetShapePath both work from that scaled outline,
 * so it must be laid out again after a resize. Corner rounding happens at one of two stages: cubic
 * corners are part of the normalised outline, the other kind is added after scaling.
 */
#include "jucevelmoralib/src/widgets/shapes/CustomShapedComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// The unit axis direction from a point towards another; zero when they share no axis-parallel edge.
juce::Point<float> AxisDirection(juce::Point<float> from, juce::Point<float> to)
{
    // The zero tests are exact, so an edge that is even slightly slanted counts as having no
    // direction. From (10, 0) to (50, 0) the result is (1, 0); two equal points also give zero.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    if (dx != 0.0f && dy == 0.0f)
        return {dx > 0.0f ? 1.0f : -1.0f, 0.0f};
    if (dy != 0.0f && dx == 0.0f)
        return {0.0f, dy > 0.0f ? 1.0f : -1.0f};
    return {};
}
} // namespace

CustomShapedComponent::CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points,
                                             bool closed)
    : SmartComponent(name), mPoints(std::move(points)), mClosed(closed)
{
}

CustomShapedComponent* CustomShapedComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    bool closed = true;
    if (const auto* attribute = XMLUtils::FindAttribute("closed-shape", element, style))
        closed = xml_tools::AttributeToBool(attribute, name, context.mDoubleConstants, context.mStringConstants,
                                            context.mDollarSyntax);
    std::vector<juce::Point<float>> points;
    DeclarativeUI::UIBuilderUtils::BuildArray(
        element, context, "point",
        [&](const rapidxml::xml_node<char>* point) {
            const float x = XMLUtils::GetRequiredAttributeWithMax<float>("x", point, nullptr, context.mDoubleConstants,
                                                                         name, kMaxFloat);
            const float y = XMLUtils::GetRequiredAttributeWithMax<float>("y", point, nullptr, context.mDoubleConstants,
                                                                         name, kMaxFloat);
            points.emplace_back(x, y);
        },
        0);
    // An open line needs two ends; a closed outline needs a third point to enclose an area.
    if (points.size() < 2 || (closed && points.size() < 3))
        throw Velmora::CException("CustomShapedComponent " + name +
                                      " needs at least 2 points to be drawn, 3 points if closed",
                                  __FILE__, __LINE__);
    // The unique_ptr owns the shape until release, so the throw for an unknown cap below does not
    // leak it.
    auto shape = std::make_unique<CustomShapedComponent>(name, std::move(points), closed);
    if (!closed)
    {
        const std::string cap = XMLUtils::GetOptionalStringAttribute(context, "end-cap-style", element, style, "");
        // These numbers are decoded by EndCap(), where anything but 1 and 2 means butt; both
        // places must change together.
        if (cap == "square")
            shape->mEndCap = 1;
        else if (cap == "rounded")
            shape->mEndCap = 2;
        else if (!cap.empty() && cap != "butt")
            throw Velmora::CException("CustomShapedComponent " + name + " has invalid end-cap-style : " + cap, __FILE__,
                                      __LINE__);
    }
    shape->mCubicCorners = XMLUtils::GetOptionalBoolAttribute("cubic-rounded-corners", element, style, false,
                                                              context.mDoubleConstants);
    return shape.release();
}

juce::Path CustomShapedComponent::BuildNormalisedPath(float w, float h) const
{
    juce::Path path;
    // The negated comparisons also reject NaN, and they keep the division by w and h at the end
    // from dividing by zero.
    if (!(w > 0.0f) || !(h > 0.0f) || mPoints.empty())
        return path;
    const float r = GetRoundedCornersSize();
    const size_t n = mPoints.size();
    // Indices wrap around, so in a closed shape the first vertex has the last one as its
    // predecessor and the last has the first as its successor.
    const auto point = [&](size_t i) { return mPoints[(i + n) % n]; };
    if (r > 0.0f && mCubicCorners)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const juce::Point<float> p = point(i);
            // The two ends of an open line have only one real neighbour, so they are never
            // rounded, although the wrapping index would supply a second one.
            const bool corner = mClosed || (i > 0 && i + 1 < n);
            if (!corner)
            {
                if (i == 0)
                    path.startNewSubPath(p);
                else
                    path.lineTo(p);
                continue;
            }
            // Both directions point away from the vertex: a back along the incoming edge, b
            // forward along the outgoing one. Perpendicular axes have a dot product of 0, while a
            // vertex in the middle of a straight edge gives -1 and stays a plain point.
            const juce::Point<float> a = AxisDirection(p, point(i + n - 1));
            const juce::Point<float> b = AxisDirection(p, point(i + 1));
            // A vertex that is no right angle between axis-parallel edges keeps a plain line.
            const bool rightAngle = (a.x != 0.0f || a.y != 0.0f) && (b.x != 0.0f || b.y != 0.0f) &&
                                    a.x * b.x + a.y * b.y == 0.0f;
            if (!rightAngle)
            {
                if (i == 0)
                    path.startNewSubPath(p);
                else
                    path.lineTo(p);
                continue;
            }
            // The curve leaves the incoming edge r before the vertex and joins the outgoing edge r
            // after it. For vertex (100, 0) between (0, 0) and (100, 50) with r = 10, it runs from
            // (90, 0) to (100, 10) with control points (95.5, 0) and (100, 4.5).
            const juce::Point<float> start = p + a * r;
            if (i == 0)
                path.startNewSubPath(start);
            else
                path.lineTo(start);
            path.cubicTo(p + a * (0.45f * r), p + b * (0.45f * r), p + b * r);
        }
    }
    else
    {
        path.startNewSubPath(mPoints.front());
        for (size_t i = 1; i < n; ++i)
            path.lineTo(mPoints[i]);
    }
    // Cubic corners are scaled along with the points, so a later resize with unequal factors
    // stretches them too.
    path.applyTransform(juce::AffineTransform::scale(1.0f / w, 1.0f / h));
    if (mClosed)
        path.closeSubPath();
    return path;
}

void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The base class goes first, then the normalised path is built, and LayoutChildren must follow
    // because it derives the scaled path from it.
    mNormalisedPath = BuildNormalisedPath(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    LayoutChildren();
}

void CustomShapedComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Clearing first means a component without area ends up with an empty path, which
    // PaintComponent takes as nothing to draw.
    mScaledPath.clear();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w > 0.0f && h > 0.0f)
    {
        mScaledPath = mNormalisedPath;
        mScaledPath.applyTransform(juce::AffineTransform::scale(w, h));
    }
    // Applied after scaling, this radius is not stretched with the outline. Cubic corners are
    // skipped here because they are already in the path.
    const float r = GetRoundedCornersSize();
    if (r > 0.0f && !mCubicCorners)
        mScaledPath = mScaledPath.createPathWithRoundedCorners(r);
    repaint();
}

float CustomShapedComponent::BorderThickness() const
{
    // No border or a thickness of 0 gives 0; a thinner positive value is raised, so 0.04 becomes
    // 0.1.
    const float t = BorderStroke().GetThickness();
    return GetBorder() && t > 0.0f ? std::max(t, 0.1f) : 0.0f;
}

juce::PathStrokeType::EndCapStyle CustomShapedComponent::EndCap() const
{
    return mEndCap == 1 ? juce::PathStrokeType::square
                        : (mEndCap == 2 ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt);
}

DrawableArea CustomShapedComponent::GetShapePath() const
{
    // A closed shape covers its interior, while an open one covers only its stroked line, built
    // with the same joint and cap as in painting. Without a border an open line therefore has an
    // empty area.
    if (mClosed)
        return DrawableArea::OfPath(mScaledPath, mScaledPath.getBounds());
    const float t = BorderStroke().GetThickness();
    if (!GetBorder() || !(t > 0.0f))
        return {};
    juce::Path stroked;
    juce::PathStrokeType(std::max(t, 0.1f), juce::PathStrokeType::mitered, EndCap())
        .createStrokedPath(stroked, mScaledPath);
    return DrawableArea::OfPath(stroked, stroked.getBounds());
}

DrawableArea CustomShapedComponent::GetBorderPath() const
{
    // An open line is itself the border stroke, so it reports no separate border area.
    return mClosed ? SmartComponent::GetBorderPath() : DrawableArea {};
}

void CustomShapedComponent::PaintComponent(juce::Graphics& g)
{
    if (mScaledPath.isEmpty())
        return;
    const juce::Rectangle<float> all = getLocalBounds().toFloat();
    juce::Graphics::ScopedSaveState saved(g);
    if (mClosed)
    {
        // Everything drawn from here on, text included, is cut to the outline; the saved state
        // restores the clip on return.
        g.reduceClipRegion(mScaledPath);
        const juce::Colour background = Background().GetColour();
        if (background.getAlpha() != 0)
        {
            g.setColour(background);
            g.fillRect(all);
        }
    }
    const juce::Colour border = BorderStroke().GetColour();
    if (border.getAlpha() != 0)
    {
        g.setColour(border);
        // The stroke is centred on the outline and the clip hides its outer half, so a closed
        // shape doubles the width: a border of 3 is stroked at 6 and shows 3. An open line is not
        // clipped and uses the plain width.
        g.strokePath(mScaledPath, juce::PathStrokeType((mClosed ? 2.0f : 1.0f) * BorderThickness(),
                                                       juce::PathStrokeType::mitered, EndCap()));
    }
    DrawText(g);
    if (mClosed)
    {
        // Painted last, the foreground lies over background, border and text, so an opaque colour
        // would hide them all.
        const juce::Colour foreground = Foreground().GetColour();
        if (foreground.getAlpha() != 0)
        {
            g.setColour(foreground);
            g.fillRect(all);
        }
    }
}
} // namespace JuceVelmoraLib
