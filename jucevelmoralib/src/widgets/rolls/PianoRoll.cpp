/*
 * Shows and edits a step sequence as a grid of rows and steps, where a cell of mState holds the
 * length of the note that starts there, or 0, and two parallel grids hold its parameter values. A
 * parameter change arrives through UpdateViewFromModel and HandleRoleChange copies it into the
 * grids. The note operations at the end change only this local copy and the selection, so their
 * caller must then push the result with WriteSequenceToParams or WriteGrid. A roll is built, then
 * given its attributes, then filled by ReadModel. Lengths may be fractions of a step when half
 * steps are on, which is why many operations round them up to whole cells.
 */
#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRollWithFloatParams.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

// The old contents are discarded, not rearranged: after a resize the whole grid holds the fill
// value.
void StepGrid::Resize(std::uint32_t r, std::uint32_t s, float fill)
{
    rows = r;
    steps = s;
    values.assign(static_cast<size_t>(r) * s, fill);
}

// Null data leaves the grid as it was. A block of another size is no error: a short one replaces
// only the leading cells, a long one is cut at the grid's size.
void StepGrid::CopyFrom(const void* data, std::size_t length)
{
    if (data == nullptr)
        return;
    // Whole floats only: 10 bytes fill two cells and the last two bytes are ignored.
    const std::size_t count = std::min(values.size(), length / sizeof(float));
    if (count > 0)
        std::memcpy(values.data(), data, count * sizeof(float));
}

// A name's index is its role number, which the constructor uses to name a parameter in its
// messages and UpdateViewFromModel uses to turn an id into a role. Reordering the list means
// reordering the roles.
const std::vector<std::string>& PianoRoll::RoleNames()
{
    static const std::vector<std::string> names = {
        "IsRunning",      "PositionPointerCurrentStep", "PositionPointerInStep",
        "SequencerState", "SequencerParam1State",       "SequencerParam2State",
        "TrackLength",    "SequencerPolyrhythm",        "OnOff"};
    return names;
}

std::string PianoRoll::NoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The remainder of a negative number is negative in C++, so 12 is added before the second
    // remainder: note -1 gives 11, a B, not index -1.
    const int pitchClass = ((note % 12) + 12) % 12;
    // Taking the pitch class off first makes the division exact, so negative notes don't round
    // towards zero. Note 60 gives 60 / 12 - 2 = 3, "C3"; note -1 gives -12 / 12 - 2 = -3, "B-3".
    const int octave = (note - pitchClass) / 12 - 2;
    return std::string(names[pitchClass]) + std::to_string(octave);
}

// Must run before a roll is constructed from markup: the constructor turns negative counts into 0
// rather than refusing them.
void PianoRoll::CheckCounts(int rows, int steps, int columnLimit)
{
    if (rows < 1 || steps < 1 || columnLimit < 1)
        THROW_CEXCEPTION("Piano Roll : rows-count, steps-count and max-steps-per-column must be at least 1");
}

DeclarativeUI::SmartComponent* PianoRoll::Create(const Node* node, const std::string& title,
                                                 DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    // The type is decided before the parameters are parsed, because a "float" roll is built
    // entirely by the other class from the same node.
    const std::string type = XMLUtils::GetOptionalStringAttribute(context, "param-type", node, style, "data");
    if (type == "float")
        return PianoRollWithFloatParams::Create(node, title, context);
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // The node's own attribute wins over the style's, and the fallback is used only when neither
    // has it.
    const auto integer = [&](const char* name, int fallback) {
        const char* text = nullptr;
        if (const auto* a = node->first_attribute(name))
            text = a->value();
        else if (style != nullptr)
            if (const auto* b = style->first_attribute(name))
                text = b->value();
        return text == nullptr ? fallback : DeclarativeUI::LeadingInteger(text);
    };
    const int rows = integer("rows-count", 4);
    const int steps = integer("steps-count", 32);
    bool edit = false;
    if (const auto* a = XMLUtils::FindAttribute("edit", node, style))
        edit = ::xml_tools::AttributeToBool(a, title);
    // The column limit isn't known yet, so a valid 1 is passed; ReadAttributes checks the real one
    // when it reads it.
    CheckCounts(rows, steps, 1);
    // Held by a unique_ptr because ReadAttributes throws on contradictory settings; the roll is
    // then destroyed here. Only a fully read one is released to the caller, who owns it.
    auto roll = std::make_unique<PianoRoll>(title, parameters.mGenerator, parameters.mParamIds, parameters.mParamNames,
                                            rows, steps, edit);
    roll->ReadAttributes(node, style, context);
    roll->ReadModel();
    return roll.release();
}

// Shared start for derived rolls with their own role names. It checks no parameter and sizes no
// grid, so the derived constructor has to do both. Negative counts become 0 before the cast, as -1
// would otherwise turn into about four billion rows.
PianoRoll::PianoRoll(DerivedTag, const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::string>& supportedNames, const std::vector<std::int32_t>& paramIds,
                     const std::vector<std::string>& declaredNames, int rows, int steps, bool edit)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int>(supportedNames.size()),
                                                         supportedNames, paramIds, declaredNames),
      mRows(static_cast<std::uint32_t>(std::max(rows, 0))), mSteps(static_cast<std::uint32_t>(std::max(steps, 0))),
      mEditFlag(edit)
{
    // By default a column may hold a note in each row, which amounts to no limit, until
    // "max-steps-per-column" lowers it.
    mMaxStepsPerColumn = static_cast<int>(mRows);
    mTrackLengths.assign(mRows, static_cast<float>(mSteps));
    // Step -1 keeps the play line left of the picture until the model delivers a position.
    mCurrentSteps.assign(mRows, -1.0f);
    mInStepPositions.assign(mRows, 0.0f);
    RegisterSignalsAndSlots();
}

