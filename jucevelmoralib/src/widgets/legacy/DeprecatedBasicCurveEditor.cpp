/*
 * Edits a curve as a row of draggable point components joined by a polyline. mPoints owns the
 * points and is kept sorted by x, with each point's index equal to its slot; Renumber restores
 * this after an insertion or removal. Mouse events on a point go to PointPressed and PointMoved,
 * MovePoint confines the position between the neighbours, and UpdateCurve rebuilds the paths that
 * PaintComponent draws. Sizes scale with the ratio of the present height to mReferenceHeight, so
 * TakeReferenceSizes runs before the first points are made.
 */
#include "jucevelmoralib/src/widgets/legacy/DeprecatedBasicCurveEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace JuceVelmoraLib
{
DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor* editor, int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    SetClickOnMouseDown(true);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& e)
{
    mDragOrigin = getPosition();
    mPressed = true;
    // The editor may remove and destroy this point: nothing touches it afterwards.
    mEditor->PointPressed(mIndex, e);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The travel is measured from the press and added to the position saved in mouseDown, so
    // clamped steps do not add up. An origin of 40, pressed at 5 and now at 17, gives 52. The
    // clamp here is coarse; MovePoint applies the real limits.
    const int dx = juce::roundToInt(e.position.x - e.mouseDownPosition.x);
    const int dy = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
    const int x = std::clamp(mDragOrigin.x + dx, 0, std::max(0, mEditor->getWidth()));
    const int y = std::clamp(mDragOrigin.y + dy, 0, std::max(0, mEditor->getHeight()));
    mEditor->PointMoved(mIndex, x, y);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mPressed = false;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintComponent(juce::Graphics& g)
{
    if (mPressed)
    {
        // The "bg-image-hover" picture is used while the point is pressed, stretched to the
        // point's size. Without a valid one the normal painting runs.
        const juce::Image hover = GetImage("bg-image-hover");
        if (hover.isValid())
        {
            g.drawImage(hover, 0, 0, getWidth(), getHeight(), 0, 0, hover.getWidth(), hover.getHeight());
            return;
        }
    }
    SmartComponent::PaintComponent(g);
}

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, const CurveEditorFlags& flags)
    : SmartComponent(name), mSeqXAxisConstraint(flags.mSeqXAxisConstraint), mFirstXAxisFixed(flags.mFirstXAxisFixed),
      mLastXAxisFixed(flags.mLastXAxisFixed), mGapSize(flags.mGapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    RemoveAllPoints();
}

void DeprecatedBasicCurveEditor::RemoveAllPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

float DeprecatedBasicCurveEditor::HeightScale() const
{
    return mReferenceHeight > 0 ? float(getHeight()) / float(mReferenceHeight) : 1.0f;
}

int DeprecatedBasicCurveEditor::ScaledPointSize() const
{
    // Multiplies before dividing to keep integer precision: size 15 at height 300 with reference
    // 200 gives 22. Without a reference height the size is unscaled.
    return mReferenceHeight > 0 ? mPointSize * getHeight() / mReferenceHeight : mPointSize;
}

void DeprecatedBasicCurveEditor::Renumber()
{
    for (size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
}

int DeprecatedBasicCurveEditor::AddPoint(float u, float v)
{
    auto point = std::make_unique<DeprecatedBasicPoint>(getName().toStdString() + std::to_string(mPoints.size()), this,
                                                        0);
    const int edge = ScaledPointSize();
    point->setSize(edge, edge);
    for (const char* role : {"bg-image", "bg-image-hover"})
        if (const std::string path = GetImagePath(role); !path.empty())
            point->SetImagePath(role, path, false);
    // u and v are fractions of the room left beside the point, with v counted from the top. In a
    // width of 200 with an edge of 20, u = 0.5 gives x = 90. Nothing is clamped here; callers
    // follow with ReLayoutPoints.
    const int x = int(float(getWidth() - edge) * u);
    const int y = int(float(getHeight() - edge) * v);
    point->setTopLeftPosition(x, y);
    addAndMakeVisible(point.get());
    size_t index = 0;
    // Keeps the points sorted by x; a new point with the same x as an existing one goes after it.
    while (index < mPoints.size() && mPoints[index]->getX() <= x)
        ++index;
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(index), std::move(point));
    Renumber();
    return static_cast<int>(index);
}

void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    // The first and last points cannot be removed, so the curve keeps its two ends. Of 4 points
    // only indices 1 and 2 can go.
    if (index <= 0 || index >= GetNumPoints() - 1)
        return;
    removeChildComponent(mPoints[size_t(index)].get());
    mPoints.erase(mPoints.begin() + index);
    Renumber();
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::MovePoint(int index, int x, int y)
{
    const int n = GetNumPoints();
    if (index < 0 || index >= n)
        return;
    const int s = ScaledPointSize();
    const int right = getWidth() - s;
    // An inner point may move only between its neighbours, so dragging never changes the order:
    // with neighbours at 40 and 90, a request for 120 ends at 90. A fixed end point gets equal
    // limits and can move only vertically.
    int low = 0;
    int high = 0;
    if (index == 0)
        high = mFirstXAxisFixed ? 0 : (n > 1 ? mPoints[1]->getX() : right);
    else if (index == n - 1)
    {
        low = mLastXAxisFixed ? right : mPoints[size_t(n - 2)]->getX();
        high = right;
    }
    else
    {
        low = mPoints[size_t(index - 1)]->getX();
        high = mPoints[size_t(index + 1)]->getX();
    }
    // In this form the upper limit wins if low exceeds high, as can happen while a resized editor
    // is being laid out; std::clamp would be undefined there.
    x = std::min(std::max(x, low), high);
    y = std::min(std::max(y, 0), getHeight() - s);
    mPoints[size_t(index)]->setTopLeftPosition(x, y);
}

