// The tutorial engine over a built GUI: stepping through a tutorial's screens, the parameter values and slot
// signals a screen applies, the invitations and warnings with their pop-ups and preferences, the routing help
// of the host, the re-reading of the catalogue and the engine made by the builder's "tuto_action".
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/Tutorials/ITutoFocusView.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/actions/MultipleStepComponentAnimator.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "ActionTestSupport.h"
#include "MessagePopupFixture.h"
#include "basictools/Resources.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
// The ids by which the tests reach the parameters. The host's id matches the param="1" that Make
// puts in its default element, so that parameter tells the engine which host it runs in.
constexpr std::int32_t kHost = 1;
constexpr std::int32_t kLevel = 7;
constexpr std::int32_t kMode = 8;
constexpr std::int32_t kDepth = 9;

// Stores what the engine sends to the focus view. Each setter replaces the previous value
// completely, so after a step a test sees the state of the current screen and nothing left over
// from the last one.
class FakeFocus : public SmartComponent, public ITutoFocusView
{
public:
    FakeFocus() : SmartComponent("Tutorial_Focus") {}
    juce::Component& GetFocusViewComponent() override { return *this; }
    void CollectPopups() override { ++mCollected; }
    std::vector<juce::Component*> GetPopups() const override { return mPopups; }
    void SetZones(const std::vector<TutoZone>& zones) override { mZones = zones; }
    void SetTooltips(const Tooltips& tooltips) override { mTooltips = tooltips; }
    // The set holds the components that were actually found for the screen's names. The flag comes
    // with them in the same call, so both belong to the same screen.
    void SetHighlightedComponents(const std::set<SmartComponent*>& components, bool toolbarFlag) override
    {
        mHighlighted = components;
        mToolbarFlag = toolbarFlag;
    }

    int mCollected = 0;
    std::vector<juce::Component*> mPopups;
    std::vector<TutoZone> mZones;
    Tooltips mTooltips;
    std::set<SmartComponent*> mHighlighted;
    bool mToolbarFlag = false;
};

class FakePanel : public SmartComponent, public ITutoPanelView
{
public:
    FakePanel() : SmartComponent("Tuto_List") {}
    void SetCategory(const std::string& category, const std::vector<std::string>& names) override
    {
        // Entries are appended and not replaced. A test that wants to see a later update clears
        // the list first or looks at the last entry.
        mCategories.emplace_back(category, names);
    }
    void UpdateLayout() override { ++mLayouts; }
    SmartComponent* GetTextBox() override { return &mTextBox; }
    SmartComponent* GetNextButton() override { return &mNext; }
    SmartComponent* GetPreviousButton() override { return &mPrevious; }
    SmartComponent* GetCloseButton() override { return &mClose; }
    SmartComponent* GetStepLabel() override { return &mLabel; }
    std::string GetNextText() const override { return "Next"; }

    // The text box and its controls belong to the panel itself and are handed out by pointer, so
    // they are valid as long as the fake panel is.
    SmartComponent mTextBox {"tuto_TextBox"};
    SmartComponent mNext {"tuto_TextBox_Next"};
    SmartComponent mPrevious {"tuto_TextBox_Prev"};
    SmartComponent mClose {"tuto_TextBox_Close"};
    SmartComponent mLabel {"tuto_TextBox_Steps"};
    std::vector<std::pair<std::string, std::vector<std::string>>> mCategories;
    int mLayouts = 0;
};

class FakeText : public SmartComponent, public ITutoTextView
{
public:
    FakeText() : SmartComponent("Tutorial_TextDisplay") {}
    void SetTexts(const std::vector<TutoTextBlock>& texts) override { mTexts = texts; }
    void UpdateTexts() override { ++mUpdates; }
    std::vector<TutoTextBlock> mTexts;
    int mUpdates = 0;
};

// The preset toolbar, with the signal its "Tutorials" menu entry emits.
class FakeToolbar : public SmartComponent
{
public:
    // The signal is a member and therefore exists before the constructor body registers its
    // address. The name "ToolbarPreset" is also the key under which the fixture puts the toolbar
    // into the component map.
    FakeToolbar() : SmartComponent("ToolbarPreset") { RegisterSignal<void()>("TutoClicked", &mTutoClicked); }
    DeclarativeUI::Signal<void()> mTutoClicked;
};

std::string Tuto(const std::string& inner)
{
    return "<rootnode>" + inner + "</rootnode>";
}

// The first screen covers the lookup of components: a known name, an unknown one, an empty one
// between two separators and a button of the toolbar. The second names no components, and the
// third is the last, where the buttons change.
const char* const kThreeScreens = R"(
    <screen cond="next" title="One" components="Knob;Missing;;PresetButton">
      <zone x="1" y="2" w="3" h="4"/><tooltip id="t" text="tip" x="1" y="1" w="5"/>
    </screen>
    <screen cond="next" title="Two" text="second"/>
    <screen cond="next" title="Three"/>)";

