// Top-level panels and windows built from small descriptions: the transparent panel, centring, Escape and
// panel clicks, the focus handed back after hiding, reference placement and the window's title bar.
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/windows/Window.h"

#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using JuceVelmoraLib::ATopLevelComponent;
using JuceVelmoraLib::AWindow;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Builds popups and windows inside a 400 by 300 root, opens them and checks where they land, what
// closes them and who gets the keyboard focus afterwards. Every popup has a transparent panel that
// normally lies over its parent while it is shown and catches clicks beside the popup. Most
// descriptions start with visible="0" so that Show is the first opening. Tests about focus or
// being on screen call OnDesktop after the build, because a root without a window can't hold
// focus.
struct TopLevelGui : testkit::gui::GuiFromXml
{
    TopLevelGui() : GuiFromXml(400, 300) {}

    bool BuildWith(const std::string& components)
    {
        return Build("<gui><components>" + components + "</components></gui>");
    }

    // The defaults fit the usual case of one popup titled "top". Other types and titles are given
    // explicitly, and a component of another type counts as not found.
    template <class T = ATopLevelComponent>
    T& Get(const std::string& name = "top")
    {
        auto* found = dynamic_cast<T*>(mBuilder.FindComponent(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Puts the root in a window of its own so that focus can move.
    void OnDesktop()
    {
        mWindow = std::make_unique<testkit::gui::FocusWindow>(mRoot);
        // In a void helper this ends only OnDesktop; the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(mRoot.isShowing());
    }

    // The window was made around mRoot, so it goes while the root still exists.
    ~TopLevelGui() { mWindow.reset(); }

    std::unique_ptr<testkit::gui::FocusWindow> mWindow;
};

constexpr const char* kPlainTop = R"(<toplevel title="top" x="0" y="0" w="100" h="50" visible="0"/>)";
constexpr const char* kFocusTarget = R"(<smartcomponent title="field" x="0" y="0" w="40" h="20"/>)";
} // namespace

// Without attributes the popup is only centred: it lets every tested key through, and a click on
// its panel leaves it open. The panel is a child of the root like the popup itself, not a child of
// the popup.
TEST(TopLevelComponentTests, PlainPanelIsCentredTransparentAndIgnoresEscapeAndClicks)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(kPlainTop)) << gui.mBuilder.GetLastError();
    auto& top = gui.Get();
    EXPECT_EQ(top.GetFlags(), ATopLevelComponent::CenterOnOpening);
    SmartComponent& panel = top.GetTransparentPanel();
    EXPECT_EQ(panel.getParentComponent(), &gui.mRoot);
    EXPECT_EQ(panel.GetNameUtf8(), "top_TransparentPanel");
    EXPECT_FALSE(panel.isVisible());

    top.Show();
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(panel.isVisible());
    // Centred in 400 by 300: x = (400 - 100) / 2 = 150 and y = (300 - 50) / 2 = 125.
    EXPECT_EQ(top.getBounds(), juce::Rectangle<int>(150, 125, 100, 50));
    EXPECT_EQ(panel.getBounds(), gui.mRoot.getLocalBounds());
    // Alpha is zero, so the panel catches the mouse without drawing anything.
    EXPECT_EQ(panel.Background().GetColour().getARGB(), 0x00FFFFFFu);

