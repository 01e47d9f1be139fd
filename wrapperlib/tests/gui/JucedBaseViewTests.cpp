// The editor view in a real X window on the test display: the one accepted platform type, the child
// window of the root's size, sizes kept to the root, the host window's visibility reported by its 100 ms
// watch (resting, with the root's size poll, while no host window holds the view), and no window left after
// removal; a resize the host refuses, by host family.
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "platform/runloop/EmbedPlatformType.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "jucevelmoralib/src/widgets/Tooltip.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include "testkit/X11Windows.h"

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::ViewComp;
using WrapperLib::JucedBaseView;

namespace
{
class EditorViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr);
        mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 640, 480, 0, 0, 0);
        XMapWindow(mDisplay, mParent);
        XSync(mDisplay, False);
        mController = owned(new Vst::EditController());
        mRoot.setSize(320, 200);
        mView = owned(new JucedBaseView(mController, nullptr, nullptr, &mRoot, true));
        mRoot.AttachToHost(mView.get());
        mView->SetVisibilityListener([this](bool shown) { mShown.push_back(shown); });
    }
    void TearDown() override
    {
        mView = nullptr;
        mController = nullptr;
        if (mDisplay != nullptr)
        {
            XDestroyWindow(mDisplay, mParent);
            XCloseDisplay(mDisplay);
        }
    }
    std::vector<testkit::ChildWindow> Children() { return testkit::Children(mDisplay, mParent); }
    void* ParentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mParent)); }

    ::Display* mDisplay = nullptr;
    ::Window mParent = 0;
    IPtr<Vst::EditController> mController;
    ViewComp mRoot {"root"};
    IPtr<JucedBaseView> mView;
    std::vector<bool> mShown;
};
} // namespace

TEST_F(EditorViewTest, AcceptsOnlyTheX11EmbedType)
{
    struct Case
    {
        const char* type;
        tresult expected;
    };
    const Case cases[] = {{"X11EmbedWindowID", kResultTrue},   {"HWND", kResultFalse}, {"X11EmbedWindow", kResultFalse},
                          {"X11EmbedWindowIDs", kResultFalse}, {"", kResultFalse},     {nullptr, kResultFalse}};
    EXPECT_STREQ(platform::kEmbedPlatformType, kPlatformTypeX11EmbedWindowID);
    for (const Case& c : cases)
        EXPECT_EQ(mView->isPlatformTypeSupported(c.type), c.expected) << (c.type ? c.type : "null");
    EXPECT_EQ(mView->attached(ParentHandle(), "HWND"), kResultFalse);
    EXPECT_EQ(mView->attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_FALSE(mView->isOnDesktop());
    EXPECT_TRUE(Children().empty());
}

TEST_F(EditorViewTest, SizesFollowTheRoot)
{
    ViewRect size;
    EXPECT_EQ(mView->getSize(nullptr), kResultFalse);
    ASSERT_EQ(mView->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 320);
    EXPECT_EQ(size.getHeight(), 200);
    ViewRect asked(10, 20, 900, 900);
    ASSERT_EQ(mView->checkSizeConstraint(&asked), kResultOk);
    EXPECT_EQ(asked.right, 10 + 320);
    EXPECT_EQ(asked.bottom, 20 + 200);
    EXPECT_EQ(mView->canResize(), kResultFalse);
    EXPECT_EQ(mView->onSize(nullptr), kResultOk);
    // A fixed-size editor takes only its own size: a smaller or larger one would stretch the panel.
    const int before = mView->getWidth();
    for (ViewRect other : {ViewRect(0, 0, 800, 500), ViewRect(0, 0, 160, 100), ViewRect(0, 0, 320, 201)})
    {
        EXPECT_EQ(mView->onSize(&other), kResultFalse) << other.getWidth() << " x " << other.getHeight();
        EXPECT_EQ(mView->getWidth(), before);
    }
    ViewRect own(5, 5, 325, 205);
    EXPECT_EQ(mView->onSize(&own), kResultOk);
    EXPECT_EQ(mView->getWidth(), 320);
    EXPECT_EQ(mView->getHeight(), 200);
    EXPECT_EQ(mRoot.getWidth(), 320);

    JucedBaseView rootless(mController, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(rootless.getSize(&size), kResultFalse);
    EXPECT_EQ(rootless.checkSizeConstraint(&asked), kResultFalse);
    rootless.removed();
}

TEST_F(EditorViewTest, EmbedsOneViewableChildWindowAndRemovesIt)
{
    ASSERT_EQ(mView->setFrame(nullptr), kResultOk);
    ASSERT_EQ(mView->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    ASSERT_TRUE(testkit::gui::PumpUntil([&] {
        const auto children = Children();
        return children.size() == 1 && children[0].mapState == IsViewable;
    }));
    const auto children = Children();
    EXPECT_EQ(children[0].width, 320);
    EXPECT_EQ(children[0].height, 200);

    // The host window's visibility, through the 100 ms watch (the wait allows for a busy machine).
    XUnmapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !mShown.empty() && !mShown.back(); }, 3000));
    EXPECT_FALSE(mView->IsWindowShown());
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !mShown.empty() && mShown.back(); }, 3000));

    ASSERT_EQ(mView->removed(), kResultOk);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return Children().empty(); }));
    EXPECT_FALSE(mView->isOnDesktop());

    // Attached again after removal.
    ASSERT_EQ(mView->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return Children().size() == 1; }));
    EXPECT_EQ(mView->removed(), kResultOk);
}

