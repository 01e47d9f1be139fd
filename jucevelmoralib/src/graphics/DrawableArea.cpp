/*
 * Builds path areas, turns an area of whatever kind into a path, and tests an area against a
 * default-constructed one.
 */
#include "jucevelmoralib/src/graphics/DrawableArea.h"

namespace JuceVelmoraLib
{
DrawableArea DrawableArea::OfPath(const juce::Path& path, const DrawableRect& extent)
{
    const bool usable = extent.getWidth() > 0.0f && extent.getHeight() > 0.0f;
    return {Path, path, usable ? extent : path.getBounds()};
}

juce::Path DrawableArea::ToPath() const
{
    if (mKind == Path)
        return mPath;
    juce::Path path;
    if (mKind == Ellipse)
        path.addEllipse(mRect);
    else
        path.addRectangle(mRect);
    return path;
}

bool DrawableArea::DiffersFromDefault() const
{
    const DrawableArea standard;
    if (mKind != standard.mKind)
        return true;
    // Both kinds are Rectangle here, and ToPath ignores mPath for that kind, so comparing the
    // rectangles is enough.
    return mRect != standard.mRect;
}
} // namespace JuceVelmoraLib
