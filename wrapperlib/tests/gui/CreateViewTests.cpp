// createView on a controller: an editor view over the root built from the description (here none, so the
// error screen), the root reused by a second view, and kept by it when the first is released; the builder's
// undo history.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "platform/NksHostInterface.h"

#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "wrapperlib/src/GUI/AAXJucedBaseView.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"

#include <gtest/gtest.h>

#include <base/source/updatehandler.h>
#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <stdexcept>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;
using WrapperLib::JucedBaseView;

using CreateView = ctltest::ControllerFixture;

// Both views are held as raw references and released by hand, so the order of the release calls
// decides which view owns the root at each step.
TEST_F(CreateView, AMissingDescriptionGivesAViewWithTheErrorScreenAndTheRootIsReused)
{
    Initialize();
    // A view type other than the editor's, or a null one, gives no view.
    EXPECT_EQ(mController->createView("other"), nullptr);
    EXPECT_EQ(mController->createView(nullptr), nullptr);

    IPlugView* first = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(first, nullptr);
    auto* firstView = dynamic_cast<JucedBaseView*>(first);
    ASSERT_NE(firstView, nullptr);
    // The build failed, but the view must still report a usable size, because a host sizes its
    // window from it.
    EXPECT_FALSE(firstView->IsGuiLoaded());
    ViewRect size;
    ASSERT_EQ(first->getSize(&size), kResultOk);
    EXPECT_GT(size.getWidth(), 0);
    EXPECT_GT(size.getHeight(), 0);
    auto* root = firstView->GetRootView();
    ASSERT_NE(root, nullptr);

    IPlugView* second = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(second, nullptr);
    auto* secondView = dynamic_cast<JucedBaseView*>(second);
    EXPECT_EQ(secondView->GetRootView(), root);
    // Opening a second view moves the root over to it, so the first view no longer hosts anything.
    EXPECT_EQ(root->GetHostView(), secondView);

    // Releasing the first view must leave the root alone, since it now belongs to the second.
    // Detaching it here would empty the open editor.
    first->release();
    EXPECT_EQ(root->GetHostView(), secondView);
    EXPECT_EQ(root->getParentComponent(), secondView);
    second->release();
    EXPECT_EQ(mController->GetRootView(), nullptr) << "the last view gone, the GUI goes";
}

// Relies on the fixture's controller being the first one made in the process, since the record is
// tied to that controller.
TEST_F(CreateView, TheFirstControllerOfTheProcessRecordsWhenItsFirstMessageRan)
{
    auto* performance = mController->GetPerformanceManager();
    ASSERT_NE(performance, nullptr);
    // Two characters and the terminator fit here, enough for "s" or "ms". Starting the value at -1
    // shows that the recorder really wrote it.
    char unit[3] {};
    float seconds = -1.0f;
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] { return performance->GetDataPoint(WrapperLib::BaseController::kBootFirstMessage, unit, seconds); }));
    EXPECT_STREQ(unit, "s");
    EXPECT_GE(seconds, 0.0f);

    // A second controller beside it is not the first: it records nothing.
    auto* second = new ctltest::TestController();
    // Gives any message the second controller posted time to run, so that the missing record means
    // something.
    testkit::gui::PumpMessagesFor(50);
    EXPECT_FALSE(
        second->GetPerformanceManager()->GetDataPoint(WrapperLib::BaseController::kBootFirstMessage, unit, seconds));
    second->release();
}

TEST_F(CreateView, TheGuiBuilderHandsTheWidgetsTheControllersUndoHistory)
{
    Initialize();
    // The builder works on this root, so the root is declared first and outlives it.
    WrapperLib::JucedViewComp root;
    const auto builder = mController->CreateUIBuilder(0, root);
    ASSERT_NE(builder, nullptr);
    JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator& generator = *builder;
    // Compares addresses: the widgets must share the controller's own history object, or undo
    // steps recorded by one would be unknown to the other.
    EXPECT_EQ(generator.GetUndoSystem(), &mController->GetUndoRecorder().GetHistory());
}

