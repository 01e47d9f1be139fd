/*
 * Keeps breakpoints in two coordinate systems at once, normalised 0..1 with y up and pixels with y
 * down, and derives one from the other whenever a position is set. Vector order is the order along
 * x, and the searches for an insertion place or a neighbour depend on it. Inserting follows a
 * fixed sequence: create the record, set its position, relink and renumber the list, then lay out
 * the handles, which read the positions of both segment ends. The last breakpoint's segment wraps
 * to the first one a period later. Drawing scales the stored pixel positions and samples the same
 * curve law that places the handles.
 */
#include "jucevelmoralib/src/widgets/curves/FunctionPoints.h"

#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace JuceVelmoraLib
{
namespace
{
// NaN has to be caught first: its comparisons are all false, so std::clamp would hand it back
// unchanged. It becomes 0.
float Clamp01(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Tolerates an inverted range, for which std::clamp is undefined: the upper bound is raised to the
// lower one, so Limit(5, 10, 2) gives 10. This happens when the margins are wider than the area.
// NaN passes through.
float Limit(float value, float low, float high)
{
    return std::min(std::max(value, low), std::max(low, high));
}

// Normalises the exponential in Evaluate so that it reaches exactly 1 when the tension equals the
// range; the exponent there is then range + 1.
const float kRaisedCosineScale = 1.0f / (std::exp(1.5f) - 1.0f);
} // namespace

ScreenProperty::~ScreenProperty() = default;

void ScreenProperty::SetScreenProperties(float width, float height, float margin)
{
    mWidth = width;
    mHeight = height;
    mMargin = margin;
}

// Normalised values are not limited here, so callers that need 0..1 clamp first. Without an owner
// there is no frame to map into, and the pixel fields keep their old values.
void FunctionPoint::SetNormalisedPosition(float x, float y)
{
    mX = x;
    mY = y;
    if (mOwner == nullptr)
        return;
    mPixelX = mOwner->ToPixelX(x);
    mPixelY = mOwner->ToPixelY(y);
    // Rounding a non-finite value to an integer has no defined result, so the component then stays
    // where it was.
    if (mPoint != nullptr && std::isfinite(mPixelX) && std::isfinite(mPixelY))
        mPoint->SetCentre(static_cast<int>(std::lround(mPixelX)), static_cast<int>(std::lround(mPixelY)));
}

// The inverse mapping, with y flipped. With width 220 and margin 10, x = 60 gives (60 - 10) / 200
// = 0.25. A drawable size of zero or less yields 0 instead of a division by it. The component's
// centre is truncated here, not rounded: 60.7 becomes 60.
void FunctionPoint::SetPixelPosition(float x, float y)
{
    mPixelX = x;
    mPixelY = y;
    if (mOwner != nullptr)
    {
        const float dw = mOwner->mWidth - 2.0f * mOwner->mMargin;
        const float dh = mOwner->mHeight - 2.0f * mOwner->mMargin;
        mX = dw > 0.0f ? Clamp01((x - mOwner->mMargin) / dw) : 0.0f;
        mY = dh > 0.0f ? Clamp01(1.0f - (y - mOwner->mMargin) / dh) : 0.0f;
    }
    if (mPoint != nullptr && std::isfinite(x) && std::isfinite(y))
        mPoint->SetCentre(static_cast<int>(x), static_cast<int>(y));
}

// The segment's own value wins while there is one. Otherwise mCurve is unfolded from 0..1 to a
// signed tension: with a range of 1000, 0.5 is 0 and 0.75 is 500.
float FunctionPoint::GetTension() const
{
    return mSegment != nullptr ? mSegment->GetCurve() : (2.0f * mCurve - 1.0f) * mTensionRange;
}

FunctionPoints::FunctionPoints() = default;
FunctionPoints::~FunctionPoints() = default;

// Ties the snap distances to the drawable size: width 660 with margin 10 gives 640 / 64 = 10
// pixels. Pixel positions already stored in the breakpoints are not recalculated here.
void FunctionPoints::SetScreenProperties(float width, float height, float margin)
{
    ScreenProperty::SetScreenProperties(width, height, margin);
    mSnapDistanceX = (width - 2.0f * margin) / 64.0f;
    mSnapDistanceY = (height - 2.0f * margin) / 24.0f;
}

float FunctionPoints::Evaluate(bool tensionMode, float maxTension, float x0, float y0, float x1, float y1, float x,
                               float tension)
{
    // A vertical step has no width to divide by; the start level stands for it.
    if (x0 == x1)
        return y0;
    if (!tensionMode)
        return WrapperLib::InterpolateCurve(x0, y0, x1, y1, x, tension);
    const float t = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
    // The range is a divisor below, so a zero maximum is replaced by 1.
    const float range = maxTension != 0.0f ? maxTension : 1.0f;
    float g = 0.0f;
    if (tension >= 0.0f)
    {
        const float p = (std::exp(1.5f * tension / range) - 1.0f) * range * kRaisedCosineScale + 1.0f;
        g = (1.0f - std::cos(juce::MathConstants<float>::pi * std::pow(t, p))) / 2.0f;
    }
    else
    {
        // Negative tension runs the same law backwards from the end, which makes it the point
        // reflection of the positive curve and keeps the two signs symmetric.
        const float p = (std::exp(-1.5f * tension / range) - 1.0f) * range * kRaisedCosineScale + 1.0f;
        g = 1.0f - (1.0f - std::cos(juce::MathConstants<float>::pi * std::pow(1.0f - t, p))) / 2.0f;
    }
    return (1.0f - g) * y0 + g * y1;
}

float FunctionPoints::Evaluate(float x0, float y0, float x1, float y1, float x, float tension) const
{
    return Evaluate(mTensionMode, mMaxTension, x0, y0, x1, y1, x, tension);
}

// Pulls each axis separately and only when a grid line is near enough; otherwise the coordinate
// comes back untouched. With width 660, margin 10 and 16 columns the lines are 40 pixels apart and
// the distance is 10: x = 57 goes to 50, while x = 65 is 15 away from 50 and stays.
juce::Point<float> FunctionPoints::Snap(float x, float y, bool noSnap) const
{
    if (!mSnap || noSnap)
        return {x, y};
    const float dw = mWidth - 2.0f * mMargin;
    const float dh = mHeight - 2.0f * mMargin;
    float sx = x;
    float sy = y;
    if (dw > 0.0f && mHorizontalGrid > 0)
    {
        const float g = std::round((x - mMargin) * float(mHorizontalGrid) / dw) * dw / float(mHorizontalGrid) + mMargin;
        if (std::abs(g - x) <= mSnapDistanceX)
            sx = g;
    }
    if (dh > 0.0f && mVerticalGrid > 0)
    {
        const float g = std::round((y - mMargin) * float(mVerticalGrid) / dh) * dh / float(mVerticalGrid) + mMargin;
        if (std::abs(g - y) <= mSnapDistanceY)
            sy = g;
    }
    return {sx, sy};
}

int FunctionPoints::PointSide() const
{
    return static_cast<int>(float(mPointSize) * mScale);
}

int FunctionPoints::HandleSide() const
{
    return static_cast<int>(float(mHandleSize) * mScale);
}

// Compares addresses, so the answer does not depend on the index stored in the point. Returns -1
// for a point that is not in the list.
int FunctionPoints::IndexOf(const DraggablePoint& point) const
{
    for (size_t i = 0; i < mPoints.size(); ++i)
        if (mPoints[i].mPoint.get() == &point)
            return static_cast<int>(i);
    return -1;
}

// Closes the ring: the last record points to the first, and a single record to itself. The links
// are raw pointers to heap objects, so they survive a reallocation of the vector but not the
// removal of their target, which is why removal calls this again.
void FunctionPoints::Relink()
{
    const size_t n = mPoints.size();
    for (size_t i = 0; i < n; ++i)
        mPoints[i].mNext = mPoints[(i + 1) % n].mPoint.get();
}

// Brings the index in the record and in both components back in line with the vector position.
// Callers pass k - 1, which is -1 for an insertion at the front, hence the lower limit.
void FunctionPoints::Renumber(int from)
{
    for (size_t i = size_t(std::max(from, 0)); i < mPoints.size(); ++i)
    {
        mPoints[i].mIndex = static_cast<int>(i);
        if (mPoints[i].mPoint != nullptr)
            mPoints[i].mPoint->SetIndex(static_cast<int>(i));
        if (mPoints[i].mSegment != nullptr)
            mPoints[i].mSegment->SetIndex(static_cast<int>(i));
    }
}

// Only builds and inserts the record; index must lie in 0..size. The record's positions and mCurve
// are left at their defaults, and links and later indices are stale until the caller has set and
// refreshed them.
FunctionPoints::Pair FunctionPoints::Create(int index, float x, float y, DraggablePoint::Owner* owner,
                                            BendableSegment::Owner* segmentOwner, float tension)
{
    FunctionPoint record;
    const juce::Point<int> centre(std::isfinite(x) ? static_cast<int>(x) : 0,
                                  std::isfinite(y) ? static_cast<int>(y) : 0);
    record.mPoint = std::make_unique<DraggablePoint>("Point", owner, index, centre);
    record.mPoint->setSize(PointSide(), PointSide());
    record.mSegment = std::make_unique<BendableSegment>("Segment", segmentOwner, index);
    record.mSegment->SetCurve(tension);
    record.mSegment->SetArrowsOnlyOnHover(true);
    record.mSegment->setSize(HandleSide(), HandleSide());
    record.mIndex = index;
    record.mOwner = this;
    // Taken before the move below empties the record's owning pointers. The pair owns nothing and
    // is valid until the breakpoint is removed.
    const Pair pair {record.mPoint.get(), record.mSegment.get()};
    mPoints.insert(mPoints.begin() + index, std::move(record));
    mLastInserted = index;
    return pair;
}

// The flag decides the place among breakpoints that share an x, which fixes the direction of a
// vertical step. With x values 0, 0.5, 0.5, 1, a new 0.5 goes to index 3 when afterEqual is set
// and to index 1 when it is not.
FunctionPoints::Pair FunctionPoints::InsertPoint(float x, float y, DraggablePoint::Owner* owner,
                                                 BendableSegment::Owner* segmentOwner, float tension, bool afterEqual)
{
    x = Clamp01(x);
    y = Clamp01(y);
    int k = static_cast<int>(mPoints.size());
    for (size_t i = 0; i < mPoints.size(); ++i)
        if (afterEqual ? mPoints[i].mX > x : mPoints[i].mX >= x)
        {
            k = static_cast<int>(i);
            break;
        }
    const Pair pair = Create(k, ToPixelX(x), ToPixelY(y), owner, segmentOwner, tension);
    FunctionPoint& record = mPoints[size_t(k)];
    record.SetNormalisedPosition(x, y);
    // Folds the tension into 0..1, the reverse of GetTension at a range of 1000: 500 becomes 1500
    // * 0.0005 = 0.75.
    record.mCurve = (1000.0f + tension) * (0.5f / 1000.0f);
    record.mSegment->SetCurve(tension);
    Relink();
    Renumber(k - 1);
    // The new breakpoint splits the segment of its predecessor, so that handle moves too.
    for (int i = k - 1; i <= k + 1; ++i)
        if (i >= 0 && i < static_cast<int>(mPoints.size()))
            LayoutSegmentHandle(i);
    UpdateEdgeSegments();
    return pair;
}

// Limits first and snaps afterwards, then searches by pixel position, so a new point lands behind
// those at the same pixel x. The normalised position is derived from the snapped pixels.
FunctionPoints::Pair FunctionPoints::AddPointAtPixel(float x, float y, DraggablePoint::Owner* owner,
                                                     BendableSegment::Owner* segmentOwner, bool noSnap)
{
    x = Limit(x, mMargin, mWidth - mMargin);
    y = Limit(y, mMargin, mHeight - mMargin);
    const juce::Point<float> snapped = Snap(x, y, noSnap);
    int k = static_cast<int>(mPoints.size());
    for (size_t i = 0; i < mPoints.size(); ++i)
        if (mPoints[i].mPixelX > snapped.x)
        {
            k = static_cast<int>(i);
            break;
        }
    const Pair pair = Create(k, snapped.x, snapped.y, owner, segmentOwner, 0.0f);
    mPoints[size_t(k)].SetPixelPosition(snapped.x, snapped.y);
    mPoints[size_t(k)].mCurve = 0.5f;
    Relink();
    Renumber(k - 1);
    for (int i = k - 1; i <= k + 1; ++i)
        if (i >= 0 && i < static_cast<int>(mPoints.size()))
            LayoutSegmentHandle(i);
    UpdateEdgeSegments();
    return pair;
}

// Appends the entries in the order given, without sorting, behind whatever the list already holds.
// The entries therefore need ascending x for the later searches to work.
std::vector<FunctionPoints::Pair> FunctionPoints::BuildFromData(const std::vector<FunctionRecordEntry>& entries,
                                                                DraggablePoint::Owner* owner,
                                                                BendableSegment::Owner* segmentOwner)
{
    std::vector<Pair> pairs;
    for (const FunctionRecordEntry& entry : entries)
    {
        const int index = static_cast<int>(mPoints.size());
        pairs.push_back(Create(index, ToPixelX(entry.mX), ToPixelY(entry.mY), owner, segmentOwner,
                               (2.0f * entry.mCurve - 1.0f) * 1000.0f));
        FunctionPoint& record = mPoints.back();
        record.SetNormalisedPosition(entry.mX, entry.mY);
        record.mCurve = entry.mCurve;
        record.mSegment->SetCurve((2.0f * entry.mCurve - 1.0f) * 1000.0f);
    }
    // Linking and layout wait until the whole list exists, because a handle is placed from its own
    // point and the next one.
    Relink();
    for (size_t i = 0; i < mPoints.size(); ++i)
        LayoutSegmentHandle(static_cast<int>(i));
    UpdateEdgeSegments();
    return pairs;
}

// Neighbours act as fences, so dragging cannot change the order. With edge continuity the outer
// points may move as far as the margins. Without it both fences of the first point are the left
// margin and both of the last are the right one, which pins their x and leaves y free. An unknown
// point is ignored.
void FunctionPoints::MovePoint(const DraggablePoint& point, float x, float y, bool noSnap)
{
    const int i = IndexOf(point);
    const int n = static_cast<int>(mPoints.size());
    if (i < 0)
        return;
    const juce::Point<float> s = Snap(x, y, noSnap);
    const bool last = i == n - 1;
    float left = mMargin;
    if (i > 0 && (!last || mEdgeContinuity))
        left = mPoints[size_t(i - 1)].mPixelX;
    else if (i > 0)
        left = mWidth - mMargin;
    float right = mWidth - mMargin;
    if (!last && (i > 0 || mEdgeContinuity))
        right = mPoints[size_t(i + 1)].mPixelX;
    else if (!last)
        right = mMargin;
    const float px = s.x > right ? right : (s.x < left ? left : s.x);
    const float py = Limit(s.y, mMargin, mHeight - mMargin);
    mPoints[size_t(i)].SetPixelPosition(px, py);
    // The segment arriving at the point changes as well; adding n keeps the remainder
    // non-negative, so point 0 leads to the last segment.
    LayoutSegmentHandle((i - 1 + n) % n);
    LayoutSegmentHandle(i);
}

// Without edge continuity the two outer breakpoints cannot be removed, since they hold the ends of
// the curve. Erasing destroys both components, so pointers to them from earlier pairs are dead
// afterwards.
void FunctionPoints::RemovePoint(int index)
{
    const int n = static_cast<int>(mPoints.size());
    if (index < 0 || index >= n || (!mEdgeContinuity && (index == 0 || index == n - 1)))
        return;
    mPoints.erase(mPoints.begin() + index);
    if (mPoints.empty())
    {
        mLastInserted = -1;
        return;
    }
    const int remaining = static_cast<int>(mPoints.size());
    Relink();
    Renumber(index >= remaining ? 0 : index);
    // After the erase, index names the former successor. Removing entry 4 of five leaves four, so
    // segments 3 and 4 % 4 = 0 are laid out.
    LayoutSegmentHandle((index - 1 + remaining) % remaining);
    LayoutSegmentHandle(index % remaining);
    UpdateEdgeSegments();
    if (mLastInserted >= remaining)
        mLastInserted = -1;
}

// Centres the handle on the curve halfway along the segment. For the last segment the end is the
// first point one period further right, so the middle may fall outside the area and is folded
// back. With width 220 and margin 10, a last point at 200 and a first at 60 give an end of 260 and
// a middle of 230, which becomes 30.
void FunctionPoints::LayoutSegmentHandle(int index)
{
    const int n = static_cast<int>(mPoints.size());
    if (index < 0 || index >= n)
        return;
    FunctionPoint& record = mPoints[size_t(index)];
    if (record.mSegment == nullptr)
        return;
    const float span = mWidth - 2.0f * mMargin;
    const float sx = record.mPixelX;
    const float sy = record.mPixelY;
    const FunctionPoint& next = mPoints[size_t((index + 1) % n)];
    float ex = next.mPixelX;
    const float ey = next.mPixelY;
    if (index == n - 1)
        ex = span + mPoints.front().mPixelX;
    const float t = std::clamp(record.GetTension(), -std::abs(mMaxTension), std::abs(mMaxTension));
    float mx = (sx + ex) / 2.0f;
    // Evaluated before the middle is folded back, since the curve is defined between the unfolded
    // ends. A vertical step would return its start level, so the mean height is used instead.
    const float my = sx != ex ? Evaluate(sx, sy, ex, ey, mx, t) : (sy + ey) / 2.0f;
    // A segment lying entirely at the left edge keeps its handle on the margin.
    if (sx <= mMargin + 1.0f && ex <= mMargin + 1.0f)
        mx = mMargin;
    else if (mx >= mMargin)
    {
        if (mx > std::ceil(mWidth - mMargin))
            mx -= span;
    }
    else
        mx += span;
    const float r = float(HandleSide());
    if (std::isfinite(mx) && std::isfinite(my))
        record.mSegment->setTopLeftPosition(static_cast<int>(mx - r / 2.0f), static_cast<int>(my - r / 2.0f));
    record.mSegment->repaint();
}

void FunctionPoints::UpdateEdgeSegments()
{
    const size_t n = mPoints.size();
    if (n == 0)
        return;
    // The last handle bends the wrapping segment, which needs continuity and a second point to
    // lead to.
    const bool wrapShown = mEdgeContinuity && n >= 2;
    for (size_t i = 0; i < n; ++i)
        if (mPoints[i].mSegment != nullptr)
            mPoints[i].mSegment->setVisible(i + 1 < n || wrapShown);
}

// Points at 0, 0.5 and 1 become 0, 0.25 and 0.5, followed by copies at 0.5, 0.75 and 1. Returns
// pairs for the copies only.
std::vector<FunctionPoints::Pair> FunctionPoints::DuplicateCurve(DraggablePoint::Owner* owner,
                                                                 BendableSegment::Owner* segmentOwner)
{
    std::vector<Pair> pairs;
    const size_t n = mPoints.size();
    if (n == 0)
        return pairs;
    // A snapshot is needed because the positions are halved next and the insertions then change
    // the vector itself.
    std::vector<FunctionRecordEntry> original;
    std::vector<float> tensions;
    for (FunctionPoint& record : mPoints)
    {
        original.push_back({record.mX, record.mY, record.mCurve});
        tensions.push_back(record.GetTension());
    }
    for (FunctionPoint& record : mPoints)
        record.SetNormalisedPosition(record.mX / 2.0f, record.mY);
    const float lastHalf = original.back().mX / 2.0f;
    for (size_t i = 0; i < n; ++i)
    {
        LayoutSegmentHandle(static_cast<int>(i));
        // The lower bound keeps a copy from landing before the compressed last point, and
        // inserting after equals puts the first copy behind a point that shares its x.
        pairs.push_back(InsertPoint(std::max(original[i].mX / 2.0f + 0.5f, lastHalf), original[i].mY, owner,
                                    segmentOwner, tensions[i], true));
    }
    LayoutSegmentHandle(static_cast<int>(mPoints.size()) - 1);
    UpdateEdgeSegments();
    return pairs;
}

// Has no effect without edge continuity, as points leaving one side must re-enter at the other.
int FunctionPoints::Shift(bool left)
{
    if (mPoints.empty() || !mEdgeContinuity)
        return 0;
    const int grid = mHorizontalGrid;
    // Coarse grids use a finer step: three columns shift by a sixth, fewer than three by a
    // quarter.
    const int d = grid > 3 ? grid : (grid == 3 ? 6 : 4);
    const float step = (left ? -1.0f : 1.0f) / float(d);
    int wraps = 0;
    std::vector<bool> marked(mPoints.size(), false);
    for (size_t i = 0; i < mPoints.size(); ++i)
    {
        FunctionPoint& record = mPoints[i];
        marked[i] = record.mX >= 1.0f;
        float x = record.mX + step;
        // Exactly 1 is still inside and does not wrap. With 16 columns, 0.96875 moves right to
        // 1.03125, becomes 0.03125 and counts as one wrap.
        if (x > 1.0f)
        {
            x -= 1.0f;
            ++wraps;
        }
        else if (x < 0.0f || std::isnan(x))
        {
            // NaN is replaced by 1, which also keeps the comparison used for sorting consistent.
            x = std::isnan(x) ? 1.0f : x + 1.0f;
            --wraps;
        }
        record.SetNormalisedPosition(x, record.mY);
    }
    std::vector<size_t> order(mPoints.size());
    std::iota(order.begin(), order.end(), 0);
    // Points from 1 and from 0 meet at the same x after a step; the one from 1 goes first because
    // it precedes 0 across the edge. Other ties keep their order, so vertical steps keep their
    // direction.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (mPoints[a].mX != mPoints[b].mX)
            return mPoints[a].mX < mPoints[b].mX;
        return marked[a] && !marked[b];
    });
    // Records own their components and can only be moved. The components stay at their addresses,
    // so pointers held to them remain usable.
    std::vector<FunctionPoint> sorted;
    sorted.reserve(mPoints.size());
    for (const size_t i : order)
        sorted.push_back(std::move(mPoints[i]));
    mPoints = std::move(sorted);
    Renumber(0);
    for (size_t i = 0; i < mPoints.size(); ++i)
        LayoutSegmentHandle(static_cast<int>(i));
    return wraps;
}