    EXPECT_FALSE(testkit::gui::PressKey(top, juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(testkit::gui::PressKey(top, testkit::gui::MakeKey('q', {}, 'q')));
    // This point is beside the popup, which spans 150 to 250 across and 125 to 175 down.
    testkit::gui::Click(panel, {300.0f, 20.0f});
    EXPECT_TRUE(top.isVisible());

    // The parent grows: still centred, the panel still covers it.
    gui.mRoot.setSize(600, 400);
    gui.mRoot.LayoutChildren();
    top.UpdatePosition();
    // The size is read back rather than taken as 100 by 50, so the check is about the centre (300,
    // 200) alone.
    EXPECT_EQ(top.getPosition(), juce::Point<int>(300 - top.getWidth() / 2, 200 - top.getHeight() / 2));
    EXPECT_EQ(panel.getBounds(), gui.mRoot.getLocalBounds());
}

// Escape closes only without modifiers; with Ctrl or Shift it is passed on. "capture-all-keys"
// swallows a key but doesn't close. Darkening the parent does not make it clickable to close.
// keyHandled has no meaning in the click cases.
TEST(TopLevelComponentTests, EscapeAndPanelClicksCloseAsTheAttributesSay)
{
    struct Case
    {
        const char* attributes;
        juce::KeyPress key;
        bool click;
        bool closed;
        bool keyHandled;
    };
    const Case cases[] = {
        {R"(close-on-escape="1")", juce::KeyPress(juce::KeyPress::escapeKey), false, true, true},
        {R"(close-on-escape="1")", juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0),
         false, false, false},
        {R"(close-on-escape="1")", juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
         false, false, false},
        {R"(capture-all-keys="true")", testkit::gui::MakeKey('q', {}, 'q'), false, false, true},
        {R"(close-on-click="1")", {}, true, true, false},
        {R"(close-on-click="0" darkening-parent="1")", {}, true, false, false},
    };
    for (const Case& c : cases)
    {
        TopLevelGui gui;
        ASSERT_TRUE(gui.BuildWith(std::string(R"(<toplevel title="top" x="0" y="0" w="100" h="50" visible="0" )") +
                                  c.attributes + "/>"))
            << gui.mBuilder.GetLastError();
        auto& top = gui.Get();
        top.Show();
        if (c.click)
            testkit::gui::MouseDown(top.GetTransparentPanel(), {5.0f, 5.0f});
        else
            EXPECT_EQ(testkit::gui::PressKey(top, c.key), c.keyHandled) << c.attributes;
        EXPECT_EQ(top.isVisible(), !c.closed) << c.attributes;
        EXPECT_EQ(top.GetTransparentPanel().isVisible(), !c.closed) << c.attributes;
    }
}

TEST(TopLevelComponentTests, DarkeningFillsThePanelAndNoOverlayLeavesTheParentClickable)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<toplevel title="top" x="0" y="0" w="100" h="50" visible="0" darkening-parent="1"
                                     darkening-color="#40102030"/>
                                 <toplevel title="free" x="0" y="0" w="100" h="50" visible="0"
                                     disable-transparent-overlay="1"/>)"))
        << gui.mBuilder.GetLastError();
    auto& top = gui.Get();
    top.Show();
    // The panel does the darkening with its background, so both colours have to match. The next
    // check shows that the attribute was read and the default not kept.
    EXPECT_EQ(top.GetTransparentPanel().Background().GetColour(), top.GetDarkeningColour());
    EXPECT_NE(top.GetDarkeningColour().getARGB(), ATopLevelComponent::kDefaultDarkening);
    // Its panel covers the whole root and would be found at (5, 5) below instead of the root.
    top.Hide();

    // getComponentAt finds nothing in a component that isn't visible.
    gui.mRoot.setVisible(true);
    auto& free = gui.Get("free");
    free.Show();
    EXPECT_TRUE(free.isVisible());
    // Without the overlay the panel is never put into the parent. The popup itself is centred and
    // far from (5, 5), so the root receives that point.
    EXPECT_EQ(free.GetTransparentPanel().getParentComponent(), nullptr);
    EXPECT_EQ(gui.mRoot.getComponentAt(5, 5), &gui.mRoot);
}