namespace
{
// Counts notifications whatever their parameter, value or source.
class CountingListener : public WrapperLib::IParamListener
{
public:
    void ParamChangedNotification(WrapperLib::ParamId, const WrapperLib::ParamValue&, int) override { ++mCount; }
    int mCount = 0;
};
} // namespace

TEST_F(CreateView, QueuedTasksRunOnceInOrderAfterTheValuesAreSentAgain)
{
    Initialize();
    CountingListener listener;
    mController->GetParamManager().AddParamListener(mController->IdOf("Cutoff"), &listener);
    std::vector<std::pair<int, int>> ran;
    // Each task stores its number and how many notifications had arrived by then, which shows both
    // the order of the tasks and that the values came first. No GUI exists yet, so both stay
    // queued.
    mController->QueueGuiTask([&] { ran.emplace_back(1, listener.mCount); });
    mController->QueueGuiTask([&] { ran.emplace_back(2, listener.mCount); });

    IPlugView* first = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_EQ(ran[1].first, 2);
    EXPECT_GE(ran[0].second, 1) << "the values reach the listeners before the tasks run";
    IPlugView* second = ctltest::CreateBuiltView(*mController);
    // The second view must not run the tasks again: the queue was emptied by the first.
    EXPECT_EQ(ran.size(), 2u);
    first->release();
    second->release();
    // The manager was given the address of a local object, and the controller outlives this test
    // body, so the listener has to be taken out here.
    mController->GetParamManager().UnregisterController(mController->IdOf("Cutoff"), &listener);
}

TEST_F(CreateView, ResourcesOfAnotherVersionStillBuildAndKeepTheMismatchText)
{
    Initialize();
    // The mismatch is reported but does not stop the build: a view and its builder both exist.
    IPlugView* view = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(editor->GetBuilder(), nullptr);
    // The fixture's description names no generated version.
    const std::string expected = std::string("The instrument version (") + ProductInfo::kVersion +
                                 ") does not match its resources version ().\n\nTo resolve this issue:\n" +
                                 "- Open the Velmora Depot and go to 'My Preferences > 'Folders'\n";
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // lets further text follow.
    EXPECT_EQ(editor->GetBuilder()->GetLastError().rfind(expected, 0), 0u) << editor->GetBuilder()->GetLastError();
    view->release();
}

namespace
{
// Counts the roots its factory makes.
class RootMakingController : public ctltest::TestController
{
public:
    // Notes the address and then hands ownership to the caller. The stored pointers are valid only
    // while the GUI lives, so compare them before the last view is released.
    std::unique_ptr<WrapperLib::JucedViewComp> CreateViewComp() override
    {
        auto root = TestController::CreateViewComp();
        mRoots.push_back(root.get());
        return root;
    }
    std::vector<WrapperLib::JucedViewComp*> mRoots;
};

// Swaps in the counting controller by replacing the fixture's setup instead of extending it.
class OwnRoot : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // The toolkit has to be running before a controller is made, as the replaced setup is not
        // called from here.
        ctltest::EnsureJuce();
        mController = mOwn = new RootMakingController();
    }
    // A second, typed pointer to the fixture's controller that gives access to mRoots. It holds no
    // reference of its own.
    RootMakingController* mOwn = nullptr;
};
} // namespace

