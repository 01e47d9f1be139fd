/*
 * Edits a curve of points joined by bendable segments. The normalised values live in mX, mY,
 * mRandX, mRandY and mTensions, which are sized to the maximum number of points, while the child
 * components show the first mNumPoints of them. Mouse events on a child call back into the editor,
 * which changes the arrays, places the children to match, rebuilds the outline and passes values
 * on through the Send methods. Changes from the model come in the other way, through SetNumPoints
 * and ReadPointsFromModel. BuildChildren has to run first, because the other steps expect points
 * and segments to match mNumPoints.
 */
#include "jucevelmoralib/src/widgets/curves/MultiPointEnvelopeEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iostream>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// NaN needs its own test because std::clamp would hand it back unchanged. Infinities end at 0 or
// 1.
float Clamp01(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// The negated comparison also sends NaN to 0. In between the value is rounded: 0.5 gives 127.5 and
// so 128.
juce::uint8 AlphaOf(float opacity)
{
    if (!(opacity > 0.0f))
        return 0;
    return opacity >= 1.0f ? 255 : static_cast<juce::uint8>(std::lround(opacity * 255.0f));
}

// Prefers the look and feel set on the component. If that is of another type, one shared instance
// is created on first use and kept from then on.
BaseLookAndFeel& CurveLookAndFeel(juce::Component& component)
{
    if (auto* own = dynamic_cast<BaseLookAndFeel*>(&component.getLookAndFeel()))
        return *own;
    static BaseLookAndFeel* shared = new BaseLookAndFeel("curves");
    return *shared;
}
} // namespace

// ---- Listener ----

IMultiPointEnvelopeEditor::EnvelopeListener::~EnvelopeListener() = default;
// The listener's default answers: additions and moves are ignored, and a removal is allowed.
void IMultiPointEnvelopeEditor::EnvelopeListener::PointAdded(int) {}
bool IMultiPointEnvelopeEditor::EnvelopeListener::PointRemoving(int)
{
    return true;
}
void IMultiPointEnvelopeEditor::EnvelopeListener::PointMoved(DraggablePoint&, int) {}

// ---- Segment handle ----

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor,
                                                            int index)
    : SmartComponent(name), mEditor(editor), mSegmentIndex(index)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setSize(26, 38);
}

// Keeps the signed tension within the editor's limit, whatever the sign of mMaxTension. A
// non-finite value becomes 0, a straight line; without an editor the limit is 0, which gives the
// same.
void IMultiPointEnvelopeEditor::BendableSegment::SetTension(float tension)
{
    const float limit = mEditor != nullptr ? std::abs(mEditor->mMaxTension) : 0.0f;
    mTension = std::isfinite(tension) ? std::clamp(tension, -limit, limit) : 0.0f;
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mDragging = true;
    if (DeclarativeUI::IPointer* pointer = DeclarativeUI::GetGuiServices().mPointer)
        pointer->StartUnboundedMovement(e.source);
    // Later drags work with the difference to this offset, so the tension changes by the movement
    // since the last event and not by the whole distance from the press.
    mLastDragOffset = std::round(e.position.y - e.mouseDownPosition.y);
    if (mEditor != nullptr)
        mEditor->SegmentGestureStarted(mSegmentIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mEditor == nullptr)
        return;
    const float offset = std::round(e.position.y - e.mouseDownPosition.y);
    const float previous = mLastDragOffset;
    mLastDragOffset = offset;
    // 50 pixels change the exponent by 1; with Ctrl or the right button it takes 500, for fine
    // adjustment.
    const float divisor = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? 500.0f : 50.0f;
    const DraggablePoint* left = mEditor->GetPoint(mSegmentIndex);
    const DraggablePoint* right = mEditor->GetPoint(mSegmentIndex + 1);
    const int leftY = left != nullptr ? left->getY() : 0;
    const int rightY = right != nullptr ? right->getY() : 0;
    // The sign follows the slope, so that the curve bends towards the mouse on rising and on
    // falling segments. Pixel rows grow downwards, so leftY < rightY means that the curve falls.
    const float delta = leftY < rightY ? (offset - previous) / divisor : (previous - offset) / divisor;
    const float t = mTension;
    // Works on a logarithmic scale, so a strong tension changes in larger steps than a weak one.
    // From 3, a delta of -0.1 gives 4 * e^0.1 - 1, about 3.42; from 0 it gives about 0.105. In
    // both branches a positive delta lowers the tension.
    const float bent = t >= 0.0f ? std::expm1(std::log1p(t) - delta) : -std::expm1(std::log1p(-t) + delta);
    SetTension(bent);
    // The order matters: the new tension goes into mTensions first, because PositionSegment reads
    // it from there and writes it back to the segment. Placed the other way round, the old tension
    // would undo the drag.
    mEditor->UpdateTensionFromSegment(mSegmentIndex);
    mEditor->PositionSegment(mSegmentIndex);
    if (!mEditor->mSetValueOnMouseUp)
        mEditor->SendSegmentTension(mSegmentIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDragging = false;
    RestoreMousePosition(e, getScreenBounds().getCentre());
    if (mEditor == nullptr)
        return;
    // With mSetValueOnMouseUp set the drag sent nothing, so the final tension is sent here, still
    // before the gesture ends.
    if (mEditor->mSetValueOnMouseUp)
        mEditor->SendSegmentTension(mSegmentIndex);
    mEditor->SegmentGestureEnded(mSegmentIndex);
    repaint();
}

// Straightens the segment. A double click has no drag of its own to report the change, so it opens
// and closes a gesture around the same store, place and send steps.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    mTension = 0.0f;
    if (mEditor == nullptr)
        return;
    mEditor->SegmentGestureStarted(mSegmentIndex);
    mEditor->UpdateTensionFromSegment(mSegmentIndex);
    mEditor->PositionSegment(mSegmentIndex);
    mEditor->SendSegmentTension(mSegmentIndex);
    mEditor->RebuildCurvePath();
    mEditor->SegmentGestureEnded(mSegmentIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintComponent(juce::Graphics& g)
{
    if (mEditor == nullptr)
        return;
    const float w = float(getWidth());
    const float h = float(getHeight());
    // The gap between the two arrows is a fixed share of the width: a 26 by 38 handle has a gap of
    // 8 and leaves 15 for each arrow.
    const float gap = w * 0.30769232f;
    const float o = (h - gap) * 0.5f;
    juce::Path arrows;
    arrows.addTriangle(0.5f * w, 0.0f, 0.2f * w, o, 0.8f * w, o);
    arrows.addTriangle(0.2f * w, o + gap, 0.8f * w, o + gap, 0.5f * w, h);
    const juce::Colour c = mEditor->mSegmentColour;
    // Lightens each channel by shrinking its distance to 255: 0 becomes 72 and 255 stays 255. The
    // full alpha is used only while the handle is hot.
    const auto channel = [](juce::uint8 v) { return static_cast<juce::uint8>(255.0f - float(255 - v) * 0.71428573f); };
    g.setColour(juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()),
                             IsHot() ? c.getAlpha() : static_cast<juce::uint8>(128)));
    g.fillPath(arrows);
}

