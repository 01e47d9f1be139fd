// Grid piano rolls built from small descriptions: the checks of the description, the note operations, mouse
// and key editing with group edits, what the roll reads from and writes to its parameters, and a few pixels
// of its picture. The float-parameter roll: its slot encodings both ways and the edited note by slot.
#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRollWithFloatParams.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using JuceVelmoraLib::PianoRoll;
using JuceVelmoraLib::PianoRollCell;
using JuceVelmoraLib::PianoRollWithFloatParams;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;

namespace
{
// Parameter ids of the data roll.
enum : std::int32_t
{
    // These ids are handed to AddParameter when a fixture is filled and to Parameter and
    // UpdateViewFromModel afterwards, so two parameters of one fixture must not share a number.
    kRun = 1,
    kStep = 2,
    kInStep = 3,
    kState = 4,
    kP1 = 5,
    kP2 = 6,
    kLength = 7,
    kPoly = 8,
    kOn = 9
};

// Packs the floats byte for byte in the machine's own order, the form in which a data parameter
// holds its value. Three floats become a string of 12 bytes.
std::string Floats(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The integer division drops a tail shorter than one float, and the copy is sized from the floats
// rather than the string, so 6 bytes give one value and nothing is written past the vector.
std::vector<float> ToFloats(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

struct Rolls : gui::WidgetFromXml
{
    Rolls() : gui::WidgetFromXml(800, 400) {}
    // A derived destructor runs before the base's members are destroyed, so the named children are
    // cleared while the rest of the fixture still exists.
    ~Rolls() { mGui.mRoot.ClearNamedChildren(); }

    // Adds a parameter whose value is a block of bytes. The size is given in floats but stored in
    // bytes: a 4 x 16 grid is 64 floats and 256 bytes, all zero, which reads as a grid without
    // notes.
    gui::FakeParameter& Data(const std::string& name, std::int32_t id, std::size_t floats)
    {
        gui::FakeParameter& p = AddParameter(name, id);
        p.dataSize = floats * sizeof(float);
        p.data.assign(p.dataSize, '\0');
        return p;
    }
    // A rows x steps data roll bound to state, param 1 and param 2, with the given extra roles and attributes.
    bool BuildData(int rows, int steps, const std::string& attributes = {}, const std::string& extra = {},
                   int width = 160, int height = 40, std::size_t stateFloats = 0)
    {
        // Float values answer their four bytes, as the plug-in's controller gives them.
        AddParameter("run", kRun).floatBytes = true;
        AddParameter("step", kStep).floatBytes = true;
        AddParameter("instep", kInStep).floatBytes = true;
        // Counts of zero or below fall back to a single float. Casting -2 to size_t would ask for
        // an enormous buffer, and the bad counts must still get as far as the roll, whose own
        // message is being tested.
        const std::size_t cells = rows > 0 && steps > 0
                                      ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(steps)
                                      : 1;
        // The override applies to the state alone. Zero means a size that fits the grid; 127 for a
        // 4 x 32 roll gives 508 bytes where 512 are expected.
        Data("state", kState, stateFloats != 0 ? stateFloats : cells);
        Data("p1", kP1, cells);
        Data("p2", kP2, cells);
        // The six roles below are bound each time, and extra adds further children after them.
        // Parameters which extra refers to are not added here, so the tests add them before they
        // call this. The result is false when the description is refused, with the reason in
        // Error().
        return Build(R"(<pianoroll title="roll" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
                         std::to_string(height) + R"(" rows-count=")" + std::to_string(rows) + R"(" steps-count=")" +
                         std::to_string(steps) + "\" " + attributes + R"(>
            <multiple_params title="IsRunning" param="run"/>
            <multiple_params title="PositionPointerCurrentStep" param="step"/>
            <multiple_params title="PositionPointerInStep" param="instep"/>
            <multiple_params title="SequencerState" param="state"/>
            <multiple_params title="SequencerParam1State" param="p1"/>
            <multiple_params title="SequencerParam2State" param="p2"/>)" +
                         extra + "</pianoroll>",
                     mStyles);
    }
    // Predefined styles the roll may name, placed before the components.
    std::string mStyles;
    // Needs a build that succeeded, which is why the tests assert the build before they ask for
    // the roll.
    PianoRoll& Roll()
    {
        auto* roll = Find<PianoRoll>("roll");
        EXPECT_NE(roll, nullptr);
        return *roll;
    }
    // Reads the bytes held by the parameter, not the roll's grid, so a comparison against this
    // shows that an edit was really written out.
    std::vector<float> State() { return ToFloats(Parameter(kState).data); }
    // The centre of a cell of the roll.
    juce::Point<float> Cell(int row, int step)
    {
        // Works in the roll's own coordinates. With 160 x 40 pixels, 16 steps and 4 rows a cell is
        // 10 x 10, so row 1, step 4 gives (4.5 x 10, 1.5 x 10) = (45, 15).
        PianoRoll& roll = Roll();
        const float cw = static_cast<float>(roll.getWidth()) / static_cast<float>(roll.GetSteps());
        const float rh = static_cast<float>(roll.getHeight()) / static_cast<float>(roll.GetRows());
        return {(static_cast<float>(step) + 0.5f) * cw, (static_cast<float>(row) + 0.5f) * rh};
    }
    // Sets the state parameter and tells the roll.
    void SetState(const std::vector<float>& state)
    {
        // The bytes must be in place before the update call, because that call is what makes the
        // roll read the parameter into its grid.
        Parameter(kState).data = Floats(state);
        Roll().UpdateViewFromModel(kState);
    }
    void Hover(juce::Point<float> at, juce::ModifierKeys mods = {}) { gui::MouseMove(Roll(), at, mods); }
    // A drag that first hovers its start, as a pointer does.
    void DragFrom(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        // The hover is sent without modifiers, so a key such as alt reaches the roll first with
        // the drag itself.
        Hover(from);
        gui::Drag(Roll(), from, to, 4, mods);
    }
};

// The notes of a row as (start, length) pairs.
std::vector<std::pair<int, float>> RowNotes(const PianoRoll& roll, int row)
{
    // The state grid holds a note's length in the cell where the note starts and zero in the cells
    // it merely covers. A 4-step note at step 0 therefore yields the one pair {0, 4}, and the
    // pairs come out in rising order of start.
    std::vector<std::pair<int, float>> notes;
    for (int s = 0; s < roll.GetSteps(); ++s)
        if (roll.GetStateGrid().Get(row, s) > 0.0f)
            notes.emplace_back(s, roll.GetStateGrid().Get(row, s));
    return notes;
}

// Relies on RowNotes giving the starts in rising order, so comparing each start with the end of
// the note before it is enough. Also answers true for a note that runs out of the row.
bool RowsOverlap(const PianoRoll& roll)
{
    for (int r = 0; r < roll.GetRows(); ++r)
    {
        int end = 0;
        for (const auto& [start, length] : RowNotes(roll, r))
        {
            // Notes may touch: with one note on steps 0 to 3 the end is 4, and a next start at 4
            // is no overlap.
            if (start < end)
                return true;
            // A fraction of a step still occupies the whole cell, hence the rounding up: a length
            // of 2.5 from step 4 ends at 7.
            end = start + static_cast<int>(std::ceil(length));
        }
        if (end > roll.GetSteps())
            return true;
    }
    return false;
}
} // namespace

TEST(PianoRollTests, TheDescriptionIsCheckedWithThePartsMessages)
{
    // A stateFloats of 0 stands for the fitting size, and an empty error means that the build must
    // succeed.
    struct Case
    {
        int rows;
        int steps;
        std::size_t stateFloats;
        std::string attributes;
        std::string extra;
        std::string error;
    };
    const std::string poly = R"(<multiple_params title="SequencerPolyrhythm" param="poly"/>)";
    // The sizes in the messages are bytes: 4 rows x 32 steps x 4 bytes is 512. A track length
    // needs one float per row, so the 4 bytes of a plain value do for one row but fall short of
    // the 8 that two rows need. Free drawing passes once the column limit is 1 and is refused as
    // polyphonic without it.
    const Case cases[] = {
        {4, 32, 0, "", "", ""},
        {4, 32, 127, "", "", "Piano Roll : Parameter SequencerState expected size is 512"},
        {4, 16, 0, "", poly, "Piano Roll Polyrhythm : Parameter TrackLength mandatory"},
        // One row: a float's value is the one float each polyrhythm role needs.
        {1, 16, 0, "", poly + R"(<multiple_params title="TrackLength" param="len"/>)", ""},
        {2, 16, 0, "", poly + R"(<multiple_params title="TrackLength" param="len"/>)",
         "Piano Roll : Parameter TrackLength expected size is 8"},
        {4, 16, 0, R"(free-draw="1")", "", "roll : can't be both polyphonic and free-draw mode"},
        {4, 16, 0, R"(free-draw="1" max-steps-per-column="1")", "", ""},
        {1, 16, 0, R"(free-draw="1" multi-select="1")", "", "roll : can't have both free-draw mode and multiselect"},
        {4, 0, 1, "", "", "Piano Roll : rows-count, steps-count and max-steps-per-column must be at least 1"},
        {-2, 8, 1, "", "", "Piano Roll : rows-count, steps-count and max-steps-per-column must be at least 1"},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case, so that neither parameters nor an error text carry over
        // from the case before.
        Rolls rolls;
        // Both parameters exist in all cases, but they matter just where the case's extra children
        // bind them to a role. The flag makes them answer with four bytes.
        rolls.AddParameter("poly", kPoly).floatBytes = true;
        rolls.AddParameter("len", kLength).floatBytes = true;
        const bool built = rolls.BuildData(c.rows, c.steps, c.attributes, c.extra, 160, 40, c.stateFloats);
        EXPECT_EQ(built, c.error.empty()) << c.error;
        if (!c.error.empty())
        {
            // Searches for the message as a part of the error, so text around it does not matter.
            EXPECT_NE(rolls.Error().find(c.error), std::string::npos) << rolls.Error();
        }
    }
}

TEST(PianoRollTests, AbsentCountsGiveAFourByThirtyTwoRoll)
{
    Rolls rolls;
    rolls.AddParameter("run", kRun);
    rolls.AddParameter("step", kStep);
    rolls.AddParameter("instep", kInStep);
    // 128 floats are 4 rows x 32 steps. The size of the state is checked against the counts during
    // the build, so the build succeeding already depends on the defaults. The two param roles are
    // left unbound here, which the roll accepts.
    rolls.Data("state", kState, 128);
    ASSERT_TRUE(rolls.Build(R"(<pianoroll title="roll" x="0" y="0" w="320" h="40" param1-sensitivity="0.01">
        <multiple_params title="IsRunning" param="run"/><multiple_params title="PositionPointerCurrentStep" param="step"/>
        <multiple_params title="PositionPointerInStep" param="instep"/><multiple_params title="SequencerState" param="state"/>
        </pianoroll>)"))
        << rolls.Error();
    EXPECT_EQ(rolls.Roll().GetRows(), 4);
    EXPECT_EQ(rolls.Roll().GetSteps(), 32);
}

TEST(PianoRollTests, NoteOperationsKeepNotesApartAndInsideTheRow)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16, R"(max-steps-per-column="1")")) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    // The column limit: one note start per column, but the note itself may move within it.
    EXPECT_TRUE(roll.AddNote(1, 3));
    // Column 3 already has its one start in row 1, so a second one in row 2 is refused with false.
    EXPECT_FALSE(roll.AddNote(2, 3));
    // The moving note's own start does not count against the limit, otherwise no note could change
    // rows within its column.
    EXPECT_TRUE(roll.MoveNote(1, 3, 2, 3, false, 0.0f));
    EXPECT_EQ(roll.GetStateGrid().Get(2, 3), 1.0f);
    EXPECT_EQ(roll.GetStateGrid().Get(1, 3), 0.0f);
    // A copy within the column keeps its source there: refused, the column still holds one start.
    EXPECT_TRUE(roll.MoveNote(2, 3, 0, 3, true, 0.0f));
    // The call above answers true although nothing was copied, so the refusal shows in the grid
    // and not in the result.
    EXPECT_EQ(roll.GetStateGrid().Get(2, 3), 1.0f);
    EXPECT_EQ(roll.GetStateGrid().Get(0, 3), 0.0f);
    // A covered cell: true, nothing changes.
    rolls.SetState(std::vector<float>(64, 0.0f));
    std::vector<float> state(64, 0.0f);
    // The state is stored row after row: the element at row * 16 + step holds the length of the
    // note that starts there.
    state[0 * 16 + 0] = 4.0f;
    state[0 * 16 + 5] = 3.0f;
    rolls.SetState(state);
    EXPECT_TRUE(roll.AddNote(0, 2));
    // Step 2 lies under the note on steps 0 to 3. A new start there would have cut that note or
    // overlapped it.
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{0, 4.0f}, {5, 3.0f}}));
    // Start of the note at 5 moved to 1: the note at 0 is cut to 1, the moved one is 7 long.
    EXPECT_TRUE(roll.MoveNoteStart(0, 5, 1));
    // The moved note ended before step 8 and keeps that end, so its length grows from 3 to 8 - 1 =
    // 7. The note at 0 reached up to step 3 and has to give way from step 1 on.
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{0, 1.0f}, {1, 7.0f}}));
    // Right by at least the length: nothing.
    EXPECT_TRUE(roll.MoveNoteStart(0, 1, 9));
    // The shift from step 1 to step 9 is 8 steps against a length of 7, which would leave nothing
    // of the note.
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{0, 1.0f}, {1, 7.0f}}));
    // The end, step 2, lies before the given start, step 4.
    EXPECT_FALSE(roll.SetNoteEnd(0, 4, 2));
    // A start inside a note holds no note start: refused.
    EXPECT_FALSE(roll.SetNoteEnd(0, 3, 5));
    // The end step is inclusive, so an end equal to the start leaves a length of 1, not 0.
    EXPECT_TRUE(roll.SetNoteEnd(0, 1, 1));
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{0, 1.0f}, {1, 1.0f}}));
    // A 3-step note cannot move to S - 2; a copy to another row keeps the original.
    rolls.SetState(std::vector<float>(64, 0.0f));
    state.assign(64, 0.0f);
    state[1 * 16 + 2] = 3.0f;
    rolls.SetState(state);
    // A 3-step note placed at 14 would need steps 14 to 16, and the last step is 15. The move is
    // dropped as a whole, neither clipped nor shifted, and the answer is still true.
    EXPECT_TRUE(roll.MoveNote(1, 2, 1, 14, false, 0.0f));
    EXPECT_EQ(RowNotes(roll, 1), (std::vector<std::pair<int, float>> {{2, 3.0f}}));
    // A second roll without the column limit, given the same single 3-step note in row 1.
    Rolls polyRolls;
    ASSERT_TRUE(polyRolls.BuildData(4, 16)) << polyRolls.Error();
    polyRolls.SetState(state);
    PianoRoll& poly = polyRolls.Roll();
    EXPECT_TRUE(poly.MoveNote(1, 2, 3, 6, true, 0.0f));
    EXPECT_EQ(RowNotes(poly, 1), (std::vector<std::pair<int, float>> {{2, 3.0f}}));
    EXPECT_EQ(RowNotes(poly, 3), (std::vector<std::pair<int, float>> {{6, 3.0f}}));
    // A copy onto its own source is refused.
    EXPECT_TRUE(poly.MoveNote(1, 2, 1, 3, true, 0.0f));
    // The copy would have covered steps 3 to 5 while its source still lies on 2 to 4.
    EXPECT_EQ(RowNotes(poly, 1), (std::vector<std::pair<int, float>> {{2, 3.0f}}));
    EXPECT_FALSE(RowsOverlap(poly));
    // Track lengths: S accepted, S + 1 refused, outside polyrhythm every row.
    EXPECT_TRUE(poly.SetTrackLength(0, 16));
    EXPECT_FALSE(poly.SetTrackLength(0, 17));
    EXPECT_TRUE(poly.SetTrackLength(2, 12));
    EXPECT_EQ(poly.GetTrackLengths(), std::vector<float>(4, 12.0f));
}