namespace
{
constexpr float kShapeTolerance = 1e-6f;

bool Near(float a, float b)
{
    return std::abs(a - b) <= kShapeTolerance;
}
} // namespace

// Ignores tension and interpolates linearly. With points (0.25, 0) and (0.75, 1), x = 0 has no
// left neighbour, so the last point is taken at -0.25 and the level is 0.5.
float FunctionPoints::LevelAt(float x, bool start) const
{
    const size_t n = mPoints.size();
    if (n == 0)
        return 0.0f;
    float lx = 0.0f;
    float ly = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
    int left = -1;
    for (size_t i = 0; i < n; ++i)
        if (mPoints[i].mX <= x)
            left = static_cast<int>(i);
    if (left >= 0)
    {
        lx = mPoints[size_t(left)].mX;
        ly = mPoints[size_t(left)].mY;
    }
    else
    {
        lx = mPoints.back().mX - 1.0f;
        ly = mPoints.back().mY;
    }
    const size_t right = size_t(left + 1);
    if (right < n)
    {
        rx = mPoints[right].mX;
        ry = mPoints[right].mY;
    }
    else
    {
        rx = mPoints.front().mX + 1.0f;
        ry = mPoints.front().mY;
    }
    // Points at 0 and 1 coincide across the edge when x is 1; the flag then picks the side of the
    // step.
    if (lx == rx || !std::isfinite(rx - lx))
        return start ? ly : ry;
    const float t = std::clamp((x - lx) / (rx - lx), 0.0f, 1.0f);
    const float y = ly + (ry - ly) * t;
    return std::isfinite(y) ? y : 0.0f;
}

