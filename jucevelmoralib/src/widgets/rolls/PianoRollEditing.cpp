// The roll's pointer and key handling: cells under the pointer, the hover mode that decides what a drag does,
// and the press, drag and release that turn into note operations.

#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
// Maps a pixel to a row and step by scaling into the grid and truncating: on a 320 pixel wide roll
// with 16 steps, x = 50 gives 2.5, so step 2. Positions outside are clamped to the border. The far
// border itself is included, so x equal to the width yields a step equal to mSteps, one past the
// last; callers that need a real cell limit the result themselves.
PianoRollCell PianoRoll::CellAt(float x, float y) const
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    if (mRows == 0 || mSteps == 0 || W <= 0.0f || H <= 0.0f)
        return {};
    x = std::clamp(x, 0.0f, W);
    y = std::clamp(y, 0.0f, H);
    return {static_cast<int>(y / H * static_cast<float>(mRows)), static_cast<int>(x / W * static_cast<float>(mSteps))};
}

// Float counterpart of CellAt for half-step work. With mHalfSteps on, the position is cut to
// multiples of 0.5: x = 50 on 320 pixels and 16 steps gives trunc(5.0) * 0.5 = 2.5, otherwise 2. A
// grid or component of no size gives a negative row, which mouseDown tests before it uses the
// pair.
std::pair<float, float> PianoRoll::PositionAt(float x, float y) const
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    if (mRows == 0 || mSteps == 0 || W <= 0.0f || H <= 0.0f)
        return {-1.0f, -1.0f};
    x = std::clamp(x, 0.0f, W);
    y = std::clamp(y, 0.0f, H);
    const float row = std::trunc(y / H * static_cast<float>(mRows));
    const float S = static_cast<float>(mSteps);
    const float position = mHalfSteps ? std::trunc(S * x / W * 2.0f) * 0.5f : std::trunc(x / W * S);
    return {row, position};
}

// The edge modes fall back to the normal cursor while resizing is off, so the cursor doesn't offer
// a drag that mouseDrag and mouseUp would ignore.
juce::MouseCursor PianoRoll::CursorFor(int mode) const
{
    switch (mode)
    {
    case kStartEdge:
        return mEnableNotesResizing ? juce::MouseCursor::LeftEdgeResizeCursor : juce::MouseCursor::NormalCursor;
    case kEndEdge:
        return mEnableNotesResizing ? juce::MouseCursor::RightEdgeResizeCursor : juce::MouseCursor::NormalCursor;
    case kMove: return juce::MouseCursor::UpDownLeftRightResizeCursor;
    case kTrackLengthDrag: return juce::MouseCursor::LeftRightResizeCursor;
    case kParam1Drag:
    case kParam2Drag: return juce::MouseCursor::UpDownResizeCursor;
    default: return juce::MouseCursor::NormalCursor;
    }
}

