// The whole GUI built again into the open view: the browser forgets the old GUI's views and the old root goes
// before the new one is made, the build flag is up meanwhile (also when the view itself asks, as the debug
// tool's rebuild does), the keyboard's screens are built again, the new root learns whether the standalone
// host's audio settings can be opened, and it is magnified like the old one.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "testkit/PresetManagerLinkStub.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using Events = std::vector<std::string>;

namespace
{
// The 400 by 300 size is what the magnification test doubles to 800 by 600. The file is written
// under a fixed name, so a test can replace it and have the next rebuild read the new text.
const char* const kMainGui = R"(<gui><components x="0" y="0" w="400" h="300">
  <smartcomponent title="Panel" x="0" y="0" w="100" h="100"/></components></gui>)";

class RecordingBrowser : public browsertest::BrowserControllerStub
{
public:
    explicit RecordingBrowser(Events& events) : mEvents(events) {}
    // Writes to the event list shared with the keyboard and the controller, so the order of calls
    // across all three can be compared as one sequence.
    void SetBrowserOpen(bool open) override { mEvents.push_back(open ? "browser open" : "browser views gone"); }

private:
    Events& mEvents;
};

// Gives the controller the recording browser and keeps the rebuild mark in plain memory, where a
// test can read it after a build that failed.
class BrowserLink : public presetlinktest::PresetManagerLinkStub
{
public:
    explicit BrowserLink(JuceVelmoraLib::IPresetBrowserController& browser) : mBrowser(browser) {}
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return &mBrowser; }
    void SetGuiRebuildMark(bool marked) override { mRebuildMark = marked; }
    bool HasGuiRebuildMark() const override { return mRebuildMark; }

private:
    bool mRebuildMark = false;
    JuceVelmoraLib::IPresetBrowserController& mBrowser;
};

// Records the forced builds of its screens and what follows one (the values sent again build them unforced).
class RecordingKeyboard : public WrapperLib::IOutputHWManager
{
public:
    explicit RecordingKeyboard(Events& events) : mEvents(events) {}
    void SendSoftConnect(bool) override {}
    void SendPresetModifiedState(int) override {}
    void RefreshPresetDisplay() override {}
    bool BuildSysexBrowser(const std::string& name, bool force) override
    {
        // Noted before the possible throw below. The unforced build that follows when values are
        // sent again clears it, so a selection reported after that build is not recorded.
        mAfterForced = force;
        if (force)
            mEvents.push_back("screens '" + name + "' forced");
        // Thrown after the event is recorded, so the list still shows that the forced build was
        // tried.
        if (mThrows && force)
            throw std::runtime_error("no browser");
        return mBuilds;
    }
    void OnBrowserSelectionMoved(bool flag) override
    {
        if (mAfterForced)
            mEvents.push_back(flag ? "selection shown" : "selection");
    }
    // What a build reports when it does not throw. With false, the test expects no selection to be
    // shown after the screens.
    bool mBuilds = true;
    bool mThrows = false;

private:
    Events& mEvents;
    bool mAfterForced = false;
};

// Tells which roots it makes, whether the one before still lived, and what the new root is told.
class RebuildController : public ctltest::TestController
{
public:
    RebuildController(const std::string& guiFile, Events& events) : mEvents(events) { mGUIXML = guiFile; }
    std::unique_ptr<WrapperLib::JucedViewComp> CreateViewComp() override
    {
        // The safe pointer turns null when its component is deleted. A value still set here means
        // that the old root is alive while the new one is being made, and the event text then
        // differs from the plain "root" the tests expect.
        mEvents.push_back(mLastRoot != nullptr ? "root, the old one alive" : "root");
        // Sampled in the middle of the build, because the flag is down again by the time
        // RebuildGui returns.
        mBuildFlagSeen = GetParamManager().IsLoadingInProgress();
        // Stands in for a build that lowers the mark itself, so a test can see whether it is
        // lowered a second time at the end.
        if (mLowerWhileBuilding)
            SetGuiBuilding(false);
        auto root = TestController::CreateViewComp();
        // Connected before the root is handed back, so that whatever the build tells the new root
        // afterwards is recorded.
        root->mSetAudioSettingsEnabled.connect(
            [this](int32_t on) { mEvents.push_back("audio settings " + std::to_string(on)); });
        mLastRoot = root.get();
        return root;
    }
    void SetGuiBuilding(bool building) override
    {
        // Counts the calls that lower the mark and leaves out those that raise it, then passes
        // both on to the base class.
        mBuildMarksLowered += building ? 0 : 1;
        TestController::SetGuiBuilding(building);
    }
    juce::Component::SafePointer<WrapperLib::JucedViewComp> mLastRoot;
    bool mBuildFlagSeen = false;
    bool mLowerWhileBuilding = false;
    int mBuildMarksLowered = 0;

private:
    Events& mEvents;
};

