// The zoomable container and its viewport: the attached component moved into the viewport, scrollbars shown by
// the description, the wheel rule, zoom by drag, buttons and double click, drag scrolling, the debounced
// "IsScrolling", edge auto-scrolling, headers on an edge, finite geometry for empty attachments, the clip
// pushed around its OpenGL rendering (also on a real context) and the context and scale broadcasts handed on
// to the attached component.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::VelmoraViewport;
using JuceVelmoraLib::ZoomableComponent;
using JuceVelmoraLib::ZoomableHeader;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Builds a 100 x 50 container "z" around a child "content". The default content of 300 x 200
// overflows on both axes, leaving 200 pixels of travel in x and 150 in y before scrollbars are
// counted. The attributes text goes into the container's own tag, and extra adds siblings after
// the content, such as headers.
std::string Zoomable(const std::string& attributes, const std::string& content = R"(w="300" h="200")",
                     const std::string& extra = {})
{
    return R"(<zoomablecomponent title="z" x="0" y="0" w="100" h="50" attached_comp="content" )" + attributes +
           R"(><smartcomponent title="content" check-bounds="0" x="0" y="0" )" + content + "/>" + extra +
           "</zoomablecomponent>";
}

// Records the wheel movements its children hand on.
struct WheelSink : juce::Component
{
    // The base class would pass the event on to its own parent. This override ends the chain, so
    // the size of mSeen is the number of events the child did not keep.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        mSeen.push_back({wheel.deltaX, wheel.deltaY});
    }
    std::vector<juce::Point<float>> mSeen;
};

// A 100 x 100 viewport inside a WheelSink. The content is 400 long on a scrollable axis and 50 on
// the other, where it fits and cannot move.
struct ViewportRig
{
    explicit ViewportRig(bool vertical, bool horizontal)
    {
        parent.setSize(100, 100);
        parent.addAndMakeVisible(viewport);
        viewport.setBounds(0, 0, 100, 100);
        content.setSize(horizontal ? 400 : 50, vertical ? 400 : 50);
        // With false the viewport does not own the content, which is a member of this rig and must
        // not be deleted twice.
        viewport.setViewedComponent(&content, false);
        viewport.SetScrollBarsShown(vertical, horizontal, vertical, horizontal);
        // The position is clamped to what the content allows, so this must follow the sizes. A
        // horizontal-only rig starts at (100, 0), a vertical-only one at (0, 100).
        viewport.setViewPosition(100, 100);
    }
    // Takes x before y, while the testkit function expects y before x, hence the swapped arguments
    // in the call.
    void Wheel(float dx, float dy, juce::ModifierKeys mods = {})
    {
        testkit::gui::Wheel(viewport, {10.0f, 10.0f}, dy, dx, mods);
    }
    WheelSink parent;
    VelmoraViewport viewport;
    juce::Component content;
};

// Collects the values of the container's "IsScrolling" signal in order. The slot captures this, so
// a Recorder must stay at its address while it is connected, and it must be declared after the
// widgets so that it goes before them.
struct Recorder
{
    explicit Recorder(ZoomableComponent& z)
    {
        SignalSlotEntry entry;
        // A constructor cannot use the fatal ASSERT macros, so a missing signal is only reported
        // as a non-fatal failure.
        EXPECT_TRUE(z.GetSignal("IsScrolling", entry));
        mConnection = GetSignalObject<void(std::int32_t)>(entry)->connect(
            [this](std::int32_t v) { mSeen.push_back(v); });
    }
    // A plain boost connection does not disconnect when it is destroyed. Without this call the
    // signal could still reach a Recorder that is gone.
    ~Recorder() { mConnection.disconnect(); }
    std::vector<int> mSeen;
    boost::signals2::connection mConnection;
};

// Notes the clip in force while it renders.
class ClipProbe : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // The clip has to be read during the call, because the container pops it again once the
    // attached component has rendered. Without a scale context mClip stays empty.
    void RenderOpenGL(juce::Point<int> offset) override
    {
        mOffset = offset;
        if (auto* context = FindScaleContext())
            mClip = context->GetViewportTop();
        ++mRenders;
    }
    juce::Point<int> mOffset;
    juce::Rectangle<int> mClip;
    int mRenders = 0;
};
} // namespace