// Throws unless the four mandatory parameters are bound and the bound grid parameters have exactly
// one float per cell. After that, copies between model and grids cover the whole grid.
PianoRoll::PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames, int rows,
                     int steps, bool edit)
    : PianoRoll(DerivedTag {}, name, generator, RoleNames(), paramIds, declaredNames, rows, steps, edit)
{
    for (int role = kIsRunning; role <= kSequencerState; ++role)
        if (!HasRole(role))
            THROW_CEXCEPTION("Piano Roll : unable to find mandatory parameter(s) : IsRunning, "
                             "PositionPointerCurrentStep, PositionPointerInStep, SequencerState");
    // 64 bits: a product that overflows 32 bits still fails the check with its own message.
    const std::uint64_t expected = std::uint64_t(mRows) * mSteps * sizeof(float);
    // Indexed by role - kSequencerState, so the order here must match the three consecutive state
    // roles. With 4 rows and 32 steps, each bound one must be 4 * 32 * 4 = 512 bytes.
    StepGrid* grids[] = {&mState, &mParam1, &mParam2};
    for (int role = kSequencerState; role <= kParam2State; ++role)
    {
        if (!HasRole(role))
            continue;
        std::size_t length = 0;
        GetParamController(RoleId(role)).GetData(length);
        if (length != expected)
            THROW_CEXCEPTION("Piano Roll : Parameter " + RoleNames()[static_cast<size_t>(role)] + " expected size is " +
                             std::to_string(expected));
        // Only bound roles get cells here, which is why later code tests a parameter grid with
        // Contains before it touches a cell.
        grids[role - kSequencerState]->Resize(mRows, mSteps, 0.0f);
    }
    // With polyrhythm the rows run independently, so track length, current step and position in
    // the step must be arrays with one float per row: 16 bytes for 4 rows. Without it a single
    // value may serve all rows.
    if (HasRole(kPolyrhythm))
    {
        if (!HasRole(kTrackLength))
            THROW_CEXCEPTION("Piano Roll Polyrhythm : Parameter TrackLength mandatory");
        const std::uint64_t rowBytes = std::uint64_t(mRows) * sizeof(float);
        for (int role : {kTrackLength, kCurrentStep, kInStep})
        {
            std::size_t length = 0;
            GetParamController(RoleId(role)).GetData(length);
            if (length != rowBytes)
                THROW_CEXCEPTION("Piano Roll : Parameter " + RoleNames()[static_cast<size_t>(role)] +
                                 " expected size is " + std::to_string(rowBytes));
        }
    }
}

PianoRoll::~PianoRoll()
{
    // The slots capture this, so connections are cut before the members they use are destroyed.
    DisconnectAll();
}

// Has to run during construction: EmitEditedStepInfo and SetEditedStepValue's callers rely on
// these objects, and the emitting code calls most signals without a null test.
void PianoRoll::RegisterSignalsAndSlots()
{
    mEditedNoteOn = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
    mEditedLength = std::make_unique<DeclarativeUI::Signal<void(double)>>();
    mEditedParam1 = std::make_unique<DeclarativeUI::Signal<void(double)>>();
    mEditedParam2 = std::make_unique<DeclarativeUI::Signal<void(double)>>();
    mEditedStepInfo = std::make_unique<DeclarativeUI::Signal<void(const std::string&)>>();
    mCurrentStepChanged = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
    RegisterSignal<void(std::int32_t)>("CurrentEditedNoteOn", mEditedNoteOn.get());
    RegisterSignal<void(double)>("CurrentEditedLength", mEditedLength.get());
    RegisterSignal<void(double)>("CurrentEditedParam1", mEditedParam1.get());
    RegisterSignal<void(double)>("CurrentEditedParam2", mEditedParam2.get());
    RegisterSignal<void(const std::string&)>("CurrentEditedStepInfo", mEditedStepInfo.get());
    RegisterSignal<void(std::int32_t)>("CurrentStepChanged", mCurrentStepChanged.get());
    RegisterSlot<void(std::int32_t, float)>("CurrentEditedLengthChanged",
                                            [this](std::int32_t, float v) { SetEditedStepValue(kLength, v); });
    RegisterSlot<void(std::int32_t, float)>("CurrentEditedParam1Changed",
                                            [this](std::int32_t, float v) { SetEditedStepValue(kParam1, v); });
    RegisterSlot<void(std::int32_t, float)>("CurrentEditedParam2Changed",
                                            [this](std::int32_t, float v) { SetEditedStepValue(kParam2, v); });
    // Sets one value for a whole row, on steps without a note too, so notes added later without a
    // reset start from the same grid. The value comes first and the row second, unlike the slots
    // above.
    RegisterSlot<void(double, std::int32_t)>("Param1TrackChanged", [this](double value, std::int32_t row) {
        if (!Param1Bound() || row < 0 || static_cast<std::uint32_t>(row) >= mRows || !mParam1.Contains(row, 0))
            return;
        for (std::uint32_t s = 0; s < mSteps; ++s)
            mParam1.At(row, static_cast<int>(s)) = static_cast<float>(value);
        WriteGrid(kParam1State, mParam1);
    });
}

