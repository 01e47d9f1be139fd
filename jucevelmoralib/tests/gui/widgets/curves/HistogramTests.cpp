// The harmonic histogram: bar counts, the edit tools as a table of gestures and resulting values, restrictions,
// presets, the shift of a phase editor and discrete steps, the animation, gestures, tooltips, zero sizes and
// the painted bars.
#include "jucevelmoralib/src/widgets/curves/Histogram.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::Histogram;
namespace gui = testkit::gui;

namespace
{
// The caller names the slot's full signature and the arguments are converted by the call. A failed
// lookup leaves this helper only, so the test goes on after it.
template <typename Signature, typename... Args>
void CallSlot(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const std::string& name, Args... args)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<Signature>())(args...);
}

// Bars 80 px wide on a 640 x 100 histogram; parameters H1..Hn have ids 1..n.
struct Bars
{
    // The number of parameters is separate from the bars-count attribute so that a test can make
    // them disagree. Without the attribute the histogram has 16 bars, so a test with 8 parameters
    // must give it. The width goes with the bar count: 640 for 8 bars and 320 for 4 keep the 80
    // pixels that At relies on.
    explicit Bars(int parameters, const std::string& attributes = {}, int width = 640)
    {
        std::string children;
        for (int i = 1; i <= parameters; ++i)
        {
            gui.AddParameter("H" + std::to_string(i), i);
            children += R"(<multiple_params param="H)" + std::to_string(i) + R"("/>)";
        }
        built = gui.Build(R"(<histogram title="h" x="0" y="0" w=")" + std::to_string(width) +
                          R"(" h="100" fg-color="0xFF00FF00" bg-color="0xFF000000" )" + attributes + ">" + children +
                          "</histogram>");
        histogram = gui.Find<Histogram>("h");
    }
    // Bars count from 0 and parameter ids from 1.
    float Value(int bar) { return gui.Parameter(bar + 1).value; }
    // The centre of a bar at a level.
    static juce::Point<float> At(int bar, float level) { return {float(bar) * 80.0f + 40.0f, 100.0f * (1.0f - level)}; }

    gui::WidgetFromXml gui {700, 200};
    bool built = false;
    Histogram* histogram = nullptr;
};
} // namespace

TEST(Histogram, BarCountsMustMatchTheParameters)
{
    Bars sixteen(16, {}, 640);
    ASSERT_TRUE(sixteen.built) << sixteen.gui.Error();
    EXPECT_EQ(sixteen.histogram->mBarCount, 16);
    Bars eight(8);
    EXPECT_FALSE(eight.built);
    EXPECT_NE(eight.gui.Error().find("Histogram: The number of bars is different from the number of parameters"),
              std::string::npos)
        << eight.gui.Error();
    // With no parameters a count of 0 would match, so the refusal has to come from the count
    // itself.
    for (const char* attributes : {R"(bars-count="0")", R"(bars-count="-2")"})
    {
        Bars none(0, attributes);
        EXPECT_FALSE(none.built) << attributes;
        EXPECT_NE(none.gui.Error().find("Histogram"), std::string::npos) << none.gui.Error();
    }
    // "half" is not a number, and 1e99 is beyond the range of a float, which ends near 3.4e38.
    for (const auto& [shift, message] : {std::pair<const char*, const char*> {"half", "invalid stof argument"},
                                         {"1e99", "stof argument out of range"}})
    {
        Bars badShift(8, std::string(R"(bars-count="8" shift=")") + shift + "\"");
        EXPECT_FALSE(badShift.built) << shift;
        EXPECT_NE(badShift.gui.Error().find(message), std::string::npos) << badShift.gui.Error();
    }
    // "nan" does parse as a float, so it gets past both errors above and must be refused for its
    // value.
    Bars nanShift(8, R"(bars-count="8" shift="nan")");
    EXPECT_FALSE(nanShift.built);
}

