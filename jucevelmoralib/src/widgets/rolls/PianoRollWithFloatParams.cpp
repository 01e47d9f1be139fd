/*
 * Shows a step sequence held in ordinary float parameters as a grid of notes, and writes edits of
 * the grid back to them. A role index from ParamIndexTable leads through the parameter id list to
 * a controller. Reading fills a grid column from a step's slots and keeps a copy; writing compares
 * each column with that copy, queues the parameters of changed columns and then sends the queue.
 * UpdateViewFromModel narrows one parameter's change to the step it belongs to. Role names and
 * index table must be built from the same counts, since only their order links them.
 */
#include "jucevelmoralib/src/widgets/rolls/PianoRollWithFloatParams.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Pitch index / rows, never below the exact quotient: a reader that takes the index back as
// trunc(rows x value) gets the same index (7 / 12 as a float is just below 7 / 12 and would read as 6).
float PitchValue(int index, int rows)
{
    float value = static_cast<float>(index) / static_cast<float>(rows);
    // The product is taken in double, where a float times a small row count is exact. A float
    // product could round back up to the index and hide the shortfall this loop removes.
    while (static_cast<double>(value) * rows < index)
        value = std::nextafter(value, 2.0f);
    return value;
}
} // namespace

// Places three runs of steps x slots entries after the three leading roles; pitchStart keeps its
// default of 3. With 64 steps and 6 slots a run is 384 long, so lengths start at 387, velocities
// at 771 and step states at 1155, the track length sits at 1219 and count is 1221.
ParamIndexTable ParamIndexTable::Make(int steps, int slots)
{
    ParamIndexTable t;
    const std::int32_t group = steps * slots;
    t.lengthStart = group + 3;
    t.velocityStart = 2 * group + 3;
    t.stepStateStart = 3 * group + 3;
    t.trackLength = steps * (3 * slots + 1) + 3;
    t.onOff = t.trackLength + 1;
    t.count = t.trackLength + 2;
    return t;
}

