// Tabbed groups: pages and buttons, the all-off page and the previous page, shared components, one-page
// switches, the parameter-bound group and its frozen form, sliding pages with easing, direction and blur,
// resizable bases, a layout following a group, and the description errors.
#include "jucevelmoralib/src/actions/Layout.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"
#include "jucevelmoralib/src/actions/TabbedGroupVariants.h"
#include "jucevelmoralib/src/actions/UIActions.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::BlurableComponent;
using JuceVelmoraLib::ResizableTabbedGroupBase;
using JuceVelmoraLib::SlidingTabbedGroupControlled;
using JuceVelmoraLib::TabbedGroup;
using JuceVelmoraLib::TabbedGroupControlled;
using namespace actiontest;

namespace
{
// A button reduced to its toggle flag. The flag is public so that a test can flip it as a user
// would and read it back without going through the group.
class Tab : public JuceVelmoraLib::ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on) override { mOn = on; }
    bool mOn = false;
};

// Five buttons t0 to t4 and five pages p0 to p4 that any group can be built over. They belong to
// the fixture and not to the group, so a group built later in the same test finds them as the
// earlier one left them.
class Tabs : public ActionFixture
{
protected:
    Tabs()
    {
        root.setBounds(0, 0, 400, 300);
        for (int i = 0; i < 5; ++i)
        {
            tabs.push_back(std::make_unique<Tab>("t" + std::to_string(i)));
            pages.push_back(std::make_unique<BlurableComponent>("p" + std::to_string(i)));
            // The tests calculate with this size: 100 is the distance a slide covers, and the
            // resized base is measured from 100 by 60.
            pages.back()->setBounds(0, 0, 100, 60);
            root.addAndMakeVisible(*tabs.back());
            root.addAndMakeVisible(*pages.back());
            // The context stores plain pointers under the component names; the vectors of the
            // fixture own the objects.
            context.mComponents[tabs.back()->GetNameUtf8()] = tabs.back().get();
            context.mComponents[pages.back()->GetNameUtf8()] = pages.back().get();
        }
        // The tests use these by position: extras[0] is shared, extras[1] is off and extras[2] is
        // base. "plain" is a component that is not a button, needed for an error case.
        for (const char* name : {"shared", "off", "base", "plain"})
        {
            extras.push_back(std::make_unique<SmartComponent>(name));
            root.addAndMakeVisible(*extras.back());
            context.mComponents[name] = extras.back().get();
        }
        // Receives the group's SwitchVisible signal, so "out.Int 2" in the journal means that the
        // group announced page 2.
        AddRecorder("out");
    }
    // Ends the group while the buttons, pages and recorders it works with still exist.
    ~Tabs() override { group.reset(); }

    // Pairs each button with the page of the same number: Controllers(2) joins t0 to p0 and t1 to
    // p1. The count may not exceed the five that exist.
    static std::string Controllers(int count)
    {
        std::string xml;
        for (int i = 0; i < count; ++i)
            xml += "<controller control=\"t" + std::to_string(i) + "\" component=\"p" + std::to_string(i) + "\"/>";
        return xml;
    }

    // Builds the group through the general action factory, so the tag decides which class is
    // created. A second call deletes the earlier group, and the reference returned for it must not
    // be used after that.
    TabbedGroup& Make(const std::string& tag, const std::string& attributes, const std::string& children)
    {
        const auto* element = Parse("<" + tag + " " + attributes + ">" + children + "</" + tag + ">");
        // The new group is created before reset deletes the old one, so for a moment both exist
        // over the same pages.
        group.reset(dynamic_cast<TabbedGroup*>(JuceVelmoraLib::CreateUIAction(element, tag, "g", context, nullptr)));
        EXPECT_NE(group, nullptr);
        // The recorder is connected only after the group has been built, so the page chosen during
        // construction is not in the journal.
        SignalConnector connector(*group, *recorders.front());
        EXPECT_TRUE(connector.Connect("SwitchVisible", "Int"));
        return *group;
    }