// The current member value is passed as the fallback for each attribute, so an absent one keeps
// the default. The checks between the reads depend on their order: free-draw, multi-select and the
// column limit must be known before they are compared.
void PianoRoll::ReadAttributes(const Node* node, const Node* style, DeclarativeUI::SShared& context)
{
    const auto& numbers = context.mDoubleConstants;
    const auto colour = [&](const char* name, juce::Colour& target) {
        target = AColour::GetOptionalColourAttribute(name, node, style, context, target);
    };
    const auto boolean = [&](const char* name, bool& target) {
        target = XMLUtils::GetOptionalBoolAttribute(name, node, style, target, numbers);
    };
    const auto number = [&](const char* name, float& target) {
        const float value = XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, target, numbers,
                                                                         std::numeric_limits<float>::max());
        // An infinite or NaN number would spread into the grids, so the previous value is kept
        // instead.
        target = std::isfinite(value) ? value : target;
    };
    const auto integer = [&](const char* name, int& target) {
        target = XMLUtils::GetOptionalAttributeWithMax<int>(name, node, style, target, numbers,
                                                            std::numeric_limits<int>::max());
    };
    colour("bg-dark", mBgDark);
    colour("bg-light", mBgLight);
    colour("col-inactive-color", mInactiveColour);
    colour("lines-color", mLinesColour);
    colour("steps-color", mStepsColour);
    colour("edited-note-color", mEditedNoteColour);
    colour("track-length-color", mTrackLengthColour);
    colour("playback-line-color", mPlaybackLineColour);
    boolean("enable-step-edit", mEnableStepEdit);
    boolean("show-param-in-step", mShowParamInStep);
    boolean("show-selected-step", mShowSelectedStep);
    boolean("show-param1-as-note", mShowParam1AsNote);
    boolean("show-param2-as-velocity", mShowParam2AsVelocity);
    boolean("reset-param2", mResetParam2);
    number("param1-default-val", mParam1Default);
    number("param2-default-val", mParam2Default);
    number("param1-sensitivity", mParam1Sensitivity);
    number("param2-sensitivity", mParam2Sensitivity);
    boolean("color-key-rows", mColorKeyRows);
    integer("color-key-rows-offset", mColorKeyRowsOffset);
    boolean("multi-select", mMultiSelect);
    boolean("free-draw", mFreeDraw);
    boolean("enable-drag-top-step", mEnableDragTopStep);
    boolean("length-in-half-steps", mHalfSteps);
    integer("max-steps-per-column", mMaxStepsPerColumn);
    if (mMaxStepsPerColumn < 1)
        THROW_CEXCEPTION("Piano Roll : rows-count, steps-count and max-steps-per-column must be at least 1");
    if (mFreeDraw && mMultiSelect)
        THROW_CEXCEPTION(GetNameUtf8() + " : can't have both free-draw mode and multiselect");
    // The limit defaults to the row count, so a free-draw roll with several rows must set
    // "max-steps-per-column" to 1 explicitly.
    if (mFreeDraw && mMaxStepsPerColumn > 1)
        THROW_CEXCEPTION(GetNameUtf8() + " : can't be both polyphonic and free-draw mode");
    boolean("enable-del-key", mEnableDelKey);
    // Select-all makes sense only with multi-select; without it the attribute is not even read and
    // stays off.
    mEnableSelectAll = false;
    if (mMultiSelect)
        boolean("enable-select-all", mEnableSelectAll);
    boolean("enable-notes-resizing", mEnableNotesResizing);
    // Keyboard focus is requested only if one of the two key commands is enabled, so other rolls
    // don't take it from their neighbours.
    setWantsKeyboardFocus(mEnableDelKey || mEnableSelectAll);
}

// Keeps a track length within 0 to mSteps. NaN needs its own test, since std::clamp would hand it
// back unchanged; it and infinity count as the full length.
float PianoRoll::SafeTrackLength(float value) const
{
    if (!std::isfinite(value))
        return static_cast<float>(mSteps);
    return std::clamp(value, 0.0f, static_cast<float>(mSteps));
}

void PianoRoll::ReadModel()
{
    for (int role = 0; role < kRoleCount; ++role)
    {
        if (!HasRole(role))
            continue;
        // Polyrhythm is read directly because its case in HandleRoleChange also levels the track
        // lengths and writes the sequence back. Loading the view must not modify the model.
        if (role == kPolyrhythm)
            mPolyrhythm = GetParamController(RoleId(role)).GetValue() >= 0.5f;
        else
            HandleRoleChange(role);
    }
}

void PianoRoll::Show()
{
    SmartComponent::Show();
    EmitEditedStepInfo();
}

// An id's position in mParamIds is its role. The id -1 marks an unbound role, so it is refused
// before the search could match one; if two roles share an id, only the first is updated.
void PianoRoll::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == -1)
            return;
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        if (found == mParamIds.end())
            return;
        HandleRoleChange(static_cast<int>(found - mParamIds.begin()));
    });
}

// Gives a 3-pixel strip around each row's play line, or nothing while stopped. At width 640 with
// 32 steps a step is 20 pixels, so step 3 at position 0.5 gives 60 + 10 - 1 = 69 as the left edge.
// The rounding must stay the same as in the painting, or traces of the old line remain.
std::vector<juce::Rectangle<int>> PianoRoll::PlaybackAreas() const
{
    std::vector<juce::Rectangle<int>> areas;
    if (!mIsRunning || mSteps == 0)
        return areas;
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    for (size_t r = 0; r < mRows && r < mCurrentSteps.size() && r < mInStepPositions.size(); ++r)
    {
        const float current = mCurrentSteps[r];
        const float inStep = mInStepPositions[r];
        // As the picture draws them: lines at unreadable places are not drawn.
        if (std::isfinite(current) && std::isfinite(inStep) && std::fabs(current) < 1.0e6f &&
            std::fabs(inStep) < 1.0e6f)
            areas.emplace_back(static_cast<int>(cw * current + 0.5f) + static_cast<int>(cw * inStep) - 1, 0, 3,
                               getHeight());
    }
    return areas;
}

// Repaints a column strip with a small margin for outlines. At 20 pixels a step, step 3 with reach
// 2 covers pixels 59 to 102; a reach below 1 still covers one full step.
void PianoRoll::RepaintSteps(int step, float reach)
{
    if (mSteps == 0)
        return;
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(mSteps);
    const int left = static_cast<int>(std::floor(static_cast<float>(step) * cw)) - 1;
    const int right = static_cast<int>(std::ceil((static_cast<float>(step) + std::max(reach, 1.0f)) * cw)) + 2;
    repaint(juce::Rectangle<int>(left, 0, right - left, getHeight()).getIntersection(getLocalBounds()));
}

