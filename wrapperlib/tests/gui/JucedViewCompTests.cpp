// The plug-in's root view: its named signals and slots, arrow keys, the splash announcement, the size poll's
// limits on an injected display, and the size updater that lives while the root sits in the editor view.
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "testkit/gui/GuiFromXml.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JuceVelmoraLib::DeclarativeUI;
using WrapperLib::JucedBaseView;
using WrapperLib::JucedViewComp;

namespace
{
// One display whose user area ends 900 pixels down.
class TallDisplay : public IDisplayQuery
{
public:
    // The area is half-open, so (1919, 899) lies on the display while (0, 900) gets no area at
    // all. A view placed off the display therefore finds no limit to fit to.
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> point) const override
    {
        const juce::Rectangle<int> area(0, 0, 1920, 900);
        return area.contains(point) ? std::optional(area) : std::nullopt;
    }
    float GetLargestDisplayScale() const override { return 1.0f; }
};

class RootViewTest : public testing::Test
{
protected:
    RootViewTest() : mScoped(Services()) {}
    GuiServices Services()
    {
        // The display is the one service filled in here; the others keep the defaults of
        // GuiServices.
        GuiServices services;
        services.mDisplay = &mDisplay;
        return services;
    }
    // Declared before mScoped because members are built in this order: Services() hands out the
    // address of mDisplay, and the display must also outlive the scope that points to it.
    TallDisplay mDisplay;
    ScopedGuiServices mScoped;
};
} // namespace

TEST_F(RootViewTest, PublishesItsSignalsAndSlots)
{
    JucedViewComp root;
    EXPECT_EQ(root.getName(), "JUCED_VIEW_COMP");
    SignalSlotEntry entry;
    for (const char* name : {"CurrentGuiVariation", "CurrentGuiBuildInvalid", "CurrentSlotEdited", "SlotLoaded",
                             "KeyPressedEchap", "SetAudioSettingsEnabled", "GuiLoaded", "CanOptimizeSize",
                             "BaseViewLoaded", "UpOrDownArrowKeyPressed", "LeftOrRightArrowKeyPressed"})
        EXPECT_TRUE(root.GetSignal(name, entry)) << name;
    for (const char* name :
         {"OpenAudioSettings", "OpenAbout", "OptimizeSize", "Automap", "FocusSearchBar", "ZoomIn", "ZoomOut"})
        EXPECT_TRUE(root.HasSlot(name)) << name;

    std::vector<int> vertical;
    std::vector<int> horizontal;
    // Both slots write into vectors of this test, so the order of the key presses can be checked
    // as well as the values.
    root.mUpOrDownArrowKeyPressed.connect([&](int32_t v) { vertical.push_back(v); });
    root.mLeftOrRightArrowKeyPressed.connect([&](int32_t v) { horizontal.push_back(v); });
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    // Shift is held here to show that a modifier neither stops the key from being handled nor
    // changes the value sent.
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(root.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    // Up sends 1 and down sends 0; right and left follow the same pattern. Each key reaches its
    // own signal alone, or the vectors would hold more than two values.
    EXPECT_EQ(vertical, (std::vector<int> {1, 0}));
    EXPECT_EQ(horizontal, (std::vector<int> {1, 0}));

    std::vector<std::string> splashes;
    root.mCurrentGuiVariation.connect([&](const std::string& s) { splashes.push_back(s); });
    JucedViewComp::ShowSlotSplash(&root, "Zorvek 3");
    // An empty name is announced as an empty string, not as a path with no file name in it. The
    // null root in the next call is ignored, which is why three calls leave two entries.
    JucedViewComp::ShowSlotSplash(&root, "");
    JucedViewComp::ShowSlotSplash(nullptr, "x");
    EXPECT_EQ(splashes, (std::vector<std::string> {"images/instrument_splash/Zorvek 3.jpg", ""}));
}

// The view reaches the controller's editor answers only through the host it was given: an attaching standalone
// host is announced there once a listener comes (not when it goes), and nowhere without a host.
TEST_F(RootViewTest, AnAttachingStandaloneHostIsAnnouncedToTheGuiHostTheViewWasGiven)
{
    struct RecordingGuiHost : WrapperLib::IEditorGuiHost
    {
        WrapperLib::JucedViewComp* GetEditorRoot() const override { return nullptr; }
        UIBuilder* GetSlotGuiBuilder(uint32_t) const override { return nullptr; }
        void ClearSlotEditors() override {}
        bool OnUnsupportedSampleRateOk() override { return true; }
        void OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& link) override
        {
            // Records one entry per announcement, so a second one for the same view would show up
            // as an extra element and not be lost.
            attached.push_back(&link);
        }
        std::vector<JuceVelmoraLib::StandaloneHostNotifier*> attached;
    };
    struct SilentListener : JuceVelmoraLib::IStandaloneHostListener
    {
        void Deliver(std::int32_t, const void*, std::size_t) override {}
    } listener;

    // Both rounds make the same calls and differ only in SetGuiHost, so the entry in the second
    // round can come from nowhere but the given host.
    for (const bool withHost : {false, true})
    {
        auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
        JucedViewComp root;
        root.SetSize(400, 300);
        // The third argument is the builder, null here: announcing the standalone host does not
        // need a built GUI.
        auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, nullptr, &root, true));
        root.SetBaseView(view.get());
        RecordingGuiHost host;
        if (withHost)
            view->SetGuiHost(&host);
        view->SetListener(&listener);
        // Taking the listener away must not announce again; with a host, the list still holds the
        // view exactly once.
        view->SetListener(nullptr);
        EXPECT_EQ(host.attached, withHost ? std::vector<JuceVelmoraLib::StandaloneHostNotifier*> {view.get()}
                                          : std::vector<JuceVelmoraLib::StandaloneHostNotifier*> {});
        // Locals go in reverse order, so host would be destroyed before view. Dropping the
        // reference here lets the view go while the host and the root it points to are still
        // alive.
        view = nullptr;
    }
}