TEST(PianoRollTests, FreeDrawKeepsOneNotePerColumnAndHandsOnItsVelocity)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16, R"(free-draw="1" max-steps-per-column="1")")) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<float> p2(64, 0.0f);
    // The velocity is set in the second parameter's grid at the same cell as the note added to the
    // state below, row 1 and step 5. It has to turn up in row 3 once the note there replaces this
    // one.
    p2[1 * 16 + 5] = 0.7f;
    rolls.Parameter(kP2).data = Floats(p2);
    roll.UpdateViewFromModel(kP2);
    std::vector<float> state(64, 0.0f);
    state[1 * 16 + 5] = 1.0f;
    rolls.SetState(state);
    EXPECT_TRUE(roll.AddNote(3, 5));
    // In free drawing a new note in an occupied column removes the old one instead of being
    // refused, unlike AddNote under a mere column limit.
    EXPECT_EQ(roll.GetStateGrid().Get(1, 5), 0.0f);
    EXPECT_EQ(roll.GetStateGrid().Get(3, 5), 1.0f);
    EXPECT_FLOAT_EQ(roll.GetParam2Grid().Get(3, 5), 0.7f);
    EXPECT_FLOAT_EQ(roll.GetParam1Grid().Get(3, 5), 3.0f / 127.0f);
    // Dragging across a row writes a note per column, each at once.
    rolls.mParameters.mJournal.clear();
    rolls.DragFrom(rolls.Cell(0, 8), rolls.Cell(0, 12));
    // The press itself draws nothing: the first drag event does.
    for (int s : {9, 12})
        EXPECT_EQ(roll.GetStateGrid().Get(0, s), 1.0f) << s;
    // 64 floats make the 256 bytes of the entry. At least three such writes mean that the state
    // goes out while the drag is under way, not once at its end.
    EXPECT_GE(std::count(rolls.mParameters.mJournal.begin(), rolls.mParameters.mJournal.end(), "data state 256"), 3);
}

