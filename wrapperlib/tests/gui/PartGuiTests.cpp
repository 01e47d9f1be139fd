// The GUI of a part slot on fixture files: built from its own file into the main GUI's holder view, its
// toolbars and settings panel moved into the main GUI's holders and back, its connections to the root cut
// when it goes, and the build flag and resource folder restored on every way out; the rebuild when a part's
// instrument changes, with the toolkit's messages run behind its splash, and the part made current after a
// preset load.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include "testkit/X11Windows.h"
#include "testkit/PresetManagerLinkStub.h"

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// The main GUI: the holder view of part 1 (with a text colour), the holders of its toolbars (600 x 40) and of its settings, and the
// button that closes part 1.
std::string MainGui(int toolbarHolderWidth)
{
    // The raw string closes at w=" and reopens after the number, so the toolbar holder's width is
    // the one value a test varies. 600 leaves room for the part's 200 wide toolbar and 150 does
    // not. Holders exist for parts 1 and 2 only, and their views start at 10 x 10 because a built
    // part resizes its holder.
    return R"(<gui><components x="0" y="0" w="800" h="450">
      <smartcomponent title="Slot 1 View" x="0" y="50" w="10" h="10" check-bounds="0" text-color="#336699">
        <smartcomponent title="Placeholder" x="0" y="0" w="10" h="10"/></smartcomponent>
      <smartcomponent title="Slot 2 View" x="0" y="250" w="10" h="10" check-bounds="0"/>
      <smartcomponent title="Slot 1 Toolbar_Specific" x="0" y="0" w=")" +
           std::to_string(toolbarHolderWidth) + R"(" h="40" check-bounds="0"/>
      <smartcomponent title="Slot 1 Toolbar_bottom_Specific" x="0" y="410" w="600" h="40"/>
      <smartcomponent title="settingsPanel" x="600" y="0" w="200" h="400">
        <smartcomponent title="Settings Slot 1 Content" x="0" y="0" w="180" h="10" check-bounds="0"/>
      </smartcomponent>
      <button title="Close Instrument View 1" x="700" y="410" w="40" h="30"/></components></gui>)";
}

// The part's GUI: its two colours, a top toolbar whose content (a button last) ends at x = 120, a bottom toolbar
// ending at 90, a settings panel 80 high and a label shown by the root's "GuiLoaded".
const char* const kPartGui = R"(<gui><constants><color name="BROWSER_SPEC_COLOR_1" value="#FF102030"/>
  <color name="BROWSER_SPEC_COLOR_2" value="#FF405060"/></constants>
  <components x="0" y="0" w="300" h="200">
  <smartcomponent title="toolbarfile" x="0" y="0" w="300" h="40">
    <smartcomponent title="Toolbar_Specific" x="0" y="0" w="200" h="30">
      <smartcomponent title="Part Mode" x="0" y="0" w="60" h="30"/>
      <button title="Part Menu" x="80" y="0" w="40" h="30"/>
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

// Sets the GUI file in the constructor, so the path is already there when Open calls initialize
// and then creates the view.
class PartGuiController : public ctltest::TestController
{
public:
    explicit PartGuiController(const std::string& guiFile) { mGUIXML = guiFile; }
};

