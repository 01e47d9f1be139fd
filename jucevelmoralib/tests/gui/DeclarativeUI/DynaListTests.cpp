// The dynamic list: copies of its template named by index with their children, slots that grow and shrink it,
// column and grid placement, connections made on every copy, and failures that leave the list as it was.
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/DynaList.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::DynaList;
using JuceVelmoraLib::DeclarativeUI::SignalConnector;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Looks a slot up by name and calls it with the signature the caller states, such as
// void(std::int32_t) for Resize. False means that the name is unknown or no callable of that
// signature came back, and says nothing about whether the slot did its work. An exception leaving
// the slot would pass through to the test.
template <class Signature, class... Args>
bool CallSlot(SmartComponent& component, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    if (!component.GetSlot(name, entry))
        return false;
    const std::function<Signature>* callable = entry.GetSlotCallable<Signature>();
    if (callable == nullptr)
        return false;
    (*callable)(std::forward<Args>(args)...);
    return true;
}

// The attributes land inside the opening dynalist tag, and a signals element is added only when
// connections are given. The numbers in the tests rest on this description: a list 100 wide and a
// template button of 30 by 20 with one child, Label.
std::string List(const std::string& attributes, const std::string& connections = {})
{
    return R"(<dynalist title="L" x="0" y="0" w="100" h="100" template-comp="Row" )" + attributes + ">" +
           R"(<button title="Row" x="0" y="0" w="30" h="20"><smartcomponent title="Label" x="0" y="0" w="10" h="10"/></button>)" +
           (connections.empty() ? std::string() : "<signals>" + connections + "</signals>") + "</dynalist>";
}
} // namespace

// Besides the naming, this follows the list through shrinking, growing again and emptying, and
// checks that removed copies do not come back with their old state.
TEST(DynaList, CopiesTheTemplateUnderIndexedNames)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(List(R"(initial-nb-elem="3" padding="5")"))) << gui.Error();
    auto* list = gui.Find<DynaList>("L");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetElements().size(), 3u);
    // The template stays in the list as a hidden component and is not counted among the elements.
    EXPECT_FALSE(list->GetTemplate()->isVisible());
    for (int i = 0; i < 3; ++i)
    {
        // The index goes in front of both the copy's name and its child's name, so copy 1 is 1Row
        // and holds 1Label.
        const std::string prefix = std::to_string(i);
        auto* row = gui.Find<Button>(prefix + "Row");
        ASSERT_NE(row, nullptr) << prefix;
        EXPECT_EQ(row, list->GetElements()[static_cast<size_t>(i)]);
        EXPECT_TRUE(row->isVisible());
        EXPECT_NE(row->FindChild(prefix + "Label", false), nullptr) << prefix;
    }
    // One column: padding 5 around and between rows 20 high.
    EXPECT_EQ(list->getHeight(), 5 + 3 * 25);
    // In a column each copy is stretched to the list's width of 100 instead of keeping the
    // template's 30.
    EXPECT_EQ(list->GetElements()[0]->getWidth(), 100);
    EXPECT_LT(list->GetElements()[0]->getY(), list->GetElements()[1]->getY());
    EXPECT_LT(list->GetElements()[1]->getY(), list->GetElements()[2]->getY());

    // This marks the copy at index 1. After shrinking to one and growing to three, the element
    // there has an empty text again, which shows that it was copied afresh from the template.
    list->GetElements()[1]->SetText("changed");
    ASSERT_TRUE(CallSlot<void(std::int32_t)>(*list, "Resize", 1));
    EXPECT_EQ(list->GetElements().size(), 1u);
    EXPECT_EQ(gui.Find("1Row"), nullptr);
    ASSERT_TRUE(CallSlot<void(std::int32_t)>(*list, "Resize", 3));
    ASSERT_EQ(list->GetElements().size(), 3u);
    EXPECT_EQ(list->GetElements()[1]->GetNameUtf8(), "1Row");
    EXPECT_EQ(list->GetElements()[1]->GetText(), "");
    EXPECT_NE(gui.Find("2Label"), nullptr);

    // DeleteBack is then called on an empty list and must do no harm. The height left is the
    // single padding of 5.
    ASSERT_TRUE(CallSlot<void(std::int32_t)>(*list, "Resize", 0));
    ASSERT_TRUE(CallSlot<void()>(*list, "DeleteBack"));
    EXPECT_EQ(list->getHeight(), 5);
    // Lets messages still queued after the removals run while the GUI is alive.
    testkit::gui::PumpMessagesFor(20);
}