// Builds a small GUI, adds the fake views to it and leaves the making of the engine to each test,
// because the tutorial files must be written before the engine reads them. The usual order is
// WriteTuto, then Make, then calls on the engine and checks on the fakes and the journal.
class TutorialEngine : public testing::Test
{
protected:
    TutorialEngine()
    {
        auto& params = gui.mBuilder.mParams.mParameters;
        params[kHost] = testkit::gui::Items({"Ableton Live 11 Suite", "Cakewalk by BandLab", "Reaper"}, 2);
        params[kLevel].name = "Level";
        params[kMode] = testkit::gui::Items({"a", "b", "c", "d"}, 0);
        params[kDepth].mapper = MappingTools::PotardMapper(0.0f, 100.0f);
        gui.mBuilder.mPlainTags = {"plain"};
        const bool built = gui.Build(R"(<gui><components>)" + testfixtures::MessagePopupElement() +
                                     testfixtures::MessagePopupElement("First Start MessagePopup") + R"(
            <smartcomponent title="Tutorial_Main" x="0" y="0" w="600" h="400">
              <smartcomponent title="Knob" x="0" y="0" w="40" h="40"/>
            </smartcomponent>
            <smartcomponent title="Tutorial_Title" x="0" y="0" w="100" h="20"/>
            <zoomablecomponent title="Tuto Text Viewport" attached_comp="TutoText" x="0" y="0" w="200" h="100">
              <smartcomponent title="TutoText" x="0" y="0" w="200" h="300" check-bounds="0"/>
            </zoomablecomponent>
            <smartcomponent title="Toolbar_bottom_BG" x="0" y="380" w="600" h="20"/>
            </components></gui>)");
        // GoogleTest's fatal assertions cannot be used in a constructor, so a failed build is
        // reported here and the constructor goes on.
        EXPECT_TRUE(built) << gui.mBuilder.GetLastError();

        toolbar.setBounds(0, 0, 600, 30);
        toolbarButton.setBounds(0, 0, 30, 30);
        toolbar.addAndMakeVisible(toolbarButton);
        // The list type is written out because the four pointers have different types. The views
        // are added without being made visible, which lets a test see the engine show them.
        for (SmartComponent* view : std::initializer_list<SmartComponent*> {&focus, &panel, &text, &toolbar})
        {
            gui.mRoot.addChildComponent(view);
            Context().mComponents[view->getName().toStdString()] = view;
        }
        Context().mComponents["PresetButton"] = &toolbarButton;
        // The recorder writes its slot calls to the journal as "Target.slot arguments". It is
        // registered as an action, so a signal in a tutorial file can name "Target" as its
        // destination.
        recorder = std::make_unique<actiontest::Recorder>("Target", journal);
        Context().mActions["Target"] = recorder.get();

        // The resources below the temporary folder, so that its "preset" sibling lends its presets to the preset
        // root in the user's data folder.
        Velmora::Resources::GetInstance()->SetResourcesFolder((dir.Path() / "res").string());
        fs::create_directories(dir.Path() / "preset" / "Bank");
        dir.Write("preset/Bank/Lead.preset", "x");
    }

    // The context holds plain pointers, and the members declared after the GUI are destroyed
    // before it. Their entries must go first, or the GUI would be left with pointers to dead
    // objects during its own destruction. The empty name and "anim" are put in by one test;
    // erasing a key that is absent does nothing.
    ~TutorialEngine() override
    {
        if (engine != nullptr)
            Context().mActions.erase("Tutorial");
        Context().mActions.erase("Target");
        Context().mActions.erase("anim");
        for (const char* name :
             {"Tutorial_Focus", "Tuto_List", "Tutorial_TextDisplay", "ToolbarPreset", "PresetButton", ""})
            Context().mComponents.erase(name);
    }

    DeclarativeUI::SShared& Context() { return gui.mBuilder.GetContext(); }

    void WriteTuto(const std::string& name, const std::string& text) const
    {
        dir.Write("res/gui_xml/tutorials/" + name + ".xml", text);
    }

