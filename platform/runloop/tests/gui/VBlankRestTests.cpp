// A window's refresh rest: the peer's refresh timer stands still while it rests, also after its window was
// resized (which starts the timer again), and ticks again at the display's rate once the rest ends or when the
// peer goes first. A window drawn in software rests between repaints: a child's repaint, an exposure of the
// window and an animation still reach the screen (read back from the server).
#include "platform/runloop/VBlankRest.h"

#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// After the test framework, whose names the X headers' macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
struct TickCounter : juce::ComponentPeer::VBlankListener
{
    void onVBlank() override { ++ticks; }
    int ticks = 0;
};

struct TopWindow : juce::Component
{
    TopWindow()
    {
        setSize(200, 120);
        addToDesktop(0);
        setVisible(true);
    }
    ~TopWindow() override { removeFromDesktop(); }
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
    TopWindow window;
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
        TopWindow window;
        ASSERT_NE(window.getPeer(), nullptr);
        rest.Rest(*window.getPeer());
    }
    rest.End();
    EXPECT_EQ(rest.Resting(), nullptr);
}

namespace
{
constexpr std::uint32_t kPanelColour = 0x2060A0;
constexpr std::uint32_t kChildColour = 0xC04020;
constexpr std::uint32_t kCoverColour = 0x00FF00;

struct Painted : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colour((alpha << 24) | colour));
    }
    std::uint32_t colour = 0;
    std::uint32_t alpha = 0xFF;
    int paints = 0;
};

// A host's window (on a connection of the test's own) holding a window drawn in software: a panel with a child
// of another colour at (100, 40, 60, 40).
class VBlankRestWhileIdle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr);
        mHost = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 200, 120, 0, 0, 0);
        XMapWindow(mDisplay, mHost);
        XSync(mDisplay, False);
        mPanel.colour = kPanelColour;
        mChild.colour = kChildColour;
        mPanel.setSize(200, 120);
        mChild.setBounds(100, 40, 60, 40);
        mPanel.addAndMakeVisible(mChild);
        mPanel.addToDesktop(0, reinterpret_cast<void*>(mHost));
        mPanel.setVisible(true);
        mPeer = mPanel.getPeer();
        ASSERT_NE(mPeer, nullptr);
        ASSERT_TRUE(Shows(kPanelColour, kChildColour)) << "the window is drawn before any rest";
    }
    void TearDown() override
    {
        mRest.End();
        mPanel.removeFromDesktop();
        if (mDisplay != nullptr)
        {
            XDestroyWindow(mDisplay, mHost);
            XCloseDisplay(mDisplay);
        }
    }

    // The window's pixel as the server holds it.
    std::uint32_t Pixel(int x, int y) const
    {
        const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(mPeer->getNativeHandle()));
        XSync(mDisplay, False);
        XImage* image = XGetImage(mDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFFu);
        XDestroyImage(image);
        return pixel;
    }
    // Waits until the screen shows the panel's colour beside the child and the child's in its middle.
    bool Shows(std::uint32_t panel, std::uint32_t child)
    {
        return testkit::gui::PumpUntil(
            [&] { return Pixel(20, 20) == panel && Pixel(180, 100) == panel && Pixel(130, 60) == child; }, 5000);
    }
    // Rests the window and waits for the timer to stop; past the tick that lets the toolkit drop its image when
    // asked, after which nothing but a repaint or an exposure wakes the timer.
    void RestIdle(bool pastImageRelease = false)
    {
        ASSERT_TRUE(mRest.RestWhileIdle(mPanel));
        ASSERT_TRUE(mRest.IsIdleRest());
        if (pastImageRelease)
            testkit::gui::PumpMessagesFor(platform::VBlankRest::kImageReleaseMs + 300);
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return mRest.Stopped(); }, 5000)) << "the idle window rests";
    }

    ::Display* mDisplay = nullptr;
    ::Window mHost = 0;
    Painted mPanel;
    Painted mChild;
    juce::ComponentPeer* mPeer = nullptr;
    platform::VBlankRest mRest;
};
} // namespace

TEST_F(VBlankRestWhileIdle, AnIdleWindowRestsAndAChildsRepaintWakesItAtOnce)
{
    RestIdle(true);
    // A running timer ticks about 100 times a second; a refresh the toolkit restarted rests after its quiet ticks.
    EXPECT_LE(TicksOver(*mPeer, 1000), platform::VBlankRest::kQuietTicks);
    EXPECT_TRUE(mRest.Stopped());

    const int paints = mPanel.paints;
    mChild.colour = 0x30C030;
    mChild.repaint();
    EXPECT_TRUE(Shows(kPanelColour, 0x30C030));
    EXPECT_EQ(mPanel.paints, paints + 1) << "one paint for one repaint";
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return mRest.Stopped(); }, 5000)) << "it rests again";
}

