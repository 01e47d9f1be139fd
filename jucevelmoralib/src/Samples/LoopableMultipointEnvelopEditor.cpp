/*
 * Adds a loop to the multi-point envelope editor: two pins mark the loop's start and end points,
 * or a ring marks a single end point while the loop is hidden. The loop lives twice, as the point
 * indices mLoopStart and mLoopEnd and as normalised parameter entries, and every edit has to keep
 * both in step. Model changes enter through UpdateViewFromModel and are corrected into a valid
 * order, with corrections written back; pin drags, double clicks and point insertions or removals
 * go the other way. Pins are positioned from point centres, so they must be placed again whenever
 * points, indices or the layout change.
 */
#include "jucevelmoralib/src/Samples/LoopableMultipointEnvelopEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib
{
LoopableMultipointEnvelopEditor* LoopableMultipointEnvelopEditor::Create(const rapidxml::xml_node<char>* node,
                                                                         const std::string& title,
                                                                         DeclarativeUI::SShared& context)
{
    return CreateFromAttributes<LoopableMultipointEnvelopEditor>(node, title, context);
}

// The second pin argument is the index that the pin methods take: 0 for the start, 1 for the end.
LoopableMultipointEnvelopEditor::LoopableMultipointEnvelopEditor(
    const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<std::int32_t>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds),
      mStartPin(std::make_unique<LooperPin>(name + "StartPin", 0, this)),
      mEndPin(std::make_unique<LooperPin>(name + "EndPin", 1, this))
{
}

// The pins are owned by this object's unique pointers, not by the component tree, so they leave
// the tree before they are destroyed.
LoopableMultipointEnvelopEditor::~LoopableMultipointEnvelopEditor()
{
    removeChildComponent(mStartPin.get());
    removeChildComponent(mEndPin.get());
}

// The stored index stands in when the loop entry is absent or has no controller, so an editor
// without loop parameters keeps working on its own members.
int LoopableMultipointEnvelopEditor::ReadIndex(int entry, int stored) const
{
    const auto& entries = GetEntries();
    if (entry < 0 || entry >= static_cast<int>(entries.size()) || entries[size_t(entry)].mController == nullptr)
        return stored;
    return EntryIndex(entry);
}

// Inverse of reading an index: with mMaxPoints 9, index 4 is written as 4 / 8 = 0.5. The scale
// uses the maximum, not the current number of points, so adding points does not change what a
// stored value means. Negative indices are written as 0, and a maximum of one or less avoids the
// division by zero.
void LoopableMultipointEnvelopEditor::WriteIndex(int entry, int index)
{
    SetEntry(entry, mMaxPoints > 1 ? float(std::max(index, 0)) / float(mMaxPoints - 1) : 0.0f);
}

void LoopableMultipointEnvelopEditor::InitParams(const std::vector<std::string>& paramNames,
                                                 const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    BasicMultiPointEnvelopEditor::InitParams(paramNames, node, context);
    // A loop parameter is recognised by a part of its name, and its position in paramNames becomes
    // its entry number. If several names match the same text, the last one wins.
    for (size_t i = 0; i < paramNames.size(); ++i)
    {
        const std::string& name = paramNames[i];
        if (name.find("Sustain Point") != std::string::npos)
            mLoopEndParam = static_cast<int>(i);
        else if (name.find("Loop Start") != std::string::npos)
            mLoopStartParam = static_cast<int>(i);
        else if (name.find("Display Sust Point") != std::string::npos)
            mLoopDisplayParam = static_cast<int>(i);
    }
    SetLooperPinAttributes(node, context);
}

// mPinSize is a fraction of the editor's height: at height 200 and 0.1 the pins are 20 pixels
// square. PlacePin uses the end pin's width, so sizing comes before placing.
void LoopableMultipointEnvelopEditor::SizePins()
{
    const int size = static_cast<int>(float(getHeight()) * mPinSize);
    mStartPin->setSize(size, size);
    mEndPin->setSize(size, size);
}

void LoopableMultipointEnvelopEditor::UpdateAfterChildrenLoading()
{
    BasicMultiPointEnvelopEditor::UpdateAfterChildrenLoading();
    for (auto& point : mPoints)
        if (point->GetStyle().mColour.getARGB() == kUnsetColour)
            point->SetPointColour(mActiveColour);
    SizePins();
    for (LooperPin* pin : {mStartPin.get(), mEndPin.get()})
    {
        pin->setVisible(true);
        addChildComponent(pin);
    }
    // Without a display entry the member's current flag decides. The flag is set before the end is
    // read, because LoopEndChanged treats a hidden loop differently.
    SetLoopShown(mLoopDisplayParam >= 0 ? EntryValue(mLoopDisplayParam) > 0.0f : mLoopShown);
    LoopEndChanged();
    LoopStartChanged();
    // The end's change may already have taken the start over: both pins go to their points.
    PlacePin(0);
    PlacePin(1);
}

void LoopableMultipointEnvelopEditor::LayoutChildren()
{
    BasicMultiPointEnvelopEditor::LayoutChildren();
    SizePins();
    PlacePin(0);
    PlacePin(1);
    repaint();
}

// The pins face into the loop: the start pin's left edge and the end pin's right edge lie on the
// point's centre. With a centre at 120 and a width of 16, the end pin goes to x = 104. An index
// without a point uses -1 as the centre.
void LoopableMultipointEnvelopEditor::PlacePin(int pinIndex)
{
    const int index = pinIndex == 0 ? mLoopStart : mLoopEnd;
    const DraggablePoint* point = index >= 0 && index < mNumPoints ? GetPoint(index) : nullptr;
    const int centre = point != nullptr ? point->GetCentre().x : -1;
    if (pinIndex == 0)
        mStartPin->setTopLeftPosition(centre, 0);
    else
        mEndPin->setTopLeftPosition(centre - mEndPin->getWidth(), 0);
    repaint();
}

void LoopableMultipointEnvelopEditor::UpdateViewFromModel(std::int32_t paramId)
{
    // One parameter can feed several entries. The first entry that is not a loop entry hands the
    // whole parameter to the base class, which ends the walk.
    for (const int entry : EntriesOf(paramId))
    {
        if (entry == mLoopEndParam)
            LoopEndChanged();
        else if (entry == mLoopStartParam)
            LoopStartChanged();
        else if (entry == mLoopDisplayParam)
            SetLoopShown(EntryValue(entry) > 0.0f);
        else
        {
            BasicMultiPointEnvelopEditor::UpdateViewFromModel(paramId);
            return;
        }
    }
}

// Takes a new start from the model and resolves conflicts in its favour while the end lies on a
// permitted point: without empty loops, a start of 5 against an end of 3 moves the end to 6. If
// the end is out of range, the start is set from the end instead. Each index corrected here is
// written back to its entry.
void LoopableMultipointEnvelopEditor::LoopStartChanged()
{
    const int s = ReadIndex(mLoopStartParam, mLoopStart);
    const int e = ReadIndex(mLoopEndParam, mLoopEnd);
    const int last = mNumPoints - 1;
    mLoopEnd = e;
    if (s == mLoopStart)
        return;
    const bool movable = mLoopOnLastPoint ? e <= last : e < last;
    const bool inOrder = s < e || (s == e && mSupportEmptyLoop);
    if (movable)
    {
        mLoopStart = s;
        if (!inOrder)
        {
            mLoopEnd = mSupportEmptyLoop ? s : s + 1;
            WriteIndex(mLoopEndParam, mLoopEnd);
            PlacePin(1);
        }
    }
    else
    {
        mLoopStart = mSupportEmptyLoop ? e : e - 1;
        WriteIndex(mLoopStartParam, mLoopStart);
    }
    PlacePin(0);
}

void LoopableMultipointEnvelopEditor::LoopEndChanged()
{
    const int e = ReadIndex(mLoopEndParam, mLoopEnd);
    mLoopStart = ReadIndex(mLoopStartParam, mLoopStart);
    const int last = mNumPoints - 1;
    if (!mLoopShown)
    {
        // A hidden loop still uses its end as the ringed point. With 5 points and an end of 4, the
        // end falls back to 3 and is written to the model, unless the last point is permitted.
        if (!mLoopOnLastPoint && e == last)
            SetLoopEnd(e - 1, true);
        else
            SetLoopEnd(e, false);
        return;
    }
    if (e == mLoopEnd)
        return;
    bool placed = false;
    // The end has reached or passed the start, and the newly set end wins: without empty loops,
    // start 3 and a new end of 2 give start 1.
    if (e <= mLoopStart)
    {
        if (mLoopStart >= 1 || (mLoopStart == 0 && mSupportEmptyLoop))
        {
            mLoopEnd = e;
            mLoopStart = mSupportEmptyLoop ? e : e - 1;
            WriteIndex(mLoopStartParam, mLoopStart);
            PlacePin(0);
            placed = true;
        }
        else if (!mSupportEmptyLoop)
        {
            // The start is already on the first point and cannot give way, so the end is put back
            // to the point after it.
            mLoopEnd = mLoopStart + 1;
            WriteIndex(mLoopEndParam, mLoopEnd);
            placed = true;
        }
    }
    if (!placed)
    {
        // With 6 points the highest end is 4, or 5 when mLoopOnLastPoint is set; anything above is
        // cut to that and written back.
        const bool beyond = mLoopOnLastPoint ? e > last : e >= last;
        if (beyond)
        {
            mLoopEnd = mLoopOnLastPoint ? last : last - 1;
            WriteIndex(mLoopEndParam, mLoopEnd);
            CLOG_AT("gui", LogLevel::Warning, "[MSEG] Pt ", mLoopEnd);
        }
        else
            mLoopEnd = e;
    }
    PlacePin(1);
}

// An index on the first point or above the permitted range is ignored, leaving the old end and
// ring in place. The flag notify governs only the write of the end; a start that has to move below
// the new end is always written.
void LoopableMultipointEnvelopEditor::SetLoopEnd(int index, bool notify)
{
    const int last = mNumPoints - 1;
    if (index < 1 || (mLoopOnLastPoint ? index > last : index >= last))
        return;
    if (mLoopStart >= index && mLoopStart > 0)
    {
        mLoopStart = index - 1;
        WriteIndex(mLoopStartParam, mLoopStart);
    }
    mLoopEnd = index;
    if (!mLoopShown)
        for (int i = 0; i < static_cast<int>(mPoints.size()); ++i)
            mPoints[size_t(i)]->SetRing(i == mLoopEnd);
    if (notify)
        WriteIndex(mLoopEndParam, mLoopEnd);
    repaint();
}

// Stacking order, visibility, enabling and mouse handling change together. Passing false to
// toFront brings a pin forward without taking the keyboard focus.
void LoopableMultipointEnvelopEditor::ShowPins(bool shown)
{
    for (LooperPin* pin : {mStartPin.get(), mEndPin.get()})
    {
        if (shown)
            pin->toFront(false);
        else
            pin->toBack();
        pin->setVisible(shown);
        pin->setEnabled(shown);
        pin->setInterceptsMouseClicks(shown, shown);
    }
}

// Ring and pins are alternatives: the ring comes off the end point when the pins take over and
// returns when they go. Outside status 3 neither ring nor pins are turned on here, only the flag
// is kept, and SetStatus applies it on entering that status.
void LoopableMultipointEnvelopEditor::SetLoopShown(bool shown)
{
    mLoopShown = shown;
    DraggablePoint* end = mLoopEnd >= 0 && mLoopEnd < mNumPoints ? GetPoint(mLoopEnd) : nullptr;
    if (shown)
    {
        if (end != nullptr && mStatus == 3)
            end->SetRing(false);
        PlacePin(0);
        PlacePin(1);
        if (mStatus == 3)
            ShowPins(true);
    }
    else
    {
        if (end != nullptr && mStatus == 3)
            end->SetRing(true);
        ShowPins(false);
    }
    repaint();
}

void LoopableMultipointEnvelopEditor::SetStatus(int status)
{
    BasicMultiPointEnvelopEditor::SetStatus(status);
    if (mStartPin == nullptr || mEndPin == nullptr)
        return;
    if (status == 3)
    {
        SetLoopShown(mLoopShown);
        SendLastPointPosition();
    }
    else
        ShowPins(false);
}

void LoopableMultipointEnvelopEditor::PaintOverlay(juce::Graphics& g)
{
    if (mLoopShown && mStartPin->isVisible() && mEndPin->isVisible())
        PaintLoopRegion(*mStartPin, *mEndPin, g, float(getHeight()), 0.0f);
    else
        BasicMultiPointEnvelopEditor::PaintOverlay(g);
}

// The first pin to start a drag holds it until its own EndPinDrag; a second pin cannot take over.
void LoopableMultipointEnvelopEditor::BeginPinDrag(int pinIndex)
{
    if (mDraggedPin == -1)
        mDraggedPin = pinIndex;
}

// Returns the pin that was being dragged before the call, or -1 for none, so the caller can tell
// whether its own drag ended.
int LoopableMultipointEnvelopEditor::EndPinDrag(int pinIndex)
{
    const int previous = mDraggedPin;
    if (mDraggedPin == pinIndex)
        mDraggedPin = -1;
    return previous;
}

void LoopableMultipointEnvelopEditor::PinDragged(int pinIndex, juce::Point<int> position)
{
    // A loop needs two points; with fewer there is nothing a pin could point at.
    if (pinIndex != mDraggedPin || mNumPoints < 2)
        return;
    int nearest = 0;
    int best = -1;
    for (int i = 0; i < mNumPoints; ++i)
    {
        const int distance = std::abs(mPoints[size_t(i)]->GetCentre().x - position.x);
        // The strict comparison keeps the lower index when two points are equally near or share
        // the same x.
        if (best < 0 || distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    const int current = pinIndex == 0 ? mLoopStart : mLoopEnd;
    if (nearest == current)
        return;
    if (pinIndex == 0)
    {
        // A dragged pin stops at the other one instead of pushing it: with the end on 4 and no
        // empty loops, dragging the start to point 6 leaves it on 3.
        mLoopStart = std::max(std::min(nearest, mSupportEmptyLoop ? mLoopEnd : mLoopEnd - 1), 0);
        WriteIndex(mLoopStartParam, mLoopStart);
    }
    else
    {
        const int lowest = mSupportEmptyLoop ? mLoopStart : mLoopStart + 1;
        const int highest = mLoopOnLastPoint ? mNumPoints - 1 : mNumPoints - 2;
        // The lower limit is applied before the upper one, so the range of points wins if the two
        // conflict. With 6 points and start 2, dragging the end to point 0 gives 3, and dragging
        // it to point 5 gives 4 unless the last point is permitted.
        mLoopEnd = std::max(std::min(std::max(nearest, lowest), highest), 0);
        WriteIndex(mLoopEndParam, mLoopEnd);
    }
    PlacePin(pinIndex);
    repaint();
}

// With the loop hidden, a double click chooses the ringed point; SetLoopEnd turns down the first
// point and, unless permitted, the last.
void LoopableMultipointEnvelopEditor::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (mLoopShown)
        return;
    SetLoopEnd(index, true);
    repaint();
}

void LoopableMultipointEnvelopEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i >= mNumPoints)
        return;
    BasicMultiPointEnvelopEditor::NotifyPointMoved(i);
    if (i == mLoopStart)
        PlacePin(0);
    if (i == mLoopEnd)
        PlacePin(1);
}