// Runs one controller with one built view per test. Nothing exists until the test calls Open,
// because the width of the toolbar holder is the test's choice; Main and MainPart dereference the
// controller and need Open to have run. TearDown takes down whatever the test has left.
class PartGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        // BuildSlotGui(1, "testpart") finds this file by the name it is given plus "_gui.xml".
        ctltest::FixtureFolder().Write("testpart_gui.xml", kPartGui);
    }
    // The view goes first, then the controller it was created from. Both checks are needed: a test
    // may have released either one itself and set the pointer to null, and an Open that stopped
    // early leaves them null.
    void TearDown() override
    {
        if (mView != nullptr)
            mView->release();
        if (mController != nullptr)
        {
            mController->terminate();
            mController->release();
        }
        // Delivers what the teardown posted now, so that it doesn't arrive in the middle of the
        // next test.
        ctltest::PumpMessages();
    }
    // The order is fixed: the file must be written before the controller is initialised, and the
    // view must be built before slot 0 has a builder to look components up in.
    void Open(int toolbarHolderWidth)
    {
        mFolder.Write("main_gui.xml", MainGui(toolbarHolderWidth));
        mController = new PartGuiController((mFolder.Path() / "main_gui.xml").string());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mView = ctltest::CreateBuiltView(*mController);
        ASSERT_NE(mView, nullptr);
        ASSERT_NE(Main(), nullptr);
        // A GUI file that doesn't parse shows up here as a missing holder, and the builder's last
        // error is printed with it.
        ASSERT_NE(Main()->FindComponent("Slot 1 View"), nullptr) << Main()->GetLastError();
    }
    // Slot 0 is the main GUI and slots 1 and 2 are the parts. The builder is fetched anew on each
    // call, so no pointer is kept across a rebuild.
    JuceVelmoraLib::DeclarativeUI::UIBuilder* Main() const { return mController->GetSlotGuiBuilder(0); }
    SmartComponent* MainPart(const std::string& name) const { return Main()->FindComponent(name); }

    // Answers the message boxes the views post (a GUI without its message popup reports its build so), which
    // would otherwise stay open over the later tests' windows.
    testkit::gui::ScriptedModalRunner mModalRunner;
    testkit::TempDir mFolder;
    // The controller gets this host's address in initialize. TearDown terminates the controller
    // before the fixture's members are destroyed, so the host outlives its use.
    Vst::HostApplication mHost;
    // Holds the reference that came with new. Whoever releases it must set the pointer to null, or
    // TearDown releases it a second time; the same goes for mView.
    PartGuiController* mController = nullptr;
    IPlugView* mView = nullptr;
};
} // namespace

TEST_F(PartGui, AMissingFileFailsWithoutTouchingTheHolderAndLeavesTheControllerAsItWas)
{
    Open(600);
    // A copy of the path, not a reference, so the later comparison is with the value from before
    // the build.
    const std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    EXPECT_FALSE(mController->BuildSlotGui(1, "nosuchpart"));
    EXPECT_EQ(MainPart("Slot 1 View")->FindChild("Placeholder", false), MainPart("Placeholder"));
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    // The flag is raised while a GUI is being built; a build that fails must lower it as well.
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
    EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), folder);
    EXPECT_FALSE(mController->BuildSlotGui(0, "testpart")) << "slot 0 is the main GUI";
    // The main GUI declares no holder for a part 3.
    EXPECT_FALSE(mController->BuildSlotGui(3, "testpart"));
}