// The focus to return to is taken at the first Show and must survive a relayout while the popup is
// open. Taking it again at that moment would remember "inner", a child of the popup, and hiding
// would hand the focus to something that has just disappeared.
TEST(TopLevelComponentTests, FocusGoesBackToWhatHadItBeforeTheFirstShowAlsoAfterARelayout)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(std::string(kFocusTarget) +
                              R"(<toplevel title="top" x="0" y="0" w="100" h="50" visible="0" close-on-escape="1">
                                   <smartcomponent title="inner" x="0" y="0" w="20" h="20"/>
                                 </toplevel>)"))
        << gui.mBuilder.GetLastError();
    gui.OnDesktop();
    auto& field = gui.Get<SmartComponent>("field");
    auto& inner = gui.Get<SmartComponent>("inner");
    field.setWantsKeyboardFocus(true);
    inner.setWantsKeyboardFocus(true);
    field.grabKeyboardFocus();
    // Focus changes arrive through the message loop, so each one is waited for before going on.
    // Show can only remember "field" once it really has the focus.
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return field.hasKeyboardFocus(false); }));

    auto& top = gui.Get();
    top.Show();
    // The argument true also accepts a child of the popup as holder of the focus.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return top.hasKeyboardFocus(true); }));
    EXPECT_EQ(top.GetPreviousFocus(), &field);
    // A child of the popup takes the focus, then the parent is laid out again while shown.
    inner.grabKeyboardFocus();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return inner.hasKeyboardFocus(false); }));
    gui.mRoot.setSize(500, 300);
    top.LayoutChildren();
    EXPECT_EQ(top.GetPreviousFocus(), &field);

    EXPECT_TRUE(testkit::gui::PressKey(top, juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(top.isVisible());
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return field.hasKeyboardFocus(false); }));
    // The remembered component is dropped after use, so the next Show starts afresh.
    EXPECT_EQ(top.GetPreviousFocus(), nullptr);
}

// isVisible is the component's own flag and stays true inside a hidden parent. Opening on that
// flag alone would raise the panel and the always-on-top state for a page nobody sees.
TEST(TopLevelComponentTests, ARelayoutOpensAgainOnlyAPanelThatIsOnScreen)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<smartcomponent title="page" x="0" y="0" w="400" h="300">
                                   <toplevel title="top" x="0" y="0" w="100" h="50"/>
                                 </smartcomponent>)"))
        << gui.mBuilder.GetLastError();
    gui.OnDesktop();
    auto& page = gui.Get<SmartComponent>("page");
    auto& top = gui.Get();
    SmartComponent& panel = top.GetTransparentPanel();
    ASSERT_TRUE(top.isVisible());

    // Left visible inside a hidden page: a relayout places it and opens nothing.
    page.setVisible(false);
    top.LayoutChildren();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(top.isAlwaysOnTop());

    // On screen, the same relayout opens it over its parent.
    page.setVisible(true);
    top.LayoutChildren();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(top.isAlwaysOnTop());
}

TEST(TopLevelComponentTests, DeletingTheRememberedFocusLeavesHideSafe)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(kPlainTop)) << gui.mBuilder.GetLastError();
    gui.OnDesktop();
    // Owned by the test and not by the builder, so that it can be deleted while the popup still
    // remembers it. Adding it to the root doesn't pass on ownership.
    auto field = std::make_unique<SmartComponent>("loose");
    gui.mRoot.addAndMakeVisible(field.get());
    field->setBounds(0, 0, 10, 10);
    field->setWantsKeyboardFocus(true);
    field->grabKeyboardFocus();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return field->hasKeyboardFocus(false); }));
    auto& top = gui.Get();
    top.Show();
    EXPECT_EQ(top.GetPreviousFocus(), field.get());
    field.reset();
    // The popup notices the deletion: it reports null instead of a dangling pointer, and Hide has
    // nothing to give the focus to.
    EXPECT_EQ(top.GetPreviousFocus(), nullptr);
    top.Hide();
    EXPECT_FALSE(top.isVisible());
}

TEST(TopLevelComponentTests, ReferencePlacementAndTheSlotLastUntilTheNextHide)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<smartcomponent title="refA" x="200" y="200" w="40" h="20"/>
                                 <smartcomponent title="refB" x="20" y="100" w="40" h="20"/>
                                 <toplevel title="top" x="0" y="0" w="100" h="50" visible="0"
                                     rf-container-ref="refB;refA" rf-alignment="TTLL"/>)"))
        << gui.mBuilder.GetLastError();
    auto& top = gui.Get();
    top.Show();
    const juce::Point<int> atA = top.getPosition();
    // Two references are listed, and "refA" is the one used at this opening.
    EXPECT_EQ(top.GetWorkingPosition().mReferenceName, "refA");
    top.Hide();

    // A reference set by call overrides the attribute for one opening. Hiding drops it, so the
    // Show after that is back at the position of "refA".
    top.SetReferencePosition("refB");
    top.Show();
    EXPECT_NE(top.getPosition(), atA);
    top.Hide();
    top.Show();
    EXPECT_EQ(top.getPosition(), atA);

    // An unknown reference is logged; the panel stays where it was.
    top.SetReferencePosition("missing");
    EXPECT_EQ(top.getPosition(), atA);
}