int LoopableMultipointEnvelopEditor::AddPoint(int x, int y, float leftTension, float rightTension, bool notify)
{
    const int r = BasicMultiPointEnvelopEditor::AddPoint(x, y, leftTension, rightTension, notify);
    const int last = mNumPoints - 1;
    if (mHasLevel && mZeroLastY && isShowing() && notify && last >= 0)
    {
        mY[size_t(last)] = 0.0f;
        SetEntry(PointEntry(last, true), 0.0f);
        UpdatePoint(last);
    }
    if (DraggablePoint* point = GetPoint(last))
        if (point->GetStyle().mColour.getARGB() == kUnsetColour)
            point->SetPointColour(mActiveColour);
    SetEditable(mStatus == 3);
    if (r >= 0 && notify)
    {
        // Points from r onwards have moved up by one, so loop indices at or above r follow their
        // points: for a loop from 2 to 4, inserting at 3 gives 2 to 5. The end goes first, which
        // keeps the start below it between the two writes. Without notify the indices stay as they
        // are, which SetNumPoints relies on.
        if (mLoopEnd >= r)
        {
            WriteIndex(mLoopEndParam, mLoopEnd + 1);
            if (mLoopShown)
            {
                ++mLoopEnd;
                PlacePin(1);
            }
            else
                SetLoopEnd(mLoopEnd + 1, false);
        }
        if (mLoopStart >= r)
        {
            ++mLoopStart;
            WriteIndex(mLoopStartParam, mLoopStart);
            PlacePin(0);
        }
    }
    return r;
}

