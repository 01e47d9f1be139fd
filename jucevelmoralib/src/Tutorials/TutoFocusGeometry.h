#pragma once
// The geometry of the tutorial focus overlay: the bright, clickable focus rectangles, the dimmed rest of the
// overlay, and the outline traced clockwise around each group of touching focus rectangles.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace JuceVelmoraLib::TutoFocusGeometry
{
using Rect = juce::Rectangle<int>;

// Corner radius of the outline.
inline constexpr float kOutlineCornerRadius = 5.0f;

// Appends the rectangle, moved and shrunk so that a 4-pixel band around it stays inside an overlay of that size;
// a rectangle without area is dropped.
void AddFocusRectangle(std::vector<Rect>& focus, Rect rectangle, int overlayWidth, int overlayHeight);

// The rectangles in groups, in list order: each joins the first group holding a member that, grown by one pixel
// on every side, meets it (overlapping or touching). Groups are never merged.
std::vector<std::vector<Rect>> GroupRectangles(const std::vector<Rect>& rectangles);

// The most steps one group's walk may take: eight per rectangle and eight more.
inline size_t MaxTraceSteps(size_t rectangles)
{
    return 8 * rectangles + 8;
}

// The clockwise contour of one group, started at the bottom-left corner of its leftmost rectangle and going up,
// with square corners. False (path untouched) when the walk does not come back to its start within the step
// bound or closes before it has gone round anything.
bool TraceGroupContour(const std::vector<Rect>& group, juce::Path& contour);

// The outline of the focus rectangles: each group's contour, or, for a group whose walk fails, each of its
// rectangles on its own; corners rounded by kOutlineCornerRadius. failedGroups (when given) counts the groups
// outlined rectangle by rectangle.
juce::Path BuildOutlinePath(const std::vector<Rect>& focus, int* failedGroups = nullptr);

// The overlay's area minus every focus rectangle: the parts to dim. Nothing for an overlay without area.
std::vector<Rect> DimRectangles(Rect overlay, const std::vector<Rect>& focus);
} // namespace JuceVelmoraLib::TutoFocusGeometry
