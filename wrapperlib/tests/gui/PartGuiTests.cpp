// The GUI of a part slot on fixture files: built from its own file into the main GUI's holder view, its
// toolbars and settings panel moved into the main GUI's holders and back, its connections to the root cut
// when it goes, and the build flag and resource folder restored on every way out.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <string>

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// The main GUI: the holder view of part 1, the holders of its toolbars (600 x 40) and of its settings.
std::string MainGui(int toolbarHolderWidth)
{
    return R"(<gui><components x="0" y="0" w="800" h="450">
      <smartcomponent title="Slot 1 View" x="0" y="50" w="10" h="10" check-bounds="0">
        <smartcomponent title="Placeholder" x="0" y="0" w="10" h="10"/></smartcomponent>
      <smartcomponent title="Slot 1 Toolbar_Specific" x="0" y="0" w=")" +
           std::to_string(toolbarHolderWidth) + R"(" h="40" check-bounds="0"/>
      <smartcomponent title="Slot 1 Toolbar_bottom_Specific" x="0" y="410" w="600" h="40"/>
      <smartcomponent title="settingsPanel" x="600" y="0" w="200" h="400">
        <smartcomponent title="Settings Slot 1 Content" x="0" y="0" w="180" h="10" check-bounds="0"/>
      </smartcomponent></components></gui>)";
}

// The part's GUI: a top toolbar whose content ends at x = 120, a bottom toolbar ending at 90, a settings
// panel 80 high and a label shown by the root's "GuiLoaded".
const char* const kPartGui = R"(<gui><components x="0" y="0" w="300" h="200">
  <smartcomponent title="toolbarfile" x="0" y="0" w="300" h="40">
    <smartcomponent title="Toolbar_Specific" x="0" y="0" w="200" h="30">
      <smartcomponent title="Part Mode" x="0" y="0" w="60" h="30"/>
      <smartcomponent title="Part Menu" x="80" y="0" w="40" h="30"/>
    </smartcomponent></smartcomponent>
  <smartcomponent title="bottomtoolbarfile" x="0" y="160" w="300" h="40">
    <smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="300" h="40">
      <smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="100" h="20">
        <smartcomponent title="Part Info" x="10" y="0" w="80" h="20"/>
      </smartcomponent></smartcomponent></smartcomponent>
  <smartcomponent title="Settings_Content_Fixed" x="0" y="40" w="300" h="100">
    <smartcomponent title="settingsPanel" x="0" y="0" w="300" h="80"/></smartcomponent>
  <smartcomponent title="Part Label" x="0" y="0" w="50" h="20" visible="0"/>
  </components>
  <actions><connect src="View Component" signal="GuiLoaded" dest="Part Label" slot="OpenComponentVoid"/></actions></gui>)";

class PartGuiController : public ctltest::TestController
{
public:
    explicit PartGuiController(const std::string& guiFile) { mGUIXML = guiFile; }
};

class PartGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        ctltest::FixtureFolder().Write("testpart_gui.xml", kPartGui);
    }
    void TearDown() override
    {
        if (mView != nullptr)
            mView->release();
        if (mController != nullptr)
        {
            mController->terminate();
            mController->release();
        }
        ctltest::PumpMessages();
    }
    void Open(int toolbarHolderWidth)
    {
        mFolder.Write("main_gui.xml", MainGui(toolbarHolderWidth));
        mController = new PartGuiController((mFolder.Path() / "main_gui.xml").string());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mView = mController->createView(Vst::ViewType::kEditor);
        ASSERT_NE(mView, nullptr);
        ASSERT_NE(Main(), nullptr);
        ASSERT_NE(Main()->FindComponent("Slot 1 View"), nullptr) << Main()->GetLastError();
    }
    JuceVelmoraLib::DeclarativeUI::UIBuilder* Main() const { return mController->GetSlotGuiBuilder(0); }
    SmartComponent* MainPart(const std::string& name) const { return Main()->FindComponent(name); }

    testkit::TempDir mFolder;
    Vst::HostApplication mHost;
    PartGuiController* mController = nullptr;
    IPlugView* mView = nullptr;
};
} // namespace

TEST_F(PartGui, AMissingFileFailsWithoutTouchingTheHolderAndLeavesTheControllerAsItWas)
{
    Open(600);
    const std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    EXPECT_FALSE(mController->BuildSlotGui(1, "nosuchpart"));
    EXPECT_EQ(MainPart("Slot 1 View")->FindChild("Placeholder", false), MainPart("Placeholder"));
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_FALSE(mController->IsLoadingInProgress());
    EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), folder);
    EXPECT_FALSE(mController->BuildSlotGui(0, "testpart")) << "slot 0 is the main GUI";
    EXPECT_FALSE(mController->BuildSlotGui(3, "testpart"));
}

