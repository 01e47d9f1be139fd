// The screen-tree nodes: paced display, visibility, event dispatch, the browser's display writes and history,
// buttons and tab groups.
#include "wrapperlib/tests/HardwareHostFake.h"

#include "testkit/LogCapture.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3SysexButton.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/Controllers/SysexTabGroup.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
using namespace WrapperLib;
using hwtest::FakeHost;

// Sends its name as its message.
class Probe : public SysexComponent
{
public:
    using SysexComponent::SysexComponent;
    void DisplayImpl() override
    {
        ++sends;
        Send(SysexBytes(mName.begin(), mName.end()));
    }
    // Counts the event even when it is refused, so a test can tell an event that was not consumed
    // from one that never arrived.
    bool HandleEvent(const HardwareEvent* event) override
    {
        ++events;
        return event != nullptr && event->kind == HardwareEvent::kButton && consume;
    }
    int sends = 0;
    int events = 0;
    bool consume = false;
};

// A browser with four states that records the callbacks it gets, so tests can check their order
// and arguments.
class TestBrowser : public MidiControllerBrowser
{
public:
    using MidiControllerBrowser::MidiControllerBrowser;
    State GetState() override { return mState; }
    // The new state is stored before OnStateChanged runs, so code called from there already sees
    // it through GetState, while the old one travels as an argument.
    void SetState(State state, bool back) override
    {
        const State old = mState;
        mState = state;
        OnStateChanged(old, state, back);
    }
    size_t GetStateCount() override { return 4; }
    void OnSelectionMoved(bool flag) override { moved.push_back(flag); }
    void OnLeaveState(State oldState, State newState, bool) override { leaves.push_back({oldState, newState}); }
    State mState = 0;
    std::vector<bool> moved;
    std::vector<std::pair<State, State>> leaves;
};

class SysexTreeTest : public ::testing::Test
{
protected:
    // The parameters are added to the host before the manager is built on it.
    SysexTreeTest()
    {
        host.AddKeyboardParams();
        manager = std::make_unique<OutputHWManager>(&host);
        top = std::make_unique<SysexComponent>("top");
    }

    // The parent owns the new component. The returned pointer is borrowed and dies with the
    // parent, or with top at the latest.
    template <class T, class... Args>
    T* Add(SysexComponent* parent, Args&&... args)
    {
        auto* made = static_cast<T*>(parent->AddChild(std::make_unique<T>(std::forward<Args>(args)...)));
        return made;
    }

    // Marks the deepest children first and the component itself last. Components added later are
    // not covered and need their own call.
    static void Ready(SysexComponent* component)
    {
        for (const auto& child : component->GetChildren())
            Ready(child.get());
        component->SetReady();
    }

    ParamId DisplayId() const { return FakeHost::kInternalBase + ReservedInternalIndex::HardwareDisplay; }

    // Members are destroyed in reverse order: the tree goes first, then the manager and the host
    // it uses, and JUCE last, since the components own timers.
    juce::ScopedJuceInitialiser_GUI juce;
    FakeHost host;
    std::unique_ptr<OutputHWManager> manager;
    std::unique_ptr<SysexComponent> top;
};

