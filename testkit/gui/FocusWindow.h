#pragma once

// A desktop window of the test's own whose keyboard focus the toolkit alone decides: its peer has no native
// window and always counts as focused, so a component inside takes the focus when it asks for it, whatever the
// display's focus does meanwhile.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testkit::gui
{
class FocusWindow : public juce::Component
{
public:
    // Puts the content inside, at its size, and the window on the desktop.
    explicit FocusWindow(juce::Component& content);
    // Takes the window off the desktop and gives the content back without a parent.
    ~FocusWindow() override;

    void resized() override;
    // As the display does when another window takes the focus and gives it back: the peer answers
    // unfocused and tells the toolkit, or answers focused again and tells it.
    void SetWindowFocused(bool focused);
    // As the display does with a grab while another window has the focus: the window is focused at once, but
    // the toolkit hears of it only at DeliverFocusNotice.
    void SetFocusNoticeDeferred(bool deferred);
    void DeliverFocusNotice();

protected:
    juce::ComponentPeer* createNewPeer(int styleFlags, void* nativeWindowToAttachTo) override;

private:
    juce::Component& mContent;
};
} // namespace testkit::gui
