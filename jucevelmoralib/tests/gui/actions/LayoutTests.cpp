// Layouts: distributing with fixed, limited and rounded items, no room left and room back, hidden items, the
// stacking of fixed-size containers, hosted layouts, description errors; the animated layout's timed moves,
// deferred shrink and refused hides; the component animator's toggling, tolerance and reversal.
#include "jucevelmoralib/src/actions/Layout.h"
#include "jucevelmoralib/src/actions/LayoutAnimators.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::AnimatedLayout;
using JuceVelmoraLib::ComponentAnimator;
using JuceVelmoraLib::Layout;
using JuceVelmoraLib::MovingLayout;
using JuceVelmoraLib::TabbedGroup;
using namespace actiontest;

namespace
{
// Clock units in one millisecond: the clock given to the layouts counts nanoseconds.
constexpr std::int64_t kMs = 1000000;

// Holds a 300 by 40 container registered as "panel", helpers that fill it and build a layout on
// it, and a hand-driven clock. Moves are played by setting the time and calling the timer
// callback, so positions can be compared exactly.
class Layouts : public ActionFixture
{
protected:
    Layouts()
    {
        container.setBounds(0, 0, 300, 40);
        context.mComponents["panel"] = &container;
    }

    // Creates an item at 0,0, so an offset seen later comes from the layout. Adding a name again
    // replaces its entry in the context, which tests that build several layouts rely on.
    SmartComponent* Add(const std::string& name, int width, int height)
    {
        auto* component = new SmartComponent(name);
        component->setBounds(0, 0, width, height);
        // The declared size is set along with the live one, as a description would have done.
        component->mDescriptionBounds = {0, 0, width, height};
        container.addAndMakeVisible(component);
        // Items must be direct children of the container: DescriptionErrors shows that one nested
        // deeper is not found.
        container.AddNamedChild(component);
        context.mComponents[name] = component;
        return component;
    }

    // Creates the object but does not call onAllGUILoaded(), so a test can install its clock
    // before the first placement.
    template <class T>
    std::unique_ptr<T> Make(const std::string& tag, const std::string& attributes, const std::string& children)
    {
        return T::Create(Parse("<" + tag + " component=\"panel\" " + attributes + ">" + children + "</" + tag + ">"),
                         "lay", context);
    }

    // Builds a plain layout and runs its first stacking. It is a row by default, but attributes
    // passed by the caller replace the default, so leaving out "horizontal" gives a column.
    std::unique_ptr<Layout> Row(const std::string& children, const std::string& attributes = "horizontal=\"true\"")
    {
        auto layout = Make<Layout>("layout", attributes, children);
        layout->onAllGUILoaded();
        return layout;
    }

    // x and width of each item along a row.
    static std::vector<std::pair<int, int>> Spans(const std::vector<SmartComponent*>& items)
    {
        std::vector<std::pair<int, int>> spans;
        for (const SmartComponent* item : items)
            spans.emplace_back(item->getX(), item->getWidth());
        return spans;
    }

    // Sets the clock first, because the callback reads the time to work out how far a move has
    // come.
    void Tick(MovingLayout& layout, std::int64_t atMs)
    {
        now = atMs * kMs;
        layout.timerCallback();
    }

    template <class T>
    void UseClock(T& layout)
    {
        // The lambda reads the fixture's member, so the layout must not outlive the fixture. The
        // tests keep their layouts in local variables, which go first.
        layout.SetClock([this] { return now; });
    }

    // Declared first: destroyed last, after the layouts let go of it.
    SmartComponent container {"panel"};
    std::int64_t now = 0;
};
} // namespace

