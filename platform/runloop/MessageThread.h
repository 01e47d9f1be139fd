#pragma once

// The toolkit's message thread when the plug-in runs its own: a thread of ours holds JUCE, becomes its message
// thread and dispatches its queue. While a host's UI thread serves JUCE through the host's run loop, our thread
// waits and the host's thread is the message thread; when the host lets go, our thread takes the role back.

namespace platform
{
class MessageThread
{
public:
    // Starts the thread; returns once it is the message thread and dispatching (at once after ParkForExit).
    static void Start();
    // Ends the loop and joins the thread; its hold on the toolkit ends with it.
    static void Stop();
    static bool IsRunning();
    // At process exit while the thread still runs: it stops dispatching for good and is let go (the process's
    // teardown must not find a message handled in the middle of it). Returns once it has stopped, or after
    // two seconds. Nothing starts it again; a later call does nothing.
    static void ParkForExit();

    // Makes the calling thread the message thread: our thread stops dispatching first (this returns once it
    // has). False, with nothing changed, when no thread of ours runs. Never call it while holding the
    // toolkit's message-manager lock.
    static bool HandOver();
    // Our thread becomes the message thread again and dispatches; the caller must no longer dispatch. Returns
    // once our thread is the message thread.
    static void TakeBack();
    static bool IsHandedOver();
};
} // namespace platform
