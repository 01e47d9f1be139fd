/*
 * Fills an area with the paint that DrawablePaint chooses. Draw picks the area and hands it to
 * FillArea, which can also be called directly with another one.
 */
#include "jucevelmoralib/src/graphics/FilledDrawable.h"

namespace JuceVelmoraLib
{
const AttributeTable& FilledDrawable::Table()
{
    // Built on the first call and then shared by all instances.
    static const AttributeTable table = [] {
        AttributeTable t("filled-drawable");
        AddColourAttributes(t);
        AddGradientAttributes(t);
        return t;
    }();
    return table;
}

void FilledDrawable::Draw(juce::Graphics& g)
{
    FillArea(g, AreaToDraw());
}

void FilledDrawable::InitFromXML(const Node* node, const Node* style, const BasicShared& context,
                                 std::string_view prefix, bool readBounds)
{
    ReadColourFromXML(node, style, context, prefix);
    ReadGradientFromXML(node, style, context, prefix);
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
}

void FilledDrawable::FillArea(juce::Graphics& g, const DrawableArea& area) const
{
    if (!area.HasPositiveSize())
        return;
    // The gradient spans the area's rectangle, which for a path may be an extent larger than the
    // path itself.
    const std::optional<Fill> fill = ChooseFill(area.mRect);
    if (!fill)
        return;
    // Rectangles take FillRect for its whole-pixel route; ellipses and paths are filled as paths.
    if (area.mKind == DrawableArea::Rectangle)
    {
        fill->FillRect(g, area.mRect);
        return;
    }
    const juce::Path path = area.ToPath();
    if (!g.isClipEmpty() && !path.isEmpty())
        fill->FillPath(g, path);
}
} // namespace JuceVelmoraLib