// ---- Editor ----

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void(int)>("PointMoved", &mPointMovedSignal);
}

// The vectors own the children, while the component base class only refers to them. They are
// therefore detached before the vectors free them.
IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    for (auto& marker : mRandMarkers)
        removeChildComponent(marker.get());
}

float IMultiPointEnvelopeEditor::GetRandX(int)
{
    return 0.0f;
}
float IMultiPointEnvelopeEditor::GetRandY(int)
{
    return 0.0f;
}
void IMultiPointEnvelopeEditor::SendRandValues(int) {}
void IMultiPointEnvelopeEditor::SendAddedPoint(int) {}
void IMultiPointEnvelopeEditor::SendRemovedPoint(int) {}
bool IMultiPointEnvelopeEditor::CanRemoveLastPoint()
{
    return false;
}
void IMultiPointEnvelopeEditor::PointGestureStarted(int) {}
void IMultiPointEnvelopeEditor::PointGestureEnded(int) {}
void IMultiPointEnvelopeEditor::SegmentGestureStarted(int) {}
void IMultiPointEnvelopeEditor::SegmentGestureEnded(int) {}

// Announces the new point first, then the new count, then the values. All values from i on are
// sent, because the insertion moved the later points up by one index. OnPointRemoved mirrors this
// for the shift down.
void IMultiPointEnvelopeEditor::OnPointAdded(int i)
{
    SendAddedPoint(i);
    SendNumPoints();
    SendValuesFrom(i);
}

void IMultiPointEnvelopeEditor::OnPointRemoved(int i)
{
    SendRemovedPoint(i);
    SendNumPoints();
    SendValuesFrom(i);
}

DraggablePoint* IMultiPointEnvelopeEditor::GetPoint(int i) const
{
    return i >= 0 && i < static_cast<int>(mPoints.size()) ? mPoints[size_t(i)].get() : nullptr;
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::GetSegment(int i) const
{
    return i >= 0 && i < static_cast<int>(mSegments.size()) ? mSegments[size_t(i)].get() : nullptr;
}

RandomnessMarker* IMultiPointEnvelopeEditor::GetRandMarker(int i) const
{
    return i >= 0 && i < static_cast<int>(mRandMarkers.size()) ? mRandMarkers[size_t(i)].get() : nullptr;
}

// Unlike GetPoint, this leaves out point 0 and returns null for it.
DraggablePoint* IMultiPointEnvelopeEditor::GetDraggedPoint(int index)
{
    return index > 0 && index < static_cast<int>(mPoints.size()) ? mPoints[size_t(index)].get() : nullptr;
}

int IMultiPointEnvelopeEditor::GetPointSize() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 64.0f);
}

int IMultiPointEnvelopeEditor::GetSegmentHandleWidth() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 26.0f);
}

int IMultiPointEnvelopeEditor::GetSegmentHandleHeight() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 38.0f);
}

// Scales a pixel row for display around the curve's zero level. With a height of 100, a scale of
// 0.5 and y = 20, the bipolar form gives 35, measured from the middle, and the other form 60,
// measured from the bottom. A negative scale turns the curve over: at -1, row 20 is shown at 80.
float IMultiPointEnvelopeEditor::DisplayY(float y) const
{
    const float h = float(getHeight());
    const float k = mScale;
    if (mBipolar)
        return (y - h / 2.0f) * k + h / 2.0f;
    return k >= 0.0f ? (y - h) * k + h : y * k + h;
}

// The level down to which the curve is filled: the middle when bipolar, otherwise the bottom edge
// or, without mFillBottom, half a point size above it.
float IMultiPointEnvelopeEditor::GetBaseLine() const
{
    const float h = float(getHeight());
    if (mBipolar)
        return h / 2.0f;
    return mFillBottom ? h : h - float(GetPointSize() / 2);
}

