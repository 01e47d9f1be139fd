#pragma once

// The area a fill or a stroke covers: a rectangle, the ellipse inscribed in a rectangle, or a path with its
// extent.

#include "jucevelmoralib/src/graphics/IDrawable.h"

#include <juce_graphics/juce_graphics.h>

namespace JuceVelmoraLib
{
struct DrawableArea
{
    enum Kind : int
    {
        Rectangle = 0,
        Ellipse = 1,
        Path = 2,
    };

    int mKind = Rectangle;
    juce::Path mPath;
    DrawableRect mRect;

    static DrawableArea OfRectangle(const DrawableRect& rect) { return {Rectangle, {}, rect}; }
    static DrawableArea OfEllipse(const DrawableRect& rect) { return {Ellipse, {}, rect}; }
    // The path's own bounds stand in for an extent that has no positive width or height.
    static DrawableArea OfPath(const juce::Path& path, const DrawableRect& extent);

    // The stored path, the inscribed ellipse or the rectangle, with non-zero winding.
    juce::Path ToPath() const;
    bool DiffersFromDefault() const;
    bool HasPositiveSize() const { return mRect.getWidth() > 0.0f && mRect.getHeight() > 0.0f; }
};
} // namespace JuceVelmoraLib
