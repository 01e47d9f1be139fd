// The product's editor embedded in a real X window, as a host shows it: what OpenGL puts on the screen agrees
// with the software picture of the same scene (the about box, the welcome box, the modulation amounts, the
// steps, the drive page and the delay display; the drive page's animated backdrop and its sine are drawn in
// place), and
// pointer events in the order the toolkit gets them from X reach what the user clicks: the about box opens
// and closes and the next click still works, and an entry of the tutorial list starts its tutorial.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Tutorials/TutoListComponent.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/IEditorSnapshot.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::ViewComp;

namespace
{
// How two pictures of one area differ: the mean absolute difference over the colour channels, the share
// of pixels whose largest channel difference is above kPixelTolerance, and the difference of the mean colours.
struct Difference
{
    double mean = 0.0;
    double outliers = 0.0;
    double meanColour = 0.0;
};

// The two renderers antialias edges and glyphs their own way: a pixel may differ this much.
constexpr int kPixelTolerance = 40;

Difference Compare(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Difference d;
    double sums[2][3] = {};
    long count = 0;
    long outliers = 0;
    double total = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y);
            const juce::Colour q = b.getPixelAt(x, y);
            const int channels[2][3] = {{p.getRed(), p.getGreen(), p.getBlue()},
                                        {q.getRed(), q.getGreen(), q.getBlue()}};
            int worst = 0;
            for (int c = 0; c < 3; ++c)
            {
                const int diff = std::abs(channels[0][c] - channels[1][c]);
                worst = std::max(worst, diff);
                total += diff;
                sums[0][c] += channels[0][c];
                sums[1][c] += channels[1][c];
            }
            outliers += worst > kPixelTolerance ? 1 : 0;
            ++count;
        }
    if (count == 0)
        return d;
    d.mean = total / (3.0 * static_cast<double>(count));
    d.outliers = static_cast<double>(outliers) / static_cast<double>(count);
    for (int c = 0; c < 3; ++c)
        d.meanColour = std::max(d.meanColour, std::abs(sums[0][c] - sums[1][c]) / static_cast<double>(count));
    return d;
}

