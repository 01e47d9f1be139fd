// The corner handles built from small descriptions: the size rule with and without an aspect ratio, the scale
// handle's limits, its choice of the nearest resolution with the resizer buttons that are on, the guards
// against a missing reference width or resolutions, the free handle's modes, and the resizer buttons' scaled
// growth with their retry while the root view is missing.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/widgets/buttons/WindowResizerButton.h"
#include "jucevelmoralib/src/widgets/windows/CornerResizers.h"

#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

using JuceVelmoraLib::ConstrainBounds;
using JuceVelmoraLib::ResizableCornerComponent;
using JuceVelmoraLib::ScaleCornerComponent;
using JuceVelmoraLib::SizeLimits;
using JuceVelmoraLib::WindowResizerButton;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
using Rect = juce::Rectangle<int>;

// One screen whose user area the test chooses.
class Screens : public JuceVelmoraLib::DeclarativeUI::IDisplayQuery
{
public:
    explicit Screens(Rect area) : mArea(area) {}
    // Ignores the point asked about, so the answer is the same wherever a handle or root happens
    // to be.
    std::optional<Rect> GetUserAreaAt(juce::Point<int>) const override { return mArea; }
    float GetLargestDisplayScale() const override { return 1.0f; }
    Rect GetUserAreasUnion() const override { return mArea; }
    Rect mArea;
};

// A built GUI with a 1200 by 600 root and a screen chosen by the test. The default screen of 4000
// by 4000 is large enough not to limit any drag in these tests.
struct HandleGui : testkit::gui::GuiFromXml
{
    explicit HandleGui(Rect screen = {0, 0, 4000, 4000})
        : GuiFromXml(1200, 600), mScreens(screen), mServices({&mScreens, nullptr, nullptr, nullptr, nullptr})
    {
    }

    bool BuildWith(const std::string& resolutions, const std::string& components)
    {
        return Build("<gui><resolutions>" + resolutions + "</resolutions><components>" + components +
                     "</components></gui>");
    }