TEST_F(Layouts, DistributesTheContainerAmongItsItems)
{
    struct Case
    {
        const char* name;
        // Starting widths, given to items named "a", "b", "c" in this order. The names have to
        // match the titles in the children text.
        std::vector<int> widths;
        const char* children;
        int containerWidth;
        // Expected x and width of each item after the container has taken its new width.
        std::vector<std::pair<int, int>> spans;
    };
    // Proportional: 400 pixels of items in 800 doubles each one. Fixed: 700 - 100 leaves 600,
    // shared 1 to 2 as 200 and 400. Rounding: each share is 33.33, so the edges fall at 33, 67 and
    // 100 and the middle item gets 34. Limits: equal shares would be 100 each, but "a" is capped
    // at 50 and "b" raised to 150, which leaves 100 for "c".
    const Case cases[] = {
        {"proportional",
         {100, 100, 200},
         R"(<smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>)",
         800,
         {{0, 200}, {200, 200}, {400, 400}}},
        {"fixed keeps its declared width",
         {100, 100, 200},
         R"(<smartcomponent title="a" fixed-length="true"/><smartcomponent title="b"/><smartcomponent title="c"/>)",
         700,
         {{0, 100}, {100, 200}, {300, 400}}},
        {"rounding error carried",
         {10, 10, 10},
         R"(<smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>)",
         100,
         {{0, 33}, {33, 34}, {67, 33}}},
        {"min and max lengths",
         {100, 100, 100},
         R"(<smartcomponent title="a" max-length="50"/><smartcomponent title="b" min-length="150"/>
            <smartcomponent title="c"/>)",
         300,
         {{0, 50}, {50, 150}, {200, 100}}},
    };
    for (const Case& c : cases)
    {
        // The cases reuse the same names, so the previous items have to go first. The previous
        // layout is already gone by then, as it lives inside the loop body.
        container.ClearNamedChildren();
        std::vector<SmartComponent*> items;
        for (size_t i = 0; i < c.widths.size(); ++i)
            items.push_back(Add(std::string(1, static_cast<char>('a' + i)), c.widths[i], 20));
        auto layout = Row(c.children);
        // The resize itself triggers the distribution; no slot is called.
        container.setSize(c.containerWidth, 40);
        EXPECT_EQ(Spans(items), c.spans) << c.name;
        EXPECT_EQ(container.getWidth(), c.containerWidth) << c.name;
        // Across the row, items fill the container: they were made 20 high and must end at its 40.
        for (SmartComponent* item : items)
            EXPECT_EQ(item->getHeight(), 40) << c.name;
    }
}

TEST_F(Layouts, FlexibleItemsShrinkToFractionsAndComeBack)
{
    SmartComponent* fixed = Add("a", 100, 20);
    SmartComponent* b = Add("b", 50, 20);
    SmartComponent* c = Add("c", 150, 20);
    auto layout = Row(R"(<smartcomponent title="a" fixed-length="true"/><smartcomponent title="b"/>
                         <smartcomponent title="c"/>)",
                      R"(horizontal="true" fixed-width="true")");
    // The fixed item needs all 100 pixels, so nothing is left for the flexible ones.
    container.setSize(100, 40);
    EXPECT_EQ(fixed->getWidth(), 100);
    EXPECT_LE(b->getWidth() + c->getWidth(), 1);
    // The lengths are kept as fractions of the flexible room, not as pixels. They still add up to
    // 1 when that room is 0, so the proportions are not lost with the widths.
    EXPECT_NEAR(layout->GetItems()[1].mLength + layout->GetItems()[2].mLength, 1.0f, 1e-5f);
    // Back at 300 there are 200 pixels to share, and the old ratio of 50 to 150 gives the original
    // widths again.
    container.setSize(300, 40);
    EXPECT_EQ(Spans({fixed, b, c}), (std::vector<std::pair<int, int>> {{0, 100}, {100, 50}, {150, 150}}));
}