// The order of the names is the layout ParamIndexTable::Make computes, so a change to one needs
// the same change to the other. Slots run fastest within a group: with 6 slots, Length_S2_I1 is at
// lengthStart + 2 * 6 + 1.
std::vector<std::string> PianoRollWithFloatParams::MakeRoleNames(int steps, int slots)
{
    std::vector<std::string> names = {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep"};
    names.reserve(static_cast<size_t>(ParamIndexTable::Make(steps, slots).count));
    for (const char* group : {"Pitch", "Length", "Velocity"})
        for (int s = 0; s < steps; ++s)
            for (int i = 0; i < slots; ++i)
                names.push_back(std::string(group) + "_S" + std::to_string(s) + "_I" + std::to_string(i));
    for (int s = 0; s < steps; ++s)
        names.push_back("StepState_S" + std::to_string(s));
    names.push_back("TrackLength");
    names.push_back("OnOff");
    return names;
}

// Checks the counts before a creator builds the role list, whose size grows with steps times
// slots. The size test multiplies in 64 bits because an int product could overflow before it is
// compared.
void PianoRollWithFloatParams::ReadCreatorCounts(const Node* node, const Node* style, DeclarativeUI::SShared& context,
                                                 int& rows, int& steps, int& slots, bool& edit, int defaultSteps,
                                                 int defaultSlots)
{
    const auto& numbers = context.mDoubleConstants;
    const int most = std::numeric_limits<int>::max();
    rows = XMLUtils::GetOptionalAttributeWithMax<int>("rows-count", node, style, 128, numbers, most);
    steps = XMLUtils::GetOptionalAttributeWithMax<int>("steps-count", node, style, defaultSteps, numbers, most);
    slots = XMLUtils::GetOptionalAttributeWithMax<int>("max-steps-per-column", node, style, defaultSlots, numbers,
                                                       most);
    edit = false;
    // Looked up on the node alone, so a style cannot supply it; when absent, edit stays false.
    if (const auto* a = node->first_attribute("edit"))
        edit = ::xml_tools::AttributeToBool(a, node->name());
    CheckCounts(rows, steps, slots);
    // The role list holds 3 S N + S + 5 names: keep it within reach of a 32-bit index.
    if (static_cast<std::int64_t>(steps) * (3 * static_cast<std::int64_t>(slots) + 1) > 1000000)
        THROW_CEXCEPTION("Piano Roll : steps-count and max-steps-per-column are too large");
}

PianoRollWithFloatParams* PianoRollWithFloatParams::Create(const Node* node, const std::string& title,
                                                           DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    int rows = 0, steps = 0, slots = 0;
    bool edit = false;
    ReadCreatorCounts(node, style, context, rows, steps, slots, edit, 64, 6);
    // Held by a unique_ptr so that an exception while attributes or parameters are read frees the
    // roll; release() then passes ownership to the caller.
    auto roll = std::make_unique<PianoRollWithFloatParams>(title, parameters.mGenerator, MakeRoleNames(steps, slots),
                                                           parameters.mParamIds, parameters.mParamNames, rows, steps,
                                                           slots, edit, ParamIndexTable::Make(steps, slots));
    roll->ReadAttributes(node, style, context);
    // Set after ReadAttributes so that the column limit ends up equal to the slot count: a further
    // note in a column would have no parameters to go to.
    roll->mMaxStepsPerColumn = slots;
    if (const auto* a = node->first_attribute("PitchReset"))
        roll->mPitchReset = ::xml_tools::AttributeToBool(a, title);
    // Comes last because the flags read above, such as the pitch reset, decide what empty cells
    // receive.
    roll->ReadModel();
    return roll.release();
}

PianoRollWithFloatParams::PianoRollWithFloatParams(const std::string& name,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const std::vector<std::string>& roleNames,
                                                   const std::vector<std::int32_t>& paramIds,
                                                   const std::vector<std::string>& declaredNames, int rows, int steps,
                                                   int slots, bool edit, const ParamIndexTable& table)
    : PianoRoll(DerivedTag {}, name, generator, roleNames, paramIds, declaredNames, rows, steps, edit), mTable(table),
      mSlots(std::max(slots, 1)), mRowsPlusOne(rows + 1), mLastRow(rows - 1)
{
    for (int k = 0; k < 9; ++k)
        if (!HasRole(k))
            THROW_CEXCEPTION("Piano Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                             "PositionPointerInStep, Pitch_S_x_Ix, Length_S_x_Ix, and Velocity_S_x_Ix");
    // A length of 0 marks a cell without a note. The as-read grids start with the same values as
    // the live ones, so a column counts as unedited until something changes it.
    mState.Resize(mRows, mSteps, 0.0f);
    mParam1.Resize(mRows, mSteps, 1.0f);
    mParam2.Resize(mRows, mSteps, 0.8f);
    mStateAsRead.Resize(mRows, mSteps, 0.0f);
    mParam2AsRead.Resize(mRows, mSteps, 0.8f);
    mMaxStepsPerColumn = mSlots;
    // A full write queues a role at most once, so this capacity covers it without reallocation.
    mPendingWrites.reserve(static_cast<size_t>(table.count));
    mCurrentNoteChanged = std::make_unique<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>>();
    RegisterSignal<void(std::int32_t, std::int32_t)>("CurentNoteChanged", mCurrentNoteChanged.get());
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "SetEditedNote", [this](std::int32_t step, std::int32_t slot) { SetEditedNote(step, slot); });
}

// Half steps become whole indices: a length of 2.5 gives 2 * 2.5 - 1 = 4, stored as 4 / 127, and
// SlotIndexToLength(4) returns 2.5. The clamp limits what can be stored to 0.5 to 64 steps.
// Non-finite lengths are caught first because a NaN would pass through the clamp.
float PianoRollWithFloatParams::LengthToSlotValue(float length)
{
    if (!std::isfinite(length))
        return 0.0f;
    const float index = std::clamp(std::trunc(2.0f * length - 1.0f), 0.0f, 127.0f);
    return index / 127.0f;
}

float PianoRollWithFloatParams::SlotIndexToLength(int index)
{
    return static_cast<float>(index + 1) * 0.5f;
}

// An id of -1 means the role has no parameter; it then reads as 0, which for a step state means
// off.
float PianoRollWithFloatParams::ValueAt(std::int32_t index)
{
    const std::int32_t id = Id(index);
    return id == -1 ? 0.0f : GetParamController(id).GetValue();
}

// A role without a parameter reads as item 0, which is the bottom row for a pitch and half a step
// for a length.
int PianoRollWithFloatParams::IndexAt(std::int32_t index)
{
    const std::int32_t id = Id(index);
    return id == -1 ? 0 : GetParamController(id).GetItemIndex();
}

void PianoRollWithFloatParams::SetIfChanged(std::int32_t index, float value)
{
    const std::int32_t id = Id(index);
    if (id == -1)
        return;
    IParameterController& controller = GetParamController(id);
    const float current = controller.GetValue();
    if (current == value)
        return;
    // A value that reads back as the same item (or, for a step's on/off, the same state) is no change: the
    // host and the engine may hold another value of that item than the one the roll writes.
    const int items = controller.GetItemCount();
    // With 12 items, a held 0.6 and a new 7 / 12 both read as item 7, so nothing is queued.
    if (items > 0 && controller.GetItemIndex() == ItemIndexOf(items, value))
        return;
    // Uses the threshold ReadStepFromParams applies to step states: a held 0.7 already means on,
    // so writing 1.0 is skipped.
    if (index >= mTable.stepStateStart && index < mTable.stepStateStart + static_cast<std::int32_t>(mSteps) &&
        (current > 0.5f) == (value > 0.5f))
        return;
    mPendingWrites.push_back({id, value});
}

// The negated test sends NaN to item 0 along with zero and negative values. A value of 1.0 with 12
// items scales to 12 and is held at 11. The upper bound is compared in double, before the cast,
// because a huge value would not fit an int.
int PianoRollWithFloatParams::ItemIndexOf(int items, float value)
{
    if (items < 1 || !(value > 0.0f))
        return 0;
    const double scaled = std::trunc(static_cast<double>(items) * static_cast<double>(value));
    return scaled >= static_cast<double>(items - 1) ? items - 1 : static_cast<int>(scaled);
}

void PianoRollWithFloatParams::FlushPendingWrites()
{
    // Each write inside a gesture of its parameter, so that the host's automation and undo see it; the
    // parameter manager takes one gesture at a time.
    // A listener that edits the roll again while the writes go out starts a queue of its own.
    std::vector<PendingWrite> writes;
    writes.swap(mPendingWrites);
    for (const PendingWrite& w : writes)
    {
        IParameterController& controller = GetParamController(w.id);
        controller.BeginEdit();
        SetValueOf(w.id, w.value, false);
        controller.EndEdit();
    }
    writes.clear();
    // Gives the emptied vector's capacity back to the member for the next write. If a listener has
    // queued writes meanwhile, the swap is skipped, as it would move them into the local vector
    // and lose them.
    if (mPendingWrites.empty())
        mPendingWrites.swap(writes);
}

// Packs the notes of each edited column into that step's slots, from the lowest pitch up. Values
// are only queued during the loop and go out together at the end, so listeners don't run while the
// grids are being walked.
void PianoRollWithFloatParams::WriteSequenceToParams()
{
    mPendingWrites.clear();
    const int R = static_cast<int>(mRows);
    for (int s = 0; s < static_cast<int>(mSteps); ++s)
    {
        // A step the edits left alone keeps its parameters, whatever of them the rows cannot show.
        if (ColumnAsRead(s))
            continue;
        int k = 0;
        // Starts at the bottom row, so slot 0 holds the lowest note. EmitCurrentNote counts in the
        // same direction; both must agree for a reported slot to name the right parameters. Once
        // the slots are full, higher notes in the column are not written.
        for (int row = R - 1; row >= 0 && k < mSlots; --row)
        {
            const float L = mState.At(row, s);
            if (!(L > 0.0f))
                continue;
            // Pitch follows from the row alone: with 12 rows, row 4 is index 12 - 1 - 4 = 7.
            mParam1.At(row, s) = PitchValue(R - 1 - row, R);
            SetIfChanged(mTable.lengthStart + s * mSlots + k, LengthToSlotValue(L));
            SetIfChanged(mTable.pitchStart + s * mSlots + k, mParam1.At(row, s));
            SetIfChanged(mTable.velocityStart + s * mSlots + k, std::clamp(mParam2.At(row, s), 0.0f, 1.0f));
            ++k;
        }
        // Slots left over get the top pitch value. On a parameter with one item more than the roll
        // has rows, 1.0 reads as an item past the last row, which ReadStepFromParams skips.
        if (mPitchReset)
            for (int i = k; i < mSlots; ++i)
                SetIfChanged(mTable.pitchStart + s * mSlots + i, 1.0f);
        // A step without notes is switched off, so its slots can keep old lengths and velocities:
        // reading stops at the state.
        SetIfChanged(mTable.stepStateStart + s, k > 0 ? 1.0f : 0.0f);
    }
    if (Id(mTable.trackLength) != -1 && !mTrackLengths.empty())
    {
        IParameterController& controller = GetParamController(Id(mTable.trackLength));
        // A parameter with a data default takes the whole array of lengths as bytes, at once and
        // ahead of the queued writes. Otherwise only the first length is stored.
        if (controller.HasDataDefault())
            SetDataOf(Id(mTable.trackLength), mTrackLengths.data(), mTrackLengths.size() * sizeof(float), false);
        else
        {
            // The length's item (length - 1) of the parameter's own items, which may be more than the steps.
            const int items = controller.GetItemCount();
            // Length 16 on a 64-item parameter becomes 15 / 63, which reads back as item 15 and so
            // as length 16. With a single item last is 0, and the test below avoids dividing by
            // it.
            const float last = static_cast<float>(items > 1 ? items - 1 : static_cast<int>(mSteps) - 1);
            SetIfChanged(mTable.trackLength, last <= 0.0f ? 0.0f : (mTrackLengths[0] - 1.0f) / last);
        }
    }
    FlushPendingWrites();
}

// Rebuilds one grid column from the step's slots. The column is emptied first, so a step that is
// off, or a slot without a visible pitch, leaves no old note behind. If two slots share a pitch,
// the later one wins.
void PianoRollWithFloatParams::ReadStepFromParams(int step)
{
    if (step < 0 || static_cast<std::uint32_t>(step) >= mSteps)
        return;
    const float firstVelocity = ValueAt(mTable.velocityStart + step * mSlots);
    const int R = static_cast<int>(mRows);
    for (int r = 0; r < R; ++r)
    {
        mState.At(r, step) = 0.0f;
        if (mPitchReset)
            mParam1.At(r, step) = 1.0f;
        // Cells without a note take the first slot's velocity unless param 2 is to be reset.
        mParam2.At(r, step) = mResetParam2 ? 0.0f : firstVelocity;
    }
    if (ValueAt(mTable.stepStateStart + step) <= 0.5f)
        return;
    for (int i = 0; i < mSlots; ++i)
    {
        const int h = IndexAt(mTable.pitchStart + step * mSlots + i);
        if (h < 0 || h > R - 1)
            continue;
        // Pitch items count up from the bottom while rows count down from the top, so item 0 lands
        // in row R - 1.
        const int row = R - 1 - h;
        const int lengthIndex = IndexAt(mTable.lengthStart + step * mSlots + i);
        // One encoding both ways, and never past the row's end.
        const float length = std::min(SlotIndexToLength(lengthIndex),
                                      static_cast<float>(mSteps - static_cast<std::uint32_t>(step)));
        // Without half steps a length is rounded down but stays at least one step: 2.5 becomes 2
        // and 0.5 becomes 1. A result of 0 would make the note vanish.
        mState.At(row, step) = mHalfSteps ? length : std::max(1.0f, std::floor(length));
        mParam1.At(row, step) = static_cast<float>(h) / static_cast<float>(R);
        mParam2.At(row, step) = ValueAt(mTable.velocityStart + step * mSlots + i);
    }
}

void PianoRollWithFloatParams::ReadAllSteps()
{
    for (int s = 0; s < static_cast<int>(mSteps); ++s)
        ReadStep(s);
}

// ReadStepFromParams is virtual, so the copy is taken here and matches whatever an override put in
// the column. The range is tested again because the call above returns silently on a bad step.
void PianoRollWithFloatParams::ReadStep(int step)
{
    ReadStepFromParams(step);
    if (step >= 0 && static_cast<std::uint32_t>(step) < mSteps)
        KeepColumnAsRead(step);
}

// Exact float comparison works because the kept values are plain copies. Pitch needs no test of
// its own, since moving a note to another row changes the lengths.
bool PianoRollWithFloatParams::ColumnAsRead(int step) const
{
    for (int r = 0; r < static_cast<int>(mRows); ++r)
    {
        const float length = mState.At(r, step);
        if (length != mStateAsRead.At(r, step))
            return false;
        if (length > 0.0f && mParam2.At(r, step) != mParam2AsRead.At(r, step))
            return false;
    }
    return true;
}

void PianoRollWithFloatParams::KeepColumnAsRead(int step)
{
    for (int r = 0; r < static_cast<int>(mRows); ++r)
    {
        mStateAsRead.At(r, step) = mState.At(r, step);
        mParam2AsRead.At(r, step) = mParam2.At(r, step);
    }
}

void PianoRollWithFloatParams::ReadModel()
{
    for (std::int32_t index : {mTable.isRunning, mTable.currentStep, mTable.inStep})
        HandleRoleChange(index);
    if (Id(mTable.onOff) != -1)
        mOnOff = ValueAt(mTable.onOff) >= 0.5f;
    // Item 0 stands for a length of 1, hence the + 1. The single value is spread over all entries.
    if (Id(mTable.trackLength) != -1)
        std::fill(mTrackLengths.begin(), mTrackLengths.end(),
                  SafeTrackLength(static_cast<float>(IndexAt(mTable.trackLength) + 1)));
    ReadAllSteps();
}

// A paramId of -1 reloads all steps. Otherwise the id's position in the list gives its role, and
// only the step that role belongs to is read again.
void PianoRollWithFloatParams::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == -1)
        {
            ReadAllSteps();
            repaint();
            return;
        }
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        if (found == mParamIds.end())
            return;
        const std::int32_t index = static_cast<std::int32_t>(found - mParamIds.begin());
        if (index <= mTable.inStep)
        {
            HandleRoleChange(index);
            return;
        }
        if (index == mTable.onOff)
            mOnOff = ValueAt(index) >= 0.5f;
        else if (index == mTable.trackLength)
        {
            const float v = SafeTrackLength(static_cast<float>(IndexAt(index) + 1));
            if (!std::all_of(mTrackLengths.begin(), mTrackLengths.end(), [v](float l) { return l == v; }))
                std::fill(mTrackLengths.begin(), mTrackLengths.end(), v);
        }
        int changedStep = -1;
        float reach = 0.0f;
        if (index != mTable.onOff && index != mTable.trackLength)
        {
            // Dividing the offset within a group by the slot count drops the slot and leaves the
            // step. With 6 slots and lengths starting at 387, index 400 is offset 13, so step 2.
            int step = 0;
            if (index < mTable.lengthStart)
                step = (index - mTable.pitchStart) / mSlots;
            else if (index < mTable.velocityStart)
                step = (index - mTable.lengthStart) / mSlots;
            else if (index < mTable.stepStateStart)
                step = (index - mTable.velocityStart) / mSlots;
            else
                step = index - mTable.stepStateStart;
            const std::vector<float> before = StepColumn(step);
            ReadStep(step);
            const std::vector<float> after = StepColumn(step);
            // The step's picture unchanged: nothing to draw.
            if (before == after)
                return;
            changedStep = step;
            // The larger reach is needed to erase the old picture: a note cut from 4 steps to 2
            // must repaint 4 columns.
            reach = std::max(StepReach(before), StepReach(after));
        }
        // The note being edited no longer exists in the grid, so the edit state pointing at it is
        // dropped.
        if (!(mEdit.editedRow == -1 && mEdit.editedStep == -1) && mState.Get(mEdit.editedRow, mEdit.editedStep) == 0.0f)
        {
            mSelection.clear();
            mCurrentNote = {};
            mSelectedCell = {};
            ResetEditState();
        }
        // One selected cell without a note is enough to drop the whole selection.
        if (std::any_of(mSelection.begin(), mSelection.end(),
                        [this](const PianoRollCell& c) { return mState.Get(c.row, c.step) == 0.0f; }))
            mSelection.clear();
        // A step of its own: its columns only, unless an edit or a selection draws across others.
        const bool editing = !(mEdit.editedRow == -1 && mEdit.editedStep == -1) || mEdit.editedLength > 0.0f;
        if (changedStep >= 0 && !editing && mSelection.empty())
            RepaintSteps(changedStep, reach);
        else
            repaint();
    });
}

