// A window's refresh rest: the peer's refresh timer stands still while it rests, also after its window was
// resized (which starts the timer again), and ticks again at the display's rate once the rest ends or when the
// peer goes first.
#include "platform/runloop/VBlankRest.h"

#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
struct TickCounter : juce::ComponentPeer::VBlankListener
{
    void onVBlank() override { ++ticks; }
    int ticks = 0;
};

struct Window : juce::Component
{
    Window()
    {
        setSize(200, 120);
        addToDesktop(0);
        setVisible(true);
    }
    ~Window() override { removeFromDesktop(); }
};

// The peer's ticks over the time, counted by a listener of its own.
int TicksOver(juce::ComponentPeer& peer, int milliseconds)
{
    TickCounter counter;
    peer.addVBlankListener(&counter);
    testkit::gui::PumpMessagesFor(milliseconds);
    peer.removeVBlankListener(&counter);
    return counter.ticks;
}
} // namespace

TEST(VBlankRest, ThePeersRefreshStandsStillWhileItRestsAndTicksAgainAfter)
{
    Window window;
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_GT(TicksOver(*peer, 500), 5) << "the refresh ticks before any rest";

    platform::VBlankRest rest;
    rest.Rest(*peer);
    EXPECT_EQ(rest.Resting(), peer);
    EXPECT_LE(TicksOver(*peer, 500), 1);
    // A resize makes the peer read its bounds again, which starts its timer: the rest stops it at its tick.
    window.setSize(260, 140);
    testkit::gui::PumpMessagesFor(100);
    EXPECT_LE(TicksOver(*peer, 500), 1);

    rest.End();
    EXPECT_EQ(rest.Resting(), nullptr);
    EXPECT_GT(TicksOver(*peer, 500), 5);
}

TEST(VBlankRest, APeerThatGoesWhileItRestsIsForgotten)
{
    platform::VBlankRest rest;
    {
        Window window;
        ASSERT_NE(window.getPeer(), nullptr);
        rest.Rest(*window.getPeer());
    }
    rest.End();
    EXPECT_EQ(rest.Resting(), nullptr);
}