// The delta is multiplied by 14 times the step size, here 14 x 16 = 224, and the fraction is
// dropped: 0.01 gives 2.24 and so 2, and -0.5 gives -112. A movement of less than a pixel becomes
// one pixel with its sign kept, as 0.001 gives 0.224 and so 1. Only an exact zero stays zero.
TEST(VelmoraViewport, WheelDistancesUseFourteenStepsAndAtLeastAPixel)
{
    EXPECT_EQ(VelmoraViewport::RescaleWheelDelta(0.01f, 16), 2);
    EXPECT_EQ(VelmoraViewport::RescaleWheelDelta(0.001f, 16), 1);
    EXPECT_EQ(VelmoraViewport::RescaleWheelDelta(-0.001f, 16), -1);
    EXPECT_EQ(VelmoraViewport::RescaleWheelDelta(0.0f, 16), 0);
    EXPECT_EQ(VelmoraViewport::RescaleWheelDelta(-0.5f, 16), -112);
}

TEST(VelmoraViewport, WheelScrollsWhatItCanAndHandsOnTheRest)
{
    {
        // With alt held the viewport does not scroll, although both axes could move, and the
        // parent gets the delta unchanged.
        ViewportRig rig(true, true);
        rig.Wheel(0.0f, 0.01f, juce::ModifierKeys(juce::ModifierKeys::altModifier));
        EXPECT_EQ(rig.viewport.getViewPosition(), juce::Point<int>(100, 100));
        ASSERT_EQ(rig.parent.mSeen.size(), 1u);
        EXPECT_FLOAT_EQ(rig.parent.mSeen[0].y, 0.01f);
    }
    {
        // Shift turns a vertical wheel movement into a horizontal one: 0.01 moves x by 2 pixels,
        // from 100 to 98.
        ViewportRig rig(false, true);
        rig.Wheel(0.0f, 0.01f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
        EXPECT_EQ(rig.viewport.getViewPosition(), juce::Point<int>(98, 0));
        // With shift held, a purely sideways movement neither scrolls nor reaches the parent: the
        // viewport uses it up.
        rig.Wheel(0.01f, 0.0f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
        EXPECT_EQ(rig.viewport.getViewPosition(), juce::Point<int>(98, 0));
        EXPECT_TRUE(rig.parent.mSeen.empty());
        // A vertical movement over a horizontal viewport goes on to the parent.
        rig.Wheel(0.0f, 0.01f);
        EXPECT_EQ(rig.parent.mSeen.size(), 1u);
    }
    {
        // One event is split between two receivers. The viewport takes the vertical part, 100 to
        // 98, and the parent gets the sideways part with y set to zero, so nothing is scrolled
        // twice.
        ViewportRig rig(true, false);
        rig.Wheel(0.01f, 0.01f);
        EXPECT_EQ(rig.viewport.getViewPosition(), juce::Point<int>(0, 98));
        ASSERT_EQ(rig.parent.mSeen.size(), 1u);
        EXPECT_FLOAT_EQ(rig.parent.mSeen[0].x, 0.01f);
        EXPECT_FLOAT_EQ(rig.parent.mSeen[0].y, 0.0f);
    }
}

TEST(VelmoraViewport, ScrollbarKeepsItsSpanAfterTheViewportPlacesIt)
{
    ViewportRig rig(true, true);
    // The first argument selects the horizontal bar here, followed by its start and its length.
    rig.viewport.SetScrollbarSpan(1, 20, 50);
    // The new size differs from the rig's 100 x 100 on purpose: JUCE lays the scrollbars out again
    // only on a real change, and that layout is what could overwrite the span.
    rig.viewport.setBounds(0, 0, 90, 90);
    EXPECT_EQ(rig.viewport.getHorizontalScrollBar().getX(), 20);
    EXPECT_EQ(rig.viewport.getHorizontalScrollBar().getWidth(), 50);
}

TEST(ZoomableComponent, ShowsTheAttachedComponentWithTheScrollbarsAsked)
{
    struct Case
    {
        const char* attribute;
        bool vertical;
        bool horizontal;
    };
    // Without the attribute both bars are enabled; "vertical" and "horizontal" leave one, "false"
    // none.
    const Case cases[] = {{"", true, true},
                          {R"(show-scrollbar="vertical")", true, false},
                          {R"(show-scrollbar="horizontal")", false, true},
                          {R"(show-scrollbar="false")", false, false}};
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        ASSERT_TRUE(gui.Build(Zoomable(c.attribute))) << gui.Error();
        auto* z = gui.Find<ZoomableComponent>("z");
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->GetViewport().getViewedComponent(), gui.Find("content"));
        // These JUCE getters tell whether a bar is enabled, not whether the content needs it at
        // the moment.
        EXPECT_EQ(z->GetViewport().isVerticalScrollBarShown(), c.vertical) << c.attribute;
        EXPECT_EQ(z->GetViewport().isHorizontalScrollBarShown(), c.horizontal) << c.attribute;
    }
}

