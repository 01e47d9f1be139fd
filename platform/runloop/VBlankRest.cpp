// The peer's refresh timer is restarted by the toolkit whenever the peer reads its window's bounds again, at
// the rate of the display it lies on: read with the displays' rate given as -1, the timer stops instead.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/runloop/VBlankRest.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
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

// Paints the window's repaints as the peer does: one picture of the area they cover, each repainted rectangle
// of it cleared to transparent first, sent to the window a rectangle at a time. The peer clears each rectangle
// through a drawing context of its own, pixel by pixel; here its rows are zeroed, which gives the same pixels.
class VBlankRest::WindowPainter
{
public:
    WindowPainter(juce::ComponentPeer& peer, juce::Component& window) : mPeer(peer), mWindow(window)
    {
        Painters().push_back(this);
    }
    ~WindowPainter() { Painters().erase(std::find(Painters().begin(), Painters().end(), this)); }
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;

    // The painter of the peer, or null.
    static WindowPainter* Of(const juce::ComponentPeer& peer)
    {
        for (WindowPainter* painter : Painters())
            if (&painter->mPeer == &peer)
                return painter;
        return nullptr;
    }

    // Takes a repaint of the window's area (its own coordinates); false when the peer should have it.
    bool Take(juce::Rectangle<int> area)
    {
        if (mWindow.isTransformed() || mWindow.getWidth() <= 0 || mWindow.getHeight() <= 0)
            return false;
        // The peer's own rounding: to its size, then to its pixels.
        const juce::Rectangle<int> peerBounds = mPeer.getBounds();
        const juce::Rectangle<int> scaled = area * juce::Point<float>(static_cast<float>(peerBounds.getWidth()) /
                                                                          static_cast<float>(mWindow.getWidth()),
                                                                      static_cast<float>(peerBounds.getHeight()) /
                                                                          static_cast<float>(mWindow.getHeight()));
        const juce::Rectangle<int> device = scaled * mPeer.getPlatformScaleFactor();
        if (!device.isEmpty())
            mRegion.add(device);
        return true;
    }
    bool HasWork() const { return !mRegion.isEmpty(); }

    // Paints what was asked; false, keeping it, while the server has not finished the last picture sent.
    bool Paint()
    {
        auto* system = juce::XWindowSystem::getInstance();
        const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(mPeer.getNativeHandle()));
        system->processPendingPaintsForWindow(window);
        if (system->getNumPaintsPendingForWindow(window) > 0)
            return false;
        const juce::RectangleList<int> region = std::move(mRegion);
        mRegion.clear();
        const juce::Rectangle<int> total = region.getBounds();
        if (total.isEmpty())
            return true;
        if (mImage.isNull() || mImage.getWidth() < total.getWidth() || mImage.getHeight() < total.getHeight())
            mImage = system->createImage((mPeer.getStyleFlags() & juce::ComponentPeer::windowIsSemiTransparent) != 0,
                                         total.getWidth(), total.getHeight(), true);
        juce::RectangleList<int> inImage(region);
        inImage.offsetAll(-total.getX(), -total.getY());
        Clear(inImage);
        {
            auto context = mWindow.getLookAndFeel().createGraphicsContext(mImage, -total.getPosition(), inImage);
            context->addTransform(juce::AffineTransform::scale(static_cast<float>(mPeer.getPlatformScaleFactor())));
            mPeer.handlePaint(*context);
        }
        for (const juce::Rectangle<int>& r : region)
            system->blitToWindow(window, mImage, r, total);
        mLastPaintMs = juce::Time::getApproximateMillisecondCounter();
        return true;
    }

    // Lets go of the picture some time after the last paint, as the peer lets go of its own.
    void ReleaseWhenIdle()
    {
        if (mImage.isValid() && mRegion.isEmpty() &&
            juce::Time::getApproximateMillisecondCounter() > mLastPaintMs + kImageKeptMs)
            mImage = juce::Image();
    }

    std::int64_t PaintedPixels() const { return mPaintedPixels; }

private:
    static constexpr juce::uint32 kImageKeptMs = 3000;

    static std::vector<WindowPainter*>& Painters()
    {
        static std::vector<WindowPainter*> painters;
        return painters;
    }

    // Transparent black, as the peer clears: an ARGB pixel of four zero bytes.
    void Clear(const juce::RectangleList<int>& area)
    {
        if (mImage.getFormat() != juce::Image::ARGB)
        {
            for (const juce::Rectangle<int>& r : area)
                mImage.clear(r);
            return;
        }
        const juce::Image::BitmapData pixels(mImage, juce::Image::BitmapData::writeOnly);
        for (const juce::Rectangle<int>& r : area)
        {
            const juce::Rectangle<int> inside = r.getIntersection(mImage.getBounds());
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                std::memset(pixels.getPixelPointer(inside.getX(), y), 0,
                            static_cast<size_t>(inside.getWidth()) * static_cast<size_t>(pixels.pixelStride));
            mPaintedPixels += static_cast<std::int64_t>(inside.getWidth()) * inside.getHeight();
        }
    }

    juce::ComponentPeer& mPeer;
    juce::Component& mWindow;
    juce::RectangleList<int> mRegion;
    juce::Image mImage;
    juce::uint32 mLastPaintMs = 0;
    std::int64_t mPaintedPixels = 0;
};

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
    bool invalidateAll() override { return invalidate(mComponent.getLocalBounds()); }
    // A repaint the rest's painter takes goes no further: the peer never hears of it.
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        if (mOwner == nullptr)
            return true;
        mOwner->Wake();
        return mOwner->mPainter == nullptr || !mOwner->mPainter->Take(area);
    }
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
    // The toolkit clears only images with an alpha channel, which it uses where it can.
    if (juce::XWindowSystem::getInstance()->canUseARGBImages())
        mPainter = std::make_unique<WindowPainter>(*peer, window);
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
    // What it still held is painted by the peer: giving the slot back repaints the whole window.
    if (mPainter != nullptr)
        mPaintedBefore += mPainter->PaintedPixels();
    mPainter.reset();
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
    if (mPainter != nullptr)
    {
        if (mPainter->HasWork() && !mPainter->Paint())
            // The server is not done with the last picture: the next tick tries again.
            mAsked = true;
        mPainter->ReleaseWhenIdle();
    }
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

std::int64_t VBlankRest::PaintedPixels() const
{
    return mPaintedBefore + (mPainter != nullptr ? mPainter->PaintedPixels() : 0);
}

void PaintNow(juce::ComponentPeer& peer)
{
    peer.performAnyPendingRepaintsNow();
    if (VBlankRest::WindowPainter* painter = VBlankRest::WindowPainter::Of(peer))
        painter->Paint();
    // The toolkit sends its drawing to the server only when its event loop next reads: sent now.
    juce::XWindowSystem* system = juce::XWindowSystem::getInstance();
    if (::Display* display = system != nullptr ? system->getDisplay() : nullptr)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush(display);
    }
}
} // namespace platform