// Chooses what a following drag will do. The tests run in order of priority, and the first match
// wins: track-length marker, empty cell, parameter drags when step editing is off, note edges, the
// strip along a note's top, and last the note body as a move. Reordering them changes which zone
// wins where they overlap.
void PianoRoll::UpdateHoverMode(float x, float y, bool shift)
{
    if (mRows == 0 || mSteps == 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float cw = W / static_cast<float>(mSteps);
    const float rh = H / static_cast<float>(mRows);
    const PianoRollCell cell = CellAt(x, y);
    int s0 = FindNoteStart(cell.row, cell.step);
    if (mHalfSteps)
    {
        const auto [row, position] = PositionAt(x, y);
        // In half-step mode two notes can be told apart within one step, so the search uses the
        // finer position and replaces the result found by whole cell.
        s0 = FindNoteStartAtPosition(row, position);
    }
    // Over a note the hovered cell is the note's start, not the cell under the pointer. Moving
    // along one long note therefore leaves mHoveredCell unchanged, which mouseMove relies on to
    // report a note once.
    mHoveredCell = s0 >= 0 ? PianoRollCell {cell.row, s0} : cell;
    // The row is checked against the vector because CellAt can return one row past the last at the
    // bottom border.
    if (HasRole(kTrackLength) && cell.row >= 0 && static_cast<size_t>(cell.row) < mTrackLengths.size())
    {
        const float L = mTrackLengths[static_cast<size_t>(cell.row)];
        // The grab zone reaches a third of a step to either side of the marker. With a length of 8
        // and 30 pixel steps it spans 230 to 250, both ends excluded.
        if (L * cw - cw / 3.0f < x && x < (L + 1.0f / 3.0f) * cw)
        {
            mMode = kTrackLengthDrag;
            return;
        }
    }
    if (s0 < 0)
    {
        // A rectangle selection in progress keeps its mode over empty cells.
        if (mMode != kRectangle)
            mMode = kNone;
        return;
    }
    // With step editing off, notes can't be moved or resized here. A parameter drag is then
    // offered over the note's whole height, not just its top strip.
    if (!mEnableStepEdit)
    {
        if (!mEnableDragTopStep)
            mMode = kNone;
        else if (Param2Bound() && shift)
            mMode = kParam2Drag;
        else if (Param1Bound())
            mMode = kParam1Drag;
        else
            mMode = kNone;
        return;
    }
    const float L = mState.Get(cell.row, s0);
    // The end is inclusive. A note at step 4 with length 3 ends at 6; with length 2.5 it ends at
    // 5.5, and in half-step mode both steps 5 and 6 count as its last, being within 0.5 of that
    // value.
    const float endPosition = static_cast<float>(s0) + L - 1.0f;
    const int endStep = static_cast<int>(std::floor(endPosition));
    const bool onLast = mHalfSteps ? std::fabs(static_cast<float>(cell.step) - endPosition) <= 0.5f
                                   : cell.step == endStep;
    const float x0 = static_cast<float>(cell.step) * cw;
    const float y0 = static_cast<float>(cell.row) * rh;
    float startZoneEnd = x0 + cw / 3.0f;
    float endZoneRight = static_cast<float>(endStep + 1) * cw;
    float endZoneLeft = endZoneRight - cw / 3.0f;
    if (mHalfSteps)
    {
        endZoneRight = endPosition * cw + cw;
        endZoneLeft = endZoneRight - cw / 3.0f;
        // Notes shorter than a step get grab zones of a sixth instead of a third, so the two edges
        // stay apart. For length 0.5 at step 4 with 30 pixel steps, the start zone is 120 to 125
        // and the end zone 130 to 135; thirds would overlap between 125 and 130.
        if (L < 1.0f)
        {
            startZoneEnd = x0 + cw / 6.0f;
            endZoneLeft = endZoneRight - cw / 6.0f;
        }
    }
    if (mEnableNotesResizing)
    {
        if (cell.step == s0 && x0 < x && x < startZoneEnd)
        {
            mMode = kStartEdge;
            return;
        }
        if (onLast && endZoneLeft < x && x < endZoneRight)
        {
            mMode = kEndEdge;
            return;
        }
    }
    // The top quarter of the row drags a parameter, but only if one is bound. With just the second
    // bound and shift not held, this strip still moves the note.
    if (mEnableDragTopStep && y0 <= y && y < y0 + rh / 4.0f && (Param1Bound() || Param2Bound()))
    {
        if (Param2Bound() && shift)
            mMode = kParam2Drag;
        else if (Param1Bound())
            mMode = kParam1Drag;
        else
            mMode = kMove;
        return;
    }
    mMode = kMove;
}

void PianoRoll::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    Guarded("mouseMove", [&] {
        const PianoRollCell before = mHoveredCell;
        UpdateHoverMode(e.position.x, e.position.y, e.mods.isShiftDown());
        setMouseCursor(CursorFor(mMode));
        // Step info goes out only when the hovered cell changes, not on each pixel of movement.
        if (mMode != kNone && !(mHoveredCell == before))
            EmitEditedStepInfo();
    });
}