// The first argument of ZoomAroundPoint picks the axis, 1 for the width and 0 for the height. The
// content starts at exactly the container's 100 x 50, so the lower limit is already in reach.
TEST(ZoomableComponent, ZoomsAroundTheAnchorAndNeverBelowItsOwnSize)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(Zoomable("", R"(w="100" h="50")"))) << gui.Error();
    auto* z = gui.Find<ZoomableComponent>("z");
    SmartComponent* content = gui.Find("content");
    // The content point under x = 50 must stay there. At factor 2 it lies 100 into the content, so
    // the left edge moves to 50 - 100 = -50.
    z->ZoomAroundPoint(1, 2.0f, {50, 0});
    EXPECT_EQ(content->getWidth(), 200);
    EXPECT_EQ(content->getX(), -50);
    // A quarter of 200 would be 50, which is narrower than the container, so the width stops at
    // 100. The height follows the same rule below: 150 x 0.1 = 15 is raised to 50.
    z->ZoomAroundPoint(1, 0.25f, {50, 0});
    EXPECT_EQ(content->getWidth(), 100);
    z->ZoomAroundPoint(0, 3.0f, {0, 10});
    EXPECT_EQ(content->getHeight(), 150);
    z->ZoomAroundPoint(0, 0.1f, {0, 10});
    EXPECT_EQ(content->getHeight(), 50);

    // Ctrl and a double click give the content the container's bounds again.
    z->ZoomAroundPoint(1, 2.0f, {50, 0});
    testkit::gui::DoubleClick(*z, {10.0f, 10.0f}, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 100, 50));
}

TEST(ZoomableComponent, PlainDragsScrollAndCtrlDragsZoom)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(Zoomable(""))) << gui.Error();
    auto* z = gui.Find<ZoomableComponent>("z");
    SmartComponent* content = gui.Find("content");
    // Starting at 100 of the 200 pixels of travel leaves room on both sides, so the drag is not
    // cut short by an edge.
    z->GetViewport().setViewPosition(100, 0);
    // The content follows the pointer: 20 pixels to the left raise the view position by 20, from
    // 100 to 120, and the width must stay as it was.
    testkit::gui::Drag(*z, {50.0f, 20.0f}, {30.0f, 20.0f});
    EXPECT_EQ(z->GetViewport().getViewPosition().x, 120);
    EXPECT_EQ(content->getWidth(), 300);

    // The pointer moves only vertically, 25 pixels down, and yet the width grows, from 300 to 450,
    // a factor of 1.5.
    testkit::gui::Drag(*z, {50.0f, 10.0f}, {50.0f, 35.0f}, 1, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(content->getWidth(), 450);
    // The helper also releases the button, after which no drag state may remain.
    EXPECT_FALSE(z->IsZoomDragging());
}

TEST(ZoomableComponent, IsScrollingIsDebouncedAndEdgesAutoScroll)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(Zoomable(""))) << gui.Error();
    auto* z = gui.Find<ZoomableComponent>("z");
    Recorder scrolling(*z);
    // This is the area already in view, so reporting it counts as no scrolling and sends nothing.
    z->OnVisibleAreaChanged({0, 0, 100, 50});
    EXPECT_TRUE(scrolling.mSeen.empty());
    // A real move sends 1 at once and starts the quiet timer. The 0 follows only when that timer
    // fires, so a run of moves does not flicker between the two values.
    z->GetViewport().setViewPosition(0, 30);
    EXPECT_EQ(scrolling.mSeen, std::vector<int> {1});
    EXPECT_TRUE(z->isTimerRunning(ZoomableComponent::kScrollQuietTimer));
    // Calling the callback by hand stands for the quiet period running out, which keeps the test
    // independent of real time.
    z->timerCallback(ZoomableComponent::kScrollQuietTimer);
    EXPECT_EQ(scrolling.mSeen, (std::vector<int> {1, 0}));

    // A child dragged at y = 5 is close to the top edge of the 50 high container, so the step is
    // negative and scrolls upwards. The timer waits the longer way round first: its initial
    // interval is the delay constant.
    z->ChildDraggedY(5);
    EXPECT_EQ(z->GetAutoScrollStep(), -10);
    EXPECT_EQ(z->getTimerInterval(ZoomableComponent::kAutoScrollTimer), ZoomableComponent::kAutoScrollDelayMs);
    // The first tick scrolls by the step, from 30 to 20, and changes the interval from the initial
    // delay to the repeat period.
    z->timerCallback(ZoomableComponent::kAutoScrollTimer);
    EXPECT_EQ(z->GetViewport().getViewPosition().y, 20);
    EXPECT_EQ(z->getTimerInterval(ZoomableComponent::kAutoScrollTimer), ZoomableComponent::kAutoScrollPeriodMs);
    // At y = 25, halfway down, no edge is near: the step returns to 0 and the timer stops.
    z->ChildDraggedY(25);
    EXPECT_EQ(z->GetAutoScrollStep(), 0);
    EXPECT_FALSE(z->isTimerRunning(ZoomableComponent::kAutoScrollTimer));
}