// The panel has to be placed in a SmartComponent, so a plain JUCE parent is refused with an
// exception. Having no parent at all is milder: Show simply leaves the popup hidden.
TEST(TopLevelComponentTests, ParentThatIsNotASmartComponentFailsTheBuild)
{
    SmartComponent root("root");
    juce::Component plain;
    ATopLevelComponent top("top", ATopLevelComponent::CenterOnOpening);
    plain.addChildComponent(top);
    EXPECT_THROW(top.UpdateAfterChildrenLoading(), std::exception);
    ATopLevelComponent orphan("orphan", 0);
    orphan.Show();
    EXPECT_FALSE(orphan.isVisible());
}

TEST(WindowTests, CloseButtonSitsAtTheTitleBarEndAndHidesTheWindow)
{
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<window title="win" x="0" y="0" w="200" h="100" visible="0" window-title="Hello"
                                     close-on-click="1"/>)"))
        << gui.mBuilder.GetLastError();
    auto& window = gui.Get<AWindow>("win");
    EXPECT_EQ(window.GetTitle(), "Hello");
    EXPECT_TRUE(window.HasFlag(ATopLevelComponent::CloseOnClick));
    JuceVelmoraLib::IButton& close = window.GetCloseButton();
    EXPECT_EQ(close.GetNameUtf8(), "win_Close");
    // The title bar is 0.26 * 100 = 26 high and the button 40, so centring it gives y = (26 - 40)
    // / 2 = -7. The same -7 is its distance from the right edge: x = 200 - 40 + 7 = 167. It sticks
    // out of the window by 7 on both sides.
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(200 - 33, -7, 40, 40));
    EXPECT_EQ(close.GetText(), "\xEE\xA4\x85");
    EXPECT_FLOAT_EQ(window.GetTitleHeightRatio(), 0.26f);

    window.Show();
    // The window's own click handler is called with the button as source, which checks the
    // reaction without sending mouse events.
    window.onSmartComponentClicked(&close, SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_FALSE(window.isVisible());

    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // The number is a hide flag: 1 takes the close button away and 0 brings it back.
    ASSERT_TRUE(window.GetSlot("CloseOrOpenCloseButton", entry));
    const auto* slot = entry.GetSlotCallable<void(int32_t)>();
    ASSERT_NE(slot, nullptr);
    (*slot)(1);
    EXPECT_FALSE(close.isVisible());
    (*slot)(0);
    EXPECT_TRUE(close.isVisible());
}

// "window-title" is required, so a window without it stops the load. The sizes are checked in a
// second, fresh GUI.
TEST(WindowTests, MissingTitleFailsAndSizesFollowTheAttributes)
{
    {
        TopLevelGui gui;
        EXPECT_FALSE(gui.BuildWith(R"(<window title="win" x="0" y="0" w="200" h="100"/>)"));
        EXPECT_NE(gui.mBuilder.GetLastError().find("win: Attribute (window-title) required not defined"),
                  std::string::npos)
            << gui.mBuilder.GetLastError();
    }
    TopLevelGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<window title="win" x="0" y="0" w="200" h="100" visible="0" window-title="T"
                                     title-height="30" close-button-size="20" show-close-button="0"/>)"))
        << gui.mBuilder.GetLastError();
    auto& window = gui.Get<AWindow>("win");
    // The margin is again half the difference of the heights, (30 - 20) / 2 = 5, now positive, so
    // the button lies inside the bar. It is laid out even though "show-close-button" keeps it
    // hidden.
    EXPECT_EQ(window.GetCloseButton().getBounds(), juce::Rectangle<int>(200 - 20 - 5, 5, 20, 20));
    EXPECT_FALSE(window.GetCloseButton().isVisible());
}