TEST(PianoRollTests, ValueDragsAndRectanglesWorkOnWholeNotes)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<float> state(64, 0.0f);
    state[2 * 16 + 3] = 4.0f;
    rolls.SetState(state);
    std::vector<float> p1(64, 0.5f);
    rolls.Parameter(kP1).data = Floats(p1);
    roll.UpdateViewFromModel(kP1);
    // The offset is applied to all four steps the note covers, 3 to 6, so each goes from 0.5 to
    // 0.3.
    EXPECT_TRUE(roll.OffsetStepParam1(2, 3, -0.2f));
    for (int s = 3; s < 7; ++s)
        EXPECT_FLOAT_EQ(roll.GetParam1Grid().Get(2, s), 0.3f) << s;
    EXPECT_TRUE(roll.OffsetStepParam1(2, 3, 2.0f));
    // 0.3 + 2.0 is cut off at the upper limit of 1.
    EXPECT_FLOAT_EQ(roll.GetParam1Grid().Get(2, 3), 1.0f);
    // The rectangle covers only the note's last step: the note is selected once.
    roll.SelectRect(6, 0, 3, 4);
    // The rectangle starts at step 6 and is 3 steps wide, so it meets the note on steps 3 to 6 in
    // one cell. The selection names a note by its start cell, whichever of its cells was hit.
    EXPECT_EQ(roll.GetSelection(), (std::vector<PianoRollCell> {{2, 3}}));
}

