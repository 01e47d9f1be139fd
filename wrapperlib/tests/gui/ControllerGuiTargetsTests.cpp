// The GUI half's answers to the controller on one built GUI: a requested message in the shared popup, and
// tooltips hidden at once with the bar's parameter display ended.
#include "wrapperlib/src/GUI/ControllerGuiTargets.h"

#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/Tooltip.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::MessageManager;
using JuceVelmoraLib::MessageManagerControlled;
using JuceVelmoraLib::MessagePopup;
using WrapperLib::MessagePopupRequest;

// Tries the request against no builder, against a component that has the right name but the wrong
// class, and against a real popup. The first two must answer false instead of failing.
TEST(ControllerGuiTargetsTests, ARequestFillsAndShowsTheSharedMessagePopup)
{
    MessagePopupRequest request;
    request.mTitle = "Information";
    request.mText = "Couldn't open port Hardware 1.";
    int retries = 0;
    request.mButtons.push_back({"Cancel", [] { return true; }});
    // Counts its runs through a reference, so the counter is declared before the request and the
    // GUI that may hold this callback.
    request.mButtons.push_back({"Retry", [&retries] {
                                    ++retries;
                                    return true;
                                }});
    EXPECT_FALSE(WrapperLib::ShowMessagePopupOn(nullptr, request));

    // A plain component takes the popup's title here, so the lookup by name succeeds and the class
    // check has to refuse it.
    testkit::gui::GuiFromXml none(600, 400);
    ASSERT_TRUE(none.Build(R"(<gui><components><smartcomponent title="MessagePopup" x="0" y="0" w="9" h="9"/>
        </components></gui>)"));
    EXPECT_FALSE(WrapperLib::ShowMessagePopupOn(&none.mBuilder, request)) << "another class";

    testkit::gui::GuiFromXml gui(600, 400);
    ASSERT_TRUE(gui.Build("<gui><components>" + testfixtures::MessagePopupElement() + "</components></gui>"))
        << gui.mBuilder.GetLastError();
    ASSERT_TRUE(WrapperLib::ShowMessagePopupOn(&gui.mBuilder, request));
    auto* popup = dynamic_cast<MessagePopup*>(gui.mBuilder.FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitleElement->GetText(), "Information");
    EXPECT_EQ(popup->mMessageElement->GetText(), "Couldn't open port Hardware 1.");
    EXPECT_TRUE(popup->mMessageElement->isVisible());
    // Buttons fill the popup's slots in the order they were pushed, so index 1 is Retry.
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Cancel");
    EXPECT_EQ(popup->mButtons[1].button->GetText(), "Retry");
    JuceVelmoraLib::IButton& retry = *popup->mButtons[1].button;
    // The click point is in the button's own coordinates. It must run the callback once and also
    // close the popup.
    testkit::gui::Click(retry, retry.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST(ControllerGuiTargetsTests, HidingTooltipsClearsTheBarAndEndsItsParameterDisplay)
{
    // Without a GUI the call has to return quietly, as there is nothing to hide.
    WrapperLib::HideTooltipsOn(nullptr);
    testkit::gui::WidgetFromXml gui(600, 400);
    // The knob is bound to id 1, which the bar reports below. The other two parameters exist
    // because the message manager element names them.
    gui.AddParameter("Cutoff", 1, 0.25f);
    gui.AddParameter("Request", 10);
    gui.AddParameter("Answer", 11).dataSize = 64;
    ASSERT_TRUE(gui.mGui.Build(R"(<gui><sharedcomponents>
        <messagemanager x="0" y="0" w="10" h="10" popup-active="false">
          <multiple_params param="Request"/><multiple_params param="Answer"/></messagemanager>
        </sharedcomponents><components>
          <autoscroll-label title="Toolbar_bottom_Description" x="0" y="360" w="600" h="40"/>
          <led title="Knob" x="100" y="100" w="40" h="40" param="Cutoff"/>
        </components></gui>)"))
        << gui.Error();
    auto* bar = dynamic_cast<MessageManagerControlled*>(gui.mGui.mBuilder.FindComponent(MessageManager::kName));
    ASSERT_NE(bar, nullptr);
    auto* knob = gui.Find("Knob");
    // Entering the knob starts both things that hiding must undo: the bar shows parameter 1 and
    // the tooltip manager holds the knob. Checking them first keeps the later expectations from
    // passing on a GUI that never showed anything.
    testkit::gui::MouseEnter(*knob, {5.0f, 5.0f});
    EXPECT_EQ(bar->GetDisplayedParamId(), 1);
    EXPECT_EQ(gui.mGui.mBuilder.GetParamTooltipManager()->GetCurrent(), knob);

    WrapperLib::HideTooltipsOn(&gui.mGui.mBuilder);
    // -1 means that no parameter is displayed. The poll timer has to stop as well, or the bar
    // would go on polling for a display that has ended.
    EXPECT_EQ(bar->GetDisplayedParamId(), -1);
    EXPECT_FALSE(bar->isTimerRunning(MessageManager::kPollTimer));
    EXPECT_EQ(gui.mGui.mBuilder.GetParamTooltipManager()->GetCurrent(), nullptr);
    EXPECT_EQ(bar->GetDescriptionLabel()->GetText(), "");
}
