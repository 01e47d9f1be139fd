// The essential keyboard's browsing state machine driven through the hardware output manager.
#include "wrapperlib/tests/HardwareHostFake.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
using namespace WrapperLib;
using hwtest::FakeHost;

// The tests drive one manager over a fake host that offers three presets and reports "Loaded" as
// the current one. They press buttons through the manager or call the browser's Enter methods
// directly, then read the outcome from the state id, the button descriptions and the calls and
// parameter writes the fake has recorded.
class MXE3BrowserTest : public ::testing::Test
{
protected:
    MXE3BrowserTest()
    {
        // The host is filled before the manager is built on it, so the keyboard parameters,
        // controller name and presets are in place for whatever the manager reads while it is
        // constructed.
        host.AddKeyboardParams();
        host.controllerName = kEssentialKeyboard;
        host.current.mId.mName = "Loaded";
        host.browser.names = {"One", "Two", "Three"};
        manager = std::make_unique<OutputHWManager>(&host);
    }

    MXE3Browser& Browser() { return manager->GetEssentialBrowser(); }
    int State() { return Browser().GetCurrentId(); }
    void Press(int button)
    {
        // A press is sent as both edges, so the tests that count recorded calls also prove that
        // the release adds no second action.
        manager->OnScreenButton(button, true);
        manager->OnScreenButton(button, false);
    }
    // The levels last written to the four screen-button LEDs (-1: never).
    std::array<float, 4> Leds()
    {
        // The LED parameters are consecutive from DisplayLED1, one per button. A written value is
        // a quarter of the level, so 0.25 reads as 1 and 0.5 as 2. An LED that has had no write
        // gives -1 * 4 = -4, which cannot be confused with a dark LED at 0.
        std::array<float, 4> levels {};
        for (int i = 0; i < 4; ++i)
            levels[static_cast<size_t>(i)] = host.LastFloat(FakeHost::kInstrumentBase + ReservedIndex::DisplayLED1 +
                                                            i) *
                                             4.0f;
        return levels;
    }

    // Declaration order matters: members are destroyed in reverse, so the manager, which holds
    // timers and a pointer to the host, goes first, then the host, and JUCE shuts down last.
    juce::ScopedJuceInitialiser_GUI juce;
    FakeHost host;
    std::unique_ptr<OutputHWManager> manager;
};

TEST_F(MXE3BrowserTest, ButtonsWalkTheStatesWithTheirLeds)
{
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
    EXPECT_FALSE(Browser().IsEnabled());
    // The first change only enables the machine: no hook runs and no LED goes out.
    manager->SyncWithBrowser();
    EXPECT_TRUE(Browser().IsEnabled());
    EXPECT_EQ(Leds(), (std::array<float, 4> {-4, -4, -4, -4}));

    // Button 0 enters the filters; its second press (back at the root) leaves them.
    Press(0);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingFilters);
    EXPECT_EQ(Leds(), (std::array<float, 4> {1, 1, 1, 1}));
    EXPECT_EQ(Browser().Buttons()[0].type, 2);
    EXPECT_EQ(Browser().Buttons()[1].type, 61);
    // Entering the filters records a step of 0; button 3 then records a step of 1 in the same
    // list.
    EXPECT_EQ(host.browser.filterSteps, std::vector<int>({0}));
    Press(3);
    EXPECT_EQ(host.browser.filterSteps, std::vector<int>({0, 1}));
    Press(0);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
    EXPECT_EQ(host.browser.leftFilterBrowsing, 1);
    // Leaving by back applies no filter.
    EXPECT_TRUE(host.validatedFilters.empty());
    EXPECT_EQ(Browser().Buttons()[0].text, "Types");
    EXPECT_EQ(Browser().Buttons()[1].type, 29);

    // Confirm applies the highlighted filter on the way out.
    Press(0);
    Press(1);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
    EXPECT_EQ(host.validatedFilters, std::vector<int>({0}));

    // Previous and next move the highlight with a delayed load; button 1 toggles the like.
    Press(3);
    EXPECT_EQ(manager->GetDisplayedPreset().mId.mName, "Two");
    // The highlight moves at once while the load waits for this timer. The test checks that the
    // timer is pending and does not let it expire.
    EXPECT_TRUE(manager->isTimerRunning(OutputHWManager::kDelayedLoad));
    Press(1);
    // Button 1 depends on the state: the same press confirmed the filter a few lines above and
    // toggles the like here.
    EXPECT_EQ(host.likeToggles, 1);

    // A liked highlighted preset lights button 1 at level 2; a press lights it at 2 as well.
    host.browser.highlighted.mFavorite = true;
    Browser().Current().Refresh();
    EXPECT_EQ(Browser().Buttons()[1].type, 28);
    EXPECT_EQ(Leds()[1], 2.0f);
}

