// The root view rendering on a real context on the test display: a snapshot of OpenGL-drawn children agrees
// with the software picture of the same scene, and frames keep rendering while the message thread replaces
// children and takes snapshots, or repaints a texture-cached child under continuous frames, with no X error.
// Run under ThreadSanitizer these also check that the render thread and the message thread never race.
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace JuceVelmoraLib::DeclarativeUI;
using namespace juce::gl;

namespace
{
std::atomic<int> sXErrors {0};
// Without a window manager the toolkit's window asks for properties whose atoms nobody made (BadAtom on
// GetProperty and ChangeProperty); those are the display's, any other error counts.
int CountXError(Display*, XErrorEvent* event)
{
    const bool noWindowManagerAtom = event->error_code == BadAtom &&
                                     (event->request_code == 18 || event->request_code == 20);
    if (noWindowManagerAtom)
        return 0;
    ++sXErrors;
    std::fprintf(stderr, "X error %d, request %d.%d\n", int(event->error_code), int(event->request_code),
                 int(event->minor_code));
    return 0;
}

struct WholeDisplay : IDisplayQuery
{
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int>) const override
    {
        return juce::Rectangle<int>(0, 0, 4000, 4000);
    }
    float GetLargestDisplayScale() const override { return 1.0f; }
};

// Fills its clip box with one colour through OpenGL.
class GLQuad : public SmartComponent
{
public:
    GLQuad(const std::string& name, juce::Colour colour) : SmartComponent(name), mColour(colour)
    {
        mOpenGLRendered = true;
    }
    void PaintOpenGL() override
    {
        glUseProgram(0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(mColour.getFloatRed(), mColour.getFloatGreen(), mColour.getFloatBlue(), 1.0f);
        glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
        glPopMatrix();
    }
    juce::Colour mColour;
};

// A texture-cached child whose software painting reads what the message thread changes.
struct Swatch : JuceVelmoraLib::OpenGLRenderedSmartComponent
{
    Swatch() : OpenGLRenderedSmartComponent("swatch") {}
    void paint(juce::Graphics& g) override
    {
        ++mPaints;
        g.fillAll(mFill);
    }
    juce::Colour mFill = juce::Colours::red;
    int mPaints = 0;
};

// Asks the view for a frame on every tick of its frame timer.
struct CountingDelegate : IOpenGLBackground
{
    void RenderBackground() override { ++mFrames; }
    std::atomic<int> mFrames {0};
};

class ViewCompRender : public testing::Test
{
protected:
    void SetUp() override
    {
        mView.AttachToHost(&mHost);
        mView.SetSize(120, 80);
        mHost.addToDesktop(0);
        mHost.setVisible(true);
        mView.InitOpenGL();
    }
    void TearDown() override
    {
        mView.ReleaseOpenGLContext();
        mHost.removeFromDesktop();
    }
    // A child at the bounds, named, shown and marked in the tree's scale context.
    GLQuad* AddQuad(const std::string& name, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        auto* quad = new GLQuad(name, colour);
        quad->setBounds(bounds);
        mView.AddNamedChild(quad);
        mView.addAndMakeVisible(quad);
        quad->SetScaleContextFromParent();
        mView.GetOwnScaleContext().PrepareSnapshotImage();
        return quad;
    }
    bool WaitForFrames()
    {
        return testkit::gui::PumpUntil([&] { return mView.IsGLReady(); }, 10000);
    }

    WholeDisplay mDisplay;
    ScopedGuiServices mServices {GuiServices {&mDisplay, nullptr, nullptr, nullptr, nullptr}};
    ViewComp mView {"root"};
    BaseView mHost {nullptr, &mView, true};
};
} // namespace

TEST_F(ViewCompRender, OpenGLSnapshotAgreesWithTheSoftwarePicture)
{
    if (!WaitForFrames())
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    const juce::Colour green(0xFF20C040u);
    AddQuad("quad", {20, 10, 40, 30}, green);
    ASSERT_TRUE(mView.GetOwnScaleContext().mNeedsOpenGL);

    const juce::Image snapshot = mView.CreateSnapshot();
    ASSERT_TRUE(snapshot.isValid());
    ASSERT_EQ(snapshot.getBounds(), juce::Rectangle<int>(0, 0, 120, 80));

    // The same scene drawn in software: the view's own painting, the quad over it.
    juce::Image software =
        mView.createComponentSnapshot(mView.getLocalBounds(), true, 1.0f).convertedToFormat(juce::Image::ARGB);
    {
        juce::Graphics g(software);
        g.setColour(green);
        g.fillRect(20, 10, 40, 30);
    }
    int worst = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const juce::Colour a = snapshot.getPixelAt(x, y);
            const juce::Colour b = software.getPixelAt(x, y);
            worst = std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                              std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
        }
    EXPECT_LE(worst, 2);
}

