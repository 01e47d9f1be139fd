// The macro content panel and the parameter selectors built from a GUI fragment over the mapping rig: rows
// follow the edited macro's destinations, clicks select rows, the Delete key and the "Delete" menu unmap them,
// the add-destination button enters assign mode, selectors offer their destinations, "-" and "Assign" through
// a scripted menu runner, and the arrow is painted headless.
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/GUI/MacroContentPanel.h"
#include "wrapperlib/src/GUI/ParamSelector.h"

#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "testkit/LogCapture.h"
#include "testkit/MappingRig.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace WrapperLib;
using namespace testkit::mapping;
namespace gui = testkit::gui;
using Menu = gui::ScriptedModalRunner;

namespace
{
// SetUp creates parameters under these two ids and names them in mReserved, so the tests can read
// the manager's assign state as plain floats. They have to stay clear of the ids AddParameters
// creates, because emplace leaves an entry that already exists untouched.
constexpr ParamId kAssignTarget = 900001;
constexpr ParamId kAssignMode = 900002;

// Row n of macro 1: its button with the two range knobs inside, its view slider and its envelope editor.
std::string Row(int n)
{
    // The prefix ties the row to its companion parameters, and rows are 50 apart and 40 high.
    // Row(2) gives "M1D2" and y = 10 + 50 * 1 = 60, so it covers 60 to 100; Row(4) starts at 160
    // and ends at 200, inside the panel's height of 220.
    const std::string d = "M1D" + std::to_string(n);
    const std::string y = std::to_string(10 + 50 * (n - 1));
    std::string editor = R"(<multisegment title="Macro Envelope )" + std::to_string(n) + R"( Editor" x="220" y=")" + y +
                         R"(" w="100" h="40" max-points="4" segment-color="0xFFFF8000" widgets-scale="0.25">)";
    // Pairs are written point by point, so point p has its X at index 2p and its Y at 2p + 1. X0
    // is index 0 and Y3 is index 7, which the first test relies on.
    for (int p = 0; p < 4; ++p)
        editor += R"(<multiple_params param=")" + d + "X" + std::to_string(p) + R"("/><multiple_params param=")" + d +
                  "Y" + std::to_string(p) + R"("/>)";
    // These three put Cutoff ninth and Points twelfth in the fragment's list. The first test still
    // expects Points at index 8 once the rows are bound to the macro, so the order written here is
    // not the order it checks.
    editor += R"(<multiple_params param="Cutoff"/><multiple_params param="Reso"/><multiple_params param="Drive"/>)";
    editor += R"(<multiple_params param=")" + d + R"(Points"/></multisegment>)";
    // The two knobs are children of the button and sit at x 100 to 140 in its own coordinates. The
    // centre of the button that Click uses, (75, 20), therefore lies to the left of them.
    return R"(<button title="Macro Container )" + std::to_string(n) + R"(" x="0" y=")" + y +
           R"(" w="150" h="40" left-click-only="1">)" + R"(<textslider title="Macro Min )" + std::to_string(n) +
           R"( Knob" x="100" y="0" w="20" h="20" param=")" + d + R"(Min"/>)" + R"(<textslider title="Macro Max )" +
           std::to_string(n) + R"( Knob" x="120" y="0" w="20" h="20" param=")" + d + R"(Max"/></button>)" +
           R"(<textslider title="Macro Envelope )" + std::to_string(n) + R"( Macro View" x="160" y=")" + y +
           R"(" w="40" h="40" param="__Macro1"/>)" + editor;
}

// The extra widgets are placed after the "macroPanel" component and beside it, not inside it, so
// their coordinates are those of the root. The info knob is titled for macro 1 but bound to
// __Macro2; the first test still finds it as the info knob of macro 0, so the title decides its
// place.
std::string Fragment(const std::string& extra = {})
{
    std::string rows;
    // Four rows, which the first test checks against kDestinations. RowButton, Selection and
    // Select count to the same four, so a change here has to be made there too.
    for (int n = 1; n <= 4; ++n)
        rows += Row(n);
    return R"(<gui><components>)"
           R"(<smartcomponent title="macroPanel" x="0" y="0" w="400" h="300">)"
           R"(<macro-content-panel title="Macro Content" x="0" y="0" w="340" h="220">)" +
           rows +
           R"(</macro-content-panel>)"
           R"(<textslider title="Macro 1 Knob" x="0" y="240" w="30" h="30" param="__Macro1"/>)"
           R"(<button title="Panel Macro Add Destination" x="40" y="240" w="60" h="30"/>)"
           R"(</smartcomponent>)"
           R"(<textslider title="Toolbar_Macros 1 Slider" x="0" y="310" w="30" h="30" param="__Macro1"/>)"
           R"(<textslider title="Info Macro 1 Knob" x="40" y="310" w="30" h="30" param="__Macro2"/>)" +
           extra + R"(</components></gui>)";
}