TEST(ZoomableComponent, EmptyAttachmentsGiveFiniteGeometry)
{
    // A zero width or height would be the divisor when a proportion is computed, so each axis is
    // emptied alone and both together. The last pair is the ordinary case.
    const juce::Point<int> sizes[] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (const juce::Point<int> size : sizes)
    {
        testkit::gui::WidgetFromXml gui;
        ASSERT_TRUE(gui.Build(Zoomable(R"(stretch-width="1" adapt-to-children-height="1" max-height="80")")))
            << gui.Error();
        auto* z = gui.Find<ZoomableComponent>("z");
        SmartComponent* content = gui.Find("content");
        // The content is emptied only after the build, so the calls that follow meet a container
        // that has already been laid out. They take it through resizing, scrolling on both axes, a
        // reported area and a zoom.
        content->setSize(size.x, size.y);
        z->setSize(120, 60);
        z->ScrollBy(0, -10);
        z->ScrollBy(1, -10);
        z->OnVisibleAreaChanged({0, 0, 10, 10});
        z->ZoomAroundPoint(0, 1.5f, {3, 3});
        z->setSize(100, 50);
        // isfinite rejects infinity as well as not-a-number, the results of dividing a nonzero
        // value or zero by zero.
        EXPECT_TRUE(std::isfinite(z->GetScrollProportion().x)) << size.x << "x" << size.y;
        EXPECT_TRUE(std::isfinite(z->GetScrollProportion().y)) << size.x << "x" << size.y;
        const auto b = content->getBounds();
        EXPECT_GE(b.getWidth(), 0);
        EXPECT_GE(b.getHeight(), 0);
        // A non-finite value converted to int tends to show up as a huge coordinate. The absolute
        // values keep a large negative position from cancelling a large size.
        EXPECT_LT(std::abs(b.getX()) + std::abs(b.getY()) + b.getWidth() + b.getHeight(), 100000);
        EXPECT_GE(z->getHeight(), 0);
    }
}

TEST(ZoomableComponent, DescriptionErrors)
{
    struct Case
    {
        // The strings are owned here because Zoomable returns temporaries; a const char* would
        // dangle after the table is built.
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {Zoomable(R"(controller_comp="x")"), "Zoomable z uses deprecated attribute controller_comp"},
        {Zoomable(R"(adapt-to-children-height="1" adapt-to-children-width="1")"),
         "z : A zoomable comp can't adapt to children both width and height."},
        {R"(<zoomablecomponent title="z" x="0" y="0" w="10" h="10" attached_comp="gone"/>)",
         "ZoomableComponent z : undefined attached_comp gone"},
        {Zoomable("", R"(w="300" h="200")", R"(<zoomableheader title="h" x="0" y="0" w="10" h="10"/>)"),
         "h : A zoomable header must have fixed-edge attribute."},
        {Zoomable("", R"(w="300" h="200")",
                  R"(<zoomableheader title="h" x="0" y="0" w="10" h="10" fixed-edge="middle"/>)"),
         R"(h : zoomable header fixed-edge attribute should be one of "top", "bottom", "left", "right".)"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(gui.Build(c.xml));
        // A substring is enough, so the error may carry more text around the message. Build
        // reports a bad description by returning false, not by throwing.
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}

TEST(ZoomableComponent, LeftHeaderKeepsItsEdgeWhileTheContentScrolls)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(
        Zoomable("", R"(w="300" h="200")",
                 R"(<zoomableheader title="h" check-bounds="0" x="0" y="0" w="20" h="200" fixed-edge="left"/>)")))
        << gui.Error();
    auto* z = gui.Find<ZoomableComponent>("z");
    auto* header = gui.Find<ZoomableHeader>("h");
    ASSERT_NE(header, nullptr);
    // The header is a child of the viewport, not of the content, so scrolling does not move it by
    // itself; the container has to place it.
    EXPECT_EQ(header->getParentComponent(), &z->GetViewport());
    // The height changes from 50 to 60, so the layout runs again with the header in place.
    z->setSize(100, 60);
    z->GetViewport().setViewPosition(50, 30);
    EXPECT_EQ(header->getX(), 0);
    // A left header stays put sideways but follows the content vertically: scrolling to y = 30
    // puts it at -30, while x remains 0.
    EXPECT_EQ(header->getY(), -30);
    // The horizontal bar starts after the 20 wide header instead of running beneath it.
    EXPECT_EQ(z->GetViewport().getHorizontalScrollBar().getX(), 20);
}