// Null and repeated listeners are ignored, so a listener is told once per event even if it was
// added twice.
void IMultiPointEnvelopeEditor::AddEnvelopeListener(EnvelopeListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void IMultiPointEnvelopeEditor::InitParams(const std::vector<std::string>&, const Node* node,
                                           DeclarativeUI::SShared& context)
{
    SetPointAttributes(node, context);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, constants);
    };
    mSegmentColour = AColour::GetRequiredColourAttribute("segment-color", node, style, context, "");
    mBipolarLineColour = AColour::GetOptionalColourAttribute("bipolar-line-color", node, style, context,
                                                             mSegmentColour);
    mSegmentThickness = XMLUtils::GetOptionalAttributeWithMax<float>("segment-thickness", node, style, 3.0f, constants,
                                                                     FLT_MAX);
    mAlphaMultiplier = XMLUtils::GetOptionalAttributeWithMax<float>("alpha-multiplier", node, style, 1.0f, constants,
                                                                    FLT_MAX);
    mFillAlpha *= mAlphaMultiplier;
    mMaxPoints = XMLUtils::GetRequiredAttributeWithMax<int>("max-points", node, style, constants, "", INT_MAX);
    const int places = std::max(mMaxPoints, 0);
    // The arrays get their full size here and AddPoint does not enlarge them, so mNumPoints must
    // not exceed mMaxPoints. There is one tension fewer than there are points, and 0.5 stands for
    // a straight segment.
    mX.assign(size_t(places), 0.0f);
    mY.assign(size_t(places), 0.0f);
    mRandX.assign(size_t(places), 0.0f);
    mRandY.assign(size_t(places), 0.0f);
    mTensions.assign(size_t(std::max(places - 1, 0)), 0.5f);
    mPoints.reserve(size_t(places));
    mMinPoints = XMLUtils::GetOptionalAttributeWithMax<int>("min-points", node, style, 2, constants, INT_MAX);
    mMaxTension = XMLUtils::GetOptionalAttributeWithMax<float>("max-tension", node, style, 10.0f, constants, FLT_MAX);
    mConstrainedLastPoint = flag("constrained-last-point", true);
    mDrawAlpha = flag("draw-alpha", true);
    if (mDrawAlpha)
        mPrettyAlpha = flag("pretty-alpha", false);
    mDrawGlow = flag("draw-glow", true);
    mFillBottom = flag("fill-bottom", true);
    mBipolar = flag("bipolar", false);
    if (const auto* scale = XMLUtils::FindAttribute("widgets-scale", node, style))
        mWidgetsScale = juce::String(scale->value()).getFloatValue();
    mSetValueOnMouseUp = flag("set-value-on-mouse-up", false);
    mHasLevel = !flag("without-level", false);
    mUsingRates = flag("using-rates", false);
    mInvertedRates = flag("inverted-rates", false);
    mXRelative = flag("x-relative", false);
    mForceRelativeMove = flag("force-relative-move", false);
}

// Appends at the end and takes the next free index; the editor keeps the children in index order
// and moves values between them instead of inserting components. When markers are shown, there is
// one for each point at the same index.
void IMultiPointEnvelopeEditor::MakePointChildren(int index, juce::Point<int> centre)
{
    const int size = GetPointSize();
    auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(index), this, index, centre);
    point->setSize(size, size);
    point->SetCentre(centre.x, centre.y);
    addAndMakeVisible(point.get());
    mPoints.push_back(std::move(point));
    if (mShowRandom)
    {
        auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(index), index, centre);
        marker->setSize(getWidth() / 4, getHeight() / 2);
        marker->SetCentre(centre.x, centre.y);
        marker->SetColour(mSegmentColour);
        marker->SetPointSize(size);
        addAndMakeVisible(marker.get());
        mRandMarkers.push_back(std::move(marker));
    }
}

void IMultiPointEnvelopeEditor::MakeSegmentChild(int index)
{
    auto segment = CreateSegment("Segment " + std::to_string(index), index);
    segment->setSize(GetSegmentHandleWidth(), GetSegmentHandleHeight());
    segment->SetTension(0.0f);
    addAndMakeVisible(segment.get());
    // Puts the handle behind the points, so that a point stays reachable where the two overlap.
    segment->toBack();
    mSegments.push_back(std::move(segment));
}

void IMultiPointEnvelopeEditor::BuildChildren(bool sendLastPoint)
{
    // The model may claim more points than the editor holds: never more than its maximum.
    const int n = std::clamp(std::max(GetNumPoints(), mMinPoints), 0, std::max(mMaxPoints, 0));
    // Set before the children are placed, since UpdatePoint and PositionSegment check their index
    // against it.
    mNumPoints = n;
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
    for (auto& marker : mRandMarkers)
        removeChildComponent(marker.get());
    mRandMarkers.clear();
    if (mShowRandom)
        mRandMarkers.reserve(size_t(std::max(mMaxPoints, 0)));
    for (auto& segment : mSegments)
        removeChildComponent(segment.get());
    mSegments.clear();
    mPoints.reserve(size_t(std::max(mMaxPoints, 0)));
    for (int i = 0; i < n; ++i)
    {
        MakePointChildren(i, {0, 0});
        if (mShowRandom)
            mRandMarkers.back()->SetAmounts(mRandX[size_t(i)], mRandY[size_t(i)]);
        mY[size_t(i)] = GetPointY(i);
        // A constrained last point sits at 1 whatever the model says. With sendLastPoint set, this
        // value is then reported back below.
        mX[size_t(i)] = i == n - 1 && mConstrainedLastPoint ? 1.0f : GetPointX(i);
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        MakeSegmentChild(i);
        mTensions[size_t(i)] = GetSegmentTension(i);
    }
    if (sendLastPoint && mConstrainedLastPoint && n > 0)
        SendPointValues(n - 1);
    SelectPoint(0, true);
    // Placing waits until the values are read and the children exist. The segments come last,
    // because their position is derived from the centres of both neighbouring points.
    for (int i = 0; i < n; ++i)
        UpdatePoint(i);
    for (int i = 0; i + 1 < n; ++i)
        PositionSegment(i);
}

// Brings the child of point i in line with its values, then informs the signal, the listeners and
// the marker, and rebuilds the outline. An index out of range is ignored.
void IMultiPointEnvelopeEditor::UpdatePoint(int i)
{
    if (i < 0 || i > mNumPoints - 1 || i >= static_cast<int>(mPoints.size()))
        return;
    const int y = GetPointPixelY(i);
    int x = GetPointPixelX(i);
    // Point 0 is held at the left edge and a constrained last point at the right edge, whatever
    // the computed position is.
    if (i == 0)
        x = 0;
    else if (i == mNumPoints - 1 && mConstrainedLastPoint)
        x = getWidth();
    DraggablePoint& point = *mPoints[size_t(i)];
    point.SetCentre(x, y);
    mPointMovedSignal(i);
    // Runs over a copy of the list, so that a listener may add others during the call without
    // invalidating the loop.
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(mListeners))
        listener->PointMoved(point, i);
    if (RandomnessMarker* marker = GetRandMarker(i))
    {
        marker->SetCentre(x, y);
        marker->SetAmounts(mRandX[size_t(i)], mRandY[size_t(i)]);
    }
    RebuildCurvePath();
}