TEST_F(OwnRoot, TheControllersFactoryMakesTheRootOnceAndEachSlotAnswersItsBuildError)
{
    Initialize();
    // Before the first view there is no builder, and asking for its error throws instead of
    // returning an empty text.
    EXPECT_THROW(mController->GetSlotBuildError(0), std::runtime_error);
    IPlugView* first = ctltest::CreateBuiltView(*mController);
    IPlugView* second = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(second, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(second);
    // Two views were made, yet the factory ran once: the second view took over the existing root.
    ASSERT_EQ(mOwn->mRoots.size(), 1u);
    EXPECT_EQ(editor->GetRootView(), mOwn->mRoots[0]);
    EXPECT_EQ(mOwn->mRoots[0]->getName().toStdString(), "JUCED_VIEW_COMP");
    // Its making is timed into the controller's performance recorder.
    char unit[3] = {};
    float milliseconds = -1.0f;
    ASSERT_NE(mController->GetPerformanceManager(), nullptr);
    EXPECT_TRUE(
        mController->GetPerformanceManager()->GetDataPoint("BaseController::CreateViewComp", unit, milliseconds));
    EXPECT_STREQ(unit, "ms");
    EXPECT_GE(milliseconds, 0.0f);
    // The root is handed that recorder; one made elsewhere has none.
    EXPECT_EQ(mOwn->mRoots[0]->GetPerformanceManager(), mController->GetPerformanceManager());
    EXPECT_EQ(WrapperLib::JucedViewComp().GetPerformanceManager(), nullptr);
    // The fixture's resources carry no version: the main builder holds the mismatch; a part slot has no builder.
    EXPECT_FALSE(mController->GetSlotBuildError(0).empty());
    EXPECT_EQ(mController->GetSlotBuildError(0), editor->GetBuilder()->GetLastError());
    // Written out because the text of the exception matters too. The failure after the call
    // catches the case where nothing is thrown.
    try
    {
        mController->GetSlotBuildError(1);
        ADD_FAILURE() << "slot 1 has no builder";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "No UI builder available for this slot idx: 1");
    }
    first->release();
    second->release();
}

// Follows one unsupported rate through two stages: a logged warning while there is no GUI, then
// another restart request when a view opens. The view must come even though the popup for the
// warning is missing.
TEST_F(CreateView, AnUnsupportedRateRestartsWithTheLatencyFlagAndAGuiWithoutThePopupStillGetsItsView)
{
    Initialize();
    ctltest::RecordingHandler handler;
    mController->setComponentHandler(&handler);
    testkit::LogCapture log("internal debug\ngui debug\n");
    // 22050 Hz lies below the supported range, which starts at 44100 Hz. The setup call itself
    // still succeeds.
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 22050.0};
    ASSERT_EQ(mController->setupProcessing(setup), kResultOk);
    // Messages are run before the checks, so that whatever the setup call posted has taken effect.
    ctltest::PumpMessages();
    EXPECT_FALSE(mController->IsSampleRateSupported());
    // Before a GUI exists the warning goes to the log, with the range in whole hertz.
    EXPECT_EQ(log.Starting("Unsupported Sample Rate : This sample rate is not supported. Please select a sample "
                           "rate between 44100 Hz and 384000 Hz.")
                  .size(),
              1u);
    // Keeps the count so far, so that the one request caused by opening the view can be told apart
    // from those of the setup.
    const size_t before = handler.mRestarts.size();
    EXPECT_GE(before, 1u);

    IPlugView* view = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(handler.mRestarts.size(), before + 1);
    EXPECT_EQ(handler.mRestarts.back(), Vst::kLatencyChanged);
    // The missing popup raises an exception that is caught and logged once, so the host still
    // receives its view.
    EXPECT_EQ(log.Starting("exception caught in createView :Mandatory component MessagePopup not found").size(), 1u);
    view->release();
    // The handler lives on this stack and the controller does not, so the pointer is cleared
    // before the handler goes.
    mController->setComponentHandler(nullptr);
}

TEST_F(CreateView, ARebuildThatCannotRunLeavesTheControllerNotBusyAndTheRootInPlace)
{
    Initialize();
    // With no GUI open there is nothing to rebuild, so the call refuses.
    EXPECT_FALSE(mController->RebuildGui());
    IPlugView* view = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    auto* root = editor->GetRootView();
    EXPECT_FALSE(mController->RebuildGui());
    // The refused rebuild must not leave the loading state set, or the controller would go on
    // looking busy.
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
    // Nothing was rebuilt: the view keeps its root.
    EXPECT_EQ(editor->GetRootView(), root);
    view->release();
}

