/*
 * Outlines an area in three steps: the thickness decides whether anything is drawn, the fill is
 * chosen for the area's rectangle, and the outline is stroked whole or as dashes. Draw passes its
 * own area to StrokeArea, which reads thickness and dash length through the inheriting getters.
 * InitFromXML sets the stroke's own values, and Table exposes the properties by attribute name.
 */
#include "jucevelmoralib/src/graphics/StrokeDrawable.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cfloat>

namespace JuceVelmoraLib
{
const AttributeTable& StrokeDrawable::Table()
{
    static const AttributeTable table = [] {
        AttributeTable t("stroke-drawable");
        t.AddAccessors<StrokeDrawable, float>("thickness", &StrokeDrawable::GetThickness, &StrokeDrawable::SetThickness,
                                              0.0f);
        AddColourAttributes(t);
        t.AddAccessors<StrokeDrawable, float>("dash-length", &StrokeDrawable::GetDashLength,
                                              &StrokeDrawable::SetDashLength, 0.0f);
        AddGradientAttributes(t);
        return t;
    }();
    return table;
}

void StrokeDrawable::Draw(juce::Graphics& g)
{
    StrokeArea(g, AreaToDraw());
}

void StrokeDrawable::InitFromXML(const Node* node, const Node* style, const BasicShared& context,
                                 std::string_view prefix, bool readBounds)
{
    // An empty result leaves the member unset, so its getter turns to the parent stroke; a zero is
    // a set value and ends the search.
    const auto readLength = [&](std::string_view name) {
        return XMLUtils::GetPrefixedOptionalValueWithMax<float>(name, prefix, node, style, context.mDoubleConstants,
                                                                FLT_MAX);
    };
    mThickness = readLength("thickness");
    ReadColourFromXML(node, style, context, prefix);
    ReadGradientFromXML(node, style, context, prefix);
    mDashLength = readLength("dash-length");
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
}

// Zero stays zero, so StrokeArea still skips a stroke without thickness, while 0.04 becomes 0.1.
float StrokeDrawable::GetDrawnThickness() const
{
    const float thickness = GetThickness();
    return thickness > 0.0f && thickness < 0.1f ? 0.1f : thickness;
}

void StrokeDrawable::StrokeArea(juce::Graphics& g, const DrawableArea& area) const
{
    const float thickness = GetDrawnThickness();
    if (!area.HasPositiveSize() || thickness <= 0.0f)
        return;
    const std::optional<Fill> fill = ChooseFill(area.mRect);
    if (!fill)
        return;
    const juce::Path path = area.ToPath();
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dash = GetDashLength();
    if (dash > 0.0f)
    {
        // Dashes and gaps are equally long: a dash length of 3 draws 3 pixels and skips 3.
        const float pattern[2] = {dash, dash};
        juce::Path dashed;
        stroke.createDashedStroke(dashed, path, pattern, 2, juce::AffineTransform(), 1.0f);
        // The dashed path is already the outline of the dashes at full thickness, so it is filled;
        // stroking it would draw a line around each dash.
        fill->FillPath(g, dashed);
    }
    else
        fill->StrokePath(g, path, stroke);
}
} // namespace JuceVelmoraLib