void IMultiPointEnvelopeEditor::UpdatePointsFrom(int i)
{
    if (i < 0)
        return;
    for (int k = i; k < mNumPoints; ++k)
        UpdatePoint(k);
}

void IMultiPointEnvelopeEditor::UpdateSegmentsFrom(int i)
{
    if (i < 0)
        return;
    for (int k = i; k + 1 < mNumPoints; ++k)
        PositionSegment(k);
}

void IMultiPointEnvelopeEditor::PositionSegment(int i)
{
    if (i < 0 || i + 1 >= mNumPoints || i >= static_cast<int>(mSegments.size()) ||
        i + 1 >= static_cast<int>(mPoints.size()))
    {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    const DraggablePoint& left = *mPoints[size_t(i)];
    const DraggablePoint& right = *mPoints[size_t(i + 1)];
    BendableSegment& segment = *mSegments[size_t(i)];
    const float lx = float(left.GetCentre().x);
    const float rx = float(right.GetCentre().x);
    const float mid = (lx + rx) * 0.5f;
    const float ly = DisplayY(float(left.GetCentre().y));
    const float ry = DisplayY(float(right.GetCentre().y));
    // Turns the stored 0 to 1 tension into the signed one: with a maximum of 10, 0.75 gives 5 and
    // 0.5 gives 0. A tension of 0 takes the plain middle of the line.
    const float t = 2.0f * mMaxTension * mTensions[size_t(i)] - mMaxTension;
    const float centreY = t != 0.0f ? WrapperLib::InterpolateCurve(lx, ly, rx, ry, mid, t) : (ly + ry) * 0.5f;
    // Centres the handle on the curve halfway between the two points.
    segment.setTopLeftPosition(static_cast<int>(mid - float(GetSegmentHandleWidth()) * 0.5f),
                               static_cast<int>(centreY - float(segment.getHeight()) * 0.5f));
    segment.SetTension(t);
    RebuildCurvePath();
}

// Gives the index of the last point at or before x. With centres at 0, 50 and 100, x = 60 and x =
// 50 both give 1. The result is -1 before the first point and mNumPoints - 1 from the last point
// on, so callers must handle both ends.
int IMultiPointEnvelopeEditor::GetSegmentIndexAt(int x) const
{
    for (int i = 0; i < mNumPoints && i < static_cast<int>(mPoints.size()); ++i)
        if (mPoints[size_t(i)]->GetCentre().x > x)
            return i - 1;
    return mNumPoints - 1;
}

// Inserts a point after the one found at x and returns its index, or -1 when the editor is full.
// The values are shifted to make room, while the new child components are appended at the end and
// take over their places in UpdatePointsFrom.
int IMultiPointEnvelopeEditor::AddPoint(int x, int y, float leftTension, float rightTension, bool notify)
{
    if (mNumPoints >= mMaxPoints)
        return -1;
    if (!mHasLevel)
        y = getHeight() / 2;
    const int d = GetSegmentIndexAt(x);
    const int n = ++mNumPoints;
    MakePointChildren(n - 1, {x, y});
    if (n >= 2)
        MakeSegmentChild(n - 2);
    // Goes downwards so that no value is overwritten before it has been copied. Adding into
    // segment 0 of three points moves the values of 2 to 3 and of 1 to 2, and the tension of
    // segment 1 to segment 2.
    for (int k = n - 2; k >= d + 1; --k)
    {
        mX[size_t(k + 1)] = mX[size_t(k)];
        mY[size_t(k + 1)] = mY[size_t(k)];
        mRandX[size_t(k + 1)] = mRandX[size_t(k)];
        mRandY[size_t(k + 1)] = mRandY[size_t(k)];
        if (k >= 1)
            mTensions[size_t(k)] = mHasTension ? mTensions[size_t(k - 1)] : 0.5f;
    }
    const size_t added = size_t(d + 1);
    mX[added] = XFromPixel(x, d);
    mY[added] = Clamp01(YFromPixel(y));
    mRandX[added] = 0.0f;
    mRandY[added] = 0.0f;
    // With relative positions the next point's distance now counts from the new point, so the new
    // point's share is taken off: 0.5 split at 0.2 leaves 0.3. Rates count downwards from 1: next
    // to a new rate of 0.8, a rate of 0.5 becomes 0.7. Later points then keep their places.
    if (mXRelative && d + 2 < n)
    {
        if (mUsingRates)
            mX[added + 1] = Clamp01(1.0f - mX[added] + mX[added + 1]);
        else
            mX[added + 1] -= mX[added];
    }
    // The old segment is split in two. Each half gets its tension only if that segment exists,
    // which is not so on the outer side of an end point.
    if (d >= 0 && d < n - 1)
        mTensions[size_t(d)] = leftTension;
    if (d + 1 >= 0 && d + 1 < n - 1)
        mTensions[size_t(d + 1)] = rightTension;
    // Listeners hear of the insertion before the moves that follow, so they can make room at this
    // index first.
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(mListeners))
        listener->PointAdded(d + 1);
    UpdatePointsFrom(std::max(d, 0));
    UpdateSegmentsFrom(std::max(d, 0));
    if (notify)
        OnPointAdded(d + 1);
    return d + 1;
}