TEST(PianoRollTests, ClicksAddAndRemoveNotesAndWriteTheState)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<int> noteOn;
    SignalSlotEntry entry;
    // GetSignal fills the entry for a signal looked up by name. The template argument on the next
    // line has to spell out that signal's own signature, here one 32-bit integer.
    ASSERT_TRUE(roll.GetSignal("CurrentEditedNoteOn", entry));
    GetSignalObject<void(std::int32_t)>(entry)->connect([&](std::int32_t v) { noteOn.push_back(v); });
    rolls.Hover(rolls.Cell(1, 4));
    gui::Click(roll, rolls.Cell(1, 4));
    // Checked in the parameter, so the click must have reached the model and not just the picture.
    EXPECT_EQ(rolls.State()[1 * 16 + 4], 1.0f);
    ASSERT_FALSE(noteOn.empty());
    EXPECT_EQ(noteOn.back(), 1);
    rolls.Hover(rolls.Cell(1, 4));
    gui::Click(roll, rolls.Cell(1, 4), juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(rolls.State()[1 * 16 + 4], 0.0f);
}

// "edit" is read like the other creation attributes: on the element, else on its predefined style.
TEST(PianoRollTests, AnEditFlagFromThePredefinedStyleSelectsTheClickedNote)
{
    Rolls rolls;
    // Must be set before BuildData, which hands the styles to the build.
    rolls.mStyles = R"(<predefined-styles><predefined-style title="Editable" edit="1"/></predefined-styles>)";
    ASSERT_TRUE(rolls.BuildData(4, 16, R"(predefined-style="Editable")")) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    rolls.Hover(rolls.Cell(1, 4));
    gui::Click(roll, rolls.Cell(1, 4));
    // The click lands on an empty cell, so the note it adds is also the one that becomes selected.
    EXPECT_EQ(roll.GetSelectedCell(), (PianoRollCell {1, 4}));
}

TEST(PianoRollTests, EdgeDragsStopAtTheRowAndAtOneStep)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<float> state(64, 0.0f);
    // With cells 10 pixels wide this note covers x 140 to 150 in row 0. The one below covers x 40
    // to 70 in row 2.
    state[0 * 16 + 14] = 1.0f;
    state[2 * 16 + 4] = 3.0f;
    rolls.SetState(state);
    // End edge of the note at 14: the end zone is the last third of the cell.
    const juce::Point<float> end {14.0f * 10.0f + 8.5f, 5.0f};
    rolls.DragFrom(end, {200.0f, 5.0f});
    // x = 200 lies beyond the roll's 160 pixels, so the end stops at step 15 and the length at 2.
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{14, 2.0f}}));
    // The note now ends in cell 15, so its end zone is taken at x = 158.5. The target at step 2
    // lies far before the start at 14, and the length stops at 1 instead of turning negative.
    rolls.DragFrom({15.0f * 10.0f + 8.5f, 5.0f}, {20.0f, 5.0f});
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{14, 1.0f}}));
    // Start edge of a 3-step note dragged right by 5: length 1, ending where it ended.
    rolls.DragFrom({4.0f * 10.0f + 1.5f, 25.0f}, {9.0f * 10.0f + 1.5f, 25.0f});
    // The note covered steps 4 to 6. Its start would go to 9, past its own end, so it stops at the
    // last step the note had, 6.
    EXPECT_EQ(RowNotes(roll, 2), (std::vector<std::pair<int, float>> {{6, 1.0f}}));
}

TEST(PianoRollTests, MovesCopyWithAltAndLandOnTheLastRow)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<float> state(64, 0.0f);
    state[0 * 16 + 2] = 2.0f;
    rolls.SetState(state);
    // The small offset puts the press at (26, 7), inside the note's first cell but clear of the
    // edge zones, so this is a move and not a resize. Both points carry the same offset, which
    // makes the distance exactly 4 steps and 3 rows.
    rolls.DragFrom(rolls.Cell(0, 2) + juce::Point<float>(1.0f, 2.0f), rolls.Cell(3, 6) + juce::Point<float>(1.0f, 2.0f),
                   juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_EQ(RowNotes(roll, 0), (std::vector<std::pair<int, float>> {{2, 2.0f}}));
    EXPECT_EQ(RowNotes(roll, 3), (std::vector<std::pair<int, float>> {{6, 2.0f}}));
    // Dragged below the roll: the last row.
    rolls.DragFrom(rolls.Cell(0, 2) + juce::Point<float>(1.0f, 2.0f), {26.0f, 300.0f});
    // Without alt the source row is emptied. The pointer ends at y = 300, far below the 40 pixels
    // of the roll, and the row is held at 3. The step stays 2, since x is still 26.
    EXPECT_TRUE(RowNotes(roll, 0).empty());
    EXPECT_EQ(RowNotes(roll, 3), (std::vector<std::pair<int, float>> {{2, 2.0f}, {6, 2.0f}}));
}