TEST_F(RootViewTest, FitsItsHeightToTheScreenAndReportsWhetherItCanGrow)
{
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    JucedViewComp root;
    root.SetSize(800, 1000);
    // The root wants 1000 but is shown 600 high, which leaves it something to grow into for the
    // polls below.
    root.setBounds(0, 0, 800, 600);
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, nullptr, &root, true));
    std::vector<int> loaded;
    // Connected before SetBaseView, since that call is what emits the signal; a later connection
    // would miss it.
    root.mBaseViewLoaded.connect([&] { loaded.push_back(1); });
    root.SetBaseView(view.get());
    EXPECT_EQ(loaded.size(), 1u);
    ASSERT_NE(root.GetSizeUpdater(), nullptr);
    EXPECT_TRUE(root.GetSizeUpdater()->isTimerRunning(WrapperLib::SizeUpdaterTimer::kPoll));
    view->setVisible(true);

    // Outside NKS hosts at scale 1 the limit never falls below 1150.
    EXPECT_EQ(root.GetMaxHeight(), 1150);
    std::vector<int> can;
    root.mCanOptimizeSize.connect([&](int32_t v) { can.push_back(v); });
    // Polling alone reports that growth is possible and leaves the height at 600. Growing takes
    // the request made by SetOptimizeSizePending.
    root.UpdateSize();
    EXPECT_EQ(can, (std::vector<int> {1}));
    EXPECT_EQ(root.getHeight(), 600);
    root.SetOptimizeSizePending();
    root.UpdateSize();
    // The full 1000 is reached although the display ends at 900, because the limit in force is
    // 1150.
    EXPECT_EQ(root.getHeight(), 1000);
    // The next poll sees the grown root.
    root.UpdateSize();
    // Three polls leave two entries, so a listener hears less than one value per poll: 1 while
    // there was room to grow, then 0 at full height.
    EXPECT_EQ(can, (std::vector<int> {1, 0}));
    // The editor view follows the root's height.
    EXPECT_EQ(view->getHeight(), 1000);

    // In an NKS host: the user area below the editor's top, less 68.
    root.SetNksHost(true);
    // With the top at 0 this is 900 - 0 - 68 = 832. The lower bound of 1150 no longer applies.
    EXPECT_EQ(root.GetMaxHeight(), 832);
    root.SetSize(800, 2000);
    // No second SetOptimizeSizePending is made here: a root that wants 2000 is cut to the limit of
    // 832 by the poll.
    root.UpdateSize();
    EXPECT_EQ(root.getHeight(), 832);

    // Detaching ends the size updater and emits no further mBaseViewLoaded, so the count stays at
    // 1.
    root.SetBaseView(nullptr);
    EXPECT_EQ(root.GetSizeUpdater(), nullptr);
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(RootViewTest, AGuiTallerThanTheScreenTakesTheLargestResolutionThatFitsWhole)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, R"(<gui><resolutions><r name="50%" w="800" h="500"/>)"
                                      R"(<r name="75%" w="1200" h="750"/><r name="100%" w="1600" h="1000"/>)"
                                      R"(</resolutions><components/></gui>)"))
        << builder.GetLastError();
    // Starts at 1600 x 1000, a size too high for the display's 900.
    builder.SetResolution("100%");
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    view->setVisible(true);

    // The display's user area less the window's frame, for the zoom.
    const auto limit = root.GetScreenSizeLimit();
    // Must stop the test when empty, as the next line dereferences the optional.
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(*limit, std::make_pair(1920, 900 - JucedViewComp::kWindowFrameAllowance));
    // The room below the top is the whole 900; the frame allowance is taken off in
    // GetScreenSizeLimit alone.
    EXPECT_EQ(root.RoomBelowTop(), std::optional<int>(900));

    // 1000 high below a top at 0 on a display 900 high: 75 % whole, not 100 % cut to 900.
    root.SetOptimizeSizePending();
    root.UpdateSize();
    // With a builder the root changes resolution and is not simply cut: 1200 x 750 fits within
    // 1920 x 900, where 1600 x 1000 does not.
    EXPECT_EQ(builder.GetContext().mCurrentResolution, "75%");
    EXPECT_EQ(root.getWidth(), 1200);
    EXPECT_EQ(root.getHeight(), 750);

    // The zoom keys stop at the largest size that fits.
    builder.SetSizeLimitQuery([&root] { return root.GetScreenSizeLimit(); });
    // The next step up would be 1000 high, above the limit, so the call returns false and the size
    // stays. The query holds a reference to root, which is declared before the builder and so
    // outlives it.
    EXPECT_FALSE(builder.SetNextResolution());
    EXPECT_EQ(root.getHeight(), 750);
    // Detached by hand while the view is still alive, before the locals are destroyed.
    root.SetBaseView(nullptr);
}