// Does nothing with what it is given. Having a listener set is enough for the view to count the
// audio settings as available.
class NoListener : public JuceVelmoraLib::IStandaloneHostListener
{
public:
    void Deliver(std::int32_t, const void*, std::size_t) override {}
};

class GuiRebuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new RebuildController(mFolder.Write("rebuild_gui.xml", kMainGui).string(), mEvents);
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        // The link and the keyboard are set before the view is created, so the first build already
        // runs with both in place.
        mController->SetPresetManagerLink(&mLink);
        mController->SetOutputHWManager(&mKeyboard);
        mView = ctltest::CreateBuiltView(*mController);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_NE(Editor()->GetRootView(), nullptr);
        // Drops what the first build recorded, so a test's list starts with its own rebuild.
        mEvents.clear();
    }
    // The view goes first, while the controller it was made by is still alive. The keyboard and
    // the link are then detached before the controller is terminated and released. The messages
    // are pumped last, while the fixture's members still exist.
    void TearDown() override
    {
        // Null when the setup stopped before a view was made; the teardown runs in that case too.
        if (mView != nullptr)
            mView->release();
        mController->SetOutputHWManager(nullptr);
        mController->SetPresetManagerLink(nullptr);
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }
    WrapperLib::JucedBaseView* Editor() const { return dynamic_cast<WrapperLib::JucedBaseView*>(mView); }

    testkit::TempDir mFolder;
    // Declared ahead of the fakes, which keep a reference to it: members are built in this order
    // and destroyed in the reverse one.
    Events mEvents;
    RecordingBrowser mBrowser {mEvents};
    BrowserLink mLink {mBrowser};
    RecordingKeyboard mKeyboard {mEvents};
    NoListener mStandalone;
    Vst::HostApplication mHost;
    RebuildController* mController = nullptr;
    IPlugView* mView = nullptr;
};
} // namespace

// The event lists are compared whole, so an extra, missing or reordered step fails the test. The
// second pass has the keyboard report failure, which must take away the selection and nothing
// else.
TEST_F(GuiRebuild, TheOldGuiGoesFirstAndTheKeyboardShowsTheSelectionOnlyWhenItsScreensWereBuilt)
{
    for (const bool screensBuilt : {true, false})
    {
        SCOPED_TRACE(screensBuilt ? "screens built" : "screens failed");
        mEvents.clear();
        mKeyboard.mBuilds = screensBuilt;
        ASSERT_TRUE(mController->RebuildGui());
        Events expected {"browser views gone", "root", "screens '' forced"};
        if (screensBuilt)
            expected.push_back("selection shown");
        expected.push_back("audio settings 0");
        EXPECT_EQ(mEvents, expected);
        EXPECT_TRUE(mController->mBuildFlagSeen);
        EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
        // The view, the controller and the first slot's builder must all have moved on to the new
        // GUI. One of them left behind would point at objects that went with the old one.
        EXPECT_EQ(Editor()->GetRootView(), mController->GetEditorRoot());
        EXPECT_EQ(mController->GetEditorRoot()->getParentComponent(), Editor());
        EXPECT_EQ(mController->GetEditorRoot()->GetPerformanceManager(), mController->GetPerformanceManager());
        EXPECT_EQ(Editor()->GetBuilder(), mController->GetSlotGuiBuilder(0));
    }
}

TEST_F(GuiRebuild, TheViewsOwnRebuildRaisesTheBuildFlagAndTheNewRootKeepsTheStandaloneAudioSettings)
{
    ASSERT_FALSE(mController->GetParamManager().IsLoadingInProgress());
    // Called on the view and not through the controller, so the flag seen during the build cannot
    // have been raised by RebuildGui.
    ASSERT_TRUE(Editor()->Rebuild());
    EXPECT_TRUE(mController->mBuildFlagSeen) << "raised by the view's rebuild itself";
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
    ASSERT_FALSE(mEvents.empty());
    EXPECT_EQ(mEvents.back(), "audio settings 0");

    Editor()->SetListener(&mStandalone);
    ASSERT_TRUE(Editor()->IsAudioSettingsEnabled());
    mEvents.clear();
    ASSERT_TRUE(mController->RebuildGui());
    ASSERT_FALSE(mEvents.empty());
    // The build tells the setting to the new root as its last event, now 1 because a listener is
    // set; without one it was 0.
    EXPECT_EQ(mEvents.back(), "audio settings 1");
    Editor()->SetListener(nullptr);
}

