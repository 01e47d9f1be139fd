// The click-and-drag selector over a row of step buttons and of vertical faders: a press and a drag paint the
// pressed button's new state across the others, faders crossed (or reached at the press height above the
// row) jump to the pointer in one gesture each, Shift keeps to the last fader, a bare release resets, and
// the description's errors.
#include "jucevelmoralib/src/actions/ClickAndDragSelector.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using JuceVelmoraLib::ClickAndDragSelector;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// Four 20 x 100 components side by side in "row", from x = 0.
struct Row : gui::WidgetFromXml
{
    Row() : gui::WidgetFromXml(200, 200) {}
    ~Row() { mGui.mRoot.ClearNamedChildren(); }

    bool Make(const std::string& kind, const std::string& attributes, const std::string& selector = {})
    {
        std::string items;
        std::string children;
        for (int i = 0; i < 4; ++i)
        {
            const std::string n = std::to_string(i);
            AddParameter("p" + n, 10 + i);
            items += "<" + kind + R"( title="c)" + n + R"(" x=")" + std::to_string(20 * i) +
                     R"(" y="0" w="20" h="100" param="p)" + n + R"(" )" + attributes + "/>";
            children += R"(<step component="c)" + n + R"("/>)";
        }
        const std::string action = selector.empty() ? R"(<click_and_drag_selector title="paint" parent-name="row">)" +
                                                          children + "</click_and_drag_selector>"
                                                    : selector;
        const bool built = mGui.Build(R"(<gui><components><smartcomponent title="row" x="0" y="50" w="80" h="100">)" +
                                      items + "</smartcomponent></components><actions>" + action + "</actions></gui>");
        return built;
    }
    SmartComponent& C(int i) { return *Find("c" + std::to_string(i)); }
    float V(int i) { return Parameter(10 + i).value; }
    ClickAndDragSelector* Selector()
    {
        const auto& actions = mGui.mBuilder.GetContext().mActions;
        const auto found = actions.find("paint");
        return found == actions.end() ? nullptr : dynamic_cast<ClickAndDragSelector*>(found->second);
    }
    // Drags the pressed component through points given in its own coordinates.
    void DragThrough(SmartComponent& pressed, juce::Point<float> down, const std::vector<juce::Point<float>>& path,
                     juce::ModifierKeys modifiers = {})
    {
        const juce::ModifierKeys held = modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
        for (const auto& at : path)
        {
            gui::MouseOptions options;
            options.modifiers = held;
            options.dragged = true;
            options.downAt = down;
            pressed.mouseDrag(gui::MakeMouseEvent(pressed, at, options));
        }
    }
    void Release(SmartComponent& pressed, juce::Point<float> down, juce::Point<float> at)
    {
        gui::MouseOptions options;
        options.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        options.dragged = true;
        options.downAt = down;
        pressed.mouseUp(gui::MakeMouseEvent(pressed, at, options));
    }
    std::vector<std::string> Journal(const std::string& name)
    {
        std::vector<std::string> lines;
        for (const std::string& line : mParameters.mJournal)
            if (line.find(" " + name) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};
} // namespace