// Drawn in software, the first picture is painted and sent to the window before attached returns, not at the
// peer's next refresh tick: no message is served in between.
TEST_F(EditorViewTest, InSoftwareTheFirstPictureIsPaintedBeforeAttachedReturns)
{
    struct Counted : juce::Component
    {
        void paint(juce::Graphics&) override { ++paints; }
        int paints = 0;
    } child;
    child.setBounds(0, 0, 160, 200);
    mRoot.addAndMakeVisible(child);
    mView->SetSoftwareDrawing(true);
    ASSERT_EQ(mView->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(child.paints, 1);
    EXPECT_EQ(mView->removed(), kResultOk);
    mRoot.removeChildComponent(&child);
}

// A view over a root of the product's kind, with its size poll, and the visibility changes it told.
struct PolledView
{
    explicit PolledView(Vst::EditController* controller)
    {
        root.setSize(320, 200);
        view = owned(new JucedBaseView(controller, nullptr, nullptr, &root, true));
        root.SetBaseView(view.get());
        view->SetVisibilityListener([this](bool s) { shown.push_back(s); });
    }
    WrapperLib::JucedViewComp root;
    IPtr<JucedBaseView> view;
    std::vector<bool> shown;
};

// Without a host window nothing the watch or the size poll follows can change: after one tick each they rest,
// and attaching the view starts both again.
TEST_F(EditorViewTest, TheWatchAndTheSizePollRestWithoutAHostWindow)
{
    PolledView polled(mController);
    WrapperLib::JucedViewComp& root = polled.root;
    IPtr<JucedBaseView>& view = polled.view;
    const std::vector<bool>& shown = polled.shown;
    WrapperLib::SizeUpdaterTimer* updater = root.GetSizeUpdater();
    ASSERT_NE(updater, nullptr);
    const auto polling = [&] { return updater->isTimerRunning(WrapperLib::SizeUpdaterTimer::kPoll); };
    const auto resting = [&] { return !view->IsWatchingWindow() && !polling(); };
    EXPECT_TRUE(view->IsWatchingWindow());
    EXPECT_TRUE(polling());
    EXPECT_TRUE(testkit::gui::PumpUntil(resting, 3000));
    EXPECT_EQ(shown, std::vector<bool> {false});

    ASSERT_EQ(view->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_TRUE(view->IsWatchingWindow());
    EXPECT_TRUE(polling());
    // The first poll fits the height to the screen; the watch still sees the host window go and come.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !root.IsOptimizePending(); }, 3000));
    XUnmapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return shown.size() == 2 && !shown.back(); }, 3000));
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return shown.size() == 3 && shown.back(); }, 3000));
    EXPECT_TRUE(view->IsWatchingWindow());
    EXPECT_TRUE(polling());

    // Removed: the watch reports the window gone, then both rest again.
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(testkit::gui::PumpUntil(resting, 3000));
    EXPECT_EQ(shown, (std::vector<bool> {false, false, true, false}));
}