namespace
{
// A host application that gives a chosen name, for behaviour that depends on which host the
// controller runs in.
class NamedHost : public Vst::HostApplication
{
public:
    explicit NamedHost(const char* name) : mName(name) {}
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        // Copies at most 127 characters, which leaves the last of the 128 places for the zero.
        // "Velmora Fennick" fills indices 0 to 14 and gets its zero at 15.
        size_t i = 0;
        for (; i < mName.size() && i + 1 < 128; ++i)
            name[i] = static_cast<Vst::TChar>(mName[i]);
        name[i] = 0;
        return kResultOk;
    }

private:
    std::string mName;
};
} // namespace

namespace
{
// An NKS host that takes every message.
class QuietNksHost : public INKSHostInterface
{
public:
    int32 PLUGIN_API message(int32, int32, void*, int32) override { return 1; }
    // Answers for this one interface and sets the result to null for others, as a caller may look
    // at the pointer and not at the return code.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = FUnknownPrivate::iidEqual(iid, INKSHostInterface::iid) ? static_cast<INKSHostInterface*>(this) : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    // The counts are constant because the object lives on a test's stack: releasing it must never
    // delete it. For the same reason a test has to detach it from the notifier before it goes out
    // of scope.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// False means that there is no recorder or no such point, and the unit then keeps its earlier
// content. The recorder is checked first, so a controller without one is no error.
bool HasDataPoint(WrapperLib::BaseController& controller, const char* name, std::string& unit, float& value)
{
    char text[3] = {};
    if (controller.GetPerformanceManager() == nullptr ||
        !controller.GetPerformanceManager()->GetDataPoint(name, text, value))
        return false;
    unit = text;
    return true;
}
} // namespace

// Every view is timed into the controller's recorder, the first of the process once more in seconds since the
// module was loaded; only a host with the NKS callbacks gets the timer that sends the key colours again.
TEST_F(CreateView, EachViewIsTimedTheFirstOfTheProcessOnceAndOnlyAnNksHostGetsTheColourTimer)
{
    Initialize();
    IPlugView* plain = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(mController->GetNks().IsColorTimerRunning());
    std::string unit;
    float value = -1.0f;
    ASSERT_TRUE(HasDataPoint(*mController, "BaseController::createView", unit, value));
    EXPECT_EQ(unit, "ms");
    EXPECT_GE(value, 0.0f);
    // Conditional, since an earlier test in the same process may already have opened the first
    // view. Only when the point exists are its unit and value checked.
    if (HasDataPoint(*mController, "First CreateView finished", unit, value))
    {
        EXPECT_EQ(unit, "s");
        EXPECT_GT(value, 0.0f);
    }

    QuietNksHost nks;
    // The host has to be known before the next view is made, because making the view decides
    // whether the timer starts.
    mController->GetNks().GetNotifier().SetVst3HostInterface(&nks);
    IPlugView* inNks = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(inNks, nullptr);
    EXPECT_TRUE(mController->GetNks().IsColorTimerRunning());
    // The timer is stopped before its host is taken away, and both happen while the local host
    // object still exists.
    mController->GetNks().StopColorTimer();
    mController->GetNks().GetNotifier().SetVst3HostInterface(nullptr);

    // A later controller's view is not the first of the process.
    auto* later = new ctltest::TestController();
    ASSERT_EQ(later->initialize(&mHost), kResultOk);
    IPlugView* laterView = later->createView(Vst::ViewType::kEditor);
    ASSERT_NE(laterView, nullptr);
    EXPECT_TRUE(HasDataPoint(*later, "BaseController::createView", unit, value));
    // The later controller has its own recorder and did time its view, so the missing point shows
    // that "first" is counted per process and not per controller.
    EXPECT_FALSE(HasDataPoint(*later, "First CreateView finished", unit, value));
    laterView->release();
    later->terminate();
    later->release();
    inNks->release();
    plain->release();
}

// Opens a view under three host names. The gesture interface must appear for the exact wrapper
// name and for no other.
TEST_F(CreateView, InsideTheAaxWrapperTheViewCarriesTheGestureHook)
{
    struct Case
    {
        const char* host;
        bool aax;
    };
    // The second name differs from the first by one trailing character, so a comparison that
    // looked only at the beginning would fail here.
    for (const Case c :
         {Case {"Velmora Fennick", true}, Case {"Velmora Fennick2", false}, Case {"VST2 Wrapper", false}})
    {
        // A fresh controller for each name, since the host is handed over once, at initialization.
        auto* controller = new ctltest::TestController();
        NamedHost host(c.host);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        IPlugView* view = ctltest::CreateBuiltView(*controller);
        ASSERT_NE(view, nullptr) << c.host;
        // The view is returned as a plain plug-in view, so the wrapper has to find the hook by
        // asking for the other interface, as this cast does.
        auto* notifier = dynamic_cast<AAXHostNotifier*>(view);
        EXPECT_EQ(notifier != nullptr, c.aax) << c.host;
        EXPECT_EQ(dynamic_cast<WrapperLib::AAXJucedBaseView*>(view) != nullptr, c.aax) << c.host;
        if (notifier != nullptr)
        {
            EXPECT_EQ(notifier->mAAXHost, nullptr) << "the wrapper sets the hook";
        }
        view->release();
        controller->terminate();
        controller->release();
        // Runs what the released controller left in the queue before the next case begins.
        ctltest::PumpMessages();
    }
}

namespace
{
// Two resolutions named like the items of the fixture's "GUI Size", which the builder follows.
const char* const kSizedGui = R"(<gui>
  <constants><string name="__SIZE__" param="GUI Size"/></constants>
  <resolutions><r name="50%" w="400" h="200"/><r name="100%" w="800" h="400"/></resolutions>
  <components x="0" y="0" w="800" h="400">
    <smartcomponent title="Panel" x="0" y="0" w="800" h="400" check-bounds="0"/>
  </components>
</gui>)";

// Points the controller at a GUI file on disk. The path is set in the constructor, so it is in
// place before initialize and the first build.
class SizedGuiController : public ctltest::TestController
{
public:
    explicit SizedGuiController(const std::string& guiFile) { mGUIXML = guiFile; }
};

// Gives each test an empty preference file and a GUI with two sizes. It owns the controllers in
// its list and shuts them down at the end, so a test that releases one itself must take it out
// first.
class SizedView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        // A size stored by an earlier run would decide how the first editor opens, so the file is
        // removed before the test as well as after it.
        std::filesystem::remove(PreferenceFile());
        mFolder.Write("sized_gui.xml", kSizedGui);
    }
    void TearDown() override
    {
        for (SizedGuiController* controller : mControllers)
        {
            // Terminating comes before releasing, because the release may destroy the controller.
            controller->terminate();
            controller->release();
        }
        ctltest::PumpMessages();
        // Removed last, so that anything written while the controllers shut down goes too.
        std::filesystem::remove(PreferenceFile());
    }

    static std::filesystem::path PreferenceFile() { return ctltest::PreferencesFile(); }
    // Starts one more instance, as a new session or a neighbour in the same host would. The
    // fixture keeps the reference, so callers must not release the result while it is in the list.
    SizedGuiController& Start()
    {
        auto* controller = new SizedGuiController((mFolder.Path() / "sized_gui.xml").string());
        EXPECT_EQ(controller->initialize(&mHost), kResultOk);
        mControllers.push_back(controller);
        return *controller;
    }
    static std::pair<int, int> ViewSize(IPlugView& view)
    {
        ViewRect rect;
        view.getSize(&rect);
        return {rect.getWidth(), rect.getHeight()};
    }

    // Answers the message boxes the views post (a GUI without its message popup reports its build so), which
    // would otherwise stay open over the later tests' windows.
    testkit::gui::ScriptedModalRunner mModalRunner;
    testkit::TempDir mFolder;
    Vst::HostApplication mHost;
    std::vector<SizedGuiController*> mControllers;
};
} // namespace

