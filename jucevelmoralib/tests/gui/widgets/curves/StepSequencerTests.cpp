// The step sequencer: its construction checks, draw, line and reset strokes across the step sliders with
// their gestures, the whole-sequence slots (erase, a fixed-seed randomise, shifts within the length), the
// grid choices and the column shades.
#include "jucevelmoralib/src/widgets/curves/StepSequencer.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using JuceVelmoraLib::StepSequencer;
namespace gui = testkit::gui;

namespace
{
// Runs strokes and whole-sequence edits on a small sequencer and reads the results from the step
// parameters. The sliders stand side by side, each 50 wide and 100 high, so a position maps to
// step x / 50 and value 1 - y / 100. The stroke helper calls the sequencer's listener methods
// directly, while the last test goes through a slider's own mouse handlers. A journal of parameter
// calls shows whether the gestures begun are also ended on either route.
constexpr std::int32_t kLength = 1;
constexpr std::int32_t kPosition = 2;
// Step ids follow the two fixed ids and the eight flag ids 3 to 10, so more than four flag pairs
// would run into them.
constexpr std::int32_t kStep = 11;

struct Sequencer
{
    explicit Sequencer(const std::string& attributes = R"(max-step="4")", int sliders = 4, int flags = 4,
                       const std::vector<std::string>& columnChoices = {})
    {
        gui.AddParameter("Len", kLength, 1.0f);
        gui.AddParameter("Pos", kPosition, 0.0f);
        std::string params = R"(<multiple_params param="Len"/><multiple_params param="Pos"/>)";
        for (int i = 0; i < 2 * flags; ++i)
        {
            gui.AddParameter("F" + std::to_string(i), 3 + i, 0.0f);
            params += R"(<multiple_params param="F)" + std::to_string(i) + R"("/>)";
        }
        if (!columnChoices.empty())
        {
            gui.AddParameter("Cols", 30).items = columnChoices;
            params += R"(<multiple_params param="Cols"/>)";
        }
        std::string steps;
        for (int i = 0; i < sliders; ++i)
        {
            gui.AddParameter("S" + std::to_string(i), kStep + i, 0.2f);
            steps += R"(<softbar title="s)" + std::to_string(i) + R"(" param="S)" + std::to_string(i) + R"(" x=")" +
                     std::to_string(50 * i) + R"(" y="0" w="50" h="100"/>)";
        }
        built = gui.Build(R"(<step-sequencer title="seq" x="0" y="0" w="200" h="100" )" + attributes + ">" + params +
                          steps + "</step-sequencer>");
        sequencer = gui.Find<StepSequencer>("seq");
    }
    float Step(int i) { return gui.Parameter(kStep + i).value; }
    int Count(const std::string& prefix)
    {
        const auto& journal = gui.mParameters.mJournal;
        return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // A stroke pressed on a step slider at a local position, dragged through sequencer positions.
    void Stroke(int step, juce::Point<float> press, const std::vector<juce::Point<float>>& through,
                juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        // The press is local to the slider, the path is in sequencer coordinates. Path points are
        // made local to the pressed slider, which keeps receiving the drag after the pointer
        // leaves it: pressed on slider 1 at x = 50, the point (170, 0) is passed as (120, 0).
        auto* slider = sequencer->GetStepComponent(step);
        gui::MouseOptions options;
        options.modifiers = mods;
        options.downAt = press;
        sequencer->onMouseDown(slider, gui::MakeMouseEvent(*slider, press, options));
        options.dragged = true;
        // An empty path makes a plain click: the release is then sent at the press position.
        juce::Point<float> last = press;
        for (const auto& p : through)
        {
            last = p - slider->getPosition().toFloat();
            sequencer->onMouseDrag(slider, gui::MakeMouseEvent(*slider, last, options));
        }
        sequencer->onMouseUp(slider, gui::MakeMouseEvent(*slider, last, options));
    }

    gui::WidgetFromXml gui {300, 200};
    bool built = false;
    StepSequencer* sequencer = nullptr;
};
} // namespace