TEST_F(SysexTreeTest, DisplayIsPacedByTheRefreshWindow)
{
    Probe* probe = Add<Probe>(top.get(), "probe");
    Ready(probe);
    // With no window open the first display is sent at once and opens one of 66 ms.
    probe->Display(true);
    EXPECT_EQ(probe->sends, 1);
    EXPECT_TRUE(probe->isTimerRunning(SysexComponent::kRefreshTimer));
    EXPECT_EQ(probe->getTimerInterval(SysexComponent::kRefreshTimer), 66);
    // Three requests inside the window are merged: nothing goes out now, and the timer later sends
    // one message, which makes 2 in total and not 4.
    for (int i = 0; i < 3; ++i)
        probe->Display(true);
    EXPECT_EQ(probe->sends, 1);
    // A callback for another timer id must not release the waiting display. Callbacks are called
    // by hand here, so the test depends on neither real time nor a message loop.
    probe->timerCallback(1);
    EXPECT_EQ(probe->sends, 1);
    probe->timerCallback(SysexComponent::kRefreshTimer);
    EXPECT_EQ(probe->sends, 2);
    EXPECT_FALSE(probe->isTimerRunning(SysexComponent::kRefreshTimer));
    // The late send did not open a new window, so this display goes out directly.
    probe->Display(true);
    EXPECT_EQ(probe->sends, 3);

    // Show on request: nothing, children included, until asked; then one send without the timer.
    Probe* popup = Add<Probe>(top.get(), "popup");
    Probe* inner = Add<Probe>(popup, "inner");
    Ready(popup);
    popup->mShowOnRequest = true;
    popup->Display(true);
    EXPECT_EQ(popup->sends + inner->sends, 0);
    // The request is used up by one display: the flag is false afterwards, and a further display
    // would need a new request.
    popup->mShowRequested = true;
    popup->Display(true);
    EXPECT_EQ(popup->sends, 1);
    EXPECT_EQ(inner->sends, 1);
    EXPECT_FALSE(popup->mShowRequested);
    EXPECT_FALSE(popup->isTimerRunning(SysexComponent::kRefreshTimer));

    // A component that is not ready sends nothing but still displays its children.
    Probe* idle = Add<Probe>(top.get(), "idle");
    Probe* child = Add<Probe>(idle, "child");
    // Only the child is marked ready; its parent stays as built.
    child->SetReady();
    idle->Display(true);
    EXPECT_EQ(idle->sends, 0);
    EXPECT_EQ(child->sends, 1);
}

TEST_F(SysexTreeTest, HiddenSubtreesSendNothingAndTakeNoEvents)
{
    Probe* parent = Add<Probe>(top.get(), "parent");
    Probe* child = Add<Probe>(parent, "child");
    Ready(parent);
    std::vector<std::string> order;
    // Both probes write into one list, so the order between parent and child can be checked as
    // well as the order of the two signals.
    for (Probe* p : {parent, child})
    {
        p->mVisibilityChanged.connect([&order, p](int32_t v) { order.push_back(p->mName + std::to_string(v)); });
        p->mHidden.connect([&order, p] { order.push_back(p->mName + " hidden"); });
    }
    // GetSlot fills the entry with a std::function inside a std::any. The cast must name the exact
    // signature: for another one the pointer form of any_cast gives null, and the call would go
    // through it.
    DUI::SignalSlotEntry hide;
    ASSERT_TRUE(parent->GetSlot("ShowComponent", hide));
    (*std::any_cast<std::function<void(int32_t)>>(&hide.mHolder))(0);
    // The parent reports first and the child follows, each with its new visibility before the
    // hidden signal. The child was not hidden itself; it reports because its parent was.
    EXPECT_EQ(order, (std::vector<std::string> {"parent0", "parent hidden", "child0", "child hidden"}));
    EXPECT_EQ(parent->sends + child->sends, 0);

    // The same visibility again emits nothing.
    order.clear();
    parent->SetVisible(false);
    EXPECT_TRUE(order.empty());

    HardwareEvent press;
    press.kind = HardwareEvent::kButton;
    // The child is willing to consume the press, so the false result below comes from the hidden
    // parent alone.
    child->consume = true;
    EXPECT_FALSE(top->DispatchEvent(&press));
    EXPECT_EQ(parent->events + child->events, 0);
    parent->SetVisible(true);
    // The parent sees the press but does not consume it. The true result comes from the child.
    EXPECT_TRUE(top->DispatchEvent(&press));
    EXPECT_EQ(parent->events, 1);
    EXPECT_EQ(child->events, 1);

    // An empty colour clears without a display; a malformed one throws.
    const int before = child->sends;
    child->mHasColour = true;
    child->SetColor("");
    EXPECT_FALSE(child->mHasColour);
    EXPECT_EQ(child->sends, before);
    EXPECT_THROW(child->SetColor("not a colour"), std::exception);
}