std::vector<float> PianoRollWithFloatParams::StepColumn(int step) const
{
    std::vector<float> column;
    if (step < 0 || static_cast<std::uint32_t>(step) >= mSteps)
        return column;
    for (const StepGrid* grid : {&mState, &mParam1, &mParam2})
        for (int r = 0; r < static_cast<int>(mRows); ++r)
            column.push_back(grid->Get(r, step));
    return column;
}

float PianoRollWithFloatParams::StepReach(const std::vector<float>& column) const
{
    // The lengths come first: a note reaches over its length's columns.
    float reach = 1.0f;
    // Reads just the first mRows entries, the lengths in StepColumn's layout; an empty column
    // gives a reach of 1.
    for (size_t r = 0; r < mRows && r < column.size(); ++r)
        if (std::isfinite(column[r]))
            reach = std::max(reach, std::min(column[r], static_cast<float>(mSteps)));
    return reach;
}

// Turns a cell into the (step, slot) pair listeners expect. A negative cell reports (-1, -1), but
// only if a current note was set; a cell without a note reports nothing.
void PianoRollWithFloatParams::EmitCurrentNote(int row, int step)
{
    if (row < 0 || step < 0)
    {
        if (!(mCurrentNote == PianoRollCell {}))
        {
            mCurrentNote = {};
            (*mCurrentNoteChanged)(-1, -1);
        }
        return;
    }
    int k = 0;
    for (int r = static_cast<int>(mRows) - 1; r >= 0; --r)
    {
        if (mState.Get(r, step) <= 0.0f)
            continue;
        if (r == row)
        {
            (*mCurrentNoteChanged)(step, k);
            return;
        }
        ++k;
    }
}

