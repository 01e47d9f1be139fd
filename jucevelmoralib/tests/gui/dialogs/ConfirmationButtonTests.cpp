// The confirmation button: a press opens the shared popup as a warning; "Ok" replays the held press once,
// "Cancel" changes nothing; only the latest press is held; the button going away before "Ok" is harmless.
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/ConfirmationButton.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::ConfirmationButton;
using JuceVelmoraLib::MessagePopup;

namespace
{
struct ConfirmFixture
{
    // The extra attributes are pasted into the button's element. The popup is part of the same
    // description because the button's build fails when it cannot find one.
    explicit ConfirmFixture(const std::string& attributes = {})
    {
        gui.AddParameter("Reset", 1, 0.0f);
        built = gui.Build(testfixtures::MessagePopupElement() +
                          R"(<confirmationbutton title="b" x="300" y="0" w="40" h="20" param="Reset" )" + attributes +
                          "/>");
        button = gui.Find<ConfirmationButton>("b");
        popup = gui.Find<MessagePopup>("MessagePopup");
    }
    void Press()
    {
        // There is no real pointer over the button, so hover is forced for the click and taken
        // back afterwards.
        button->SetForcedHover(true);
        testkit::gui::Click(*button, {5.0f, 5.0f});
        button->SetForcedHover(false);
    }
    // Index 0 is "Ok" and 1 is "Cancel". The click goes to the centre of the popup's own button,
    // so the answer takes the same path as a user's.
    void Answer(int index)
    {
        JuceVelmoraLib::IButton& b = *popup->mButtons[static_cast<size_t>(index)].button;
        b.SetForcedHover(true);
        testkit::gui::Click(b, b.getLocalBounds().getCentre().toFloat());
    }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    ConfirmationButton* button = nullptr;
    MessagePopup* popup = nullptr;
};
} // namespace

TEST(ConfirmationButton, AppliesThePressOnlyAfterOk)
{
    // The "${everything}" must come through unchanged: the info text is shown as written, with
    // nothing put in its place.
    ConfirmFixture f(R"(info-text="Reset ${everything}?")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.button, nullptr);
    EXPECT_EQ(f.button->GetPopup(), f.popup);
    EXPECT_EQ(f.button->GetInfoText(), "Reset ${everything}?");

    f.Press();
    EXPECT_TRUE(f.popup->isVisible());
    EXPECT_TRUE(f.button->HasPendingPress());
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.0f) << "the press waits";
    EXPECT_EQ(f.popup->mMessageElement->GetText(), "Reset ${everything}?");
    EXPECT_TRUE(f.popup->mMessageElement->isVisible());
    EXPECT_EQ(f.popup->mButtons[0].button->GetText(), "Ok");
    EXPECT_EQ(f.popup->mButtons[1].button->GetText(), "Cancel");

    // Cancel closes the popup and leaves the parameter at 0, so the next part starts from the same
    // value.
    f.Answer(1);
    EXPECT_FALSE(f.popup->isVisible());
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.0f);

    // The second press takes the place of the first. One "Ok" then moves the parameter from 0 to
    // 1, and nothing is left waiting.
    f.Press();
    f.Press();
    f.Answer(0);
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 1.0f) << "one change for two held presses";
    EXPECT_TRUE(f.button->GetToggleState());
    EXPECT_FALSE(f.button->HasPendingPress());
}

TEST(ConfirmationButton, HidesAnEmptyMessageIgnoresDisabledPressesAndOutlivesNothing)
{
    ConfirmFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Press();
    // Without an info text the message element is hidden and only the title is shown.
    EXPECT_FALSE(f.popup->mMessageElement->isVisible());
    EXPECT_EQ(f.popup->mTitleElement->GetText(), JuceVelmoraLib::IMessagePopup::KindTitle(5));
    // The popup has to be closed here, or the check after the disabled press could not tell a new
    // popup from the old one.
    f.Answer(1);

    f.button->setEnabled(false);
    f.Press();
    EXPECT_FALSE(f.popup->isVisible());
    f.button->setEnabled(true);

    // The button leaves the GUI while the popup waits: "Ok" reaches nothing.
    f.Press();
    // The button is deleted while its press is held. The fixture's pointer to it is stale from
    // here on, so only the popup and the parameter may be used.
    f.gui.mGui.mRoot.DeleteNamedChild(f.button);
    f.Answer(0);
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.0f);

    // A description without a popup must fail to build, and the error ends with the title of the
    // button concerned.
    testkit::gui::WidgetFromXml bare;
    bare.AddParameter("Reset", 1);
    EXPECT_FALSE(bare.Build(R"(<confirmationbutton title="b" x="0" y="0" w="40" h="20" param="Reset"/>)"));
    EXPECT_NE(bare.Error().find("[ConfirmationButton] Mandatory component MessagePopup not found. b"),
              std::string::npos)
        << bare.Error();

    // A "MessagePopup" of another class fails the build the same way.
    testkit::gui::WidgetFromXml other;
    // Here the name is found but belongs to a plain component, so the lookup must also check the
    // type and report a different reason.
    other.AddParameter("Reset", 1);
    EXPECT_FALSE(other.Build(R"(<smartcomponent title="MessagePopup" x="0" y="0" w="10" h="10"/>)"
                             R"(<confirmationbutton title="b" x="0" y="0" w="40" h="20" param="Reset"/>)"));
    EXPECT_NE(other.Error().find("[ConfirmationButton] Mandatory component MessagePopup has wrong type. b"),
              std::string::npos)
        << other.Error();
}