class ProductEditorLive : public producttest::ProductControllerTest
{
protected:
    void SetUp() override
    {
        ProductControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(OpenEditor(), nullptr);
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr);
        // The display is shared with other tests: the pointer goes back where it was.
        ::Window rootWindow = 0;
        ::Window child = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &rootWindow, &child, &mPointerBefore.x, &mPointerBefore.y,
                      &windowX, &windowY, &mask);
        Steinberg::ViewRect size {};
        ASSERT_EQ(mView->getSize(&size), Steinberg::kResultOk);
        mWidth = size.getWidth();
        mHeight = size.getHeight();
        mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(mWidth),
                                      static_cast<unsigned>(mHeight), 0, 0, 0);
        XMapWindow(mDisplay, mParent);
        XSync(mDisplay, False);
        ASSERT_EQ(mView->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mParent)), "X11EmbedWindowID"),
                  Steinberg::kResultOk);
        mAttached = true;
        mRoot = mController->GetEditorRoot();
        ASSERT_NE(mRoot, nullptr);
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return mRoot->getPeer() != nullptr && mRoot->isShowing(); }, 5000));
        // The welcome of a first opening is closed as a user closes it.
        if (auto* welcome = Find("First Start MessagePopup"); welcome != nullptr && welcome->isVisible())
            welcome->Hide();
        testkit::gui::PumpMessagesFor(50);
    }
    void TearDown() override
    {
        if (mAttached)
            mView->removed();
        if (mDisplay != nullptr)
        {
            XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, mPointerBefore.x, mPointerBefore.y);
            XDestroyWindow(mDisplay, mParent);
            XSync(mDisplay, False);
            XCloseDisplay(mDisplay);
        }
        ProductControllerTest::TearDown();
    }

    SmartComponent* Find(const std::string& name) { return mBuilder->FindComponent(name); }
    SmartComponent& Get(const std::string& name)
    {
        SmartComponent* found = Find(name);
        EXPECT_NE(found, nullptr) << name;
        if (found == nullptr)
            throw std::runtime_error("no component " + name);
        return *found;
    }
    juce::Rectangle<int> BoundsInRoot(juce::Component& component)
    {
        return mRoot->getLocalArea(component.getParentComponent(), component.getBounds());
    }

    // One pointer event as the window gets it from X: the pointer itself is there (the toolkit reads its
    // live position for hovering) and the event goes through the window's peer.
    void PointerEvent(juce::Point<int> at, juce::ModifierKeys buttons)
    {
        juce::ComponentPeer* peer = mRoot->getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::Point<float> inPeer = peer->getComponent().getLocalPoint(mRoot, at.toFloat());
        const juce::Point<float> onScreen = peer->localToGlobal(inPeer);
        XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, juce::roundToInt(onScreen.x),
                     juce::roundToInt(onScreen.y));
        XSync(mDisplay, False);
        juce::ModifierKeys::currentModifiers = buttons;
        mTime += 150;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               mTime);
    }
    // A user's click at a point of the editor: the pointer moves there, the button goes down and up.
    void ClickAt(juce::Point<int> at)
    {
        PointerEvent(at + juce::Point<int>(3, 2), {});
        PointerEvent(at, {});
        testkit::gui::PumpMessagesFor(20);
        PointerEvent(at, juce::ModifierKeys::leftButtonModifier);
        PointerEvent(at, {});
        testkit::gui::PumpMessagesFor(60);
    }
    void ClickOn(juce::Component& component) { ClickAt(BoundsInRoot(component).getCentre()); }

    // The render passes needed to show what changed: the pictures of the first pass reach the component
    // layer of the next one; then the frame is on the screen.
    bool WaitForFrames()
    {
        auto* view = dynamic_cast<ViewComp*>(mRoot);
        if (view == nullptr || view->GetOpenGLContext() == nullptr)
            return false;
        if (!testkit::gui::PumpUntil([&] { return view->IsGLReady(); }, 10000))
            return false;
        for (int i = 0; i < 3; ++i)
        {
            const auto passes = view->GetRenderPassCount();
            mRoot->repaint();
            view->GetOpenGLContext()->triggerRepaint();
            if (!testkit::gui::PumpUntil([&] { return view->GetRenderPassCount() > passes; }, 5000))
                return false;
        }
        testkit::gui::PumpMessagesFor(150);
        return true;
    }
    // What the screen shows of the editor.
    juce::Image Screen()
    {
        XSync(mDisplay, False);
        juce::Image picture(juce::Image::RGB, mWidth, mHeight, true);
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(mWidth),
                                  static_cast<unsigned>(mHeight), AllPlanes, ZPixmap);
        if (image == nullptr)
            return picture;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.setPixelAt(x, y,
                                   juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xFF),
                                                static_cast<juce::uint8>((pixel >> 8) & 0xFF),
                                                static_cast<juce::uint8>(pixel & 0xFF)));
            }
        XDestroyImage(image);
        return picture;
    }
    // The same scene painted in software, over the black the screen is cleared to.
    juce::Image Software()
    {
        juce::Image picture(juce::Image::RGB, mWidth, mHeight, true);
        juce::Graphics g(picture);
        g.fillAll(juce::Colours::black);
        g.drawImageAt(mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f), 0, 0);
        return picture;
    }

    ::Display* mDisplay = nullptr;
    juce::Point<int> mPointerBefore;
    ::Window mParent = 0;
    bool mAttached = false;
    int mWidth = 0;
    int mHeight = 0;
    juce::Component* mRoot = nullptr;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(ProductEditorLive, OpenGLDrawsTheBoxesThePagesAndTheDisplaysAsSoftwareDoes)
{
    if (!WaitForFrames())
        GTEST_SKIP() << "no OpenGL context rendered on the test display";

    // Each scene: what is shown, then the areas compared pixel by pixel.
    struct Area
    {
        const char* component;
        // Animated: only the mean colours are compared.
        bool animated;
    };
    const auto check = [&](const char* scene, std::vector<Area> areas) {
        ASSERT_TRUE(WaitForFrames()) << scene;
        const juce::Image screen = Screen();
        const juce::Image software = Software();
        if (const char* folder = std::getenv("ZORVEK_LIVE_PICTURES"))
            for (const auto& [picture, kind] : {std::pair {&screen, "opengl"}, std::pair {&software, "software"}})
            {
                juce::FileOutputStream out(
                    juce::File(juce::String(folder))
                        .getChildFile(juce::String(scene).replace(" ", "_") + "_" + kind + ".png"));
                if (out.openedOk())
                    juce::PNGImageFormat().writeImageToStream(*picture, out);
            }
        for (const Area& area : areas)
        {
            SmartComponent& component = Get(area.component);
            ASSERT_TRUE(component.isShowing()) << scene << ": " << area.component;
            const juce::Rectangle<int> bounds = BoundsInRoot(component).getIntersection({0, 0, mWidth, mHeight});
            const Difference d = Compare(screen, software, bounds);
            EXPECT_LE(d.meanColour, 12.0) << scene << ": " << area.component;
            if (area.animated)
                continue;
            EXPECT_LE(d.mean, 8.0) << scene << ": " << area.component;
            EXPECT_LE(d.outliers, 0.05) << scene << ": " << area.component;
        }
    };

    check("the steps", {{"StepRoll", false}});
    // The drive page's backdrop moves, its sine and knobs lie on it: their mean colours agree.
    check("the drive page", {{"DriveVisualiser", true}, {"DriveScreen", true}, {"DriveSection", true}});

    // The drive page's backdrop and clipped sine: the OpenGL shader moves and shades the backdrop its own
    // way, so this asks that both are drawn in place: little of the section's plain colour shows through
    // the backdrop, and the sine's orange line is there as in software.
    {
        ASSERT_TRUE(WaitForFrames());
        const juce::Image screen = Screen();
        const juce::Image software = Software();
        const auto share = [](const juce::Image& image, juce::Rectangle<int> area, auto&& test) {
            long hits = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    hits += test(image.getPixelAt(x, y)) ? 1 : 0;
            return static_cast<double>(hits) / static_cast<double>(std::max(1, area.getWidth() * area.getHeight()));
        };
        const auto plainSection = [](juce::Colour c) {
            return std::abs(c.getRed() - 0x2E) <= 6 && std::abs(c.getGreen() - 0x32) <= 6 &&
                   std::abs(c.getBlue() - 0x38) <= 6;
        };
        const auto orange = [](juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 100 && c.getBlue() < 120; };
        const juce::Rectangle<int> backdrop = BoundsInRoot(Get("DriveVisualiser")).reduced(20, 0);
        EXPECT_LT(share(screen, backdrop, plainSection), 0.2) << "the drive backdrop is not drawn";
        EXPECT_LT(share(software, backdrop, plainSection), 0.2);
        const juce::Rectangle<int> sine = BoundsInRoot(Get("DriveScreen"));
        EXPECT_GT(share(screen, sine, orange), 0.5 * share(software, sine, orange)) << "the drive's sine is not drawn";
        EXPECT_GT(share(software, sine, orange), 0.008);
    }

    auto& about = Get("AboutPanel");
    about.Show();
    check("the about box", {{"AboutPanel", false}});
    about.Hide();

    // The modulation amounts, as resting on a modulation strip opens them.
    auto& amounts = Get("ModSourceEditor");
    amounts.Show();
    check("the modulation amounts", {{"ModSourceEditor", false}});
    amounts.Hide();

    auto& welcome = Get("First Start MessagePopup");
    welcome.Show();
    check("the welcome box", {{"First Start MessagePopup", false}});
    welcome.Hide();

    // A delay in the first slot, its page shown.
    const WrapperLib::ParamId type = mController->IdOf("FX1_ModuleType");
    ASSERT_NE(type, WrapperLib::kNoParamId);
    Steinberg::Vst::ParameterInfo info {};
    for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
        if (mController->getParameterInfo(i, info) == Steinberg::kResultOk && info.id == type)
            break;
    ASSERT_GT(info.stepCount, 2);
    mController->setParamNormalized(type, 2.0 / info.stepCount);
    ClickOn(Get("FX1PageTab"));
    check("the delay display", {{"FX1 Delay", false}});
}