TEST_F(PartGui, TheToolbarsAndSettingsMoveIntoTheMainGuiAndBack)
{
    Open(600);
    const std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_FALSE(mController->IsLoadingInProgress());
    EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), folder);
    JuceVelmoraLib::DeclarativeUI::UIBuilder* part = mController->GetSlotGuiBuilder(1);
    ASSERT_NE(part, nullptr);

    // The part's root replaces the holder's children and gives it its size.
    SmartComponent* view = MainPart("Slot 1 View");
    EXPECT_EQ(view->FindChild("Placeholder", false), nullptr);
    SmartComponent* content = view->FindChild("Slot 1 View Comp", false);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(view->getPosition(), juce::Point<int>(0, 50));
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, view->getWidth(), view->getHeight()));

    // 600 - 30 / 4 - 120 = 473, (40 - 30) / 2 = 5, as wide as its content.
    SmartComponent* toolbar = part->FindComponent("Toolbar_Specific");
    EXPECT_EQ(toolbar->getParentComponent(), MainPart("Slot 1 Toolbar_Specific"));
    EXPECT_EQ(toolbar->getBounds(), juce::Rectangle<int>(473, 5, 120, 30));
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FALSE(part->FindComponent("toolbarfile")->isVisible());
    SmartComponent* bottom = part->FindComponent("Toolbar_bottom_Specific");
    EXPECT_EQ(bottom->getParentComponent(), MainPart("Slot 1 Toolbar_bottom_Specific"));
    EXPECT_EQ(bottom->getBounds(), juce::Rectangle<int>(600 - 20 / 4 - 90, 10, 90, 20));
    EXPECT_FALSE(part->FindComponent("bottomtoolbarfile")->isVisible());
    SmartComponent* settings = part->FindComponent("settingsPanel");
    SmartComponent* settingsHolder = MainPart("Settings Slot 1 Content");
    EXPECT_EQ(settings->getParentComponent(), settingsHolder);
    EXPECT_EQ(settingsHolder->getHeight(), 80);
    EXPECT_EQ(settings->getBounds(), juce::Rectangle<int>(0, 0, 180, 80));

    // The part's label listens to the root until the part goes.
    auto* root = mController->GetEditorRoot();
    ASSERT_FALSE(root->GetConnections().empty()) << part->GetLastError();
    SmartComponent* label = part->FindComponent("Part Label");
    root->mGuiLoaded();
    EXPECT_TRUE(label->isVisible());

    mController->UnloadSlotGui(1, true);
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(view->GetNamedChildren().empty());
    EXPECT_TRUE(root->GetConnections().empty());
    EXPECT_TRUE(MainPart("Slot 1 Toolbar_Specific")->GetNamedChildren().empty());
    EXPECT_TRUE(MainPart("Slot 1 Toolbar_bottom_Specific")->GetNamedChildren().empty());
    EXPECT_TRUE(settingsHolder->GetNamedChildren().empty());
    EXPECT_EQ(settingsHolder->getNumChildComponents(), 0);
    root->mGuiLoaded();

    // A second build after the unload, then the editor goes and the controller clears it.
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_EQ(mController->GetSlotGuiBuilder(1)->FindComponent("Toolbar_Specific")->getParentComponent(),
              MainPart("Slot 1 Toolbar_Specific"));
    mController->ClearSlotEditors();
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(view->GetNamedChildren().empty());
}

TEST_F(PartGui, AHolderNarrowerThanItsToolbarStillReceivesItAndTheResultSaysSo)
{
    Open(150);
    testkit::LogCapture log("gui debug\n");
    EXPECT_FALSE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_EQ(log.Starting("Error when loading specific toolbar - w:200 must be < 150").size(), 1u);
    JuceVelmoraLib::DeclarativeUI::UIBuilder* part = mController->GetSlotGuiBuilder(1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->FindComponent("Toolbar_Specific")->getParentComponent(), MainPart("Slot 1 Toolbar_Specific"));
    EXPECT_NE(MainPart("Slot 1 View")->FindChild("Slot 1 View Comp", false), nullptr);
    EXPECT_FALSE(mController->IsLoadingInProgress());
}

TEST_F(PartGui, APartGuiOutlivingTheViewGoesWithTheController)
{
    Open(600);
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    auto* editor = dynamic_cast<WrapperLib::JucedBaseView*>(mView);
    ASSERT_NE(editor, nullptr);
    // No browser controller: the rebuild cannot run, and the part GUI stays.
    EXPECT_FALSE(mController->RebuildGui());
    EXPECT_NE(mController->GetSlotGuiBuilder(1), nullptr);
    mView->release();
    mView = nullptr;
    // The controller's end clears the part GUI that outlived the view.
    mController->terminate();
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    mController->release();
    mController = nullptr;
}