TEST_F(PartGui, TheToolbarsAndSettingsMoveIntoTheMainGuiAndBack)
{
    Open(600);
    const std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder();
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
    EXPECT_EQ(Velmora::Resources::GetInstance()->GetResourcesFolder(), folder);
    JuceVelmoraLib::DeclarativeUI::UIBuilder* part = mController->GetSlotGuiBuilder(1);
    ASSERT_NE(part, nullptr);

    // The part's root replaces the holder's children and gives it its size.
    SmartComponent* view = MainPart("Slot 1 View");
    EXPECT_EQ(view->FindChild("Placeholder", false), nullptr);
    SmartComponent* content = view->FindChild("Slot 1 View Comp", false);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
    // The holder keeps its own top left corner and takes only its size from the part. The
    // content's bounds are relative to the holder, so they start at 0, 0.
    EXPECT_EQ(view->getPosition(), juce::Point<int>(0, 50));
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, view->getWidth(), view->getHeight()));
    // Its look inherits what it does not set from the holder's.
    EXPECT_EQ(content->GetParent(), static_cast<JuceVelmoraLib::IDrawable*>(view));
    // The part's file sets no text colour, so the #336699 of the holder, made opaque, shows
    // through.
    EXPECT_EQ(content->GetTextColour(), juce::Colour(0xFF336699u));

    // 600 - 30 / 4 - 120 = 473, (40 - 30) / 2 = 5, as wide as its content.
    SmartComponent* toolbar = part->FindComponent("Toolbar_Specific");
    // The part's builder still finds the toolbar although its parent is now a component of the
    // main GUI.
    EXPECT_EQ(toolbar->getParentComponent(), MainPart("Slot 1 Toolbar_Specific"));
    EXPECT_EQ(toolbar->getBounds(), juce::Rectangle<int>(473, 5, 120, 30));
    EXPECT_TRUE(toolbar->isVisible());
    // The frame the toolbar was taken from is hidden, so no empty strip is left over the part.
    EXPECT_FALSE(part->FindComponent("toolbarfile")->isVisible());
    SmartComponent* bottom = part->FindComponent("Toolbar_bottom_Specific");
    EXPECT_EQ(bottom->getParentComponent(), MainPart("Slot 1 Toolbar_bottom_Specific"));
    // The same rule as for the top toolbar: x = 600 - 5 - 90 = 505 and y = (40 - 20) / 2 = 10. The
    // width is 10 + 80 = 90, where the content ends, not the declared 100.
    EXPECT_EQ(bottom->getBounds(), juce::Rectangle<int>(600 - 20 / 4 - 90, 10, 90, 20));
    EXPECT_FALSE(part->FindComponent("bottomtoolbarfile")->isVisible());
    SmartComponent* settings = part->FindComponent("settingsPanel");
    SmartComponent* settingsHolder = MainPart("Settings Slot 1 Content");
    EXPECT_EQ(settings->getParentComponent(), settingsHolder);
    // The holder grows from 10 to the panel's height of 80, while the panel gives up its own width
    // of 300 for the holder's 180.
    EXPECT_EQ(settingsHolder->getHeight(), 80);
    EXPECT_EQ(settings->getBounds(), juce::Rectangle<int>(0, 0, 180, 80));

    // The part's label listens to the root until the part goes.
    auto* root = mController->GetEditorRoot();
    // The connection comes from the part file's connect action, whose source is the main GUI's
    // root and not a component of the part.
    ASSERT_FALSE(root->GetConnections().empty()) << part->GetLastError();
    SmartComponent* label = part->FindComponent("Part Label");
    root->mGuiLoaded();
    EXPECT_TRUE(label->isVisible());

    // From here on only objects of the main GUI are read: view, settingsHolder and root. The
    // toolbars, the settings panel and the label came from the part's builder, which is gone after
    // this call.
    mController->UnloadSlotGui(1, true);
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(view->GetNamedChildren().empty());
    EXPECT_TRUE(root->GetConnections().empty());
    EXPECT_TRUE(MainPart("Slot 1 Toolbar_Specific")->GetNamedChildren().empty());
    EXPECT_TRUE(MainPart("Slot 1 Toolbar_bottom_Specific")->GetNamedChildren().empty());
    EXPECT_TRUE(settingsHolder->GetNamedChildren().empty());
    // The toolkit's list of named children and JUCE's own child list are separate, so the holder
    // must be empty in both.
    EXPECT_EQ(settingsHolder->getNumChildComponents(), 0);
    // Fires the signal once more with the label gone. A connection left behind would call into a
    // removed component, so getting past this line is the check.
    root->mGuiLoaded();

    // A second build after the unload, then the editor goes and the controller clears it.
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_EQ(mController->GetSlotGuiBuilder(1)->FindComponent("Toolbar_Specific")->getParentComponent(),
              MainPart("Slot 1 Toolbar_Specific"));
    // Takes no slot number: it clears the part GUIs without the test unloading part 1 first.
    mController->ClearSlotEditors();
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(view->GetNamedChildren().empty());
}