// The rig's parameters with the edit gestures recorded.
class GestureParams : public FakeParams
{
public:
    // The override records the gesture and does not pass it on to FakeParams. The text is the
    // source and then the id, for example "begin 11 <id>", which lets a test compare a whole
    // sequence of gestures at once.
    void BeginParamEdit(int source, ParamId id) override
    {
        mGestures.push_back("begin " + std::to_string(source) + " " + std::to_string(id));
    }
    void EndParamEdit(int source, ParamId id) override
    {
        mGestures.push_back("end " + std::to_string(source) + " " + std::to_string(id));
    }
    // Begins and ends share one list, so their order relative to each other can be checked as
    // well. Clear it before the step under test.
    std::vector<std::string> mGestures;
};

// Signature has to be the one the signal was declared with, otherwise the second assertion fails.
// Whatever the slot captures by reference must live for as long as the signal can fire.
template <class Signature, class Slot>
void Connect(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const std::string& name, Slot slot)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // A failed ASSERT returns from this helper and not from the calling test. The test goes on
    // with an unconnected signal, so the name is added to the message to explain the failures that
    // follow.
    ASSERT_TRUE(component.GetSignal(name, entry)) << name;
    auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<Signature>(entry);
    ASSERT_NE(signal, nullptr) << name;
    signal->connect(slot);
}