TEST(PianoRollTests, GroupEditsKeepEverySelectedNote)
{
    // A drag on one note of a full selection. Most of the layouts have selected notes side by
    // side, where handling them in the wrong order would let one note overwrite or cut the next.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> notes; // (row, step), each one step long
        int pressRow;
        int pressStep;
        // Picks what the press takes hold of within a 10-pixel cell: 5 the middle for a move, 8.5
        // the end edge, 1.5 the start edge.
        float pressOffsetX;
        float dx;
        float dy;
        // In order of row, then start, as the loop in the test collects them. In "start into a
        // neighbour" the note at 3 grows to the left and becomes {2, 2}, while the note at 4 finds
        // step 3 taken and stays {4, 1}. In "extend" the note at 3 cannot grow into step 4, and
        // the one at 4 takes the full two steps.
        std::vector<std::pair<int, std::pair<int, float>>> expected; // (row, (start, length))
    };
    // 16 steps of 10 pixels, 4 rows of 10 pixels; move presses hit the middle of a cell.
    const Case cases[] = {
        {"move right", {{1, 3}, {1, 4}}, 1, 3, 5.0f, 10.0f, 0.0f, {{1, {4, 1.0f}}, {1, {5, 1.0f}}}},
        {"move left",
         {{1, 3}, {1, 4}, {1, 5}},
         1,
         5,
         5.0f,
         -10.0f,
         0.0f,
         {{1, {2, 1.0f}}, {1, {3, 1.0f}}, {1, {4, 1.0f}}}},
        {"move down", {{0, 3}, {1, 3}}, 0, 3, 5.0f, 0.0f, 10.0f, {{1, {3, 1.0f}}, {2, {3, 1.0f}}}},
        {"extend", {{1, 3}, {1, 4}}, 1, 4, 8.5f, 20.0f, 0.0f, {{1, {3, 1.0f}}, {1, {4, 3.0f}}}},
        {"start to the left", {{1, 3}, {1, 5}}, 1, 5, 1.5f, -10.0f, 0.0f, {{1, {2, 2.0f}}, {1, {4, 2.0f}}}},
        {"start into a neighbour", {{1, 3}, {1, 4}}, 1, 4, 1.5f, -10.0f, 0.0f, {{1, {2, 2.0f}}, {1, {4, 1.0f}}}},
        {"start to the right", {{1, 3}, {1, 4}}, 1, 4, 1.5f, 10.0f, 0.0f, {{1, {3, 1.0f}}, {1, {4, 1.0f}}}},
    };
    for (const Case& c : cases)
    {
        Rolls rolls;
        ASSERT_TRUE(rolls.BuildData(4, 16, R"(multi-select="1")")) << rolls.Error();
        PianoRoll& roll = rolls.Roll();
        std::vector<float> state(64, 0.0f);
        for (const auto& [r, s] : c.notes)
            state[static_cast<size_t>(r * 16 + s)] = 1.0f;
        rolls.SetState(state);
        roll.SelectRect(0, 0, 16, 4);
        // Stops the test if the selection is incomplete, since the drag would then be no group
        // edit and the later checks would say nothing.
        ASSERT_EQ(roll.GetSelection().size(), c.notes.size()) << c.what;
        const juce::Point<float> press {static_cast<float>(c.pressStep) * 10.0f + c.pressOffsetX,
                                        static_cast<float>(c.pressRow) * 10.0f + 5.0f};
        rolls.DragFrom(press, press + juce::Point<float>(c.dx, c.dy));
        std::vector<std::pair<int, std::pair<int, float>>> notes;
        for (int r = 0; r < 4; ++r)
            for (const auto& note : RowNotes(roll, r))
                notes.push_back({r, note});
        EXPECT_EQ(notes, c.expected) << c.what;
        EXPECT_FALSE(RowsOverlap(roll)) << c.what;
        // The selection must follow the notes to their new cells, so that a second drag would
        // again take the whole group.
        EXPECT_EQ(roll.GetSelection().size(), c.notes.size()) << c.what;
    }
}

TEST(PianoRollTests, RectangleSelectionAndTheDeleteKey)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16, R"(multi-select="1" enable-del-key="1" enable-select-all="1")"))
        << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    EXPECT_TRUE(roll.getWantsKeyboardFocus());
    // Without an edited note or a selection the key goes on to others.
    EXPECT_FALSE(gui::PressKey(roll, gui::MakeKey(juce::KeyPress::deleteKey)));
    // The first note covers steps 1 to 3 of row 0, so the lasso below reaches it through the cells
    // it covers and not through its start.
    std::vector<float> state(64, 0.0f);
    state[0 * 16 + 1] = 3.0f;
    state[2 * 16 + 5] = 1.0f;
    state[3 * 16 + 12] = 1.0f;
    rolls.SetState(state);
    // A lasso from an empty cell over steps 2 to 6 of rows 0 to 2 takes the note covering step 2.
    rolls.DragFrom(rolls.Cell(0, 6), rolls.Cell(2, 2));
    // The drag runs from right to left, so the two corners have to be put in order first. The note
    // in row 3 lies below the rectangle and stays out.
    EXPECT_EQ(roll.GetSelection(), (std::vector<PianoRollCell> {{0, 1}, {2, 5}}));
    // Pressing outside the selection empties it and does nothing else.
    gui::MouseDown(roll, rolls.Cell(3, 14));
    // Checked between press and release, so it is the press that clears the selection.
    EXPECT_TRUE(roll.GetSelection().empty());
    gui::MouseUp(roll, rolls.Cell(3, 14));
    EXPECT_FALSE(gui::PressKey(roll, gui::MakeKey('a', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier))));
    // All three notes are selected although the key press answered false, so select-all works and
    // still lets the key travel on.
    EXPECT_EQ(roll.GetSelection().size(), 3u);
    EXPECT_TRUE(gui::PressKey(roll, gui::MakeKey(juce::KeyPress::deleteKey)));
    // Here the key was used up, and the removal of the whole selection has reached the parameter.
    EXPECT_EQ(rolls.State(), std::vector<float>(64, 0.0f));
}