// Copies one parameter into the view. Cases that break out end in a full repaint; those that
// return have either repainted just what moved or found nothing new.
void PianoRoll::HandleRoleChange(int role)
{
    IParameterController& controller = GetParamController(RoleId(role));
    const float value = controller.GetValue();
    // Stays 0 when there is no data block, so the copies below then copy nothing and never read
    // the null pointer.
    std::size_t length = 0;
    // A float parameter's value comes back as its own four bytes.
    const void* data = controller.HasDataDefault() ? controller.GetData(length) : nullptr;
    const auto copyFloats = [&](std::vector<float>& target) {
        const std::size_t count = std::min(target.size(), length / sizeof(float));
        if (count > 0)
            std::memcpy(target.data(), data, count * sizeof(float));
    };
    switch (role)
    {
    case kIsRunning: mIsRunning = value >= 0.5f; break;
    case kCurrentStep:
    case kInStep:
    {
        std::vector<float>& target = role == kCurrentStep ? mCurrentSteps : mInStepPositions;
        if (target.empty())
            return;
        // The new positions are built in a copy so they can be compared with the old ones; an
        // unchanged update sends no signal and repaints nothing. Without a data block all rows
        // share one value, and a current step is scaled from 0..1: 0.5 with 33 steps is step 16.
        std::vector<float> next = target;
        if (data != nullptr)
            copyFloats(next);
        else
            std::fill(next.begin(), next.end(),
                      role == kCurrentStep ? value * static_cast<float>(static_cast<int>(mSteps) - 1) : value);
        // NaN differs from itself, so without the extra test a row holding NaN would count as
        // moved on every update.
        if (std::equal(next.begin(), next.end(), target.begin(),
                       [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }))
            return;
        // Only the play position moves: its old and new places are repainted.
        const std::vector<juce::Rectangle<int>> before = PlaybackAreas();
        target = std::move(next);
        if (role == kCurrentStep && mCurrentStepChanged != nullptr)
        {
            // Only the first row's step is sent, cut to a whole number. The bound keeps the
            // conversion within the range of int; an unreadable position is sent as -1.
            const float first = target[0];
            (*mCurrentStepChanged)(std::isfinite(first) && std::fabs(first) < 2.0e9f ? static_cast<int>(first) : -1);
        }
        // Taken after the assignment, as the first list was taken before it. Equal lists mean the
        // line moved by less than a pixel, so no repaint is needed.
        const std::vector<juce::Rectangle<int>> after = PlaybackAreas();
        if (before != after)
            for (const std::vector<juce::Rectangle<int>>* areas : {&before, &after})
                for (const juce::Rectangle<int>& area : *areas)
                    repaint(area);
        return;
    }
    case kSequencerState:
        mState.CopyFrom(data, length);
        // The edit state refers to notes of the previous sequence, so it is reset whenever the
        // grid is replaced from outside.
        ResetEditState();
        break;
    case kParam1State: mParam1.CopyFrom(data, length); break;
    case kParam2State: mParam2.CopyFrom(data, length); break;
    case kTrackLength:
        if (data != nullptr)
        {
            copyFloats(mTrackLengths);
            for (float& l : mTrackLengths)
                l = SafeTrackLength(l);
        }
        else
        {
            // A list parameter counts from 0 while lengths count from 1: item 15 means 16 steps,
            // for all rows.
            const float v = SafeTrackLength(static_cast<float>(controller.GetItemIndex() + 1));
            if (std::all_of(mTrackLengths.begin(), mTrackLengths.end(), [v](float l) { return l == v; }))
                return;
            std::fill(mTrackLengths.begin(), mTrackLengths.end(), v);
        }
        break;
    case kPolyrhythm:
        mPolyrhythm = value >= 0.5f;
        if (!mPolyrhythm && !mTrackLengths.empty())
        {
            // Without polyrhythm the rows must share one length. The longest is taken so that no
            // row loses steps: 8, 16, 12 and 4 all become 16.
            const float longest = *std::max_element(mTrackLengths.begin(), mTrackLengths.end());
            std::fill(mTrackLengths.begin(), mTrackLengths.end(), longest);
        }
        // The levelled lengths exist only in the view at this point, so they are written back.
        WriteSequenceToParams();
        break;
    case kOnOff: mOnOff = value >= 0.5f; break;
    default: return;
    }
    repaint();
}

void PianoRoll::WriteGrid(int role, const StepGrid& grid)
{
    if (HasRole(role) && !grid.values.empty())
        SetDataOf(RoleId(role), grid.values.data(), grid.ByteSize(), false);
}

// Mirrors the two forms read by HandleRoleChange: an array with one length per row, or one
// normalised value taken from the first row. A length of 16 in 32 steps is written as 15 / 31.
// With a single step the divisor would be 0, so 0 is written.
void PianoRoll::WriteTrackLength()
{
    if (!HasRole(kTrackLength) || mTrackLengths.empty())
        return;
    IParameterController& controller = GetParamController(RoleId(kTrackLength));
    if (controller.HasDataDefault())
        SetDataOf(RoleId(kTrackLength), mTrackLengths.data(), mTrackLengths.size() * sizeof(float), false);
    else
        SetValueOf(RoleId(kTrackLength),
                   mSteps <= 1 ? 0.0f : (mTrackLengths[0] - 1.0f) / static_cast<float>(mSteps - 1), false);
}

// Pushes the grids and the track length in one go. The note operations below don't write by
// themselves, so their changes reach the model only through this or WriteGrid.
void PianoRoll::WriteSequenceToParams()
{
    if (mRows == 0 || mSteps == 0)
        return;
    WriteGrid(kSequencerState, mState);
    if (Param1Bound())
        WriteGrid(kParam1State, mParam1);
    if (Param2Bound())
        WriteGrid(kParam2State, mParam2);
    WriteTrackLength();
}

