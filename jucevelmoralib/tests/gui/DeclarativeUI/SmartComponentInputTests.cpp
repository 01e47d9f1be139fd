/*
 * Drives SmartComponent with synthetic mouse and key events and compares what its listeners, link
 * launcher and log received. The listeners append short text lines to a journal that several of
 * them can share, so one vector comparison checks which callbacks ran, for whom and in what order.
 * Link tests install a fake launcher through ScopedGuiServices before the component is clicked,
 * and log tests open a LogCapture before the input they examine. Declaration order matters
 * throughout: journals, launchers and services are declared ahead of the objects that refer to
 * them, so they are destroyed later.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::DeclarativeUI::GuiServices;
using JuceVelmoraLib::DeclarativeUI::ISmartComponentListener;
using JuceVelmoraLib::DeclarativeUI::IUrlLauncher;
using JuceVelmoraLib::DeclarativeUI::ScopedGuiServices;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// Records every notification as "<event> <listener>".
class Recorder : public ISmartComponentListener
{
public:
    // The journal is held by reference and must outlive the recorder, because destroying a watched
    // component still writes a "deleted" line. Passing the same vector to several recorders makes
    // the calling order between listeners visible.
    Recorder(std::string name, std::vector<std::string>& journal) : ISmartComponentListener(name), mJournal(journal) {}

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { Note("clicked"); }
    void onMouseDown(SmartComponent*, const juce::MouseEvent&) override { Note("down"); }
    void onMouseUp(SmartComponent*, const juce::MouseEvent&) override { Note("up"); }
    void onMouseEnter(SmartComponent*, const juce::MouseEvent&) override { Note("enter"); }
    void onMouseMove(SmartComponent*, const juce::MouseEvent&) override { Note("move"); }
    void onMouseDrag(SmartComponent*, const juce::MouseEvent&) override { Note("drag"); }
    void onReturnKey(SmartComponent*) override { Note("return"); }
    bool onEscapeKey(SmartComponent*) override
    {
        Note("escape");
        return mClaims;
    }
    bool onArrowKey(SmartComponent*, bool up) override
    {
        Note(up ? "arrow-up" : "arrow-down");
        return mClaims;
    }
    void onComponentBeingDeleted(SmartComponent*) override { Note("deleted"); }

    // Returned by both the escape and the arrow callback. It starts false, so a plain recorder
    // notes the key but leaves it unconsumed.
    bool mClaims = false;

protected:
    void Note(const std::string& what) { mJournal.push_back(what + " " + GetListenerName()); }

private:
    std::vector<std::string>& mJournal;
};

// Stores each address instead of opening it and reports success, so a test can count launches
// without starting a browser.
class FakeLauncher : public IUrlLauncher
{
public:
    bool Launch(const std::string& address) override
    {
        mLaunched.push_back(address);
        return true;
    }
    std::vector<std::string> mLaunched;
};

// The fixed size matters to callers: points such as (5, 5) fall inside it, and the log tests
// expect the text "(w:100,h:20)".
std::unique_ptr<SmartComponent> MakeComponent(const std::string& name = "Knob")
{
    auto component = std::make_unique<SmartComponent>(name);
    component->setBounds(0, 0, 100, 20);
    return component;
}
} // namespace

TEST(SmartComponentListeners, RegistrationIsOneEntryPerListenerAndEitherSideGoingAwayUnregisters)
{
    std::vector<std::string> journal;
    auto a = MakeComponent("a");
    auto b = MakeComponent("b");
    auto c = MakeComponent("c");
    {
        Recorder listener("L", journal);
        for (SmartComponent* component : {a.get(), b.get(), c.get()})
        {
            component->AddListener(&listener);
            component->AddListener(&listener);
        }
        // Each component was given the listener twice, yet the count is 3 and not 6. The click
        // below likewise yields three lines, not six.
        EXPECT_EQ(listener.GetWatchedCount(), 3u);
        gui::Click(*a, {5, 5});
        EXPECT_EQ(journal, (std::vector<std::string> {"down L", "clicked L", "up L"}));
    }
    // The destroyed listener left all three components.
    journal.clear();
    // The recorder died at the end of the inner scope. Had the component kept its pointer, this
    // click would call into a destroyed object.
    gui::Click(*a, {5, 5});
    EXPECT_TRUE(journal.empty());

    // A destroyed component tells its listeners and leaves their watch sets.
    Recorder listener("M", journal);
    b->AddListener(&listener);
    c->AddListener(&listener);
    b.reset();
    EXPECT_EQ(journal, std::vector<std::string> {"deleted M"});
    // The watch count falls from 2 to 1: destroying b removed only its own entry, and c is still
    // watched.
    EXPECT_EQ(listener.GetWatchedCount(), 1u);
    EXPECT_TRUE(listener.IsWatching(c.get()));

    // Removing a listener never added still clears the listener's side.
    Recorder stranger("S", journal);
    // StartWatching fills only the listener's set, so the component has no matching entry.
    // RemoveListener must still take the count from 1 to 0, or the listener would keep a pointer
    // to a component that does not know it.
    stranger.StartWatching(a.get());
    a->RemoveListener(&stranger);
    EXPECT_EQ(stranger.GetWatchedCount(), 0u);
}

// A click handler that removes another listener, and may delete the component: the walk skips the removed
// listener and stops cleanly once the component is gone.
TEST(SmartComponentListeners, AClickHandlerMayRemoveAnotherListenerAndDeleteTheComponent)
{
    class Destroyer : public Recorder
    {
    public:
        using Recorder::Recorder;
        void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent&) override
        {
            Note("clicked");
            // This changes the listener collection while the component is walking it. The removal
            // comes before the reset because c is dangling once the owner has been reset.
            c->RemoveListener(mVictim);
            if (mDelete)
                mOwner->reset();
        }
        ISmartComponentListener* mVictim = nullptr;
        // Points at the test's own unique_ptr rather than at the component, so the reset both
        // destroys the component and leaves a null pointer the test can check.
        std::unique_ptr<SmartComponent>* mOwner = nullptr;
        bool mDelete = false;
    };
    // Members lie at rising addresses, so listeners are called in this order.
    struct Trio
    {
        explicit Trio(std::vector<std::string>& journal)
            : first("first", journal), second("second", journal), third("third", journal)
        {
        }
        Destroyer first;
        Recorder second;
        Recorder third;
    };

    for (const bool deleteComponent : {false, true})
    {
        SCOPED_TRACE(deleteComponent ? "deleting" : "not deleting");
        std::vector<std::string> journal;
        std::unique_ptr<SmartComponent> component = MakeComponent();
        // Declared after the component, so in the non-deleting round the listeners are destroyed
        // first and unregister from a component that still exists.
        Trio trio(journal);
        trio.first.mVictim = &trio.third;
        trio.first.mOwner = &component;
        trio.first.mDelete = deleteComponent;
        for (ISmartComponentListener* l :
             std::initializer_list<ISmartComponentListener*> {&trio.first, &trio.second, &trio.third})
            component->AddListener(l);

        SmartComponent& target = *component;
        // Calling mouseUp directly leaves out the press, so no "down" line appears. In the
        // deleting round target dangles once this returns and must not be used again.
        target.mouseUp(gui::MakeMouseEvent(target, {5, 5}));
        if (deleteComponent)
        {
            EXPECT_EQ(component, nullptr);
            // The third listener was removed before the deletion, so it gets no "deleted" line.
            // The second is told of the deletion but receives neither the click nor the release,
            // as the walk ended with the component.
            EXPECT_EQ(journal, (std::vector<std::string> {"clicked first", "deleted first", "deleted second"}));
            EXPECT_EQ(trio.second.GetWatchedCount(), 0u);
        }
        else
        {
            // With the component alive, the release continues after the click walk, and the
            // removed third listener is absent from both rounds of calls.
            EXPECT_EQ(journal, (std::vector<std::string> {"clicked first", "clicked second", "up first", "up second"}));
            EXPECT_FALSE(component->HasListener(&trio.third));
        }
    }
}

TEST(SmartComponentInput, PressAndReleaseClickOnceAtReleaseUnlessClickingOnMouseDown)
{
    std::vector<std::string> journal;
    Recorder listener("L", journal);
    auto component = MakeComponent();
    component->AddListener(&listener);
    gui::MouseDown(*component, {5, 5});
    EXPECT_EQ(journal, std::vector<std::string> {"down L"});
    gui::MouseUp(*component, {5, 5});
    // By default the click is reported on release, ahead of the "up" notification.
    EXPECT_EQ(journal, (std::vector<std::string> {"down L", "clicked L", "up L"}));

    journal.clear();
    component->SetClickOnMouseDown(true);
    gui::Click(*component, {5, 5});
    // In this mode the click moves to the press and even precedes "down". The release then adds
    // only "up", so there is still a single click.
    EXPECT_EQ(journal, (std::vector<std::string> {"clicked L", "down L", "up L"}));
}

TEST(SmartComponentInput, ADisabledComponentLogsButReachesNoListenerAndOpensNoLink)
{
    testkit::LogCapture log("gui_event info\ngui warning\n");
    FakeLauncher launcher;
    GuiServices services;
    services.mUrlLauncher = &launcher;
    // Installs the fake launcher for this scope. It is declared after the services and launcher it
    // refers to, so it is undone before they are destroyed.
    const ScopedGuiServices scoped(services);

    std::vector<std::string> journal;
    Recorder listener("L", journal);
    auto component = MakeComponent();
    component->AddListener(&listener);
    component->SetUrl("https://example.org");
    // The link is already set, so only the disabled state can keep the click below from launching
    // it.
    component->setEnabled(false);
    gui::Click(*component, {3, 4});
    gui::MouseMove(*component, {3, 4});
    gui::Drag(*component, {3, 4}, {6, 8}, 2);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(launcher.mLaunched.empty());
    // Logging does not depend on being enabled: the line carries the click position (3, 4) and the
    // size from MakeComponent, although no listener heard of the press.
    EXPECT_TRUE(log.Contains("Down Component Knob (x:3,y:4)(w:100,h:20) on component Knob"));

    // Reacting to the mouse while disabled restores the listeners and the link.
    component->mReactToMouseWhenDisabled = true;
    gui::Click(*component, {3, 4});
    EXPECT_EQ(journal, (std::vector<std::string> {"down L", "clicked L", "up L"}));
    EXPECT_EQ(launcher.mLaunched, std::vector<std::string> {"https://example.org"});
}

TEST(SmartComponentInput, TheLogLineNamesPositionSizeAndParent)
{
    testkit::LogCapture log("gui_event info\n");
    SmartComponent parent("Panel");
    parent.setBounds(0, 0, 300, 200);
    auto component = MakeComponent();
    parent.addAndMakeVisible(*component);
    gui::MouseDown(*component, {3, 4});
    // With a parent, its name and size are inserted between the component's size and the closing
    // "on component" part. The disabled test above shows the same line without that section.
    EXPECT_TRUE(log.Contains("Down Component Knob (x:3,y:4)(w:100,h:20) Parent Panel (w:300,h:200) on component Knob"));
    parent.removeChildComponent(component.get());
}

TEST(SmartComponentInput, OnlyWebAndMailLinksReachTheLauncher)
{
    testkit::LogCapture log("gui warning\n");
    FakeLauncher launcher;
    GuiServices services;
    services.mUrlLauncher = &launcher;
    const ScopedGuiServices scoped(services);

    struct Case
    {
        const char* address;
        bool launched;
    };
    // The scheme is matched regardless of case, and a bare mail address is accepted while one
    // written with "mailto:" is refused. The last entry shows that a space refuses an address that
    // otherwise has an accepted scheme.
    const Case cases[] = {
        {"https://example.org", true}, {"HTTP://example.org/a?b=c", true}, {"support@example.org", true},
        {"file:///etc/passwd", false}, {"/usr/bin/xterm", false},          {"javascript:alert(1)", false},
        {"mailto:x@y", false},         {"ftp://example.org", false},       {"https://example.org/a b", false},
    };
    for (const Case& c : cases)
    {
        // One launcher serves the whole table, so it is emptied first and the size checked below
        // counts this case alone.
        launcher.mLaunched.clear();
        auto component = MakeComponent();
        component->SetUrl(c.address);
        gui::Click(*component, {5, 5});
        EXPECT_EQ(launcher.mLaunched.size(), c.launched ? 1u : 0u) << c.address;
    }
    // A refused link is not dropped silently; its address appears in the captured warnings.
    EXPECT_TRUE(log.Contains("file:///etc/passwd"));
}

TEST(SmartComponentInput, ReturnClicksFromTheKeyboardWithHoverForcedOrGoesToTheListeners)
{
    std::vector<std::string> journal;

    class HoverProbe : public Recorder
    {
    public:
        using Recorder::Recorder;
        void onMouseUp(SmartComponent* c, const juce::MouseEvent&) override
        {
            // The hover state is sampled inside the callback because it lasts only for the
            // simulated click; by the time PressKey returns it is false again.
            Note(c->IsHovered() ? "up-hovered" : "up");
        }
    };
    HoverProbe listener("L", journal);
    auto component = MakeComponent();
    component->AddListener(&listener);
    EXPECT_TRUE(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_EQ(journal, (std::vector<std::string> {"down L", "clicked L", "up-hovered L"}));
    EXPECT_FALSE(component->IsHovered());

    journal.clear();
    component->SetReturnKeyClicks(false);
    // With clicking turned off, listeners get onReturnKey instead. That callback returns nothing,
    // so it cannot claim the key, and the press is reported as unconsumed.
    EXPECT_FALSE(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_EQ(journal, std::vector<std::string> {"return L"});

    // The accessibility press sends Return.
    journal.clear();
    component->SetReturnKeyClicks(true);
    auto handler = component->createAccessibilityHandler();
    ASSERT_NE(handler->getActions().invoke(juce::AccessibilityActionType::press), false);
    // Three lines mean the press ran the same down, clicked, up sequence as the Return key above.
    EXPECT_EQ(journal.size(), 3u);
}

TEST(SmartComponentInput, EscapeAndArrowsAskEveryListenerAndAnyClaimConsumes)
{
    std::vector<std::string> journal;
    Recorder a("a", journal);
    Recorder b("b", journal);
    auto component = MakeComponent();
    component->AddListener(&a);
    component->AddListener(&b);
    EXPECT_FALSE(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::escapeKey)));
    EXPECT_EQ(journal.size(), 2u);
    // Only the listener called last claims it: both are still asked.
    Recorder& last = (&a < &b) ? b : a;
    last.mClaims = true;
    journal.clear();
    EXPECT_TRUE(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::escapeKey)));
    EXPECT_EQ(journal.size(), 2u);
    journal.clear();
    EXPECT_TRUE(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(journal.size(), 2u);
    // Even with a listener willing to claim, an ordinary letter is not consumed.
    EXPECT_FALSE(gui::PressKey(*component, gui::MakeKey('a')));
}

TEST(SmartComponentInput, AnExceptionFromAListenerIsLoggedAndStaysInsideTheCallback)
{
    testkit::LogCapture log("gui error\n");
    // Throws a different exception type from a mouse callback and from a key callback, so both
    // entry points are tested.
    class Thrower : public ISmartComponentListener
    {
    public:
        Thrower() : ISmartComponentListener("thrower") {}
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override
        {
            throw std::runtime_error("listener failed");
        }
        bool onEscapeKey(SmartComponent*) override { throw std::logic_error("no escape"); }
    };
    Thrower thrower;
    auto component = MakeComponent();
    component->AddListener(&thrower);
    EXPECT_NO_THROW(gui::Click(*component, {5, 5}));
    EXPECT_NO_THROW(gui::PressKey(*component, gui::MakeKey(juce::KeyPress::escapeKey)));
    // The entry names the component's own method, the component and the exception's text, which
    // ties a failure to the input that caused it.
    EXPECT_TRUE(log.Contains("mouseUp of component Knob: listener failed"));
    EXPECT_TRUE(log.Contains("keyPressed of component Knob: no escape"));
}