TEST_F(RootViewTest, TheEditorViewReachesTheRootsActionTargets)
{
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    JucedViewComp root;
    root.SetSize(400, 300);
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, nullptr, &root, true));
    root.SetBaseView(view.get());
    EXPECT_EQ(root.GetPluginView(), view.get());
    EXPECT_EQ(root.GetBaseViewNotifier(), view.get());
    // No builder: the zoom and about actions find nothing to act on.
    EXPECT_EQ(view->GetUIBuilder(), nullptr);

    // The standalone host attaching enables its audio settings.
    class Listener : public JuceVelmoraLib::IStandaloneHostListener
    {
    public:
        void Deliver(std::int32_t type, const void*, std::size_t) override { mTypes.push_back(type); }
        std::vector<std::int32_t> mTypes;
    } listener;
    std::vector<int> enabled;
    root.mSetAudioSettingsEnabled.connect([&](int32_t v) { enabled.push_back(v); });
    // Sent while no listener is set. Once SetListener has run, the listener holds exactly one
    // message, of type 0.
    view->SendStandaloneNotification(0, nullptr, 0);
    view->SetListener(&listener);
    EXPECT_EQ(listener.mTypes, (std::vector<std::int32_t> {0}));
    EXPECT_EQ(enabled, (std::vector<int> {1}));
    EXPECT_TRUE(view->IsAudioSettingsEnabled());
    view->SetListener(nullptr);
    // Dropping the view is enough to clear the root's host view and its size updater; no
    // SetBaseView(nullptr) is needed first.
    view = nullptr;
    EXPECT_EQ(root.GetHostView(), nullptr);
    EXPECT_EQ(root.GetSizeUpdater(), nullptr);
}