TEST_F(SysexTreeTest, BrowserWritesTheDisplayParameterAndKeepsItsHistory)
{
    // The four bytes of the default value set the length of a display write: "screen-long-name"
    // arrives as "scre".
    host.Descriptor(DisplayId()).mDefaultValue = ParamValue("\0\0\0\0", 4);
    auto* browser = Add<TestBrowser>(top.get(), "browser", manager.get());
    // Building the browser with the manager is enough to make it the root; no further call
    // registers it.
    EXPECT_EQ(manager->GetRoot(), browser);
    Probe* screen = Add<Probe>(browser, "screen-long-name");
    Ready(browser);
    screen->Display(true);
    ASSERT_EQ(host.Displays().size(), 1u);
    EXPECT_EQ(host.Displays()[0], "scre");

    // A soft connect is the browser's: selection moved, then the subtree redisplayed.
    HardwareEvent connect;
    connect.kind = HardwareEvent::kSoftConnect;
    // Closes the window opened by the display above. Nothing was waiting, so nothing is sent, but
    // without this step the redisplay on connect would be held back and sends would stay at 1.
    screen->timerCallback(SysexComponent::kRefreshTimer);
    EXPECT_TRUE(manager->DispatchToRoot(connect));
    EXPECT_EQ(browser->moved, std::vector<bool>({true}));
    EXPECT_EQ(screen->sends, 2);

    DUI::SignalSlotEntry change;
    ASSERT_TRUE(browser->GetSlot("ChangeState", change));
    auto& changeState = *std::any_cast<std::function<void(int32_t)>>(&change.mHolder);
    std::vector<int32_t> announced;
    browser->mStateChanged.connect([&](int32_t s) { announced.push_back(s); });
    // Each change pushes the state it leaves: 0 to 2 stores 0, then 2 to 3 stores 2. Undo takes
    // the 2 off again and goes there without storing 3, which leaves only 0.
    changeState(2);
    changeState(3);
    EXPECT_EQ(browser->GetStateHistory(), (std::deque<int64_t> {0, 2}));
    EXPECT_TRUE(browser->UndoState());
    EXPECT_EQ(browser->GetState(), 2);
    EXPECT_EQ(browser->GetStateHistory(), (std::deque<int64_t> {0}));
    // Going to state 0 empties the history instead of adding the 2 that is left, so there is
    // nothing to return to from there.
    changeState(0);
    EXPECT_TRUE(browser->GetStateHistory().empty());
    // Undo is announced like an ordinary change, which is the second 2 in the list.
    EXPECT_EQ(announced, (std::vector<int32_t> {2, 3, 2, 0}));
    EXPECT_EQ(browser->leaves.back(), (std::pair<int64_t, int64_t> {2, 0}));

    // Back in state 0 while not browsing, undo switches soft connect off.
    const ParamId soft = FakeHost::kInternalBase + ReservedInternalIndex::HardwareSendSoftConnect;
    // Undo still reports true with an empty history, because here it acts on the soft connect
    // parameter instead of the state.
    EXPECT_TRUE(browser->UndoState());
    EXPECT_EQ(host.LastFloat(soft), 0.0f);

    // Without a browser controller the slots that need it raise the missing-browser error.
    host.hasBrowser = false;
    EXPECT_THROW(browser->UpdateAddPartButtonText(), std::runtime_error);

    // The tree's root goes with the browser.
    top.reset();
    EXPECT_EQ(manager->GetRoot(), nullptr);
}

TEST_F(SysexTreeTest, ScreensNeedTheBrowser)
{
    // Overrides the content update with an empty body, so the class can be instantiated and the
    // test is about construction alone.
    struct Screen : SysexScreen
    {
        using SysexScreen::SysexScreen;
        void UpdateScreenContent(bool) override {}
    };
    try
    {
        // The manager is there but no browser was added to the tree, so the constructor has to
        // throw.
        Screen screen("early", manager.get());
        FAIL() << "a screen without a browser was built";
    }
    catch (const std::exception& e)
    {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("[SYXML] Controller browser not initialized ", 0), 0u);
    }
}