// Starts a gesture by filling mEdit with the pressed note or empty cell; the drag works out its
// changes relative to these values. The mode itself isn't chosen here but comes from the last
// hover update.
void PianoRoll::mouseDown(const juce::MouseEvent& e)
{
    ResetEditState();
    // Kept so that mouseDrag can tell movement of the component on the screen from movement of the
    // pointer.
    mMouseDownScreenPosition = getScreenPosition();
    SmartComponent::mouseDown(e);
    Guarded("mouseDown", [&] {
        const PianoRollCell cell = CellAt(e.position.x, e.position.y);
        if (!mSelection.empty())
        {
            // Tests whether the pressed cell lies within a selected note, start included and end
            // excluded: a note at step 4 with length 3 covers 4, 5 and 6.
            const bool onSelected = std::any_of(mSelection.begin(), mSelection.end(), [&](const PianoRollCell& c) {
                return c.row == cell.row && c.step <= cell.step &&
                       static_cast<float>(cell.step) < static_cast<float>(c.step) + Length(c.row, c.step);
            });
            // A press outside the selection drops it and returns before mEdit is filled, so the
            // rest of the gesture sees the values left by ResetEditState.
            if (!onSelected)
            {
                mSelection.clear();
                repaint();
                return;
            }
        }
        const auto [rowPos, position] = PositionAt(e.position.x, e.position.y);
        if (rowPos < 0.0f)
            return;
        const int s0 = mHalfSteps ? FindNoteStartAtPosition(rowPos, position)
                                  : FindNoteStart(static_cast<int>(rowPos), static_cast<int>(position));
        mEdit.editedRow = static_cast<int>(rowPos);
        // Pressing inside a note edits it from its start. On an empty cell the cell itself is kept
        // with length 0, and this is where mouseUp may add a note.
        mEdit.editedStep = s0 >= 0 ? s0 : static_cast<int>(position);
        const float length = mState.Get(mEdit.editedRow, mEdit.editedStep);
        mEdit.initialLength = mEdit.editedLength = length > 0.0f ? length : 0.0f;
        repaint();
    });
}

// Previews a drag of the left edge. Just mEdit changes; the notes stay as they are until mouseUp
// applies stepDelta. A positive delta shortens a note, a negative one lengthens it to the left.
void PianoRoll::DragStartEdge(int step)
{
    int delta = step - mEdit.editedStep;
    if (mMultiSelect && !mSelection.empty())
    {
        // One delta serves the whole selection, so each note narrows it in turn. With lengths 3
        // and 2 and a delta of 2, the first note allows it and the second cuts it to 1, leaving
        // lengths 2 and 1. The lower limit -c.step stops a start from passing the left border.
        for (const PianoRollCell& c : mSelection)
        {
            const float L = Length(c.row, c.step);
            if (L - static_cast<float>(delta) >= 1.0f)
            {
                delta = std::max(delta, -c.step);
            }
            else
                delta = static_cast<int>(L - 1.0f);
        }
        mEdit.stepDelta = delta;
        mEdit.editedLength = mEdit.initialLength - static_cast<float>(delta);
    }
    else
    {
        const float rest = mEdit.initialLength - static_cast<float>(delta);
        if (mHalfSteps)
        {
            // The start moves in whole steps even here, so a fractional length keeps its half.
            // Length 2.5 dragged by 3 leaves -0.5, so delta becomes 2 and the length 0.5; length 3
            // dragged by 3 becomes delta 2 and length 1.
            if (rest < 0.5f)
            {
                delta = static_cast<int>(std::ceil(mEdit.initialLength)) - 1;
                const bool half = mEdit.initialLength != std::floor(mEdit.initialLength);
                mEdit.editedLength = std::max(rest, half ? 0.5f : 1.0f);
            }
            else
                mEdit.editedLength = rest;
        }
        else if (rest < 1.0f)
        {
            delta = static_cast<int>(mEdit.initialLength) - 1;
            mEdit.editedLength = std::max(rest, 1.0f);
        }
        else
            mEdit.editedLength = rest;
        mEdit.stepDelta = delta;
    }
}

