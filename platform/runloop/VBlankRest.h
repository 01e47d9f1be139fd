#pragma once

// The toolkit's Linux window peers wake the message thread at the display's refresh rate (100 Hz where the
// display reports none) for as long as they exist, to paint what was asked of them since the last tick. Two
// rests stop that refresh timer of one peer:
// - Rest, for a window whose whole content an OpenGL context draws: nothing is left for the refresh. A refresh
//   the peer starts again (its window moved or was resized) is stopped at its first tick.
// - RestWhileIdle, for a window drawn in software: the timer stands still while nothing needs painting. A watch
//   in the window component's cached-image slot sees every repaint of the component and its children, and the
//   peer tells of every exposure of the window: either wakes the timer at once, and it rests again after a few
//   ticks that asked for nothing. A refresh listener that animates goes on while it repaints every tick.
// End lets the timer run again. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace platform
{
class VBlankRest : private juce::ComponentPeer::VBlankListener, private juce::AsyncUpdater, private juce::Timer
{
public:
    // Ticks without a repaint or an exposure after which an idle rest stops the timer again.
    static constexpr int kQuietTicks = 10;
    // The peer lets go of its drawing image at a tick three seconds after its last paint: an idle rest that
    // followed a paint lets the timer tick again once, that long after.
    static constexpr int kImageReleaseMs = 3500;

    VBlankRest();
    ~VBlankRest() override;
    VBlankRest(const VBlankRest&) = delete;
    VBlankRest& operator=(const VBlankRest&) = delete;

    // Rests the peer's refresh timer (another rest ends first); nothing when it rests so already.
    void Rest(juce::ComponentPeer& peer);
    // Rests the refresh timer of the window's peer while nothing needs painting (another rest ends first);
    // nothing when it rests so already. False, and no rest, when the component is not on the desktop or its
    // cached-image slot is taken. The slot is the rest's until End; whoever takes it over ends the rest.
    bool RestWhileIdle(juce::Component& window);
    // The resting peer's timer runs again at the display's rate; nothing without a rest.
    void End();
    // The peer resting, or null. A resting peer that went is only forgotten by End.
    juce::ComponentPeer* Resting() const { return mPeer; }
    bool IsIdleRest() const { return mPeer != nullptr && mIdle; }
    // The rest stopped the peer's timer, and no tick came since.
    bool Stopped() const { return mPeer != nullptr && mStopped; }
    // The window's pixels an idle rest painted itself, in all: where the toolkit's images have an alpha channel,
    // the rest paints the window's repaints as the peer would, with a cheaper clearing of each area first.
    std::int64_t PaintedPixels() const;

private:
    class RepaintWatch;
    class ExposureWatch;
    class WindowPainter;
    friend void PaintNow(juce::ComponentPeer& peer);

    void onVBlank() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    // A repaint or an exposure of the idle window.
    void Wake();
    void Stop();
    void Run();
    void RepaintWatchGone();

    juce::ComponentPeer* mPeer = nullptr;
    bool mIdle = false;
    bool mStopped = false;
    bool mAsked = false;
    bool mPainted = false;
    int mQuietTicks = 0;
    juce::Component::SafePointer<juce::Component> mWindow;
    // Owned by the window component.
    RepaintWatch* mRepaintWatch = nullptr;
    std::unique_ptr<ExposureWatch> mExposureWatch;
    std::unique_ptr<WindowPainter> mPainter;
    std::int64_t mPaintedBefore = 0;
};

// Paints what the peer was asked to paint now instead of at its next refresh tick, and sends the picture to the
// display. Message thread only.
void PaintNow(juce::ComponentPeer& peer);
} // namespace platform