TEST_F(SizedView, TheSizeChosenInOneSessionOpensTheNextAndOnlyThePluginsOwnChangesResize)
{
    SizedGuiController& first = Start();
    const WrapperLib::ParamId size = first.IdOf("GUI Size");
    ASSERT_NE(size, WrapperLib::kNoParamId);
    testkit::LogCapture log("gui debug\ninternal debug\n");
    IPlugView* view = ctltest::CreateBuiltView(first);
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    EXPECT_TRUE(log.Starting("GUI build failed").empty()) << editor->GetBuilder()->GetLastError();
    // Nothing stored: the largest resolution that fits the display.
    EXPECT_EQ(ViewSize(*view), std::make_pair(800, 400));

    // The plug-in's own change resizes the open view; a host's write of the same parameter does not.
    first.GetParamManager().SetParamValue(WrapperLib::ParamChangeSource::Internal, size, WrapperLib::ParamValue(0.0f));
    EXPECT_EQ(ViewSize(*view), std::make_pair(400, 200));
    // This asks for 800 x 400, but from the host, so the open view must stay as it is.
    first.GetParamManager().SetParamValue(WrapperLib::ParamChangeSource::Host, size, WrapperLib::ParamValue(1.0f));
    EXPECT_EQ(ViewSize(*view), std::make_pair(400, 200));

    // Zooming writes the parameter, which the preferences keep for the next session.
    editor->GetBuilder()->SetResolution("50%");
    // The host's write had put the parameter at 1, so reading 0 shows that the zoom itself wrote
    // it.
    EXPECT_EQ(first.getParamNormalized(size), 0.0);
    view->release();

    // The first controller is still alive here, so the size must already have been stored when it
    // changed and not at shutdown.
    SizedGuiController& second = Start();
    IPlugView* next = ctltest::CreateBuiltView(second);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ViewSize(*next), std::make_pair(400, 200)) << "the stored size wins over the display's fit";
    next->release();
}