void LoopableMultipointEnvelopEditor::RemovePoint(int i, bool notify)
{
    const int before = mNumPoints;
    BasicMultiPointEnvelopEditor::RemovePoint(i, notify);
    // The loop is adjusted only for a notified removal that really lowered the count; the base
    // class may leave the points unchanged.
    if (i <= 0 || !notify || mNumPoints == before)
        return;
    if (mLoopStart >= i)
    {
        --mLoopStart;
        WriteIndex(mLoopStartParam, mLoopStart);
        PlacePin(0);
    }
    const int e = mLoopEnd;
    if (i > e)
        return;
    // There is room to shorten the loop, or the start has just moved down too: 2 to 5 becomes 2 to
    // 4 when point 3 goes, and 2 to 3 becomes 1 to 2 when point 1 goes.
    if (e != mLoopStart + 1)
    {
        WriteIndex(mLoopEndParam, e - 1);
        if (mLoopShown)
        {
            mLoopEnd = e - 1;
            PlacePin(1);
        }
        else
            SetLoopEnd(e - 1, false);
        return;
    }
    // The loop spans one segment and its end point was removed. If points remain beyond it, the
    // next point slides into the end's index and nothing needs writing.
    if (mNumPoints != e + 1)
        return;
    // The end would now be the last point, so the shown loop steps back by one: with 4 points
    // left, 2 to 3 becomes 1 to 2.
    if (mLoopShown)
    {
        mLoopEnd = mLoopStart;
        --mLoopStart;
        PlacePin(0);
        PlacePin(1);
        WriteIndex(mLoopEndParam, mLoopEnd);
    }
    WriteIndex(mLoopStartParam, mLoopStart);
}

