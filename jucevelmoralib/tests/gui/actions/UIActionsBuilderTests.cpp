// The UI actions built by the builder from an actions section: each tag makes its class, under its title,
// and a dispatcher wired in the description carries a button's signal to its targets.
#include "jucevelmoralib/src/actions/DataDispatcher.h"
#include "jucevelmoralib/src/actions/DiscreteConverters.h"
#include "jucevelmoralib/src/actions/GroupDispatcher.h"
#include "jucevelmoralib/src/actions/LinkedComponentParamDispatcher.h"
#include "jucevelmoralib/src/actions/Positionners.h"
#include "jucevelmoralib/src/actions/ViewLinked.h"
#include "jucevelmoralib/src/actions/MouseDispatcher.h"
#include "jucevelmoralib/src/actions/MultiComponentListener.h"
#include "jucevelmoralib/src/actions/ParamCopier.h"
#include "jucevelmoralib/src/actions/SignalDispatcher.h"

#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <string>

using testkit::gui::GuiFromXml;

namespace
{
// A title that is not in the context gives false instead of throwing, so a tag that built nothing
// shows as a failed expectation. The pointer form of dynamic_cast gives null for another class,
// and it also accepts a class derived from T.
template <class T>
bool Is(GuiFromXml& gui, const std::string& name)
{
    const auto& actions = gui.mBuilder.GetContext().mActions;
    const auto found = actions.find(name);
    return found != actions.end() && dynamic_cast<T*>(found->second) != nullptr;
}
} // namespace