    // Makes the engine as the builder would, then tells it the whole GUI is built.
    TutorialAction& Make(const std::string& attributes = "param=\"1\"")
    {
        element = std::make_unique<std::string>("<tuto_action title=\"Tutorial\" " + attributes + "/>");
        document = std::make_unique<rapidxml::xml_document<char>>();
        // rapidxml parses in place: it writes into the string, and its nodes point into it. The
        // text and the document are therefore members, declared before the engine so that they
        // outlive it.
        document->parse<0>(element->data());
        if (engine != nullptr)
            Context().mActions.erase("Tutorial");
        engine = TutorialAction::Create(document->first_node(), "Tutorial", &gui.mPresets, Context());
        // Stands in for the real loading of a preset. It notes the path relative to the user's
        // preset folder, so the tests do not depend on where that folder is, and reports success.
        engine->mPresetLoader = [this](const std::string& path) {
            loads.push_back(fs::path(path).lexically_relative(JuceVelmoraLib::GetUserPresetsFolder()).string());
            return true;
        };
        Context().mActions["Tutorial"] = engine.get();
        // The launch signal reaches the recorder's Int slot, and the closing and help signals both
        // reach Void. In the journal a launch therefore reads "Target.Int 1" and a close reads
        // "Target.Int 0" followed by "Target.Void". The connections are made before
        // onAllGUILoaded, so signals sent from there are recorded too.
        DeclarativeUI::SignalConnector connector(*engine, *recorder);
        EXPECT_TRUE(connector.Connect("TutoLaunched", "Int"));
        EXPECT_TRUE(connector.Connect("TutoClosedVoid", "Void"));
        EXPECT_TRUE(connector.Connect("TutoHelpLaunched", "Void"));
        engine->onAllGUILoaded();
        return *engine;
    }

    float Value(std::int32_t id) { return gui.mBuilder.mParams.mParameters[id].value; }

    // The name must be that of a popup in the built GUI, since the result of the cast is used
    // without a check.
    MessagePopup& Popup(const std::string& name = "MessagePopup")
    {
        return *dynamic_cast<MessagePopup*>(gui.mBuilder.FindComponent(name));
    }

    // Goes through the popup's own click handler, so the popup closes and answers as it would for
    // a user. In these tests button 0 accepts and button 1 declines.
    static void Press(MessagePopup& popup, int index)
    {
        popup.OnButtonClicked(popup.mButtons[static_cast<size_t>(index)].button);
    }

    testkit::TempDir dir;
    testkit::gui::GuiFromXml gui {600, 400};
    FakeFocus focus;
    FakePanel panel;
    FakeText text;
    FakeToolbar toolbar;
    SmartComponent toolbarButton {"PresetButton"};
    std::vector<std::string> journal;
    std::unique_ptr<actiontest::Recorder> recorder;
    std::unique_ptr<std::string> element;
    std::unique_ptr<rapidxml::xml_document<char>> document;
    std::unique_ptr<TutorialAction> engine;
    std::vector<std::string> loads;
};
} // namespace