// In a host window the watch and the size poll slow to a second once nothing they follow changes; a call of
// the host or a mouse event in the window brings the 100 ms back at once, and a change seen at the slow pace
// does too.
TEST_F(EditorViewTest, InAHostWindowTheWatchAndTheSizePollSlowWhileIdleAndHurryAtTheFirstEvent)
{
    PolledView polled(mController);
    WrapperLib::JucedViewComp& root = polled.root;
    IPtr<JucedBaseView>& view = polled.view;
    const std::vector<bool>& shown = polled.shown;
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    ASSERT_EQ(view->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    const auto paces = [&] { return std::make_pair(view->WatchInterval(), root.SizePollInterval()); };
    const std::pair<int, int> idle {1000, 1000};
    const std::pair<int, int> hurried {100, 100};
    const auto rested = [&] { return paces() == idle; };
    ASSERT_TRUE(testkit::gui::PumpUntil(rested, 6000));

    ViewRect own(0, 0, view->getWidth(), view->getHeight());
    ASSERT_EQ(view->onSize(&own), kResultOk);
    EXPECT_EQ(paces(), hurried) << "a host call";
    ASSERT_TRUE(testkit::gui::PumpUntil(rested, 6000));

    juce::ComponentPeer* peer = view->getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {20.0f, 20.0f}, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    EXPECT_EQ(paces(), hurried) << "the pointer in the window";
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {-30.0f, -30.0f}, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    ASSERT_TRUE(testkit::gui::PumpUntil(rested, 6000));

    // The host window going and coming reaches the resting watch as the server's events, which report it at
    // once and bring back the short pace.
    const int wakes = view->WindowEventsSeen();
    XUnmapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return !shown.empty() && !shown.back(); }, 3000));
    EXPECT_EQ(view->WatchInterval(), 100);
    EXPECT_GT(view->WindowEventsSeen(), wakes);
    ASSERT_TRUE(testkit::gui::PumpUntil(rested, 6000));
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return shown.back(); }, 3000));
    EXPECT_EQ(view->removed(), kResultOk);
}

namespace
{
// A host frame that resizes the view as hosts must and records the sizes asked for.
class RecordingFrame : public IPlugFrame
{
public:
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        mSizes.push_back(*newSize);
        return view->onSize(newSize);
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<ViewRect> mSizes;
};
} // namespace

TEST_F(EditorViewTest, ContentScaleMagnifiesTheRootAndAsksTheHostForTheSize)
{
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    ASSERT_NE(scaling, nullptr);
    RecordingFrame frame;
    ASSERT_EQ(mView->setFrame(&frame), kResultOk);

    for (float refused : {0.0f, 0.5f, -2.0f, 8.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(scaling->setContentScaleFactor(refused), kResultFalse) << refused;
    EXPECT_TRUE(frame.mSizes.empty());

    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    ASSERT_EQ(frame.mSizes.size(), 1u);
    EXPECT_EQ(frame.mSizes[0].getWidth(), 640);
    EXPECT_EQ(frame.mSizes[0].getHeight(), 400);
    ViewRect size;
    ASSERT_EQ(mView->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 400);
    ViewRect asked(0, 0, 100, 100);
    ASSERT_EQ(mView->checkSizeConstraint(&asked), kResultOk);
    EXPECT_EQ(asked.getWidth(), 640);
    EXPECT_EQ(mRoot.getWidth(), 320);
    ViewRect unscaled(0, 0, 320, 200);
    EXPECT_EQ(mView->onSize(&unscaled), kResultFalse);
    EXPECT_EQ(mView->getWidth(), 640);

    ASSERT_EQ(mView->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] {
        const auto children = Children();
        return children.size() == 1 && children[0].width == 640 && children[0].height == 400;
    }));
    // A point of the root lands at twice its position in the view.
    const juce::Point<int> inView = mView->getLocalPoint(&mRoot, juce::Point<int>(100, 50));
    EXPECT_EQ(inView, juce::Point<int>(200, 100));
    scaling->release();
    EXPECT_EQ(mView->removed(), kResultOk);
    mView->setFrame(nullptr);
}