namespace
{
// Leaves the direct path empty and names a file that does not exist, so the build has to look it
// up by name and fail.
class MissingGuiController : public SizedGuiController
{
public:
    MissingGuiController() : SizedGuiController("") { mGuiFileName = "absent_gui.xml"; }
};
} // namespace

TEST_F(SizedView, ABuildNamesTheGuiFileItDoesNotFind)
{
    auto* controller = new MissingGuiController();
    // Listed before it is initialized, so that the cleanup also reaches it when the next assertion
    // ends the test.
    mControllers.push_back(controller);
    ASSERT_EQ(controller->initialize(&mHost), kResultOk);
    testkit::LogCapture log("description debug\n");
    IPlugView* view = ctltest::CreateBuiltView(*controller);
    ASSERT_NE(view, nullptr);
    const auto lines = log.Starting("[XML] File not found absent_gui.xml");
    // One failed lookup must give one line, not a line for each place or attempt.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "error");
    view->release();
}

// Instances share the preferences: an editor opens at the size another instance chose after this one started.
TEST_F(SizedView, AnEditorOpensAtTheSizeAnotherInstanceChoseSinceItStarted)
{
    // Both instances start before either size changes, so the first one holds the old value in
    // memory. To pass, it must take up the stored size when its editor opens.
    SizedGuiController& first = Start();
    SizedGuiController& second = Start();
    IPlugView* zoomed = ctltest::CreateBuiltView(second);
    ASSERT_NE(zoomed, nullptr);
    dynamic_cast<JucedBaseView*>(zoomed)->GetBuilder()->SetResolution("50%");
    zoomed->release();

    IPlugView* view = ctltest::CreateBuiltView(first);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ViewSize(*view), std::make_pair(400, 200));
    view->release();
}