TEST(Histogram, ToolsEditTheBarsAsTheGesturesSay)
{
    struct Case
    {
        const char* name;
        int tool;
        juce::ModifierKeys modifiers;
        int fromBar;
        float fromLevel;
        int toBar;
        float toLevel;
        // All eight bars are listed so that a tool reaching beyond its stroke would show too.
        std::vector<float> expected; // bars 0..7 after the stroke, from all at 0.5
    };
    const juce::ModifierKeys none;
    // A line spreads the levels evenly between its ends. Dragged from bar 6 at 1 to bar 2 at 0 it
    // rises by 0.25 a bar, so bars 2 to 6 get 0, 0.25, 0.5, 0.75 and 1. The pencil row presses at
    // 0.8 and moves to 0.2 within one bar, where the last level wins. Reset ignores the level and
    // puts each bar it crosses to 0.
    const std::vector<Case> cases {
        // Pencil: only the bars the drag events land on (no interpolation between events).
        {"pencil", 0, none, 1, 0.8f, 1, 0.2f, {0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        // Line from right to left: the left end takes the current level, the right end the press level.
        {"line right to left", 1, none, 6, 1.0f, 2, 0.0f, {0.5f, 0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f}},
        {"reset", 2, none, 2, 0.3f, 4, 0.9f, {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f}},
        // Shift held: the line; the right button: reset.
        {"modifiers shift",
         4,
         juce::ModifierKeys::shiftModifier,
         0,
         0.0f,
         4,
         1.0f,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.5f, 0.5f}},
        {"modifiers right button",
         4,
         juce::ModifierKeys::rightButtonModifier,
         6,
         0.5f,
         7,
         0.5f,
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Bars b(8, R"(bars-count="8")");
        ASSERT_TRUE(b.built) << b.gui.Error();
        for (int i = 0; i < 8; ++i)
            b.histogram->SetBar(i, 0.5f);
        CallSlot<void(std::int32_t)>(*b.histogram, "SwitchTool", std::int32_t(c.tool));
        // A single move event makes the tools cope with a jump over several bars.
        gui::Drag(*b.histogram, Bars::At(c.fromBar, c.fromLevel), Bars::At(c.toBar, c.toLevel), 1, c.modifiers);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_NEAR(b.Value(i), c.expected[size_t(i)], 1e-4f) << c.name << " bar " << i;
            // Without a shift the displayed level and the parameter are the same, so both are
            // checked against one table.
            EXPECT_NEAR(b.histogram->mValues[size_t(i)], c.expected[size_t(i)], 1e-4f) << c.name << " bar " << i;
        }
    }
}

// The drag happens over bar 3, yet bars 0 and 1 grow: the tool works on the whole histogram and
// not on the bar under the pointer. 0.4 x 1.25 gives 0.5, and 0.9 x 1.25 = 1.125 is cut to 1.
TEST(Histogram, TheScaleToolGrowsBarsAwayFromTheDefaultWithinTheRange)
{
    Bars b(8, R"(bars-count="8")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    b.histogram->SetBar(0, 0.4f);
    b.histogram->SetBar(1, 0.9f);
    CallSlot<void(std::int32_t)>(*b.histogram, "SwitchTool", std::int32_t(Histogram::kScale));
    // 25 px up on a 100 px bar: each value times 1.25.
    gui::Drag(*b.histogram, {300, 60}, {300, 35}, 1);
    EXPECT_NEAR(b.Value(0), 0.5f, 1e-5f);
    EXPECT_NEAR(b.Value(1), 1.0f, 1e-5f) << "limited to 1";
    EXPECT_EQ(b.Value(2), 0.0f) << "a bar at the default stays";
}

TEST(Histogram, RestrictedBarsIgnoreEveryToolButNotThePresets)
{
    Bars b(16);
    ASSERT_TRUE(b.built) << b.gui.Error();
    // Restriction 4 leaves open the harmonics that are 3 times a power of two, here 3, 6 and 12.
    // IsRestricted takes the restriction and then the harmonic counted from 1, so 24 = 3 x 8 is
    // open as well.
    CallSlot<void(std::int32_t)>(*b.histogram, "SwitchRestriction", std::int32_t(4));
    std::vector<int> editable;
    for (int i = 0; i < 16; ++i)
        if (!b.histogram->mRestricted[size_t(i)])
            editable.push_back(i + 1);
    EXPECT_EQ(editable, (std::vector<int> {3, 6, 12}));
    EXPECT_TRUE(Histogram::IsRestricted(3, 6));
    EXPECT_FALSE(Histogram::IsRestricted(3, 8));
    EXPECT_TRUE(Histogram::IsRestricted(1, 2));
    EXPECT_TRUE(Histogram::IsRestricted(2, 1));
    EXPECT_FALSE(Histogram::IsRestricted(4, 24));

    CallSlot<void(std::int32_t)>(*b.histogram, "SwitchTool", std::int32_t(Histogram::kLine));
    // The line runs along the top edge from the first column to the last, so each open bar goes to
    // 1 and the restricted ones keep their 0.
    gui::Drag(*b.histogram, {0, 0}, {639, 0}, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b.Value(i), b.histogram->mRestricted[size_t(i)] ? 0.0f : 1.0f) << i;

    // A preset writes restricted bars too: harmonic n gets 1 / n, which puts H2 at 0.5 although it
    // is restricted.
    CallSlot<void()>(*b.histogram, "SawtoothHarmonics");
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(b.Value(i), 1.0f / float(i + 1));
    EXPECT_NE(std::find(b.gui.mParameters.mJournal.begin(), b.gui.mParameters.mJournal.end(), "set H2 0.5000 notify"),
              b.gui.mParameters.mJournal.end())
        << "presets set with notify";

    // Restricted bars at half alpha: bar 1 (restricted) and bar 2 (harmonic 3) at their middle rows.
    const juce::Image image = gui::PaintComponent(*b.histogram);
    // The 16 bars are 40 pixels wide here, so x = 60 lies in bar 1 and x = 100 in bar 2. Row 95 is
    // inside both, as they reach up to a half and a third of the height. Half of 255 over half of
    // the faint track's 26 gives about 141 for the restricted bar.
    const juce::Colour restricted = gui::PixelAt(image, 60, 95);
    const juce::Colour open = gui::PixelAt(image, 100, 95);
    EXPECT_TRUE(gui::NearlyEqual(open, juce::Colour(0xFF00FF00u), 3)) << open.toString();
    EXPECT_NEAR(restricted.getGreen(), 141, 12) << restricted.toString();
}

TEST(Histogram, PresetValues)
{
    // Index i is harmonic i + 1. The triangle has 1 / n squared on odd harmonics, 1/9 for the
    // third, and 0 on even ones; the square has 1 / n, 0.2 for the fifth. The triangle's phases
    // are half a turn at harmonics 3 and 7.
    const auto preset = [](const char* name) { return Histogram::PresetValues(name, 8); };
    EXPECT_EQ(preset("Reset"), std::vector<float>(8, 0.0f));
    EXPECT_EQ(preset("SineHarmonics"), (std::vector<float> {1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(preset("TriangleHarmonics")[2], 1.0f / 9.0f);
    EXPECT_EQ(preset("TriangleHarmonics")[1], 0.0f);
    EXPECT_FLOAT_EQ(preset("SquareHarmonics")[4], 0.2f);
    EXPECT_EQ(preset("TrianglePhases"), (std::vector<float> {0, 0, 0.5f, 0, 0, 0, 0.5f, 0}));
}

TEST(Histogram, AShiftRotatesParameterValuesAndDiscreteSteps)
{
    Bars b(4, R"(bars-count="4" shift="0.5")", 320);
    ASSERT_TRUE(b.built) << b.gui.Error();
    // The shift is added on the way to the parameter, 0.2 + 0.5 = 0.7, and taken off again for the
    // display, so 0.9 shows as 0.4.
    gui::Click(*b.histogram, Bars::At(0, 0.2f));
    EXPECT_NEAR(b.Value(0), 0.7f, 1e-5f) << "the parameter takes the level rotated by half";
    EXPECT_NEAR(b.histogram->mValues[0], 0.2f, 1e-5f) << "the display shows the mouse level";
    b.gui.Parameter(1).value = 0.9f;
    b.histogram->UpdateViewFromModel(1);
    EXPECT_NEAR(b.histogram->mValues[0], 0.4f, 1e-5f);

    // Discrete bars: two steps show swapped, one step is always 0, three steps stay within 1.
    b.gui.Parameter(2).items = {"a", "b"};
    b.gui.Parameter(3).items = {"only"};
    b.gui.Parameter(4).items = {"x", "y", "z"};
    // With two steps 0 is the first and 0.9 the second. The shift of a half exchanges them, so the
    // first shows as a full bar and the second as an empty one.
    b.gui.Parameter(2).value = 0.0f;
    b.histogram->UpdateViewFromModel(2);
    EXPECT_EQ(b.histogram->mValues[1], 1.0f);
    b.gui.Parameter(2).value = 0.9f;
    b.histogram->UpdateViewFromModel(2);
    EXPECT_EQ(b.histogram->mValues[1], 0.0f);
    gui::Click(*b.histogram, Bars::At(2, 0.9f));
    EXPECT_EQ(b.Value(2), 0.0f);
    // The levels reach close to the top, where a rotated step could run past the last one.
    for (const float level : {0.0f, 0.5f, 0.99f})
    {
        gui::Click(*b.histogram, Bars::At(3, level));
        EXPECT_LE(b.Value(3), 1.0f) << level;
        EXPECT_GE(b.Value(3), 0.0f) << level;
    }
}

TEST(Histogram, TheAnimationEasesTowardsTheValuesAndTakesNewTargets)
{
    Bars b(8, R"(bars-count="8")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    // Gives bar i the level 0.1 x (i + 1), so that each bar has a target of its own to reach.
    for (int i = 0; i < 8; ++i)
        b.histogram->SetBar(i, 0.1f * float(i + 1));
    int triggered = 0;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(b.histogram->GetSignal("AnimationTriggered", entry));
    const auto connection = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect(
        [&] { ++triggered; });
    CallSlot<void()>(*b.histogram, "Animate");
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(b.histogram->mValues, std::vector<float>(8, 0.0f)) << "starts from the default";
    CallSlot<void()>(*b.histogram, "Animate");
    EXPECT_EQ(triggered, 1) << "ignored while running";
    // A change during the animation retargets its bar and restarts the easing.
    b.histogram->AnimationStep();
    b.histogram->AnimationStep();
    b.gui.Parameter(3).value = 0.05f;
    b.histogram->UpdateViewFromModel(3);
    EXPECT_EQ(b.histogram->mAnimationStep, 0);
    EXPECT_FLOAT_EQ(b.histogram->mTargets[2], 0.05f);
    EXPECT_TRUE(b.histogram->IsAnimating());
    // The remaining steps need the message loop, which runs here until the animation stops or the
    // time is up.
    ASSERT_TRUE(gui::PumpUntil([&] { return !b.histogram->IsAnimating(); }, 5000));
    // The comparison is exact: the last step must land on the targets and not just near them. Bar
    // 2 ends at its new target and bar 7 at the one it started with.
    EXPECT_EQ(b.histogram->mValues, b.histogram->mTargets);
    EXPECT_FLOAT_EQ(b.histogram->mValues[2], 0.05f);
    EXPECT_FLOAT_EQ(b.histogram->mValues[7], 0.8f);
}

TEST(Histogram, PressesOpenOneGesturePerBarAndReleasesEndThem)
{
    Bars b(8, R"(bars-count="8")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    auto& journal = b.gui.mParameters.mJournal;
    CallSlot<void(std::int32_t)>(*b.histogram, "SwitchTool", std::int32_t(Histogram::kLine));
    // Several move events cross three bars, and some may land on a bar that is already open. Its
    // gesture must still begin once and end once.
    gui::Drag(*b.histogram, Bars::At(0, 0.5f), Bars::At(2, 0.5f), 3);
    for (const char* line : {"begin H1", "begin H2", "begin H3", "end H1", "end H2", "end H3"})
        EXPECT_EQ(std::count(journal.begin(), journal.end(), line), 1) << line;

    // This histogram shares the controller and the ids 1 and 2 with the first one. It is built
    // directly so that the test can destroy it while the button is down.
    auto own = std::make_unique<Histogram>("own", &b.gui.mParameters, std::vector<std::int32_t> {1, 2}, 2, false, 0.0f,
                                           false);
    own->setSize(100, 100);
    gui::MouseDown(*own, {10, 10});
    own.reset();
    // One of the two ends belongs to the drag above and the other to the destroyed histogram.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end H1"), 2) << "the destructor ends the open gesture";
}

TEST(Histogram, TheTooltipNamesTheHarmonicAndItsValue)
{
    Bars b(8, R"(bars-count="8" tooltip-text="Phase")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    b.histogram->SetBar(2, 0.25f);
    gui::MouseMove(*b.histogram, Bars::At(2, 0.0f));
    // The harmonic is the bar index plus one, and the value has three decimals. The word between
    // them comes from tooltip-text, or is "Level" without it.
    EXPECT_EQ(b.histogram->mTooltipText, "Harmonic 3 Phase: 0.250");
    b.gui.Parameter(5).items = {"Off", "On"};
    // A parameter with items shows the item's name in place of the number; 0.9 falls into the
    // second of two.
    b.gui.Parameter(5).value = 0.9f;
    gui::MouseMove(*b.histogram, Bars::At(4, 0.0f));
    EXPECT_EQ(b.histogram->mTooltipText, "Harmonic 5 Phase: On");
    Bars plain(8, R"(bars-count="8")");
    ASSERT_TRUE(plain.built);
    gui::MouseMove(*plain.histogram, Bars::At(0, 0.0f));
    EXPECT_EQ(plain.histogram->mTooltipText, "Harmonic 1 Level: 0.000");
}

TEST(Histogram, SignedBarsPaintFromTheMiddleAndFeedbackModeDrawsMarks)
{
    Bars b(8, R"(bars-count="8" signed="1")");
    ASSERT_TRUE(b.built) << b.gui.Error();
    EXPECT_EQ(b.histogram->mDefaultValue, 0.5f);
    juce::Image image = gui::PaintComponent(*b.histogram);
    // x = 40 is the centre of bar 0. Its value is the default 0.5, so nothing is drawn above the
    // middle but the track.
    const juce::Colour track = gui::PixelAt(image, 40, 20);
    EXPECT_EQ(track.getAlpha(), 255);
    EXPECT_NEAR(track.getGreen(), 26, 3) << "only the faint track over the black background";
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 40, 50), juce::Colour(0xFF00FF00u), 3)) << "the middle baseline";
    EXPECT_NEAR(gui::PixelAt(image, 40, 49).getGreen(), 26, 3) << "no bar at 0.5";

    // The two extremes show both directions: 1 fills bar 0 from the middle to the top, and 0 fills
    // bar 1 from the middle to the bottom, which leaves bar 1's upper half with the track alone.
    b.histogram->SetBar(0, 1.0f);
    b.histogram->SetBar(1, 0.0f);
    image = gui::PaintComponent(*b.histogram);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 40, 10), juce::Colour(0xFF00FF00u), 3)) << "up from the middle";
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 120, 90), juce::Colour(0xFF00FF00u), 3)) << "down from it";
    EXPECT_NEAR(gui::PixelAt(image, 120, 10).getGreen(), 26, 3);

    Bars marks(8, R"(bars-count="8" feedback-mode="1")");
    ASSERT_TRUE(marks.built);
    // A level of 0.5 lies at row 50. Only the mark near that row is drawn, so row 60 below it and
    // the bottom row stay black.
    marks.histogram->SetBar(0, 0.5f);
    image = gui::PaintComponent(*marks.histogram);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 40, 48), juce::Colour(0xFF00FF00u), 3)) << "a 4-pixel mark";
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 40, 60), juce::Colour(0xFF000000u), 3)) << "no bar body";
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 40, 99), juce::Colour(0xFF000000u), 3)) << "no baseline";
}