// Either one may be deleted while the other still refers to it. Apart from the setup checks
// nothing is asserted: the test passes by getting through both orders without touching a deleted
// object.
TEST(ZoomableComponent, AHeaderAndItsContainerGoInEitherOrder)
{
    for (const bool headerFirst : {true, false})
    {
        testkit::gui::WidgetFromXml gui;
        ASSERT_TRUE(gui.Build(
            Zoomable("", R"(w="300" h="200")",
                     R"(<zoomableheader title="h" check-bounds="0" x="0" y="0" w="20" h="200" fixed-edge="left"/>)")))
            << gui.Error();
        auto* z = gui.Find<ZoomableComponent>("z");
        auto* header = gui.Find<ZoomableHeader>("h");
        ASSERT_NE(header, nullptr);
        if (headerFirst)
        {
            z->DeleteNamedChild(header);
            // The viewport no longer tells the header about its moves.
            z->GetViewport().setViewPosition(50, 30);
        }
        gui.mGui.mRoot.DeleteNamedChild(z);
    }
}

TEST(ZoomableComponent, RendersTheAttachedComponentInsideItsClip)
{
    // The context is declared before the container, which keeps a pointer to it, and is therefore
    // destroyed after it.
    JuceVelmoraLib::ScaleContext context;
    ZoomableComponent z("z", "a", true, false, true, true);
    z.setBounds(0, 0, 100, 50);
    auto* probe = new ClipProbe("a");
    probe->setBounds(0, 0, 300, 200);
    z.addAndMakeVisible(probe);
    z.AddNamedChild(probe);
    // The name "a" given to the constructor is resolved here, so the child must have been
    // registered before this call.
    z.UpdateAfterChildrenLoading();
    z.SetScaleContext(&context);
    z.GetViewport().setViewPosition(40, 10);
    z.RenderOpenGL({5, 7});
    EXPECT_EQ(probe->mRenders, 1);
    // The attached component is drawn at the container's offset minus the scroll position: (5 -
    // 40, 7 - 10) = (-35, -3).
    EXPECT_EQ(probe->mOffset, juce::Point<int>(5 - 40, 7 - 10));
    // y counts from the bottom of the root (here the container itself).
    EXPECT_EQ(probe->mClip, juce::Rectangle<int>(5, 50 - 50 - 7, 100, 50));
    // What the container pushes for its content it must also pop, or the clip would spread to
    // whatever is rendered next.
    EXPECT_TRUE(context.mViewportStack.empty());
    EXPECT_TRUE(context.mScissorStack.empty());
}