TEST_F(MXE3BrowserTest, ReleasesAndTheRemovalPrompt)
{
    // A release without a press leaves the state alone; button 0 pressed in this state is what
    // leads to the filters in the walk above.
    manager->OnScreenButton(0, false);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);

    // This uses up the first change, which only enables the machine, so that entering the part
    // editor runs its hooks and sends LEDs.
    manager->SyncWithBrowser();
    Browser().EnterEditingParts();
    EXPECT_EQ(State(), MXE3Browser::kEditingParts);
    Press(3);
    EXPECT_EQ(State(), MXE3Browser::kRemovePart2);
    EXPECT_EQ(Browser().Buttons()[0].text, "No");
    // The prompt lights its two answers, buttons 0 and 1, and turns the other two off.
    EXPECT_EQ(Leds(), (std::array<float, 4> {1, 1, 0, 0}));
    // The encoder neither browses nor loads here.
    EXPECT_TRUE(Browser().Current().OnEncoderTurn(1, 0.0f));
    EXPECT_TRUE(Browser().Current().OnEncoderClick(true));
    Press(1);
    EXPECT_EQ(host.browser.removedParts, std::vector<int>({2}));
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
}

TEST_F(MXE3BrowserTest, BoundarySelectionWrapsAndTheRangeEditToggles)
{
    Browser().EnterEditingParts();
    // Four boundaries, 0 to 3, wrap both ways: 3 + 1 gives 0, 0 - 1 gives 3, and 3 - 6 = -3 gives
    // 1. In C++ -3 % 4 is still -3, so a bare remainder would leave the range on the last turn.
    manager->mEditedBoundary = 3;
    Browser().Current().OnEncoderTurn(1, 0.0f);
    EXPECT_EQ(manager->mEditedBoundary, 0);
    Browser().Current().OnEncoderTurn(-1, 0.0f);
    EXPECT_EQ(manager->mEditedBoundary, 3);
    Browser().Current().OnEncoderTurn(-6, 0.0f);
    EXPECT_EQ(manager->mEditedBoundary, 1);

    EXPECT_TRUE(Browser().Current().OnEncoderClick(true));
    EXPECT_TRUE(manager->mRangeEditMode);
    // The release must keep the mode; if it toggled too, one click would switch range editing on
    // and straight off again.
    EXPECT_TRUE(Browser().Current().OnEncoderClick(false));
    EXPECT_TRUE(manager->mRangeEditMode);
    // With range editing on, a turn goes to the keyboard range. The single recorded step also
    // shows that the three earlier turns moved the selection without touching the range.
    Browser().Current().OnEncoderTurn(2, 0.0f);
    EXPECT_EQ(host.keyboardSteps, std::vector<int>({2}));
}

TEST_F(MXE3BrowserTest, PartEditorModesLightTheirButtons)
{
    manager->SyncWithBrowser();
    Browser().EnterEditingParts();
    Press(2);
    EXPECT_EQ(State(), MXE3Browser::kEditingPart2);
    EXPECT_EQ(Browser().Buttons()[2].text, "Oct");
    // The active mode's button is at level 2 and the other at 1; pressing button 3 swaps them.
    EXPECT_EQ(Leds()[2], 2.0f);
    EXPECT_EQ(Leds()[3], 1.0f);
    Browser().Current().OnEncoderTurn(1, 0.0f);
    // The pairs hold the part and the step: mode 0 turns the encoder into octave steps for part 2,
    // and mode 1 into channel steps for the same part.
    EXPECT_EQ(host.octaveSteps, (std::vector<std::pair<int, int>> {{2, 1}}));
    Press(3);
    EXPECT_EQ(Browser().GetEditMode(), 1);
    EXPECT_EQ(Leds()[2], 1.0f);
    EXPECT_EQ(Leds()[3], 2.0f);
    Browser().Current().OnEncoderTurn(-1, 0.0f);
    EXPECT_EQ(host.channelSteps, (std::vector<std::pair<int, int>> {{2, -1}}));
    // An encoder click is left to the controller's fallback (it loads the preset).
    EXPECT_FALSE(Browser().Current().OnEncoderClick(true));
    Press(0);
    EXPECT_EQ(State(), MXE3Browser::kEditingParts);
    EXPECT_EQ(host.browser.controlledSlots.back(), 0);
}

TEST_F(MXE3BrowserTest, AddingPartKeepsTheHighlightWhenReturning)
{
    // The first call only enables the machine. Going to a controlled part and back makes the
    // second entry a real change, which selects the slot.
    Browser().EnterAddingOrReplacingPart();
    Browser().EnterControllingPart();
    Browser().EnterAddingOrReplacingPart();
    EXPECT_EQ(host.slotSelections.back(), (std::pair<int, int> {0, 0}));
    // The count is taken just before button 1 is pressed, so an extra display sent on the way back
    // to the presets would show.
    const size_t displays = host.Displays().size();
    Press(1);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
    EXPECT_EQ(host.Displays().size(), displays);
    Browser().EnterControllingPart();
    Browser().EnterBrowsingPresets();
    // The callback is called by hand to avoid waiting for the timer. Coming back from a controlled
    // part does send a display, unlike the return from adding a part.
    manager->timerCallback(OutputHWManager::kMessageSet);
    EXPECT_GT(host.Displays().size(), displays);
    // Entering the state the browser is already in is refused and reported as false.
    EXPECT_FALSE(Browser().EnterBrowsingPresets());
}

