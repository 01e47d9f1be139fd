/*
 * Draws a cable as a stack of ever narrower strokes along one polyline, shaded from dark edges to
 * a light core. BuildShadingPalette prepares the colours, UpdatePath turns rope points into a
 * local path and moves the component around it, and PaintComponent paints what GetStrokes lists.
 * The pixels kept in mLastDrawn serve twice: UpdatePath repaints the area they covered, and
 * PatchCable measures movement against them.
 */
#include "jucevelmoralib/src/widgets/cables/CableStyle.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Growing the box also gives area to horizontal and vertical segments, which getUnion would
// otherwise ignore as empty.
juce::Rectangle<int> SegmentBox(juce::Point<int> a, juce::Point<int> b, int grow)
{
    return juce::Rectangle<int>(a, b).expanded(grow);
}
} // namespace

// The last drawing starts as 40 points at (0,0), so the rope's first movement is measured from the
// origin.
CableStyle::CableStyle(const std::string& name)
    : DeclarativeUI::SmartComponent(name), mLastDrawn(PatchCable::kPointCount)
{
    mPalette.fill(juce::Colours::transparentBlack);
}

void CableStyle::BuildShadingPalette(juce::Colour colour)
{
    const uint8_t alpha = colour.getAlpha();
    const juce::Colour opaque = colour.withAlpha(static_cast<uint8_t>(255));
    const juce::Colour brighter = opaque.withBrightness(std::min(1.0f, opaque.getBrightness() * 2.0f));
    const juce::Colour light = brighter.withSaturation(brighter.getSaturation() * 0.5f);
    const juce::Colour dark = opaque.withBrightness(opaque.getBrightness() * 0.5f);
    // Interpolates from d at i = 0 to l at i = 255: with l = 200, d = 50 and i = 51 the result is
    // 80.
    const auto shade = [](int l, int d, int i) { return l - (l - d) * (255 - i) / 255; };
    for (int i = 0; i < 256; ++i)
        mPalette[static_cast<size_t>(i)] = juce::Colour(
            static_cast<uint8_t>(shade(light.getRed(), dark.getRed(), i)),
            static_cast<uint8_t>(shade(light.getGreen(), dark.getGreen(), i)),
            static_cast<uint8_t>(shade(light.getBlue(), dark.getBlue(), i)), alpha);
    // Moves a channel about halfway to 255, for example from 100 to 177. The entry lies past the
    // gradient that GetStrokes indexes.
    const auto towardWhite = [](int c) { return static_cast<uint8_t>(c - (c - 255) * 128 / 255); };
    mPalette[256] = juce::Colour(towardWhite(colour.getRed()), towardWhite(colour.getGreen()),
                                 towardWhite(colour.getBlue()), alpha);
}

// Points are in the parent's coordinates, and so is mLastDrawn; the path and the dirty area are
// relative to the new bounds.
void CableStyle::UpdatePath(const std::vector<RopePoint>& points)
{
    if (points.empty())
        return;
    std::vector<juce::Point<int>> fresh;
    fresh.reserve(points.size());
    for (const auto& p : points)
        fresh.push_back({CablePixel(p.mX), CablePixel(p.mY)});

    int minX = fresh.front().x, maxX = minX, minY = fresh.front().y, maxY = minY;
    for (const auto& p : fresh)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const juce::Rectangle<int> bounds(minX - kMargin, minY - kMargin, maxX - minX + 2 * kMargin,
                                      maxY - minY + 2 * kMargin);

    // The dirty area, in the new bounds' coordinates: the old segments and the new ones.
    juce::Rectangle<int> dirty;
    const auto addSegments = [&](const std::vector<juce::Point<int>>& line) {
        for (size_t i = 1; i < line.size(); ++i)
            dirty = dirty.getUnion(SegmentBox(line[i - 1], line[i], mThickness) - bounds.getPosition());
    };
    // The old segments must be added before mLastDrawn is replaced, or the area the cable leaves
    // would be missing from the dirty rectangle.
    addSegments(mLastDrawn);
    mLastDrawn = std::move(fresh);
    setBounds(bounds);

    mPath.clear();
    const auto origin = bounds.getPosition();
    mPath.startNewSubPath((mLastDrawn.front() - origin).toFloat());
    for (size_t i = 1; i < mLastDrawn.size(); ++i)
        mPath.lineTo((mLastDrawn[i] - origin).toFloat());
    addSegments(mLastDrawn);

    if (isVisible())
        repaint(dirty);
}

// Lists the strokes in painting order, widest and darkest first, so later ones leave a darker rim
// visible. A thickness of 6 gives widths 4, 3 and 2 with palette entries 0, 128 and 255, the last
// clamped from 256.
std::vector<CableStyle::Stroke> CableStyle::GetStrokes() const
{
    std::vector<Stroke> strokes;
    const int t = mThickness;
    for (int i = 0; static_cast<double>(i) < t / 2.0; ++i)
    {
        // A 2-pixel cable would divide by zero: its single stroke takes the darkest entry.
        const int index = t == 2 ? 0 : std::min(255, std::max(0, i * 512 / (t - 2)));
        juce::Colour colour = mPalette[static_cast<size_t>(index)];
        // The outermost stroke gets a fixed half opacity, replacing the palette's alpha, which
        // softens the edge.
        if (i == 0)
            colour = colour.withAlpha(static_cast<uint8_t>(128));
        strokes.push_back({2.0f * static_cast<float>(t) / 3.0f - static_cast<float>(i), colour});
    }
    return strokes;
}

void CableStyle::PaintComponent(juce::Graphics& g)
{
    if (mPath.isEmpty())
        return;
    // The display scale is passed on as stroking accuracy, so curved joints and round caps stay
    // smooth on high-density screens.
    const float physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (const auto& stroke : GetStrokes())
    {
        juce::Path outline;
        juce::PathStrokeType(stroke.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, mPath, {}, physicalScale);
        g.setColour(stroke.colour);
        g.fillPath(outline);
    }
}
} // namespace JuceVelmoraLib