TEST_F(SysexTreeTest, ButtonsToggleOnReleaseLongPressAndPulse)
{
    auto* button = Add<SysexButton>(top.get(), "b", std::optional<uint64_t>(2));
    Ready(button);
    std::vector<std::string> seen;
    button->mToggleStatus.connect([&](int32_t v) { seen.push_back("status" + std::to_string(v)); });
    button->mToggleOn.connect([&] { seen.push_back("on"); });
    button->mToggleOff.connect([&] { seen.push_back("off"); });
    button->mButtonPressed.connect([&](int32_t v) { seen.push_back("pressed" + std::to_string(v)); });
    button->mButtonLongPressed.connect([&] { seen.push_back("long"); });

    HardwareEvent event;
    event.kind = HardwareEvent::kButton;
    // The button was made with index 2. An event for index 1 is refused, and the list checked
    // below shows no signal from it.
    event.buttonIndex = 1;
    EXPECT_FALSE(button->HandleEvent(&event));
    event.buttonIndex = 2;
    event.pressed = 1;
    // The press only reports itself and starts the long press timer; the toggle waits for the
    // release.
    EXPECT_TRUE(button->HandleEvent(&event));
    EXPECT_TRUE(button->isTimerRunning(SysexButton::kLongPressTimer));
    event.pressed = 0;
    button->HandleEvent(&event);
    // On release the new status and the on signal come before "pressed0", so a listener to the
    // release finds the button already switched.
    EXPECT_EQ(seen, (std::vector<std::string> {"pressed1", "status1", "on", "pressed0"}));
    EXPECT_TRUE(button->IsOn());

    // Held 500 ms with action on long press: the release does not toggle.
    seen.clear();
    button->mActionOnLongPress = true;
    event.pressed = 1;
    button->HandleEvent(&event);
    // Stands in for holding the button. The release that follows reports "pressed0" alone and the
    // button stays on from the step before.
    button->timerCallback(SysexButton::kLongPressTimer);
    event.pressed = 0;
    button->HandleEvent(&event);
    EXPECT_EQ(seen, (std::vector<std::string> {"pressed1", "long", "pressed0"}));
    EXPECT_TRUE(button->IsOn());

    // A monostable release pulses on then off.
    seen.clear();
    // Turns the button off without a signal: the list checked below starts with the pulse.
    button->SetState(false, false);
    button->mMonostable = true;
    // The event still holds a release, and no press came before it. No long press fired either, so
    // the release acts although action on long press is still set.
    button->HandleEvent(&event);
    EXPECT_EQ(seen, (std::vector<std::string> {"status1", "on", "status0", "off", "pressed0"}));
    EXPECT_FALSE(button->IsOn());

    // Without an index only "Press" moves it.
    auto* loose = Add<SysexButton>(top.get(), "loose", std::nullopt);
    Ready(loose);
    // Index 0 is a real button position, so a button without an index must not be taken for number
    // 0.
    event.buttonIndex = 0;
    EXPECT_FALSE(loose->HandleEvent(&event));
}

TEST_F(SysexTreeTest, MX3ButtonsSendTheirLookAndClearWhenHidden)
{
    auto* browser = Add<TestBrowser>(top.get(), "browser", manager.get());
    auto* plain = Add<MX3SysexButton>(browser, "plain", std::optional<uint64_t>(0));
    auto* iconic = Add<MX3SysexButton>(browser, "iconic", std::optional<uint64_t>(1));
    plain->mText = "Load";
    iconic->mIcon = MX3Format::IconFromName("validate");
    // Clearing the hardware on hide is wired up here through the signal; the last check of this
    // test depends on this connection.
    plain->mHidden.connect([plain] { plain->ClearHardwareButton(); });
    Ready(browser);
    ASSERT_TRUE(iconic->mIcon.has_value());

    struct Row
    {
        MX3SysexButton* button;
        uint8_t style;
        bool on;
        uint8_t mode;
    };
    // In plain style the text button keeps mode 1 whether on or off, while the one with an icon
    // goes from 10 to 12. With style kOn the mode also depends on the icon: 3 without, 11 with
    // one, even though that row has the button off.
    const Row rows[] = {{plain, MX3SysexButton::kPlain, false, 1},   {plain, MX3SysexButton::kPlain, true, 1},
                        {iconic, MX3SysexButton::kPlain, false, 10}, {iconic, MX3SysexButton::kPlain, true, 12},
                        {plain, MX3SysexButton::kFolded, true, 6},   {plain, MX3SysexButton::kActiveTab, false, 5},
                        {iconic, MX3SysexButton::kOn, false, 11},    {plain, MX3SysexButton::kOn, true, 3}};
    for (const Row& row : rows)
    {
        // Both fields are set directly, so no toggle signal runs and the rows do not depend on
        // each other.
        row.button->mStyle = row.style;
        row.button->mOn = row.on;
        EXPECT_EQ(row.button->DisplayMode(), row.mode) << row.button->mName << int(row.style) << row.on;
    }

    // The last row of the table left this button on and in another style; both are put back so
    // that mode 1 is expected.
    plain->mStyle = MX3SysexButton::kPlain;
    plain->mOn = false;
    plain->Display(true);
    ASSERT_FALSE(host.Displays().empty());
    // The expected bytes come from the same formatter, so this checks which values the button
    // passes on: index 0, mode 1 and its text, with no icon.
    const MX3Format::Bytes look = MX3Format::MakeButtonMessage(0, 1, "Load", "", std::nullopt, std::nullopt);
    EXPECT_EQ(host.Displays().back(), std::string(look.begin(), look.end()));
    const size_t before = host.Displays().size();
    plain->SetVisible(false);
    // Exactly one message may follow the hide, the one that clears the button. A second one would
    // mean the hidden button sent its look again.
    ASSERT_EQ(host.Displays().size(), before + 1);
    const MX3Format::Bytes cleared = MX3Format::Message(1).Set(0, static_cast<uint8_t>(0)).Serialize();
    EXPECT_EQ(host.Displays().back(), std::string(cleared.begin(), cleared.end()));
}