    void Click(int i)
    {
        // The button changes its state before the group hears of the click. A click on the active
        // tab therefore reaches the group with that tab already off, which is how a group comes to
        // have no tab on.
        tabs[static_cast<size_t>(i)]->mOn = !tabs[static_cast<size_t>(i)]->mOn;
        group->onSmartComponentClicked(tabs[static_cast<size_t>(i)].get(), SmartComponent::MakeSyntheticMouseEvent());
    }

    // Which of the first count pages show, and which buttons are on.
    std::string Shown(int count) const
    {
        // One letter per page: A is a visible page with its button on, v a visible page with the
        // button off, ! a hidden page with the button on, and - a hidden page with the button off.
        // "A--" is page 0 shown normally.
        std::string text;
        for (int i = 0; i < count; ++i)
            text += pages[static_cast<size_t>(i)]->isVisible() ? (tabs[static_cast<size_t>(i)]->mOn ? 'A' : 'v')
                                                               : (tabs[static_cast<size_t>(i)]->mOn ? '!' : '-');
        return text;
    }

    // Fills the parameter "Page", which sits at index 7, the same index the tests pass to
    // UpdateViewFromModel. The item list is cleared first so that a test can call this again with
    // another count.
    void Parameter(float value, int items)
    {
        generator.mParameters[7].name = "Page";
        generator.mParameters[7].value = value;
        generator.mParameters[7].items.clear();
        for (int i = 0; i < items; ++i)
            generator.mParameters[7].items.push_back("page " + std::to_string(i));
    }

    SmartComponent root {"root"};
    std::vector<std::unique_ptr<Tab>> tabs;
    std::vector<std::unique_ptr<BlurableComponent>> pages;
    std::vector<std::unique_ptr<SmartComponent>> extras;
    std::unique_ptr<TabbedGroup> group;
};
} // namespace

TEST_F(Tabs, ClicksSwitchPagesAndRememberThePreviousOne)
{
    // With all-off-idx 0, page 0 is the one shown when no button is on.
    TabbedGroup& g = Make("tabbed_group", R"(all-off-idx="0")", Controllers(3));
    EXPECT_EQ(Shown(3), "A--");
    Call<void(std::int32_t)>(g, "SetActive", 2);
    EXPECT_EQ(Shown(3), "--A");
    Click(1);
    EXPECT_EQ(Shown(3), "-A-");
    // Page 2 was set through the slot and not by a click, and it still counts as the previous
    // page.
    EXPECT_EQ(g.GetPreviousIndex(), 2);
    // Going back uses up the memory: page 2 returns and the previous index becomes -1, so it does
    // not swing back to 1.
    Call<void()>(g, "SetPrevious");
    EXPECT_EQ(Shown(3), "--A");
    EXPECT_EQ(g.GetPreviousIndex(), -1);
    // Clicking the active tab turns it off: the all-off page, and no other button was on.
    Click(1);
    Click(1);
    EXPECT_EQ(Shown(3), "A--");
    EXPECT_EQ(g.GetPreviousIndex(), 0);
    // One entry for each of the five switches so far, whether they came from a slot, a click or
    // SetPrevious.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string> {"out.Int 2", "out.Int 1", "out.Int 2", "out.Int 1", "out.Int 0"}));
    // A bad index throws inside the slot, which logs it; nothing changes.
    Call<void(std::int32_t)>(g, "SetActive", 9);
    EXPECT_EQ(Shown(3), "A--");
    // Hiding a page takes its button away with it.
    Call<void(std::int32_t)>(g, "HidePage", 0);
    EXPECT_FALSE(tabs[0]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
    Call<void(std::int32_t)>(g, "ShowPage", 0);
    EXPECT_TRUE(pages[0]->isVisible());
    // The group has one such slot per button, named after the button and not after its position.
    Call<void()>(g, "SetActivePage_t2");
    EXPECT_EQ(Shown(3), "--A");
}

TEST_F(Tabs, ASharedComponentStaysVisible)
{
    // A controller can list several components, either separated by commas or by repeating the
    // attribute; both forms are used here.
    Make(
        "tabbed_group", "",
        R"(<controller control="t0" component="p0,shared"/><controller control="t1" component="p1" component="shared"/>)");
    Click(1);
    // "shared" belongs to the page being left and to the page being opened. Hiding the old page
    // must not take it away, and the click back checks the same in the other direction.
    EXPECT_TRUE(extras[0]->isVisible());
    EXPECT_EQ(Shown(2), "-A");
    Click(0);
    EXPECT_TRUE(extras[0]->isVisible());
}

TEST_F(Tabs, OnePageGroupsAreSwitches)
{
    // With a single controller the group has two states: index 0 shows the off component and index
    // 1 shows the page. That is why the slots below end in _1 although there is only one button.
    TabbedGroup& g = Make("tabbed_group", "",
                          R"(<controller control="t0" component="p0" component_off="off"/><default component="off"/>)");
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(extras[1]->isVisible());
    EXPECT_FALSE(tabs[0]->mOn);
    // The page is already hidden, so the group stays in its off state and the off component
    // remains visible.
    Call<void()>(g, "HidePage_1");
    EXPECT_TRUE(extras[1]->isVisible());
    Call<void()>(g, "SetActivePage_1");
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(extras[1]->isVisible());
    EXPECT_TRUE(tabs[0]->mOn);
    // The button was on, so this click turns it off and brings back the off component.
    Click(0);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(extras[1]->isVisible());
}

TEST_F(Tabs, AnIndexOrNoDefaultPageAppliesWhateverTheShowFlagSays)
{
    // Only the default component depends on activation on show; an index always applies.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {R"(set-active-on-show="0")", R"(<default idx="1"/>)", "-A-"},
        {R"(set-active-on-show="0")", R"(<default component="p1"/>)", "A--"},
        {"", R"(<default component="p1"/>)", "-A-"},
    };
    // The rows run over the same pages and buttons, so each new group also has to clear what the
    // row before left visible. Page 1 of the first row must be gone in the second, where page 0
    // stays active because the default component is not applied.
    for (const auto& [attributes, defaults, shown] : cases)
    {
        Make("tabbed_group", attributes, Controllers(3) + defaults);
        EXPECT_EQ(Shown(3), shown) << attributes << defaults;
    }
    // A default component listed on several pages selects the first of them.
    Make("tabbed_group", "",
         R"(<controller control="t0" component="p0"/><controller control="t1" component="p1,shared"/>)"
         R"(<controller control="t2" component="p2,shared"/><default component="shared"/>)");
    // "shared" is listed on pages 1 and 2, and the lower index wins.
    EXPECT_EQ(Shown(3), "-A-");
}