// The index must be valid. Both segments that meet at the point change shape, so both handles are
// placed again.
void FunctionPoints::SetLevel(size_t index, float y)
{
    FunctionPoint& record = mPoints[index];
    record.SetNormalisedPosition(record.mX, y);
    const int n = static_cast<int>(mPoints.size());
    LayoutSegmentHandle(static_cast<int>(index));
    LayoutSegmentHandle((static_cast<int>(index) - 1 + n) % n);
}

// A ramp replaces one inner corner by level 0: the start for shape 1, the end for shape 2. Unknown
// shapes count as a block. Returns pairs for newly inserted points, not for reused ones.
std::vector<FunctionPoints::Pair> FunctionPoints::DrawShape(float x0, float x1, float level, int shape,
                                                            DraggablePoint::Owner* owner,
                                                            BendableSegment::Owner* segmentOwner)
{
    std::vector<Pair> pairs;
    if (shape < 0 || shape > 2)
        shape = 0;
    level = Clamp01(level);
    // One point or none has no neighbours to blend into, so the list is rebuilt from four corners,
    // keeping the old level outside the cell. The old components are destroyed.
    if (mPoints.size() <= 1)
    {
        const float e = mPoints.empty() ? 0.0f : mPoints.front().mY;
        mPoints.clear();
        mLastInserted = -1;
        const float corners[4][2] = {
            {x0, e}, {x0, shape == 1 ? 0.0f : level}, {x1, shape == 2 ? 0.0f : level}, {x1, e}};
        for (const auto& corner : corners)
            pairs.push_back(InsertPoint(corner[0], corner[1], owner, segmentOwner, 0.0f, true));
        return pairs;
    }
    // Both levels are read before anything is inserted, as the new corners would alter them.
    const float y0 = LevelAt(x0, true);
    const float y1 = LevelAt(x1, false);
    std::vector<ShapePoint> points;
    // A corner that equals the surrounding level needs no vertical step, so the exact duplicate is
    // dropped.
    const auto add = [&](float x, float y, bool end) {
        for (const ShapePoint& p : points)
            if (p.mX == x && p.mY == y)
                return;
        points.push_back({x, y, end});
    };
    // Outer points come before inner corners. Start points go in after equals and end points
    // before them, so the list reads y0, level at x0 and level, y1 at x1.
    add(x0, y0, false);
    add(x1, y1, true);
    add(x0, shape == 1 ? 0.0f : level, false);
    add(x1, shape == 2 ? 0.0f : level, true);
    ApplyShape(points, pairs, owner, segmentOwner);
    return pairs;
}