// The editor left alone on its first page, the drive's backdrop showing: while the output meter reads silence
// nothing asks for frames; a reading above the floor sets the backdrop moving, and silence stops it again.
TEST_F(ProductEditorLive, TheIdleDrivePageDrawsNoFramesWhileTheSoundIsSilent)
{
    if (!WaitForFrames())
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    auto* view = dynamic_cast<ViewComp*>(mRoot);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Get("DriveVisualiser").isShowing());
    // The frames the opening asked for are drawn once none came for a while.
    const auto settled = [&] {
        for (int tries = 0; tries < 50; ++tries)
        {
            const auto passes = view->GetRenderPassCount();
            testkit::gui::PumpMessagesFor(300);
            if (view->GetRenderPassCount() == passes)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(settled()) << "the idle editor keeps drawing frames";
    // A late one-off repaint (a first timer tick's) may still come; a moving backdrop draws several a second.
    auto passes = view->GetRenderPassCount();
    testkit::gui::PumpMessagesFor(2000);
    EXPECT_LE(view->GetRenderPassCount(), passes + 2) << "the idle editor draws frames";

    const WrapperLib::ParamId level = mController->IdOf("OutputAnalyzer_EnvFolOutL1");
    ASSERT_NE(level, WrapperLib::kNoParamId);
    auto& parameters = mController->GetParamManager();
    parameters.SetParamValue(WrapperLib::ParamChangeSource::Engine, level, WrapperLib::ParamValue(0.5f));
    passes = view->GetRenderPassCount();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return view->GetRenderPassCount() > passes + 5; }, 10000))
        << "the backdrop does not move while the sound plays";
    parameters.SetParamValue(WrapperLib::ParamChangeSource::Engine, level, WrapperLib::ParamValue(0.0f));
    EXPECT_TRUE(settled()) << "the backdrop keeps moving after the sound ended";
}