void PianoRollWithFloatParams::EmitEditedStepInfo()
{
    PianoRoll::EmitEditedStepInfo();
    (*mCurrentNoteChanged)(-1, -1);
    if (!mSelection.empty())
    {
        (*mCurrentNoteChanged)(-1, -1);
        // Loops over a copy because a listener may change mSelection while signals go out, for
        // instance through SetEditedNote.
        for (const PianoRollCell& c : std::vector<PianoRollCell>(mSelection))
            EmitCurrentNote(c.row, c.step);
    }
    else if (!(mEdit.editedRow == -1 && mEdit.editedStep == -1))
        EmitCurrentNote(mEdit.editedRow, mEdit.editedStep);
}

// Param 1 is the pitch, which WriteSequenceToParams derives from the row, so an offset to it would
// be lost; it changes the velocity instead.
bool PianoRollWithFloatParams::OffsetStepParam1(int row, int step, float delta)
{
    return OffsetStepParam2(row, step, delta);
}

juce::Colour PianoRollWithFloatParams::GetStepColour(float alpha) const
{
    float h = 0.0f, s = 0.0f, b = 0.0f;
    mStepsColour.getHSB(h, s, b);
    const float a = std::isfinite(alpha) ? alpha : 0.0f;
    // Saturation runs from 40% of the base colour's at alpha 0 to all of it at 1, so 0.5 gives
    // 70%. Opacity stays that of the base colour.
    const float saturation = std::clamp(s * (0.4f + 0.6f * a), 0.0f, 1.0f);
    return juce::Colour::fromHSV(h, saturation, b, mStepsColour.getFloatAlpha());
}

