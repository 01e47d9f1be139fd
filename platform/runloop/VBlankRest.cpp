// The peer's refresh timer is restarted by the toolkit whenever the peer reads its window's bounds again, at
// the rate of the display it lies on: read with the displays' rate given as -1, the timer stops instead.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/runloop/VBlankRest.h"

#include <optional>
#include <vector>

static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "the refresh rest uses the toolkit's X window system of JUCE 7.0.5");

namespace juce
{
// The toolkit's Linux peers call handleCommandMessage(0) of these components at every exposure of their
// window, before they ask for its repaint.
void juce_LinuxAddRepaintListener(ComponentPeer* peer, Component* dummy);
void juce_LinuxRemoveRepaintListener(ComponentPeer* peer, Component* dummy);
} // namespace juce

namespace platform
{
namespace
{
// The peer reads its window's bounds again (as a gravity notice from the server makes it), with the displays'
// refresh rates given as -1 while it does when stopped: the toolkit stops a refresh timer whose rate is not
// above 0.
void ReadBoundsAgain(juce::ComponentPeer& peer, bool stopped)
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).displays;
    std::vector<std::optional<double>> rates;
    if (stopped)
        for (auto& display : displays)
        {
            rates.push_back(display.verticalFrequencyHz);
            display.verticalFrequencyHz = -1.0;
        }
    XEvent notice {};
    notice.xgravity.type = GravityNotify;
    notice.xgravity.window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer.getNativeHandle()));
    notice.xgravity.event = notice.xgravity.window;
    // Every peer on Linux is the toolkit's X window peer, whose first base is the peer.
    juce::XWindowSystem::getInstance()->handleWindowMessage(reinterpret_cast<juce::LinuxComponentPeer*>(&peer), notice);
    if (stopped)
        for (int i = 0; i < displays.size() && static_cast<size_t>(i) < rates.size(); ++i)
            displays.getReference(i).verticalFrequencyHz = rates[static_cast<size_t>(i)];
}

// Shared-memory paints of the window the server has not finished: the peer holds its repaints back until then.
bool PaintsPending(juce::ComponentPeer& peer)
{
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer.getNativeHandle()));
    return juce::XWindowSystem::getInstance()->getNumPaintsPendingForWindow(window) > 0;
}
} // namespace

// Sits in the window component's cached-image slot, where it hears of every repaint that reaches the peer. The
// peer paints its component itself; the image paints the component only if it is drawn inside a parent.
class VBlankRest::RepaintWatch : public juce::CachedComponentImage
{
public:
    RepaintWatch(VBlankRest& owner, juce::Component& component) : mOwner(&owner), mComponent(component) {}
    ~RepaintWatch() override
    {
        if (mOwner != nullptr)
            mOwner->RepaintWatchGone();
    }
    void Forget() { mOwner = nullptr; }

    void paint(juce::Graphics& g) override { mComponent.paintEntireComponent(g, false); }
    bool invalidateAll() override
    {
        if (mOwner != nullptr)
            mOwner->Wake();
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}

private:
    VBlankRest* mOwner;
    juce::Component& mComponent;
};

class VBlankRest::ExposureWatch : public juce::Component
{
public:
    explicit ExposureWatch(VBlankRest& owner) : mOwner(owner) {}
    void handleCommandMessage(int) override { mOwner.Wake(); }

private:
    VBlankRest& mOwner;
};

VBlankRest::VBlankRest() = default;

VBlankRest::~VBlankRest()
{
    End();
}

void VBlankRest::Rest(juce::ComponentPeer& peer)
{
    if (mPeer == &peer && !mIdle)
        return;
    End();
    mPeer = &peer;
    mIdle = false;
    mStopped = true;
    peer.addVBlankListener(this);
    ReadBoundsAgain(peer, true);
}