TEST_F(Tabs, AllVisibleHidesEverythingWhenClosingInsteadOfOpening)
{
    TabbedGroup& open = Make("tabbed_group", "", Controllers(3));
    // Shows the pages without touching the toggles, so only t0 stays on and the result reads
    // "Avv".
    Call<void()>(open, "AllVisible");
    EXPECT_EQ(Shown(3), "Avv");
    // This call deletes the group behind "open"; only "closing" is valid from here on.
    TabbedGroup& closing = Make("tabbed_group", R"(close-instead-of-open="1")", Controllers(3));
    Call<void()>(closing, "AllVisible");
    for (int i = 0; i < 3; ++i)
    {
        // The same slot now hides the pages and their buttons as well, including the page that was
        // active.
        EXPECT_FALSE(pages[static_cast<size_t>(i)]->isVisible()) << i;
        EXPECT_FALSE(tabs[static_cast<size_t>(i)]->isVisible()) << i;
    }
}

TEST_F(Tabs, BoundGroupsFollowAndWriteTheirParameter)
{
    // Three items for three pages: 0.0 is page 0, 0.5 page 1 and 1.0 page 2.
    Parameter(0.0f, 3);
    TabbedGroup& g = Make("tabbed_group", R"(no-change-after-init="true")",
                          Controllers(3) + R"(<default idx="2" param="Page"/>)");
    auto& bound = dynamic_cast<TabbedGroupControlled&>(g);
    // The page follows the parameter, whatever the index asked.
    EXPECT_EQ(Shown(3), "A--");
    generator.mParameters[7].value = 0.5f;
    bound.UpdateViewFromModel(7);
    EXPECT_EQ(Shown(3), "-A-");
    // Cleared so that only the entries written by the click are compared.
    generator.mJournal.clear();
    Click(2);
    EXPECT_EQ(Shown(3), "--A");
    // Page 2 is the last of three, so the click writes the top of the range, 1.0. The write is
    // enclosed by begin and end, which the host needs to see one complete gesture.
    EXPECT_FLOAT_EQ(generator.mParameters[7].value, 1.0f);
    EXPECT_EQ(generator.mJournal, (std::vector<std::string> {"begin Page", "set Page 1.0000 notify", "end Page"}));
    // This slot writes the parameter as well as switching the page, like a click does.
    Call<void()>(g, "ActivateParameterIdx_0");
    EXPECT_EQ(Shown(3), "A--");
    EXPECT_FLOAT_EQ(generator.mParameters[7].value, 0.0f);

    // Loaded and frozen: automation leaves the page, a click still switches and writes.
    g.onAllGUILoaded();
    generator.mParameters[7].value = 0.5f;
    bound.UpdateViewFromModel(7);
    EXPECT_EQ(Shown(3), "A--");
    Click(2);
    EXPECT_EQ(Shown(3), "--A");
    EXPECT_FLOAT_EQ(generator.mParameters[7].value, 1.0f);

    EXPECT_EQ(testkit::MessageOf([&] { g.CheckParameter(); }), "<no exception>");
    // The parameter now has one item more than the group has buttons, which CheckParameter must
    // refuse.
    Parameter(0.0f, 4);
    EXPECT_EQ(testkit::MessageOf([&] { g.CheckParameter(); }),
              "There is not as many parameter id as buttons in the tabbed group 'g'. comp: 3 param: 4");
}