// Holds a complete mapping rig for slot 0 and a root view to build into. A test calls Build first,
// then drives the widgets with Click, Select or key presses, and checks the result through the
// manager, the host's records or the scripted menus.
class MacroViews : public ::testing::Test
{
protected:
    // The order matters: parameters exist before the manager starts on them, and the builder comes
    // last because it takes pointers to the manager and the root. A failed ASSERT here makes
    // GoogleTest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        AddParameters(mParams, kInstrument, kMacros);
        // The target starts at -1 and the mode at 0, so assigning is off at the start. The mode
        // parameter reads 1 while the manager waits for a destination.
        for (ParamId id : {kAssignTarget, kAssignMode})
            mParams.mParams.emplace(
                id, FakeParam(id, std::to_string(id), ParamValue(id == kAssignTarget ? -1.0f : 0.0f), 0));
        // Without these two entries the manager would have no link from its reserved roles to the
        // ids that AssignTarget and the assign-mode checks read.
        mParams.mReserved[ParamMappingMgr::kCurrentMapAssignTarget] = kAssignTarget;
        mParams.mReserved[ParamMappingMgr::kMapAssignModeOn] = kAssignMode;
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
        mHost.Attach(*mManager);
        // The mapping file is on disk and its path is set before Init. After that the slot is
        // initialised and finally swapped in, so the steps build on one another.
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", RigMappingFile()).string());
        ASSERT_TRUE(mManager->Init(kInstrument));
        ASSERT_TRUE(mManager->InitializeSlot(0, kInstrument, true));
        mManager->SwapSlotMappings(0);
        // The size covers the lowest widgets of the tests, the arrow selectors that reach from y
        // 330 to 390.
        mRoot.setSize(400, 400);
        mBuilder = std::make_unique<JucedUIBuilder>(&mParams, mManager.get(), &mPresets, nullptr, &mRoot, 0,
                                                    [] { return kInstrument; });
    }
    // Runs after a failed SetUp too, when the root may have no children at all, so nothing here
    // may rely on a finished build.
    void TearDown() override
    {
        // The widgets go before the manager they are registered with.
        mRoot.ClearNamedChildren();
    }

    // Writes the fragment to disk and builds it into mRoot. Wrap the call in ASSERT_TRUE: Panel
    // and Selector dereference what they find, so going on after a failed build would dereference
    // null.
    bool Build(const std::string& extra = {})
    {
        mFolder.Write("main_gui.xml", Fragment(extra));
        const bool built = mBuilder->BuildUI(mFolder.Main(), "", "", false, nullptr);
        // The failure is not fatal here; it puts the builder's own error text in the report and
        // leaves it to the caller to stop.
        if (!built)
            ADD_FAILURE() << mBuilder->GetLastError();
        return built;
    }
    // Gives the id in slot 0. The test for two parts builds its own with MakeParamId(2, ...),
    // since the second part is addressed as 2 there and not as 1.
    ParamId Id(const std::string& name) const { return MakeParamId(0, EnsureInstrument()[name], false); }
    // Looks the panel up by title on each call, so no pointer is kept across a rebuild. A missing
    // or differently typed component gives a null cast, which is dereferenced, hence the need for
    // a successful Build.
    MacroContentPanel& Panel() { return *dynamic_cast<MacroContentPanel*>(mRoot.FindChild("Macro Content", true)); }
    // Counts rows from 1, as the titles do. Row 2 is index 1, and a number outside the rows makes
    // at() throw instead of reading past the end.
    JuceVelmoraLib::Button& RowButton(int n) { return *Panel().GetRows().at(size_t(n - 1)).mButton; }
    ParamSelector& Selector(const std::string& name)
    {
        return *dynamic_cast<ParamSelector*>(mRoot.FindChild(name, true));
    }
    // Counts destinations from 0, unlike RowButton: Target(2) belongs to RowButton(3). An unmapped
    // destination answers kNoParamId.
    ParamId Target(uint32_t j) { return mManager->GetMappedTarget(Id(Mapping(0, j)), kAnySlot); }
    // The target id is kept as the value of a float parameter and has to be decoded with FloatToId
    // before it can be compared with an id.
    ParamId AssignTarget() { return FloatToId(mParams.Float(kAssignTarget)); }

    // Sends the click straight to the component at its centre. Left, right and modified clicks
    // differ by the modifiers passed in.
    void Click(juce::Component& component, juce::ModifierKeys modifiers = {})
    {
        const juce::Point<float> centre(component.getWidth() / 2.0f, component.getHeight() / 2.0f);
        // The pointer is over the component (no window takes it there).
        if (auto* smart = dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(&component))
            smart->SetForcedHover(true);
        gui::Click(component, centre, modifiers);
    }
    std::vector<bool> Selection()
    {
        std::vector<bool> on;
        for (int n = 1; n <= 4; ++n)
            on.push_back(RowButton(n).GetToggleState());
        return on;
    }
    // Sets the toggle states directly and sends no click, so a test can start from any selection
    // without going through the click rules it wants to check. The vector needs four values, as
    // the index is not checked.
    void Select(std::vector<bool> on)
    {
        for (int n = 1; n <= 4; ++n)
            RowButton(n).SetToggleState(on[size_t(n - 1)]);
    }
    // Three destinations on macro 1, the panel refreshed by the manager.
    void MapThree()
    {
        // Fills destinations 0 to 2 and leaves the fourth free, which the add-destination test
        // uses. The delete test calls it a second time to put back what it has unmapped.
        mManager->AssignMacroDestination(Id(MacroName(0)), Id("Cutoff"), 0);
        mManager->AssignMacroDestination(Id(MacroName(0)), Id("Reso"), 1);
        mManager->AssignMacroDestination(Id(MacroName(0)), Id("Drive"), 2);
    }

    // No test hands this to a widget, yet the menus they open arrive here. Its list keeps menus
    // that have been answered, so its size is the number opened so far.
    Menu mMenus;
    testkit::TempDir mDir;
    GestureParams mParams;
    FakeHost mHost;
    // Declared after mParams and mHost, whose addresses or references it is given. Members are
    // destroyed in reverse order, so the manager goes before both of them.
    std::unique_ptr<ParamMappingMgr> mManager;
    gui::DescriptionFolder mFolder;
    gui::FakePresetManager mPresets;
    // Has to be a JucedViewComp, because a ParamSelector refuses any other kind of root, as a
    // later test checks.
    JucedViewComp mRoot;
    std::unique_ptr<JucedUIBuilder> mBuilder;
};
} // namespace