    template <class T>
    T& Get(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(mBuilder.FindComponent(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Presses the handle, drags it by the offset and releases it.
    static void DragBy(SmartComponent& handle, juce::Point<float> offset)
    {
        // The press starts at 5,5 within the 20 by 20 handle, and the offset is added to that, so
        // the offset alone decides how far the corner moves.
        const juce::Point<float> from(5.0f, 5.0f);
        testkit::gui::Drag(handle, from, from + offset, 2);
    }

    std::string Size() const { return std::to_string(mRoot.getWidth()) + "x" + std::to_string(mRoot.getHeight()); }

    // Declared before the services, which hold its address: members are built in this order and
    // destroyed in reverse, so the screen outlives its users.
    Screens mScreens;
    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices mServices;
};

constexpr const char* kThreeSizes =
    R"(<r name="50%" w="600" h="300"/><r name="75%" w="900" h="450"/><r name="100%" w="1200" h="600"/>)";
// The handle sits exactly in the lower right corner of the 1200 by 600 root. Its resizers list
// names one button that exists and one that does not.
constexpr const char* kScaleHandle =
    R"(<scalecornercomponent title="Scale" x="1180" y="580" w="20" h="20" resizers="Wide, Missing"/>
       <windowresizerbutton title="Wide" x="0" y="0" w="20" h="20" width-resize="600"/>)";
} // namespace

TEST(CornerResizerTests, TheSizeRuleLimitsThenKeepsTheAspectRatio)
{
    struct Case
    {
        SizeLimits limits;
        Rect proposed;
        Rect current;
        Rect expected;
    };
    const SizeLimits free;
    SizeLimits fourThirds;
    fourThirds.mAspectRatio = 4.0 / 3.0;
    SizeLimits narrow = fourThirds;
    narrow.mMaxWidth = 700;
    SizeLimits bounded;
    bounded.mMinWidth = 100;
    bounded.mMaxHeight = 300;
    // With a ratio, one side is derived from the other. Widening 800 to 900 gives a height of 900
    // / (4/3) = 675, while growing the height to 900 gives a width of 900 * 4/3 = 1200. The limit
    // comes first: 900 is cut to 700, hence 525. A zero proposed width is left as it is, and a
    // zero current height does not stop the width from deciding.
    const Case cases[] = {
        {free, {0, 0, 50, 900}, {0, 0, 800, 600}, {0, 0, 50, 900}},
        {bounded, {10, 20, 50, 900}, {0, 0, 800, 600}, {10, 20, 100, 300}},
        {fourThirds, {0, 0, 900, 600}, {0, 0, 800, 600}, {0, 0, 900, 675}},
        {fourThirds, {0, 0, 800, 900}, {0, 0, 1000, 600}, {0, 0, 1200, 900}},
        {narrow, {0, 0, 900, 600}, {0, 0, 800, 600}, {0, 0, 700, 525}},
        {fourThirds, {0, 0, 0, 600}, {0, 0, 800, 600}, {0, 0, 0, 600}},
        {fourThirds, {0, 0, 900, 600}, {0, 0, 800, 0}, {0, 0, 900, 675}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstrainBounds(c.limits, c.proposed, c.current), c.expected) << c.proposed.toString();
}

TEST(CornerResizerTests, TheScaleHandleStaysBetweenItsMinimumScaleAndTheUnscaledSizeOrTheScreen)
{
    struct Case
    {
        Rect screen;
        juce::Point<float> offset;
        std::string size;
    };
    // The first drag would lead to negative sizes and stops at 300x150, a quarter of the unscaled
    // size. The second cannot exceed the unscaled 1200x600. In the third the screen's height of
    // 500 is the tighter limit, and the ratio of 2 turns it into a width of 1000.
    const Case cases[] = {
        {{0, 0, 4000, 4000}, {-2000.0f, -2000.0f}, "300x150"},
        {{0, 0, 4000, 4000}, {600.0f, 600.0f}, "1200x600"},
        {{0, 0, 4000, 500}, {600.0f, 600.0f}, "1000x500"},
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh GUI, as the drag changes the root's size and is left unfinished.
        HandleGui gui(c.screen);
        ASSERT_TRUE(gui.BuildWith(kThreeSizes, kScaleHandle)) << gui.mBuilder.GetLastError();
        auto& handle = gui.Get<ScaleCornerComponent>("Scale");
        // The limits are read after the press, and the ratio of 2 is that of the 1200 by 600 root.
        testkit::gui::MouseDown(handle, {5.0f, 5.0f});
        EXPECT_EQ(handle.GetLimits().mAspectRatio, 2.0);
        // Sends the drag alone, without a release. Releasing would move the root to the nearest
        // resolution and hide the size the limits produced, and it would also end the snapshot
        // checked below.
        handle.mouseDrag(testkit::gui::MakeMouseEvent(handle, juce::Point<float>(5.0f, 5.0f) + c.offset,
                                                      {{}, 1, true, juce::Point<float>(5.0f, 5.0f), {}}));
        EXPECT_EQ(gui.Size(), c.size) << c.screen.toString();
        EXPECT_TRUE(gui.mRoot.mSnapshotActive);
        // The handle follows the corner.
        EXPECT_EQ(handle.getBottom(), gui.mRoot.getHeight());
        EXPECT_EQ(handle.getRight(), gui.mRoot.getWidth());
    }
}

TEST(CornerResizerTests, ReleasingPicksTheNearestResolutionCountingTheResizersThatAreOn)
{
    struct Case
    {
        float dx;
        bool wide;
        std::string resolution;
    };
    // The root starts 1200 wide, so -250 leaves 950, which is 50 from the 900 of 75%. At -500 the
    // width is 700, closer to 600 than to 900, and at -20 it is 1180, next to the full size.
    const Case cases[] = {
        {-250.0f, false, "75%"},
        {-500.0f, false, "50%"},
        {-20.0f, false, "100%"},
        // With the extra 600 on, 950 of 1800 is nearer to half the reference width.
        {-250.0f, true, "50%"},
    };
    for (const Case& c : cases)
    {
        HandleGui gui;
        ASSERT_TRUE(gui.BuildWith(kThreeSizes, kScaleHandle)) << gui.mBuilder.GetLastError();
        auto& handle = gui.Get<ScaleCornerComponent>("Scale");
        // The unknown name in the resizers list is dropped without failing the build.
        ASSERT_EQ(handle.GetResizers().size(), 1u);
        EXPECT_EQ(handle.GetReferenceWidth(), 1200.0f);
        gui.Get<WindowResizerButton>("Wide").SetToggleState(c.wide);
        // The vertical offset is half the horizontal one, which matches the root's ratio of 2, so
        // neither side has to be corrected.
        HandleGui::DragBy(handle, {c.dx, c.dx / 2.0f});
        EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, c.resolution) << c.dx << c.wide;
        EXPECT_FALSE(gui.mRoot.mSnapshotActive);
    }
}

TEST(CornerResizerTests, TwoEquallyNearResolutionsGoToTheEarlierOne)
{
    HandleGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(<r name="50%" w="600" h="300"/><r name="100%" w="1200" h="600"/>)", kScaleHandle))
        << gui.mBuilder.GetLastError();
    auto& handle = gui.Get<ScaleCornerComponent>("Scale");
    // A width of 900 is exactly 300 away from both 600 and 1200, so the order of declaration
    // decides and index 0 wins.
    gui.mRoot.setSize(900, 450);
    EXPECT_EQ(handle.NearestResolution(), std::optional<size_t>(0));
}

TEST(CornerResizerTests, WithoutAReferenceWidthOrResolutionsTheParentKeepsItsSize)
{
    for (const bool noResolutions : {false, true})
    {
        HandleGui gui;
        if (noResolutions)
            ASSERT_TRUE(gui.Build(std::string("<gui><components>") + kScaleHandle + "</components></gui>"))
                << gui.mBuilder.GetLastError();
        else
        {
            ASSERT_TRUE(gui.BuildWith(kThreeSizes, kScaleHandle)) << gui.mBuilder.GetLastError();
            // The reference width is taken from the parent when UpdateAfterChildrenLoading runs.
            // Calling it while the root is empty leaves the handle without one, and the later
            // 800x400 does not supply it.
            gui.mRoot.setSize(0, 0);
            gui.Get<ScaleCornerComponent>("Scale").UpdateAfterChildrenLoading();
            gui.mRoot.setSize(800, 400);
        }
        auto& handle = gui.Get<ScaleCornerComponent>("Scale");
        const std::string before = gui.mBuilder.GetContext().mCurrentResolution;
        EXPECT_EQ(handle.NearestResolution(), std::nullopt);
        // A full press, drag and release has to leave the current resolution's name alone and the
        // snapshot ended, even though there is nothing to choose from.
        HandleGui::DragBy(handle, {-100.0f, -50.0f});
        const std::string after = gui.Size();
        EXPECT_EQ(gui.mBuilder.GetContext().mCurrentResolution, before) << noResolutions;
        EXPECT_FALSE(gui.mRoot.mSnapshotActive);
        EXPECT_TRUE(gui.mRoot.getWidth() > 0 && gui.mRoot.getHeight() > 0) << after;
    }
}

TEST(CornerResizerTests, TheFreeHandleFollowsItsMode)
{
    struct Case
    {
        std::string attributes;
        std::string size;
    };
    // Starting from 1200x600, the drag proposes 1300x700. Vertical and horizontal keep one side as
    // it was. Uniform holds the ratio of 2 and lets the height decide, so the width is 700 * 2 =
    // 1400. In the last case 1300 already satisfies the minimum width, and the height is cut to
    // 650.
    const Case cases[] = {
        {R"(mode="vertical")", "1200x700"},
        {R"(mode="horizontal")", "1300x600"},
        {R"(mode="uniform")", "1400x700"},
        {R"(mode="free")", "1300x700"},
        {R"(resize-min-width="1250" resize-max-height="650")", "1300x650"},
    };
    for (const Case& c : cases)
    {
        HandleGui gui;
        ASSERT_TRUE(
            gui.BuildWith(kThreeSizes, R"(<resizablecornercomponent title="Free" x="1180" y="580" w="20" h="20" )" +
                                           c.attributes + "/>"))
            << gui.mBuilder.GetLastError();
        HandleGui::DragBy(gui.Get<ResizableCornerComponent>("Free"), {100.0f, 100.0f});
        EXPECT_EQ(gui.Size(), c.size) << c.attributes;
    }
}

TEST(CornerResizerTests, ResizerButtonsMoveTheRootViewByTheScaledAmountRoundedDown)
{
    struct Case
    {
        int heightResize;
        float scale;
        int moved;
    };
    // The second case shows the rounding: 25 * 1.25 is 31.25, which moves the view by 31. The
    // first gives a whole 300.
    const Case cases[] = {{200, 1.5f, 300}, {25, 1.25f, 31}};
    for (const Case& c : cases)
    {
        Screens screens({0, 0, 4000, 4000});
        JuceVelmoraLib::DeclarativeUI::ScopedGuiServices services({&screens, nullptr, nullptr, nullptr, nullptr});
        JuceVelmoraLib::DeclarativeUI::ViewComp view("View");
        view.SetSize(800, 600);
        WindowResizerButton button("Extra", true);
        button.mHeightResize = c.heightResize;
        view.addAndMakeVisible(button);

        // No root view yet: the resize waits for the next tick.
        button.SetToggleState(true);
        // Added after the toggle above, so that toggle does not reach the button as its own
        // listener and the resize comes from the explicit call. The later switch-off does rely on
        // it.
        button.AddListener(&button);
        button.Resize(button.FindScaleContext(), true);
        EXPECT_TRUE(button.IsResizePending());
        EXPECT_TRUE(button.isTimerRunning());
        EXPECT_EQ(view.getHeight(), 600);

        // Naming an owner is what makes the root view known; the scale is set before the tick
        // because the pending resize uses the factor it finds then.
        view.GetOwnScaleContext().mOwner = &view;
        view.GetOwnScaleContext().mScaleFactor = c.scale;
        button.timerCallback();
        EXPECT_FALSE(button.IsResizePending());
        EXPECT_EQ(view.getHeight(), 600 + c.moved) << c.heightResize;
        EXPECT_EQ(view.getWidth(), 800);
        // Switching off takes back the same rounded amount, so the height returns to exactly 600
        // with no pixel lost to rounding.
        button.SetToggleState(false);
        EXPECT_EQ(view.getHeight(), 600) << c.heightResize;
        view.removeChildComponent(&button);
    }
}

TEST(CornerResizerTests, AResolutionChangeGrowsTheRootAgainByTheResizersThatAreOn)
{
    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakePresetManager presets;
    JuceVelmoraLib::DeclarativeUI::ViewComp root("View Component");
    root.GetOwnScaleContext().mOwner = &root;
    root.SetSize(1200, 600);
    // The builder is given plain pointers to the presets and the root, so both are declared
    // earlier and outlive it.
    testkit::gui::TestUIBuilder builder(&presets, &root, 0);
    ASSERT_TRUE(folder.Build(builder, R"(<gui><resolutions><r name="50%" w="600" h="300"/><r name="100%" w="1200"
        h="600"/></resolutions><components><windowresizerbutton title="Tall" x="0" y="0" w="20" h="20" switch="1"
        height-resize="100"/><windowresizerbutton title="Wide" x="0" y="0" w="20" h="20" switch="1"
        width-resize="50"/></components></gui>)"))
        << builder.GetLastError();
    // Both buttons are listeners, in document order; only the one that is on moves the root.
    ASSERT_EQ(builder.mResolutionListeners.size(), 2u);
    auto* tall = dynamic_cast<WindowResizerButton*>(builder.FindComponent("Tall"));
    ASSERT_NE(tall, nullptr);
    // Chosen before the toggle so that the button's 100 is added at full scale: 600 + 100 = 700.
    builder.SetResolution("100%");
    tall->SetToggleState(true);
    EXPECT_EQ(std::to_string(root.getWidth()) + "x" + std::to_string(root.getHeight()), "1200x700");

    // The new resolution sets 600x300 and the button adds its 100 at half scale, which gives 350.
    // The width stays at 600 because the other button is off.
    builder.SetResolution("50%");
    EXPECT_EQ(std::to_string(root.getWidth()) + "x" + std::to_string(root.getHeight()), "600x350");
    // The amount taken away is the 50 that belongs to the current scale, not the 100 added when
    // the button was switched on, so the plain 300 is left.
    tall->SetToggleState(false);
    EXPECT_EQ(root.getHeight(), 300);
    // With both buttons off, a change of resolution gives the declared size again, with nothing
    // left over from the earlier growth.
    builder.SetResolution("100%");
    EXPECT_EQ(root.getHeight(), 600);
}