void IMultiPointEnvelopeEditor::RemovePoint(int i, bool notify)
{
    const int n = mNumPoints;
    // The minimum number of points is kept here. The last point is refused when it is constrained
    // or when CanRemoveLastPoint says no.
    if (n <= mMinPoints || i < 0 || i >= n)
        return;
    if (i == n - 1 && (mConstrainedLastPoint || !CanRemoveLastPoint()))
        return;
    bool allowed = true;
    // The call stands on the left of &&, so later listeners are asked even after one has refused.
    // A single refusal keeps the point.
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(mListeners))
        allowed = listener->PointRemoving(i) && allowed;
    if (!allowed)
        return;
    // The reverse of the step in AddPoint: the next point takes over the removed distance.
    // Distances of 0.2 and 0.3 become 0.5, and rates of 0.8 and 0.7 become 0.5. The last point has
    // no successor to correct.
    if (mXRelative && i < n - 1)
    {
        if (mUsingRates)
            mX[size_t(i + 1)] = Clamp01(mX[size_t(i + 1)] - (1.0f - mX[size_t(i)]));
        else
            mX[size_t(i + 1)] += mX[size_t(i)];
    }
    for (int k = i; k <= n - 2; ++k)
    {
        mX[size_t(k)] = mX[size_t(k + 1)];
        mY[size_t(k)] = mY[size_t(k + 1)];
        mRandX[size_t(k)] = mRandX[size_t(k + 1)];
        mRandY[size_t(k)] = mRandY[size_t(k + 1)];
    }
    // Drops the tension to the right of the removed point and keeps the one to its left for the
    // joined segment. With tensions A, B and C, removing point 1 leaves A and C.
    for (int k = i; k <= n - 3; ++k)
        mTensions[size_t(k)] = mTensions[size_t(k + 1)];
    // The last children go, not those at index i: the remaining ones keep their indices and are
    // moved to the shifted values below.
    removeChildComponent(mPoints.back().get());
    mPoints.pop_back();
    if (!mSegments.empty())
    {
        removeChildComponent(mSegments.back().get());
        mSegments.pop_back();
    }
    if (!mRandMarkers.empty())
    {
        removeChildComponent(mRandMarkers.back().get());
        mRandMarkers.pop_back();
    }
    mNumPoints = n - 1;
    if (mSelectedPoint >= mNumPoints)
        mSelectedPoint = std::max(mNumPoints - 1, 0);
    UpdatePointsFrom(std::max(i - 1, 0));
    UpdateSegmentsFrom(std::max(i - 1, 0));
    // Selects the left neighbour. For i = 0 the index is -1, which SelectPoint ignores, so the
    // selection stays.
    SelectPoint(i - 1, true);
    if (notify)
        OnPointRemoved(i);
}

// Limits x to the room the point has. Its left neighbour is the lower bound, while the upper bound
// depends on whether later points are pushed along. Point 0 stays at 0.
int IMultiPointEnvelopeEditor::ConstrainPointX(int i, int x, bool push)
{
    if (i <= 0)
        return 0;
    const int w = getWidth();
    const int last = mNumPoints - 1;
    const auto centreX = [this](int k) { return mPoints[size_t(k)]->GetCentre().x; };
    // For a pushing move with relative positions the point may go right until the last point meets
    // the edge: at 40, with the last at 90 and a width of 100, the limit is 50. Without pushing,
    // the next point is the limit.
    int right = w;
    if (i == last)
    {
        if (mConstrainedLastPoint)
            return w;
    }
    else if (push && mXRelative)
        right = centreX(i) + w - centreX(last);
    else if (push)
        right = centreX(last) >= w ? centreX(i + 1) : w;
    else
        right = centreX(i + 1);
    const int left = centreX(i - 1);
    return std::min(std::max(x, left), right);
}

int IMultiPointEnvelopeEditor::ConstrainPointY(int, int y)
{
    return y;
}

// Moves one point and, with shift or mForceRelativeMove, the later ones with it. The x position is
// limited in pixels, stored as a value and then used to place the child. sendValues governs the
// report of point i itself.
void IMultiPointEnvelopeEditor::MovePoint(int x, int y, int i, bool sendValues, bool shift)
{
    if (i < 0 || i >= mNumPoints || i >= static_cast<int>(mPoints.size()))
        return;
    const bool relative = mForceRelativeMove || shift;
    bool push = relative;
    // Pushing needs room to the right, so with absolute positions it is ruled out when rates are
    // used or the last point is fixed.
    if (!mXRelative && (mUsingRates || mConstrainedLastPoint))
        push = false;
    const int constrained = ConstrainPointX(i, x, push);
    const float old = mX[size_t(i)];
    float moved = XFromPixel(constrained, i - 1);
    const float delta = moved - old;
    // Absolute positions must not fall below the previous point's, even by the rounding between
    // pixels and values.
    if (!mUsingRates && !mXRelative && i > 0)
        moved = std::max(moved, mX[size_t(i - 1)]);
    mX[size_t(i)] = moved;
    const int last = mNumPoints - 1;
    // Moving a single point must not move the ones after it, so the next distance gives up what
    // this one gained: 0.3 and 0.4 become 0.4 and 0.3 for a move of 0.1.
    if (!relative && mXRelative && i < last)
    {
        mX[size_t(i + 1)] -= delta;
        SendPointValues(i + 1);
    }
    const int cy = ConstrainPointY(i, y);
    mY[size_t(i)] = mHasLevel ? Clamp01(YFromPixel(cy)) : 0.5f;
    UpdatePoint(i);
    NotifyPointMoved(i);
    if (relative)
    {
        // Relative positions carry the later points along by themselves: just the value of point i
        // has changed, so just that one is sent, while the children from i on are placed again.
        if (mXRelative)
        {
            UpdatePointsFrom(i);
            UpdateSegmentsFrom(i);
            for (int k = i; k <= last; ++k)
                NotifyPointMoved(k);
            if (sendValues)
                SendPointValues(i);
            return;
        }
        // Absolute positions have to be shifted one by one. This is skipped when point i rests on
        // its left neighbour, so pressing against it does not pull the later points along.
        if (!mUsingRates && !mConstrainedLastPoint && i > 0 &&
            mPoints[size_t(i)]->GetCentre().x > mPoints[size_t(i - 1)]->GetCentre().x)
        {
            for (int j = i + 1; j <= last; ++j)
            {
                const float low = mX[size_t(j - 1)];
                // Keeps the order and the upper end of 1. Moving a point from 0.2 to 0.4 takes
                // followers at 0.5 and 0.9 to 0.7 and, clamped, to 1.
                mX[size_t(j)] = std::min(std::max(mX[size_t(j)] + delta, low), std::max(low, 1.0f));
                SendPointValues(j);
                NotifyPointMoved(j);
            }
            UpdatePointsFrom(i);
            UpdateSegmentsFrom(i);
        }
    }
    if (sendValues)
        SendPointValues(i);
}