// Checks the panel in three states: bound but without destinations, with three mapped, and during
// a curve edit on one row.
TEST_F(MacroViews, ThePanelShowsOneRowPerDestinationBoundToTheMacrosCompanions)
{
    ASSERT_TRUE(Build()) << "the fragment builds";
    MacroContentPanel& panel = Panel();
    ASSERT_TRUE(panel.IsInitialised());
    ASSERT_EQ(panel.GetRows().size(), kDestinations);
    ASSERT_EQ(panel.GetMacroWidgets().size(), kMacros);
    ASSERT_NE(panel.GetAddDestinationButton(), nullptr);
    // The second macro has no knob, name box or toolbar knob in the fragment.
    EXPECT_EQ(panel.GetMacroWidgets()[1].mKnob, nullptr);
    EXPECT_EQ(panel.GetMacroWidgets()[1].mToolbarKnob, nullptr);

    // Without destinations every row is hidden and the toolbar and info knobs are off.
    panel.Refresh();
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(RowButton(n).isVisible()) << n;
    EXPECT_FALSE(panel.GetMacroWidgets()[0].mToolbarKnob->isEnabled());
    EXPECT_FALSE(panel.GetMacroWidgets()[0].mInfoKnob->isEnabled());

    MapThree();
    // The fourth text is empty since nothing is mapped there, and that row has to stay hidden as
    // well. There is no Refresh call after MapThree, so this also shows that a mapping change
    // reaches the rows by itself.
    const std::vector<std::string> texts {"Cutoff", "Reso", "Drive", ""};
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_EQ(RowButton(n).GetText(), texts[size_t(n - 1)]) << n;
        EXPECT_EQ(RowButton(n).isVisible(), n < 4) << n;
    }
    const MacroContentPanel::MacroRowWidgets& second = panel.GetRows()[1];
    // Indices count from 0 here: Companion(0, 1, ...) is macro 1, destination 2, the "M1D2" prefix
    // of the fragment. The cast is needed because the widget answers a signed id.
    EXPECT_EQ(second.mMinimum->GetParamIdFromIdx(0), int32_t(Id(Companion(0, 1, "Min"))));
    EXPECT_EQ(second.mMaximum->GetParamIdFromIdx(0), int32_t(Id(Companion(0, 1, "Max"))));
    EXPECT_EQ(second.mView->GetParamIdFromIdx(0), int32_t(Id(MacroName(0))));
    EXPECT_EQ(second.mEnvelope->GetParamIdFromIdx(0), int32_t(Id(Companion(0, 1, "X0"))));
    // Index 7 is 2 * 3 + 1, the Y of the last of four points, and the point count follows directly
    // at 8.
    EXPECT_EQ(second.mEnvelope->GetParamIdFromIdx(7), int32_t(Id(Companion(0, 1, "Y3"))));
    EXPECT_EQ(second.mEnvelope->GetParamIdFromIdx(8), int32_t(Id(Companion(0, 1, "Points"))));
    EXPECT_TRUE(panel.GetMacroWidgets()[0].mToolbarKnob->isEnabled());
    EXPECT_TRUE(panel.GetMacroWidgets()[0].mInfoKnob->isEnabled());

    // The envelope editor's curve edit is one gesture on the row's minimum companion.
    auto& editor = *second.mEnvelope;
    // Stops here if the editor has made no point, because getChildComponent would answer null and
    // the next line dereferences it.
    ASSERT_GT(editor.getNumChildComponents(), 0);
    juce::Component& point = *editor.getChildComponent(0);
    // The event names the curve point as its component but is handed to the panel, as when the
    // panel listens to its children. The panel has to work out from that component which row is
    // being edited.
    const juce::MouseEvent press = gui::MakeMouseEvent(point, {1.0f, 1.0f});
    mParams.mGestures.clear();
    panel.mouseDown(press);
    panel.mouseUp(press);
    // The expected pair names the minimum companion of row 2, the row whose point was pressed,
    // with the same source number in both entries.
    const std::string min = std::to_string(Id(Companion(0, 1, "Min")));
    EXPECT_EQ(mParams.mGestures, (std::vector<std::string> {"begin 11 " + min, "end 11 " + min}));
}