TEST(StepSequencer, ConstructionChecks)
{
    struct Case
    {
        const char* attributes;
        int sliders;
        int flags;
        const char* error;
    };
    // Each case is wrong in one respect, so its message points to one check. Leaving max-step out
    // is refused with the same message as a value of 1.
    const Case cases[] = {
        {R"(max-step="1")", 1, 1, "Invalid number of steps, must be at least 2"},
        {"", 4, 4, "Invalid number of steps, must be at least 2"},
        {R"(max-step="4")", 4, 3, "[StepSequencer] Not enough accent parameters given"},
        {R"(max-step="4")", 3, 4, "Incompatible number of steps and sliders in sequencer"},
    };
    for (const Case& c : cases)
    {
        Sequencer s(c.attributes, c.sliders, c.flags);
        EXPECT_FALSE(s.built) << c.error;
        EXPECT_NE(s.gui.Error().find(c.error), std::string::npos) << s.gui.Error();
    }
    Sequencer words(R"(max-step="4")", 4, 4, {"4", "x"});
    EXPECT_FALSE(words.built);
    EXPECT_NE(words.gui.Error().find("grid choice is not an integer: x"), std::string::npos) << words.gui.Error();
}

TEST(StepSequencer, DrawLineAndResetStrokes)
{
    Sequencer s;
    ASSERT_TRUE(s.built) << s.gui.Error();
    auto& seq = *s.sequencer;
    ASSERT_EQ(seq.GetSteps(), 4);
    // Draw: the press writes its step, the drag below the bottom edge writes 0.
    s.Stroke(0, {10.0f, 25.0f}, {{160.0f, 150.0f}});
    // 1 - 25 / 100 is 0.75 on step 0; x = 160 falls on step 3, where y = 150 would give -0.5 but
    // is held at 0.
    EXPECT_NEAR(s.Step(0), 0.75f, 1e-4f);
    EXPECT_NEAR(s.Step(3), 0.0f, 1e-4f);
    EXPECT_EQ(s.Count("begin"), s.Count("end"));
    EXPECT_EQ(seq.GetTouchedCount(), 0u);

    // Line: from step 0 at 0 to step 3 at 1, then back past the start to step 0 again.
    seq.SelectCurrentTool(StepSequencer::kLineTool);
    // The press is at local x = 10 on slider 1, x = 60 in the sequencer, so the line runs from
    // step 1 at 0 to step 3 at 1, and step 2 gets the halfway 0.5.
    s.Stroke(1, {10.0f, 100.0f}, {{60.0f, 100.0f}, {170.0f, 0.0f}});
    EXPECT_NEAR(s.Step(1), 0.0f, 1e-4f);
    EXPECT_NEAR(s.Step(2), 0.5f, 1e-4f);
    EXPECT_NEAR(s.Step(3), 1.0f, 1e-4f);
    // Running leftwards, from step 2 at 0.5 to step 0 at 1, puts step 1 at 0.75.
    s.Stroke(2, {10.0f, 50.0f}, {{10.0f, 0.0f}});
    EXPECT_NEAR(s.Step(0), 1.0f, 1e-4f);
    EXPECT_NEAR(s.Step(1), 0.75f, 1e-4f);
    EXPECT_NEAR(s.Step(2), 0.5f, 1e-4f);

    // Reset writes the reset value; an unknown tool is ignored.
    seq.SelectCurrentTool(StepSequencer::kResetTool);
    seq.SelectCurrentTool(7);
    EXPECT_EQ(seq.GetTool(), StepSequencer::kResetTool);
    s.Stroke(3, {10.0f, 90.0f}, {});
    EXPECT_NEAR(s.Step(3), 0.5f, 1e-4f);

    // A right press in draw mode hands the stroke to the slider and returns after the release.
    seq.SelectCurrentTool(StepSequencer::kDrawTool);
    // A draw stroke along this path would set step 3 to 0.1. Its staying at 0.5 shows that the
    // sequencer did not paint.
    s.Stroke(0, {10.0f, 90.0f}, {{160.0f, 90.0f}}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(seq.GetTool(), StepSequencer::kDrawTool);
    EXPECT_NEAR(s.Step(3), 0.5f, 1e-4f);
    EXPECT_EQ(s.Count("begin"), s.Count("end"));
}

TEST(StepSequencer, SlotsEditTheWholeSequenceAndEndTheirGestures)
{
    Sequencer s;
    ASSERT_TRUE(s.built) << s.gui.Error();
    auto& seq = *s.sequencer;
    s.gui.mParameters.mJournal.clear();
    // Erasing gives the reset value 0.5, not 0, with one gesture for each step.
    seq.EraseAll();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.Step(i), 0.5f, 1e-4f);
    EXPECT_EQ(s.Count("begin"), 4);
    EXPECT_EQ(s.Count("end"), 4);

    std::mt19937 engine(7);
    std::vector<float> expected;
    {
        // A second engine with the same seed gives the expected numbers in advance. This holds
        // only if one number is drawn for each step, in step order.
        std::mt19937 copy(7);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        for (int i = 0; i < 4; ++i)
            expected.push_back(d(copy));
    }
    seq.SetRandomSource([&engine] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine); });
    seq.Randomize();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.Step(i), expected[size_t(i)], 1e-4f);

    // Length 3 of 4: only the first three rotate.
    s.gui.Parameter(kLength).value = 0.75f;
    // 0.75 of four steps is a length of 3.
    seq.UpdateViewFromModel(kLength);
    ASSERT_EQ(seq.GetLength(), 3);
    // True moves the values one step left and wraps the first to the end of the active length: (a,
    // b, c), d becomes (b, c, a), d. False moves them back.
    seq.Shift(true);
    EXPECT_NEAR(s.Step(0), expected[1], 1e-4f);
    EXPECT_NEAR(s.Step(1), expected[2], 1e-4f);
    EXPECT_NEAR(s.Step(2), expected[0], 1e-4f);
    EXPECT_NEAR(s.Step(3), expected[3], 1e-4f);
    seq.Shift(false);
    EXPECT_NEAR(s.Step(0), expected[0], 1e-4f);
    // Length 1: nothing.
    s.gui.Parameter(kLength).value = 0.0f;
    seq.UpdateViewFromModel(kLength);
    ASSERT_EQ(seq.GetLength(), 0);
    seq.Shift(true);
    EXPECT_NEAR(s.Step(0), expected[0], 1e-4f);
    EXPECT_EQ(s.Count("begin"), s.Count("end"));

    // The playing step follows the position; painting holds the trail and the inactive shade.
    s.gui.Parameter(kPosition).value = 0.6f;
    seq.UpdateViewFromModel(kPosition);
    EXPECT_EQ(seq.GetPlayingStep(), 2);
    // The playing step, index 2, lies past the length of 0, so painting has to cope with it
    // outside the active steps.
    EXPECT_TRUE(gui::PaintComponent(seq).isValid());
}