TEST_F(TutorialEngine, ATutorialStepsThroughItsScreensAndCloses)
{
    WriteTuto("1_Tour", Tuto(kThreeScreens));
    // An animator registered among the actions, to see that the engine switches it to immediate
    // mode while a tutorial runs and back when it closes. It dies at the end of the test body, and
    // the fixture then removes its entry by name without touching it.
    auto animator = std::make_unique<MultipleStepComponentAnimator>(
        "anim", gui.mBuilder.FindComponent("Tutorial_Main"), &gui.mBuilder, std::vector<std::int32_t> {kLevel}, false);
    Context().mActions["anim"] = animator.get();
    // A component registered without a name is not what an empty name between two separators finds.
    SmartComponent unnamed {""};
    Context().mComponents[""] = &unnamed;
    TutorialAction& tutorials = Make();
    // The name is the file name without its extension.
    ASSERT_EQ(tutorials.GetTutoNames(), (std::vector<std::string> {"1_Tour"}));
    EXPECT_EQ(focus.mCollected, 1);
    // The default name is available although no tutorial in the catalogue bears it.
    EXPECT_EQ(tutorials.GetDefaultTutoName(), "Explore The Instrument");
    // Drops what making the engine may have recorded, so that the next comparison holds the launch
    // alone.
    journal.clear();

    ASSERT_TRUE(tutorials.LoadTuto(0));
    EXPECT_EQ(journal, (std::vector<std::string> {"Target.Int 1"}));
    EXPECT_TRUE(animator->IsImmediate());
    EXPECT_TRUE(focus.isVisible());
    EXPECT_TRUE(focus.getWantsKeyboardFocus());
    EXPECT_TRUE(gui.mBuilder.FindComponent("Tutorial_Main")->isVisible());
    // The shown title lacks the leading "1_" of the file name, while the tutorial's name keeps it.
    EXPECT_EQ(gui.mBuilder.FindComponent("Tutorial_Title")->GetText(), "Tour");
    EXPECT_EQ(panel.mLabel.GetText(), "1/3");
    EXPECT_FALSE(panel.mPrevious.isVisible());
    EXPECT_TRUE(panel.mNext.isVisible());
    EXPECT_EQ(panel.mNext.GetText(), "Next");
    ASSERT_EQ(focus.mZones.size(), 1u);
    EXPECT_EQ(focus.mZones[0].bounds, juce::Rectangle<int>(1, 2, 3, 4));
    EXPECT_EQ(focus.mTooltips.count("t"), 1u);
    // "Missing" and the empty name find nothing; the toolbar's button clears the toolbar flag.
    EXPECT_EQ(focus.mHighlighted, (std::set<SmartComponent*> {gui.mBuilder.FindComponent("Knob"), &toolbarButton}));
    EXPECT_FALSE(focus.mToolbarFlag);
    ASSERT_EQ(text.mTexts.size(), 1u);
    // The screen has a title and no text, and its one text block holds the title.
    EXPECT_EQ(text.mTexts[0].text, "One");

    // The argument is a direction and not a screen number: 1 goes forward and 0 goes back.
    ASSERT_TRUE(tutorials.ChangeStep(1));
    EXPECT_EQ(panel.mLabel.GetText(), "2/3");
    EXPECT_TRUE(panel.mPrevious.isVisible());
    // The second screen names no components, so the highlights of the first are cleared and the
    // toolbar flag is set again.
    EXPECT_TRUE(focus.mHighlighted.empty());
    EXPECT_TRUE(focus.mToolbarFlag);
    ASSERT_TRUE(tutorials.ChangeStep(1));
    EXPECT_EQ(panel.mLabel.GetText(), "3/3");
    EXPECT_EQ(panel.mNext.GetText(), "Close");
    EXPECT_TRUE(panel.mNext.isVisible());
    EXPECT_FALSE(panel.mClose.isVisible()) << "one Close button on the last screen";
    // Stepping back from the last screen must undo its changes: the next button gets its text back
    // from the panel and the close button returns.
    ASSERT_TRUE(tutorials.ChangeStep(0));
    EXPECT_EQ(panel.mLabel.GetText(), "2/3");
    EXPECT_EQ(panel.mNext.GetText(), "Next");
    EXPECT_TRUE(panel.mClose.isVisible());
    ASSERT_TRUE(tutorials.ChangeStep(1));
    journal.clear();

    // Next on the last screen runs past the end and closes.
    EXPECT_TRUE(tutorials.ChangeStep(1));
    EXPECT_EQ(journal, (std::vector<std::string> {"Target.Int 0", "Target.Void"}));
    EXPECT_EQ(tutorials.GetRunningIndex(), -1);
    EXPECT_FALSE(focus.isVisible());
    EXPECT_FALSE(focus.getWantsKeyboardFocus());
    EXPECT_FALSE(animator->IsImmediate());

    // Back from the first screen closes too.
    ASSERT_TRUE(tutorials.LoadTuto(0));
    EXPECT_TRUE(tutorials.ChangeStep(0));
    EXPECT_EQ(tutorials.GetRunningIndex(), -1);
    // The catalogue holds one tutorial, so index 1 is out of range and is refused without an
    // exception.
    EXPECT_FALSE(tutorials.LoadTuto(1));
}