// The steps build on each other: except for the first, each starts from the selection the previous
// one left, so inserting or reordering clicks changes the later expectations.
TEST_F(MacroViews, ClicksSelectRowsAsSingleToggleAndRangeSelection)
{
    ASSERT_TRUE(Build());
    MapThree();
    MacroContentPanel& panel = Panel();
    // The button flag is combined with the key because a real press carries both. Modifiers passed
    // to Click replace its default entirely.
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    // A plain click on row 2 while rows 1 and 3 are selected keeps row 2 only, its destination the target.
    Select({true, false, true, false});
    Click(RowButton(2));
    EXPECT_EQ(Selection(), (std::vector<bool> {false, true, false, false}));
    // The anchor counts from 0, so row 2 is 1. It is the fixed end of a later Shift range.
    EXPECT_EQ(panel.GetAnchor(), 1);
    EXPECT_EQ(AssignTarget(), Id("Reso"));

    // A click on the only selected row deselects it and clears the target.
    Click(RowButton(2));
    EXPECT_EQ(Selection(), (std::vector<bool> {false, false, false, false}));
    EXPECT_EQ(AssignTarget(), kNoParamId);

    // Shift-click on row 4 with row 2 the anchor selects rows 2 to 4.
    Click(RowButton(2));
    // The plain click before this one selects row 2 again and makes it the anchor, so the range
    // runs from index 1 to index 3. Row 4 has no destination and is hidden, yet it is selected
    // with the rest.
    Click(RowButton(4), shift);
    EXPECT_EQ(Selection(), (std::vector<bool> {false, true, true, true}));
    // Ctrl-click adds and removes single rows.
    Click(RowButton(1), ctrl);
    EXPECT_EQ(Selection(), (std::vector<bool> {true, true, true, true}));
    Click(RowButton(3), ctrl);
    EXPECT_EQ(Selection(), (std::vector<bool> {true, true, false, true}));

    // Ctrl+A flips every row to the opposite of row 1.
    EXPECT_TRUE(gui::PressKey(panel, gui::MakeKey('a', juce::ModifierKeys::ctrlModifier, 'a')));
    EXPECT_EQ(Selection(), (std::vector<bool> {false, false, false, false}));
    EXPECT_TRUE(gui::PressKey(panel, gui::MakeKey('A', juce::ModifierKeys::ctrlModifier, 'A')));
    EXPECT_EQ(Selection(), (std::vector<bool> {true, true, true, true}));
    // A key the panel has no use for has to return false, so that JUCE can offer it to other
    // components.
    EXPECT_FALSE(gui::PressKey(panel, gui::MakeKey('b')));
}