TEST_F(Tabs, ABoundGroupOnItsPageIgnoresValuesWithinThatPage)
{
    Parameter(0.0f, 3);
    TabbedGroup& g = Make("tabbed_group", "", Controllers(3) + R"(<default param="Page"/>)");
    auto& bound = dynamic_cast<TabbedGroupControlled&>(g);
    // Drops whatever was recorded so far, so that the journal below holds only the effects of the
    // updates.
    TakeJournal();
    const auto update = [&](float value) {
        generator.mParameters[7].value = value;
        bound.UpdateViewFromModel(7);
    };
    // With three items 0.1 still means page 0, which is already shown, and 0.5 and 0.6 both mean
    // page 1. Three values therefore give one switch and one signal.
    update(0.1f);
    update(0.5f);
    update(0.6f);
    EXPECT_EQ(Shown(3), "-A-");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"out.Int 1"}));
    // A page hidden by other means comes back at the next value, also within the same page.
    Call<void(std::int32_t)>(g, "HidePage", 1);
    // The page is hidden but the toggle of its button is still on, hence the exclamation mark.
    EXPECT_EQ(Shown(3), "-!-");
    update(0.55f);
    EXPECT_EQ(Shown(3), "-A-");
    // Page 0 is made visible behind the group's back. The next value within page 1 hides it again,
    // and the repair is signalled like a switch.
    pages[0]->setVisible(true);
    update(0.5f);
    EXPECT_EQ(Shown(3), "-A-");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"out.Int 1", "out.Int 1"}));
}

TEST_F(Tabs, PagesAlreadyAsAskedAreLeftAlone)
{
    // Notes every request to show or hide the page it listens to, which also reveals requests that
    // would change nothing.
    struct Requests : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Requests() : ISmartComponentListener("requests") {}
        bool onVisibilityChangeRequested(SmartComponent*, bool visible) override
        {
            asked.push_back(visible);
            return true;
        }
        std::vector<bool> asked;
    } requests;
    TabbedGroup& g = Make("tabbed_group", "", Controllers(3));
    pages[2]->AddListener(&requests);
    // Page 2 is hidden all along while the group moves to 1 and back to 0, so it must not receive
    // a single request.
    Call<void(std::int32_t)>(g, "SetActive", 1);
    Call<void(std::int32_t)>(g, "SetActive", 0);
    EXPECT_EQ(Shown(3), "A--");
    EXPECT_TRUE(requests.asked.empty());
    Call<void(std::int32_t)>(g, "SetActive", 2);
    // Asking for the active page again adds no request: the list holds one true for opening page 2
    // and one false for leaving it.
    Call<void(std::int32_t)>(g, "SetActive", 2);
    Call<void(std::int32_t)>(g, "SetActive", 1);
    EXPECT_EQ(Shown(3), "-A-");
    EXPECT_EQ(requests.asked, (std::vector<bool> {true, false}));
    // The listener is a local object and the page outlives it, so it has to be removed before the
    // test ends.
    pages[2]->RemoveListener(&requests);
}