TEST_F(TutorialEngine, ScreenValuesAreCheckedThenClampedIntoTheRange)
{
    // A set block applies to the screen that follows it. On the first screen 5 is held at 1; item
    // 7 of a list of four is held at the last item, 3, whose value is 3 / 3; and 25 on a range of
    // 0 to 100 is 0.25.
    WriteTuto("1_Values", Tuto(R"(
        <set>
          <multiple_params param="7" title="Set:5"/>
          <multiple_params param="8" title="SetToMapped:7"/>
          <multiple_params param="9" title="SetToMapped:25"/>
        </set>
        <screen cond="next" title="A" preset="/Bank/Lead.preset"/>
        <set>
          <multiple_params param="7" title="Set:-2"/>
          <multiple_params param="8" title="SetToMapped:1.9"/>
          <multiple_params param="9" title="SetToMapped:nan"/>
        </set>
        <screen cond="next" title="B"/>)"));
    TutorialAction& tutorials = Make();
    // The engine binds to the host parameter of its element and to the parameters named in the
    // tutorials it read when it was made.
    EXPECT_EQ(tutorials.GetParamIndices(), (std::vector<std::int32_t> {kHost, kLevel, kMode, kDepth}));
    ASSERT_TRUE(tutorials.LoadTuto(0));
    EXPECT_EQ(loads, (std::vector<std::string> {"Bank/Lead.preset"}));
    EXPECT_FLOAT_EQ(Value(kLevel), 1.0f);
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f);
    EXPECT_FLOAT_EQ(Value(kDepth), 0.25f);
    ASSERT_TRUE(tutorials.ChangeStep(1));
    // On the second screen -2 is held at 0, the item 1.9 is cut to 1, which is 1 / 3 of the way
    // through four items, and a value that is not a number ends at the bottom of the range.
    EXPECT_FLOAT_EQ(Value(kLevel), 0.0f);
    EXPECT_FLOAT_EQ(Value(kMode), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Value(kDepth), 0.0f);
    tutorials.CloseTuto();

    // A tutorial added later names a parameter the engine is not bound to: its screen changes nothing.
    gui.mBuilder.mParams.mParameters[20].name = "Late";
    WriteTuto("2_Late", Tuto(R"(<set><multiple_params param="7" title="Set:0.5"/>
        <multiple_params param="20" title="Set:0.5"/></set><screen cond="next"/>)"));
    ASSERT_TRUE(tutorials.ReloadTutorials(Context()));
    testkit::LogCapture log("gui debug\n");
    // A copy of the screen, so that it does not depend on the engine's list during the call.
    const TutoScreen late = tutorials.GetTutorials()[1].screens[0];
    EXPECT_FALSE(tutorials.ExecuteAction(&late));
    // Parameter 7 comes first in the block and is bound, yet it stays at 0: the parameters are
    // checked before the first one is written, so a screen is not applied by halves.
    EXPECT_FLOAT_EQ(Value(kLevel), 0.0f);
    EXPECT_FLOAT_EQ(Value(20), 0.0f);
    EXPECT_TRUE(log.Contains("Tutorials - [ExecuteAction] parameter not bound 20"));
    EXPECT_FALSE(tutorials.ExecuteAction(nullptr));
}

TEST_F(TutorialEngine, SignalSettingsReachTheirSlotsWithConvertedArguments)
{
    TutorialAction& tutorials = Make();
    // One setting to send, with the expected result and journal. A null line means that the log is
    // not checked for that case.
    struct Case
    {
        const char* slot;
        const char* value;
        bool sent;
        std::vector<std::string> calls;
        const char* line;
    };
    // The value is split at "|" and empty parts are dropped, so "3||5|" is 3 and 5. Too few parts
    // fail, extra ones are ignored. A number may have leading space, a sign and trailing letters,
    // so " +12abc" is 12. A slot taking one string gets the whole value, "a|b" included. The
    // IntIntInt case reports success although no slot runs, so the return value alone does not
    // prove a call.
    const std::vector<Case> cases = {
        {"IntInt", "3|5", true, {"Target.IntInt 3 5"}, nullptr},
        {"IntInt", "3||5|", true, {"Target.IntInt 3 5"}, nullptr},
        {"IntInt", "3", false, {}, "Tutorials - [SendPreSignal] Couldn't send signal toTarget"},
        {"Int", "", false, {}, "Tutorials - [SendPreSignal] Couldn't send signal toTarget"},
        {"Int", " +12abc|4", true, {"Target.Int 12"}, nullptr},
        {"Int", "abc", false, {}, "Tutorials - [SendPreSignal] Slot destination doesn't exist not a number: abc"},
        {"Int", "99999999999", false, {}, "Tutorials - [SendPreSignal] Slot destination doesn't exist number out"},
        {"Str", "a|b", true, {"Target.Str a|b"}, nullptr},
        {"StrInt", "name|2", true, {"Target.StrInt name 2"}, nullptr},
        {"Dbl", "0.5", true, {"Target.Dbl 0.5"}, nullptr},
        {"DblInt", "1.25|3", true, {"Target.DblInt 1.25 3"}, nullptr},
        {"Void", "ignored", true, {"Target.Void"}, nullptr},
        {"IntIntInt", "1|2|3", true, {}, nullptr},
        {"Nope", "", false, {}, "Tutorials - [SendPreSignal] slot doesn't exist : Nope"},
    };
    // Only the engine's own signals stay connected.
    const size_t lasting = tutorials.GetConnections().size();
    {
        // Numbers are read the same whatever the process locale.
        const testkit::ScopedDecimalComma comma;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.slot) + " " + c.value);
            testkit::LogCapture log("gui debug\n");
            journal.clear();
            EXPECT_EQ(tutorials.SendPreSignal({"Target", c.slot, c.value}), c.sent);
            EXPECT_EQ(journal, c.calls);
            if (c.line != nullptr)
            {
                EXPECT_TRUE(log.Contains(c.line)) << c.line;
            }
            EXPECT_EQ(tutorials.GetConnections().size(), lasting);
        }
    }

    testkit::LogCapture log("gui debug\n");
    EXPECT_FALSE(tutorials.SendPreSignal({"Nobody", "Void", ""}));
    EXPECT_TRUE(log.Contains("Tutorials - [SendPreSignal] Slot destination doesn't exist "));
    EXPECT_TRUE(log.Contains("'Nobody' not found in components and actions."));

    // A screen stops at its first signal that fails; the ones before it have run.
    WriteTuto("1_Signals", Tuto(R"(<screen cond="next"><signal dest="Target" slot="Void"/>
        <signal dest="Target" slot="IntInt" value="1"/><signal dest="Target" slot="Str" value="never"/></screen>)"));
    ASSERT_TRUE(tutorials.ReloadTutorials(Context()));
    journal.clear();
    EXPECT_FALSE(tutorials.LoadTuto(0));
    // The launch signal goes out before the first screen is applied, so it is recorded even though
    // LoadTuto reports failure. The second signal lacks an argument, and the third does not run.
    EXPECT_EQ(journal, (std::vector<std::string> {"Target.Int 1", "Target.Void"}));
}