// The mark is lowered at the end only when a slot still has it raised: lowered during the build, it stays so.
TEST_F(GuiRebuild, TheBuildMarkIsLoweredOnceWhenTheBuildLeftItRaised)
{
    // The build done in the setup has already gone through the counter, so it is set back to zero
    // before counting.
    mController->mBuildMarksLowered = 0;
    ASSERT_TRUE(mController->RebuildGui());
    EXPECT_EQ(mController->mBuildMarksLowered, 1);
    mController->mBuildMarksLowered = 0;
    mController->mLowerWhileBuilding = true;
    ASSERT_TRUE(mController->RebuildGui());
    mController->mLowerWhileBuilding = false;
    EXPECT_EQ(mController->mBuildMarksLowered, 1) << "only the one during the build";
}

TEST_F(GuiRebuild, WithoutAKeyboardOrWithOneThatFailsTheRebuildStillSucceeds)
{
    mKeyboard.mThrows = true;
    testkit::LogCapture log("gui debug\n");
    ASSERT_TRUE(mController->RebuildGui());
    // The exception costs the selection step alone. The root is still made and still told about
    // the audio settings, and the rebuild returns true.
    EXPECT_EQ(mEvents, (Events {"browser views gone", "root", "screens '' forced", "audio settings 0"}));
    EXPECT_EQ(log.Starting("the keyboard's screens did not follow the rebuilt GUI: no browser").size(), 1u);

    mEvents.clear();
    mController->SetOutputHWManager(nullptr);
    ASSERT_TRUE(mController->RebuildGui());
    EXPECT_EQ(mEvents, (Events {"browser views gone", "root", "audio settings 0"}));
}

// A host that magnifies the editor keeps it magnified over the rebuilt GUI.
TEST_F(GuiRebuild, TheRebuiltRootIsMagnifiedByTheHostsContentScale)
{
    // A factor of 2 turns the 400 by 300 GUI into 800 by 600, which the size check below confirms
    // before the rebuild.
    ASSERT_EQ(Editor()->setContentScaleFactor(2.0f), kResultOk);
    ViewRect before;
    ASSERT_EQ(mView->getSize(&before), kResultOk);
    EXPECT_EQ(before.getWidth(), 800);
    EXPECT_EQ(before.getHeight(), 600);

    ASSERT_TRUE(mController->RebuildGui());
    WrapperLib::JucedViewComp* root = mController->GetEditorRoot();
    ASSERT_NE(root, nullptr);
    // The new root must carry the transform itself, because the scale was set on the root that the
    // rebuild destroyed.
    EXPECT_TRUE(root->getTransform() == juce::AffineTransform::scale(2.0f));
    ViewRect after;
    ASSERT_EQ(mView->getSize(&after), kResultOk);
    EXPECT_EQ(after.getWidth(), 800);
    EXPECT_EQ(after.getHeight(), 600);
    EXPECT_EQ(Editor()->getWidth(), 800) << "the view itself keeps the magnified size";
    EXPECT_EQ(Editor()->getHeight(), 600);
}

// A rebuild asked for stays marked on the preset manager until a build succeeds.
TEST_F(GuiRebuild, TheRebuildMarkStaysUntilAGuiIsBuilt)
{
    ASSERT_TRUE(mController->RebuildGui());
    EXPECT_FALSE(mLink.HasGuiRebuildMark());

    // The widget type does not exist, so the build fails and the mark has to stay up. The good
    // text is then written back under the same name, and the next successful rebuild clears the
    // mark.
    mFolder.Write("rebuild_gui.xml", "<gui><components><no-such-widget title=\"X\"/></components></gui>");
    EXPECT_FALSE(mController->RebuildGui());
    EXPECT_TRUE(mLink.HasGuiRebuildMark());
    mFolder.Write("rebuild_gui.xml", kMainGui);
    EXPECT_TRUE(mController->RebuildGui());
    EXPECT_FALSE(mLink.HasGuiRebuildMark());
}