void IMultiPointEnvelopeEditor::SetBipolar(bool bipolar)
{
    if (bipolar == mBipolar)
        return;
    mBipolar = bipolar;
    RebuildCurvePath();
}

// Follows a changed count in the model. Points are added or removed without notification, because
// the model already knows, and then read afresh.
void IMultiPointEnvelopeEditor::SetNumPoints(int n)
{
    // The lower bound is capped by the maximum, as std::clamp needs its bounds in order even when
    // min-points exceeds max-points.
    n = std::clamp(n, std::min(mMinPoints, std::max(mMaxPoints, 0)), std::max(mMaxPoints, 0));
    if (n == mNumPoints)
        return;
    const int half = GetPointSize() / 2;
    const float w = float(getWidth());
    const float span = float(getHeight() - 2 * half);
    if (n > mNumPoints)
    {
        float left = mNumPoints > 0 ? GetSegmentTension(mNumPoints - 1) : 0.5f;
        for (int t = mNumPoints; t < n; ++t)
        {
            const float right = t < static_cast<int>(mTensions.size()) ? GetSegmentTension(t) : 0.5f;
            const int x = static_cast<int>(w * GetPointX(t));
            // Level 1 lies half a point size below the top and level 0 the same distance above the
            // bottom. With a height of 264 and a point size of 64, level 0.25 gives 0.75 * 200 +
            // 32 = 182.
            const int y = static_cast<int>((1.0f - GetPointY(t)) * span + float(half));
            AddPoint(x, y, left, right, false);
            left = right;
        }
    }
    else
    {
        // Removes the last but one point each time, since the last may be protected. It does not
        // matter whose values go, because the model's values replace the rest afterwards.
        const int removals = mNumPoints - n;
        for (int r = 0; r < removals; ++r)
            RemovePoint(mNumPoints - 2, false);
    }
    ReadPointsFromModel();
}

// Overwrites the arrays with the model's values and sends nothing back. It needs one point child
// for each of the mNumPoints points.
void IMultiPointEnvelopeEditor::ReadPointsFromModel()
{
    const int half = GetPointSize() / 2;
    const float w = float(getWidth());
    const float span = float(getHeight() - 2 * half);
    for (int k = 0; k < mNumPoints; ++k)
    {
        mX[size_t(k)] = GetPointX(k);
        mY[size_t(k)] = GetPointY(k);
        mRandX[size_t(k)] = GetRandX(k);
        mRandY[size_t(k)] = GetRandY(k);
        mPoints[size_t(k)]->SetCentre(static_cast<int>(w * mX[size_t(k)]),
                                      static_cast<int>((1.0f - mY[size_t(k)]) * span + float(half)));
    }
    for (int k = 0; k + 1 < mNumPoints && k < static_cast<int>(mSegments.size()); ++k)
    {
        mTensions[size_t(k)] = GetSegmentTension(k);
        mSegments[size_t(k)]->SetTension(2.0f * mMaxTension * mTensions[size_t(k)] - mMaxTension);
    }
    // A second pass, once the new centres and tensions are set, so that the outline rebuilt in
    // UpdatePoint does not run through the old ones.
    for (int k = 0; k < mNumPoints; ++k)
        UpdatePoint(k);
    UpdateSegmentsFrom(0);
}