TEST_F(TutorialEngine, TheFirstStartInvitationAppearsOnce)
{
    WriteTuto("1_Tour", Tuto(kThreeScreens));
    Make("param=\"1\" launch-first-time=\"1\"");
    MessagePopup& popup = Popup("First Start MessagePopup");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mTitleElement->GetText(), "Welcome");
    EXPECT_EQ(popup.mTitleIconElement->GetText(), "\xEE\xA4\x80");
    ASSERT_NE(popup.getParentComponent(), nullptr);
    // The popup is centred across its parent, with the odd pixel lost in the division.
    EXPECT_EQ(popup.getX(), (popup.getParentComponent()->getWidth() - popup.getWidth()) / 2);
    // Both start at -1, a value the test does not expect from the preferences, so a read that
    // wrote nothing would show.
    float launch = -1.0f;
    float news = -1.0f;
    ASSERT_TRUE(GetPreferenceValue(gui.mPresets, "StartTutoOnLaunch", launch, 0));
    ASSERT_TRUE(GetPreferenceValue(gui.mPresets, "StartNewsTuto", news, 0));
    // The invitation changes the preferences as soon as it is shown, before a button is pressed:
    // the launch preference is used up and the news preference is set.
    EXPECT_EQ(launch, 0.0f);
    EXPECT_EQ(news, 1.0f);

    int clicked = 0;
    toolbar.mTutoClicked.connect([&clicked] { ++clicked; });
    // Accepting the welcome emits the toolbar's own signal and starts no tutorial here, so the
    // running index stays at -1.
    Press(popup, 0);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(engine->GetRunningIndex(), -1);
    EXPECT_FALSE(popup.isVisible());

    // The next opening of the GUI offers nothing.
    Make("param=\"1\" launch-first-time=\"1\"");
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(TutorialEngine, AnUpdateOffersTheNewsTutorialUnlessTheStateCameFromTheHost)
{
    WriteTuto("1_Tour", Tuto(kThreeScreens));
    WriteTuto("2_News", Tuto(R"(<screen cond="next" is-news-tuto="1" title="New"/>)"));
    SetPreferenceValue(gui.mPresets, "StartTutoOnLaunch", 1.0f, false, 0);
    // The flag stays true for both halves of the test, and the launch preference is 1 in both. The
    // stored news preference differs: it is absent in the first half and 1 in the second.
    gui.mPresets.GetCurrentPresetForEdit().mId.mRuntimeFlag1 = true;
    TutorialAction& tutorials = Make();
    MessagePopup& popup = Popup("First Start MessagePopup");
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mTitleElement->GetText(), "Thank You For Updating!");
    Press(popup, 0);
    // Accepting starts the tutorial with a screen marked as news, index 1, and not the first of
    // the catalogue.
    EXPECT_EQ(tutorials.GetRunningIndex(), 1);
    tutorials.CloseTuto();

    // Restored from the host, nothing pending: nothing is shown and the preferences stay.
    gui.mPresets.mValues.clear();
    SetPreferenceValue(gui.mPresets, "StartTutoOnLaunch", 1.0f, false, 0);
    SetPreferenceValue(gui.mPresets, "StartNewsTuto", 1.0f, false, 0);
    // Hidden by hand, so that a visible popup afterwards could come from the new engine alone.
    popup.setVisible(false);
    Make();
    EXPECT_FALSE(popup.isVisible());
    float launch = 0.0f;
    ASSERT_TRUE(GetPreferenceValue(gui.mPresets, "StartTutoOnLaunch", launch, 0));
    // The preference is still 1 because an engine that offers nothing must not use it up.
    EXPECT_EQ(launch, 1.0f);
}

