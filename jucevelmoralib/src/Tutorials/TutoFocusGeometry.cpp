#include "jucevelmoralib/src/Tutorials/TutoFocusGeometry.h"

namespace JuceVelmoraLib::TutoFocusGeometry
{
namespace
{
constexpr int kBand = 4;

enum Direction
{
    kRight = 0, // along a top edge
    kDown = 1,  // along a right edge
    kLeft = 2,  // along a bottom edge
    kUp = 3,    // along a left edge
};

using Point = juce::Point<int>;

// The end of the rectangle's edge walked in that direction.
Point EdgeEnd(const Rect& r, int direction)
{
    switch (direction)
    {
    case kRight: return {r.getRight(), r.getY()};
    case kDown: return {r.getRight(), r.getBottom()};
    case kLeft: return {r.getX(), r.getBottom()};
    default: return {r.getX(), r.getY()};
    }
}

struct Turn
{
    Point corner;
    size_t rect;
    int direction;
};

// One step from the point along the current rectangle's edge: the corner where the contour turns, the rectangle
// it follows then and the new direction. Rectangles that cut the edge short are taken in group order; one at the
// same distance as the best so far replaces it.
Turn Step(const std::vector<Rect>& group, size_t current, Point p, int direction)
{
    const Rect& r = group[current];
    Turn best {EdgeEnd(r, direction), current, (direction + 1) % 4};
    for (size_t i = 0; i < group.size(); ++i)
    {
        const Rect& o = group[i];
        if (o == r)
            continue;
        switch (direction)
        {
        case kRight:
            if (o.getY() <= p.y && p.y <= o.getBottom() && p.x <= o.getX() && o.getX() <= best.corner.x)
                best = {{o.getX(), p.y}, i, o.getY() < p.y ? kUp : kRight};
            break;
        case kDown:
            if (o.getX() <= p.x && p.x <= o.getRight() && p.y <= o.getY() && o.getY() <= best.corner.y)
                best = {{p.x, o.getY()}, i, o.getRight() <= p.x ? kDown : kRight};
            break;
        case kLeft:
            if (o.getY() <= p.y && p.y <= o.getBottom() && o.getRight() <= p.x && best.corner.x <= o.getRight())
                best = {{o.getRight(), p.y}, i, o.getBottom() <= p.y ? kLeft : kDown};
            break;
        default:
            if (o.getX() <= p.x && p.x <= o.getRight() && o.getBottom() <= p.y && best.corner.y <= o.getBottom())
                best = {{p.x, o.getBottom()}, i, p.x <= o.getX() ? kUp : kLeft};
            break;
        }
    }
    return best;
}

// The member, grown by one pixel on every side, overlaps or touches the rectangle (both with area): a gap of
// one pixel still joins them.
bool Meets(const Rect& member, const Rect& r)
{
    if (member.isEmpty() || r.isEmpty())
        return false;
    const Rect grown = member.expanded(1);
    return grown.getX() <= r.getRight() && r.getX() <= grown.getRight() && grown.getY() <= r.getBottom() &&
           r.getY() <= grown.getBottom();
}

juce::Point<float> ToFloat(Point p)
{
    return p.toFloat();
}
} // namespace

void AddFocusRectangle(std::vector<Rect>& focus, Rect rectangle, int overlayWidth, int overlayHeight)
{
    if (rectangle.getWidth() <= 0 || rectangle.getHeight() <= 0)
        return;
    const int x = rectangle.getX();
    const int y = rectangle.getY();
    const int dx = x < kBand ? kBand - x : 0;
    const int dy = y < kBand ? kBand - y : 0;
    int w = rectangle.getWidth() - dx;
    int h = rectangle.getHeight() - dy;
    if (x + rectangle.getWidth() - dx >= overlayWidth - kBand)
        w -= kBand;
    if (y + rectangle.getHeight() - dy >= overlayHeight - kBand)
        h -= kBand;
    focus.emplace_back(x + dx, y + dy, w, h);
}

std::vector<std::vector<Rect>> GroupRectangles(const std::vector<Rect>& rectangles)
{
    std::vector<std::vector<Rect>> groups;
    for (const Rect& r : rectangles)
    {
        bool placed = false;
        for (auto& group : groups)
        {
            for (const Rect& member : group)
                if (Meets(member, r))
                {
                    placed = true;
                    break;
                }
            if (placed)
            {
                group.push_back(r);
                break;
            }
        }
        if (!placed)
            groups.push_back({r});
    }
    return groups;
}

bool TraceGroupContour(const std::vector<Rect>& group, juce::Path& contour)
{
    if (group.empty())
        return false;
    size_t current = 0;
    for (size_t i = 1; i < group.size(); ++i)
        if (group[i].getX() < group[current].getX())
            current = i;
    const Point start = group[current].getBottomLeft();
    juce::Path walk;
    walk.startNewSubPath(ToFloat(start));
    Point p = start;
    int direction = kUp;
    int lines = 0;
    const size_t bound = MaxTraceSteps(group.size());
    for (size_t steps = 0; steps < bound; ++steps)
    {
        const Turn turn = Step(group, current, p, direction);
        if (turn.corner == start)
        {
            // A contour goes round at least four corners; a walk that comes back sooner traced nothing.
            if (lines < 3)
                return false;
            walk.closeSubPath();
            contour.addPath(walk);
            return true;
        }
        if (turn.corner != p)
        {
            walk.lineTo(ToFloat(turn.corner));
            ++lines;
        }
        p = turn.corner;
        current = turn.rect;
        direction = turn.direction;
    }
    return false;
}

juce::Path BuildOutlinePath(const std::vector<Rect>& focus, int* failedGroups)
{
    juce::Path square;
    int failed = 0;
    for (const auto& group : GroupRectangles(focus))
    {
        if (TraceGroupContour(group, square))
            continue;
        ++failed;
        for (const Rect& r : group)
            if (!r.isEmpty())
                square.addRectangle(r.toFloat());
    }
    if (failedGroups != nullptr)
        *failedGroups = failed;
    return square.createPathWithRoundedCorners(kOutlineCornerRadius);
}

std::vector<Rect> DimRectangles(Rect overlay, const std::vector<Rect>& focus)
{
    if (overlay.getWidth() <= 0 || overlay.getHeight() <= 0)
        return {};
    juce::RectangleList<int> dim(overlay);
    for (const Rect& r : focus)
    {
        if (dim.isEmpty())
            break;
        dim.subtract(r);
    }
    return std::vector<Rect>(dim.begin(), dim.end());
}
} // namespace JuceVelmoraLib::TutoFocusGeometry