TEST_F(Layouts, HiddenItemsKeepTheirPlaceButTakeNoRoom)
{
    SmartComponent* a = Add("a", 60, 20);
    SmartComponent* b = Add("b", 40, 20);
    SmartComponent* c = Add("c", 50, 20);
    auto layout = Row(R"(<smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>)");
    EXPECT_EQ(Spans({a, b, c}), (std::vector<std::pair<int, int>> {{0, 60}, {60, 40}, {100, 50}}));
    // No fixed width here, so stacking shrinks the container from 300 to the sum of its items, 60
    // + 40 + 50 = 150.
    EXPECT_EQ(container.getWidth(), 150);
    // Hiding re-stacks at once: the hidden item sits where it would start, the next one moves up.
    b->setVisible(false);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->getX(), 60);
    EXPECT_EQ(c->getX(), 60);
    EXPECT_EQ(container.getWidth(), 110);
    // The hidden item kept its width of 40, so showing it restores the earlier stacking exactly.
    b->setVisible(true);
    EXPECT_EQ(c->getX(), 100);
    EXPECT_EQ(container.getWidth(), 150);
}

TEST_F(Layouts, FixedSizesDecideWhetherStackingResizesTheContainer)
{
    container.setSize(30, 200);
    Add("a", 30, 20);
    Add("b", 30, 50);
    auto column = Row(R"(<smartcomponent title="a"/><smartcomponent title="b"/>)", R"(fixed-height="true")");
    // The fixed height is the one the container had when the layout was set up.
    EXPECT_EQ(column->GetFixedHeight(), 200);
    Call<void()>(*column, "resizelayout");
    // The items need only 20 + 50 = 70, but the fixed height wins over the stacked sum.
    EXPECT_EQ(container.getHeight(), 200);

    container.ClearNamedChildren();
    // Set before the row is built, since this width becomes its fixed width.
    container.setSize(500, 40);
    Add("a", 30, 20);
    Add("b", 60, 35);
    auto row = Row(R"(<smartcomponent title="a"/><smartcomponent title="b"/>)",
                   R"(horizontal="true" fixed-width="true")");
    // Stacking sets the fixed width and the tallest shown item.
    Call<void()>(*row, "resizelayout");
    EXPECT_EQ(container.getBounds(), juce::Rectangle<int>(0, 0, 500, 35));
    // An index past the items is ignored.
    Call<void(std::int32_t)>(*row, "resize-end", 7);
}

TEST_F(Layouts, IgnoredWhenHosted)
{
    SmartComponent* a = Add("a", 60, 20);
    // Set before the layout is built. Together with ignore-if-hosted it makes the layout inert: it
    // takes no container and no items, and does not listen to the component.
    context.mHostedMode = true;
    auto layout = Row(R"(<smartcomponent title="a"/>)", R"(horizontal="true" ignore-if-hosted="true")");
    EXPECT_EQ(layout->GetContainer(), nullptr);
    EXPECT_TRUE(layout->GetItems().empty());
    EXPECT_EQ(a->GetLayoutMode(), SmartComponent::LayoutProportional);
    EXPECT_FALSE(a->HasListener(layout.get()));
}