TEST_F(TutorialEngine, UnsavedChangesAndUnknownNamesAskFirst)
{
    WriteTuto("1_Tour", Tuto(kThreeScreens));
    WriteTuto("2_Other", Tuto(kThreeScreens));
    TutorialAction& tutorials = Make();
    // The preset is unmodified here, so the launch happens at once and without a question.
    tutorials.LaunchTutoFromName("1_Tour");
    EXPECT_EQ(tutorials.GetRunningIndex(), 0);

    gui.mPresets.SetModified(true);
    MessagePopup& popup = Popup();
    tutorials.LaunchTutoFromName("2_Other");
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mMessageElement->GetText(),
              "Launching tutorial will override your current preset. Make sure you have saved your modifications "
              "before continuing.");
    // Declining leaves the running tutorial as it was. The launch is then asked for a second time
    // and accepted, which replaces tutorial 0 with 1.
    Press(popup, 1);
    EXPECT_EQ(tutorials.GetRunningIndex(), 0);
    tutorials.LaunchTutoFromName("2_Other");
    Press(popup, 0);
    EXPECT_EQ(tutorials.GetRunningIndex(), 1);

    tutorials.LaunchTutoFromName("Nope");
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mMessageElement->GetText(), "Error while loading Tutorial: Nope");
    Press(popup, 0);
    // An unknown name leads to a message about the failure and leaves the running tutorial alone.
    EXPECT_EQ(tutorials.GetRunningIndex(), 1);
}

