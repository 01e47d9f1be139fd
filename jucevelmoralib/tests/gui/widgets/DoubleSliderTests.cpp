// Double sliders built from small descriptions: a plain drag edits the first parameter, a shift or right
// button drag the second, each in one gesture; the glide after a release returns the parameter it started
// for; a double click resets both; the second parameter is checked at load.
#include "jucevelmoralib/src/widgets/DoubleSlider.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::DoubleSlider;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// Both parameters start at the same value, so a test sees at once which one moved. Their defaults
// differ, 0.5 and 0.4, so a reset that used the wrong parameter's default would show.
struct DoubleSliders : gui::WidgetFromXml
{
    DoubleSliders()
    {
        AddParameter("a", 1, 0.2f).defaultValue = 0.5f;
        AddParameter("b", 2, 0.2f).defaultValue = 0.4f;
    }
    // The first parameter comes from the param attribute, the second from the multiple_params
    // child. The style has its own argument because it is already part of the element and cannot
    // be given again among the attributes.
    bool BuildSlider(const std::string& attributes = {}, const std::string& style = "kVerticalBar")
    {
        return Build(R"(<double_fader title="s" x="0" y="0" w="20" h="300" param="a" unbounded-drag="0" style=")" +
                     style + "\" " + attributes + R"(><multiple_params param="b"/></double_fader>)");
    }
    DoubleSlider& Get()
    {
        auto* slider = Find<DoubleSlider>("s");
        EXPECT_NE(slider, nullptr);
        return *slider;
    }
    Lines Gestures()
    {
        // Selection lines are left out here; the MIDI learn test reads those by itself.
        Lines lines;
        for (const auto& line : mParameters.mJournal)
            if (line.rfind("begin", 0) == 0 || line.rfind("end", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

const auto kShift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
} // namespace

TEST(DoubleSliderTests, APlainDragMovesTheFirstAndAShiftOrRightDragTheSecond)
{
    struct Case
    {
        juce::ModifierKeys mods;
        float first;
        float second;
        Lines gestures;
    };
    const Case cases[] = {
        {{}, 0.7f, 0.2f, {"begin a", "end a"}},
        {kShift, 0.2f, 0.7f, {"begin b", "end b"}},
        {juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.2f, 0.7f, {"begin b", "end b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mods.getRawFlags());
        DoubleSliders sliders;
        ASSERT_TRUE(sliders.BuildSlider()) << sliders.Error();
        DoubleSlider& slider = sliders.Get();
        // 125 pixels up over a range of 250 add 0.5, so the chosen parameter goes from 0.2 to 0.7
        // and the other must stay at 0.2.
        gui::Drag(slider, {10, 200}, {10, 75}, 4, c.mods);
        EXPECT_NEAR(sliders.Parameter(1).value, c.first, 1e-4f);
        EXPECT_NEAR(sliders.Parameter(2).value, c.second, 1e-4f);
        EXPECT_EQ(sliders.Gestures(), c.gestures);
        // The first parameter is shown again after every release.
        EXPECT_EQ(slider.ActiveParamId(), 1);
    }
}

TEST(DoubleSliderTests, APressSelectsForMidiLearnByEachModifierInTurn)
{
    struct Case
    {
        juce::ModifierKeys mods;
        Lines selections;
    };
    const int right = juce::ModifierKeys::rightButtonModifier;
    // Shift alone asks for the second parameter twice and not for the first. The right button asks
    // for the first and then the second, so the order of the lines matters as well as the last
    // one.
    const Case cases[] = {
        {{}, {"select a"}},
        {kShift, {"select b", "select b"}},
        {juce::ModifierKeys(right), {"select a", "select b"}},
        // The right button's step and then shift's: the second parameter is asked once more by shift.
        {juce::ModifierKeys(right | juce::ModifierKeys::shiftModifier), {"select a", "select b", "select b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mods.getRawFlags());
        DoubleSliders sliders;
        ASSERT_TRUE(sliders.BuildSlider()) << sliders.Error();
        // A press without a release, because the release would bring the first parameter back and
        // hide the choice checked below.
        gui::MouseDown(sliders.Get(), {10, 200}, c.mods);
        Lines selections;
        for (const auto& line : sliders.mParameters.mJournal)
            if (line.rfind("select", 0) == 0)
                selections.push_back(line);
        EXPECT_EQ(selections, c.selections);
        // Mouse buttons do not count as modifier keys in JUCE, so the right button is tested
        // separately.
        EXPECT_EQ(sliders.Get().ActiveParamId(), c.mods.isAnyModifierKeyDown() || c.mods.isRightButtonDown() ? 2 : 1);
    }
}

TEST(DoubleSliderTests, TheGlideAfterAShiftDragReturnsOnlyTheSecondParameter)
{
    DoubleSliders sliders;
    ASSERT_TRUE(sliders.BuildSlider(R"(automatic-reset-ms="100")")) << sliders.Error();
    DoubleSlider& slider = sliders.Get();
    // The release shows the first parameter again while the glide is just starting, so the glide
    // has to remember which parameter it was started for.
    gui::Drag(slider, {10, 200}, {10, 75}, 2, kShift);
    ASSERT_NEAR(sliders.Parameter(2).value, 0.7f, 1e-4f);
    ASSERT_TRUE(slider.GetResetTimer().isTimerRunning());
    // Ticks by hand, with a bound in case the timer does not stop.
    for (int tick = 0; tick < 20 && slider.GetResetTimer().isTimerRunning(); ++tick)
        slider.GetResetTimer().timerCallback();
    EXPECT_FALSE(slider.GetResetTimer().isTimerRunning());
    EXPECT_NEAR(sliders.Parameter(2).value, 0.4f, 1e-6f);
    // Still the starting value: a glide on the wrong parameter would have moved it towards its
    // default of 0.5.
    EXPECT_FLOAT_EQ(sliders.Parameter(1).value, 0.2f);
}

TEST(DoubleSliderTests, ADoubleClickResetsBothParameters)
{
    DoubleSliders sliders;
    ASSERT_TRUE(sliders.BuildSlider("", "kDraggableText")) << sliders.Error();
    DoubleSlider& slider = sliders.Get();
    // Sends the double click alone, without the presses around it. Each parameter must land on its
    // own default, and the value editor, though it exists in this style, must stay hidden.
    slider.mouseDoubleClick(gui::MakeMouseEvent(slider, {10, 10}));
    EXPECT_FLOAT_EQ(sliders.Parameter(1).value, 0.5f);
    EXPECT_FLOAT_EQ(sliders.Parameter(2).value, 0.4f);
    ASSERT_NE(slider.GetValueEditor(), nullptr);
    EXPECT_FALSE(slider.GetValueEditor()->isVisible());
}

TEST(DoubleSliderTests, ASecondParameterThatDoesNotFitFailsAtLoad)
{
    {
        DoubleSliders sliders;
        // Makes the first parameter discrete, so the offset is valid for it. The second is still
        // continuous, and the load must fail because of that one.
        sliders.Parameter(1).items = {"x", "y", "z"};
        EXPECT_FALSE(sliders.BuildSlider(R"(discrete-value-offset="1")"));
        EXPECT_NE(sliders.Error().find(
                      "The slider attribute discrete-value-offset can be used only for discrete parameters."),
                  std::string::npos)
            << sliders.Error();
    }
    {
        DoubleSliders sliders;
        // Without a multiple_params child there is no second parameter, which is refused at load.
        EXPECT_FALSE(sliders.Build(R"(<double_knob title="s" x="0" y="0" w="20" h="20" param="a"/>)"));
        EXPECT_NE(sliders.Error().find("needs two parameters"), std::string::npos) << sliders.Error();
    }
}