TEST_F(VBlankRestWhileIdle, AnExposedWindowIsPaintedAgainWhileItRests)
{
    struct Case
    {
        const char* name;
        std::function<void()> hide;
        std::function<void()> show;
    };
    ::Window cover = 0;
    const Case cases[] = {
        {"a window over it moved off",
         [&] {
             XSetWindowAttributes attributes {};
             attributes.override_redirect = True;
             attributes.background_pixel = kCoverColour;
             cover = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 200, 120, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
             XMapRaised(mDisplay, cover);
         },
         [&] {
             XMoveWindow(mDisplay, cover, 400, 300);
             XSync(mDisplay, False);
         }},
        {"its host's window unmapped and mapped", [&] { XUnmapWindow(mDisplay, mHost); },
         [&] { XMapWindow(mDisplay, mHost); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RestIdle(true);
        c.hide();
        XSync(mDisplay, False);
        testkit::gui::PumpMessagesFor(100);
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return mRest.Stopped(); }, 5000));
        c.show();
        // The window keeps no picture of its own: what it showed comes back only if it is painted again.
        EXPECT_TRUE(Shows(kPanelColour, kChildColour));
    }
    if (cover != 0)
        XDestroyWindow(mDisplay, cover);
}

TEST_F(VBlankRestWhileIdle, AnAnimationReachesTheScreenFromTheRestToItsLastFrame)
{
    // Twelve frames of a colour each, from a rest; each frame asks for the next one at the refresh or from a
    // 15 ms timer.
    constexpr int kFrames = 12;
    const auto colourOf = [](int frame) { return static_cast<std::uint32_t>(0x400000 + frame * 0x0010); };
    struct TimerDriven : juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override { step(); }
    };
    for (const bool atTheRefresh : {true, false})
    {
        SCOPED_TRACE(atTheRefresh ? "at the refresh" : "from a timer");
        RestIdle();
        int frame = 0;
        const auto step = [&] {
            if (frame == kFrames)
                return;
            mChild.colour = colourOf(++frame);
            mChild.repaint();
        };
        juce::VBlankAttachment refresh(&mChild, [&] {
            if (atTheRefresh)
                step();
        });
        TimerDriven timer;
        timer.step = step;
        if (!atTheRefresh)
            timer.startTimer(15);
        else
            mChild.repaint();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return frame == kFrames; }, 10000)) << "frame " << frame;
        EXPECT_TRUE(Shows(kPanelColour, colourOf(kFrames)));
        timer.stopTimer();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return mRest.Stopped(); }, 5000)) << "it rests after the last";
    }
}

TEST_F(VBlankRestWhileIdle, AnIdleRestEndsWhenAnotherTakesTheWindowsImageSlot)
{
    struct Image : juce::CachedComponentImage
    {
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override { return true; }
        bool invalidate(const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
    };
    RestIdle();
    // As an OpenGL context attaching to the window does.
    mPanel.setCachedComponentImage(new Image);
    EXPECT_EQ(mRest.Resting(), nullptr);
    EXPECT_GT(TicksOver(*mPeer, 500), 5) << "the refresh runs again";
    EXPECT_FALSE(mRest.RestWhileIdle(mPanel)) << "a taken slot is left alone";
    EXPECT_EQ(mRest.Resting(), nullptr);
    mPanel.setCachedComponentImage(nullptr);
}

TEST_F(VBlankRestWhileIdle, TheRestPaintsRepaintsItselfOverACleanArea)
{
    // A panel that paints nothing and a half-transparent child: what the window shows depends on the clearing
    // below each paint.
    mPanel.alpha = 0;
    mChild.alpha = 0x80;
    mPanel.repaint();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return Pixel(20, 20) == 0 && Pixel(130, 60) != kChildColour; }, 5000));
    testkit::gui::PumpMessagesFor(100);
    const std::uint32_t once = Pixel(130, 60);
    ASSERT_NE(once, 0u);
    RestIdle();
    const double scale = mPeer->getPlatformScaleFactor();
    const auto pixels = static_cast<std::int64_t>(std::lround(60 * scale * 40 * scale));
    // Taking the slot repainted the whole window.
    const std::int64_t start = mRest.PaintedPixels();
    EXPECT_EQ(start, static_cast<std::int64_t>(std::lround(200 * scale * 120 * scale)));
    for (int i = 1; i <= 3; ++i)
    {
        const int paints = mChild.paints;
        mChild.repaint();
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return mChild.paints > paints; }, 5000));
        testkit::gui::PumpMessagesFor(50);
        EXPECT_EQ(Pixel(130, 60), once) << "paint " << i;
        EXPECT_EQ(Pixel(20, 20), 0u);
        EXPECT_EQ(mRest.PaintedPixels() - start, i * pixels) << "painted by the rest";
    }
}