// Reuses a vertical step already present at a corner's x by changing the level of its inner point,
// so redrawing a cell does not pile up breakpoints there.
void FunctionPoints::ApplyShape(const std::vector<ShapePoint>& shape, std::vector<Pair>& pairs,
                                DraggablePoint::Owner* owner, BendableSegment::Owner* segmentOwner)
{
    for (const ShapePoint& p : shape)
    {
        const size_t n = mPoints.size();
        const auto equals = [&](size_t i) { return Near(mPoints[i].mX, p.mX) && Near(mPoints[i].mY, p.mY); };
        if (p.mEnd)
        {
            size_t r = n;
            for (size_t i = 0; i < n; ++i)
                if (mPoints[i].mX >= p.mX - kShapeTolerance)
                {
                    r = i;
                    break;
                }
            if (r < n && r + 1 < n && Near(mPoints[r].mX, p.mX) && Near(mPoints[r + 1].mX, p.mX))
            {
                SetLevel(r, p.mY);
                continue;
            }
            // An end point that already matches the last breakpoint is not doubled; the start
            // branch does the same for the first one.
            if (r < n && r == n - 1 && equals(r))
                continue;
            pairs.push_back(InsertPoint(p.mX, p.mY, owner, segmentOwner, 0.0f, false));
        }
        else
        {
            int s = -1;
            for (size_t i = 0; i < n; ++i)
                if (mPoints[i].mX <= p.mX + kShapeTolerance)
                    s = static_cast<int>(i);
            if (s == 0 && equals(0))
                continue;
            if (s > 0 && Near(mPoints[size_t(s)].mX, p.mX) && Near(mPoints[size_t(s - 1)].mX, p.mX))
            {
                SetLevel(size_t(s), p.mY);
                continue;
            }
            pairs.push_back(InsertPoint(p.mX, p.mY, owner, segmentOwner, 0.0f, true));
        }
    }
}