// Tools read the text a component shows through the view: what a shown label says, nothing for a hidden one,
// cut to the room given, and a refusal for a name no component has; and whether it takes input.
TEST_F(ProductEditorLive, TheViewTellsToolsTheTextAComponentShows)
{
    Steinberg::FUnknownPtr<WrapperLib::IEditorText> texts(mView);
    ASSERT_TRUE(texts);
    char text[64] = "unchanged";
    ASSERT_EQ(texts->ReadText("AboutPanel_Name", text, sizeof text), Steinberg::kResultOk);
    EXPECT_STREQ(text, "");
    auto& about = Get("AboutPanel");
    about.Show();
    ASSERT_EQ(texts->ReadText("AboutPanel_Name", text, sizeof text), Steinberg::kResultOk);
    EXPECT_STREQ(text, "Zorvek");
    ASSERT_EQ(texts->ReadText("AboutPanel_Name", text, 4), Steinberg::kResultOk);
    EXPECT_STREQ(text, "Zor");
    about.Hide();
    EXPECT_EQ(texts->ReadText("No Such Component", text, sizeof text), Steinberg::kInvalidArgument);
    EXPECT_EQ(texts->ReadText("AboutPanel_Name", text, 0), Steinberg::kInvalidArgument);
    EXPECT_EQ(texts->ReadText(nullptr, text, sizeof text), Steinberg::kInvalidArgument);
    // Whether it takes input: the undo button greyed out by an empty history does not, the history list's does.
    EXPECT_EQ(texts->ReadEnabled("Undo"), Steinberg::kResultFalse);
    EXPECT_EQ(texts->ReadEnabled("ShowHistory"), Steinberg::kResultTrue);
    EXPECT_EQ(texts->ReadEnabled("No Such Component"), Steinberg::kInvalidArgument);
    EXPECT_EQ(texts->ReadEnabled(nullptr), Steinberg::kInvalidArgument);
}

TEST_F(ProductEditorLive, TheClickAfterTheAboutBoxOpensOrClosesIsNotLost)
{
    auto& about = Get("AboutPanel");
    auto& tutorials = Get("TutorialsPage");

    ClickOn(Get("AboutButton"));
    ASSERT_TRUE(about.isVisible()) << "the about button opened nothing";
    // The box closes on a click on what it shows, its "Click to close" line too.
    ClickOn(Get("AboutPanel_Close"));
    EXPECT_FALSE(about.isVisible()) << "the click on the about box did not close it";
    ClickOn(Get("TutorialsButton"));
    EXPECT_TRUE(tutorials.isVisible()) << "the first click after the about box closed was lost";
    ClickOn(Get("TutorialsPageClose"));
    EXPECT_FALSE(tutorials.isVisible());

    // Closed by a click beside it, on the dimmed editor.
    ClickOn(Get("AboutButton"));
    ASSERT_TRUE(about.isVisible());
    ClickAt({60, 300});
    EXPECT_FALSE(about.isVisible()) << "the click beside the about box did not close it";
    ClickOn(Get("TutorialsButton"));
    EXPECT_TRUE(tutorials.isVisible()) << "the first click after the about box closed was lost";
}

TEST_F(ProductEditorLive, AClickOnATutorialOfTheListStartsIt)
{
    ClickOn(Get("TutorialsButton"));
    auto& page = Get("TutorialsPage");
    ASSERT_TRUE(page.isVisible());
    auto* list = dynamic_cast<JuceVelmoraLib::TutoListComponent*>(Find("Tuto_List"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetEngine(), nullptr);
    ASSERT_FALSE(list->GetCategories().empty());
    ASSERT_FALSE(list->GetCategories().front().buttons.empty());
    JuceVelmoraLib::Button& entry = *list->GetCategories().front().buttons.front();
    EXPECT_EQ(list->GetEngine()->GetRunningIndex(), -1);

    // The point a user clicks on is the entry's, not the page's under it.
    const juce::Point<int> centre = BoundsInRoot(entry).getCentre();
    EXPECT_EQ(mRoot->getComponentAt(centre), &entry);
    ClickAt(centre);
    EXPECT_GE(list->GetEngine()->GetRunningIndex(), 0) << "the click on " << entry.GetNameUtf8() << " started nothing";
    EXPECT_FALSE(page.isVisible()) << "a started tutorial closes the list";
}