TEST_F(SysexTreeTest, TabGroupsSwitchTheirComponents)
{
    SysexShared context(manager.get(), &host, top.get());
    auto* tabA = Add<SysexButton>(top.get(), "tabA", std::optional<uint64_t>(0));
    auto* tabB = Add<SysexButton>(top.get(), "tabB", std::optional<uint64_t>(1));
    Probe* pageA = Add<Probe>(top.get(), "pageA");
    Probe* pageB = Add<Probe>(top.get(), "pageB");
    Probe* shared = Add<Probe>(top.get(), "shared");
    for (SysexComponent* c : std::initializer_list<SysexComponent*> {tabA, tabB, pageA, pageB, shared})
    {
        Ready(c);
        // The tab group finds its buttons and pages by name in this context, so they are
        // registered before the XML is read.
        context.AddComponent(c);
    }
    testkit::LogCapture log("controllers debug\n");
    const std::string xml = R"(<tab_group title="tabs"><controller control="tabA" title="First">
        <component name="pageA"/><component name="shared"/></controller>
        <controller control="tabB"><component name="pageB"/><component name="shared"/></controller>
        <bogus/></tab_group>)";
    // rapidxml parses in place: it changes this buffer, and the nodes point into it. The copy
    // therefore has to live as long as the document.
    std::string text = xml;
    rapidxml::xml_document<char> doc;
    doc.parse<0>(text.data());
    SysexTabGroup group("tabs");
    group.SetAttributes(doc.first_node(), context);
    EXPECT_TRUE(log.Contains(": Unknown tag bogus in tab_group tabs"));
    // The first tab is selected only now, when the tree is complete. The shared page starts hidden
    // although the first tab lists it too.
    group.OnTreeBuilt(context);
    EXPECT_EQ(group.GetCurrentIndex(), 0u);
    EXPECT_TRUE(tabA->IsOn());
    EXPECT_FALSE(pageB->mVisible);
    EXPECT_FALSE(shared->mVisible);

    // A release on the other tab switches; the shared page stays as it is on a normal switch.
    shared->SetVisible(true);
    HardwareEvent event;
    event.kind = HardwareEvent::kButton;
    event.buttonIndex = 1;
    // Only the button gets the event. The group follows through the button's signals, turns the
    // other tab off and swaps the pages.
    tabB->HandleEvent(&event);
    EXPECT_EQ(group.GetCurrentIndex(), 1u);
    EXPECT_FALSE(tabA->IsOn());
    EXPECT_TRUE(tabB->IsOn());
    EXPECT_FALSE(pageA->mVisible);
    EXPECT_TRUE(pageB->mVisible);
    EXPECT_TRUE(shared->mVisible);

    // Pressing the selected tab keeps it on (no all-off state).
    tabB->HandleEvent(&event);
    EXPECT_TRUE(tabB->IsOn());
    EXPECT_EQ(group.GetCurrentIndex(), 1u);

    // Out of range is logged; "Next" from the last stays.
    group.SetState(2, false, true);
    EXPECT_TRUE(log.Contains("tabs - Trying to set a state that doesn't exists : 2"));
    EXPECT_EQ(group.GetCurrentIndex(), 1u);
    DUI::SignalSlotEntry entry;
    // The slot name carries the controller's title, here "First" from the XML. This slot takes no
    // argument, so the cast names another signature than the visibility slots do.
    ASSERT_TRUE(group.GetSlot("SetActive_First", entry));
    (*std::any_cast<std::function<void()>>(&entry.mHolder))();
    EXPECT_EQ(group.GetCurrentIndex(), 0u);
}
} // namespace