TEST(StepSequencer, GridChoicesAndColumnShades)
{
    Sequencer s(R"(max-step="4")", 4, 4, {"4", "12"});
    ASSERT_TRUE(s.built) << s.gui.Error();
    auto& seq = *s.sequencer;
    EXPECT_EQ(seq.GetColumnChoices(), (std::vector<std::uint8_t> {4, 12}));
    s.gui.Parameter(30).value = 0.9f;
    seq.UpdateViewFromModel(30);
    EXPECT_EQ(seq.GetColumnCount(), 12u);

    // The base alpha is 0xC8, 200. Twelve columns are marked in threes: 0, 3 and 6 keep 200 and
    // those between drop to 70. Of 32, column 16 keeps 200, column 12 gets a middle 135 and column
    // 13 gets 70. With 8, even column 3 keeps the full shade.
    const juce::Colour grid(0xC8FFFFFFu);
    for (const unsigned i : {0u, 3u, 6u})
        EXPECT_EQ(StepSequencer::ColumnColour(grid, 12, i).getAlpha(), 200) << i;
    for (const unsigned i : {1u, 2u, 4u, 5u})
        EXPECT_EQ(StepSequencer::ColumnColour(grid, 12, i).getAlpha(), 70) << i;
    EXPECT_EQ(StepSequencer::ColumnColour(grid, 32, 16).getAlpha(), 200);
    EXPECT_EQ(StepSequencer::ColumnColour(grid, 32, 12).getAlpha(), 135);
    EXPECT_EQ(StepSequencer::ColumnColour(grid, 32, 13).getAlpha(), 70);
    EXPECT_EQ(StepSequencer::ColumnColour(grid, 8, 3).getAlpha(), 200);
}