TEST_F(ViewCompRender, FramesContinueWhileChildrenAreReplacedAndSnapshotsTaken)
{
    const auto previous = XSetErrorHandler(CountXError);
    sXErrors = 0;
    if (!WaitForFrames())
    {
        XSetErrorHandler(previous);
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    }
    const auto passesBefore = mView.GetRenderPassCount();
    GLQuad* current = nullptr;
    int validSnapshots = 0;
    for (int round = 0; round < 100; ++round)
    {
        GLQuad* next = AddQuad("quad" + std::to_string(round), {round % 60, round % 40, 30, 20},
                               juce::Colour(0xFF000000u | juce::uint32(round * 2500)));
        if (current != nullptr)
            mView.DeleteNamedChild(current);
        current = next;
        if (mView.CreateSnapshot().isValid())
            ++validSnapshots;
        current->RepaintOpenGL();
        testkit::gui::PumpMessagesFor(2);
    }
    EXPECT_EQ(validSnapshots, 100);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return mView.GetRenderPassCount() > passesBefore; }, 5000));
    XSetErrorHandler(previous);
    EXPECT_EQ(sXErrors.load(), 0);
}

TEST_F(ViewCompRender, TextureCachedChildRepaintedUnderContinuousFrames)
{
    const auto previous = XSetErrorHandler(CountXError);
    sXErrors = 0;
    if (!WaitForFrames())
    {
        XSetErrorHandler(previous);
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    }
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
    auto* swatch = new Swatch();
    swatch->setBounds(10, 10, 40, 30);
    mView.AddNamedChild(swatch);
    mView.addAndMakeVisible(swatch);
    swatch->SetScaleContextFromParent();
    // A context made after the child exists hands it its texture.
    mView.InitOpenGL();

    CountingDelegate delegate;
    mView.SetFrameRate(200);
    mView.SetRenderDelegate(&delegate);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return swatch->GetCachedTexture() != nullptr; }, 10000));

    for (int round = 0; round < 200; ++round)
    {
        swatch->mFill = juce::Colour(0xFF000000u | juce::uint32(round * 40503));
        swatch->repaint(round % 40, round % 30, 8, 8);
        if (round % 50 == 49)
        {
            swatch->setSize(40 + round % 7, 30);
            swatch->LayoutChildren();
        }
        testkit::gui::PumpMessagesFor(1);
    }
    const int framesSoFar = delegate.mFrames.load();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return delegate.mFrames.load() > framesSoFar; }, 5000));
    // Every invalidated area reached the texture in a later frame.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return swatch->GetCachedTexture()->GetDirtyRegion().isEmpty(); }, 5000));
    EXPECT_GT(swatch->mPaints, 1);
    // A repaint after the storm is painted into the texture by a later frame.
    const int paints = swatch->mPaints;
    swatch->repaint();
    EXPECT_TRUE(testkit::gui::PumpUntil(
        [&] { return swatch->mPaints > paints && swatch->GetCachedTexture()->GetDirtyRegion().isEmpty(); }, 5000));

    mView.SetRenderDelegate(nullptr);
    XSetErrorHandler(previous);
    EXPECT_EQ(sXErrors.load(), 0);
}

TEST_F(ViewCompRender, AnOpenGLChildUnderAnOpaquePanelShowsOnTheScreenInItsPlace)
{
    if (!WaitForFrames())
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    // An opaque panel, the quad on it, and a grey box over part of the quad: the component layer, drawn
    // over the render pass, shows the quad between the two as software would.
    auto* panel = new SmartComponent("panel");
    panel->SetBgColour(juce::Colour(0xFF303030u));
    panel->setBounds(0, 0, 120, 80);
    mView.AddNamedChild(panel);
    mView.addAndMakeVisible(panel);
    panel->SetScaleContextFromParent();
    const juce::Colour green(0xFF20C040u);
    auto* quad = new GLQuad("quad", green);
    quad->setBounds(20, 10, 40, 30);
    panel->AddNamedChild(quad);
    panel->addAndMakeVisible(quad);
    quad->SetScaleContextFromParent();
    auto* cover = new SmartComponent("cover");
    cover->SetBgColour(juce::Colour(0xFF808080u));
    cover->setBounds(50, 10, 30, 30);
    panel->AddNamedChild(cover);
    panel->addAndMakeVisible(cover);
    cover->SetScaleContextFromParent();

    for (int i = 0; i < 3; ++i)
    {
        const auto passes = mView.GetRenderPassCount();
        mView.repaint();
        mView.GetOpenGLContext()->triggerRepaint();
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return mView.GetRenderPassCount() > passes; }, 5000));
    }
    testkit::gui::PumpMessagesFor(100);
    EXPECT_TRUE(GetOpenGLPicture(*quad).isValid());
    {
        juce::Image software(juce::Image::ARGB, 4, 4, true);
        juce::Graphics g(software);
        EXPECT_FALSE(DrawsOpenGLPicture(*quad, g)) << "a software image gets the software picture";
    }

    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(mHost.getWindowHandle()));
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, 120, 80, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const auto rgb = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return juce::Colour(static_cast<juce::uint8>((p >> 16) & 0xFF), static_cast<juce::uint8>((p >> 8) & 0xFF),
                            static_cast<juce::uint8>(p & 0xFF));
    };
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    const juce::Colour quadShown = rgb(30, 20);
    const juce::Colour coverShown = rgb(65, 20);
    const juce::Colour panelShown = rgb(100, 60);
    XDestroyImage(image);
    XCloseDisplay(display);
    EXPECT_TRUE(near(quadShown, green)) << quadShown.toDisplayString(false);
    EXPECT_TRUE(near(coverShown, juce::Colour(0xFF808080u))) << coverShown.toDisplayString(false);
    EXPECT_TRUE(near(panelShown, juce::Colour(0xFF303030u))) << panelShown.toDisplayString(false);
}