// Previews a drag of the right edge in mEdit, with the start fixed. The step drives whole-step
// mode and the finer position drives half-step mode.
void PianoRoll::DragEndEdge(int step, float position)
{
    const int S = static_cast<int>(mSteps);
    float most = static_cast<float>(S - mEdit.editedStep - 1);
    float least = 1.0f - mEdit.initialLength;
    if (mMultiSelect && !mSelection.empty())
        for (const PianoRollCell& c : mSelection)
        {
            const float L = Length(c.row, c.step);
            most = std::min(most, static_cast<float>(S - c.step - 1));
            // The shortest selected note sets how far the group may shrink: lengths 3 and 2 allow
            // -2 and -1, so -1 holds.
            least = std::max(least, 1.0f - L);
        }
    if (mHalfSteps)
    {
        // Measured from the last half slot of the note. A note at 4 with length 2.5 has that slot
        // at 6.0; dragging to 7.0 extends it by 1.0 to length 3.5. The lower limit is loosened by
        // 0.5 so that such a note can shrink to 0.5.
        float ext = position - (static_cast<float>(mEdit.editedStep) + mEdit.initialLength - 0.5f);
        if (ext < least - 0.5f)
            ext = least - 0.5f;
        else
            ext = std::min(ext, most);
        // lengthDelta holds only the whole part of the change; the half survives in editedLength,
        // which mouseUp uses for a single note.
        mEdit.lengthDelta = static_cast<int>(ext);
        mEdit.editedLength = mEdit.initialLength + ext;
    }
    else
    {
        // Makes the pointed step the note's last one. From step 4 with length 3, pointing at step
        // 8 gives 8 - 3 - 4 + 1 = 2, so length 5 covers 4 to 8.
        int ext = step - static_cast<int>(mEdit.initialLength) - mEdit.editedStep + 1;
        // std::clamp requires its lower bound not to exceed the upper one, hence the inner max.
        ext = std::clamp(ext, static_cast<int>(least), std::max(static_cast<int>(least), static_cast<int>(most)));
        mEdit.lengthDelta = ext;
        mEdit.editedLength = mEdit.initialLength + static_cast<float>(ext);
    }
}

// Deltas count from the pressed cell, not from the note's start, so a note grabbed in its middle
// doesn't jump. For a note at 4 grabbed at 6 and dragged to 8, the delta is 2 and the new start 6.
void PianoRoll::DragMove(int row, int step, const juce::MouseEvent& e)
{
    const juce::Point<float> press = e.mouseDownPosition.roundToInt().toFloat();
    const PianoRollCell pressCell = CellAt(press.x, press.y);
    int stepDelta = step - pressCell.step;
    int rowDelta = row - pressCell.row;
    const int S = static_cast<int>(mSteps);
    const int R = static_cast<int>(mRows);
    if (mMultiSelect && !mSelection.empty())
    {
        std::vector<PianoRollCell> notes = mSelection;
        // The edited note joins the limits as well. If it is already selected, the duplicate
        // changes nothing, because clamping twice to the same range gives the same result.
        notes.push_back({mEdit.editedRow, mEdit.editedStep});
        for (const PianoRollCell& c : notes)
        {
            const float L = std::max(Length(c.row, c.step), 1.0f);
            // Start and end both have to stay on the grid: with 16 steps, a note at 12 of length 3
            // can move right by 1 at most. The inner max keeps the bounds in order for a note that
            // already reaches past the end.
            stepDelta = std::clamp(stepDelta, -c.step,
                                   std::max(-c.step, static_cast<int>(static_cast<float>(S) - (c.step + L))));
            rowDelta = std::clamp(rowDelta, -c.row, std::max(-c.row, R - 1 - c.row));
        }
    }
    else
    {
        const int most = static_cast<int>(static_cast<float>(S) -
                                          (static_cast<float>(mEdit.editedStep) + mEdit.initialLength));
        // The single-note branch limits the step delta only. The row delta is limited later, by
        // mouseUp when it moves the note and by PaintComponent when it draws the outline.
        stepDelta = std::clamp(stepDelta, -mEdit.editedStep, std::max(-mEdit.editedStep, most));
    }
    mEdit.stepDelta = stepDelta;
    mEdit.rowDelta = rowDelta;
}

