// The product's step-sequence roll built from its element: the role list, the counts it refuses, the column
// velocity of a refreshed step, and its own picture with "DrawSteps" on and off.
#include "zorvek3/src/controller/widgets/Zorvek3PianoRoll.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/RepaintCount.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::PianoRollWithFloatParams;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using Zorvek3::Zorvek3PianoRoll;
namespace gui = testkit::gui;

namespace
{
// A roll made by its creator from an element with every role bound to parameters 100 and up.
struct Rig : gui::WidgetFromXml
{
    Rig() : gui::WidgetFromXml(800, 400) {}
    ~Rig()
    {
        if (mRoll != nullptr)
            mGui.mRoot.removeChildComponent(mRoll.get());
    }

    // Throws what the creator throws.
    Zorvek3PianoRoll& Make(int rows, int steps, int slots, const std::string& attributes = {}, int w = 0, int h = 0)
    {
        mNames = PianoRollWithFloatParams::MakeRoleNames(std::max(steps, 1), std::max(slots, 1));
        std::string children;
        for (size_t i = 0; i < mNames.size(); ++i)
        {
            std::string name(1, 'p');
            name += std::to_string(i);
            gui::FakeParameter& p = AddParameter(name, 100 + static_cast<std::int32_t>(i));
            const std::string& role = mNames[i];
            if (role.rfind("Pitch", 0) == 0)
            {
                p.items.assign(static_cast<size_t>(std::max(rows, 0) + 1), "x");
                p.value = 1.0f;
            }
            else if (role.rfind("Length", 0) == 0)
                p.items.assign(128, "x");
            else if (role == "TrackLength")
                p.items.assign(static_cast<size_t>(std::max(steps, 1)), "x");
            else if (role == "OnOff")
                p.value = 1.0f;
            children += R"(<multiple_params title=")" + role + R"(" param=")" + name + R"("/>)";
        }
        mText = R"(<zorvek3-pianoroll title="roll" rows-count=")" + std::to_string(rows) + R"(" steps-count=")" +
                std::to_string(steps) + R"(" max-steps-per-column=")" + std::to_string(slots) + "\" " + attributes +
                ">" + children + "</zorvek3-pianoroll>";
        mDocument = std::make_unique<rapidxml::xml_document<char>>();
        mDocument->parse<0>(mText.data());
        mRoll.reset(Zorvek3PianoRoll::Create(mDocument->first_node(), "roll", mGui.mBuilder.GetContext()));
        mGui.mRoot.addAndMakeVisible(mRoll.get());
        mRoll->setBounds(0, 0, w, h);
        return *mRoll;
    }
    gui::FakeParameter& Role(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        EXPECT_NE(found, mNames.end()) << name;
        return Parameter(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }
    void Changed(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        mRoll->UpdateViewFromModel(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }

    std::vector<std::string> mNames;
    std::string mText;
    std::unique_ptr<rapidxml::xml_document<char>> mDocument;
    std::unique_ptr<Zorvek3PianoRoll> mRoll;
};
} // namespace

TEST(Zorvek3PianoRollTests, TheRoleListAndTheCountsItRefuses)
{
    const std::vector<std::string> names = PianoRollWithFloatParams::MakeRoleNames(16, 1);
    ASSERT_EQ(names.size(), 69u);
    EXPECT_EQ(names[3], "Pitch_S0_I0");
    EXPECT_EQ(names[3 + 16 + 15], "Length_S15_I0");
    EXPECT_EQ(names[3 + 48 + 3], "StepState_S3");
    EXPECT_EQ(names[67], "TrackLength");
    EXPECT_EQ(names[68], "OnOff");
    for (const auto& [rows, steps, slots] :
         std::vector<std::tuple<int, int, int>> {{12, 0, 1}, {0, 16, 1}, {12, 16, 0}, {-1, 4, 1}})
    {
        Rig rig;
        try
        {
            rig.Make(rows, steps, slots);
            ADD_FAILURE() << rows << " " << steps << " " << slots;
        }
        catch (const std::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(
                          "Piano Roll : rows-count, steps-count and max-steps-per-column must be at least 1"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(Zorvek3PianoRollTests, ARefreshedStepGivesItsVelocityToTheWholeColumn)
{
    Rig rig;
    Zorvek3PianoRoll& roll = rig.Make(12, 4, 2);
    // Column 1 takes slot 0 of step 1, not slot 1 of step 0.
    rig.Role("Velocity_S1_I0").value = 0.75f;
    rig.Role("Velocity_S0_I1").value = 0.25f;
    rig.Changed("Velocity_S1_I0");
    for (int r = 0; r < 12; ++r)
        EXPECT_FLOAT_EQ(roll.GetParam2Grid().Get(r, 1), 0.75f) << r;
}

TEST(Zorvek3PianoRollTests, DrawStepsHidesNotesButKeepsCellsAndMarkers)
{
    Rig rig;
    // 4 steps of 200 pixels, 2 rows of 100 pixels, at scale 1 (the description's units, twice the roll's 100 %
    // lengths): cells from x + 24, y + 8, 152 x 84.
    Zorvek3PianoRoll& roll = rig.Make(2, 4, 1, R"(track-length-color="FFFF0000" color-key-rows="1")", 800, 200);
    rig.Role("StepState_S1").value = 1.0f;
    rig.Role("Pitch_S1_I0").value = 0.0f; // index 0: the bottom row
    rig.Role("Velocity_S1_I0").value = 0.5f;
    rig.Changed("StepState_S1");
    rig.Role("TrackLength").value = 2.5f / 4.0f; // index 2: length 3
    rig.Changed("TrackLength");
    juce::Image image = gui::PaintComponent(roll);
    const auto at = [&](float x, float y) { return gui::PixelAt(image, x, y); };
    // Row 1 with offset 0 is a black-key row; row 0 is not.
    EXPECT_EQ(at(100.0f, 50.0f), juce::Colour(Zorvek3PianoRoll::kCellColour));
    EXPECT_EQ(at(100.0f, 150.0f), juce::Colour(Zorvek3PianoRoll::kBlackKeyCellColour));
    // The note in row 1, step 1: body, outline and accent.
    EXPECT_EQ(at(300.0f, 150.0f), juce::Colour(Zorvek3PianoRoll::kAccentColour));
    EXPECT_EQ(at(225.0f, 150.0f), juce::Colour(Zorvek3PianoRoll::kOutlineColour));
    // The marker after three steps, the rest dimmed.
    EXPECT_EQ(at(604.0f, 100.0f), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(at(700.0f, 150.0f), juce::Colour(0xFF404040u));
    SignalSlotEntry slot;
    ASSERT_TRUE(roll.GetSlot("DrawSteps", slot));
    (*slot.GetSlotCallable<void(std::int32_t)>())(0);
    image = gui::PaintComponent(roll);
    EXPECT_EQ(at(300.0f, 150.0f), juce::Colour(Zorvek3PianoRoll::kBlackKeyCellColour));
    EXPECT_EQ(at(604.0f, 100.0f), juce::Colour(0xFFFF0000u));
    // A length at the right edge puts the marker at w - 12 - 1.
    rig.Role("TrackLength").value = 1.0f;
    rig.Changed("TrackLength");
    image = gui::PaintComponent(roll);
    EXPECT_EQ(at(790.0f, 100.0f), juce::Colour(0xFFFF0000u));
    EXPECT_NE(at(784.0f, 100.0f), juce::Colour(0xFFFF0000u));
    roll.SetEditedNote(-1, -1);
    rig.Role("OnOff").value = 0.0f;
    rig.Changed("OnOff");
    image = gui::PaintComponent(roll);
    EXPECT_EQ(at(100.0f, 50.0f), juce::Colour(0xFF404040u));
}

TEST(Zorvek3PianoRollTests, DrawStepsRepaintsOnlyWhenItChanges)
{
    Rig rig;
    Zorvek3PianoRoll& roll = rig.Make(2, 4, 1, "", 800, 200);
    SignalSlotEntry slot;
    ASSERT_TRUE(roll.GetSlot("DrawSteps", slot));
    const auto drawSteps = slot.GetSlotCallable<void(std::int32_t)>();
    gui::RepaintCount& repaints = gui::CountRepaints(roll);
    // The sequencer tells the same answer again with each update.
    for (const auto& [on, count] : std::vector<std::pair<int, int>> {{1, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 2}})
    {
        (*drawSteps)(on);
        EXPECT_EQ(repaints.Count(), count) << on;
        EXPECT_EQ(roll.GetDrawSteps(), on != 0);
    }
}

TEST(Zorvek3PianoRollTests, ANoteDrawnWithTheMouseSetsTheStepParameters)
{
    Rig rig;
    Zorvek3PianoRoll& roll = rig.Make(12, 4, 1, "", 400, 120);
    gui::MouseMove(roll, {150.0f, 35.0f});
    gui::Click(roll, {150.0f, 35.0f});
    // Row 3 of 12: pitch index 8, written as 8 / 12; a one-step length; the step switched on.
    EXPECT_FLOAT_EQ(rig.Role("Pitch_S1_I0").value, 8.0f / 12.0f);
    EXPECT_FLOAT_EQ(rig.Role("Length_S1_I0").value, 1.0f / 127.0f);
    EXPECT_EQ(rig.Role("StepState_S1").value, 1.0f);
    EXPECT_EQ(rig.Role("StepState_S0").value, 0.0f);
}

TEST(Zorvek3PianoRollTests, AClickEditsOnlyTheStepItHits)
{
    // Steps 2 and 3 play the note an octave up (pitch index 12), above the 12 rows; step 0 plays index 3. A
    // click, in an empty column or in one whose note no row shows, writes only the parameters of its step.
    for (const int clicked : {1, 2})
    {
        SCOPED_TRACE(clicked);
        Rig rig;
        Zorvek3PianoRoll& roll = rig.Make(12, 4, 1, R"(free-draw="1" edit="1" PitchReset="0")", 400, 120);
        for (const auto& [step, pitch] : std::vector<std::pair<int, float>> {{0, 3.0f / 12.0f}, {2, 1.0f}, {3, 1.0f}})
        {
            const std::string s = std::to_string(step);
            rig.Role("StepState_S" + s).value = 1.0f;
            rig.Role("Pitch_S" + s + "_I0").value = pitch;
            rig.Changed("StepState_S" + s);
        }
        rig.mParameters.mJournal.clear();
        const float x = 100.0f * static_cast<float>(clicked) + 50.0f;
        gui::MouseMove(roll, {x, 35.0f});
        gui::Click(roll, {x, 35.0f});
        // Row 3: pitch index 8, the step on.
        EXPECT_FLOAT_EQ(rig.Role("Pitch_S" + std::to_string(clicked) + "_I0").value, 8.0f / 12.0f);
        EXPECT_EQ(rig.Role("StepState_S" + std::to_string(clicked)).value, 1.0f);
        ASSERT_FALSE(rig.mParameters.mJournal.empty());
        const std::string own = "_S" + std::to_string(clicked);
        for (const std::string& line : rig.mParameters.mJournal)
        {
            // "set pN ...", "begin pN", "end pN": the role of parameter N.
            const size_t at = line.find(" p");
            ASSERT_NE(at, std::string::npos) << line;
            const std::string& role = rig.mNames[std::stoul(line.substr(at + 2))];
            EXPECT_TRUE(role.size() >= own.size() && (role.compare(role.size() - own.size(), own.size(), own) == 0 ||
                                                      role.find(own + "_") != std::string::npos))
                << line << " (" << role << ")";
        }
        for (const int other : {2, 3})
            if (other != clicked)
            {
                EXPECT_EQ(rig.Role("StepState_S" + std::to_string(other)).value, 1.0f) << other;
                EXPECT_EQ(rig.Role("Pitch_S" + std::to_string(other) + "_I0").value, 1.0f) << other;
            }
        EXPECT_FLOAT_EQ(rig.Role("Pitch_S0_I0").value, 3.0f / 12.0f);
        EXPECT_EQ(rig.Role("StepState_S0").value, 1.0f);
    }
}

// A step that plays a note above the rows (pitch index 12 of 12 rows, which the sequencer plays as its highest
// note) shows it on the top row, drawn as every other note; a step switched off shows nothing.
TEST(Zorvek3PianoRollTests, ANoteAboveTheRowsShowsOnTheTopRow)
{
    Rig rig;
    Zorvek3PianoRoll& roll = rig.Make(12, 4, 1, R"(free-draw="1" edit="1" PitchReset="0")", 400, 1200);
    for (const auto& [step, on] : std::vector<std::pair<int, float>> {{1, 1.0f}, {2, 0.0f}})
    {
        const std::string s = std::to_string(step);
        rig.Role("StepState_S" + s).value = on;
        rig.Role("Pitch_S" + s + "_I0").value = 1.0f;
        rig.Role("Velocity_S" + s + "_I0").value = 1.0f;
        rig.Changed("StepState_S" + s);
    }
    rig.Role("TrackLength").value = 1.0f; // all four steps, none dimmed
    rig.Changed("TrackLength");
    EXPECT_EQ(roll.GetStateGrid().Get(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(roll.GetParam1Grid().Get(0, 1), 11.0f / 12.0f);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(roll.GetStateGrid().Get(r, 2), 0.0f) << r;
    const juce::Image image = gui::PaintComponent(roll);
    EXPECT_EQ(gui::PixelAt(image, 150.0f, 50.0f), juce::Colour(Zorvek3PianoRoll::kAccentColour));
    EXPECT_EQ(gui::PixelAt(image, 250.0f, 50.0f), juce::Colour(Zorvek3PianoRoll::kCellColour));
    // Shown, not written: nothing changes until the note is edited.
    EXPECT_EQ(rig.Role("Pitch_S1_I0").value, 1.0f);
}

// The roll's picture shows nothing of the play position: a pattern that plays looks as one that waits, and a
// moving position repaints nothing. The pattern waits for a key while it is on and does not run.
TEST(Zorvek3PianoRollTests, ThePlayPositionDrawsNothingAndAWaitingPatternAsksForAKey)
{
    Rig rig;
    Zorvek3PianoRoll& roll = rig.Make(2, 4, 1, R"(steps-color="FFF0A040")", 800, 200);
    rig.Role("TrackLength").value = 1.0f;
    rig.Changed("TrackLength");
    const juce::Image waiting = gui::PaintComponent(roll);
    EXPECT_TRUE(roll.IsWaitingForKey());

    rig.Role("IsRunning").value = 1.0f;
    rig.Changed("IsRunning");
    EXPECT_FALSE(roll.IsWaitingForKey());
    gui::RepaintCount& repaints = gui::CountRepaints(roll);
    const int before = repaints.Count();
    for (const float step : {2.0f, 3.0f})
    {
        SCOPED_TRACE(step);
        rig.Role("PositionPointerCurrentStep").value = step / 63.0f;
        rig.Changed("PositionPointerCurrentStep");
        EXPECT_EQ(repaints.Count(), before);
        const juce::Image playing = gui::PaintComponent(roll);
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 800; ++x)
                differing += playing.getPixelAt(x, y) != waiting.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }

    // Off, the pattern asks for nothing, running or not.
    rig.Role("OnOff").value = 0.0f;
    rig.Changed("OnOff");
    EXPECT_FALSE(roll.IsWaitingForKey());
    rig.Role("IsRunning").value = 0.0f;
    rig.Changed("IsRunning");
    EXPECT_FALSE(roll.IsWaitingForKey());
}

namespace
{
// The software renderer, counting the shapes it fills.
struct CountingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    void fillPath(const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++fills;
        juce::LowLevelGraphicsSoftwareRenderer::fillPath(path, transform);
    }
    int fills = 0;
};

// The roll painted into image within area, as a repaint of that area paints it; the shapes it filled, its kept
// cells among them.
int PaintArea(Zorvek3PianoRoll& roll, juce::Image& image, juce::Rectangle<int> area)
{
    CountingRenderer renderer(image, {}, juce::RectangleList<int>(area));
    juce::Graphics g(renderer);
    const size_t cells = roll.CellShapes().Filled();
    roll.paintEntireComponent(g, false);
    return renderer.fills + static_cast<int>(roll.CellShapes().Filled() - cells);
}
} // namespace

TEST(Zorvek3PianoRollTests, ARepaintOfSomeColumnsFillsOnlyTheShapesItReaches)
{
    Rig rig;
    // 12 rows by 16 steps of 50 x 20 pixels, a note at step 1, the pattern playing.
    Zorvek3PianoRoll& roll = rig.Make(12, 16, 1, R"(color-key-rows="1")", 800, 240);
    rig.Role("StepState_S1").value = 1.0f;
    rig.Role("Pitch_S1_I0").value = 4.0f / 13.0f;
    rig.Role("Velocity_S1_I0").value = 1.0f;
    rig.Changed("StepState_S1");
    rig.Role("IsRunning").value = 1.0f;
    rig.Changed("IsRunning");
    rig.Role("PositionPointerCurrentStep").value = 2.0f / 63.0f;
    rig.Changed("PositionPointerCurrentStep");
    juce::Image whole(juce::Image::ARGB, 800, 240, true, juce::SoftwareImageType());
    EXPECT_GE(PaintArea(roll, whole, roll.getLocalBounds()), 12 * 16);
    // The cells' shapes are made once: a second picture makes none and is the same.
    const size_t made = roll.CellShapes().Made();
    EXPECT_EQ(made, 12u * 16u);
    juce::Image again(juce::Image::ARGB, 800, 240, true, juce::SoftwareImageType());
    PaintArea(roll, again, roll.getLocalBounds());
    EXPECT_EQ(roll.CellShapes().Made(), made);
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(again.getPixelAt(x, y), whole.getPixelAt(x, y)) << x << ", " << y;

    // Two steps' columns, a step's column with its note, areas across cell edges: the
    // cells and the notes they reach, and the same pixels there as the whole roll's picture.
    for (const auto& [area, most] : std::vector<std::pair<juce::Rectangle<int>, int>> {{{99, 0, 52, 240}, 12 + 4},
                                                                                       {{49, 0, 52, 240}, 12 + 4 + 3},
                                                                                       {{10, 0, 4, 240}, 12 + 4},
                                                                                       {{0, 30, 800, 3}, 16 + 4 + 3},
                                                                                       {{160, 50, 1, 1}, 1 + 4}})
    {
        juce::Image part(juce::Image::ARGB, 800, 240, true, juce::SoftwareImageType());
        EXPECT_LE(PaintArea(roll, part, area), most) << area.toString();
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += part.getPixelAt(x, y) != whole.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << area.toString();
    }
}

TEST(Zorvek3PianoRollTests, TheEditSwitchMayComeFromTheElementsStyle)
{
    // With "edit" on, a click selects the note it made.
    for (const bool styled : {false, true})
    {
        SCOPED_TRACE(styled);
        Rig rig;
        std::string style = R"(<style title="editing" edit="true"/>)";
        rapidxml::xml_document<char> document;
        document.parse<0>(style.data());
        rig.mGui.mBuilder.GetContext().mPredefinedStyles["editing"] = document.first_node();
        Zorvek3PianoRoll& roll = rig.Make(12, 4, 1, styled ? R"(predefined-style="editing")" : "", 400, 120);
        gui::MouseMove(roll, {150.0f, 35.0f});
        gui::Click(roll, {150.0f, 35.0f});
        EXPECT_EQ(roll.GetSelectedCell().row, styled ? 3 : JuceVelmoraLib::PianoRollCell {}.row);
        EXPECT_EQ(roll.GetSelectedCell().step, styled ? 1 : JuceVelmoraLib::PianoRollCell {}.step);
    }
}