TEST(ClickAndDragSelector, APressedStepPaintsItsNewStateAcrossTheOthers)
{
    Row row;
    // The steps come from a loop of the description (the plain substitution turns "ci" into "c0" ...).
    ASSERT_TRUE(row.Make("buttoncontrolled", R"(istrigonmousedown="1" bg-color="FF303030")",
                         R"(<click_and_drag_selector title="paint" parent-name="row"><for src="i" from="0" to="3">)"
                         R"(<step component="ci"/></for></click_and_drag_selector>)"))
        << row.Error();
    ASSERT_EQ(row.Selector()->GetChildren().size(), 4u);
    row.Parameter(12).value = 1.0f;
    dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled&>(row.C(2)).UpdateViewFromModel(12);
    testkit::LogCapture log("gui debug\n");

    gui::MouseDown(row.C(0), {10.0f, 50.0f});
    EXPECT_EQ(row.V(0), 1.0f) << "the press turns the step on";
    EXPECT_EQ(row.Selector()->GetDragValue(), 1.0f);
    row.DragThrough(row.C(0), {10.0f, 50.0f}, {{30.0f, 50.0f}, {50.0f, 50.0f}, {70.0f, 50.0f}, {70.0f, 60.0f}});
    row.Release(row.C(0), {10.0f, 50.0f}, {70.0f, 60.0f});
    EXPECT_EQ((std::vector<float> {row.V(0), row.V(1), row.V(2), row.V(3)}), (std::vector<float> {1, 1, 1, 1}));
    EXPECT_EQ(log.Containing("Drag on button c0->").size(), 2u) << "one line per step turned, none for one on";
    // A step pressed again paints its own new state: off this time.
    gui::MouseDown(row.C(3), {10.0f, 50.0f});
    row.DragThrough(row.C(3), {10.0f, 50.0f}, {{-10.0f, 50.0f}});
    EXPECT_EQ(row.V(3), 0.0f);
    EXPECT_EQ(row.V(2), 0.0f);
    EXPECT_EQ(row.V(1), 1.0f);
}

