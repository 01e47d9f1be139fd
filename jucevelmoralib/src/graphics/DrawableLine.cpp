/*
 * Strokes a line whose end points are held as fractions. SetPoints divides pixels by the reference
 * size, and Draw and GetStartX multiply by the size found at the time of the call. Lines without
 * points of their own take them from parent lines through GetPoints.
 */
#include "jucevelmoralib/src/graphics/DrawableLine.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cfloat>

namespace JuceVelmoraLib
{
DrawableLine::Points DrawableLine::GetPoints() const
{
    // Starts with this line itself and ends at the first parent of another class, so a line above
    // such a parent is not reached.
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
    {
        const auto* line = dynamic_cast<const DrawableLine*>(drawable);
        if (line == nullptr)
            break;
        if (line->mPoints)
            return *line->mPoints;
    }
    return {};
}

void DrawableLine::SetPoints(const Points& pixels)
{
    const DrawableRect reference = FindReferenceSize();
    const float width = reference.getWidth();
    const float height = reference.getHeight();
    // With a 200 x 100 reference, pixel (50, 25) is stored as (0.25, 0.25). The zero points stored
    // for an empty reference still count as own points and hide the parent's.
    if (width > 0.0f && height > 0.0f)
        mPoints = Points {pixels.x1 / width, pixels.y1 / height, pixels.x2 / width, pixels.y2 / height};
    else
        mPoints = Points {};
}

float DrawableLine::GetStartX() const
{
    return GetPoints().x1 * FindReferenceSize().getWidth();
}

void DrawableLine::Draw(juce::Graphics& g)
{
    const DrawableRect reference = FindReferenceSize();
    const Points points = GetPoints();
    juce::Path path;
    path.startNewSubPath(points.x1 * reference.getWidth(), points.y1 * reference.getHeight());
    path.lineTo(points.x2 * reference.getWidth(), points.y2 * reference.getHeight());
    // The bounds are passed as the extent because a horizontal or vertical line's path has no
    // height or width of its own.
    StrokeArea(g, DrawableArea::OfPath(path, GetBounds()));
}

void DrawableLine::InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view, bool)
{
    StrokeDrawable::InitFromXML(node, style, context, "line-", false);
    const auto read = [&](std::string_view name) {
        return XMLUtils::GetOptionalValueWithMax<float>(name, node, style, context.mDoubleConstants, FLT_MAX);
    };
    const std::optional<float> x1 = read("x1");
    const std::optional<float> y1 = read("y1");
    const std::optional<float> x2 = read("x2");
    const std::optional<float> y2 = read("y2");
    // Without any coordinate mPoints stays untouched, so an unset line goes on inheriting. One
    // coordinate is enough to set all four, the missing ones as 0. The reference size must be
    // known by now, since SetPoints divides by it.
    if (!x1 && !y1 && !x2 && !y2)
        return;
    SetPoints({x1.value_or(0.0f), y1.value_or(0.0f), x2.value_or(0.0f), y2.value_or(0.0f)});
}
} // namespace JuceVelmoraLib