// Clears the old selection before setting the new one, so that selecting the same point again
// leaves it selected. An index out of range changes nothing.
void IMultiPointEnvelopeEditor::SelectPoint(int i, bool)
{
    if (i < 0 || i >= mNumPoints || i >= static_cast<int>(mPoints.size()))
        return;
    if (DraggablePoint* previous = GetPoint(mSelectedPoint))
        previous->SetSelected(false);
    if (RandomnessMarker* previous = GetRandMarker(mSelectedPoint))
        previous->SetSelected(false);
    mPoints[size_t(i)]->SetSelected(true);
    if (RandomnessMarker* marker = GetRandMarker(i))
        marker->SetSelected(true);
    mSelectedPoint = i;
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
IMultiPointEnvelopeEditor::CreateSegment(const std::string& name, int i)
{
    return std::make_unique<BendableSegment>(name, this, i);
}

// The inverse of the conversion in PositionSegment: with a maximum of 10, a tension of 5 is stored
// as 0.75. A maximum of 0 would divide by zero and stores 0 instead.
void IMultiPointEnvelopeEditor::UpdateTensionFromSegment(int i)
{
    const BendableSegment* segment = GetSegment(i);
    if (segment == nullptr || i >= static_cast<int>(mTensions.size()))
        return;
    mTensions[size_t(i)] = mMaxTension == 0.0f ? 0.0f : (segment->GetTension() + mMaxTension) / (2.0f * mMaxTension);
}

void IMultiPointEnvelopeEditor::NotifyPointMoved(int i)
{
    mPointMovedSignal(i);
}

// Also sends the tension of the segment that ends at point i, because adding or removing a point
// changes the segment on its left too. The last point follows after the loop, since no segment
// starts there.
void IMultiPointEnvelopeEditor::SendValuesFrom(int i)
{
    if (mNumPoints < 1)
        return;
    if (i > 0)
        SendSegmentTension(i - 1);
    for (int k = std::max(i, 0); k <= mNumPoints - 2; ++k)
    {
        SendPointValues(k);
        SendSegmentTension(k);
        SendRandValues(k);
    }
    SendPointValues(mNumPoints - 1);
    SendRandValues(mNumPoints - 1);
}

// Draws the outline from the centres of the children, so they must be placed first. The path stays
// open; PaintComponent closes it for the fill.
void IMultiPointEnvelopeEditor::RebuildCurvePath()
{
    if (mNumPoints < 1 || mPoints.empty())
        return;
    const float base = GetBaseLine();
    const auto centre = [this](int k) { return mPoints[size_t(k)]->GetCentre(); };
    juce::Path path;
    const float firstY = DisplayY(float(centre(0).y));
    path.startNewSubPath(-5.0f, base);
    path.lineTo(-5.0f, firstY);
    path.lineTo(float(centre(0).x), firstY);
    const int count = std::min(mNumPoints, static_cast<int>(mPoints.size()));
    for (int i = 0; i + 1 < count; ++i)
    {
        const float t = std::clamp(2.0f * mMaxTension * mTensions[size_t(i)] - mMaxTension, -std::abs(mMaxTension),
                                   std::abs(mMaxTension));
        const int h = centre(i).x;
        const int right = centre(i + 1).x;
        if (h < 0 || right < 0)
            break;
        const float d = DisplayY(float(centre(i).y));
        const float j = DisplayY(float(centre(i + 1).y));
        // A bent segment gets one vertex per pixel column, while a nearly straight or vertical one
        // needs just its end point.
        if (h != right && std::abs(t) >= 0.0001f)
            for (int k = h; k < right; ++k)
                path.lineTo(float(k + 1), WrapperLib::InterpolateCurve(float(h), d, float(right), j, float(k), t));
        path.lineTo(float(right), j);
    }
    const float lastY = DisplayY(float(centre(count - 1).y));
    path.lineTo(float(getWidth()) + 5.0f, lastY);
    path.lineTo(float(getWidth()) + 5.0f, base);
    // This runs after each single point or segment update, so an unchanged outline ends here
    // without asking for a repaint.
    if (path == mCurvePath)
        return;
    mCurvePath = path;
    ++mCurveRepaints;
    repaint();
}

// Cuts the outline down to the columns from left to right and gives it the same form as the full
// one, with both ends on the base line, so it can be stroked and closed in the same way.
juce::Path IMultiPointEnvelopeEditor::ReducedCurvePath(const juce::Path& outline, float left, float right, float base)
{
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it(outline); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            vertices.emplace_back(it.x1, it.y1);
    juce::Path reduced;
    // The negated comparison also catches NaN bounds. The result is then an empty path.
    if (vertices.empty() || !(left <= right))
        return reduced;
    // The pieces of the outline's lines inside the columns.
    std::vector<juce::Point<float>> kept;
    for (size_t i = 1; i < vertices.size(); ++i)
    {
        const juce::Point<float> q = vertices[i - 1];
        const juce::Point<float> p = vertices[i];
        float t0 = 0.0f;
        float t1 = 1.0f;
        // A vertical line has no slope to divide by, so it is kept whole or left out.
        if (q.x == p.x)
        {
            if (q.x < left || q.x > right)
                continue;
        }
        else
        {
            // The parts of the line at which it crosses the two bounds. A line from (0, 10) to
            // (10, 20) with bounds 4 and 6 gives 0.4 and 0.6, so the piece from (4, 14) to (6,
            // 16). The minimum and maximum below allow for lines that run to the left.
            const float tl = (left - q.x) / (p.x - q.x);
            const float tr = (right - q.x) / (p.x - q.x);
            t0 = std::max(0.0f, std::min(tl, tr));
            t1 = std::min(1.0f, std::max(tl, tr));
            if (t0 > t1)
                continue;
        }
        const juce::Point<float> from = q + (p - q) * t0;
        const juce::Point<float> to = q + (p - q) * t1;
        // Joined lines share an end point, which is added only once.
        if (kept.empty() || kept.back() != from)
            kept.push_back(from);
        kept.push_back(to);
    }
    if (kept.empty())
    {
        // No line reaches the columns: the level of the nearest end holds across them.
        const juce::Point<float> end = vertices.front().x > right ? vertices.front() : vertices.back();
        kept = {{left, end.y}, {right, end.y}};
    }
    reduced.startNewSubPath(left - 5.0f, base);
    reduced.lineTo(left - 5.0f, kept.front().y);
    for (const juce::Point<float> p : kept)
        reduced.lineTo(p);
    reduced.lineTo(right + 5.0f, kept.back().y);
    reduced.lineTo(right + 5.0f, base);
    return reduced;
}

// Hides and disables the handles, while the curve itself is still drawn. mouseDown checks
// mEditable as well, so no points can be added then.
void IMultiPointEnvelopeEditor::SetEditable(bool editable)
{
    mEditable = editable;
    for (auto& point : mPoints)
    {
        point->setEnabled(editable);
        point->setVisible(editable);
    }
    for (auto& segment : mSegments)
    {
        segment->setEnabled(editable);
        segment->setVisible(editable);
    }
    for (auto& marker : mRandMarkers)
    {
        marker->setEnabled(editable);
        marker->setVisible(editable);
    }
}

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time is the reference by which PaintComponent scales the line thickness.
    mInitialHeight = getHeight();
    BuildChildren(false);
}

void IMultiPointEnvelopeEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // Before BuildChildren there is nothing to place.
    if (mPoints.empty())
        return;
    // The sizes are set first, because the positions that follow are worked out for the new size.
    const int size = GetPointSize();
    for (auto& point : mPoints)
        point->setSize(size, size);
    for (auto& segment : mSegments)
        segment->setSize(GetSegmentHandleWidth(), GetSegmentHandleHeight());
    for (auto& marker : mRandMarkers)
    {
        marker->setSize(getWidth() / 4, getHeight() / 2);
        marker->SetPointSize(size);
    }
    for (int k = 0; k < mNumPoints; ++k)
        UpdatePoint(k);
    UpdateSegmentsFrom(0);
}

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    SmartComponent::mouseDown(e);
    if (!mEditable || !e.mods.isLeftButtonDown() || mNumPoints >= mMaxPoints)
        return;
    const int x = e.getPosition().x;
    const int d = GetSegmentIndexAt(x);
    // The left part of the split segment keeps its tension and the right part starts straight.
    // Outside the segments 0.5 is used.
    const float left = d >= 0 && d < mNumPoints - 1 && d < static_cast<int>(mTensions.size()) ? mTensions[size_t(d)]
                                                                                              : 0.5f;
    mDraggedPoint = AddPoint(x, e.getPosition().y, left, 0.5f, true);
    SelectPoint(mDraggedPoint, true);
    // The press went to the editor, and JUCE keeps sending the drag and the release there too.
    // They are passed on to the new point in its own coordinates, so that it can be dragged at
    // once.
    if (DraggablePoint* point = GetPoint(mDraggedPoint))
        point->mouseDown(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    SmartComponent::mouseDrag(e);
    if (DraggablePoint* point = GetPoint(mDraggedPoint))
        point->mouseDrag(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    // A press that reached a point is always released, so its gesture closes even when disabled meanwhile.
    DraggablePoint* point = GetPoint(mDraggedPoint);
    // Cleared before anything else is called, so that a later drag cannot reach a point of an
    // ended press.
    mDraggedPoint = -1;
    if (!IsEnabledForMouse())
    {
        if (point != nullptr)
            PointGestureEnded(point->GetIndex());
        return;
    }
    SmartComponent::mouseUp(e);
    if (point != nullptr)
    {
        if (mEditable)
            point->mouseUp(e.getEventRelativeTo(point));
        else
            PointGestureEnded(point->GetIndex());
    }
    else
        PointGestureEnded(-1);
}

void IMultiPointEnvelopeEditor::PointDragged(DraggablePoint&, int index, juce::Point<int> position,
                                             const juce::MouseEvent& e)
{
    // Values are sent during the drag unless they are to wait for the release, when PointMouseUp
    // sends them.
    MovePoint(position.x, position.y, index, !mSetValueOnMouseUp, e.mods.isShiftDown());
    SetLastMouseDrag(GetPointPixelX(index), index, e);
    NotifyListeners([this, &e](DeclarativeUI::ISmartComponentListener& listener) { listener.onMouseDrag(this, e); });
}

void IMultiPointEnvelopeEditor::PointMouseUp(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<juce::Component> self(this);
    if (mSetValueOnMouseUp)
        SendPointValues(index);
    // The removal comes after the values are sent and before the gesture ends, so it belongs to
    // the same gesture.
    if (mPendingRemoval)
    {
        mPendingRemoval = false;
        RemovePoint(index, true);
    }
    PointGestureEnded(index);
    // Ending the gesture may lead to the deletion of this editor, hence the check before its
    // listeners are told.
    if (self != nullptr)
        NotifyListeners([this, &e](DeclarativeUI::ISmartComponentListener& listener) { listener.onMouseUp(this, e); });
}

void IMultiPointEnvelopeEditor::PointMouseDown(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Makes the pressed point the one that PointMouseExit restores, so it stays selected after the
    // mouse has left it.
    mRememberedSelection = index;
    // A right press just marks the point; PointMouseUp removes it. Point 0 cannot be marked.
    if (e.mods.isRightButtonDown() && index > 0 && index < mNumPoints)
        mPendingRemoval = true;
    PointGestureStarted(index);
}

void IMultiPointEnvelopeEditor::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mNumPoints)
        return;
    // Resets to the neutral level: the middle for a bipolar curve or one without levels, otherwise
    // the bottom.
    mY[size_t(index)] = mBipolar || !mHasLevel ? 0.5f : 0.0f;
    PointGestureStarted(index);
    SendPointValues(index);
    PointGestureEnded(index);
    UpdatePoint(index);
    NotifyPointMoved(index);
}

// Hovering selects for the time being and remembers the earlier selection. If that point is gone
// by the time the mouse leaves, SelectPoint ignores the index.
void IMultiPointEnvelopeEditor::PointMouseEnter(DraggablePoint&, int index, const juce::MouseEvent&)
{
    mRememberedSelection = mSelectedPoint;
    SelectPoint(index, true);
}

void IMultiPointEnvelopeEditor::PointMouseExit(DraggablePoint&, int, const juce::MouseEvent&)
{
    SelectPoint(mRememberedSelection, true);
}

void IMultiPointEnvelopeEditor::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mNumPoints < 1)
        return;
    const float w = float(getWidth());
    const float h = float(getHeight());
    if (mBipolar)
    {
        g.setColour(mPrettyAlpha ? BorderStroke().GetColour().withAlpha(static_cast<juce::uint8>(51))
                                 : mBipolarLineColour);
        g.fillRect(juce::Rectangle<float>(0.0f, std::floor(h / 2.0f), w, 1.0f));
    }
    // Line and glow grow with the editor: loaded at height 200 and now 300 high, a thickness of 3
    // becomes 4.5 and the glow 36.
    const float r = mInitialHeight > 0 ? h / float(mInitialHeight) : 1.0f;
    const float thickness = mSegmentThickness * r;
    const float glow = float(static_cast<int>(mSegmentThickness * 8.0f * r));
    // A partial repaint draws only the columns it shows.
    const float pad = std::ceil(mDrawGlow ? glow : thickness);
    const juce::Rectangle<float> area = g.getClipBounds().toFloat().expanded(pad);
    juce::Path reduced;
    const bool whole = area.contains(mCurvePath.getBounds());
    if (!whole)
        reduced = ReducedCurvePath(mCurvePath, area.getX(), area.getRight(), GetBaseLine());
    const juce::Path& curve = whole ? mCurvePath : reduced;
    if (mDrawGlow)
        CurveLookAndFeel(*this).StrokePathWithShadow(g, curve, thickness, glow, mSegmentColour);
    else
    {
        g.setColour(mSegmentColour);
        g.strokePath(curve, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (mDrawAlpha)
    {
        const juce::Colour fill = mSegmentColour.withAlpha(AlphaOf(mFillAlpha));
        if (mPrettyAlpha)
        {
            juce::ColourGradient gradient(fill, 0.0f, 0.0f, fill.withAlpha(0.0f), 0.0f, mBipolar ? h : h * 0.9f, false);
            if (mBipolar)
            {
                // The bipolar fill is strongest at the top and bottom and fades out at the middle,
                // where its base line lies. The other form fades out at nine tenths of the height.
                gradient = juce::ColourGradient(fill, 0.0f, 0.0f, fill, 0.0f, h, false);
                gradient.addColour(0.5, fill.withAlpha(0.0f));
            }
            g.setGradientFill(gradient);
        }
        else
            g.setColour(fill);
        // Closing a copy joins both ends along the base line, which gives the area to fill without
        // adding that line to the stroked curve.
        juce::Path fillArea(curve);
        fillArea.closeSubPath();
        g.fillPath(fillArea);
    }
}
} // namespace JuceVelmoraLib
