#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace JuceVelmoraLib
{
// The software renderer fills a float rectangle and draws an image through an edge table made for the call and
// cut by every rectangle of the clip, even when the shape covers whole device pixels. These draw the same pixels
// through the clip's rectangles when it does; each answers false and draws nothing when it cannot, so the caller
// draws as before. One difference: the edge table leaves a rectangle's last column at 254 of 255 where the
// clip ends with it, so a fill there changed with the repaint region; here it is always covered.

// Fills area with the context's current colour or gradient when it lies on whole device pixels under a
// translation or an unrotated scale.
bool FillWholePixelRect(juce::Graphics& g, juce::Rectangle<float> area);

// Draws image as g.drawImageTransformed(image, transform) would when the two transforms together only move it
// by whole device pixels and no opacity is set.
bool DrawWholePixelImage(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

// True when DrawImageInArea(g, image, area) would set every device pixel of area to an opaque pixel of the
// image (unscaled at whole pixels, no opacity, no pixel of the image below full alpha), hiding what lies below.
bool DrawsOpaqueImageInArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

// True when the software renderer clips to whole-pixel rectangles only (no path or image clip, whose edges
// blend), so what is left out of the clip is left out whole.
bool ClipIsRectangles(juce::Graphics& g);

// The whole pixels, in the context's coordinates, that DrawImageInArea(g, image, area) sets to opaque pixels of
// the image whatever lies below (unscaled at whole pixels, no opacity, a clip of rectangles): the image's rows
// and columns that are opaque all along. Empty when that is not known.
juce::RectangleList<int> OpaqueImageArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

// Forgets the copies kept of pictures drawn scaled (those of a zoom no longer shown); the next paints make the
// ones they need again.
void ForgetScaledCopies();
// The pixels the kept copies hold.
std::int64_t ScaledCopyPixels();

// Draws image stretched to area as g.drawImage(image, area) would, through DrawWholePixelImage where it can; a
// large image's opaque rows and columns are copied instead of blended.
void DrawImageInArea(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);
} // namespace JuceVelmoraLib