void DeprecatedBasicCurveEditor::ReLayoutPoints()
{
    for (int i = 0; i < GetNumPoints(); ++i)
        MovePoint(i, mPoints[size_t(i)]->getX(), mPoints[size_t(i)]->getY());
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::ResetPoints()
{
    // Only the points go: the other children are the GUI description's, owned by their records, and
    // deleting them here would free them twice.
    RemoveAllPoints();
    // Bottom left to top right: a rising straight line, since v = 1 is the bottom.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ReLayoutPoints();
}

void DeprecatedBasicCurveEditor::UpdateCurve()
{
    std::vector<juce::Point<int>> centres;
    for (const auto& point : mPoints)
        centres.push_back({point->getX() + point->getWidth() / 2, point->getY() + point->getHeight() / 2});
    const int gap = mReferenceHeight > 0 ? mGapSize * getHeight() / mReferenceHeight : mGapSize;
    // -1 stands for "no gap" when mGapSize is below 1. A gap that scales down to nothing is passed
    // as 0 and so stays distinct from it: size 4 at half the reference height gives 2. A repaint
    // follows only when the path builder returns true.
    if (BuildPolylinePaths(centres, mGapSize >= 1 ? std::max(gap, 0) : -1, getWidth(), getHeight(), mCurvePath,
                           mFillPath))
        repaint();
}

void DeprecatedBasicCurveEditor::PaintComponent(juce::Graphics& g)
{
    PaintPolylineCurve(*this, g, mCurvePath, mFillPath, GetCurrentDrawable().Foreground().GetColour(), HeightScale());
}

void DeprecatedBasicCurveEditor::LayoutChildren()
{
    // An editor loaded with no height takes its reference from its first real layout.
    if (mReferenceHeight <= 0 && getHeight() > 0)
        mReferenceHeight = getHeight();
    if (mPoints.empty())
        return;
    int edge = ScaledPointSize();
    // An even edge makes the half used for the centre in UpdateCurve exact: 15 becomes 16.
    if (edge % 2 != 0)
        ++edge;
    const int oldWidth = mStoredBounds.getWidth();
    const int oldHeight = mStoredBounds.getHeight();
    for (auto& point : mPoints)
    {
        // Positions keep their share of the old size: x = 50 in a width of 200 becomes 100 in 400.
        // mStoredBounds still holds the old bounds here and may be replaced only after the loop.
        if (oldWidth > 0 && oldHeight > 0)
            point->setTopLeftPosition(int(float(point->getX()) / float(oldWidth) * float(getWidth())),
                                      int(float(point->getY()) / float(oldHeight) * float(getHeight())));
        point->setSize(edge, edge);
    }
    mStoredBounds = getBounds();
    ReLayoutPoints();
}

void DeprecatedBasicCurveEditor::TakeReferenceSizes(int fallbackPointSize)
{
    mReferenceHeight = getHeight();
    mStoredBounds = getBounds();
    const juce::Image image = GetImage("bg-image");
    // The point size is the width of the "bg-image" picture, or the fallback when there is none.
    mPointSize = image.isValid() ? image.getWidth() : fallbackPointSize;
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    TakeReferenceSizes(kDefaultPointSize);
    ResetPoints();
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || GetNumPoints() >= BasicCurveEditor::kClickPointLimit)
        return;
    const int w = mPoints.empty() ? ScaledPointSize() : mPoints.front()->getWidth();
    const float roomX = float(getWidth() - w);
    const float roomY = float(getHeight() - w);
    // Guards the divisions below: an editor no larger than a point has no room to place one.
    if (!(roomX > 0.0f) || !(roomY > 0.0f))
        return;
    // Reverses the mapping in AddPoint so that the point is centred on the click: width 200, point
    // 20 and a click at 100 give (100 - 10) / 180 = 0.5, hence x = 90 and centre 100.
    AddPoint((float(e.x) - float(w / 2)) / roomX, (float(e.y) - float(w / 2)) / roomY);
    mModified = true;
    ReLayoutPoints();
}

void DeprecatedBasicCurveEditor::PointMoved(int index, int x, int y)
{
    if (index > GetNumPoints())
        return;
    MovePoint(index, x, y);
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index < GetNumPoints())
    {
        // This destroys the point whose mouseDown is making the call, unless it is an end point,
        // which RemovePoint leaves in place.
        RemovePoint(index);
        UpdateCurve();
    }
}
} // namespace JuceVelmoraLib