TEST_F(Layouts, DescriptionErrors)
{
    Add("a", 10, 10);
    // A child of "a" rather than of the container, for the case that asks for a direct child.
    auto* nested = new SmartComponent("deep");
    context.mComponents["a"]->addAndMakeVisible(nested);
    context.mComponents["a"]->AddNamedChild(nested);
    // Length limits must follow the layout's direction: widths are refused in a column and heights
    // in a row. keep-ratio cannot be combined with a fixed or minimum length. A step count below 1
    // is refused by both animated kinds, each with its own prefix.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<layout component="nowhere"/>)", "The layout component nowhere has not been found."},
        {R"(<layout component="panel" tabbed-group="missing"/>)", "The layout component missing has not been found."},
        {R"(<layout component="panel"><knob title="a"/></layout>)", "[LAYOUT] Unknown node knob"},
        {R"(<layout component="panel"><smartcomponent/></layout>)", "Attribute (title) required not defined"},
        {R"(<layout component="panel"><smartcomponent title="deep"/></layout>)",
         "The layout child component deep has not been found. Must be a DIRECT child of layout component panel"},
        {R"(<layout component="panel"><smartcomponent title="a" fixed-width="true"/></layout>)",
         "Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length instead of fixed-width "
         "or fixed-height."},
        {R"(<layout component="panel" horizontal="true"><smartcomponent title="a" fixed-height="true"/></layout>)",
         "Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length instead of "
         "fixed-width or fixed-height."},
        {R"(<layout component="panel"><smartcomponent title="a" min-width="3"/></layout>)",
         "Can't have items with min-width in a vertical layout. Prefer to use min-length instead of min-width or "
         "min-height."},
        {R"(<layout component="panel" horizontal="true"><smartcomponent title="a" min-height="3"/></layout>)",
         "Can't have items with min-height in an horizontal layout. Prefer to use min-length instead of min-width "
         "or min-height."},
        {R"(<layout component="panel"><smartcomponent title="a" keep-ratio="true" min-length="2"/></layout>)",
         "Layout item  a: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
        {R"(<animated-layout component="panel"><attribute/></animated-layout>)", "[LAYOUT] Unknown node attribute"},
        {R"(<animated-layout component="panel"><smartcomponent title="a" time-ms="100" nb-step="0"/></animated-layout>)",
         "[LAYOUT] nb-step must be at least 1"},
        {R"(<component-animator component="panel"><smartcomponent title="a" time-ms="100" nb-step="-2"/></component-animator>)",
         "[ComponentAnimator] nb-step must be at least 1"},
        {R"(<component-animator component="panel"><attribute/></component-animator>)",
         "[ComponentAnimator] Unknown node attribute"},
        // Not read at all beside "max-length".
        {R"(<layout component="panel"><smartcomponent title="a" min-width="3" max-length="9"/></layout>)",
         "<no exception>"},
    };
    for (const auto& [xml, message] : cases)
    {
        const auto* element = Parse(xml);
        // The tag comes from the element itself, so one loop covers the three kinds of action. The
        // name is copied by its size, without relying on a terminator.
        const std::string tag(element->name(), element->name_size());
        // The delete matters for the case that does not throw: there the factory returns an object
        // that this test owns.
        EXPECT_EQ(
            testkit::MessageOf([&] { delete JuceVelmoraLib::CreateUIAction(element, tag, "lay", context, nullptr); }),
            message)
            << xml;
    }
}

TEST_F(Layouts, AnimatedItemsGlideAndTheContainerShrinksAtTheEnd)
{
    SmartComponent* a = Add("a", 100, 20);
    SmartComponent* b = Add("b", 100, 20);
    SmartComponent* c = Add("c", 100, 20);
    auto layout = Make<AnimatedLayout>("animated-layout", R"(horizontal="true")",
                                       R"(<smartcomponent title="a"/><smartcomponent title="b"/>
                                          <smartcomponent title="c"/>)");
    // Installed before the first stacking, so that no time is taken from the real clock.
    UseClock(*layout);
    layout->onAllGUILoaded();
    // The first stacking is immediate; only later changes glide.
    EXPECT_EQ(Spans({a, b, c}), (std::vector<std::pair<int, int>> {{0, 100}, {100, 100}, {200, 100}}));
    EXPECT_EQ(container.getWidth(), 300);

    // The item disappears at once, but its neighbour has not moved yet and the container keeps its
    // width. The new size waits as pending: "c" still spans 200 to 300, and a container only 200
    // wide would clip it.
    b->setVisible(false);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(c->getX(), 200);
    EXPECT_EQ(container.getWidth(), 300);
    EXPECT_EQ(layout->GetPendingSize(), juce::Point<int>(200, 40));
    ASSERT_TRUE(layout->isTimerRunning());

    std::vector<int> xs;
    // No time is given, so the defaults apply: 500 ms in ticks of 50 ms. The first tick only marks
    // the start, so "c" is still at 200. Each later one moves it by 10 pixels until it reaches 100
    // at 500 ms. Starting at 1000 shows that time is counted from the first tick, not from zero.
    for (int ms = 0; ms <= 550; ms += 50)
    {
        Tick(*layout, 1000 + ms);
        xs.push_back(c->getX());
        if (ms == 0)
        {
            EXPECT_EQ(layout->getTimerInterval(), 50);
        }
    }
    EXPECT_EQ(xs, (std::vector<int> {200, 190, 180, 170, 160, 150, 140, 130, 120, 110, 100, 100}));
    EXPECT_FALSE(layout->isTimerRunning());
    EXPECT_TRUE(layout->GetMoves().empty());
    // The pending width is applied once the moves are over.
    EXPECT_EQ(container.getWidth(), 200);

    // Growing happens at once, and the first item jumps.
    b->setVisible(true);
    EXPECT_EQ(container.getWidth(), 300);
    a->setSize(50, 20);
    EXPECT_EQ(a->getX(), 0);
}