// Carries out the mode picked while hovering. Edge and move drags only update the preview in
// mEdit, while track lengths, parameters, free drawing and right-button erasing take effect during
// the drag.
void PianoRoll::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    Guarded("mouseDrag", [&] {
        if (mRows == 0 || mSteps == 0)
            return;
        const juce::Point<int> moved = getScreenPosition() - mMouseDownScreenPosition;
        // If the component itself has moved on the screen since the press, that shift is taken out
        // so the cell follows the pointer's own movement.
        const juce::Point<float> corrected = e.position - moved.toFloat();
        const PianoRollCell cell = CellAt(corrected.x, corrected.y);
        const float position = PositionAt(e.position.x, e.position.y).second;
        const PianoRollCell hover = mHoveredCell;
        // The right button erases notes as it passes over them, whatever the hover mode is.
        if (e.mods.isRightButtonDown())
        {
            if (RemoveNote(cell.row, cell.step, true))
                repaint();
            return;
        }
        if (!(mSelectedCell == hover))
            mSelectedCell = {};
        // The distance from the press, not from the previous drag event. It is negated below
        // because y grows downwards, so dragging up raises the value.
        const int dy = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
        switch (mMode)
        {
        case kStartEdge:
            if (mEnableNotesResizing)
            {
                DragStartEdge(cell.step);
                repaint();
            }
            EmitEditedStepInfo();
            return;
        case kEndEdge:
            if (mEnableNotesResizing)
            {
                DragEndEdge(cell.step, position);
                repaint();
            }
            EmitEditedStepInfo();
            return;
        case kMove:
            DragMove(cell.row, cell.step, e);
            EmitEditedStepInfo();
            repaint();
            return;
        case kTrackLengthDrag:
        {
            const float W = static_cast<float>(getWidth());
            // Half a step is added so that the later truncation rounds to the nearest step border.
            // With 320 pixels and 16 steps, x = 85 becomes 95 and gives length 4, while x = 95
            // becomes 105 and gives 5.
            const float half = static_cast<float>(getWidth() / static_cast<int>(mSteps)) * 0.5f;
            const float x = std::clamp(e.position.x + half, 0.0f, W);
            const bool changed = SetTrackLength(mEdit.editedRow,
                                                static_cast<std::uint32_t>(x / W * static_cast<float>(mSteps)));
            EmitEditedStepInfo();
            if (changed)
                repaint();
            return;
        }
        case kParam1Drag:
            OffsetStepParam1(mEdit.editedRow, mEdit.editedStep, -static_cast<float>(dy) * mParam1Sensitivity);
            EmitEditedStepInfo();
            repaint();
            return;
        case kParam2Drag:
            OffsetStepParam2(mEdit.editedRow, mEdit.editedStep, -static_cast<float>(dy) * mParam2Sensitivity);
            EmitEditedStepInfo();
            return;
        default: break;
        }
        // Rectangle and free-draw modes have no case above, so their later drag events come
        // through here again. The hovered cell isn't updated during a drag and therefore serves as
        // the rectangle's fixed corner.
        if (mMultiSelect && !(cell == hover))
        {
            mMode = kRectangle;
            const int row = std::min(cell.row, static_cast<int>(mRows) - 1);
            const int step = std::min(cell.step, static_cast<int>(mSteps) - 1);
            // Taking the minimum and the absolute difference lets the drag run in any direction.
            // From step 2, row 1 to step 5, row 3 the rectangle starts at 2, 1 and is 4 wide and 3
            // high, both corners included.
            mRubberRect = {std::min(step, hover.step), std::min(row, hover.row), std::abs(hover.step - step) + 1,
                           std::abs(hover.row - row) + 1};
            SelectRect(mRubberRect.step, mRubberRect.row, mRubberRect.width, mRubberRect.height);
            EmitEditedStepInfo();
            repaint();
        }
        else if (mFreeDraw)
        {
            mMode = kFreeDraw;
            const int row = std::min(cell.row, static_cast<int>(mRows) - 1);
            const int step = std::min(cell.step, static_cast<int>(mSteps) - 1);
            AddNote(row, step);
            mEdit.editedRow = row;
            mEdit.editedStep = step;
            WriteSequenceToParams();
            EmitEditedStepInfo();
            repaint();
        }
        else
        {
            mMode = kNone;
            EmitEditedStepInfo();
        }
    });
}