TEST_F(TutorialEngine, RoutingHelpFollowsTheHostType)
{
    WriteTuto("1_Tour", Tuto(R"(<category title="Main"/>)" + std::string(kThreeScreens)));
    WriteTuto("Ableton Live", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    WriteTuto("Unknown Host", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    TutorialAction& tutorials = Make();
    // The two routing files share one category title and are listed under a single category, which
    // gives two categories for three files.
    ASSERT_EQ(panel.mCategories.size(), 2u);
    EXPECT_EQ(panel.mCategories[1].first, "Routing Help");
    panel.mCategories.clear();

    // The routing name is a short host name and not the full item text: "Ableton Live 11 Suite"
    // gives "Ableton Live" and "Cakewalk by BandLab" gives "Cakewalk".
    const struct
    {
        int item;
        const char* name;
    } hosts[] = {{0, "Ableton Live"}, {1, "Cakewalk"}, {2, "Reaper"}};
    for (const auto& host : hosts)
    {
        // Three items spread over 0 to 1 have the values 0, 0.5 and 1, hence the division by 2.
        gui.mBuilder.mParams.mParameters[kHost].value = static_cast<float>(host.item) / 2.0f;
        tutorials.UpdateViewFromModel(kHost);
        EXPECT_EQ(tutorials.GetRoutingHelpName(), host.name);
    }
    // An update for another parameter must leave the host's name as it is.
    tutorials.UpdateViewFromModel(kLevel);
    EXPECT_EQ(tutorials.GetRoutingHelpName(), "Reaper");
    ASSERT_FALSE(panel.mCategories.empty());
    EXPECT_EQ(panel.mCategories.back().first, "Routing Help");

    gui.mBuilder.mParams.mParameters[kHost].value = 0.0f;
    tutorials.UpdateViewFromModel(kHost);
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(tutorials.GetSlot("LoadTutoHelp", entry));
        journal.clear();
        (*entry.GetSlotCallable<void()>())();
        // The names sort digits before letters, so "Ableton Live" comes second, at index 1.
        EXPECT_EQ(tutorials.GetRunningIndex(), 1);
        // Closing first (nothing ran), then the launch and the help signal.
        EXPECT_EQ(journal, (std::vector<std::string> {"Target.Int 0", "Target.Void", "Target.Int 1", "Target.Void"}));
        // Asking for the help that is already running does nothing; starting again would fill the
        // journal with another close and launch.
        journal.clear();
        (*entry.GetSlotCallable<void()>())();
        EXPECT_TRUE(journal.empty());
        ASSERT_TRUE(tutorials.GetSlot("CloseTutoHelp", entry));
        (*entry.GetSlotCallable<void()>())();
        EXPECT_EQ(tutorials.GetRunningIndex(), -1);
    }
}

TEST_F(TutorialEngine, SlotsCatchWhatTheirOperationsThrow)
{
    WriteTuto("Ableton Live", Tuto(R"(<screen cond="next" preset="/Bank/Lead.preset"/>)"));
    TutorialAction& tutorials = Make();
    // Without a loader the screen's preset cannot be loaded and the operation throws. The slot has
    // to catch this, because the exception would otherwise escape into whoever emitted the signal.
    tutorials.mPresetLoader = nullptr;
    gui.mBuilder.mParams.mParameters[kHost].value = 0.0f;
    tutorials.UpdateViewFromModel(kHost);
    testkit::LogCapture log("gui debug\n");
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(tutorials.GetSlot("LoadTutoHelp", entry));
    (*entry.GetSlotCallable<void()>())();
    EXPECT_EQ(log.Containing("Tutorials - [LoadTutoHelp] The preset Browser Controller hasn't been created yet").size(),
              1u);
    // The failure comes after the tutorial was marked as running, so there is a running index but
    // no current screen. Closing has to work from this half-started state.
    EXPECT_EQ(tutorials.GetRunningIndex(), 0);
    EXPECT_EQ(tutorials.GetCurrentScreen(), nullptr);
    EXPECT_TRUE(tutorials.CloseTuto());
}

TEST_F(TutorialEngine, AFailedReloadKeepsTheCatalogue)
{
    WriteTuto("1_Tour", Tuto(kThreeScreens));
    TutorialAction& tutorials = Make();
    ASSERT_TRUE(tutorials.LoadTuto(0));
    // The parameter setting names no parameter, which makes the file unreadable for the engine.
    // The first file is still good, yet the reload as a whole is refused, and the old list stays
    // in place.
    WriteTuto("2_Broken", Tuto(R"(<set><multiple_params title="Set:1"/></set><screen cond="next"/>)"));
    testkit::LogCapture log("gui debug\n");
    EXPECT_FALSE(tutorials.ReloadTutorials(Context()));
    EXPECT_TRUE(log.Contains("Tutorials - [ReloadTutorials] "));
    EXPECT_TRUE(log.Contains("No parameter attribute for node 2_Broken"));
    EXPECT_EQ(tutorials.GetTutoNames(), (std::vector<std::string> {"1_Tour"}));
    EXPECT_TRUE(tutorials.HasCurrentTutorial());

    fs::remove(dir.Path() / "res/gui_xml/tutorials/2_Broken.xml");
    fs::remove(dir.Path() / "res/gui_xml/tutorials/1_Tour.xml");
    // With both files gone the reload succeeds with an empty list, since an empty folder is no
    // error. The running tutorial is then no longer part of the catalogue.
    ASSERT_TRUE(tutorials.ReloadTutorials(Context()));
    EXPECT_TRUE(tutorials.GetTutorials().empty());
    EXPECT_FALSE(tutorials.HasCurrentTutorial());
    // The running tutorial keeps its screens copy.
    EXPECT_TRUE(tutorials.ChangeStep(1));
    EXPECT_EQ(panel.mLabel.GetText(), "2/3");
}

TEST(TutorialFactoryTests, TheBuilderMakesTheEngineAndSurvivesABrokenCatalogue)
{
    testkit::TempDir dir;
    // Writes the files, builds a GUI and returns plain copies of the results, because the builder,
    // its engine and the presets end with the call. The same tutorial file is overwritten by each
    // build.
    const auto build = [&](const std::string& tutorial, int index) {
        testkit::gui::FakePresetManager presets;
        SmartComponent root("View Component");
        root.setSize(300, 200);
        testkit::gui::TestUIBuilder builder(&presets, &root, index);
        dir.Write("res/main_gui.xml", R"(<gui><components/><actions>
            <tuto_action title="Tutorial" launch-first-time="0"/></actions></gui>)");
        dir.Write("res/gui_xml/tutorials/a.xml", tutorial);
        Velmora::Resources::GetInstance()->SetResourcesFolder((dir.Path() / "res").string());
        const bool built = builder.BuildUI((dir.Path() / "res/main_gui.xml").string(), "", "", false, nullptr);
        const bool hasEngine = builder.GetTutorialAction() != nullptr;
        // The engine may not exist, so the count and the parameters fall back to empty values
        // instead of being read through a null pointer.
        const size_t count = hasEngine ? builder.GetTutorialAction()->GetTutorials().size() : 0;
        const std::vector<std::int32_t> params = hasEngine ? builder.GetTutorialAction()->GetParamIndices()
                                                           : std::vector<std::int32_t>();
        return std::make_tuple(built, hasEngine, count, params, builder.GetLastError());
    };
    {
        testkit::LogCapture log("gui debug\n");
        // The signal names no destination, so the catalogue cannot be read. The build goes on
        // without an engine, although this GUI lacks the tutorial views too: the catalogue fails
        // first, and that failure is logged instead of ending the build.
        const auto [built, hasEngine, count, params,
                    error] = build(Tuto(R"(<set><signal slot="x"/></set><screen cond="next"/>)"), 0);
        EXPECT_TRUE(built) << error;
        EXPECT_FALSE(hasEngine);
        EXPECT_TRUE(log.Contains("Tutorials - [Create] "));
    }
    {
        // Lenient mode: the views may be missing, and an element without parameter takes parameter 0.
        const auto [built, hasEngine, count, params, error] = build(Tuto(R"(<screen cond="next"/>)"), 1);
        EXPECT_TRUE(built) << error;
        EXPECT_TRUE(hasEngine);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(params, (std::vector<std::int32_t> {0}));
    }
    {
        // The same readable catalogue as before, but with index 0. The views are now required, and
        // the absent focus view fails the whole build with an error that names it.
        const auto [built, hasEngine, count, params, error] = build(Tuto(R"(<screen cond="next"/>)"), 0);
        EXPECT_FALSE(built);
        EXPECT_NE(error.find("TutoFocusComponent Tutorial_Focus not found ."), std::string::npos) << error;
    }
}