// Touches the last point at or before x0 and the first at or after x1, which are the inner corners
// left by drawing. A ramp's zero corner is skipped.
void FunctionPoints::SetShapeLevels(float x0, float x1, float level, int shape)
{
    const size_t n = mPoints.size();
    if (n == 0)
        return;
    level = Clamp01(level);
    if (shape != 1)
    {
        int s = -1;
        for (size_t i = 0; i < n; ++i)
            if (mPoints[i].mX <= x0 + kShapeTolerance)
                s = static_cast<int>(i);
        if (s >= 0 && size_t(s) != n - 1)
            SetLevel(size_t(s), level);
    }
    if (shape != 2)
    {
        for (size_t i = 0; i < n; ++i)
            if (mPoints[i].mX >= x1 - kShapeTolerance)
            {
                SetLevel(i, level);
                break;
            }
    }
}

// Reversing the order turns each segment round, so its tension changes sign and moves to the other
// end. For A, B, C the new order is C, B, A, and the segment from C to B takes the negated tension
// that B had.
void FunctionPoints::MirrorHorizontal()
{
    const size_t n = mPoints.size();
    if (n == 0)
        return;
    for (FunctionPoint& record : mPoints)
        record.SetNormalisedPosition(1.0f - record.mX, record.mY);
    std::reverse(mPoints.begin(), mPoints.end());
    Renumber(0);
    Relink();
    // All tensions are collected first, because each record needs its successor's old value, which
    // the loop below overwrites.
    std::vector<float> tensions;
    for (const FunctionPoint& record : mPoints)
        tensions.push_back(record.GetTension());
    const float limit = std::abs(mMaxTension);
    for (size_t k = 0; k < n; ++k)
    {
        const float t = std::clamp(-tensions[(k + 1) % n], -limit, limit);
        FunctionPoint& record = mPoints[k];
        record.mCurve = (record.mTensionRange + t) * (0.5f / record.mTensionRange);
        if (record.mSegment != nullptr)
            record.mSegment->SetCurve(t);
    }
    for (size_t i = 0; i < n; ++i)
        LayoutSegmentHandle(static_cast<int>(i));
    if (mPoints.front().mSegment != nullptr)
        mPoints.front().mSegment->setVisible(true);
    UpdateEdgeSegments();
}