TEST(Histogram, ZeroSizesAndNaNValuesPaintAndSetNothing)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>> {{0, 0}, {0, 100}, {100, 0}, {1, 1}})
    {
        Bars b(8, R"(bars-count="8")");
        ASSERT_TRUE(b.built) << b.gui.Error();
        // The NaN arrives while the histogram still has its full size, and it must not come out
        // again when a tool edits the bars later.
        b.gui.Parameter(1).value = std::numeric_limits<float>::quiet_NaN();
        b.histogram->UpdateViewFromModel(1);
        b.histogram->setSize(w, h);
        // Cleared after the update and the resize, so the journal holds just what the gestures
        // cause.
        b.gui.mParameters.mJournal.clear();
        for (const int tool : {0, 1, 2, 3})
        {
            // The tool is set directly and covers the four drawing tools, so a division by a zero
            // width or height in one of them would show.
            b.histogram->mTool = tool;
            gui::Drag(*b.histogram, {0, 0}, {float(w), float(h)});
        }
        gui::DoubleClick(*b.histogram, {0, 0});
        gui::PaintComponent(*b.histogram);
        for (const std::string& line : b.gui.mParameters.mJournal)
        {
            EXPECT_EQ(line.find("nan"), std::string::npos) << line;
            // Without an area there is no bar under the pointer, so not a single value may be set.
            // At 1 x 1 a value may be set, as long as it is a number.
            if (w == 0 || h == 0)
            {
                EXPECT_NE(line.rfind("set", 0), 0u) << w << "x" << h << ": " << line;
            }
        }
    }
}

// Many Linux hosts set a locale with a decimal comma; a shift of 0.5 must still read 0.5, not 0.
TEST(Histogram, AShiftReadsTheSameInAHostLocaleWithADecimalComma)
{
    // Has to be in place before the histogram is built, because the shift is read from the text at
    // that time. A conversion that follows the locale would stop at the point in "0.5" and give 0.
    testkit::ScopedDecimalComma comma;
    // The locale has to be installed on the host, so the test is skipped and not failed without
    // one.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    Bars b(4, R"(bars-count="4" shift="0.5")", 320);
    ASSERT_TRUE(b.built) << b.gui.Error();
    EXPECT_FLOAT_EQ(b.histogram->mShift, 0.5f);
}
