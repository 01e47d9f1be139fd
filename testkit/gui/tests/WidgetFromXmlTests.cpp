// The widget builder's description folder is the resources folder only while it lives.
#include "testkit/gui/WidgetFromXml.h"

#include "basictools/Resources.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(WidgetFromXml, TheResourcesFolderItReplacedComesBackAfterIt)
{
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    const std::string before = resources->GetResourcesFolder();
    for (const std::string& previous : {std::string(), std::string("/nowhere/resources/")})
    {
        SCOPED_TRACE(previous);
        resources->SetResourcesFolder(previous);
        testkit::LogCapture log;
        {
            testkit::gui::WidgetFromXml gui;
            EXPECT_EQ(resources->GetResourcesFolder(), gui.mGui.mFolder.Path().string() + "/");
            ASSERT_TRUE(gui.Build(R"(<label title="Name" x="0" y="0" w="40" h="10"/>)")) << gui.Error();
            EXPECT_NE(gui.Find("Name"), nullptr);
        }
        // Read back quietly, even when there was none to read.
        EXPECT_TRUE(log.Containing("Resources Folder not yet defined").empty());
        EXPECT_EQ(resources->GetResourcesFolder(), previous);
    }
    resources->SetResourcesFolder(before);
}