// Takes the same pair CurentNoteChanged sends, but emits nothing itself, so connecting the two
// does not echo.
void PianoRollWithFloatParams::SetEditedNote(int step, int slot)
{
    if (step == -1 && slot == -1)
    {
        mEdit.stepDelta = mEdit.lengthDelta = mEdit.rowDelta = 0;
        mEdit.initialLength = mEdit.editedLength = 0.0f;
        mSelection.clear();
        mCurrentNote = {};
        mSelectedCell = {};
        mEdit.editedRow = mEdit.editedStep = -1;
        repaint();
        return;
    }
    if (step < 0 || static_cast<std::uint32_t>(step) >= mSteps || slot < 0 || slot >= mSlots)
        return;
    // The row comes from the slot's pitch parameter rather than from counting notes in the grid. A
    // slot whose pitch has no row leaves the present edit untouched.
    const int h = IndexAt(mTable.pitchStart + step * mSlots + slot);
    if (h < 0 || h > static_cast<int>(mRows) - 1)
        return;
    const int row = static_cast<int>(mRows) - 1 - h;
    mEdit.editedRow = row;
    mEdit.editedStep = step;
    mSelectedCell = {row, step};
    mEdit.initialLength = mEdit.editedLength = mState.At(row, step);
    // This cell holds step and slot, not row and step as mSelectedCell does.
    mCurrentNote = {step, slot};
    repaint();
}
} // namespace JuceVelmoraLib