TEST_F(PartGui, TheMovedToolbarsButtonsAndTheCloseButtonTakeThePartsColours)
{
    Open(600);
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    auto* menu = dynamic_cast<JuceVelmoraLib::Button*>(mController->GetSlotGuiBuilder(1)->FindComponent("Part Menu"));
    auto* close = dynamic_cast<JuceVelmoraLib::Button*>(MainPart("Close Instrument View 1"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(close, nullptr);
    // Paints the component into an image and reads its middle pixel, so the test checks the colour
    // that is really drawn and needs no window on screen.
    const auto centre = [](juce::Component& c) {
        return c.createComponentSnapshot(c.getLocalBounds()).getPixelAt(c.getWidth() / 2, c.getHeight() / 2);
    };
    // The two buttons use the colours in opposite ways. The close button shows #405060 when off
    // and #102030 when on, whereas the toolbar's button shows #405060 when on.
    EXPECT_EQ(centre(*close), juce::Colour(0xFF405060u)) << "off, the close button shows the part's second colour";
    close->SetToggleState(true);
    EXPECT_EQ(centre(*close), juce::Colour(0xFF102030u)) << "on, its first";
    menu->SetToggleState(true);
    EXPECT_EQ(centre(*menu), juce::Colour(0xFF405060u)) << "the toolbar's button on shows the second";
}

TEST_F(PartGui, AHolderNarrowerThanItsToolbarStillReceivesItAndTheResultSaysSo)
{
    Open(150);
    // Must exist before the build, whose log line is checked below.
    testkit::LogCapture log("gui debug\n");
    // False here doesn't mean that nothing was built: unlike with a missing file, the part stays
    // loaded and its toolbar is in the holder. The check compares the declared width, 200 against
    // 150; the content, 120 wide, would have fitted.
    EXPECT_FALSE(mController->BuildSlotGui(1, "testpart"));
    EXPECT_EQ(log.Starting("Error when loading specific toolbar - w:200 must be < 150").size(), 1u);
    JuceVelmoraLib::DeclarativeUI::UIBuilder* part = mController->GetSlotGuiBuilder(1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->FindComponent("Toolbar_Specific")->getParentComponent(), MainPart("Slot 1 Toolbar_Specific"));
    EXPECT_NE(MainPart("Slot 1 View")->FindChild("Slot 1 View Comp", false), nullptr);
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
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
    // Keeps TearDown from releasing the view again.
    mView = nullptr;
    // The controller's end clears the part GUI that outlived the view.
    mController->terminate();
    // Read between terminate and release, while the controller object still exists.
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    mController->release();
    mController = nullptr;
}

namespace
{
// Records the slots it is told about and lets a test choose the splash name of single instruments;
// for the rest it falls back to the stub's answer.
class FakeBrowser : public browsertest::BrowserControllerStub
{
public:
    void OnPresetLoadedInSlot(uint32_t slot) override { mLoadedSlots.push_back(slot); }
    std::string GetInstrumentSplashName(int32_t instrument) const override
    {
        const auto found = mSplashNames.find(instrument);
        return found != mSplashNames.end() ? found->second
                                           : browsertest::BrowserControllerStub::GetInstrumentSplashName(instrument);
    }

    std::vector<uint32_t> mLoadedSlots;
    std::map<int32_t, std::string> mSplashNames;
};

// The parts of a two-part preset; making a part current rebuilds its GUI, as the preset manager does.
class FakeParts : public presetlinktest::PresetManagerLinkStub
{
public:
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return mBrowser; }
    // Entry 0 is part 1 and entry 1 is part 2, as slot 0 is the main GUI. An id of 0 is a part
    // without an instrument.
    std::vector<int32_t> GetPartInstrumentIds() const override { return mParts; }
    unsigned GetCurrentPartIndex() const override { return mCurrent; }
    // The new index is stored and recorded before the rebuild, so anything that asks for the
    // current part during the build gets the new one. Part 0 is the main GUI and has no part GUI
    // to rebuild.
    void SetCurrentPartIndex(unsigned part) override
    {
        mCurrent = part;
        mMadeCurrent.push_back(part);
        if (part != 0 && mController != nullptr)
            mController->RebuildSlotGui(part);
    }

    WrapperLib::BaseController* mController = nullptr;
    // Not owned. A test sets it to null to play a plug-in that has no browser controller yet.
    JuceVelmoraLib::IPresetBrowserController* mBrowser = nullptr;
    std::vector<int32_t> mParts;
    unsigned mCurrent = 0;
    std::vector<unsigned> mMadeCurrent;
};

// The catalogue's "Zorvek" (its GUI file is the part fixture) and an instrument without a GUI file.
constexpr int32_t kPartWithGui = 87;
constexpr int32_t kPartWithoutGui = 60;

// Adds a fake preset manager and a list of the root's signals in the order they fire, so a test
// can compare a whole rebuild with one expected sequence.
class PartRebuild : public PartGui
{
protected:
    void SetUp() override
    {
        PartGui::SetUp();
        // RebuildSlotGui gets only an instrument id and derives the file from the catalogue's name
        // for it, so the fixture must be saved under that name.
        ctltest::FixtureFolder().Write("Zorvek_gui.xml", kPartGui);
        mParts.mBrowser = &mBrowser;
    }
    void OpenWithParts()
    {
        Open(600);
        mParts.mController = mController;
        mController->SetPresetManagerLink(&mParts);
        // The root exists only once the view is built. The listeners belong to this root: after a
        // rebuild of the whole GUI the new root has none of them, and mEvents stays as it is.
        auto* root = mController->GetEditorRoot();
        root->mCurrentSlotEdited.connect([this](int32_t slot) { mEvents.push_back("edited " + std::to_string(slot)); });
        root->mSlotLoaded.connect([this] { mEvents.push_back("loaded"); });
        root->mCurrentGuiBuildInvalid.connect([this] { mEvents.push_back("invalid"); });
        root->mCurrentGuiVariation.connect(
            [this](const std::string& splash) { mEvents.push_back("splash " + splash); });
    }
    // The nested loop runner may hold references to the finished test's local variables, so it is
    // removed first. The link is cut while mParts still exists, before the base class terminates
    // the controller.
    void TearDown() override
    {
        if (mController != nullptr)
        {
            mController->GetEditor().mNestedLoopRunner = nullptr;
            mController->SetPresetManagerLink(nullptr);
        }
        PartGui::TearDown();
    }

    FakeBrowser mBrowser;
    FakeParts mParts;
    std::vector<std::string> mEvents;
};
} // namespace

TEST_F(PartRebuild, ANewInstrumentIsBuiltBehindItsSplashAndTheSameOneOnlyAnnouncesItself)
{
    OpenWithParts();
    mParts.mParts = {kPartWithGui, 0};
    mController->RebuildSlotGui(1);
    // The signals in order: the slot being edited, the splash with its image, the end of loading,
    // and a last splash signal without an image that ends it.
    EXPECT_EQ(mEvents, (std::vector<std::string> {"edited 1", "splash images/instrument_splash/Zorvek.jpg", "loaded",
                                                  "splash "}));
    EXPECT_EQ(mController->GetSlotGuiName(1), "Zorvek");
    JuceVelmoraLib::DeclarativeUI::UIBuilder* built = mController->GetSlotGuiBuilder(1);
    ASSERT_NE(built, nullptr);

    mEvents.clear();
    mController->RebuildSlotGui(1);
    EXPECT_EQ(mEvents, (std::vector<std::string> {"edited 1", "loaded", "splash "}));
    // The same builder pointer shows that nothing was rebuilt; the event list above lacks the
    // splash image for the same reason.
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), built);

    // Parts without an instrument, or beyond the records, are left alone.
    mEvents.clear();
    // Part 2 has id 0 here, so it holds no instrument. In the next call the list has one entry,
    // and part 2 lies past its end.
    mController->RebuildSlotGui(2);
    mParts.mParts = {kPartWithGui};
    mController->RebuildSlotGui(2);
    EXPECT_TRUE(mEvents.empty());
}

