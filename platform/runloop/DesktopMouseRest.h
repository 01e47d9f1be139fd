#pragma once

// The toolkit's desktop polls the pointer every 100 ms for as long as any global mouse listener exists (every
// text editor holds one), to tell those listeners of moves it has no events for: moves outside its windows.
// While the pointer is over one of the toolkit's windows the window's own events carry every move, so the poll
// has nothing to find: a rest stops it at each event that shows the pointer inside, and leaves it to the
// toolkit, which starts it again at every mouse event, once the pointer leaves. Every mouse event the desktop
// sees (in any of the toolkit's windows) is also passed to the activity callbacks, for polls of ours that
// hurry while the user acts. Process-wide while any rest exists; message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace platform
{
class DesktopMouseRest
{
public:
    using Activity = std::function<void()>;

    // Activity may be empty.
    explicit DesktopMouseRest(Activity activity = {});
    ~DesktopMouseRest();
    DesktopMouseRest(const DesktopMouseRest&) = delete;
    DesktopMouseRest& operator=(const DesktopMouseRest&) = delete;

    // The desktop's pointer poll is running.
    static bool DesktopPollRuns();

private:
    class Listener;
    Activity mActivity;
};
} // namespace platform