TEST_F(Tabs, StrictParameterNamesAlsoCheckAGroupAgainstItsParameter)
{
    struct Case
    {
        bool strict;
        const char* tag;
        const char* defaults;
        int items;
        const char* message;
    };
    // Without strict names a wrong item count passes when the group is created. With them,
    // creation fails for too many and for too few items, and for the sliding variant too. The last
    // row has no parameter, so there is nothing to compare with.
    const Case cases[] = {
        {false, "tabbed_group", R"(<default param="Page"/>)", 4, "<no exception>"},
        {true, "tabbed_group", R"(<default param="Page"/>)", 3, "<no exception>"},
        {true, "tabbed_group", R"(<default param="Page"/>)", 4,
         "There is not as many parameter id as buttons in the tabbed group 'g'. comp: 3 param: 4"},
        {true, "sliding_tabbed_group", R"(<default param="Page"/>)", 2,
         "There is not as many parameter id as buttons in the tabbed group 'g'. comp: 3 param: 2"},
        {true, "tabbed_group", R"(<default idx="1"/>)", 4, "<no exception>"},
    };
    for (const Case& c : cases)
    {
        Parameter(0.0f, c.items);
        context.mStrictParamIds = c.strict;
        const auto* element = Parse(std::string("<") + c.tag + ">" + Controllers(3) + c.defaults + "</" + c.tag + ">");
        // The lambda deletes a group that was built, since these rows do not hand it to the
        // fixture.
        EXPECT_EQ(
            testkit::MessageOf([&] { delete JuceVelmoraLib::CreateUIAction(element, c.tag, "g", context, nullptr); }),
            c.message)
            << c.tag << " " << c.defaults << " " << c.items;
    }
}

TEST_F(Tabs, SlidingGroupsEaseToTheirPage)
{
    Parameter(0.0f, 3);
    TabbedGroup& g = Make("sliding_tabbed_group", R"(time-ms="500" horizontal-sliding="1")",
                          Controllers(3) + R"(<default param="Page"/>)");
    auto& sliding = dynamic_cast<SlidingTabbedGroupControlled&>(g);
    // 500 ms give 10 frames, so one frame lasts 50 ms, and over a page width of 100 it moves the
    // pages by 10 pixels.
    EXPECT_EQ(sliding.GetFrameCount(), 10);
    EXPECT_EQ(Shown(3), "A--");
    TakeJournal();

    // With three items 0.9 stands for page 2, so the slide runs from page 0 to page 2.
    generator.mParameters[7].value = 0.9f;
    sliding.UpdateViewFromModel(7);
    ASSERT_TRUE(sliding.isTimerRunning());
    // False is the direction in which the new page enters from the right and its x falls towards
    // 0.
    EXPECT_FALSE(sliding.GetDirection());
    std::vector<int> oldX;
    std::vector<int> newX;
    // Nine of the ten frames: the positions are collected first and checked afterwards, while the
    // slide is still under way.
    for (int tick = 1; tick <= 9; ++tick)
    {
        sliding.timerCallback();
        oldX.push_back(pages[0]->getX());
        newX.push_back(pages[2]->getX());
        if (tick == 1)
        {
            // The first frame of a slide to the right is blurred from the distance to 1.
            EXPECT_NEAR(pages[0]->GetBlurAmount(), 0.9f * 0.04f * 100.0f, 1e-3f);
        }
    }
    for (int tick = 1; tick <= 9; ++tick)
    {
        // At tick 3 the new page stands at 100 - 30 = 70 and the old one exactly a page width to
        // its left, at -30. One pixel of tolerance allows for rounding to whole positions.
        EXPECT_NEAR(newX[static_cast<size_t>(tick - 1)], 100 - 10 * tick, 1) << tick;
        EXPECT_EQ(oldX[static_cast<size_t>(tick - 1)], newX[static_cast<size_t>(tick - 1)] - 100) << tick;
    }
    // The switch is announced when the slide arrives and not when it starts.
    EXPECT_TRUE(TakeJournal().empty());
    // The tenth frame ends the slide: the signal is sent, the old page is hidden and its blur is
    // removed.
    sliding.timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Int 2"});
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_EQ(pages[0]->GetBlurMode(), BlurableComponent::NoBlur);
    // The timer needs one more tick to stop.
    sliding.timerCallback();
    EXPECT_FALSE(sliding.isTimerRunning());
    EXPECT_EQ(pages[2]->getPosition(), juce::Point<int>(0, 0));
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_EQ(sliding.GetCurrentIndex(), 2);

    // Asking for the page being slid in changes nothing; a third page restarts from it.
    generator.mParameters[7].value = 0.0f;
    // Starts a slide from page 2 to page 0 and repeats the same value after one frame; the target
    // stays 0.
    sliding.UpdateViewFromModel(7);
    sliding.timerCallback();
    sliding.UpdateViewFromModel(7);
    EXPECT_EQ(sliding.GetTargetIndex(), 0);
    generator.mParameters[7].value = 0.5f;
    // A new target in the middle of a slide makes the page being slid in, 0, the current one, and
    // page 1 the target. Going from 0 to 1 is a move to a higher index, so the direction is false.
    sliding.UpdateViewFromModel(7);
    EXPECT_EQ(sliding.GetCurrentIndex(), 0);
    EXPECT_EQ(sliding.GetTargetIndex(), 1);
    EXPECT_FALSE(sliding.GetDirection());
}

