/*
 * Keeps four normalised marker positions consistent and supplies the geometry for drawing and
 * picking them. A value enters through ApplyParameter or ApplyDrag, which correct it against the
 * neighbouring markers, push loop markers along when a trim marker passes them, and change the
 * caller's State in place. Values to send back are appended to a list, pushed markers before the
 * marker itself. BuildMarkerShape makes the triangles that FindMarkerAt searches through Contains.
 */
#include "jucevelmoralib/src/Samples/SampleMarkerRules.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::SampleMarkerRules
{
namespace
{
// The marker takes the value; a bound marker whose value changed is written.
void Move(State& state, int marker, float value, std::vector<Write>& writes, bool always = false)
{
    float& position = state.mPositions[static_cast<size_t>(marker)];
    const bool changed = position != value;
    position = value;
    // An unbound marker still takes the position above, so the constraints go on using it, but no
    // write is made.
    if (state.mBound[static_cast<size_t>(marker)] && (changed || always))
        writes.push_back({marker, value});
}
} // namespace

float ClampToUnit(float position)
{
    // The negated test also catches NaN, which position < 0.0f would let through.
    if (!(position >= 0.0f))
        return 0.0f;
    return std::min(position, 1.0f);
}

float ApplyParameter(State& state, int marker, float x, bool forced, std::vector<Write>& writes)
{
    auto& p = state.mPositions;
    const float mL = state.mMinLoopWidth;
    float v = x;
    switch (marker)
    {
    case kTrimStart:
        // The trim end limits the trim start, not the reverse: with the trim end at 0.8 and a
        // minimum width of 0.1, x = 0.9 becomes 0.7, and a loop start at 0.2 is then pushed up to
        // 0.7.
        v = x >= 0.0f ? std::min(x, std::max(p[kTrimEnd] - mL, 0.0f)) : 0.0f;
        Move(state, kLoopStart, std::max(p[kLoopStart], v), writes);
        Move(state, kLoopEnd, std::max(p[kLoopEnd], v), writes);
        break;
    case kTrimEnd:
    {
        const float lower = std::min(p[kTrimStart] + mL, 1.0f);
        v = x < lower ? lower : std::min(x, 1.0f);
        Move(state, kLoopEnd, std::min(p[kLoopEnd], v), writes);
        Move(state, kLoopStart, std::min(p[kLoopStart], v), writes);
        break;
    }
    // The outer max runs last, so when the loop is too short to satisfy both limits the trim start
    // wins over the minimum width. The loop end below gives way to the trim end in the same
    // manner.
    case kLoopStart: v = std::max(std::min(x, p[kLoopEnd] - mL), p[kTrimStart]); break;
    case kLoopEnd: v = std::min(std::max(x, p[kLoopStart] + mL), p[kTrimEnd]); break;
    default: return x;
    }
    p[static_cast<size_t>(marker)] = v;
    // An uncorrected value came from the parameter itself, so it is sent back only when forced.
    if ((forced || v != x) && state.mBound[static_cast<size_t>(marker)])
        writes.push_back({marker, v});
    return v;
}

float ApplyDrag(State& state, int marker, float c, std::vector<Write>& writes)
{
    auto& p = state.mPositions;
    const float mL = state.mMinLoopWidth;
    // Kept from before the pushes, so that the trim cases can tell afterwards whether they moved
    // the loop.
    const float loopStart = p[kLoopStart];
    const float loopEnd = p[kLoopEnd];
    float v = c;
    bool trim = false;
    switch (marker)
    {
    case kTrimStart:
        trim = true;
        // The outer max keeps the upper bound from going below 0, since std::clamp needs its
        // bounds in order.
        v = std::clamp(c, 0.0f, std::max(0.0f, std::min(p[kTrimEnd] - mL, 1.0f)));
        Move(state, kLoopStart, std::max(p[kLoopStart], v), writes);
        Move(state, kLoopEnd, std::max(p[kLoopEnd], v + mL), writes);
        break;
    case kTrimEnd:
    {
        trim = true;
        const float lower = std::max(p[kTrimStart] + mL, 0.0f);
        v = c < lower ? lower : std::min(c, 1.0f);
        Move(state, kLoopStart, std::min(p[kLoopStart], v - mL), writes);
        Move(state, kLoopEnd, std::min(p[kLoopEnd], v), writes);
        break;
    }
    case kLoopStart:
    {
        const float f = std::max(p[kTrimStart], c);
        // The end has to move before the start is limited by it, or the old end would stop a drag
        // to the right. With a saved length of 0.3 and the trim end at 0.9, dragging to 0.5 puts
        // the end at 0.8.
        if (state.mPreserveLoopSize)
            Move(state, kLoopEnd, std::min(f + state.mSavedLoopLength, p[kTrimEnd]), writes, true);
        v = std::min(std::max(p[kLoopEnd] - mL, 0.0f), f);
        break;
    }
    case kLoopEnd:
    {
        const float f = std::min(p[kTrimEnd], c);
        v = std::max(std::min(p[kLoopStart] + mL, 1.0f), f);
        break;
    }
    default: return c;
    }
    if (trim && (p[kLoopStart] != loopStart || p[kLoopEnd] != loopEnd))
        state.mLoopResetPending = !state.mLoopActive;
    // Restores the saved length from the pushed loop start, as far as the trim end allows. The
    // loop end may already be in the list; this later entry carries the value the state holds.
    if (marker == kTrimStart && state.mPreserveLoopSize)
        Move(state, kLoopEnd, std::min(p[kLoopStart] + state.mSavedLoopLength, p[kTrimEnd]), writes, true);
    p[static_cast<size_t>(marker)] = v;
    if (state.mBound[static_cast<size_t>(marker)])
        writes.push_back({marker, v});
    // Measured after all moves, so a loop squeezed against a trim marker continues with its
    // shortened length, though not below the minimum width.
    state.mSavedLoopLength = std::max(p[kLoopEnd] - p[kLoopStart], mL);
    return v;
}

Triangle BuildMarkerShape(int marker, float x, float ratio, float height, bool fullLoopShape)
{
    // The handle size follows the height in both directions: ratio 0.15 and height 200 give 30
    // pixels, so a trim start at x = 50 has its corners at (50, 30), (80, 15) and (50, 0).
    const float r = ratio * height;
    switch (marker)
    {
    case kTrimStart: return {Point {x, r}, Point {x + r, r / 2.0f}, Point {x, 0.0f}};
    case kTrimEnd: return {Point {x, r}, Point {x - r, r / 2.0f}, Point {x, 0.0f}};
    case kLoopStart:
    case kLoopEnd:
    {
        const float tipY = fullLoopShape ? (1.0f - ratio / 2.0f) * height : height;
        const float tipX = marker == kLoopStart ? x + r : x - r;
        return {Point {x, (1.0f - ratio) * height}, Point {x, height}, Point {tipX, tipY}};
    }
    default: return {};
    }
}

bool Contains(const Triangle& t, Point p)
{
    // Barycentric coordinates, edges included.
    const float v0x = t[2].x - t[0].x, v0y = t[2].y - t[0].y;
    const float v1x = t[1].x - t[0].x, v1y = t[1].y - t[0].y;
    const float v2x = p.x - t[0].x, v2y = p.y - t[0].y;
    const float d00 = v0x * v0x + v0y * v0y;
    const float d01 = v0x * v1x + v0y * v1y;
    const float d11 = v1x * v1x + v1y * v1y;
    const float d20 = v2x * v0x + v2y * v0y;
    const float d21 = v2x * v1x + v2y * v1y;
    const float denominator = d00 * d11 - d01 * d01;
    // A triangle without area, such as a handle never built or one of zero height, contains no
    // point and must not reach the division.
    if (denominator == 0.0f)
        return false;
    const float u = (d11 * d20 - d01 * d21) / denominator;
    const float v = (d00 * d21 - d01 * d20) / denominator;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

int FindMarkerAt(Point point, const std::array<float, 4>& pixelX, const std::array<Triangle, 4>& handles, float ratio,
                 float height, bool loopHidden)
{
    int found = kNone;
    for (int i = 0; i < 4 && found == kNone; ++i)
        if ((i < 2 || !loopHidden) && Contains(handles[static_cast<size_t>(i)], point))
            found = i;
    if (found == kNone)
    {
        // The half of the component decides which pair of lines is tried; within the pair the
        // start is tested first and wins when both are near.
        const int first = point.y <= height / 2.0f || loopHidden ? kTrimStart : kLoopStart;
        for (int i = first; i < first + 2 && found == kNone; ++i)
            if (std::fabs(pixelX[static_cast<size_t>(i)] - point.x) < ratio * height)
                found = i;
    }
    // A trim start at pixel 0 with the end on top of it has no room either way, so the end is
    // picked instead.
    if (found == kTrimStart && pixelX[kTrimEnd] <= pixelX[kTrimStart] + 1.5f && pixelX[kTrimStart] == 0.0f)
        found = kTrimEnd;
    if (found == kLoopStart && pixelX[kLoopStart] <= pixelX[kTrimStart] + 1.5f &&
        pixelX[kLoopStart] + 1.5f >= pixelX[kLoopEnd])
        found = kLoopEnd;
    return found;
}
} // namespace JuceVelmoraLib::SampleMarkerRules