// Turns the preview in mEdit into note operations. The order matters: the deltas are applied
// first, then the edit state is reset or pointed at the selection, and the parameters are written
// once at the end.
void PianoRoll::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    Guarded("mouseUp", [&] {
        // Lengths are taken in selection order before anything changes, since moving or resizing
        // one note may alter what another lookup returns.
        std::vector<float> lengths;
        if (mMultiSelect)
            for (const PianoRollCell& c : mSelection)
                lengths.push_back(Length(c.row, c.step));
        const bool group = mMultiSelect && !mSelection.empty();
        bool changed = false;
        switch (mMode)
        {
        case kStartEdge:
            if (!mEnableNotesResizing)
                break;
            if (group)
                for (PianoRollCell& c : mSelection)
                {
                    // A selected neighbour on the left bounds each start.
                    const int delta = std::max(mEdit.stepDelta, PreviousNoteEnd(c.row, c.step) - c.step);
                    if (delta != 0 && MoveNoteStart(c.row, c.step, c.step + delta))
                    {
                        changed = true;
                        // The selected cell follows its note only if a note really starts at the
                        // new place.
                        if (mState.Get(c.row, c.step + delta) > 0.0f)
                            c.step += delta;
                    }
                }
            else
                changed |= MoveNoteStart(mEdit.editedRow, mEdit.editedStep, mEdit.editedStep + mEdit.stepDelta);
            break;
        case kEndEdge:
            if (!mEnableNotesResizing)
                break;
            if (group)
                changed |= ResizeSelectionEnd(lengths);
            else if (mHalfSteps)
                changed |= SetNoteEndHalfSteps(mEdit.editedRow, mEdit.editedStep,
                                               static_cast<float>(mEdit.editedStep) + mEdit.editedLength - 1.0f);
            else
                changed |= SetNoteEnd(mEdit.editedRow, mEdit.editedStep,
                                      mEdit.editedStep + static_cast<int>(mEdit.editedLength) - 1);
            break;
        case kMove:
            if (group)
                changed |= MoveSelection(mEdit.stepDelta, mEdit.rowDelta, e.mods.isAltDown(), lengths);
            else
                changed |= MoveNote(mEdit.editedRow, mEdit.editedStep,
                                    std::min(mEdit.editedRow + mEdit.rowDelta, static_cast<int>(mRows) - 1),
                                    mEdit.editedStep + mEdit.stepDelta, e.mods.isAltDown(), 0.0f);
            break;
        case kRectangle: repaint(); break;
        default: break;
        }
        if (e.mods.isRightButtonDown() || e.mods.isPopupMenu())
        {
            if (mEnableStepEdit)
                changed = RemoveNote(mEdit.editedRow, mEdit.editedStep, true);
        }
        else
        {
            // kNone here means the gesture was on no note, so a click on an empty cell adds one at
            // the pressed cell. Free drawing has its own mode and doesn't add a second time.
            if (mEnableStepEdit && mMode == kNone)
                changed = AddNote(mEdit.editedRow, mEdit.editedStep);
            if (mEditFlag)
            {
                const int start = FindNoteStart(mEdit.editedRow, mEdit.editedStep);
                mSelectedCell = start >= 0 ? PianoRollCell {mEdit.editedRow, start} : PianoRollCell {};
                changed = true;
            }
        }
        if (!mShowSelectedStep)
            ResetEditState();
        if (mMultiSelect)
        {
            // Default cells stand for no note and are dropped before the first entry is used.
            mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), PianoRollCell {}), mSelection.end());
            if (!mSelection.empty())
            {
                const PianoRollCell first = mSelection.front();
                mEdit.editedRow = first.row;
                mEdit.editedStep = first.step;
                // The selection now holds final positions. Deltas left over would make
                // PaintComponent draw the edited outlines shifted away from the notes.
                mEdit.stepDelta = mEdit.lengthDelta = mEdit.rowDelta = 0;
                mEdit.initialLength = mEdit.editedLength = Length(first.row, first.step);
            }
        }
        mParam1DragAnchor = mParam2DragAnchor = -1.0f;
        mHoveredCell = {};
        // Cleared only after the tests above, which would otherwise take the end of a rectangle
        // selection for a click on an empty cell.
        if (mMode == kRectangle)
            mMode = kNone;
        WriteSequenceToParams();
        EmitEditedStepInfo();
        if (changed || !mEnableStepEdit)
            repaint();
    });
}

// Delete removes the selected notes or, with no selection, the edited one. The returns inside the
// lambda leave only the lambda, so the result travels through handled.
bool PianoRoll::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    Guarded("keyPressed", [&] {
        if (mEnableDelKey && key.isKeyCode(juce::KeyPress::deleteKey))
        {
            if (!mSelection.empty())
            {
                for (const PianoRollCell& c : mSelection)
                    RemoveNote(c.row, c.step, false);
                mSelection.clear();
                ResetEditState();
            }
            else if (mEdit.editedRow == -1 && mEdit.editedStep == -1)
                return;
            else
                RemoveNote(mEdit.editedRow, mEdit.editedStep, true);
            WriteSequenceToParams();
            repaint();
            handled = true;
            return;
        }
        if (mEnableSelectAll && key.getModifiers().isCtrlDown() && (key.getKeyCode() == 'A' || key.getKeyCode() == 'a'))
            SelectRect(0, 0, static_cast<int>(mSteps), static_cast<int>(mRows));
    });
    return handled;
}
} // namespace JuceVelmoraLib