// The plug-in's preset manager builds the GUI of a part it selects.
TEST_F(PartRebuild, ThePresetManagerSelectingAPartBuildsItsGui)
{
    // These tests' controllers have no preset manager but this one's, as the product module installs it.
    struct Factory
    {
        // The factory is static and shared by the controllers of later tests. The destructor
        // resets it on each way out of the test, including a failed ASSERT, and it must be set
        // before Open creates the controller.
        Factory() { WrapperLib::BaseController::SetPresetManagerFactory(&WrapperLib::CreatePluginPresetManager); }
        ~Factory() { WrapperLib::BaseController::SetPresetManagerFactory(nullptr); }
    } factory;
    Open(600);
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    JuceVelmoraLib::PresetDataId part;
    part.mInstrumentId = kPartWithGui;
    // The first child is part 1 with the instrument, the second is a default part 2.
    manager->GetCurrentPresetForEdit().mChildren = {part, JuceVelmoraLib::PresetDataId()};
    // Needed before SelectPart: building a part's GUI throws when there is no browser controller.
    manager->SetPresetBrowserController(std::make_unique<FakeBrowser>());
    manager->SelectPart(1);
    EXPECT_EQ(mController->GetSlotGuiName(1), "Zorvek");
    manager->SelectPart(0);
    manager->SetPresetBrowserController(nullptr);
}