// Reads mCurve rather than the segment's current value, so a bend appears here once mCurve has
// been set as well.
std::vector<FunctionRecordEntry> FunctionPoints::ToRecord() const
{
    std::vector<FunctionRecordEntry> entries;
    for (const FunctionPoint& record : mPoints)
        entries.push_back({record.mX, record.mY, record.mCurve});
    return entries;
}

// Scales the stored pixels from the current frame to the target size; a frame without a size
// counts as scale 1.
void FunctionPoints::BuildVertices(float width, float height, float margin, float maxTension,
                                   std::vector<float>& vertices) const
{
    const float sx = mWidth > 0.0f ? width / mWidth : 1.0f;
    const float sy = mHeight > 0.0f ? height / mHeight : 1.0f;
    std::vector<CurveVertex> points;
    points.reserve(mPoints.size());
    for (const FunctionPoint& record : mPoints)
        points.push_back({record.mPixelX * sx, record.mPixelY * sy, record.GetTension()});
    Tessellate(points, mEdgeContinuity, mTensionMode, width, height, margin * sx, maxTension, vertices);
}

// Discards previous vertices and writes a flat x, y sequence, with y flipped on output. Fewer than
// two points give a horizontal line, at half height when there are none.
void FunctionPoints::Tessellate(const std::vector<CurveVertex>& points, bool edgeContinuity, bool tensionMode,
                                float width, float height, float margin, float maxTension, std::vector<float>& vertices)
{
    vertices.clear();
    const float m = margin;
    const auto push = [&](float x, float y) {
        vertices.push_back(x);
        vertices.push_back(height - y);
    };
    const auto limitY = [&](float y) { return Limit(y, m, height - m); };
    const size_t n = points.size();
    if (n < 2)
    {
        const float y = n == 0 ? height / 2.0f : points.front().mY;
        push(m, y);
        push(width - m, y);
        return;
    }
    const float period = width - 2.0f * m;
    // No more than one vertex per pixel of the drawable width, whatever the positions claim.
    const auto pixelRun = [&](float from, float to) { return std::min(to - from, std::max(width, 0.0f) + 2.0f); };
    const CurveVertex& first = points.front();
    const CurveVertex& last = points.back();
    if (edgeContinuity)
    {
        // The part left of the first point belongs to the wrapping segment, so the last point is
        // placed one period back. With width 220 and margin 10, a last point at 180 moves to -20.
        const float x0 = last.mX - period;
        push(m, limitY(Evaluate(tensionMode, maxTension, x0, last.mY, first.mX, first.mY, m, last.mTension)));
        const float run = pixelRun(m, first.mX);
        for (float k = 1.0f; k < run; k += 1.0f)
            push(m + k, Evaluate(tensionMode, maxTension, x0, last.mY, first.mX, first.mY, m + k, last.mTension));
    }
    push(first.mX, first.mY);
    const float limit = std::abs(maxTension);
    for (size_t i = 0; i < n; ++i)
    {
        const CurveVertex& start = points[i];
        const bool wrap = i == n - 1;
        const float t = std::clamp(start.mTension, -limit, limit);
        float targetX = 0.0f;
        float targetY = 0.0f;
        float endX = 0.0f;
        if (!wrap)
        {
            targetX = points[i + 1].mX;
            targetY = points[i + 1].mY;
            endX = targetX;
        }
        else
        {
            // Nothing worth drawing remains when the last point is about a pixel from the right
            // margin. Otherwise the curve aims at the first point one period on but stops at the
            // margin.
            if (std::ceil(start.mX) >= std::floor(width - m - 1.0f))
                break;
            targetX = first.mX + period;
            targetY = first.mY;
            endX = width - m;
        }
        if (start.mX < 0.0f || endX < 0.0f || !std::isfinite(start.mX) || !std::isfinite(endX))
            break;
        if (!wrap && start.mX == endX)
        {
            push(endX, targetY);
            continue;
        }
        // Without tension mode a negligible tension is drawn as a straight line with two vertices.
        // The cosine law is curved even at tension 0 and has to be sampled.
        if (tensionMode || std::abs(t) >= 1e-4f)
        {
            const float run = pixelRun(start.mX, endX);
            for (float k = 1.0f; k <= run; k += 1.0f)
                push(start.mX + k,
                     limitY(Evaluate(tensionMode, maxTension, start.mX, start.mY, targetX, targetY, start.mX + k, t)));
            // Sampling advances in whole pixels from the start and may miss a fractional end, so
            // the exact breakpoint is added.
            if (!wrap)
                push(endX, targetY);
        }
        else
        {
            push(start.mX, start.mY);
            push(endX, Evaluate(tensionMode, maxTension, start.mX, start.mY, targetX, targetY, endX, t));
        }
    }
}
} // namespace JuceVelmoraLib
