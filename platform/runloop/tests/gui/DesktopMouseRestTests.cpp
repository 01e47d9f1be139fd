// The desktop's pointer poll, which a text editor's global listener keeps running, stands still while the
// pointer is over the toolkit's window and runs again once it leaves or the rest ends; every mouse event the
// window gets reaches the rest's activity callback.
#include "platform/runloop/DesktopMouseRest.h"

#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct EditorWindow : juce::Component
{
    EditorWindow()
    {
        editor.setBounds(10, 10, 120, 24);
        addAndMakeVisible(editor);
        setSize(200, 120);
        addToDesktop(0);
        setVisible(true);
    }
    ~EditorWindow() override { removeFromDesktop(); }

    // A pointer event at the position (in the window), as the window's peer gets it from the server.
    void Pointer(juce::Point<float> position)
    {
        getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::TextEditor editor;
};
} // namespace

TEST(DesktopMouseRest, ThePollRestsWhileThePointerIsInsideAndRunsOnceItLeaves)
{
    EditorWindow window;
    ASSERT_NE(window.getPeer(), nullptr);
    const juce::Point<float> inside {150.0f, 80.0f};
    const juce::Point<float> outside {-40.0f, -40.0f};
    window.Pointer(inside);
    EXPECT_TRUE(platform::DesktopMouseRest::DesktopPollRuns()) << "the toolkit polls with the pointer inside";

    int events = 0;
    auto rest = std::make_unique<platform::DesktopMouseRest>([&] { ++events; });
    EXPECT_FALSE(platform::DesktopMouseRest::DesktopPollRuns()) << "a pointer already inside";
    window.Pointer(outside);
    EXPECT_TRUE(platform::DesktopMouseRest::DesktopPollRuns());
    EXPECT_EQ(events, 1);

    window.Pointer(inside);
    EXPECT_FALSE(platform::DesktopMouseRest::DesktopPollRuns());
    // Moves inside restart the toolkit's poll, which the rest stops again.
    window.Pointer(inside + juce::Point<float>(5.0f, 2.0f));
    testkit::gui::PumpMessagesFor(300);
    EXPECT_FALSE(platform::DesktopMouseRest::DesktopPollRuns());
    EXPECT_GE(events, 3);

    rest.reset();
    EXPECT_TRUE(platform::DesktopMouseRest::DesktopPollRuns()) << "the toolkit's own rule once the rest ends";
    window.Pointer(outside);
}