TEST_F(PartRebuild, AFailedBuildIsUnloadedAndReportedAndNoBrowserControllerThrowsTheText)
{
    OpenWithParts();
    mParts.mParts = {kPartWithoutGui, 0};
    mBrowser.mSplashNames[kPartWithoutGui] = "Host Splash";
    testkit::LogCapture log("gui debug\n");
    mController->RebuildSlotGui(1);
    // A failed build ends with this signal, and RebuildSlotGui returns normally. The exception
    // further down is kept for the missing browser controller.
    EXPECT_EQ(mEvents.back(), "invalid");
    EXPECT_EQ(mEvents.at(1), "splash images/instrument_splash/Host Splash.jpg") << "the browser names the splash";
    EXPECT_EQ(log.Starting("Building gui failed for Tonarium5").size(), 1u);
    // What the failed build left behind is unloaded and the slot's name stays empty, so a later
    // rebuild can't take the instrument for one already shown.
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(mController->GetSlotGuiName(1).empty());

    mParts.mBrowser = nullptr;
    mParts.mParts = {kPartWithGui, 0};
    try
    {
        mController->RebuildSlotGui(1);
        // Reached only if the call returns; without it the test would pass when nothing is thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    // The flag is lowered even though the exception left the function early.
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
}

TEST_F(PartRebuild, ARebuildAskedForDuringTheSplashRunsAfterTheFirst)
{
    OpenWithParts();
    mParts.mParts = {kPartWithGui, kPartWithGui};
    int waits = 0;
    // Takes the place of the wait that lets messages run behind the splash, so the test can act at
    // exactly that moment.
    mController->GetEditor().mNestedLoopRunner = [&](int milliseconds) {
        EXPECT_EQ(milliseconds, 100);
        // Only the first wait asks for part 2. Part 2's own build waits as well, which makes waits
        // 2; without the check each wait would ask for another rebuild.
        if (waits++ == 0)
            mController->RebuildSlotGui(2);
    };
    mController->RebuildSlotGui(1);
    EXPECT_EQ(waits, 2);
    // "edited 2" comes after part 1's closing splash signal: the request made during the wait is
    // kept until the first build is finished, not run inside it.
    EXPECT_EQ(mEvents, (std::vector<std::string> {"edited 1", "splash images/instrument_splash/Zorvek.jpg", "loaded",
                                                  "splash ", "edited 2", "splash images/instrument_splash/Zorvek.jpg",
                                                  "loaded", "splash "}));
    EXPECT_NE(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_NE(mController->GetSlotGuiBuilder(2), nullptr);
}

TEST_F(PartRebuild, AWholeGuiRebuildDuringTheSplashStopsThePartBuild)
{
    OpenWithParts();
    mParts.mParts = {kPartWithGui, 0};
    // Marked: the new root may take the old one's place in memory.
    mController->GetEditorRoot()->getProperties().set("before the rebuild", true);
    // Replaces the root while the part build is waiting. When the wait returns, the build must see
    // that its root is gone and stop before it touches the old holder.
    mController->GetEditor().mNestedLoopRunner = [&](int) { EXPECT_TRUE(mController->RebuildGui()); };
    mController->RebuildSlotGui(1);
    WrapperLib::JucedViewComp* second = mController->GetEditorRoot();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->getProperties().contains("before the rebuild")) << "a new root";
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    EXPECT_TRUE(mController->GetSlotGuiName(1).empty());
    EXPECT_FALSE(mController->GetParamManager().IsLoadingInProgress());
}

// The host window's visibility reaches the part shown in the main GUI, and no other part.
TEST_F(PartRebuild, TheCurrentPartGuiIsShownAndHiddenWithTheHostWindow)
{
    OpenWithParts();
    ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
    ASSERT_TRUE(mController->IsSlotGuiVisible(1));
    // BuildSlotGui doesn't tell the preset manager, so the current part is set by hand.
    mParts.mCurrent = 1;
    mController->SetGuiVisible(false);
    EXPECT_FALSE(mController->IsSlotGuiVisible(0));
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    mController->SetGuiVisible(true);
    EXPECT_TRUE(mController->IsSlotGuiVisible(1));
    // With the main GUI or part 2 current, hiding the window must leave part 1's visibility as it
    // was.
    for (const unsigned other : {0u, 2u})
    {
        mParts.mCurrent = other;
        mController->SetGuiVisible(false);
        EXPECT_TRUE(mController->IsSlotGuiVisible(1)) << other;
        EXPECT_FALSE(mController->IsSlotGuiVisible(2)) << "part 2 has no GUI";
        mController->SetGuiVisible(true);
    }
}

TEST_F(PartRebuild, AfterAPresetLoadThePartHoldingAnInstrumentBecomesCurrent)
{
    OpenWithParts();
    struct Case
    {
        std::vector<int32_t> parts;
        unsigned current;
        std::vector<unsigned> madeCurrent;
    };
    // In order: the current part 2 has an instrument and stays; part 2 is empty, so part 1 takes
    // over; part 1 is empty, so part 2 does; neither has one, so the current part stays. With the
    // main GUI current, or with fewer than two parts, no part is made current.
    const Case cases[] = {
        {{kPartWithGui, kPartWithGui}, 2, {2}},
        {{kPartWithGui, 0}, 2, {1}},
        {{0, kPartWithGui}, 1, {2}},
        {{0, 0}, 2, {2}},
        {{kPartWithGui, 0}, 0, {}},
        {{kPartWithGui}, 1, {}},
    };
    for (const Case& c : cases)
    {
        mParts.mParts = c.parts;
        mParts.mCurrent = c.current;
        mParts.mMadeCurrent.clear();
        mBrowser.mLoadedSlots.clear();
        mController->GetSlotLifecycle().OnSlotPresetLoaded(0);
        EXPECT_EQ(mParts.mMadeCurrent, c.madeCurrent) << c.current;
        // The browser controller is told of the load in each case, also when no part is made
        // current.
        EXPECT_EQ(mBrowser.mLoadedSlots, std::vector<uint32_t> {0});
    }

    // Without a browser controller the preset load's end logs the error and throws nothing.
    mParts.mBrowser = nullptr;
    testkit::LogCapture log("internal debug\n");
    mController->GetSlotLifecycle().NotifyMarkedSlots(0, WrapperLib::ParamChangeSource::PresetLoad, nullptr);
    EXPECT_EQ(
        log.Starting("exception caught in OnSlotPresetLoaded :The preset Browser Controller hasn't been created yet")
            .size(),
        1u);
}

TEST_F(PartRebuild, APresetLoadIntoTheMainSlotRestartsTheControllersTakeOverAndMarksTheLoad)
{
    OpenWithParts();
    auto* midi = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(midi, nullptr);
    // A controller in hook mode that caught its parameter: the crossing from 0.2 to 0.6 passes 0.5.
    float value = 0.5f;
    // The same 0, 10, 2 in each call address one controller, whose last position is remembered
    // between calls. This call only sets that position to 0.2; value is put back to 0.5 before the
    // next one.
    midi->ApplyControllerValue(0, 10, 2, JuceVelmoraLib::MidiTakeOverMode::Hook, 0.2f, value);
    value = 0.5f;
    ASSERT_TRUE(midi->ApplyControllerValue(0, 10, 2, JuceVelmoraLib::MidiTakeOverMode::Hook, 0.6f, value));

    mController->GetSlotLifecycle().OnSlotPresetLoaded(0);
    value = 0.6f;
    // A controller that still held its parameter would be applied at once and return true.
    EXPECT_FALSE(midi->ApplyControllerValue(0, 10, 2, JuceVelmoraLib::MidiTakeOverMode::Hook, 0.3f, value))
        << "after the load the controller waits to catch the parameter again";
    EXPECT_TRUE(mController->GetSlotLifecycle().IsPresetLoadedMarked());
}

TEST_F(PartGui, APartGuiGoesWhileTheEmbeddedEditorRendersWithOpenGL)
{
    Open(600);
    testkit::XErrorCounter errors;
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 450, 0, 0, 0);
    XMapWindow(display, parent);
    // Waits until the X server has created the window, so the view can attach to it.
    XSync(display, False);
    ASSERT_EQ(mView->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), "X11EmbedWindowID"),
              kResultOk);
    juce::OpenGLContext* context = mController->GetEditorRoot()->GetOpenGLContext();
    ASSERT_NE(context, nullptr);
    // The context attaches while messages run, not inside attached(), so the test pumps for up to
    // 5 seconds.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return context->isAttached(); }, 5000));

    // Each round draws once with the part and once without it, giving the renderer 100 ms each
    // time. The second round shows that the first unload left the holders usable.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(mController->BuildSlotGui(1, "testpart"));
        context->triggerRepaint();
        testkit::gui::PumpMessagesFor(100);
        mController->UnloadSlotGui(1, true);
        context->triggerRepaint();
        testkit::gui::PumpMessagesFor(100);
    }
    EXPECT_EQ(mController->GetSlotGuiBuilder(1), nullptr);
    // The view leaves the parent window before the window is destroyed, as destroying it would
    // take embedded child windows along.
    EXPECT_EQ(mView->removed(), kResultOk);
    XDestroyWindow(display, parent);
    XSync(display, False);
    XCloseDisplay(display);
    // X errors arrive late, so the count is read after the last XSync has brought in those of the
    // teardown.
    EXPECT_EQ(testkit::XErrorCounter::Errors().load(), 0);
}