TEST(ClickAndDragSelector, FadersCrossedJumpToThePointerInOneGestureEach)
{
    Row row;
    ASSERT_TRUE(row.Make("fader", R"(style="kVerticalFader")")) << row.Error();
    SmartComponent& pressed = row.C(0);
    gui::MouseDown(pressed, {10.0f, 50.0f});
    row.mParameters.mJournal.clear();
    // Sideways above the row: nothing under the pointer, the probe at the press height finds the faders.
    row.DragThrough(pressed, {10.0f, 50.0f}, {{30.0f, -30.0f}, {50.0f, 25.0f}});
    EXPECT_TRUE(row.Selector()->IsSweepStarted());
    EXPECT_FLOAT_EQ(row.V(1), 1.0f) << "above the row is the top";
    EXPECT_FLOAT_EQ(row.V(2), 0.75f);
    // Back onto the pressed fader: it takes a forwarded press too.
    row.DragThrough(pressed, {10.0f, 50.0f}, {{10.0f, 80.0f}});
    EXPECT_FLOAT_EQ(row.V(0), 0.2f);
    row.Release(pressed, {10.0f, 50.0f}, {10.0f, 80.0f});
    for (const char* name : {"p1", "p2"})
    {
        const auto lines = row.Journal(name);
        ASSERT_FALSE(lines.empty()) << name;
        // Only the press's MIDI-assignment hook comes before the gesture opens.
        const auto begin = std::find(lines.begin(), lines.end(), std::string("begin ") + name);
        ASSERT_NE(begin, lines.end()) << name;
        EXPECT_TRUE(std::all_of(lines.begin(), begin, [](const std::string& line) {
            return line.rfind("select ", 0) == 0;
        })) << name;
        EXPECT_EQ(lines.back(), std::string("end ") + name);
    }
    EXPECT_FALSE(row.Selector()->IsSweepStarted());

    // With Shift after the first crossing, the presses go to the last fader reached.
    gui::MouseDown(pressed, {10.0f, 50.0f});
    row.DragThrough(pressed, {10.0f, 50.0f}, {{30.0f, 50.0f}});
    row.DragThrough(pressed, {10.0f, 50.0f}, {{70.0f, 10.0f}}, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(row.V(1), 0.9f);
    EXPECT_FLOAT_EQ(row.V(3), 0.0f) << "untouched under Shift";
    row.Release(pressed, {10.0f, 50.0f}, {70.0f, 10.0f});

    // A bare press and release sends nothing to the others and resets.
    row.mParameters.mJournal.clear();
    gui::Click(pressed, {10.0f, 50.0f});
    EXPECT_TRUE(row.Journal("p1").empty());
    EXPECT_EQ(row.Selector()->GetDragValue(), -1.0f);

    // A crossed fader lying lower than the pressed one reads the pointer at the pressed fader's height.
    row.C(1).setTopLeftPosition(20, 20);
    gui::MouseDown(pressed, {10.0f, 50.0f});
    row.DragThrough(pressed, {10.0f, 50.0f}, {{30.0f, 50.0f}});
    row.Release(pressed, {10.0f, 50.0f}, {30.0f, 50.0f});
    EXPECT_FLOAT_EQ(row.V(1), 0.5f);
}

TEST(ClickAndDragSelector, DescriptionErrors)
{
    struct Case
    {
        const char* kind;
        std::string xml;
        std::string message;
        std::string attributes = "";
    };
    const std::vector<Case> cases = {
        {"buttoncontrolled", R"(<click_and_drag_selector title="paint"/>)",
         "Attribute (parent-name) required not defined"},
        {"buttoncontrolled", R"(<click_and_drag_selector title="paint" parent-name="nowhere"/>)",
         "Parentcomponent nowhere not found for ClickAndDragSelector paint"},
        {"buttoncontrolled",
         R"(<click_and_drag_selector title="paint" parent-name="row"><step component="c9"/></click_and_drag_selector>)",
         "Child component c9 not found for ClickAndDragSelector paint"},
        {"buttoncontrolled",
         R"(<click_and_drag_selector title="paint" parent-name="row"><step component="c1"/></click_and_drag_selector>)",
         "Button c1 should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector"},
        // Any child whose click comes on the release, not only buttons.
        {"smartcomponent",
         R"(<click_and_drag_selector title="paint" parent-name="row"><step component="c2"/></click_and_drag_selector>)",
         "Button c2 should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector"},
        // A template slider takes part only with the setting.
        {"softbar",
         R"(<click_and_drag_selector title="paint" parent-name="row"><step component="c3"/></click_and_drag_selector>)",
         "Button c3 should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector",
         R"(type="fader" fader-size="4")"},
    };
    for (const Case& c : cases)
    {
        Row row;
        EXPECT_FALSE(row.Make(c.kind, c.attributes, c.xml));
        EXPECT_NE(row.Error().find(c.message), std::string::npos) << row.Error();
    }
}

TEST(ClickAndDragSelector, TemplateBarsCrossedTakeTheValueUnderThePointerAndGetTheirTooltipsBack)
{
    Row row;
    ASSERT_TRUE(row.Make("softbar", R"(type="fader" fader-size="4" istrigonmousedown="1")")) << row.Error();
    for (int i = 0; i < 4; ++i)
        row.Parameter(10 + i).value = 0.5f;
    auto bar = [&row](int i) -> JuceVelmoraLib::ISlider& { return dynamic_cast<JuceVelmoraLib::ISlider&>(row.C(i)); };
    SmartComponent& pressed = row.C(0);
    gui::MouseDown(pressed, {10.0f, 50.0f});
    row.mParameters.mJournal.clear();
    row.DragThrough(pressed, {10.0f, 50.0f}, {{30.0f, 20.0f}});
    EXPECT_TRUE(row.Selector()->IsSweepStarted());
    EXPECT_TRUE(bar(0).mDragDisabled) << "the pressed bar stops following the pointer";
    EXPECT_FALSE(bar(1).mShowsTooltip);
    // Below the row: the probe at the press height finds the third bar.
    row.DragThrough(pressed, {10.0f, 50.0f}, {{50.0f, 150.0f}});
    EXPECT_FALSE(bar(2).mShowsTooltip);
    row.Release(pressed, {10.0f, 50.0f}, {50.0f, 150.0f});
    EXPECT_FLOAT_EQ(row.V(1), 0.8f);
    EXPECT_FLOAT_EQ(row.V(2), 0.0f) << "below the row is the bottom";
    for (int i : {1, 2})
    {
        const auto lines = row.Journal("p" + std::to_string(i));
        ASSERT_FALSE(lines.empty()) << i;
        EXPECT_EQ(lines.front(), "begin p" + std::to_string(i));
        EXPECT_EQ(lines.back(), "end p" + std::to_string(i));
        EXPECT_TRUE(bar(i).mShowsTooltip);
    }
    EXPECT_TRUE(row.Journal("p3").empty());
    EXPECT_FLOAT_EQ(row.V(3), 0.5f);
    EXPECT_FALSE(row.Selector()->IsSweepStarted());
    EXPECT_EQ(row.Selector()->GetDragValue(), -1.0f);
}