// Creates the view on a second thread while this one serves the toolkit's messages, then checks
// that the stored size holds at each stage: when first read, after the build, and after late
// messages have run.
TEST_F(SizedView, AHostThreadThatIsNotTheMessageThreadOpensAtTheStoredSizeAndKeepsIt)
{
    SizedGuiController& first = Start();
    IPlugView* view = ctltest::CreateBuiltView(first);
    ASSERT_NE(view, nullptr);
    dynamic_cast<JucedBaseView*>(view)->GetBuilder()->SetResolution("50%");
    view->release();

    // The host's UI thread is not the toolkit's until a view is attached: createView waits for the toolkit's
    // lock while this thread serves the messages.
    SizedGuiController& second = Start();
    const WrapperLib::ParamId size = second.IdOf("GUI Size");
    // This and the two sizes are written by the host thread and read after the join, which orders
    // the accesses. The flag is atomic because it is polled while the thread still runs.
    IPlugView* next = nullptr;
    std::pair<int, int> opened;
    std::atomic<bool> done {false};
    std::pair<int, int> built;
    std::thread host([&] {
        next = second.createView(Vst::ViewType::kEditor);
        if (next != nullptr)
        {
            // Read before the GUI is built, as a host does when it sizes its window. A wrong value
            // here would open the window at one size and then jump to another.
            opened = ViewSize(*next);
            dynamic_cast<JucedBaseView*>(next)->EnsureGui();
            built = ViewSize(*next);
        }
        done = true;
    });
    // Joining straight away would deadlock: the host thread waits for the toolkit's lock, which it
    // gets only while this thread handles messages.
    testkit::gui::PumpUntil([&] { return done.load(); });
    host.join();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(opened, std::make_pair(400, 200)) << "the first size the host reads is the stored one";
    EXPECT_EQ(built, std::make_pair(400, 200));
    // Nothing posted meanwhile puts back the reference size the build started from.
    testkit::gui::PumpMessagesFor(100);
    EXPECT_EQ(ViewSize(*next), std::make_pair(400, 200));
    // The size must also survive in the parameter: a build that wrote its starting size back would
    // leave 1 here and store it for later sessions.
    EXPECT_EQ(second.getParamNormalized(size), 0.0);
    auto* root = dynamic_cast<JucedBaseView*>(next)->GetRootView();
    ASSERT_NE(root, nullptr);
    const juce::Component* panel = dynamic_cast<JucedBaseView*>(next)->GetBuilder()->FindComponent("Panel");
    ASSERT_NE(panel, nullptr);
    // The description places the panel at 800 x 400, so matching the root at 400 x 200 shows that
    // the children were scaled along with it.
    EXPECT_EQ(panel->getBounds(), root->getLocalBounds()) << "the panel follows the root's resolution";
    next->release();
}

// Releases a controller from a foreign thread, once after terminate and once without it, and
// checks that neither way leaves anything behind.
TEST_F(SizedView, AHostThreadReleasingTheControllerDestroysItsGuiUnderTheToolkitsLock)
{
    // Records, for each watched component, whether the thread deleting it may touch the toolkit.
    struct DeletionWatch : juce::ComponentListener
    {
        // Called by the thread that is deleting the component, so the lock state read here is that
        // thread's own.
        void componentBeingDeleted(juce::Component&) override
        {
            // Asks without creating, because a manager made by this check would hide the fact that
            // none existed. A missing manager counts as unlocked.
            const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
            (manager != nullptr && manager->currentThreadHasLockedMessageManager() ? locked : unlocked)++;
        }
        // Atomic because the deletion may happen on the host thread while the test reads the
        // counts on this one.
        std::atomic<int> locked {0};
        std::atomic<int> unlocked {0};
    };

    Steinberg::UpdateHandler* updates = Steinberg::UpdateHandler::instance();
    for (const bool terminateFirst : {true, false})
    {
        // The baseline is taken before the controller exists, so any surplus at the end is a
        // dependency it left behind.
        const size_t dependents = updates->countDependencies();
        SizedGuiController& controller = Start();
        IPlugView* view = ctltest::CreateBuiltView(controller);
        ASSERT_NE(view, nullptr);
        juce::Component* panel = dynamic_cast<JucedBaseView*>(view)->GetBuilder()->FindComponent("Panel");
        ASSERT_NE(panel, nullptr);
        DeletionWatch watch;
        panel->addComponentListener(&watch);
        view->release();

        // The host thread takes over the last release. Left in the list, the controller would be
        // terminated and released a second time during cleanup.
        mControllers.erase(std::find(mControllers.begin(), mControllers.end(), &controller));
        testkit::LogCapture log("gui notice\n");
        std::atomic<bool> done {false};
        std::thread host([&] {
            // Some hosts may drop a controller without terminating it, so the release alone must
            // do the same cleanup.
            if (terminateFirst)
                controller.terminate();
            controller.release();
            done = true;
        });
        // Serves messages until the thread is done, since it needs the toolkit's lock to take the
        // GUI down.
        testkit::gui::PumpUntil([&] { return done.load(); });
        host.join();
        // Together the two counts say that the panel was deleted exactly once, by a thread that
        // was allowed to touch the toolkit.
        EXPECT_EQ(watch.locked.load(), 1) << (terminateFirst ? "terminate, release" : "release only");
        EXPECT_EQ(watch.unlocked.load(), 0) << (terminateFirst ? "terminate, release" : "release only");
        // Its program lists no longer name it their dependent: an object made later at a list's address
        // would call the destroyed controller.
        EXPECT_EQ(updates->countDependencies(), dependents) << (terminateFirst ? "terminate, release" : "release only");
        // Nor does the toolkit's registry of running GUIs keep it.
        EXPECT_TRUE(log.Contains("JUCE SHUTDOWN GUI 0 instance"))
            << (terminateFirst ? "terminate, release" : "release only");
    }
}

