/*
 * Checks that a window made around a content component lets its children take the keyboard focus
 * in turn, and that destroying the window leaves the content without parent or focus.
 */
#include "testkit/gui/FocusWindow.h"

#include <gtest/gtest.h>

namespace
{
// Components refuse the keyboard focus unless they ask for it.
struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus(true); }
};
} // namespace

TEST(FocusWindow, ItsContentTakesTheFocusAtOnceAndIsGivenBackWithoutAParent)
{
    juce::Component content;
    content.setSize(200, 100);
    Focusable first;
    Focusable second;
    first.setBounds(0, 0, 100, 100);
    second.setBounds(100, 0, 100, 100);
    content.addAndMakeVisible(first);
    content.addAndMakeVisible(second);
    {
        // The inner scope ends the window while the content and its children still live, so they
        // can be examined afterwards.
        testkit::gui::FocusWindow window(content);
        EXPECT_TRUE(window.isOnDesktop());
        EXPECT_EQ(window.getBounds().getWidth(), 200);
        ASSERT_TRUE(content.isShowing());
        first.grabKeyboardFocus();
        EXPECT_TRUE(first.hasKeyboardFocus(false));
        second.grabKeyboardFocus();
        EXPECT_TRUE(second.hasKeyboardFocus(false));
        EXPECT_FALSE(first.hasKeyboardFocus(false));
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &second);
    }
    EXPECT_EQ(content.getParentComponent(), nullptr);
    EXPECT_FALSE(content.isShowing());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
}