// The content scale counts as display density when the builder picks its image set: under a factor of 2 a
// resolution draws from the images made for twice its size, at every resolution the zoom keys reach.
TEST_F(EditorViewTest, ContentScalePicksTheImageSetOfTheMagnifiedSize)
{
    testkit::gui::GuiFromXml gui(320, 200);
    ASSERT_TRUE(gui.Build(R"(<gui><resolutions><r name="50%" path="100%" w="160" h="100"/>
        <r name="100%" path="200%" w="320" h="200"/></resolutions><components/></gui>)"))
        << gui.mBuilder.GetLastError();
    std::vector<std::string> sets;
    gui.mBuilder.mImageSizeListener = [&](const std::string& size) { sets.push_back(size); };
    gui.mBuilder.SetResolution("100%");
    ASSERT_EQ(sets, std::vector<std::string>({"100%"}));

    ViewComp root {"root"};
    root.setSize(320, 200);
    IPtr<JucedBaseView> view = owned(new JucedBaseView(mController, nullptr, &gui.mBuilder, &root, true));
    ASSERT_EQ(view->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(sets.back(), "200%");
    gui.mBuilder.SetResolution("50%");
    EXPECT_EQ(sets.back(), "100%");
    gui.mBuilder.SetResolution("100%");
    EXPECT_EQ(sets.back(), "200%");
    ASSERT_EQ(view->setContentScaleFactor(1.0f), kResultOk);
    EXPECT_EQ(sets.back(), "100%");
    view->removed();
}

TEST_F(EditorViewTest, LosingTheFocusHidesTheParameterTooltip)
{
    testkit::gui::WidgetFromXml gui(600, 400);
    gui.AddParameter("Cutoff", 1, 0.25f);
    ASSERT_TRUE(gui.mGui.Build(R"(<gui><sharedcomponents>
        <messagemanager x="0" y="0" w="10" h="10" popup-active="false"/></sharedcomponents><components>
          <autoscroll-label title="Toolbar_bottom_Description" x="0" y="360" w="600" h="40"/>
          <led title="Knob" x="100" y="100" w="40" h="40" param="Cutoff"/></components></gui>)"))
        << gui.Error();
    auto* knob = gui.Find("Knob");
    ASSERT_NE(knob, nullptr);
    testkit::gui::MouseEnter(*knob, {5.0f, 5.0f});
    JuceVelmoraLib::ParamTooltipManager* tooltips = gui.mGui.mBuilder.GetParamTooltipManager();
    ASSERT_NE(tooltips, nullptr);
    ASSERT_EQ(tooltips->GetCurrent(), knob);

    ViewComp root {"root"};
    root.setSize(320, 200);
    IPtr<JucedBaseView> view = owned(new JucedBaseView(mController, nullptr, &gui.mGui.mBuilder, &root, true));
    root.AttachToHost(view.get());
    ASSERT_EQ(view->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
    // Nothing focuses the embedded window on the bare display: the first watch finds it unfocused.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !view->IsWindowFocused(); }, 3000));
    EXPECT_EQ(tooltips->GetCurrent(), nullptr);
    EXPECT_EQ(view->removed(), kResultOk);
}

namespace
{
// A host frame that refuses every size the view asks for.
class RefusingFrame : public IPlugFrame
{
public:
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* size) override
    {
        mAsked.push_back(*size);
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<ViewRect> mAsked;
};

std::pair<int, int> WindowSize(::Display* display, ::Window window)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
}
} // namespace

TEST_F(EditorViewTest, AResizeTheHostRefusesFollowsTheHostFamily)
{
    struct Case
    {
        std::uint32_t hostCode;
        bool inVst2Wrapper;
        bool parentResized;  // the Cubase family inside the VST2 wrapper resizes the host's window itself
        bool boundsAtOrigin; // the Wavelab family puts the view back at the origin
    };
    const Case cases[] = {
        {23, true, true, false}, {23, false, false, false}, {10, true, false, false}, {33, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hostCode);
        XResizeWindow(mDisplay, mParent, 640, 480);
        XSync(mDisplay, False);
        RefusingFrame frame;
        ASSERT_EQ(mView->setFrame(&frame), kResultOk);
        mView->SetHostCode(c.hostCode);
        mView->SetInVst2Wrapper(c.inVst2Wrapper);
        // Placed inside a parent component: the position the Wavelab family resets.
        juce::Component holder;
        holder.addChildComponent(*mView);
        mRoot.setSize(300, 180);
        mView->setTopLeftPosition(7, 9);
        mView->ResizeToRootView(true);
        ASSERT_FALSE(frame.mAsked.empty());
        EXPECT_EQ(frame.mAsked.back().getWidth(), 300);
        EXPECT_EQ(frame.mAsked.back().getHeight(), 180);
        EXPECT_EQ(mView->getPosition() == juce::Point<int>(0, 0), c.boundsAtOrigin);
        holder.removeChildComponent(mView.get());
        // Embedded in the host's window, which the view resizes itself when the host refuses.
        ASSERT_EQ(mView->attached(ParentHandle(), "X11EmbedWindowID"), kResultOk);
        mRoot.setSize(320, 200);
        mView->ResizeToRootView(true);
        mRoot.setSize(300, 180);
        mView->ResizeToRootView(true);
        XSync(mDisplay, False);
        const std::pair<int, int> expected = c.parentResized ? std::pair(300, 180) : std::pair(640, 480);
        EXPECT_EQ(WindowSize(mDisplay, mParent), expected);
        ASSERT_EQ(mView->removed(), kResultOk);
        ASSERT_EQ(mView->setFrame(nullptr), kResultOk);
        mRoot.setSize(320, 200);
    }
}
