// The tutorial files shipped in the resources: every one is accepted by the catalogue reader (the presets they
// open on are factory presets, found in the shipped bank laid out as in the user's presets folder), and the
// routing help has a tutorial for the unknown host and the hosts it names.
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/Tutorials/TutorialCatalogue.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;

TEST(TutorialShippedCatalogue, EveryShippedTutorialLoads)
{
    testkit::LogCapture log("gui debug\n");
    testkit::gui::GuiFromXml gui;
    std::vector<TutoFileEntry> entries;
    ListTutorialFiles(std::string(ZORVEK_RESOURCES_DIR) + "/gui_xml/tutorials", entries);
    ASSERT_FALSE(entries.empty());
    TutoCatalogue catalogue;
    ReadTutorialCatalogue(entries, catalogue, gui.mBuilder.GetContext(),
                          std::string(ZORVEK_RESOURCES_DIR) + "/presets");

    for (const testkit::LoggedLine& line : log.Lines())
        EXPECT_NE(line.level, "error") << line.message;
    EXPECT_EQ(catalogue.tutorials.size(), entries.size());
    EXPECT_TRUE(catalogue.hasCategories);

    std::set<std::string> routing;
    for (const Tutorial& tutorial : catalogue.tutorials)
    {
        EXPECT_FALSE(tutorial.screens.empty()) << tutorial.name;
        if (tutorial.category == TutorialAction::kRoutingHelpCategory)
            routing.insert(tutorial.name);
        else
            EXPECT_NE(TutorialAction::GetTutoTitleFromName(tutorial), tutorial.name) << "numbered: " << tutorial.name;
    }
    EXPECT_EQ(routing, (std::set<std::string> {TutorialAction::kUnknownHost, "Ableton Live", "Ardour", "Bitwig Studio",
                                               "Reaper"}));
}