namespace
{
// The maker's standalone application, known by the name it gives.
class StandaloneHostApplication : public Vst::HostApplication
{
public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const std::string text = "Standalone Velmora";
        // Runs one step past the text to write the terminator: the 18 characters take indices 0 to
        // 17 and the zero goes to 18.
        for (size_t i = 0; i <= text.size(); ++i)
            name[i] = static_cast<Vst::TChar>(i < text.size() ? text[i] : 0);
        return kResultOk;
    }
};
} // namespace

// The main GUI is told where it runs: the standalone host and the host family reach its preset toolbar (which
// hides "Save as Opening Preset" there), its build is timed into the controller's recorder, and in an NKS host
// the root's size updater waits for the host to settle.
TEST_F(SizedView, TheMainGuiKnowsItsHostItsRecorderAndAnNksHost)
{
    // The two settings are switched together, so each expectation below is seen both false and
    // true.
    struct Case
    {
        bool standalone;
        bool nks;
    };
    for (const Case c : {Case {false, false}, Case {true, true}})
    {
        StandaloneHostApplication standaloneHost;
        // Released here, before the host it was given goes.
        auto* controller = new SizedGuiController((mFolder.Path() / "sized_gui.xml").string());
        ASSERT_EQ(controller->initialize(c.standalone ? &standaloneHost : &mHost), kResultOk);
        EXPECT_EQ(controller->IsStandaloneHost(), c.standalone);
        QuietNksHost nks;
        // Attached before the view is made, as the root learns about the host while the GUI is
        // being built.
        if (c.nks)
            controller->GetNks().GetNotifier().SetVst3HostInterface(&nks);
        IPlugView* view = ctltest::CreateBuiltView(*controller);
        // Casting a null view gives null as well, so the next assertion covers both a missing view
        // and one of the wrong class.
        auto* editor = dynamic_cast<JucedBaseView*>(view);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->GetBuilder(), nullptr);
        // A reference into the builder, to be read before the view is released.
        const auto& context = editor->GetBuilder()->GetContext();
        EXPECT_EQ(context.mStandaloneHost, c.standalone);
        EXPECT_EQ(context.mHostSetting, static_cast<int32_t>(controller->GetHostFamily()));
        auto* root = dynamic_cast<WrapperLib::JucedViewComp*>(editor->GetRootView());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->IsNksHost(), c.nks);
        std::string unit;
        float value = -1.0f;
        EXPECT_TRUE(HasDataPoint(*controller, "BuildComponentsNode", unit, value));
        view->release();
        // Stops the timer while its host is still attached, then detaches the local object. In the
        // first case no timer was started and the call has nothing to stop.
        controller->GetNks().StopColorTimer();
        controller->GetNks().GetNotifier().SetVst3HostInterface(nullptr);
        controller->terminate();
        controller->release();
        ctltest::PumpMessages();
    }
}