// Reports the cell under edit, with the pending drag offsets added and kept inside the grid. Only
// a note's start cell counts as on; a later cell of a long note holds 0 and reports off. The
// length is sent as a fraction of the steps, 4 of 32 as 0.125, which SetEditedStepValue turns
// back.
void PianoRoll::EmitEditedStepInfo()
{
    const int row = std::clamp(mEdit.editedRow + mEdit.rowDelta, 0, static_cast<int>(mRows) - 1);
    const int step = std::clamp(mEdit.editedStep + mEdit.stepDelta, 0, static_cast<int>(mSteps) - 1);
    if (row < 0 || step < 0)
    {
        (*mEditedNoteOn)(0);
        return;
    }
    std::string info(1, '[');
    info += std::to_string(row);
    info += ',';
    info += std::to_string(step);
    info += ']';
    (*mEditedStepInfo)(info);
    const float state = mState.Get(row, step);
    if (state > 0.0f)
    {
        (*mEditedNoteOn)(1);
        (*mEditedLength)(static_cast<double>(state) / static_cast<double>(mSteps));
        if (Param1Bound())
            (*mEditedParam1)(mParam1.Get(row, step));
        if (Param2Bound())
            (*mEditedParam2)(mParam2.Get(row, step));
    }
    else
        (*mEditedNoteOn)(0);
}

// Applies a value from a connected control to the selected cell, or to the hovered one if none is
// selected. Unlike the note operations it writes the changed grid at once.
void PianoRoll::SetEditedStepValue(ValueKind kind, float value)
{
    const PianoRollCell target = mSelectedCell == PianoRollCell {} ? mHoveredCell : mSelectedCell;
    if (target.row < 0 || target.step < 0)
        return;
    if (kind == kLength)
    {
        if (!mState.Contains(target.row, target.step) || !std::isfinite(value))
            return;
        const float length = value * static_cast<float>(mState.steps);
        // Both lengths are set together so that their difference, which ResizeSelectionEnd uses as
        // the drag distance, starts at 0.
        mEdit.editedLength = mEdit.initialLength = length;
        mState.At(target.row, target.step) = length;
        WriteGrid(kSequencerState, mState);
    }
    else
    {
        const int role = kind == kParam1 ? kParam1State : kParam2State;
        StepGrid& grid = kind == kParam1 ? mParam1 : mParam2;
        if (HasRole(role) && grid.Contains(target.row, target.step))
        {
            grid.At(target.row, target.step) = value;
            WriteGrid(role, grid);
        }
    }
    repaint();
}

// ---- note operations ----

int PianoRoll::ColumnCount(int step) const
{
    // Counts note starts, not sounding notes: a note at step 2 with length 4 uses up the limit of
    // column 2 but not of column 3.
    int count = 0;
    for (std::uint32_t r = 0; r < mRows; ++r)
        count += mState.Get(static_cast<int>(r), step) > 0.0f ? 1 : 0;
    return count;
}

// Puts the cell's parameters back to their defaults whatever "reset-param2" says, so values needed
// elsewhere must be copied before this call.
void PianoRoll::ClearCell(int row, int step)
{
    if (!mState.Contains(row, step))
        return;
    mState.At(row, step) = 0.0f;
    if (Param1Bound() && mParam1.Contains(row, step))
        mParam1.At(row, step) = mParam1Default;
    if (Param2Bound() && mParam2.Contains(row, step))
        mParam2.At(row, step) = mParam2Default;
}

void PianoRoll::MoveFocus(int row, int step)
{
    // The selected cell follows only if it was the hovered one, so the comparison must come before
    // the hovered cell is overwritten.
    if (mHoveredCell == mSelectedCell)
        mSelectedCell = {row, step};
    mHoveredCell = {row, step};
}

bool PianoRoll::IsSelected(int row, int step) const
{
    return std::find(mSelection.begin(), mSelection.end(), PianoRollCell {row, step}) != mSelection.end();
}

// Walks left to the nearest note that reaches this step, or returns -1. A note at step 4 with
// length 3 covers 4 to 6: at step 6 the test is 3 > 2, at step 7 it is 3 > 3 and fails.
int PianoRoll::FindNoteStart(int row, int step) const
{
    if (!mState.Contains(row, step))
        return -1;
    for (int s = step; s >= 0; --s)
    {
        const float length = mState.At(row, s);
        if (length != 0.0f && length > static_cast<float>(step - s))
            return s;
    }
    return -1;
}

// Works like FindNoteStart but respects fractional ends: a note at 4 with length 2.5 is found at
// 6.4 and not at 6.6, while FindNoteStart reports the whole of step 6 as covered.
int PianoRoll::FindNoteStartAtPosition(float row, float position) const
{
    // Written as negated comparisons so that NaN is refused too; a plain "row < 0" would let it
    // through to the integer conversion.
    if (!(row >= 0.0f) || !(position >= 0.0f) || row >= static_cast<float>(mRows) ||
        position >= static_cast<float>(mSteps))
        return -1;
    const int r = static_cast<int>(row);
    const int n = static_cast<int>(position);
    if (!mState.Contains(r, n))
        return -1;
    for (int s = n; s >= 0; --s)
    {
        const float length = mState.At(r, s);
        if (length != 0.0f && length > position - static_cast<float>(s))
            return s;
    }
    return -1;
}

// Returns true without a change if a note already covers the cell, and false if the cell is
// outside the grid or the column is full. A new note is one step long.
bool PianoRoll::AddNote(int row, int step)
{
    if (!mState.Contains(row, step))
        return false;
    if (FindNoteStart(row, step) >= 0)
        return true;
    float p2 = mParam2Default;
    if (!mFreeDraw)
    {
        if (ColumnLimitApplies() && ColumnCount(step) >= mMaxStepsPerColumn)
            return false;
    }
    else
    {
        // Free-draw keeps one note per column, so the column is emptied first. The second
        // parameter of the note being replaced is carried over; with several, the one in the
        // highest row index wins.
        for (std::uint32_t r = 0; r < mRows; ++r)
        {
            const int ri = static_cast<int>(r);
            if (Param2Bound() && mState.At(ri, step) > 0.0f && mParam2.Contains(ri, step))
                p2 = mParam2.At(ri, step);
            mState.At(ri, step) = 0.0f;
        }
    }
    mState.At(row, step) = 1.0f;
    if (Param1Bound() && mParam1.Contains(row, step))
    {
        const int maxNote = GetMaxNoteValue();
        // In free-draw the row is the value: row 12 with a highest note of 48 stores 0.25.
        // Otherwise the default is used.
        mParam1.At(row, step) = mFreeDraw
                                    ? (maxNote == 0 ? 0.0f : static_cast<float>(row) / static_cast<float>(maxNote))
                                    : mParam1Default;
    }
    if (Param2Bound() && mResetParam2 && mParam2.Contains(row, step))
        mParam2.At(row, step) = p2;
    mEdit.editedLength = mEdit.initialLength = 1.0f;
    return true;
}