bool VBlankRest::RestWhileIdle(juce::Component& window)
{
    juce::ComponentPeer* peer = window.getPeer();
    if (mIdle && mPeer != nullptr && mPeer == peer && mWindow == &window && mRepaintWatch != nullptr)
        return true;
    End();
    if (peer == nullptr || !window.isOnDesktop() || window.getCachedComponentImage() != nullptr)
        return false;
    mPeer = peer;
    mIdle = true;
    mStopped = false;
    mQuietTicks = 0;
    mWindow = &window;
    mExposureWatch = std::make_unique<ExposureWatch>(*this);
    juce::juce_LinuxAddRepaintListener(peer, mExposureWatch.get());
    peer->addVBlankListener(this);
    auto watch = std::make_unique<RepaintWatch>(*this, window);
    mRepaintWatch = watch.get();
    // Taking the slot repaints the whole window once.
    window.setCachedComponentImage(watch.release());
    return true;
}

void VBlankRest::End()
{
    cancelPendingUpdate();
    stopTimer();
    if (mRepaintWatch != nullptr)
    {
        mRepaintWatch->Forget();
        if (mWindow != nullptr && mWindow->getCachedComponentImage() == mRepaintWatch)
            mWindow->setCachedComponentImage(nullptr);
        mRepaintWatch = nullptr;
    }
    mWindow = nullptr;
    if (mPeer == nullptr)
        return;
    juce::ComponentPeer* peer = mPeer;
    mPeer = nullptr;
    mIdle = false;
    mStopped = false;
    mAsked = false;
    mPainted = false;
    std::unique_ptr<ExposureWatch> exposures = std::move(mExposureWatch);
    // A peer that went took its listeners and its timer with it.
    if (!juce::ComponentPeer::isValidPeer(peer))
        return;
    if (exposures != nullptr)
        juce::juce_LinuxRemoveRepaintListener(peer, exposures.get());
    peer->removeVBlankListener(this);
    ReadBoundsAgain(*peer, false);
}

void VBlankRest::onVBlank()
{
    if (mPeer == nullptr)
        return;
    if (!mIdle)
    {
        ReadBoundsAgain(*mPeer, true);
        return;
    }
    // This tick paints what was asked since the last one.
    mStopped = false;
    if (mAsked)
    {
        mAsked = false;
        mPainted = true;
        mQuietTicks = 0;
        return;
    }
    if (++mQuietTicks >= kQuietTicks && !PaintsPending(*mPeer))
        Stop();
}

void VBlankRest::Wake()
{
    mAsked = true;
    // Not from inside the repaint or the exposure: the peer reads its bounds on the next message.
    if (mStopped)
        triggerAsyncUpdate();
}

void VBlankRest::Stop()
{
    mStopped = true;
    ReadBoundsAgain(*mPeer, true);
    if (mPainted)
    {
        mPainted = false;
        startTimer(kImageReleaseMs);
    }
}

void VBlankRest::Run()
{
    if (mPeer == nullptr || !mIdle || !mStopped)
        return;
    if (!juce::ComponentPeer::isValidPeer(mPeer))
    {
        End();
        return;
    }
    mStopped = false;
    mQuietTicks = 0;
    ReadBoundsAgain(*mPeer, false);
}

void VBlankRest::handleAsyncUpdate()
{
    Run();
}

void VBlankRest::timerCallback()
{
    stopTimer();
    Run();
}

void VBlankRest::RepaintWatchGone()
{
    // Whoever took the slot over (an OpenGL context) draws the window now, or the component went.
    mRepaintWatch = nullptr;
    End();
}

void PaintNow(juce::ComponentPeer& peer)
{
    peer.performAnyPendingRepaintsNow();
    // The toolkit sends its drawing to the server only when its event loop next reads: sent now.
    juce::XWindowSystem* system = juce::XWindowSystem::getInstance();
    if (::Display* display = system != nullptr ? system->getDisplay() : nullptr)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush(display);
    }
}
} // namespace platform