TEST_F(Tabs, CircularOrderTakesTheShortWay)
{
    for (const char* circular : {"1", "0"})
    {
        // With five items 0.9 selects page 4, the last one, so the move to page 0 is the one where
        // both orders differ.
        Parameter(0.9f, 5);
        auto& sliding = dynamic_cast<SlidingTabbedGroupControlled&>(
            Make("sliding_tabbed_group", std::string("time-ms=\"40\" circular-order=\"") + circular + "\"",
                 Controllers(5) + R"(<default param="Page"/>)"));
        EXPECT_EQ(sliding.GetCurrentIndex(), 4);
        generator.mParameters[7].value = 0.0f;
        sliding.UpdateViewFromModel(7);
        // In circular order page 0 comes right after page 4, so the slide goes forward and the
        // direction is false. Without it the way leads back over four pages and the direction is
        // true.
        EXPECT_EQ(sliding.GetDirection(), std::string(circular) == "0") << circular;
        // A slide shorter than two frames still ends on its page.
        for (int tick = 0; tick < 4; ++tick)
            sliding.timerCallback();
        EXPECT_TRUE(pages[0]->isVisible()) << circular;
        EXPECT_FALSE(pages[4]->isVisible()) << circular;
    }
}

TEST_F(Tabs, ResizableGroupsFitTheirBase)
{
    // The position 5, 7 must survive all later resizes; only width and height follow the page.
    extras[2]->setBounds(5, 7, 50, 50);
    pages[1]->setSize(200, 100);
    TabbedGroup& g = Make("resizable_tabbed_group", R"(base-component="base" base-w="10" base-h="20" resize-flags="3")",
                          Controllers(2));
    Click(1);
    // The base gets the page size plus the margins: 200 + 10 by 100 + 20.
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 210, 120));
    // Resizing the active page is enough to resize the base, with no switch involved: 150 + 10 by
    // 40 + 20.
    pages[1]->setSize(150, 40);
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 160, 60));
    Call<void(std::int32_t)>(g, "SetActive", 0);
    // Page 0 still has its initial 100 by 60, so the base becomes 110 by 80.
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 110, 80));

    extras[2]->setBounds(5, 7, 50, 50);
    // With resize-flags 0 the base keeps its size although the page changes.
    Make("resizable_tabbed_group", R"(base-component="base" resize-flags="0")", Controllers(2));
    Click(1);
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 50, 50));

    // One page bound to a two-item parameter: the off component at 0, the page at 1.
    extras[1]->setSize(30, 10);
    pages[0]->setSize(80, 40);
    Parameter(0.0f, 2);
    auto& bound = dynamic_cast<TabbedGroupControlled&>(
        Make("resizable_tabbed_group", R"(base-component="base" base-w="1" base-h="1" resize-flags="3")",
             R"(<controller control="t0" component="p0" component_off="off"/><default param="Page"/>)"));
    bound.UpdateViewFromModel(7);
    // At 0 the base follows the off component, 30 + 1 by 10 + 1; at 1 it follows the page, 80 + 1
    // by 40 + 1.
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 31, 11));
    generator.mParameters[7].value = 1.0f;
    bound.UpdateViewFromModel(7);
    EXPECT_EQ(extras[2]->getBounds(), juce::Rectangle<int>(5, 7, 81, 41));
}