// Accepts any step the note covers, not just its start, and returns true even if there was no
// note. With step editing off the note itself stays and only its parameters are reset. Pass false
// for updateSelection to leave the selection alone.
bool PianoRoll::RemoveNote(int row, int step, bool updateSelection)
{
    if (!mState.Contains(row, step))
        return false;
    const int s0 = FindNoteStart(row, step);
    if (s0 >= 0)
    {
        if (mEnableStepEdit)
            mState.At(row, s0) = 0.0f;
        if (Param1Bound() && mParam1.Contains(row, s0))
            mParam1.At(row, s0) = mParam1Default;
        if (Param2Bound() && mResetParam2)
        {
            for (std::uint32_t r = 0; r < mRows; ++r)
                if ((static_cast<int>(r) == row || mFreeDraw) && mParam2.Contains(static_cast<int>(r), s0))
                    mParam2.At(static_cast<int>(r), s0) = mParam2Default;
        }
    }
    if (!updateSelection)
        return true;
    if (mMultiSelect && !mSelection.empty())
    {
        // The selection stores start cells, so the found start is compared, not the step passed
        // in.
        mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), PianoRollCell {row, s0}), mSelection.end());
        return true;
    }
    ResetEditState();
    return true;
}

// Moves the left edge while the end stays in place: a note at 4 with length 3 ends at 7, so moving
// its start to 5 gives length 2 and to 2 gives length 5. False means there was no move to attempt;
// a refused move still returns true.
bool PianoRoll::MoveNoteStart(int row, int from, int to)
{
    if (!mState.Contains(row, from) || !mState.Contains(row, to) || from == to || FindNoteStart(row, from) < 0)
        return false;
    if (ColumnLimitApplies() && ColumnCount(to) >= mMaxStepsPerColumn)
    {
        // A full target column cancels the pending drag, so the displayed length and position
        // return to the note's own.
        mEdit.editedLength = mEdit.initialLength;
        mEdit.stepDelta = mEdit.lengthDelta = 0;
        return true;
    }
    const float length = mState.At(row, from);
    const auto copyValues = [&] {
        if (Param1Bound() && mParam1.Contains(row, to))
            mParam1.At(row, to) = mParam1.At(row, from);
        if (Param2Bound() && mParam2.Contains(row, to))
            mParam2.At(row, to) = mParam2.At(row, from);
    };
    if (from < to)
    {
        const int count = to - from;
        // A start dragged to or past the end would leave no length, so the note is kept as it is.
        if (length - static_cast<float>(count) <= 0.0f)
            return true;
        mState.At(row, to) = length - static_cast<float>(count);
        // Must precede the clearing loop, which resets the parameters of the source cell.
        copyValues();
        for (int s = from; s < to; ++s)
            ClearCell(row, s);
    }
    else
    {
        // A note reaching over the new start is shortened to end there: one at 1 with length 4
        // gets length 2 when the start moves to 3. Notes starting between the new and old start
        // are swallowed by the loop below.
        const int s1 = FindNoteStart(row, to);
        if (s1 >= 0 && s1 < to)
            mState.At(row, s1) = static_cast<float>(to - s1);
        const int count = from - to;
        if (length + static_cast<float>(count) <= 0.0f)
            return true;
        mState.At(row, to) = length + static_cast<float>(count);
        copyValues();
        for (int s = to + 1; s <= from; ++s)
            ClearCell(row, s);
    }
    MoveFocus(row, to);
    return true;
}

// The end step is inclusive: start 4 and end 6 give length 3. Notes that start inside the new span
// are removed, later ones are untouched.
bool PianoRoll::SetNoteEnd(int row, int start, int end)
{
    if (!mState.Contains(row, start) || !mState.Contains(row, end) || end < start || mState.At(row, start) <= 0.0f)
        return false;
    for (int s = start + 1; s <= end; ++s)
        ClearCell(row, s);
    mState.At(row, start) = static_cast<float>(end - start + 1);
    return true;
}

// Uses the same inclusive scale as SetNoteEnd with fractions: start 4 and end 5.5 give length 2.5,
// and the lowest end, start - 0.5, gives half a step.
bool PianoRoll::SetNoteEndHalfSteps(int row, int start, float endPosition)
{
    if (!mState.Contains(row, start) || !std::isfinite(endPosition) ||
        endPosition > static_cast<float>(mSteps) - 1.0f || endPosition < static_cast<float>(start) - 0.5f ||
        mState.At(row, start) <= 0.0f)
        return false;
    // Rounded up because a partly covered step still belongs to the note: an end of 5.5 clears
    // steps 5 and 6.
    const int last = static_cast<int>(std::ceil(endPosition));
    for (int s = start + 1; s <= last; ++s)
        ClearCell(row, s);
    mState.At(row, start) = endPosition - static_cast<float>(start) + 1.0f;
    return true;
}