// The part key's cycle moves the essential keyboard between controlling a part and browsing presets, never
// while a part is being added or replaced, and never on another keyboard.
TEST_F(MXE3BrowserTest, ACycledPartIsFollowedUnlessAPartIsBeingAdded)
{
    struct Case
    {
        const char* controller;
        bool (MXE3Browser::*start)();
        int next;
        int expected;
    };
    const Case cases[] = {
        {kEssentialKeyboard, &MXE3Browser::EnterBrowsingPresets, 1, MXE3Browser::kControllingPart},
        {kEssentialKeyboard, &MXE3Browser::EnterControllingPart, 2, MXE3Browser::kControllingPart},
        {kEssentialKeyboard, &MXE3Browser::EnterControllingPart, 0, MXE3Browser::kBrowsingPresets},
        {kEssentialKeyboard, &MXE3Browser::EnterAddingOrReplacingPart, 1, MXE3Browser::kAddingOrReplacingPart},
        {kEssentialKeyboard, &MXE3Browser::EnterAddingOrReplacingPart, 0, MXE3Browser::kAddingOrReplacingPart},
        {"Marlix mk3", &MXE3Browser::EnterBrowsingPresets, 1, MXE3Browser::kBrowsingPresets},
    };
    for (const Case& c : cases)
    {
        // The cases share one browser, so each is brought to its start state under the essential
        // keyboard, and the controller under test is set just for the call. The start's result is
        // ignored, since it is false when the browser is already there.
        host.controllerName = kEssentialKeyboard;
        (Browser().*c.start)();
        host.controllerName = c.controller;
        manager->FollowCycledPart(c.next);
        EXPECT_EQ(State(), c.expected) << c.controller << " " << c.next;
    }
}

TEST_F(MXE3BrowserTest, RefusedLedStateAndRefreshSendsOnlyChanges)
{
    Browser().EnterBrowsingFilters();
    Browser().EnterBrowsingPresets();
    testkit::LogCapture log("midi info\n");
    // The call is refused as a whole: the text "x" is not taken either, and the button keeps its
    // empty text and LED state 1.
    Browser().SetButton(1, false, "x", 5, 0, 4);
    EXPECT_TRUE(log.Contains("LED state 4 does not exist."));
    EXPECT_EQ(Browser().Buttons()[1].text, "");
    EXPECT_EQ(Browser().Buttons()[1].led, 1);

    // Writes are counted instead of comparing levels, because sending the same level again would
    // leave the last value unchanged.
    auto count = [this](int button) {
        return host.WritesOf(FakeHost::kInstrumentBase + ReservedIndex::DisplayLED1 + button).size();
    };
    const size_t b0 = count(0), b1 = count(1), b2 = count(2), b3 = count(3);
    Browser().Current().Refresh();
    EXPECT_EQ(count(0), b0);
    EXPECT_EQ(count(1), b1);
    EXPECT_EQ(count(2), b2 + 1);
    EXPECT_EQ(count(3), b3 + 1);
    // Nothing has changed since the Refresh above, so the extra writes for buttons 0 and 1 show
    // that Show sends levels even when they are the same.
    Browser().Current().Show();
    EXPECT_EQ(count(0), b0 + 1);
    EXPECT_EQ(count(1), b1 + 1);
}
TEST_F(MXE3BrowserTest, StateChangesInsideHooksEndOnTheLastState)
{
    manager->SyncWithBrowser();
    Press(0);
    ASSERT_EQ(State(), MXE3Browser::kBrowsingFilters);
    // Leaving the filters starts adding a part, whose own leave hook runs inside the first change.
    int nested = 0;
    host.browser.onLeaveFilterBrowsing = [&] {
        ++nested;
        manager->StartAddingOrReplacingPart(1);
    };
    // Confirming leaves the filters, the hook starts adding a part in the middle of that change,
    // and the outer change still ends in browsing presets. One hook run and one applied filter
    // show that the nested change does not repeat the leaving.
    Press(1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(State(), MXE3Browser::kBrowsingPresets);
    // The action text remains from the nested change, while the state and the buttons are those of
    // the outer one.
    EXPECT_EQ(manager->GetPartActionText(), "Adding Part 0");
    EXPECT_EQ(Browser().Buttons()[0].text, "Types");
    EXPECT_EQ(host.validatedFilters, std::vector<int>({0}));
}
} // namespace