namespace
{
// Counts what a step slider tells its listeners.
struct ExitCounter : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
{
    ExitCounter() : ISmartComponentListener("exits") {}
    void onMouseExit(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override { ++mExits; }
    int mExits = 0;
};
} // namespace

TEST(StepSequencer, RealSliderEventsReachTheStrokeWhileTheSlidersOwnDragIsOff)
{
    Sequencer s;
    ASSERT_TRUE(s.built) << s.gui.Error();
    auto& seq = *s.sequencer;
    auto* first = dynamic_cast<JuceVelmoraLib::ISlider*>(seq.GetStepComponent(0));
    ASSERT_NE(first, nullptr);
    // The slider must not act on drags itself here, or both it and the sequencer would write the
    // same step.
    EXPECT_TRUE(first->mDragDisabled);
    ExitCounter exits;
    first->AddListener(&exits);

    // Pressed on step 0 and dragged through the slider's own handlers, across steps 1 and 2.
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    gui::MouseOptions options;
    options.modifiers = left;
    options.downAt = juce::Point<float>(25.0f, 80.0f);
    first->mouseDown(gui::MakeMouseEvent(*first, {25.0f, 80.0f}, options));
    EXPECT_NEAR(s.Step(0), 0.2f, 1e-4f);
    options.dragged = true;
    first->mouseDrag(gui::MakeMouseEvent(*first, {40.0f, 70.0f}, options));
    EXPECT_EQ(exits.mExits, 0);
    EXPECT_TRUE(first->mShowsTooltip);
    for (const juce::Point<float> p : {juce::Point<float>(75.0f, 55.0f), juce::Point<float>(125.0f, 30.0f)})
        first->mouseDrag(gui::MakeMouseEvent(*first, p, options));
    // Slider 0 sits at the origin, so its local positions equal the sequencer's: x = 75 is step 1
    // and x = 125 is step 2. The pointer has left the pressed slider, whose tooltip stays off
    // until the release.
    EXPECT_GE(exits.mExits, 1);
    EXPECT_FALSE(first->mShowsTooltip);
    // Each step holds the stroke's last value over it; the slider's own drag wrote nothing.
    EXPECT_NEAR(s.Step(0), 0.3f, 1e-4f);
    EXPECT_NEAR(s.Step(1), 0.45f, 1e-4f);
    EXPECT_NEAR(s.Step(2), 0.7f, 1e-4f);
    EXPECT_NEAR(s.Step(3), 0.2f, 1e-4f);
    first->mouseUp(gui::MakeMouseEvent(*first, {125.0f, 30.0f}, options));
    EXPECT_TRUE(first->mShowsTooltip);
    EXPECT_EQ(s.Count("begin"), s.Count("end"));
    EXPECT_EQ(seq.GetTouchedCount(), 0u);

    // A right press hands the drag to the slider itself until the release.
    auto* second = dynamic_cast<JuceVelmoraLib::ISlider*>(seq.GetStepComponent(1));
    ASSERT_NE(second, nullptr);
    const float before = s.Step(1);
    gui::Drag(*second, {25.0f, 50.0f}, {25.0f, 10.0f}, 4, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    // Only a change is expected, since the amount is up to the slider. The neighbours show that
    // nothing was painted across them, and the drag lock and the tool have to be back after the
    // release.
    EXPECT_NE(s.Step(1), before);
    EXPECT_NEAR(s.Step(0), 0.3f, 1e-4f);
    EXPECT_NEAR(s.Step(2), 0.7f, 1e-4f);
    EXPECT_TRUE(second->mDragDisabled);
    EXPECT_EQ(seq.GetTool(), StepSequencer::kDrawTool);
    EXPECT_EQ(s.Count("begin"), s.Count("end"));
    // exits is declared after s and is destroyed first, so it is taken off the slider while both
    // still exist.
    first->RemoveListener(&exits);
}
