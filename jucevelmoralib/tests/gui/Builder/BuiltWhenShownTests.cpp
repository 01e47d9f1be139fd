// Containers marked "build-when-shown": hidden at their making, their children are made when the container is
// first shown (or a name among them is looked up), placed as a build at once would place them; shown at their
// making, or leaning on what lives only while the build runs, they are built at once.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// A hidden panel holding a marked container of two labels, one nested; the given attributes on the panel's
// marked container and the given extra child in it.
std::string PanelGui(const std::string& panelAttributes, const std::string& extraChild = "")
{
    return R"(<gui><predefined-styles><predefined-style title="Small" w="10"/></predefined-styles><components>)"
           R"(<smartcomponent title="Panel" x="100" y="100" w="400" h="200" )" +
           panelAttributes +
           R"(><smartcomponent title="Cells" build-when-shown="1" x="20" y="20" w="200" h="100">)"
           R"(<label title="Cell A" x="10" y="10" w="80" h="20" text="A"/>)"
           R"(<smartcomponent title="Row" x="0" y="50" w="200" h="40">)"
           R"(<label title="Cell B" x="100" y="10" w="60" h="20" text="B"/></smartcomponent>)" +
           extraChild + R"(</smartcomponent></smartcomponent></components></gui>)";
}

bool Made(const testkit::gui::GuiFromXml& gui, const std::string& name)
{
    return gui.mBuilder.GetContext().mComponents.count(name) == 1;
}
} // namespace

TEST(BuiltWhenShown, AHiddenContainersChildrenAreMadeWhenItIsFirstShownAtTheCurrentScale)
{
    testkit::gui::GuiFromXml gui(800, 400);
    ASSERT_TRUE(gui.Build(PanelGui(R"(hide="1")"))) << gui.mBuilder.GetLastError();
    EXPECT_TRUE(Made(gui, "Cells"));
    EXPECT_FALSE(Made(gui, "Cell A"));
    EXPECT_TRUE(gui.mBuilder.HasWaitingParts());

    // Half the described size: the children are placed at half their described bounds.
    SmartComponent* root = &gui.mRoot;
    root->setSize(400, 200);
    SmartComponent* panel = gui.mBuilder.FindComponent("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(50, 50, 200, 100));
    panel->setVisible(true);
    ASSERT_TRUE(Made(gui, "Cell A"));
    ASSERT_TRUE(Made(gui, "Cell B"));
    EXPECT_FALSE(gui.mBuilder.HasWaitingParts());
    EXPECT_EQ(gui.mBuilder.FindComponent("Cells")->getBounds(), juce::Rectangle<int>(10, 10, 100, 50));
    EXPECT_EQ(gui.mBuilder.FindComponent("Cell A")->getBounds(), juce::Rectangle<int>(5, 5, 40, 10));
    EXPECT_EQ(gui.mBuilder.FindComponent("Cell B")->getBounds(), juce::Rectangle<int>(50, 5, 30, 10));
    EXPECT_EQ(gui.mBuilder.FindComponent("Cell B")->GetText(), "B");

    // Hidden and shown again, nothing is made twice.
    panel->setVisible(false);
    panel->setVisible(true);
    EXPECT_EQ(gui.mBuilder.FindComponent("Cells")->getNumChildComponents(), 2);
}

TEST(BuiltWhenShown, ALookupByNameMakesTheChildrenOfTheContainerThatHoldsIt)
{
    testkit::gui::GuiFromXml gui(800, 400);
    ASSERT_TRUE(gui.Build(PanelGui(R"(hide="1")")));
    SmartComponent* cell = gui.mBuilder.FindComponent("Cell B");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getBounds(), juce::Rectangle<int>(100, 10, 60, 20));
    EXPECT_TRUE(Made(gui, "Cell A"));
    EXPECT_FALSE(gui.mBuilder.FindComponent("Panel")->isVisible());
    EXPECT_EQ(gui.mBuilder.FindComponent("Nobody"), nullptr);
}

TEST(BuiltWhenShown, AContainerShownAtItsMakingOrLeaningOnBuildTimePartsIsBuiltAtOnce)
{
    const struct
    {
        const char* name;
        std::string panel;
        std::string extra;
    } cases[] = {
        {"shown", "", ""},
        {"a style", R"(hide="1")", R"(<label title="Styled" predefined-style="Small" x="0" y="0" h="10" text="S"/>)"},
        {"a loop", R"(hide="1")",
         R"(<for src="i" from="1" to="2"><label title="Loop ${i}" x="0" y="0" w="10" h="10" text="L"/></for>)"},
    };
    for (const auto& c : cases)
    {
        testkit::gui::GuiFromXml gui(800, 400);
        ASSERT_TRUE(gui.Build(PanelGui(c.panel, c.extra))) << c.name << ": " << gui.mBuilder.GetLastError();
        EXPECT_TRUE(gui.mBuilder.GetContext().mComponents.count("Cell A") == 1) << c.name;
        EXPECT_FALSE(gui.mBuilder.HasWaitingParts()) << c.name;
    }
}

TEST(BuiltWhenShown, EveryWaitingPartIsMadeOnAsk)
{
    testkit::gui::GuiFromXml gui(800, 400);
    ASSERT_TRUE(gui.Build(PanelGui(R"(hide="1")")));
    gui.mBuilder.BuildWaitingParts();
    EXPECT_TRUE(Made(gui, "Cell A"));
    EXPECT_TRUE(Made(gui, "Cell B"));
    EXPECT_FALSE(gui.mBuilder.FindComponent("Panel")->isVisible());
}