// Builds four actions from one description, then follows one signal through the dispatcher to two
// components. The type checks alone would pass even if the targets had never been connected.
TEST(UIActionsBuilder, EachTagMakesItsAction)
{
    GuiFromXml gui(200, 100);
    // Ids 1 and 2 are filled before Build because the data_dispatcher below names both, 1 as its
    // source and 2 as its block's target. The count constructor gives eight real zero bytes,
    // matching the 8 before it; a plain literal would end at the first zero.
    gui.mBuilder.mParams.mParameters[1] = {"Data", 0.0f, 0.0f, {}, "", 8, std::string(8, '\0')};
    gui.mBuilder.mParams.mParameters[2] = {"Block", 0.0f};
    // A failed build stops the test here and prints the builder's own error, since the lines below
    // look up actions and components that would not exist. The X delimiter lets the XML hold
    // quotes and brackets freely.
    ASSERT_TRUE(gui.Build(R"X(<gui><components><smartcomponent title="a" x="0" y="0" w="5" h="5"/>
        <smartcomponent title="b" x="0" y="0" w="5" h="5"/></components>
        <actions>
          <signal_dispatcher title="fan" slot_transfered="SignalAllVoid"><target title="a" slot="OpenComponentVoid"/>
            <target title="b" slot="CloseComponentVoid"/></signal_dispatcher>
          <data_dispatcher title="data" param="1"><data_block forward_to="2"/></data_dispatcher>
          <multicomponentlistener title="first"><smartcomponent title="a"/></multicomponentlistener>
          <mouse_dispatcher title="mouse" mask-name="a"><smartcomponent title="b" event_type="x"/></mouse_dispatcher>
        </actions></gui>)X"))
        << gui.mBuilder.GetLastError();
    EXPECT_TRUE(Is<JuceVelmoraLib::SignalDispatcher>(gui, "fan"));
    EXPECT_TRUE(Is<JuceVelmoraLib::DataDispatcher>(gui, "data"));
    EXPECT_TRUE(Is<JuceVelmoraLib::MultiComponentListener>(gui, "first"));
    EXPECT_TRUE(Is<JuceVelmoraLib::MouseDispatcher>(gui, "mouse"));

    auto* fan = dynamic_cast<JuceVelmoraLib::SignalDispatcher*>(gui.mBuilder.GetContext().mActions.at("fan"));
    auto* a = gui.mBuilder.FindComponent("a");
    auto* b = gui.mBuilder.FindComponent("b");
    // Both components start in the state opposite to the one their slot should leave, a hidden and
    // b shown. If the signal failed to reach either of them, its check below would fail.
    a->setVisible(false);
    b->setVisible(true);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // The slot is asked for under the name given in slot_transfered. This is an ASSERT because the
    // next line calls through the entry that GetSlot fills in.
    ASSERT_TRUE(fan->GetSlot("SignalAllVoid", entry));
    (*entry.GetSlotCallable<void()>())();
    // One call reached both targets with different effects: OpenComponentVoid showed a and
    // CloseComponentVoid hid b.
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
}

// Covers eight more tags in a single build, so their actions share one context and one parameter
// table. Two of them are also checked by their effect on component b.
TEST(UIActionsBuilder, PlacementConversionAndLinkingTagsMakeTheirActions)
{
    GuiFromXml gui(200, 100);
    auto& params = gui.mBuilder.mParams.mParameters;
    params[1] = testkit::gui::Items({"a", "b"}, 1);
    // Names matter here, not values: param_prefix="Level" with params_count="2" has to find Level1
    // and Level2. The same two parameters are named by id in the view_linked tag.
    params[2].name = "Level1";
    params[3].name = "Level2";
    params[4] = testkit::gui::Items({"none", "1"}, 0);
    // Component b starts at x 0 with no text, so the text and position checked at the end must
    // both come from the actions.
    ASSERT_TRUE(gui.Build(R"X(<gui><components><smartcomponent title="a" x="0" y="0" w="20" h="10"/>
        <smartcomponent title="b" x="0" y="0" w="20" h="10"/></components>
        <actions>
          <positionner title="layouts" parent="View Component"><layout name="l"><component name="a" x="PW/2"/>
            </layout><layouts><item name="l"/></layouts></positionner>
          <relative-positionner title="beside" comp="b" reference_comp="a" direction="right"/>
          <discrete_constant_converter title="label" type="string" constant="1" slot="SetText" dest="b">
            <child string="zero"/><child string="one"/></discrete_constant_converter>
          <discrete_param_converter title="follow" param="1" type="string"/>
          <view_linked title="pair" param="2"><multiple_params param="2"/><multiple_params param="3"/></view_linked>
          <linkedcompparamdispatcher title="levels" param_prefix="Level" params_count="2"/>
          <group_dispatcher title="groups"><node name="n" param="4"><component name="a"/></node></group_dispatcher>
          <view_linked_group title="moved" param="2"/>
        </actions></gui>)X"))
        << gui.mBuilder.GetLastError();
    // These are EXPECTs, so one tag that makes the wrong class does not hide the results of the
    // others.
    EXPECT_TRUE(Is<JuceVelmoraLib::Positionner>(gui, "layouts"));
    EXPECT_TRUE(Is<JuceVelmoraLib::RelativePositionner>(gui, "beside"));
    EXPECT_TRUE(Is<JuceVelmoraLib::DiscreteConstantConverter>(gui, "label"));
    EXPECT_TRUE(Is<JuceVelmoraLib::DiscreteParamConverter>(gui, "follow"));
    EXPECT_TRUE(Is<JuceVelmoraLib::ViewLinked>(gui, "pair"));
    EXPECT_TRUE(Is<JuceVelmoraLib::LinkedComponentParamDispatcher>(gui, "levels"));
    EXPECT_TRUE(Is<JuceVelmoraLib::GroupDispatcher>(gui, "groups"));
    EXPECT_TRUE(Is<JuceVelmoraLib::ViewLinkedGroup>(gui, "moved"));
    // The constant reached its target when it was connected; the whole GUI loaded placed the beside one.
    EXPECT_EQ(gui.mBuilder.FindComponent("b")->GetText(), "one");
    // The right edge of a is read back rather than written as a number, so the check holds
    // wherever a was placed. As a is 20 wide, a b left at its starting x of 0 would not match
    // while a stays at 0 or beyond.
    EXPECT_EQ(gui.mBuilder.FindComponent("b")->getX(), gui.mBuilder.FindComponent("a")->getRight());
}

// Checks that the tag creates the class; no value is copied here.
TEST(UIActionsBuilder, TheParameterCopierIsBuiltFromItsTag)
{
    GuiFromXml gui(200, 100);
    // Ids 1 to 4 become P1 to P4, one for each multiple_params child, which refers to its
    // parameter by id.
    for (int id = 1; id <= 4; ++id)
        gui.mBuilder.mParams.mParameters[id] = {"P" + std::to_string(id), 0.0f};
    // The components section is empty, so this build also shows that the copier needs no component
    // to exist.
    ASSERT_TRUE(gui.Build(R"X(<gui><components/><actions>
          <param_copier title="copy" selectors_count="1"><multiple_params param="1"/><multiple_params param="2"/>
            <multiple_params param="3"/><multiple_params param="4"/></param_copier>
        </actions></gui>)X"))
        << gui.mBuilder.GetLastError();
    EXPECT_TRUE(Is<JuceVelmoraLib::ParamCopier>(gui, "copy"));
}