// Moves or copies one note. The step must be the note's start cell, since its length and
// parameters are read there; a length of 0 means keep the note's own. False is for cells outside
// the grid or a move to the same place; later refusals leave the notes unchanged but return true.
bool PianoRoll::MoveNote(int row, int step, int newRow, int newStep, bool copy, float length)
{
    if (!mState.Contains(row, step) || !mState.Contains(newRow, newStep) || (row == newRow && step == newStep))
        return false;
    if (ColumnLimitApplies())
    {
        // A moved note leaves its column, a copied one stays in it: discounting a copy's source would let the
        // copy put one note start more into its own column than the limit.
        const int count = ColumnCount(newStep) - (newStep == step && !copy ? 1 : 0);
        if (count >= mMaxStepsPerColumn)
        {
            mEdit.stepDelta = mEdit.lengthDelta = 0;
            return true;
        }
    }
    const int s0 = FindNoteStart(row, step);
    if (s0 < 0)
        return true;
    const float noteLength = length != 0.0f ? length : mState.At(row, s0);
    const int lc = static_cast<int>(std::ceil(noteLength));
    // The note has to fit completely: with 32 steps, a length of 3 at step 30 would need step 32
    // and is refused.
    if (newStep + lc - 1 > static_cast<int>(mSteps) - 1)
        return true;
    // A copy onto its own source would cut it or overwrite it: refused.
    if (copy && newRow == row && newStep < step + lc && step < newStep + lc)
        return true;
    // A note lying across the target is cut to end there. One that starts exactly at the target
    // gets 0 here and is replaced by the next assignment. The moved note itself is left out, or
    // its length would be lost before it is read.
    const int s1 = FindNoteStart(newRow, newStep);
    if (s1 >= 0 && (s1 != step || newRow != row))
        mState.At(newRow, s1) = static_cast<float>(newStep - s1);
    mState.At(newRow, newStep) = length != 0.0f ? length : mState.At(row, step);
    if (!copy)
        mState.At(row, step) = 0.0f;
    // The parameters are repeated on all steps the note covers, matching OffsetValue, which edits
    // them along the note's length.
    for (int i = 0; i < lc; ++i)
    {
        if (Param1Bound() && mParam1.Contains(newRow, newStep + i))
            mParam1.At(newRow, newStep + i) = mParam1.At(row, step);
        if (Param2Bound() && mParam2.Contains(newRow, newStep + i))
            mParam2.At(newRow, newStep + i) = mParam2.At(row, step);
    }
    // Notes that started under the new span are removed, so the moved note has no other start
    // inside it.
    for (int i = 1; i < lc; ++i)
        mState.At(newRow, newStep + i) = 0.0f;
    MoveFocus(newRow, newStep);
    return true;
}

// A length of 0 is accepted, more than the grid's steps is not. Without polyrhythm the row only
// appears in the log and all rows change, which keeps them equal as WriteTrackLength expects.
bool PianoRoll::SetTrackLength(int row, std::uint32_t length)
{
    if (row < 0 || static_cast<std::uint32_t>(row) >= mRows || length > mSteps)
        return false;
    if (mPolyrhythm)
        mTrackLengths[static_cast<size_t>(row)] = static_cast<float>(length);
    else
        std::fill(mTrackLengths.begin(), mTrackLengths.end(), static_cast<float>(length));
    CLOG("gui", LogLevel::Debug,
         "[PianoRoll Row " + std::to_string(row) + "]: Moving Track Length to " + std::to_string(length));
    return true;
}

namespace
{
// The delta is measured from the start of the drag, not from the last call. With an anchor of 0.4,
// deltas of 0.1 and then 0.3 give 0.5 and then 0.7. An anchor of -1 means not yet taken, which the
// stored 0..1 values can't equal; it must be -1 again before another drag.
bool OffsetValue(StepGrid& grid, const StepGrid& state, float& anchor, int row, int step, float delta, int steps)
{
    if (!grid.Contains(row, step) || !state.Contains(row, step))
        return false;
    if (anchor == -1.0f)
        anchor = grid.At(row, step);
    const float v = std::clamp(anchor + delta, 0.0f, 1.0f);
    const float length = state.At(row, step);
    // Bounded before the conversion, as a length from the model may be too large for an int; one
    // that isn't finite writes no cells.
    const int count = std::isfinite(length) ? static_cast<int>(std::clamp(length, 0.0f, static_cast<float>(steps))) : 0;
    for (int i = 0; i < count && step + i < steps; ++i)
        grid.At(row, step + i) = v;
    return true;
}
} // namespace

bool PianoRoll::OffsetStepParam1(int row, int step, float delta)
{
    if (!OffsetValue(mParam1, mState, mParam1DragAnchor, row, step, delta, static_cast<int>(mSteps)))
        return false;
    repaint();
    return true;
}

bool PianoRoll::OffsetStepParam2(int row, int step, float delta)
{
    if (!OffsetValue(mParam2, mState, mParam2DragAnchor, row, step, delta, static_cast<int>(mSteps)))
        return false;
    repaint();
    return true;
}

// Picks up notes that merely reach into the rectangle, not just those starting in it. A long note
// is met at several steps, hence the test against adding it twice.
void PianoRoll::SelectRect(int step0, int row0, int width, int height)
{
    mEdit.initialLength = mEdit.editedLength;
    mSelection.clear();
    for (int s = step0; s < step0 + width; ++s)
        for (int r = row0; r < row0 + height; ++r)
        {
            const int s1 = FindNoteStart(r, s);
            if (s1 != -1 && !IsSelected(r, s1))
                mSelection.push_back({r, s1});
        }
    repaint();
}

// Looks only at selected notes, since unselected ones may be overwritten by a resize. Returns the
// step count when none follows, so the grid's end acts as the bound.
int PianoRoll::NextNoteStart(int row, int after) const
{
    for (int s = after + 1; s < static_cast<int>(mSteps); ++s)
        if (mState.Get(row, s) > 0.0f && IsSelected(row, s))
            return s;
    return static_cast<int>(mSteps);
}

