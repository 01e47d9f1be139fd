// The product's editor offers its tutorials once: the first opening after installation shows the welcome
// invitation centred over the GUI and writes the preferences that keep later openings quiet, and a project
// the host restores never shows it.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/TestStream.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "testkit/gui/InputEvents.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Preset/PresetManager.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace Steinberg;
using JuceVelmoraLib::MessagePopup;
namespace fs = std::filesystem;

namespace
{
// Drives a real product controller and its editor in the test process, with the preferences file
// on disk carrying the invitation's state from one opening to the next. Each test calls Start,
// then OpenEditor, which hands back the pop-up. CloseEditor drops just the view, while Close drops
// the controller too, so a Start after it stands for the plug-in being loaded again over the same
// file.
class ProductTutorialInvitation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        // The plug-in module installs the product's preset manager; the test process does it itself.
        WrapperLib::BaseController::SetPresetManagerFactory(&WrapperLib::CreatePluginPresetManager);
        // A fresh installation: no preferences written yet.
        fs::remove(PreferencesFile());
    }
    void TearDown() override
    {
        // Also runs after a failed ASSERT has left a test midway, so Close has to cope with
        // whatever is still open.
        Close();
        // The factory is static and would outlast this fixture; it is reset once the controller is
        // gone.
        WrapperLib::BaseController::SetPresetManagerFactory(nullptr);
    }

    static fs::path PreferencesFile() { return fs::path(platform::VendorDataFolder()) / "tmp" / "plugin.pref.xml"; }
    // A file that was never written reads as an empty string, so the searches for its entries fail
    // instead of throwing.
    static std::string PreferencesText()
    {
        std::ifstream in(PreferencesFile());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A failed ASSERT returns from this method alone, hence the ASSERT_NO_FATAL_FAILURE around
    // each call. It overwrites mController, so a running one must go through Close first.
    void Start()
    {
        mController = new producttest::ProductController(producttest::ProductFolder());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
    }
    // The editor a host opens; its invitation pop-up, which every build of the GUI holds.
    MessagePopup* OpenEditor()
    {
        mView = ctltest::CreateBuiltView(*mController);
        auto* view = dynamic_cast<WrapperLib::JucedBaseView*>(mView);
        // mView stays set on this early return, and CloseEditor still releases it.
        if (view == nullptr || view->GetBuilder() == nullptr)
            return nullptr;
        mBuilder = view->GetBuilder();
        auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("First Start MessagePopup"));
        EXPECT_NE(popup, nullptr) << mBuilder->GetLastError();
        return popup;
    }
    // The builder was obtained from the view, so both pointers are cleared together, and a test
    // fetches the pop-up again after reopening.
    void CloseEditor()
    {
        if (mView != nullptr)
            mView->release();
        mView = nullptr;
        mBuilder = nullptr;
        ctltest::PumpMessages();
    }
    // The view goes before the controller it was created from. A second call, such as TearDown's
    // after a test's own, finds null pointers and releases nothing twice.
    void Close()
    {
        CloseEditor();
        if (mController == nullptr)
            return;
        mController->terminate();
        mController->release();
        mController = nullptr;
        ctltest::PumpMessages();
    }
    // Needs a started controller. -1 means no preset manager or no such preference, which stays
    // distinct from the flags' 0 and 1.
    float Preference(const std::string& name)
    {
        auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
        float value = -1.0f;
        if (presets == nullptr || !JuceVelmoraLib::GetPreferenceValue(*presets, name, value, 0))
            return -1.0f;
        return value;
    }

    Vst::HostApplication mHost;
    producttest::ProductController* mController = nullptr;
    IPlugView* mView = nullptr;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* mBuilder = nullptr;
};
} // namespace

TEST_F(ProductTutorialInvitation, TheFirstOpeningWelcomesOnceAndLaterOpeningsStayQuiet)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    MessagePopup* popup = OpenEditor();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitleElement->GetText(), "Welcome");
    EXPECT_EQ(popup->mMessageElement->GetText(),
              "Hello! Thank you for installing this Velmora plugin. \n Would you like to take a quick tour of some "
              "of its features?");
    juce::Component* over = popup->getParentComponent();
    ASSERT_NE(over, nullptr);
    // Integer division drops a half pixel: a parent 1000 wide and a pop-up 401 wide give 299.
    EXPECT_EQ(popup->getX(), (over->getWidth() - popup->getWidth()) / 2);
    EXPECT_EQ(popup->getY(), (over->getHeight() - popup->getHeight()) / 2);
    // Shown means written: the preferences file already says so.
    const std::string written = PreferencesText();
    // Matches the raw text, so attribute order and the six decimals count as well as the value.
    EXPECT_NE(written.find(R"(name="StartTutoOnLaunch" value="0.000000")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"(name="StartNewsTuto" value="1.000000")"), std::string::npos) << written;

    // "No" only closes it.
    auto* no = mBuilder->FindComponent("First Start MessagePopup Buttons 2");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->GetText(), "No");
    no->SetForcedHover(true);
    testkit::gui::Click(*no, {3.0f, 3.0f});
    no->SetForcedHover(false);
    EXPECT_FALSE(popup->isVisible());

    // The editor opened again, and the plug-in loaded again, offer nothing.
    CloseEditor();
    popup = OpenEditor();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    // A new controller starts here while the preferences file is kept, so the quiet must come from
    // what was written to disk.
    Close();
    ASSERT_NO_FATAL_FAILURE(Start());
    popup = OpenEditor();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(ProductTutorialInvitation, AProjectTheHostRestoresIsNotWelcomed)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    wrappertest::TestStream saved;
    ASSERT_EQ(mController->getState(&saved), kResultOk);
    Close();
    // Removed again so that the file cannot be what keeps the next opening quiet; that leaves the
    // restored state.
    fs::remove(PreferencesFile());

    ASSERT_NO_FATAL_FAILURE(Start());
    wrappertest::TestStream restored(saved.mBytes);
    // Must come before OpenEditor: with no preferences file, an opening without a restored state
    // shows the welcome, as the first test checks.
    ASSERT_EQ(mController->setState(&restored), kResultOk);
    MessagePopup* popup = OpenEditor();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    // A shown welcome would have left 0 here.
    EXPECT_EQ(Preference("StartTutoOnLaunch"), 1.0f) << "the invitation stays due for a first start";
}