TEST_F(MacroViews, DeleteKeyAndTheDeleteMenuUnmapTheSelectedRowsAsUndoSteps)
{
    ASSERT_TRUE(Build());
    MapThree();
    MacroContentPanel& panel = Panel();

    // Delete with nothing selected only refreshes.
    EXPECT_TRUE(gui::PressKey(panel, gui::MakeKey(juce::KeyPress::deleteKey)));
    EXPECT_EQ(Target(0), Id("Cutoff"));

    Select({true, false, true, false});
    // Counted after MapThree, whose assignments may have added steps of their own, so that just
    // the deletions are measured.
    const size_t steps = mHost.mUndo.mSteps.size();
    mHost.mModifiedMarks.clear();
    EXPECT_TRUE(gui::PressKey(panel, gui::MakeKey(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(Target(0), kNoParamId);
    EXPECT_EQ(Target(1), Id("Reso"));
    EXPECT_EQ(Target(2), kNoParamId);
    // Two rows give two undo steps, not one for the whole key press. That is why the single Undo
    // below brings back Drive, the row deleted last, and leaves Cutoff unmapped.
    EXPECT_EQ(mHost.mUndo.mSteps.size(), steps + 2);
    // Each deleted row marks the preset modified, so the edit is offered for saving.
    const FakeHost::Mark deleted {kNoParamId, 0, -1};
    EXPECT_EQ(mHost.mModifiedMarks, (std::vector<FakeHost::Mark> {deleted, deleted}));
    mHost.mUndo.Undo();
    EXPECT_EQ(Target(2), Id("Drive"));

    // Right-click "Delete" on an unselected row deletes only its mapping.
    MapThree();
    // MapThree has just mapped all three again, and the selection is set anew so that rows 1 and 3
    // are on and the clicked row 2 is not.
    Select({true, false, true, false});
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    Click(RowButton(2), right);
    ASSERT_EQ(mMenus.mMenus.size(), 1u);
    const auto items = Menu::ItemsOf(mMenus.mMenus.back().mMenu);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mText, "Delete");
    // The menu is opened for the clicked row button, which ties it to the row and not to the panel
    // as a whole.
    EXPECT_EQ(mMenus.mMenus.back().mTarget, &RowButton(2));
    {
        testkit::LogCapture log("gui info\n");
        // Answer 1 is the "Delete" item, while 0 stands for a menu closed without a choice. The
        // block keeps the log capture to this one answer.
        ASSERT_TRUE(mMenus.AnswerMenu(1));
        EXPECT_EQ(log.Containing("Right-Click - Delete Mapping 2").size(), 1u);
    }
    EXPECT_EQ(Target(0), Id("Cutoff"));
    EXPECT_EQ(Target(1), kNoParamId);
    EXPECT_EQ(Target(2), Id("Drive"));

    // On a selected row it deletes every selected row; a dismissed menu deletes nothing.
    Select({true, false, true, false});
    // Cleared so that the check after the dismissed menu sees marks from that menu alone.
    mHost.mModifiedMarks.clear();
    Click(RowButton(3), right);
    ASSERT_TRUE(mMenus.AnswerMenu(0));
    EXPECT_EQ(Target(2), Id("Drive"));
    EXPECT_TRUE(mHost.mModifiedMarks.empty());
    // The selection is set again so the second menu does not depend on what the first right-click
    // did to it.
    Select({true, false, true, false});
    Click(RowButton(3), right);
    ASSERT_TRUE(mMenus.AnswerMenu(1));
    EXPECT_EQ(Target(0), kNoParamId);
    EXPECT_EQ(Target(2), kNoParamId);
}

// Follows assign mode through three ways out: a destination arrives, the button is clicked again,
// or the panel is hidden.
TEST_F(MacroViews, TheAddDestinationButtonEntersAssignModeAndTheNextTouchedParameterIsAdded)
{
    ASSERT_TRUE(Build());
    MapThree();
    MacroContentPanel& panel = Panel();
    std::vector<int> opened;
    // The signal carries the slot of the panel, so the expected list holds 0, the slot the builder
    // was made for.
    Connect<void(int)>(panel, "OpenEditViewPanel", [&](int slot) { opened.push_back(slot); });
    JuceVelmoraLib::Button& add = *panel.GetAddDestinationButton();

    Click(add);
    EXPECT_EQ(opened, (std::vector<int> {0}));
    EXPECT_FLOAT_EQ(mParams.Float(kAssignMode), 1.0f);
    EXPECT_TRUE(mManager->IsMappingInProgress());
    // Stands in for the user touching a parameter. Destinations 0 to 2 are taken, so the new one
    // lands at index 3, which is row 4.
    mManager->AssignTargetToEditedMacro(Id("Switch"));
    EXPECT_EQ(Target(3), Id("Switch"));
    EXPECT_EQ(RowButton(4).GetText(), "Switch");
    EXPECT_FALSE(add.GetToggleState());
    EXPECT_FLOAT_EQ(mParams.Float(kAssignMode), 0.0f);

    // A second click while assigning leaves assign mode; so does hiding the panel.
    Click(add);
    // Checked first, since otherwise the next click could start the mode instead of leaving it and
    // the result would mean nothing.
    ASSERT_TRUE(mManager->IsMappingInProgress());
    Click(add);
    EXPECT_FALSE(mManager->IsMappingInProgress());
    Click(add);
    // Forces the button on so that the last check proves that hiding the panel turned it off.
    add.SetToggleState(true);
    panel.ShowingChanged(false);
    EXPECT_FALSE(mManager->IsMappingInProgress());
    EXPECT_FALSE(add.GetToggleState());
}

// Goes through four clicks on one selector: choose a destination, unmap it, enter assign mode,
// leave assign mode.
TEST_F(MacroViews, SelectorsOfferTheirDestinationsAndAssignThroughTheMenu)
{
    ASSERT_TRUE(Build(R"(<param-selector title="Hw" x="0" y="350" w="100" h="30" param="HwKnob"/>)"));
    ParamSelector& selector = Selector("Hw");
    ParamId target = kNoParamId;

    Click(selector);
    ASSERT_EQ(mMenus.mMenus.size(), 1u);
    const auto items = Menu::ItemsOf(mMenus.mMenus.back().mMenu);
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item.mText + (item.mTicked ? "*" : ""));
    // A star would mark a ticked item. None has one because nothing is mapped at first. Answer 2
    // below picks Reso, while "-" and "Assign" answer -1 and -2.
    EXPECT_EQ(texts, (std::vector<std::string> {"Main", "Cutoff", "Reso", "Part 1", "Part 2", "-", "Assign"}));
    ASSERT_TRUE(mMenus.AnswerMenu(2));
    EXPECT_EQ(selector.GetText(), "Reso");
    // The call returns whether a mapping exists and writes its destination to target, so both are
    // checked here. After "-" is chosen it returns false.
    ASSERT_TRUE(mManager->GetParamMappingEntry(Id("HwKnob"), target, 0));
    EXPECT_EQ(target, Id("Reso"));

    // The shown destination is ticked on the next opening; "-" unmaps and is ticked in turn.
    Click(selector);
    EXPECT_TRUE(Menu::ItemsOf(mMenus.mMenus.back().mMenu)[2].mTicked);
    ASSERT_TRUE(mMenus.AnswerMenu(-1));
    EXPECT_EQ(selector.GetText(), "-");
    EXPECT_FALSE(mManager->GetParamMappingEntry(Id("HwKnob"), target, 0));
    Click(selector);
    const auto again = Menu::ItemsOf(mMenus.mMenus.back().mMenu);
    // "-" comes second to last, directly before "Assign", so counting from the end does not depend
    // on the number of destinations.
    EXPECT_TRUE(again[again.size() - 2].mTicked);

    // "Assign" enters assign mode for the source.
    ASSERT_TRUE(mMenus.AnswerMenu(-2));
    EXPECT_TRUE(mManager->IsMappingInProgress());
    // A click while a single-mapping source is assigned only ends the mode.
    Click(selector);
    EXPECT_FALSE(mManager->IsMappingInProgress());
    // Three menus were opened by the first three clicks; the fourth click ended the mode and added
    // none.
    EXPECT_EQ(mMenus.mMenus.size(), 3u);
}

TEST_F(MacroViews, AMacroSelectorOpensThePanelAndAPopupLessSelectorOnlyLogs)
{
    ASSERT_TRUE(Build(R"(<param-selector title="M2" x="0" y="350" w="100" h="30" param="__Macro2"/>)"
                      R"(<param-selector title="Quiet" x="100" y="350" w="100" h="30" param="HwKnob" show-popup="0"/>)"
                      R"(<param-selector title="Lost" x="200" y="350" w="100" h="30" param="Cutoff"/>)"));
    int opened = 0;
    // The signal belongs to the content panel and not to the selector that is clicked, so the test
    // covers the path from one to the other.
    Connect<void()>(Panel(), "OpenMacroPanel", [&] { ++opened; });
    Click(Selector("M2"));
    EXPECT_EQ(opened, 1);
    // Edited macros count from 0, so __Macro2 is 1.
    EXPECT_EQ(mManager->GetEditedMacro(), 1);
    EXPECT_TRUE(mMenus.mMenus.empty());

    {
        testkit::LogCapture log("gui notice\n");
        // Uses the same parameter as the selector that offers a menu in the previous test. The
        // difference is show-popup="0".
        Click(Selector("Quiet"));
        EXPECT_EQ(log.Containing("[param selector] do not show popup").size(), 1u);
    }
    // A parameter that is no source gets no choices: no menu at all.
    Click(Selector("Lost"));
    EXPECT_TRUE(mMenus.mMenus.empty());
}

TEST_F(MacroViews, TheArrowTakesTheRightOfTheSelectorOnlyWithAnOpaqueColour)
{
    // Both selectors have the same bounds, which does no harm since they are measured and painted
    // one at a time. They differ in arrow-color alone.
    ASSERT_TRUE(
        Build(R"(<param-selector title="Arrow" x="0" y="330" w="200" h="60" param="HwKnob" arrow-color="FFFF0000"/>)"
              R"(<param-selector title="Plain" x="0" y="330" w="200" h="60" param="HwKnob"/>)"));
    ParamSelector& arrow = Selector("Arrow");
    ParamSelector& plain = Selector("Plain");
    // The layout is run by hand, before the arrow and the text bounds are read.
    arrow.LayoutChildren();
    plain.LayoutChildren();
    EXPECT_TRUE(plain.GetArrow().isEmpty());
    // W 200, H 60: A = -2, B = 8, C = 198, top = 25; the corners (182, 25), (198, 25), (190, 35).
    const juce::Rectangle<float> box = arrow.GetArrow().getBounds();
    // From the corners, the width is 198 - 182 = 16 and the height 35 - 25 = 10. The text below
    // gets 180 of the 200 pixels, which leaves the strip on the right to the arrow.
    EXPECT_EQ(box, juce::Rectangle<float>(182.0f, 25.0f, 16.0f, 10.0f));
    EXPECT_FLOAT_EQ(arrow.TextElement().GetBounds().getWidth(), 180.0f);

    const juce::Image image = gui::PaintComponent(arrow);
    // At y 27 the triangle is a fifth of the way to its tip, so it still reaches about 6.4 pixels
    // to either side of x 190. The probe is well inside and does not hit a blended edge, while x
    // 100 is far outside.
    EXPECT_EQ(image.getPixelAt(190, 27), juce::Colour(0xFFFF0000u));
    EXPECT_NE(image.getPixelAt(100, 27), juce::Colour(0xFFFF0000u));
    // Without a destination shown the arrow is not drawn.
    arrow.SetDefined(false);
    EXPECT_NE(gui::PaintComponent(arrow).getPixelAt(190, 27), juce::Colour(0xFFFF0000u));
}

TEST_F(MacroViews, ASelectorNeedsThePluginsViewAsRoot)
{
    testkit::LogCapture log("gui error\nparameters error\n");
    // A plain SmartComponent takes the place of mRoot; parameters, manager and presets are those
    // of the fixture. It is declared before the builder that points to it and so outlives it.
    JuceVelmoraLib::DeclarativeUI::SmartComponent plainRoot {"View Component"};
    JucedUIBuilder builder(&mParams, mManager.get(), &mPresets, nullptr, &plainRoot, 0, [] { return kInstrument; });
    mFolder.Write("main_gui.xml", R"(<gui><components>)"
                                  R"(<param-selector title="S" x="0" y="0" w="10" h="10" param="HwKnob"/>)"
                                  R"(</components></gui>)");
    // The result is not checked here; the missing child and the builder's error text tell whether
    // the selector was refused.
    builder.BuildUI(mFolder.Main(), "", "", false, nullptr);
    EXPECT_EQ(plainRoot.FindChild("S", true), nullptr);
    EXPECT_NE(builder.GetLastError().find("[ParamSelector] RootComponent should be a JucedViewComp"), std::string::npos)
        << builder.GetLastError();
}

TEST_F(MacroViews, InATwoPartMultiADestinationOfPartTwoCarriesItsPrefix)
{
    // Adds the parameters for two parts before the build, so that the id of the second part's
    // Cutoff exists when it is mapped.
    AddParameters(mParams, kInstrument, kMacros, 2);
    ASSERT_TRUE(Build());
    const ParamId partTwoCutoff = MakeParamId(2, EnsureInstrument()["Cutoff"], false);
    mManager->AssignMacroDestination(Id(MacroName(0)), partTwoCutoff, 0);
    mManager->AssignMacroDestination(Id(MacroName(0)), Id("Reso"), 1);
    // The host has no preset yet, so the name is shown without a prefix although the destination
    // already lies in part two.
    EXPECT_EQ(RowButton(1).GetText(), "Cutoff");

    mHost.mHasPreset = true;
    mHost.mPreset.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    mHost.mPreset.mId.mInstrumentId = 1;
    mHost.mPreset.mId.mInstrumentPart1 = kInstrument;
    mHost.mPreset.mId.mInstrumentPart2 = kInstrument;
    // The preset fields are written directly and notify nobody, so the panel has to be refreshed
    // by hand. Cutoff then becomes "P2 Cutoff", while Reso, in slot 0, keeps its bare name.
    Panel().Refresh();
    EXPECT_EQ(RowButton(1).GetText(), "P2 Cutoff");
    EXPECT_EQ(RowButton(2).GetText(), "Reso");
}