TEST_F(Tabs, ALayoutNamesItsGroup)
{
    Make("tabbed_group", "", Controllers(2));
    // Make does not enter the group among the actions, so the test does it under the name that the
    // layout asks for.
    context.mActions["g"] = group.get();
    context.mComponents["root"] = &root;
    // A recorder is an action of this name but no tabbed group, and the layout reports it as not
    // found.
    AddRecorder("other");
    auto layout = JuceVelmoraLib::Layout::Create(Parse(R"(<layout component="root" tabbed-group="g"/>)"), "l", context);
    layout->onAllGUILoaded();
    EXPECT_EQ(testkit::MessageOf([&] {
                  JuceVelmoraLib::Layout::Create(Parse(R"(<layout component="root" tabbed-group="other"/>)"), "l",
                                                 context);
              }),
              "The layout component other has not been found.");
}

TEST_F(Tabs, DescriptionErrors)
{
    // Each element must fail while it is being created. "plain" is a known component but no
    // button, "nowhere" is unknown, and a default without an index or component counts as index
    // -1.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<tabbed_group bring-to-front="1" close-instead-of-open="1"/>)",
         "Attributes bring-to-front and close-instead-of-open are exclusives"},
        {R"(<tabbed_group><controller control="plain" component="p0"/></tabbed_group>)",
         "Controller (plain) on group g should be a ButtonBase object (button, ibutton)"},
        {R"(<tabbed_group><controller control="t0" component="p0" component_off="off"/><controller control="t1"/></tabbed_group>)",
         "Cannot add another connection when using a tabbed group controlled by one toggle for component g"},
        {R"(<tabbed_group><controller control="t0" component="p0,nowhere"/></tabbed_group>)",
         "[g] Mandatory component nowhere not found."},
        {R"(<tabbed_group>)" + Controllers(2) + R"(<default/></tabbed_group>)",
         "Idx -1 not valid for tabbed button group g"},
        {R"(<sliding_tabbed_group>)" + Controllers(2) + R"(</sliding_tabbed_group>)",
         "SlidingTabbedGroupControlled needs a default child with param. Name:g"},
    };
    for (const auto& [xml, message] : cases)
    {
        const auto* element = Parse(xml);
        // The tag is read from the element itself, with its length, so that each row selects its
        // own group class.
        const std::string tag(element->name(), element->name_size());
        EXPECT_EQ(
            testkit::MessageOf([&] { delete JuceVelmoraLib::CreateUIAction(element, tag, "g", context, nullptr); }),
            message)
            << xml;
    }
    // Pages of more than one component.
    Parameter(0.0f, 2);
    // The second controller has no component at all, and the first has two. Creation accepts this;
    // the count is checked only in onAllGUILoaded.
    const std::string twoComponents = R"(<controller control="t0" component="p0,p1"/><controller control="t1"/>)";
    TabbedGroup& resizable = Make("resizable_tabbed_group", "", twoComponents);
    EXPECT_EQ(testkit::MessageOf([&] { resizable.onAllGUILoaded(); }),
              "ResizableTabbedGroup can only deal with 1 component per controller. Name:g");
    TabbedGroup& sliding = Make("sliding_tabbed_group", "", twoComponents + R"(<default param="Page"/>)");
    EXPECT_EQ(testkit::MessageOf([&] { sliding.onAllGUILoaded(); }),
              "SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:g");
}
