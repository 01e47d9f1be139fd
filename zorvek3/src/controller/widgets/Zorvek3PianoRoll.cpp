/*
 * Draws a step grid with its notes and keeps it in step with the parameters. Create reads the
 * element, builds the roll and loads the model. The base class fills the cell tables;
 * ReadStepFromParams then adjusts a step's velocity and brings notes above the grid onto the top
 * row. PaintComponent draws from those tables and changes none of them. Each model update may also
 * send the WaitingForKey signal.
 */
#include "zorvek3/src/controller/widgets/Zorvek3PianoRoll.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Zorvek3
{
using JuceVelmoraLib::ParamIndexTable;
using JuceVelmoraLib::PianoRollCell;
using Node = rapidxml::xml_node<char>;

namespace
{
// Rows run downwards in pitch. With offset 0, row 0 is key 11, row 1 is key 10, a black one, and
// row 11 is key 0; row 12 starts again at 11.
bool IsBlackKeyRow(int row, int offset)
{
    const std::uint32_t sum = static_cast<std::uint32_t>(row) + static_cast<std::uint32_t>(offset);
    const std::uint32_t key = 11u - (sum % 12u);
    return key == 1 || key == 3 || key == 6 || key == 8 || key == 10;
}
} // namespace

// Builds the roll in a fixed order: counts, construction, attributes, model. The caller receives a
// raw pointer and takes over the roll.
Zorvek3PianoRoll* Zorvek3PianoRoll::Create(const Node* node, const std::string& title,
                                           JuceVelmoraLib::DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const JuceVelmoraLib::DeclarativeUI::ParametersAttributes parameters(node, title, context);
    int rows = 0, steps = 0, slots = 0;
    bool edit = false;
    ReadCreatorCounts(node, style, context, rows, steps, slots, edit, 64, 6);
    // The two switches may also come from the element's style.
    if (const auto* a = XMLUtils::FindAttribute("edit", node, style))
        edit = ::xml_tools::AttributeToBool(a, node->name());
    // Held by a unique_ptr until the end, so an exception while reading attributes frees the
    // half-configured roll.
    auto roll = std::make_unique<Zorvek3PianoRoll>(title, parameters.mGenerator, MakeRoleNames(steps, slots),
                                                   parameters.mParamIds, parameters.mParamNames, rows, steps, slots,
                                                   edit, ParamIndexTable::Make(steps, slots));
    roll->ReadAttributes(node, style, context);
    roll->mMaxStepsPerColumn = slots;
    if (const auto* a = XMLUtils::FindAttribute("PitchReset", node, style))
        roll->SetPitchReset(::xml_tools::AttributeToBool(a, title));
    // Read last, when the attributes and the pitch reset are already in place.
    roll->ReadModel();
    return roll.release();
}

Zorvek3PianoRoll::Zorvek3PianoRoll(const std::string& name,
                                   JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::string>& roleNames, const std::vector<std::int32_t>& paramIds,
                                   const std::vector<std::string>& declaredNames, int rows, int steps, int slots,
                                   bool edit, const ParamIndexTable& table)
    : PianoRollWithFloatParams(name, generator, roleNames, paramIds, declaredNames, rows, steps, slots, edit, table)
{
    RegisterSlot<void(std::int32_t)>("DrawSteps", [this](std::int32_t on) { SetDrawSteps(on != 0); });
    RegisterSignal<void(std::int32_t)>("WaitingForKey", &mWaitingForKey);
}

void Zorvek3PianoRoll::InitAfterAllGUILoaded(JuceVelmoraLib::BasicShared& context)
{
    PianoRollWithFloatParams::InitAfterAllGUILoaded(context);
    // Sent unconditionally once, so that receivers learn the starting state even if it equals the
    // remembered one.
    EmitWaitingForKey(true);
}

// The base updates first because its work can change the answer of IsWaitingForKey; the signal
// follows only if it did.
void Zorvek3PianoRoll::UpdateViewFromModel(std::int32_t paramId)
{
    PianoRollWithFloatParams::UpdateViewFromModel(paramId);
    EmitWaitingForKey(false);
}

void Zorvek3PianoRoll::EmitWaitingForKey(bool always)
{
    const int waiting = IsWaitingForKey() ? 1 : 0;
    if (!always && waiting == mWaitingShown)
        return;
    // Stored before sending: if a receiver triggers another update, the unchanged state is not
    // sent again.
    mWaitingShown = waiting;
    mWaitingForKey(waiting);
}

void Zorvek3PianoRoll::SetDrawSteps(bool on)
{
    // The sequencer tells its answer again with each of its updates.
    if (mDrawSteps == on)
        return;
    mDrawSteps = on;
    repaint();
}

// Lets the base read the step, then gives all rows of the column the same velocity. The top-row
// note comes last, because it sets its own slot's velocity in row 0 and this fill would overwrite
// it.
void Zorvek3PianoRoll::ReadStepFromParams(int step)
{
    PianoRollWithFloatParams::ReadStepFromParams(step);
    // Steps outside the grid end here, before the tables are indexed.
    if (step < 0 || static_cast<std::uint32_t>(step) >= mSteps)
        return;
    // Slot 0 of the step: the step's own velocity also with several slots per step.
    const float velocity = ValueAt(mTable.velocityStart + step * mSlots);
    const int rows = static_cast<int>(mRows);
    for (int r = 0; r < rows; ++r)
        mParam2.At(r, step) = velocity;
    ShowNoteAboveTheRows(step);
}

void Zorvek3PianoRoll::ShowNoteAboveTheRows(int step)
{
    // A step that plays a note above the rows (the sequencer plays it as its highest) shows it on the top row,
    // where a click or a drag edits it like any other. Its column is kept as read: it is written only when edited.
    const int rows = static_cast<int>(mRows);
    if (rows == 0 || ValueAt(mTable.stepStateStart + step) <= 0.5f)
        return;
    // A note already visible in this column wins; the top row is filled only for an otherwise
    // empty one.
    for (int r = 0; r < rows; ++r)
        if (mState.At(r, step) > 0.0f)
            return;
    // The first slot whose pitch index is above the rows is shown, and the rest are left out. With
    // 24 rows the indices 0 to 23 fit the grid, so 24 is the lowest one that counts.
    for (int i = 0; i < mSlots; ++i)
    {
        if (IndexAt(mTable.pitchStart + step * mSlots + i) <= rows - 1)
            continue;
        // Cut at the end of the grid: at step 14 of 16 the note can be at most 2 steps long.
        const float length = std::min(SlotIndexToLength(IndexAt(mTable.lengthStart + step * mSlots + i)),
                                      static_cast<float>(mSteps - static_cast<std::uint32_t>(step)));
        // Without half steps the length is rounded down but stays at least 1: 2.5 becomes 2, and
        // 0.5 becomes 1 so the note does not vanish.
        mState.At(0, step) = mHalfSteps ? length : std::max(1.0f, std::floor(length));
        // The highest row index as a fraction of the row count: 24 rows give 23/24.
        mParam1.At(0, step) = static_cast<float>(rows - 1) / static_cast<float>(rows);
        mParam2.At(0, step) = ValueAt(mTable.velocityStart + step * mSlots + i);
        return;
    }
}

// Paints the empty cells that the notes are later drawn over. The margins must match those in
// PaintComponent, or the notes would no longer sit inside their cells.
void Zorvek3PianoRoll::PaintCells(juce::Graphics& g, float cw, float rh, float gs) const
{
    const float mx = 12.0f * gs;
    const float my = 4.0f * gs;
    const float ew = cw - 2.0f * mx;
    const float eh = rh - 2.0f * my;
    for (int s = 0; s < static_cast<int>(mSteps); ++s)
        for (int r = 0; r < static_cast<int>(mRows); ++r)
        {
            const juce::Rectangle<float> cell(static_cast<float>(s) * cw + mx, static_cast<float>(r) * rh + my, ew, eh);
            // Cells outside the area being repainted are skipped; the extra pixel covers soft
            // edges.
            if (!g.clipRegionIntersects(cell.expanded(1.0f).getSmallestIntegerContainer()))
                continue;
            const bool black = mColorKeyRows && IsBlackKeyRow(r, mColorKeyRowsOffset);
            g.setColour(juce::Colour(black ? kBlackKeyCellColour : kCellColour));
            // The index differs for each cell: with 24 rows, step 2 and row 3 give 51.
            mCellShapes.FillRoundedRectangle(g, static_cast<size_t>(s) * mRows + static_cast<size_t>(r), cell,
                                             8.0f * gs);
        }
}

std::vector<juce::Rectangle<int>> Zorvek3PianoRoll::PlaybackAreas() const
{
    // The picture shows nothing of the play position: nothing to repaint when it moves.
    return {};
}

// Paints from back to front: cells, notes, track length, the shade of a switched-off roll, the
// selection rectangle and the selected notes' outlines. Later layers cover earlier ones, so the
// order is part of the picture.
void Zorvek3PianoRoll::PaintComponent(juce::Graphics& g)
{
    // An empty grid would divide by zero below and give std::clamp an upper limit under its lower
    // one.
    if (mRows == 0 || mSteps == 0)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float scale = GetScaleFactor();
    // The lengths below are the roll's at 100 %; the GUI description's units are those of its 200 % size.
    constexpr float kUnitsPerLength = 2.0f;
    // A scale that is zero, negative or not finite counts as 1. At scale 1 gs is 2, so the 12-unit
    // side margin becomes 24 pixels.
    const float gs = kUnitsPerLength * (std::isfinite(scale) && scale > 0.0f ? scale : 1.0f);
    const int R = static_cast<int>(mRows);
    const int S = static_cast<int>(mSteps);
    const float cw = w / static_cast<float>(S);
    const float rh = h / static_cast<float>(R);
    const float mx = 12.0f * gs;
    const float my = 4.0f * gs;
    const float ew = cw - 2.0f * mx;
    const float eh = rh - 2.0f * my;
    PaintCells(g, cw, rh, gs);
    const bool noGroup = !mMultiSelect || mSelection.empty();
    // A drag may point past the edge: row 22 moved by 5 in a 24-row grid is shown at row 23.
    const int editedRow = std::clamp(mEdit.editedRow + mEdit.rowDelta, 0, R - 1);
    const int editedStep = std::clamp(mEdit.editedStep + mEdit.stepDelta, 0, S - 1);
    const bool valuesShown = mShowParamInStep && HasRole(kParam1State);
    for (int r = 0; r < R; ++r)
        for (int s = 0; s < S; ++s)
        {
            // The length only decides whether a note is here; its body is drawn one cell wide. The
            // negated test also skips NaN.
            const float length = mState.At(r, s);
            if (!(length > 0.0f))
                continue;
            const float x = static_cast<float>(s) * cw + mx;
            const float y = static_cast<float>(r) * rh + my;
            const bool edited = mEnableStepEdit && mEdit.editedLength > 0.0f && noGroup && r == editedRow &&
                                s == editedStep;
            float velocity = 1.0f;
            if (valuesShown)
            {
                velocity = HasRole(kParam2State) ? mParam2.At(r, s) : 1.0f;
                if (!mShowParam1AsNote)
                {
                    const float mapped =
                        GetParamController(RoleId(kParam1State)).GetMapper().NormalizedToMapped(mParam1.At(r, s));
                    // With parameter 1 shown as a plain value, one that rounds to zero hides the
                    // note: 0.4 is hidden, 0.5 is drawn.
                    if (std::round(mapped) == 0.0f)
                        continue;
                }
            }
            // Switching the steps off hides just the note bodies; the cells and the layers after
            // the loops are still painted.
            if (!mDrawSteps)
                continue;
            const float top = y + 0.025f * eh;
            const float height = 0.95f * eh;
            // Half the outline's width reaches outside the body.
            if (!g.clipRegionIntersects(juce::Rectangle<float>(x, top, ew, height)
                                            .expanded(2.0f * gs + 1.0f)
                                            .getSmallestIntegerContainer()))
                continue;
            g.setColour(juce::Colour(kNoteBodyColour));
            g.fillRoundedRectangle(x, top, ew, height, 4.0f * gs);
            g.setColour(juce::Colour(edited ? kEditedOutlineColour : kOutlineColour));
            g.drawRoundedRectangle(x, top, ew, height, 4.0f * gs, 4.0f * gs);
            // The inner field shows the velocity: the accent colour above zero, the steps colour
            // at zero. It is inset by 8 units on each side, hence the 16 taken off width and
            // height.
            g.setColour(velocity > 0.0f ? juce::Colour(kAccentColour) : mStepsColour);
            g.fillRoundedRectangle(x + 8.0f * gs, top + 8.0f * gs, ew - 16.0f * gs, height - 16.0f * gs, 2.0f * gs);
        }
    if (!mTrackLengths.empty())
    {
        const float t = 6.0f * gs;
        // The first track length places the bar. At width 800 with 16 steps, a length of 8 puts it
        // at x = 400; with gs 2 it is 12 wide, and the shade covers the rest from 413.
        const float first = SafeTrackLength(mTrackLengths[0]);
        float x = std::trunc(cw * first);
        // A bar at or beyond the right edge would be invisible, so it is moved inside: width 800
        // and bar width 12 give x = 787.
        if (x >= w)
            x = w - t - 1.0f;
        g.setColour(mTrackLengthColour);
        g.fillRoundedRectangle(x, 0.0f, t, h, 3.0f * gs);
        float x2 = x + t;
        if (x2 >= w)
            x2 = w - t - 1.0f;
        g.setColour(mInactiveColour);
        g.fillRect(x2 + 1.0f, 0.0f, w - x2 - 1.0f, h);
    }
    // Covers everything painted so far, while the selection drawn after it stays unshaded.
    if (!mOnOff)
    {
        g.setColour(mInactiveColour);
        g.fillRect(0.0f, 0.0f, w, h);
    }
    if (mMode == kRectangle)
    {
        // The rectangle is kept in rows and steps and becomes pixels only here, so it follows a
        // resize.
        g.setColour(juce::Colour(0xFFFFFFFFu));
        g.drawRect(cw * static_cast<float>(mRubberRect.step), rh * static_cast<float>(mRubberRect.row),
                   cw * static_cast<float>(mRubberRect.width), rh * static_cast<float>(mRubberRect.height), 2.0f);
    }
    if (mMultiSelect)
    {
        g.setColour(mEditedNoteColour);
        for (const PianoRollCell& c : mSelection)
        {
            // Unlike the note bodies, this outline shows the real length: 2 steps at a cell width
            // of 50 give 97.5 pixels, slightly short of the next step.
            const float length = mState.Get(c.row, c.step);
            g.drawRect(cw * static_cast<float>(c.step), rh * static_cast<float>(c.row) + 0.025f * rh,
                       (length - 0.05f) * cw, 0.95f * rh, 1.0f);
        }
    }
}
} // namespace Zorvek3
