/*
 * Paints paths, strokes and rectangles with whichever of three paint kinds the variant holds.
 * Colours and toolkit gradients are set on the graphics context, while angular gradients paint a
 * path themselves, so strokes and rectangles are first turned into paths for them.
 */
#include "jucevelmoralib/src/graphics/Fill.h"

#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"

namespace JuceVelmoraLib
{
Fill::Fill(juce::Colour colour) : mKind(colour) {}

Fill::Fill(const juce::ColourGradient& gradient) : mKind(gradient) {}

Fill::Fill(const AngularGradient& gradient) : mKind(gradient) {}

void Fill::FillPath(juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& transform) const
{
    if (const auto* angular = GetAngularGradient())
    {
        angular->FillPath(g, path, transform);
        return;
    }
    // Gives the caller its previous colour or gradient back on return.
    juce::Graphics::ScopedSaveState state(g);
    SetToolkitFill(g);
    g.fillPath(path, transform);
}

void Fill::StrokePath(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke,
                      const juce::AffineTransform& transform) const
{
    if (const auto* angular = GetAngularGradient())
    {
        juce::Path outline;
        // The transform goes into the outline here, so FillPath below gets none; passing it again
        // would apply it twice.
        stroke.createStrokedPath(outline, path, transform, g.getInternalContext().getPhysicalPixelScaleFactor());
        angular->FillPath(g, outline);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    SetToolkitFill(g);
    g.strokePath(path, stroke, transform);
}

void Fill::SetToolkitFill(juce::Graphics& g) const
{
    // Callers have handled the angular kind already, so whatever is not a colour here is a
    // ColourGradient and the pointer is not null.
    if (const auto* colour = GetColour())
        g.setColour(*colour);
    else
        g.setGradientFill(*GetColourGradient());
}

void Fill::FillRect(juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (GetAngularGradient() == nullptr)
    {
        juce::Graphics::ScopedSaveState state(g);
        SetToolkitFill(g);
        // When this reports false, the rectangle is painted as a path, and FillPath sets the fill
        // anew because the saved state ends with this block.
        if (FillWholePixelRect(g, area))
            return;
    }
    juce::Path path;
    path.addRectangle(area);
    FillPath(g, path);
}
} // namespace JuceVelmoraLib