TEST(PianoRollTests, ParametersAreReadSafelyAndOutsideChangesShow)
{
    // Polyrhythm needs a data position per row.
    Rolls rolls;
    rolls.Data("lengths", kLength, 3);
    // The value 1 switches polyrhythm on before the build. The lengths have their three floats, so
    // what fails is the plain step value with 4 bytes where three rows need 12.
    rolls.AddParameter("poly", kPoly, 1.0f);
    EXPECT_FALSE(rolls.BuildData(3, 16, "",
                                 R"(<multiple_params title="TrackLength" param="lengths"/>
                                    <multiple_params title="SequencerPolyrhythm" param="poly"/>)"));
    EXPECT_NE(rolls.Error().find("Piano Roll : Parameter PositionPointerCurrentStep expected size is 12"),
              std::string::npos)
        << rolls.Error();
    // Filled by hand, because BuildData adds the two position parameters as plain floats and this
    // roll needs one float per row in each.
    Rolls poly;
    poly.Data("lengths", kLength, 3);
    poly.AddParameter("poly", kPoly, 1.0f);
    poly.Data("step", kStep, 3);
    poly.Data("instep", kInStep, 3);
    poly.AddParameter("run", kRun);
    poly.Data("state", kState, 48);
    poly.Data("p1", kP1, 48);
    poly.Data("p2", kP2, 48);
    ASSERT_TRUE(poly.Build(R"(<pianoroll title="roll" x="0" y="0" w="160" h="30" rows-count="3" steps-count="16">
            <multiple_params title="IsRunning" param="run"/><multiple_params title="PositionPointerCurrentStep" param="step"/>
            <multiple_params title="PositionPointerInStep" param="instep"/><multiple_params title="SequencerState" param="state"/>
            <multiple_params title="TrackLength" param="lengths"/><multiple_params title="SequencerPolyrhythm" param="poly"/>
            </pianoroll>)"))
        << poly.Error();
    PianoRoll& roll = poly.Roll();
    // A NaN length reads as S, a negative one as 0; a value too short fills only its part.
    poly.Parameter(kLength).data = Floats({5.0f, 5.0f, 5.0f});
    // Known values of 5 first, so that the third row shows afterwards whether a short value left
    // it alone.
    roll.UpdateViewFromModel(kLength);
    poly.Parameter(kLength).data = Floats({std::numeric_limits<float>::quiet_NaN(), -4.0f});
    roll.UpdateViewFromModel(kLength);
    // The value holds two floats, for rows 0 and 1. NaN becomes the full 16 and -4 becomes 0,
    // while row 2 keeps its earlier 5.
    EXPECT_EQ(roll.GetTrackLengths(), (std::vector<float> {16.0f, 0.0f, 5.0f}));
    // Six bytes are one float and a half, against the 192 that 48 cells take. Reading must stop
    // with the bytes at hand, so the last cell is still zero.
    poly.Parameter(kState).data = std::string(6, '\x01');
    roll.UpdateViewFromModel(kState);
    EXPECT_EQ(roll.GetStateGrid().Get(2, 15), 0.0f);
    (void)gui::PaintComponent(roll);
    // Polyrhythm off: every row takes the longest and the lengths are written.
    poly.Parameter(kLength).data = Floats({16.0f, 12.0f, 7.0f});
    // The differing lengths have to be read while polyrhythm is still on, because switching it off
    // is what evens them out to the longest, 16.
    roll.UpdateViewFromModel(kLength);
    poly.Parameter(kPoly).value = 0.0f;
    roll.UpdateViewFromModel(kPoly);
    EXPECT_EQ(ToFloats(poly.Parameter(kLength).data), (std::vector<float> {16.0f, 16.0f, 16.0f}));
}

TEST(PianoRollTests, AFloatPositionMovesEveryRowOnceAndSignalsTheStep)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(2, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<int> steps;
    SignalSlotEntry entry;
    ASSERT_TRUE(roll.GetSignal("CurrentStepChanged", entry));
    GetSignalObject<void(std::int32_t)>(entry)->connect([&](std::int32_t v) { steps.push_back(v); });
    rolls.Parameter(kStep).value = 0.5f;
    roll.UpdateViewFromModel(kStep);
    roll.UpdateViewFromModel(kStep);
    // A plain value spans the steps from first to last, so 0.5 becomes 0.5 x 15 = 7.5 and goes to
    // both rows.
    EXPECT_EQ(roll.GetCurrentSteps(), (std::vector<float> {7.5f, 7.5f}));
    // The signal carries the whole step, 7 out of 7.5. The second update brings the same position
    // and adds no further signal.
    EXPECT_EQ(steps, std::vector<int> {7});
}

TEST(PianoRollTests, EditedStepInfoReportsTheCellAndTheNote)
{
    Rolls rolls;
    ASSERT_TRUE(rolls.BuildData(4, 16)) << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<std::string> infos;
    std::vector<double> lengths;
    std::vector<int> on;
    SignalSlotEntry a, b, c;
    ASSERT_TRUE(roll.GetSignal("CurrentEditedStepInfo", a));
    ASSERT_TRUE(roll.GetSignal("CurrentEditedLength", b));
    ASSERT_TRUE(roll.GetSignal("CurrentEditedNoteOn", c));
    GetSignalObject<void(const std::string&)>(a)->connect([&](const std::string& t) { infos.push_back(t); });
    GetSignalObject<void(double)>(b)->connect([&](double v) { lengths.push_back(v); });
    GetSignalObject<void(std::int32_t)>(c)->connect([&](std::int32_t v) { on.push_back(v); });
    std::vector<float> state(64, 0.0f);
    state[2 * 16 + 5] = 4.0f;
    rolls.SetState(state);
    gui::MouseDown(roll, rolls.Cell(2, 7));
    roll.EmitEditedStepInfo();
    // The press was on step 7, which the note on steps 5 to 8 covers, so the report names the
    // start of the note and not the cell under the pointer.
    EXPECT_EQ(infos.back(), "[2,5]");
    // The length is given as a share of the row: 4 steps of 16 are 0.25.
    EXPECT_EQ(lengths, std::vector<double> {0.25});
    EXPECT_EQ(on.back(), 1);
    gui::MouseUp(roll, rolls.Cell(2, 7), juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    // Emptied so that the check below speaks for the second report alone: with no note in the
    // edited cell it sends no length at all, but still sends note-on as 0.
    lengths.clear();
    roll.EmitEditedStepInfo();
    EXPECT_TRUE(lengths.empty());
    EXPECT_EQ(on.back(), 0);
}

TEST(PianoRollTests, PaintingShowsNotesMarkersAndTheOffState)
{
    Rolls rolls;
    rolls.Data("lengths", kLength, 4);
    // Set before the build and followed by no update call, so the roll has to take up the first
    // values by itself. Row 0 has the full length and row 1 none.
    rolls.Parameter(kLength).data = Floats({16.0f, 0.0f, 8.0f, 8.0f});
    rolls.AddParameter("on", kOn, 1.0f);
    ASSERT_TRUE(rolls.BuildData(
        4, 16, R"(color-key-rows="1" steps-color="FF00FF00")",
        R"(<multiple_params title="TrackLength" param="lengths"/><multiple_params title="OnOff" param="on"/>)", 160,
        40))
        << rolls.Error();
    PianoRoll& roll = rolls.Roll();
    std::vector<float> state(64, 0.0f);
    state[0 * 16 + 2] = 1.0f;
    rolls.SetState(state);
    juce::Image image = gui::PaintComponent(roll);
    // A one-step note in a 160-pixel, 16-step roll is 9.5 pixels wide.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 25.0f, 5.0f), juce::Colour(0xFF00FF00u)));
    // The note starts at x = 20 and ends at 29.5. The wide tolerance just inside the edge and the
    // narrow one just outside it bracket the partly covered border.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 29.2f, 5.0f), juce::Colour(0xFF00FF00u), 140));
    EXPECT_FALSE(gui::NearlyEqual(gui::PixelAt(image, 29.8f, 5.0f), juce::Colour(0xFF00FF00u), 60));
    // Track length S: the marker in the last column; 0: the marker at 0 and the rest shaded.
    EXPECT_EQ(gui::PixelAt(image, 159.5f, 5.0f), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(gui::PixelAt(image, 0.5f, 15.0f), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(gui::PixelAt(image, 50.5f, 15.0f), juce::Colour(0xFF404040u));
    // Row 1 is a black key with offset 0: its band is darkened.
    EXPECT_EQ(gui::PixelAt(image, 100.5f, 35.0f), juce::Colour(0xFF404040u));
    rolls.Parameter(kOn).value = 0.0f;
    roll.UpdateViewFromModel(kOn);
    image = gui::PaintComponent(roll);
    // The same point showed the note's colour before, so the off state hides the note in the
    // picture.
    EXPECT_EQ(gui::PixelAt(image, 25.0f, 5.0f), juce::Colour(0xFF404040u));
}

namespace
{
// The float roll's parameters: ids from 100 in role-list order.
struct FloatRolls : gui::WidgetFromXml
{
    FloatRolls() : gui::WidgetFromXml(800, 400) {}
    ~FloatRolls() { mGui.mRoot.ClearNamedChildren(); }

    bool BuildFloat(int rows, int steps, int slots, const std::string& attributes = {})
    {
        // The position in this list fixes both the parameter's id, 100 + i, and its name, p
        // followed by i. The list is kept because Role and Changed search it to get back from a
        // role name to the id.
        mNames = PianoRollWithFloatParams::MakeRoleNames(steps, slots);
        std::string children;
        for (size_t i = 0; i < mNames.size(); ++i)
        {
            std::string name(1, 'p');
            name += std::to_string(i);
            gui::FakeParameter& p = AddParameter(name, 100 + static_cast<std::int32_t>(i));
            const std::string& role = mNames[i];
            // Pitch slots take R + 1 items (the last marks an empty slot), lengths 128, track length S.
            if (role.rfind("Pitch", 0) == 0)
            {
                p.items.assign(static_cast<size_t>(rows + 1), "x");
                // 1.0 selects the last item, the one past the rows, so the roll starts with all
                // its slots empty instead of with a note in each.
                p.value = 1.0f;
            }
            else if (role.rfind("Length", 0) == 0)
                p.items.assign(128, "x");
            else if (role == "TrackLength")
                p.items.assign(static_cast<size_t>(steps), "x");
            else if (role == "OnOff")
                p.value = 1.0f;
            children += R"(<multiple_params title=")" + role + R"(" param="p)" + std::to_string(i) + R"("/>)";
        }
        return Build(R"(<pianoroll title="roll" param-type="float" x="0" y="0" w="160" h="128" rows-count=")" +
                     std::to_string(rows) + R"(" steps-count=")" + std::to_string(steps) +
                     R"(" max-steps-per-column=")" + std::to_string(slots) + "\" " + attributes + ">" + children +
                     "</pianoroll>");
    }
    PianoRollWithFloatParams& Roll()
    {
        auto* roll = Find<PianoRollWithFloatParams>("roll");
        EXPECT_NE(roll, nullptr);
        return *roll;
    }
    // Turns a role name into its id through its place in mNames, so BuildFloat must have run.
    // Writing to the returned parameter does not tell the roll; that takes Changed.
    gui::FakeParameter& Role(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        EXPECT_NE(found, mNames.end()) << name;
        return Parameter(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }
    // Sends the update for one role, to be called after its value has been set.
    void Changed(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        Roll().UpdateViewFromModel(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }
    std::vector<std::string> mNames;
};
} // namespace

TEST(PianoRollWithFloatParamsTests, TheRoleListAndItsIndexTable)
{
    EXPECT_EQ(PianoRollWithFloatParams::MakeRoleNames(64, 6).size(), 1221u);
    const auto table = JuceVelmoraLib::ParamIndexTable::Make(64, 6);
    // With 64 steps and 6 slots a group with one entry per slot takes 384 places. The step states
    // begin two such groups after the lengths, 387 + 768 = 1155, and their 64 entries reach 1219,
    // which leaves 2 up to the count.
    EXPECT_EQ(table.lengthStart, 387);
    EXPECT_EQ(table.stepStateStart, 1155);
    EXPECT_EQ(table.count, 1221);
    FloatRolls rolls;
    rolls.AddParameter("run", 1);
    EXPECT_FALSE(rolls.Build(R"(<pianoroll title="roll" param-type="float" rows-count="4" steps-count="2"
        max-steps-per-column="1"><multiple_params title="IsRunning" param="run"/></pianoroll>)"));
    EXPECT_NE(rolls.Error().find("Piano Roll : unable to find mandatory parameter : IsRunning"), std::string::npos);
    // With zero steps MakeRoleNames is called before the build, so it has to cope with that count
    // for the roll to be able to refuse it.
    FloatRolls zero;
    EXPECT_FALSE(zero.BuildFloat(4, 0, 1));
    EXPECT_NE(zero.Error().find("must be at least 1"), std::string::npos) << zero.Error();
}

TEST(PianoRollWithFloatParamsTests, NotesBecomeSlotsFromTheLowestPitchUp)
{
    FloatRolls rolls;
    ASSERT_TRUE(rolls.BuildFloat(128, 4, 3, R"(length-in-half-steps="1")")) << rolls.Error();
    PianoRollWithFloatParams& roll = rolls.Roll();
    roll.AddNote(100, 1);
    roll.AddNote(40, 1);
    // The end counts as inclusive here too: 2.0 - 1 + 1 gives 2 steps.
    roll.SetNoteEndHalfSteps(40, 1, 2.0f); // length 2
    roll.WriteSequenceToParams();
    // Pitches count from the bottom row, so row 100 of 128 is 127 - 100 = 27 and row 40 is 87. The
    // slots go by rising pitch, not by the order of adding. The divisor 128 is the last index of
    // the 129 items, and the unused third slot takes that item, 1.0.
    EXPECT_FLOAT_EQ(rolls.Role("Pitch_S1_I0").value, 27.0f / 128.0f);
    EXPECT_FLOAT_EQ(rolls.Role("Pitch_S1_I1").value, 87.0f / 128.0f);
    EXPECT_FLOAT_EQ(rolls.Role("Pitch_S1_I2").value, 1.0f);
    // Lengths are stored as half steps minus one over the last index of 128 items: 2 steps are 4
    // half steps and give 3 / 127, one step gives 1 / 127.
    EXPECT_FLOAT_EQ(rolls.Role("Length_S1_I1").value, 3.0f / 127.0f);
    EXPECT_FLOAT_EQ(rolls.Role("Length_S1_I0").value, 1.0f / 127.0f);
    EXPECT_EQ(rolls.Role("StepState_S1").value, 1.0f);
    EXPECT_EQ(rolls.Role("StepState_S0").value, 0.0f);
    // Read back: the same notes and lengths.
    rolls.Changed("Pitch_S1_I0");
    // The update for a single slot parameter is enough to bring back the notes of the step.
    EXPECT_EQ(roll.GetStateGrid().Get(40, 1), 2.0f);
    EXPECT_EQ(roll.GetStateGrid().Get(100, 1), 1.0f);
    // A half-step note writes 0 and reads back as half a step.
    roll.AddNote(10, 3);
    // 2.5 - 3 + 1 leaves half a step, the shortest length that can be stored in half steps.
    roll.SetNoteEndHalfSteps(10, 3, 2.5f);
    roll.WriteSequenceToParams();
    EXPECT_EQ(rolls.Role("Length_S3_I0").value, 0.0f);
    rolls.Changed("Length_S3_I0");
    EXPECT_EQ(roll.GetStateGrid().Get(10, 3), 0.5f);
    // A step switched off reads as empty whatever its slots hold; a pitch index past the rows adds nothing.
    rolls.Role("StepState_S1").value = 0.0f;
    rolls.Changed("StepState_S1");
    EXPECT_EQ(roll.GetStateGrid().Get(40, 1), 0.0f);
    // The second parameter's cell goes back to zero along with the note.
    EXPECT_EQ(roll.GetParam2Grid().Get(40, 1), 0.0f);
    // The step has to be on, otherwise the empty column would come from the step state and not
    // from the pitch. The pitch 1.0 is item 128, while the rows end at 127.
    rolls.Role("StepState_S2").value = 1.0f;
    rolls.Role("Pitch_S2_I0").value = 1.0f;
    rolls.Changed("StepState_S2");
    for (int r = 0; r < 128; ++r)
        EXPECT_EQ(roll.GetStateGrid().Get(r, 2), 0.0f);
}

TEST(PianoRollWithFloatParamsTests, WholeStepLengthsSurviveAWriteAndARead)
{
    FloatRolls rolls;
    ASSERT_TRUE(rolls.BuildFloat(12, 8, 1)) << rolls.Error();
    PianoRollWithFloatParams& roll = rolls.Roll();
    roll.AddNote(5, 2);
    // Steps 2 to 4 inclusive make a length of 3. This roll has no half steps, so the written value
    // counts whole steps and must be read back the same way.
    roll.SetNoteEnd(5, 2, 4);
    roll.WriteSequenceToParams();
    rolls.Changed("Length_S2_I0");
    EXPECT_EQ(roll.GetStateGrid().Get(5, 2), 3.0f);
    // The track length is the item index + 1.
    rolls.Role("TrackLength").value = 5.5f / 8.0f;
    rolls.Changed("TrackLength");
    // 5.5 / 8 over 8 items falls in the middle of item 5, which is a length of 6. There is one
    // track length for the whole roll, so all 12 rows take it.
    EXPECT_EQ(roll.GetTrackLengths(), std::vector<float>(12, 6.0f));
    rolls.Role("OnOff").value = 0.0f;
    rolls.Changed("OnOff");
    EXPECT_FALSE(roll.IsOn());
    // Switching the roll off leaves its notes in place.
    EXPECT_EQ(roll.GetStateGrid().Get(5, 2), 3.0f);
}

TEST(PianoRollWithFloatParamsTests, EveryRowsPitchReadsBackAsItsIndex)
{
    // Twelve rows over a twelve-item pitch parameter, read back as trunc(12 x value) as hosts and engines do:
    // 5 / 12, 7 / 12 and 10 / 12 as plain floats lie just below their quotients.
    FloatRolls rolls;
    ASSERT_TRUE(rolls.BuildFloat(12, 1, 1, R"(PitchReset="0")")) << rolls.Error();
    PianoRollWithFloatParams& roll = rolls.Roll();
    // BuildFloat made 13 items, the last for an empty slot. With PitchReset at 0 there is no such
    // item, so the list is cut to the 12 rows before the first write.
    rolls.Role("Pitch_S0_I0").items.assign(12, "x");
    // A value that already reads as the written item is left alone: 1.0 is item 11, as 11 / 12 is.
    rolls.Role("Pitch_S0_I0").value = 1.0f;
    roll.AddNote(0, 0);
    roll.WriteSequenceToParams();
    // Row 0 is the top row and so item 11. The value stays at 1.0 instead of being replaced by the
    // equally valid 11 / 12.
    EXPECT_EQ(rolls.Role("Pitch_S0_I0").value, 1.0f);
    roll.RemoveNote(0, 0, false);
    // Moves the value to item 6, so that row 0, the first in the loop, needs a real write of item
    // 11.
    rolls.Role("Pitch_S0_I0").value = 0.5f;
    for (int row = 0; row < 12; ++row)
    {
        roll.AddNote(row, 0);
        roll.WriteSequenceToParams();
        const float value = rolls.Role("Pitch_S0_I0").value;
        // The product is taken in double precision, which does not round a float lying just below
        // its quotient back up. A plain 5 / 12 would give 4 here.
        EXPECT_EQ(static_cast<int>(std::trunc(12.0 * static_cast<double>(value))), 11 - row) << row;
        EXPECT_EQ(static_cast<int>(std::floor(value * 12.0f)), 11 - row) << row;
        // Whatever is done to land inside the right item may shift the value by no more than a
        // millionth.
        EXPECT_NEAR(value, (11.0f - static_cast<float>(row)) / 12.0f, 1e-6f) << row;
        rolls.Changed("Pitch_S0_I0");
        EXPECT_GT(roll.GetStateGrid().Get(row, 0), 0.0f) << row;
        // The step has a single slot, so the note must be gone before the next row's note is
        // written.
        roll.RemoveNote(row, 0, false);
    }
}

TEST(PianoRollWithFloatParamsTests, TheEditedNoteGoesBySlot)
{
    FloatRolls rolls;
    ASSERT_TRUE(rolls.BuildFloat(16, 8, 2)) << rolls.Error();
    PianoRollWithFloatParams& roll = rolls.Roll();
    std::vector<std::pair<int, int>> notes;
    SignalSlotEntry entry;
    ASSERT_TRUE(roll.GetSignal("CurentNoteChanged", entry));
    GetSignalObject<void(std::int32_t, std::int32_t)>(entry)->connect(
        [&](std::int32_t s, std::int32_t k) { notes.emplace_back(s, k); });
    roll.AddNote(10, 3);
    roll.AddNote(4, 3);
    // Gives the notes their slots. Row 10 of 16 is pitch 5 and takes slot 0, row 4 is pitch 11 and
    // takes slot 1, although row 10 would also come first by order of adding.
    roll.WriteSequenceToParams();
    roll.SetEditedNote(3, 1);
    // Setting the edited note from outside selects it but sends nothing; the signal comes with the
    // explicit report below.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(roll.GetSelectedCell(), (PianoRollCell {4, 3}));
    // This cell holds step and slot, whereas the selected cell above holds row and step, both in
    // the same type.
    EXPECT_EQ(roll.GetCurrentNote(), (PianoRollCell {3, 1}));
    roll.EmitEditedStepInfo();
    // One report sends two signals: first the pair of -1 for no note, then the step and slot.
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>> {{-1, -1}, {3, 1}}));
    roll.SetEditedNote(-1, -1);
    // The pair of -1 clears the selection back to a default cell and the edited row to -1.
    EXPECT_EQ(roll.GetSelectedCell(), (PianoRollCell {}));
    EXPECT_EQ(roll.GetEditState().editedRow, -1);
}
