#pragma once

// The model behind the function editor: an ordered, cyclic list of breakpoints of a periodic function of x
// in 0..1, each owning the point that shows it and the handle that bends the segment to the next one. It maps
// between normalised and pixel positions, evaluates both curve laws, snaps magnetically to the grid, moves,
// inserts, removes, duplicates, shifts and mirrors breakpoints, places the handles and tessellates the curve.

#include "jucevelmoralib/src/widgets/curves/BendableSegment.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"
#include "jucevelmoralib/src/widgets/curves/FunctionRecord.h"

#include <memory>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class ScreenProperty
{
public:
    virtual ~ScreenProperty();
    virtual void SetScreenProperties(float width, float height, float margin);

    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mMargin = 0.0f;
};

class FunctionPoints;

struct FunctionPoint
{
    // Declared first, destroyed last: the segment goes before its point.
    std::unique_ptr<DraggablePoint> mPoint;
    std::unique_ptr<BendableSegment> mSegment;
    int mIndex = 0;
    DraggablePoint* mNext = nullptr;
    float mPixelX = 0.0f;
    float mPixelY = 0.0f;
    float mX = 0.0f;
    float mY = 0.0f;
    float mCurve = 0.5f;
    FunctionPoints* mOwner = nullptr;
    float mTensionRange = 1000.0f;

    // Stores the position as given and centres the point on its pixel position rounded.
    void SetNormalisedPosition(float x, float y);
    // Stores the pixel position and its normalised position limited to 0..1.
    void SetPixelPosition(float x, float y);
    float GetTension() const;
};

// One breakpoint of a curve in pixels (y down) with the tension of the segment that leaves it.
// One corner of a drawn shape: a start point goes after the breakpoints already at its x, an end point before.
struct ShapePoint
{
    float mX = 0.0f;
    float mY = 0.0f;
    bool mEnd = false;
};

struct CurveVertex
{
    float mX = 0.0f;
    float mY = 0.0f;
    float mTension = 0.0f;
};

class FunctionPoints : public ScreenProperty
{
public:
    using Pair = std::pair<DraggablePoint*, BendableSegment*>;

    FunctionPoints();
    ~FunctionPoints() override;

    void SetScreenProperties(float width, float height, float margin) override;

    float Evaluate(float x0, float y0, float x1, float y1, float x, float tension) const;
    static float Evaluate(bool tensionMode, float maxTension, float x0, float y0, float x1, float y1, float x,
                          float tension);

    std::vector<Pair> BuildFromData(const std::vector<FunctionRecordEntry>& entries, DraggablePoint::Owner* owner,
                                    BendableSegment::Owner* segmentOwner);
    Pair InsertPoint(float x, float y, DraggablePoint::Owner* owner, BendableSegment::Owner* segmentOwner,
                     float tension, bool afterEqual);
    Pair AddPointAtPixel(float x, float y, DraggablePoint::Owner* owner, BendableSegment::Owner* segmentOwner,
                         bool noSnap);
    void MovePoint(const DraggablePoint& point, float x, float y, bool noSnap);
    void RemovePoint(int index);
    void LayoutSegmentHandle(int index);
    void UpdateEdgeSegments();
    juce::Point<float> Snap(float x, float y, bool noSnap) const;
    // Compresses the function into the first half and repeats it in the second.
    std::vector<Pair> DuplicateCurve(DraggablePoint::Owner* owner, BendableSegment::Owner* segmentOwner);
    // Moves everything one grid step; the net number of breakpoints that wrapped (right: positive).
    int Shift(bool left);
    // Replaces the cell [x0, x1] by a block (shape 0), a ramp up (1) or a ramp down (2) at the level, with
    // vertical steps from and back to the function's level at both ends.
    std::vector<Pair> DrawShape(float x0, float x1, float level, int shape, DraggablePoint::Owner* owner,
                                BendableSegment::Owner* segmentOwner);
    // Changes the level of the shape already drawn in the cell.
    void SetShapeLevels(float x0, float x1, float level, int shape);
    void ApplyShape(const std::vector<ShapePoint>& shape, std::vector<Pair>& pairs, DraggablePoint::Owner* owner,
                    BendableSegment::Owner* segmentOwner);
    void MirrorHorizontal();
    // Appends the curve as (x, y) pairs with y up.
    void BuildVertices(float width, float height, float margin, float maxTension, std::vector<float>& vertices) const;
    // The same tessellation over plain breakpoints (pixels, y down) in a drawable area.
    static void Tessellate(const std::vector<CurveVertex>& points, bool edgeContinuity, bool tensionMode, float width,
                           float height, float margin, float maxTension, std::vector<float>& vertices);

    std::vector<FunctionRecordEntry> ToRecord() const;
    int IndexOf(const DraggablePoint& point) const;
    float ToPixelX(float x) const { return mMargin + (mWidth - 2.0f * mMargin) * x; }
    float ToPixelY(float y) const { return mMargin + (mHeight - 2.0f * mMargin) * (1.0f - y); }

    std::vector<FunctionPoint> mPoints;
    int mPointSize = 40;
    int mHandleSize = 30;
    float mScale = 1.0f;
    bool mEdgeContinuity = true;
    bool mSnap = false;
    float mSnapDistanceX = 10.0f;
    float mSnapDistanceY = 10.0f;
    int mHorizontalGrid = 16;
    int mVerticalGrid = 1;
    bool mTensionMode = false;
    float mMaxTension = 1000.0f;
    int mLastInserted = -1;

private:
    Pair Create(int index, float x, float y, DraggablePoint::Owner* owner, BendableSegment::Owner* segmentOwner,
                float tension);
    void Relink();
    void Renumber(int from);
    int PointSide() const;
    // The straight level of the function at x between its neighbours, across the ends; at a vertical step the
    // left neighbour's level (start) or the right one's.
    float LevelAt(float x, bool start) const;
    void SetLevel(size_t index, float y);
    int HandleSide() const;
};
} // namespace JuceVelmoraLib
