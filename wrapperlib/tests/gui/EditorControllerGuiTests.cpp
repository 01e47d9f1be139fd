// The editor's answers to the controller: pointed at while a view is open and only then, shown in the
// GUI's shared popup, tooltips hidden, standalone notices through the view, and delayed calls.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <string>
#include <vector>

using namespace Steinberg;
using JuceVelmoraLib::MessagePopup;
using WrapperLib::IControllerGui;
using WrapperLib::MessagePopupRequest;

namespace
{
// Takes its GUI from a file the test names, and lifts mSampleRateSupported to public so that a
// test can set the flag itself.
class PopupGuiController : public ctltest::TestController
{
public:
    explicit PopupGuiController(const std::string& guiFile) { mGUIXML = guiFile; }
    using BaseController::mSampleRateSupported;
};

// Gives each test a fresh folder, host and initialized controller. The GUI written there holds one
// element, the message popup, so what a test sees in the popup comes from its own calls.
class EditorAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mFolder.Write("popup_gui.xml", R"(<gui><components x="0" y="0" w="800" h="450">)" +
                                           testfixtures::MessagePopupElement() + "</components></gui>");
        mController = new PopupGuiController((mFolder.Path() / "popup_gui.xml").string());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
    }
    void TearDown() override
    {
        // The order matters: terminate while the controller is still referenced, then give back
        // the reference from new, then pump what was queued while mHost and mFolder still exist,
        // as members go after TearDown.
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }
    // Looks the popup up afresh on each call. The result is null when slot 0 has no builder, or
    // when no component of that name and type is found.
    MessagePopup* Popup() const
    {
        auto* builder = mController->GetSlotGuiBuilder(0);
        return builder != nullptr ? dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup")) : nullptr;
    }

    testkit::TempDir mFolder;
    Vst::HostApplication mHost;
    PopupGuiController* mController = nullptr;
};

// Stands in for a GUI set from outside. The test compares only its address, so the overrides do
// nothing and the rest of the interface keeps its default bodies.
struct SilentGui : IControllerGui
{
    void ShowUnsupportedSampleRate(const std::string&, const std::string&) override {}
    void HideUnsupportedSampleRate(const std::string&) override {}
    void SetNoteKeyState(int, bool) override {}
    void ShowParameterEditOnDisplay(WrapperLib::ParamId, float) override {}
    void ClearSlotEditors() override {}
};
} // namespace

TEST_F(EditorAnswers, TheyAnswerOnlyWhileAViewIsOpenAndSurviveCloseAndReopen)
{
    EXPECT_EQ(mController->GetControllerGui(), nullptr);
    // The second round opens views after the first has closed them all, so it shows that the
    // answers come back after dropping to null.
    for (int round = 0; round < 2; ++round)
    {
        IPlugView* first = ctltest::CreateBuiltView(*mController);
        ASSERT_NE(first, nullptr);
        // Borrowed, not owned: the pointer is good only while a view is open, and is not released
        // here.
        IControllerGui* answers = mController->GetControllerGui();
        ASSERT_NE(dynamic_cast<WrapperLib::EditorControllerGui*>(answers), nullptr);
        EXPECT_TRUE(answers->HasSlotGuiRoot(0));
        EXPECT_FALSE(answers->HasSlotGuiRoot(1));
        IPlugView* second = ctltest::CreateBuiltView(*mController);
        EXPECT_EQ(mController->GetControllerGui(), answers);
        // The older view going leaves the live one its answers.
        first->release();
        EXPECT_EQ(mController->GetControllerGui(), answers);
        second->release();
        EXPECT_EQ(mController->GetControllerGui(), nullptr);
    }

    // A GUI set from outside is kept.
    SilentGui silent;
    mController->SetControllerGui(&silent);
    IPlugView* view = ctltest::CreateBuiltView(*mController);
    EXPECT_EQ(mController->GetControllerGui(), &silent);
    view->release();
    EXPECT_EQ(mController->GetControllerGui(), &silent);
    // Must come before silent leaves scope, since TearDown still uses the controller and would
    // find a dangling pointer.
    mController->SetControllerGui(nullptr);
}

TEST_F(EditorAnswers, RequestsShowInTheSharedPopupAndTheRatePopupHidesOnlyItself)
{
    IPlugView* view = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Popup(), nullptr) << mController->GetSlotGuiBuilder(0)->GetLastError();
    IControllerGui* answers = mController->GetControllerGui();
    ASSERT_NE(answers, nullptr);

    MessagePopupRequest request;
    request.mTitle = "Information";
    request.mText = "Couldn't open port Hardware 1.";
    request.mButtons.push_back({"Cancel", nullptr});
    ASSERT_TRUE(answers->ShowMessagePopup(request));
    EXPECT_TRUE(Popup()->isVisible());
    // The popup now shows "Information", so hiding by the rate title must leave it up; the same
    // call further down, with the rate title showing, closes it.
    answers->HideUnsupportedSampleRate("Unsupported Sample Rate");
    EXPECT_TRUE(Popup()->isVisible()) << "another message stays";

    // Replaces the message while the popup is still open. The caller passes no buttons, yet the
    // first one reads "Ok".
    answers->ShowUnsupportedSampleRate("Unsupported Sample Rate", "This sample rate is not supported.");
    EXPECT_EQ(Popup()->mTitleElement->GetText(), "Unsupported Sample Rate");
    EXPECT_EQ(Popup()->mButtons[0].button->GetText(), "Ok");
    answers->HideUnsupportedSampleRate("Unsupported Sample Rate");
    EXPECT_FALSE(Popup()->isVisible());

    // The controller's own check titles the popup, and a supported rate hides it.
    mController->mSampleRateSupported = false;
    mController->CheckSampleRateAndComponents();
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Popup()->mTitleElement->GetText(), "Unsupported Sample Rate");
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    // Setting up at 48000 Hz has to hide the popup within the call itself, as no messages are
    // pumped before the check.
    ASSERT_EQ(mController->setupProcessing(setup), kResultOk);
    EXPECT_FALSE(Popup()->isVisible());

    // Standalone notices need the view's standalone host; tooltips hide without one shown.
    EXPECT_TRUE(answers->SendStandaloneNotification(0));
    answers->SendStandaloneSampleRateRange(44100, 96000);
    answers->HideSlotTooltips();
    view->release();
}

TEST_F(EditorAnswers, ADelayedCallRunsOnceAndOnlyWhileItsAnswersExist)
{
    IPlugView* view = ctltest::CreateBuiltView(*mController);
    ASSERT_NE(view, nullptr);
    int calls = 0;
    mController->GetControllerGui()->CallAfterDelay(10, [&calls] { ++calls; });
    // The wait ends at the first run, so a second run would show only in the last check of calls,
    // after more pumping.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return calls == 1; }, 3000));

    // Answers that go before the delay ends drop the call.
    int dropped = 0;
    {
        // A second answers object on the same editor, apart from the controller's. It is destroyed
        // at the end of the block, before any pumping, so its call is still pending then.
        WrapperLib::EditorControllerGui own(mController->GetEditor());
        own.CallAfterDelay(10, [&dropped] { ++dropped; });
    }
    // Pumps for ten times the delay, so a call that outlived its answers would have run and raised
    // dropped to 1.
    testkit::gui::PumpMessagesFor(100);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(calls, 1);
    view->release();
}
