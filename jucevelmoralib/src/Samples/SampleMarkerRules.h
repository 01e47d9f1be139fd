#pragma once

// The rules of the sample markers as plain functions: the trim start and end (markers 0 and 1) and the loop start
// and end (markers 2 and 3), normalised to 0..1, kept consistent when a parameter brings a value and when the
// user drags a marker; the handle triangles and which marker lies under a point.

#include <array>
#include <vector>

namespace JuceVelmoraLib::SampleMarkerRules
{
enum Marker
{
    kTrimStart = 0,
    kTrimEnd = 1,
    kLoopStart = 2,
    kLoopEnd = 3,
    kNone = 4
};

struct State
{
    std::array<float, 4> mPositions {0.0f, 1.0f, 0.0f, 1.0f};
    // Markers whose parameter is bound; the others are never written.
    std::array<bool, 4> mBound {true, true, true, true};
    float mMinLoopWidth = 0.0f;
    bool mPreserveLoopSize = false;
    float mSavedLoopLength = 0.0f;
    bool mLoopActive = false;
    bool mLoopResetPending = false;
};

struct Write
{
    int mMarker = 0;
    float mValue = 0.0f;
    bool operator==(const Write&) const = default;
};

// Anything not at least 0 gives 0; above 1 gives 1.
float ClampToUnit(float position);

// A parameter brings x for the marker: the marker takes the corrected value, pushed markers follow, and the
// writes to make are appended (the marker's own when forced or corrected). Answers the corrected value.
float ApplyParameter(State& state, int marker, float x, bool forced, std::vector<Write>& writes);
// The user drags the marker to c (already clamped to 0..1): the drag's constraints, whatever the switch says.
float ApplyDrag(State& state, int marker, float c, std::vector<Write>& writes);

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};
using Triangle = std::array<Point, 3>;

// The handle of the marker at pixel x on a component of height h with the marker height ratio r: trim handles
// hang from the top edge, loop handles stand on the bottom one ("full" loop handles are isosceles).
Triangle BuildMarkerShape(int marker, float x, float ratio, float height, bool fullLoopShape);
bool Contains(const Triangle& triangle, Point point);

// The marker under the point (y down from the top), kNone when none: the handles first, then the lines closer than
// ratio x height in x (the trim lines in the upper half or when the loop is hidden, else the loop lines), with the
// tie-breaks that let markers stacked at the left edge be pulled apart.
int FindMarkerAt(Point point, const std::array<float, 4>& pixelX, const std::array<Triangle, 4>& handles, float ratio,
                 float height, bool loopHidden);
} // namespace JuceVelmoraLib::SampleMarkerRules