TEST(ZoomableComponent, HandsTheContextClosingAndTheScaleChangeOnToTheAttachedComponent)
{
    // The attached component sits in the viewport and is not a direct child, so the container has
    // to forward these calls. The counters are compared with exactly 1, which also catches a call
    // that arrives by two routes.
    struct Attached : SmartComponent
    {
        using SmartComponent::SmartComponent;
        void NewOpenGLContextCreated() override { ++mCreated; }
        void OpenGLContextClosing() override { ++mClosing; }
        void UpdateAfterScaleChange() override { ++mScaleChanges; }
        int mCreated = 0;
        int mClosing = 0;
        int mScaleChanges = 0;
    };
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 400, 400);
    auto* owned = new ZoomableComponent("z", "a", true, false, true, true);
    ZoomableComponent& z = *owned;
    z.setBounds(0, 0, 100, 50);
    parent.addAndMakeVisible(owned);
    parent.AddNamedChild(owned);
    auto* attached = new Attached("a");
    attached->setBounds(0, 0, 300, 200);
    z.addAndMakeVisible(attached);
    z.AddNamedChild(attached);
    z.UpdateAfterChildrenLoading();

    parent.NewOpenGLContextCreated();
    parent.OpenGLContextClosing();
    EXPECT_EQ(attached->mCreated, 1);
    EXPECT_EQ(attached->mClosing, 1);

    // After the scale change the container fits the attached component again.
    z.mAdaptToChildrenHeight = true;
    // The content is 200 high, so adapting to it is cut to this maximum. The container was 50 high
    // before, so a height of 30 shows that the scale change made it fit again.
    z.mMaxHeight = 30;
    parent.UpdateAfterScaleChange();
    EXPECT_EQ(attached->mScaleChanges, 1);
    EXPECT_EQ(z.getHeight(), 30);
}

TEST(ZoomableComponent, ClipsTheOpenGLRenderingOfItsContentOnARealContext)
{
    using namespace juce::gl;
    // Clears the whole frame in red through the clip in force.
    struct Filler : SmartComponent
    {
        using SmartComponent::SmartComponent;
        // glClear ignores the GL viewport but obeys the scissor box, so the red area shows exactly
        // the clip in force, whatever the size or position of the component.
        void RenderOpenGL(juce::Point<int>) override
        {
            FindScaleContext()->ApplyClip();
            glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    };
    juce::Component root;
    root.setSize(64, 64);
    JuceVelmoraLib::ScaleContext context;
    context.mOwner = &root;
    ZoomableComponent z("z", "a", true, false, true, true);
    z.setBounds(10, 20, 40, 30);
    root.addAndMakeVisible(z);
    auto* filler = new Filler("a");
    filler->setBounds(0, 0, 300, 200);
    z.addAndMakeVisible(filler);
    z.AddNamedChild(filler);
    z.UpdateAfterChildrenLoading();
    z.SetScaleContext(&context);
    z.GetViewport().setViewPosition(40, 10);

    testkit::gui::GLRenderProbe probe(64, 64);
    size_t depthInside = 0;
    // Renders one frame, optionally inside an outer clip. The offset passed to the container
    // equals its position in the root.
    const auto render = [&](std::optional<JuceVelmoraLib::ScaleContext::Rect> outer) {
        return probe.RenderOrFail([&] {
            if (outer)
                context.PushClipRect(*outer);
            z.RenderOpenGL({10, 20});
            // Read after the container has finished but before the outer clip is popped, so the
            // depth is 0 without an outer clip and 1 with it. A larger number would mean that the
            // container left its own clip behind.
            depthInside = context.mScissorStack.size();
            if (outer)
                context.PopClipRect();
            // The scissor test and the viewport belong to the GL context and would otherwise carry
            // over into whatever uses it next.
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, 64, 64);
        });
    };
    const auto red = [](const juce::Image& frame, int x, int y) {
        return frame.getPixelAt(x, y) == juce::Colour(0xFFFF0000u);
    };

    const juce::Image alone = render(std::nullopt);
    EXPECT_EQ(depthInside, 0u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The container at (10, 20) of size 40 x 30 covers x 10 to 49 and y 20 to 49, counted
            // from the top as in the image.
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 50;
            ASSERT_EQ(red(alone, x, y), inside) << x << ", " << y;
            if (!inside)
            {
                // Outside the clip the pixels must be untouched, not merely some other colour than
                // red.
                ASSERT_EQ(alone.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
            }
        }

    // Inside an outer clip on the left 30 columns the two clips meet, and the outer one is in force afterwards.
    JuceVelmoraLib::ScaleContext::Rect left(0, 0, 30, 64);
    // The outer clip ends at x = 30, so columns 10 to 29 remain. Replacing the outer clip instead
    // of intersecting with it would paint up to column 49.
    const juce::Image nested = render(left);
    EXPECT_EQ(depthInside, 1u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(red(nested, x, y), x >= 10 && x < 30 && y >= 20 && y < 50) << x << ", " << y;
    EXPECT_TRUE(context.mScissorStack.empty());
}