// Cells are as wide as the template, 30, with a padding of 5. The second starts at 5 + 30 + 5 =
// 40, and a third would start at 75 and end at 105, past the list's width of 100, so it wraps to
// the next row.
TEST(DynaList, GridPlacesElementsInTemplateWideCells)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(List(R"(initial-nb-elem="3" padding="5" display="grid")"))) << gui.Error();
    auto* list = gui.Find<DynaList>("L");
    ASSERT_NE(list, nullptr);
    const auto& e = list->GetElements();
    EXPECT_EQ(e[0]->getPosition(), juce::Point<int>(5, 5));
    EXPECT_EQ(e[1]->getPosition(), juce::Point<int>(40, 5));
    EXPECT_EQ(e[2]->getPosition(), juce::Point<int>(5, e[1]->getBottom() + 5));
    EXPECT_EQ(list->getHeight(), e[2]->getBottom() + 5);

    // A hidden element takes no cell.
    e[1]->setVisible(false);
    // The relayout is asked for from index 0, and the third element then moves up into the second
    // cell, which the hidden one has given up.
    list->RelayoutFrom(0);
    EXPECT_EQ(e[2]->getPosition(), juce::Point<int>(40, 5));
}

// The connection is written with the template's names, and each copy joins its own pair: 0Row to
// 0Label and 1Row to 1Label. Toggling row 1 must therefore close only the label of row 1.
TEST(DynaList, ConnectionsJoinEveryCopyAndItsOwnName)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(List(R"(initial-nb-elem="2")",
                               R"(<connect src="Row" signal="ToggleOn" dest="Label" slot="CloseComponentVoid"/>)")))
        << gui.Error();
    auto* row = gui.Find<Button>("1Row");
    ASSERT_NE(row, nullptr);
    row->SetToggleState(true);
    EXPECT_FALSE(gui.Find("1Label")->isVisible());
    EXPECT_TRUE(gui.Find("0Label")->isVisible());
}

// The last row's ToggleOn is joined to DeleteBack, so the click makes the list drop the very
// button whose signal is still being sent. The button has to outlive that call.
TEST(DynaList, AnElementMayRemoveItselfFromItsOwnSignal)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(List(R"(initial-nb-elem="3")"))) << gui.Error();
    auto* list = gui.Find<DynaList>("L");
    auto* row = gui.Find<Button>("2Row");
    ASSERT_TRUE(SignalConnector(*row, *list).Connect("ToggleOn", "DeleteBack"));
    row->SetForcedHover(true);
    testkit::gui::Click(*row, {5.0f, 5.0f});
    EXPECT_EQ(list->GetElements().size(), 2u);
    // The count drops at once, but the name is looked up only after the message loop has run, when
    // any deferred part of the removal has had its turn. The row pointer must not be used from
    // here on.
    testkit::gui::PumpMessagesFor(20);
    EXPECT_EQ(gui.Find("2Row"), nullptr);
}

TEST(DynaList, FailuresLeaveTheListAsItWas)
{
    {
        testkit::LogCapture log("gui debug\n");
        testkit::gui::WidgetFromXml gui;
        // With no initial element the faulty connection is not met during the build, which
        // succeeds. It first matters when Resize makes copy 0 and looks for 0Nothing.
        ASSERT_TRUE(
            gui.Build(List(R"(initial-nb-elem="0")",
                           R"(<connect src="Row" signal="ToggleOn" dest="Nothing" slot="CloseComponentVoid"/>)")))
            << gui.Error();
        auto* list = gui.Find<DynaList>("L");
        // The slot's failure ends up in the log under the slot's name and does not reach the
        // caller. The half-made copy must be gone too: no elements, and the template as the only
        // child component.
        EXPECT_NO_THROW(CallSlot<void(std::int32_t)>(*list, "Resize", 2));
        EXPECT_TRUE(list->GetElements().empty());
        EXPECT_EQ(list->getNumChildComponents(), 1);
        EXPECT_TRUE(log.Contains("Slot Resize: L: can't find signal dest 0Nothing")) << log.Lines().size();
    }
    // The message is searched for within the build error, so text around it does not matter.
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // The first two fail on the template itself. The last two ask for one initial element, so the
    // connections are made during the build, and the missing source is reported under its indexed
    // name, 0None.
    const Case cases[] = {
        {R"(<dynalist title="L" x="0" y="0" w="10" h="10"/>)", "L: Attribute (template-comp) required not defined"},
        {R"(<dynalist title="L" x="0" y="0" w="10" h="10" template-comp="Gone"/>)",
         "L: can't find template_comp 'Gone'. Must be a direct child of L."},
        {List(R"(initial-nb-elem="1")", R"(<connect src="Row" signal="ToggleOn" slot="Show"/>)"),
         "connect: Attribute (dest) required not defined"},
        {List(R"(initial-nb-elem="1")", R"(<connect src="None" signal="ToggleOn" dest="Label" slot="Show"/>)"),
         "L: can't find signal src 0None"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(gui.Build(c.xml));
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}