void LoopableMultipointEnvelopEditor::SetNumPoints(int n)
{
    // The lower bound is capped by the upper one because std::clamp requires them in order, even
    // when mMaxPoints is below mMinPoints.
    n = std::clamp(n, std::min(mMinPoints, std::max(mMaxPoints, 0)), std::max(mMaxPoints, 0));
    if (n == mNumPoints)
        return;
    if (n > mNumPoints)
    {
        // New points go in after the last one, on its centre, with straight segments.
        while (mNumPoints < n)
        {
            const DraggablePoint* last = GetPoint(mNumPoints - 1);
            const int half = last != nullptr ? last->getWidth() / 2 : 0;
            const int x = last != nullptr ? last->getX() + half : getWidth();
            const int y = last != nullptr ? last->getY() + half : getHeight() / 2;
            // A refused point ends the loop, which would otherwise never reach n.
            if (AddPoint(x, y, 0.5f, 0.5f, false) < 0)
                break;
        }
        if (mNumPoints > 0)
        {
            mX[size_t(mNumPoints - 1)] = std::clamp(GetPointX(mNumPoints - 1), 0.0f, 1.0f);
            UpdatePoint(mNumPoints - 1);
        }
    }
    else
    {
        // The last point stays and takes over its predecessor's place.
        while (mNumPoints > n && mNumPoints >= 2)
        {
            // Going from 5 points to 3, the last point first takes the height of point 3, which is
            // removed, then that of point 2, which is removed as well. The values must be copied
            // before the removal, while the predecessor still exists.
            const size_t last = size_t(mNumPoints - 1);
            mY[last] = mY[last - 1];
            if (mXRelative)
                mX[last] = mUsingRates ? 1.0f : 0.0f;
            else
                mX[last] = mX[last - 1];
            const int before = mNumPoints;
            RemovePoint(mNumPoints - 2, false);
            if (mNumPoints == before)
                break;
        }
    }
    // New points carry placeholder values. A preset sets its points before its count, so every point is then
    // shown as the model holds it.
    ReadPointsFromModel();
    // Reading the model can move points, and the pins take their positions from the point centres.
    PlacePin(0);
    PlacePin(1);
}
} // namespace JuceVelmoraLib