TEST_F(Layouts, AnimatedLayoutWithTabsDefersHides)
{
    // Declared before the layout, so it is destroyed after it. It is registered as an action,
    // because that is where the tabbed-group attribute is looked up.
    TabbedGroup tabs("tabs");
    tabs.AddPage(nullptr, {}, nullptr);
    tabs.AddPage(nullptr, {}, nullptr);
    context.mActions["tabs"] = &tabs;
    Add("a", 100, 20);
    SmartComponent* b = Add("b", 100, 20);
    SmartComponent* c = Add("c", 100, 20);
    auto layout = Make<AnimatedLayout>(
        "animated-layout", R"(horizontal="true" tabbed-group="tabs")",
        R"(<smartcomponent title="a"/><smartcomponent title="b" time-ms="900" nb-step="9"/>
                                          <smartcomponent title="c" time-ms="200" nb-step="4"/>)");
    // One duration and one step count serve the whole layout. Here they are those of "c", the last
    // item, and not the 900 and 9 of "b".
    EXPECT_EQ(layout->GetDuration(), 200);
    EXPECT_EQ(layout->GetSteps(), 4);
    UseClock(*layout);
    layout->onAllGUILoaded();
    // With a tab group the hide is only noted: the item stays on screen, and the request waits for
    // the tab change.
    b->setVisible(false);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->IsRequestedVisible());
    // The tab group's end of change re-stacks the item it names.
    Call<void(std::int32_t)>(tabs, "SetActive", 1);
    EXPECT_FALSE(layout->GetMoves().empty());
    // The move takes 200 ms, so "c" arrives at 100 on the tick at 200; the tick at 250 covers the
    // end of the run. The deferred hide of "b" has been carried out by then.
    for (int ms = 0; ms <= 250; ms += 50)
        Tick(*layout, 5000 + ms);
    EXPECT_EQ(c->getX(), 100);
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(layout->isTimerRunning());
}