// Gives the first step free after the previous selected note, with a partial step counted as used:
// start 4 and length 2.5 give 7. It is 0 when there is none.
int PianoRoll::PreviousNoteEnd(int row, int before) const
{
    for (int s = before - 1; s >= 0; --s)
        if (mState.Get(row, s) > 0.0f && IsSelected(row, s))
            return s + static_cast<int>(std::ceil(mState.Get(row, s)));
    return 0;
}

// Works in two passes so that selected notes don't obstruct each other: all are read first, then
// placed one by one. In a move, a note that doesn't fit goes back to its source; in a copy it is
// skipped. The selection ends up on the placed notes.
bool PianoRoll::MoveSelection(int stepDelta, int rowDelta, bool copy, const std::vector<float>& lengths)
{
    struct Lifted
    {
        PianoRollCell from;
        PianoRollCell to;
        float length;
        float p1;
        float p2;
        bool placed;
    };
    std::vector<Lifted> lifted;
    for (size_t i = 0; i < mSelection.size(); ++i)
    {
        const PianoRollCell c = mSelection[i];
        if (!mState.Contains(c.row, c.step) || mState.At(c.row, c.step) <= 0.0f)
            continue;
        // Lengths are matched by position in mSelection, so the list must have the selection's
        // order; missing entries fall back to the grid.
        const float length = i < lengths.size() ? lengths[i] : mState.At(c.row, c.step);
        // Values are captured before any cell is written, because an earlier placement may
        // overwrite this source. Rows are capped at the last one; two notes pushed into the same
        // cell that way are separated by the overlap test.
        lifted.push_back({c,
                          {std::min(c.row + rowDelta, static_cast<int>(mRows) - 1), c.step + stepDelta},
                          length,
                          Param1Bound() ? mParam1.Get(c.row, c.step) : 0.0f,
                          Param2Bound() ? mParam2.Get(c.row, c.step) : 0.0f,
                          false});
    }
    if (lifted.empty() || (stepDelta == 0 && rowDelta == 0))
        return false;
    // Lifting all sources first lets neighbours move together: with notes at steps 4 and 5 moving
    // by one, step 5 is already free when the first arrives.
    if (!copy)
        for (const Lifted& l : lifted)
            mState.At(l.from.row, l.from.step) = 0.0f;
    // Cells that placed notes, and in a copy the sources, hold: nothing placed later may cut them.
    std::vector<std::pair<PianoRollCell, int>> kept;
    if (copy)
        for (const Lifted& l : lifted)
            kept.push_back({l.from, static_cast<int>(std::ceil(l.length))});
    // Two spans overlap when each starts before the other ends: a kept span of 4 to 6 blocks a
    // two-step note at 6 but not at 7.
    const auto overlapsKept = [&](int row, int start, int count) {
        for (const auto& [cell, n] : kept)
            if (cell.row == row && start < cell.step + n && cell.step < start + count)
                return true;
        return false;
    };
    for (Lifted& l : lifted)
    {
        const int lc = static_cast<int>(std::ceil(l.length));
        const bool fits = mState.Contains(l.to.row, l.to.step) && l.to.step + lc - 1 <= static_cast<int>(mSteps) - 1 &&
                          !overlapsKept(l.to.row, l.to.step, lc) &&
                          !(ColumnLimitApplies() && ColumnCount(l.to.step) >= mMaxStepsPerColumn);
        const PianoRollCell place = fits ? l.to : l.from;
        if (!fits && copy)
            continue;
        // Only notes outside the selection can still be met at a fitting place, and they are cut
        // to end at the new start: one at 2 with length 6 gets length 3 when a note lands on 5.
        const int s1 = FindNoteStart(place.row, place.step);
        if (s1 >= 0 && s1 < place.step)
            mState.At(place.row, s1) = static_cast<float>(place.step - s1);
        mState.At(place.row, place.step) = l.length;
        for (int i = 0; i < lc && place.step + i < static_cast<int>(mSteps); ++i)
        {
            if (i > 0)
                mState.At(place.row, place.step + i) = 0.0f;
            if (Param1Bound() && mParam1.Contains(place.row, place.step + i))
                mParam1.At(place.row, place.step + i) = l.p1;
            if (Param2Bound() && mParam2.Contains(place.row, place.step + i))
                mParam2.At(place.row, place.step + i) = l.p2;
        }
        // Notes returned to their source are recorded too, so a later one can't land on them.
        kept.push_back({place, lc});
        l.to = place;
        l.placed = true;
    }
    mSelection.clear();
    for (const Lifted& l : lifted)
        if (l.placed)
            mSelection.push_back(l.to);
    return true;
}

// Adds the same drag distance to all selected notes: with the edited length going from 2 to 4,
// lengths 2 and 3 become 4 and 5. Passing the lengths from the drag's start keeps repeated calls
// from adding up.
bool PianoRoll::ResizeSelectionEnd(const std::vector<float>& lengths)
{
    bool changed = false;
    const float delta = mEdit.editedLength - mEdit.initialLength;
    for (size_t i = 0; i < mSelection.size(); ++i)
    {
        const PianoRollCell c = mSelection[i];
        if (!mState.Contains(c.row, c.step) || mState.At(c.row, c.step) <= 0.0f)
            continue;
        const float length = i < lengths.size() ? lengths[i] : mState.At(c.row, c.step);
        // A selected neighbour further right bounds the note.
        const float room = static_cast<float>(NextNoteStart(c.row, c.step) - c.step);
        // The room is at least 1, because the next start lies beyond this step, so the clamp's
        // lower bound never exceeds its upper one.
        const float next = std::clamp(length + delta, mHalfSteps ? 0.5f : 1.0f, room);
        // Both setters take an inclusive end, hence the - 1: step 4 with length 2.5 passes 5.5,
        // which gives length 2.5 again.
        if (mHalfSteps)
            changed |= SetNoteEndHalfSteps(c.row, c.step, static_cast<float>(c.step) + next - 1.0f);
        else
            changed |= SetNoteEnd(c.row, c.step, c.step + static_cast<int>(next) - 1);
    }
    return changed;
}
} // namespace JuceVelmoraLib
