#pragma once

// One process-wide attachment of the toolkit's message loop to a host's run loop, shared by every attached
// editor view of every plug-in instance. While a view is attached and a host offered its run loop, the host's
// UI thread is the message thread: the toolkit's descriptors (its X connection, its message queue) are
// served by the host's event handlers, and a 50 ms host timer drains the queue for hosts that report
// descriptors late; in a host that serves them it slows to a second while it finds nothing. The first run
// loop offered is the one used.

#include <pluginterfaces/gui/iplugview.h>

namespace platform
{
class HostRunLoop
{
public:
    // A view attached, on the host's UI thread; loop is the run loop its frame offers, or null. Call it
    // without holding the toolkit's message-manager lock.
    static void AttachView(Steinberg::Linux::IRunLoop* loop);
    // A view removed, on the host's UI thread; the last one gives the message thread back.
    static void DetachView();
    // A host called into a view, on the host's UI thread: the drain takes its short pace again.
    static void Hurry();
    // The toolkit's loop runs on a host's run loop.
    static bool IsServing();
    static int AttachedViews();
};
} // namespace platform