TEST_F(Layouts, ComponentAnimatorTogglesAndReverses)
{
    container.setSize(400, 100);
    SmartComponent* panel = Add("slide", 50, 20);
    // Positions are fractions of the container: 0.5 of 400 puts the final x at 200.
    auto animator = Make<ComponentAnimator>(
        "component-animator", R"(horizontal="true" fixed-width="true")",
        R"(<smartcomponent title="slide" time-ms="400" nb-step="8" initial-pos-x="0" final-pos-x="0.5"/>)");
    UseClock(*animator);
    animator->onAllGUILoaded();
    EXPECT_EQ(panel->GetLayoutMode(), SmartComponent::LayoutProportional);

    {
        // Each placed item is logged with the source position in front.
        testkit::LogCapture log("gui debug\n");
        Call<void()>(*animator, "animate");
        const auto lines = log.Starting("LayoutAnimators.cpp:");
        ASSERT_EQ(lines.size(), 1u);
        const std::string& text = lines[0].message;
        // Skips the source line number after the file name, so the test does not break when that
        // file changes. The next check makes sure that at least one digit was there.
        const size_t digits = text.find_first_not_of("0123456789", std::string("LayoutAnimators.cpp:").size());
        EXPECT_GT(digits, std::string("LayoutAnimators.cpp:").size()) << text;
        EXPECT_EQ(text.substr(digits), " [AnimateLayout] update width of layout 50 by adding component slide");
    }
    // 400 ms in 8 steps gives ticks of 50 ms; the extra one at the end lets the timer stop.
    for (int ms = 0; ms <= 450; ms += 50)
        Tick(*animator, 100 + ms);
    EXPECT_EQ(panel->getX(), 200);
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_EQ(container.getWidth(), 400);

    // Back, reversed halfway: it returns along its path over the time already spent.
    Call<void()>(*animator, "animate");
    // The item now heads for 0. This tick starts the move, and 200 of 400 ms later it is halfway,
    // at 100.
    Tick(*animator, 1000);
    Tick(*animator, 1200);
    EXPECT_EQ(panel->getX(), 100);
    // The way back takes the 200 ms already spent, not the full 400. It covers 100 pixels in that
    // time, so 50 ms bring it from 100 to 125, and it is home at 1400.
    Call<void()>(*animator, "animate");
    Tick(*animator, 1250);
    EXPECT_EQ(panel->getX(), 125);
    Tick(*animator, 1400);
    EXPECT_EQ(panel->getX(), 200);
    Tick(*animator, 1450);
    EXPECT_FALSE(animator->isTimerRunning());

    // Within 10 pixels of the initial place counts as there; further away goes back to it.
    struct Case
    {
        int startX;
        int endX;
    };
    // From 8 the item counts as being at its initial place and goes on to 200. From 11 it is
    // outside the tolerance and returns to 0.
    for (const Case& c : {Case {8, 200}, Case {11, 0}})
    {
        panel->setTopLeftPosition(c.startX, 0);
        Call<void()>(*animator, "animate");
        // The start time depends on startX, 11000 and then 14000, so the clock never runs
        // backwards between cases.
        for (int ms = 0; ms <= 450; ms += 50)
            Tick(*animator, 3000 + 1000 * c.startX + ms);
        EXPECT_EQ(panel->getX(), c.endX) << c.startX;
    }
}

TEST_F(Layouts, ZeroDurationMovesEndAtTheirFirstTick)
{
    container.setSize(400, 100);
    SmartComponent* panel = Add("slide", 50, 20);
    // The targets are 0.25 of 400 and 0.5 of 100, hence 100,50. With a duration of 0 the elapsed
    // share cannot be a plain division by it.
    auto animator = Make<ComponentAnimator>(
        "component-animator", R"(horizontal="true" fixed-width="true")",
        R"(<smartcomponent title="slide" time-ms="0" nb-step="1" final-pos-x="0.25" final-pos-y="0.5"/>)");
    UseClock(*animator);
    animator->onAllGUILoaded();
    Call<void()>(*animator, "animate");
    // The first tick already puts the item at its target, and the second one stops the timer.
    Tick(*animator, 10);
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(100, 50));
    Tick(*animator, 20);
    EXPECT_FALSE(animator->isTimerRunning());
}

TEST_F(Layouts, AnItemHoldingTheWholeFixedLengthResizesWithoutDividingByZero)
{
    SmartComponent* only = Add("a", 300, 20);
    auto layout = Row(R"(<smartcomponent title="a"/>)", R"(horizontal="true" fixed-width="true")");
    // The item holds all 300 pixels, so the others' share is 0. A ratio taken over that remainder
    // would give infinity or NaN, which the check on mLength would catch.
    only->setSize(120, 20);
    for (const auto& item : layout->GetItems())
        EXPECT_TRUE(std::isfinite(item.mLength));
    // The container keeps its fixed width even though its one item is now narrower.
    EXPECT_EQ(container.getWidth(), 300);
}
