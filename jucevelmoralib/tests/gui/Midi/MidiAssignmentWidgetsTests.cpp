// The MIDI learn widgets built from GUI fragments over a real configuration manager and driven through a
// scripted dialog runner: the assignment list shows, learns, re-binds and deletes assignments and its row
// widgets move them and edit their ranges; the toolbar menu saves, imports, exports and switches
// configurations; the learn overlay of a bound widget shows its frame and colours.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"
#include "jucevelmoralib/src/widgets/midi/VelmoraToolbarMidiConfig.h"

#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using JuceVelmoraLib::MidiAssignable;
using JuceVelmoraLib::MidiAssignmentConfig;
using JuceVelmoraLib::MidiAssignmentResultList;
using JuceVelmoraLib::MidiAssignmentRow;
using JuceVelmoraLib::MidiConfigId;
using JuceVelmoraLib::MidiConfigManager;
using JuceVelmoraLib::VelmoraToolbarMidiConfig;
using testkit::gui::ScriptedModalRunner;
namespace gui = testkit::gui;

namespace
{
// The plug-in as the manager sees it: the learn selection and the notifications go straight back to the
// manager's listeners, as the controller sends them.
class LearnHost : public JuceVelmoraLib::IMidiAssignmentManager
{
public:
    explicit LearnHost(MidiConfigManager& manager) : mManager(manager) {}
    bool IsAfterTouchController(int32_t controller) override { return controller == 128; }
    bool IsPitchBendController(int32_t controller) override { return controller == 129; }
    bool CheckMidiAssignmentSizes(int32_t, int32_t) override { return true; }
    bool IsMidiAssignmentSuspended() override { return false; }
    bool IsMidiAssignModeOn() override { return mLearnMode; }
    void SetMidiAssignMode(bool on) override
    {
        ++mModeCalls;
        mLearnMode = on;
        if (mOnModeChanged)
            mOnModeChanged(on);
    }
    int32_t GetCurrentParamIdSelectedForMidiCCAssignment() override { return mSelected; }
    void SetCurrentParamIdSelectedForMidiCCAssignment(int32_t paramId, bool flag) override
    {
        mSelected = paramId;
        mManager.NotifySelectionChanged(paramId, flag);
    }
    int32_t GetMidiAssignParamId() override { return -1; }
    int32_t GetMidiAssignmentChangedParamId() override { return kRecordParam; }
    std::string GetParamName(int32_t paramId) override { return "P" + std::to_string(paramId); }
    void OnMidiAssignmentsReloaded() override { mManager.NotifyReloaded(); }
    void OnMidiParamAssignmentChanged(const std::array<int32_t, 6>& values) override
    {
        mManager.NotifyAssignmentChanged(values);
    }

    static constexpr int32_t kRecordParam = 900;
    MidiConfigManager& mManager;
    bool mLearnMode = true;
    int32_t mSelected = -1;
    int mModeCalls = 0;
    // What the plug-in's GUI does when the mode changes (opens or closes a panel).
    std::function<void(bool)> mOnModeChanged;
};

constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" font="" fontsize-title="12" )"
    R"(fontsize="12" scrollbar-width="5" row-height="20" bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" )"
    R"(text-hover-color="0xFFFFFFFF" text-active-color="0xFFFFFF00" text-color-grey="0xFF808080" )"
    R"(slider-margin="2" slider-empty-color="0xFF000000" slider-fill-color="0xFF00FF00" )"
    R"(slider-border-color="0xFFFFFFFF" slider-text-color="0xFFFFFFFF" slider-background-transparency="0.5" )"
    R"(slider-border-thickness="1")";

struct MidiWidgets
{
    MidiWidgets()
    {
        mFolder.Write("resources/plugin.prefmidi.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>"
                                                       "<midiconfig name=\"Generic\" factory=\"1\"/></rootnode>\n");
        mManager.SetAssignmentHost(&mHost);
        mManager.LoadAllMIDIConfigs(true);
        mManager.SetReady(true);
        mManager.SelectConfigForController("");
        for (int32_t id : {1, 2, 3, 4})
            ui.AddParameter("p" + std::to_string(id), id, 0.0f).unit = "Hz";
        ui.mGui.mBuilder.GetContext().mMidiConfigManager = &mManager;
        // The editor's view, shown as a host shows it.
        ui.mGui.mRoot.setVisible(true);
    }

    bool BuildList(const std::string& extra = {})
    {
        return ui.Build(R"(<button title="Midi Assign From List" x="0" y="0" w="20" h="10"/>)"
                        R"(<midiassignmentresultlist title="list" x="0" y="20" w="300" h="200" )" +
                        std::string(kListStyle) + " " + extra + "/>");
    }
    MidiAssignmentResultList& List() { return *ui.Find<MidiAssignmentResultList>("list"); }
    // Parameters 1, 2 and 3 on controllers 7, 8 and 9 of channel 0, then the list.
    bool BuildListOfThree()
    {
        for (int32_t param : {1, 2, 3})
            Assign(param, 6 + param, 0);
        return BuildList();
    }
    void Assign(int32_t param, int32_t cc, int32_t channel) { mManager.SetMIDICCAssigned(param, cc, channel, 0, true); }
    // The rows as "channel/cc/parameter".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (const MidiAssignmentRow& row : List().Rows())
            rows.push_back(std::to_string(row.mChannel) + "/" + std::to_string(row.mCC) + "/" +
                           std::to_string(row.mParamId));
        return rows;
    }
    void Settle() { List().timerCallback(MidiAssignmentResultList::kRowUpdateTimer); }
    std::vector<std::string> MenuTexts(size_t menu)
    {
        std::vector<std::string> texts;
        for (const auto& item : ScriptedModalRunner::ItemsOf(mRunner.mMenus.at(menu).mMenu))
            texts.push_back(item.mText + (item.mEnabled ? "" : " [off]") + (item.mTicked ? " [x]" : ""));
        return texts;
    }

    testkit::TempDir mFolder;
    MidiConfigManager mManager {(mFolder.Path() / "resources").string(), (mFolder.Path() / "resources/tmp").string()};
    LearnHost mHost {mManager};
    ScriptedModalRunner mRunner;
    gui::WidgetFromXml ui {400, 300};
};
} // namespace

TEST(MidiAssignmentList, ShowsLearnsAndDeletesAssignments)
{
    MidiWidgets w;
    w.Assign(3, 20, 1);
    w.Assign(1, 7, 0);
    ASSERT_TRUE(w.BuildList()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    // Ordered by channel, then CC; the cells as the list shows them.
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/7/1", "1/20/3"}));
    EXPECT_EQ(list.GetText(0, 0), "1");
    EXPECT_EQ(list.GetText(0, 1), "");
    EXPECT_EQ(list.GetText(0, 2), "p1 display");
    EXPECT_EQ(list.GetText(1, 0), "2");
    EXPECT_THROW(list.Rows()[0].Text(5), std::exception);
    ASSERT_NE(list.Rows()[0].mCCSelector, nullptr);
    EXPECT_EQ(list.Rows()[0].mCCSelector->mLastText, "7");
    EXPECT_EQ(list.Rows()[0].mMinSlider->getParentComponent(), &list);
    EXPECT_FALSE(list.isTimerRunning(MidiAssignmentResultList::kRowUpdateTimer)) << "an idle list ticks";

    // Selecting a parameter for learning shows a placeholder row, which a learned CC fills in.
    w.mHost.SetCurrentParamIdSelectedForMidiCCAssignment(2, false);
    ASSERT_EQ(w.Rows().back(), "-1/-1/2");
    EXPECT_EQ(list.GetText(2, 0), "-");
    EXPECT_EQ(list.GetText(2, 1), "-");
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int32_t> {2});
    w.Assign(2, 30, 4);
    EXPECT_TRUE(list.HasPendingRowUpdate());
    EXPECT_TRUE(list.isTimerRunning(MidiAssignmentResultList::kRowUpdateTimer));
    w.Settle();
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/7/1", "1/20/3", "4/30/2"}));
    EXPECT_FALSE(list.isTimerRunning(MidiAssignmentResultList::kRowUpdateTimer));
    ASSERT_NE(list.Rows()[2].mMaxSlider, nullptr);

    // Another parameter learnt on a new slot gets a row of its own.
    w.Assign(4, 40, 2);
    EXPECT_EQ(w.Rows().back(), "2/40/4");

    // Delete takes the selected rows, the last position first.
    list.SetSelectedRows({1, 3}, false);
    EXPECT_TRUE(gui::PressKey(list, gui::MakeKey(juce::KeyPress::deleteKey)));
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/7/1", "4/30/2"}));
    EXPECT_FALSE(w.mManager.GetCurrentMidiConfig(false).IsAssigned(20, 1));
    EXPECT_FALSE(w.mManager.GetCurrentMidiConfig(false).IsAssigned(40, 2));
    EXPECT_TRUE(list.GetSelectedRows().empty());

    // Ctrl+A selects everything, and again nothing.
    EXPECT_TRUE(gui::PressKey(list, gui::MakeKey('a', juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(list.GetSelectedRows().size(), 2u);
    EXPECT_TRUE(gui::PressKey(list, gui::MakeKey('a', juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE(list.GetSelectedRows().empty());

    // An assignment removed elsewhere leaves its row, marked, until the list is rebuilt.
    w.mManager.SetMIDICCAssigned(1, -1, 0, 0, true);
    EXPECT_EQ(w.Rows().front(), "-1/-1/1");
    EXPECT_TRUE(list.Rows().front().mLostAssignment);
    EXPECT_EQ(list.Rows().front().mMinSlider, nullptr);
    list.RebuildRows();
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"4/30/2"}));

    // Hidden, the list ends learning and drops the rows without a CC.
    w.mHost.SetCurrentParamIdSelectedForMidiCCAssignment(3, false);
    list.setVisible(false);
    EXPECT_FALSE(w.mHost.mLearnMode);
    EXPECT_EQ(w.mHost.mSelected, -1);
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"4/30/2"}));
}

// The list inside a panel inside a page, the panel opened and closed with the learn mode as the product's GUI
// does: hiding the list, its panel or the page ends learning once; showing it again starts nothing.
namespace
{
// The bindings it made that are still alive, per parameter, and the view each was made for.
class LiveBindings : public testkit::gui::FakeParameterControllerGenerator
{
public:
    class Controller : public testkit::gui::FakeParameterController
    {
    public:
        Controller(int32_t id, testkit::gui::FakeParameter* parameter, std::vector<std::string>* journal,
                   std::map<int32_t, int>& live)
            : FakeParameterController(id, parameter, journal), mLive(live)
        {
            ++mLive[id];
        }
        ~Controller() override { --mLive[mId]; }
        std::map<int32_t, int>& mLive;
    };

    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(int32_t id, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override
    {
        mViews[id] = view;
        return std::make_unique<Controller>(id, &mParameters[id], &mJournal, mLive);
    }

    std::map<int32_t, int> mLive;
    std::map<int32_t, JuceVelmoraLib::DeclarativeUI::IViewControlled*> mViews;
};
} // namespace

TEST(MidiAssignmentList, IsBoundToTheAssignmentRecordParameterWhileItLives)
{
    LiveBindings bindings;
    {
        MidiWidgets w;
        w.ui.mGui.mBuilder.GetContext().mParamControllerGenerator = &bindings;
        w.Assign(1, 7, 0);
        ASSERT_TRUE(w.BuildList()) << w.ui.Error();
        MidiAssignmentResultList& list = w.List();
        EXPECT_EQ(bindings.mLive[LearnHost::kRecordParam], 1);
        EXPECT_EQ(bindings.mViews[LearnHost::kRecordParam],
                  static_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(&list));
        EXPECT_EQ(list.GetParamIdFromIdx(0), LearnHost::kRecordParam);
        // A new record leaves the rows, which follow the manager, as they are.
        list.UpdateViewFromModel(LearnHost::kRecordParam);
        EXPECT_EQ(w.Rows(), std::vector<std::string> {"0/7/1"});
    }
    EXPECT_EQ(bindings.mLive[LearnHost::kRecordParam], 0);
}

TEST(MidiAssignmentList, LearningEndsWhenTheListOrAComponentAroundItIsHidden)
{
    for (const char* hidden : {"list", "panel", "page"})
    {
        SCOPED_TRACE(hidden);
        MidiWidgets w;
        w.mHost.mLearnMode = false;
        ASSERT_TRUE(w.ui.Build(std::string(R"(<button title="Midi Assign From List" x="0" y="0" w="20" h="10"/>)"
                                           R"(<smartcomponent title="page" x="0" y="20" w="300" h="220">)"
                                           R"(<smartcomponent title="panel" x="0" y="0" w="300" h="200" hide="1">)"
                                           R"(<midiassignmentresultlist title="list" x="0" y="0" w="300" h="200" )") +
                               kListStyle + "/></smartcomponent></smartcomponent>"))
            << w.ui.Error();
        auto* panel = w.ui.Find("panel");
        ASSERT_NE(panel, nullptr);
        w.mHost.mOnModeChanged = [panel](bool on) { panel->setVisible(on); };
        EXPECT_EQ(w.mHost.mModeCalls, 0);

        // Turned on, the mode opens the panel around the list, and stays on.
        w.mHost.SetMidiAssignMode(true);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(w.mHost.mLearnMode);
        w.mHost.SetCurrentParamIdSelectedForMidiCCAssignment(2, false);
        ASSERT_EQ(w.Rows(), std::vector<std::string> {"-1/-1/2"});

        // Hidden: the mode ends (which closes the panel again without coming back), the parameter is
        // forgotten and the placeholder row goes.
        const int calls = w.mHost.mModeCalls;
        w.ui.Find(hidden)->setVisible(false);
        EXPECT_FALSE(w.mHost.mLearnMode);
        EXPECT_EQ(w.mHost.mModeCalls, calls + 1);
        EXPECT_EQ(w.mHost.mSelected, -1);
        EXPECT_TRUE(w.Rows().empty());
        EXPECT_TRUE(w.List().GetSelectedRows().empty());

        // Shown again, nothing starts; hidden again with the mode off, the mode is not touched.
        w.ui.Find(hidden)->setVisible(true);
        panel->setVisible(true);
        EXPECT_FALSE(w.mHost.mLearnMode);
        w.ui.Find(hidden)->setVisible(false);
        EXPECT_EQ(w.mHost.mModeCalls, calls + 1);
        w.mHost.mOnModeChanged = nullptr;
    }
}

// In controller-edit mode hiding leaves the learn state and the rows alone.
TEST(MidiAssignmentList, HidingTheControllerSideListKeepsLearning)
{
    MidiWidgets w;
    ASSERT_TRUE(w.ui.Build(std::string(R"(<button title="Midi Assign From List" x="0" y="0" w="20" h="10"/>)"
                                       R"(<smartcomponent title="panel" x="0" y="20" w="300" h="200">)"
                                       R"(<midiassignmentresultlist title="list" x="0" y="0" w="300" h="200" )") +
                           kListStyle + R"( controller-edit-mode="1"/></smartcomponent>)"))
        << w.ui.Error();
    w.mHost.SetCurrentParamIdSelectedForMidiCCAssignment(2, true);
    ASSERT_EQ(w.Rows(), std::vector<std::string> {"-1/-1/2"});
    w.ui.Find("panel")->setVisible(false);
    EXPECT_TRUE(w.mHost.mLearnMode);
    EXPECT_EQ(w.mHost.mModeCalls, 0);
    EXPECT_EQ(w.mHost.mSelected, 2);
    EXPECT_EQ(w.Rows().size(), 1u);
}

TEST(MidiAssignmentList, TheRowMenuSetsRelativeDeletesAndRebindsFindingItsRowAgain)
{
    MidiWidgets w;
    w.Assign(1, 7, 0);
    w.Assign(2, 8, 0);
    ASSERT_TRUE(w.BuildList()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    list.SetParamList([] { return std::vector<int32_t> {1, 2, 3, 4}; });
    list.SetSelectedRows({0, 1}, false);
    list.OnRowClicked(2, 0, 5, {});
    ASSERT_EQ(w.mRunner.mMenus.size(), 1u);
    // Two rows selected: no "Change Parameter"; both become relative.
    EXPECT_EQ(w.MenuTexts(0), (std::vector<std::string> {"Absolute [x]", "Relative", "Delete"}));
    ASSERT_TRUE(w.mRunner.AnswerMenu(2));
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsRelative(7, 0));
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsRelative(8, 0));

    // One row: re-bind it to another parameter; the answer finds the row by its parameter even though a row
    // above it went in the meantime.
    list.SetSelectedRows({1}, false);
    list.OnRowClicked(2, 1, 5, {});
    EXPECT_EQ(w.MenuTexts(1).back(), "Change Parameter");
    EXPECT_EQ(w.MenuTexts(1)[1], "Relative [x]");
    ASSERT_TRUE(w.mRunner.AnswerMenu(4));
    ASSERT_EQ(w.mRunner.mMenus.size(), 3u);
    EXPECT_EQ(w.MenuTexts(2),
              (std::vector<std::string> {"p1 p1 display", "p2 p2 display", "p3 p3 display", "p4 p4 display"}));
    w.mManager.SetMIDICCAssigned(1, -1, 0, 0, true);
    list.RebuildRows();
    ASSERT_TRUE(w.mRunner.AnswerMenu(4));
    w.Settle();
    EXPECT_EQ(w.mManager.GetCurrentMidiConfig(false).GetAssignedParamId(8, 0), 4);
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/8/4"}));

    // "Delete" from the menu.
    list.SetSelectedRows({0}, false);
    list.OnRowClicked(2, 0, 5, {});
    ASSERT_TRUE(w.mRunner.AnswerMenu(3));
    EXPECT_TRUE(w.Rows().empty());
    EXPECT_FALSE(w.mManager.GetCurrentMidiConfig(false).IsAssigned(8, 0));

    // "Midi Assign From List" picks the parameter to learn.
    auto* assign = w.ui.Find<JuceVelmoraLib::Button>("Midi Assign From List");
    ASSERT_NE(assign, nullptr);
    list.onSmartComponentClicked(assign, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, assign, assign, juce::Time(),
                                                          {}, juce::Time(), 1, false));
    ASSERT_TRUE(w.mRunner.AnswerMenu(3));
    EXPECT_EQ(w.mHost.mSelected, 3);
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"-1/-1/3"}));
}

// The button that opens the parameter menu loses its hover look when the menu closes, chosen or dismissed.
TEST(MidiAssignmentList, TheAssignFromListButtonLeavesHoverWhenItsMenuCloses)
{
    struct ExitCounter : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        ExitCounter() : ISmartComponentListener("exits") {}
        void onMouseExit(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override { ++mExits; }
        int mExits = 0;
    };
    MidiWidgets w;
    ASSERT_TRUE(w.BuildList()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    list.SetParamList([] { return std::vector<int32_t> {1, 2}; });
    auto* assign = w.ui.Find<JuceVelmoraLib::Button>("Midi Assign From List");
    ASSERT_NE(assign, nullptr);
    ExitCounter exits;
    assign->AddListener(&exits);
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, assign, assign, juce::Time(), {}, juce::Time(), 1, false);
    struct Case
    {
        int answer;
        int32_t selected;
    };
    for (const Case& c : {Case {0, -1}, Case {2, 2}})
    {
        SCOPED_TRACE(c.answer);
        const int before = exits.mExits;
        list.onSmartComponentClicked(assign, click);
        EXPECT_EQ(exits.mExits, before);
        ASSERT_TRUE(w.mRunner.AnswerMenu(c.answer));
        EXPECT_EQ(exits.mExits, before + 1);
        EXPECT_EQ(w.mHost.mSelected, c.selected);
    }
    assign->RemoveListener(&exits);
}

// A full row's sliders write their values centred left; the CC box takes the list's own text colour.
TEST(MidiAssignmentList, RowWidgetsTakeTheListsLook)
{
    MidiWidgets w;
    w.Assign(1, 7, 0);
    ASSERT_TRUE(w.BuildList(R"(text-color="0xFF112233")")) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    ASSERT_EQ(list.Rows().size(), 1u);
    const MidiAssignmentRow& row = list.Rows()[0];
    EXPECT_EQ(row.mMinSlider->TextElement().GetJustification(), juce::Justification::centredLeft);
    EXPECT_EQ(row.mMaxSlider->TextElement().GetJustification(), juce::Justification::centredLeft);
    EXPECT_EQ(row.mMinSlider->GetTextColour(), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(row.mCCSelector->GetTextColour(), juce::Colour(0xFF112233u));
    EXPECT_EQ(list.GetTextColour(), juce::Colour(0xFF112233u));
}

TEST(MidiAssignmentList, ARightClickOnASelectedRowKeepsTheSelectionForItsMenu)
{
    MidiWidgets w;
    ASSERT_TRUE(w.BuildListOfThree()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const auto rowCentre = [&list](int row) {
        return juce::Point<float>(150.0f, static_cast<float>(list.GetRowY(row) + list.RowHeight() / 2));
    };
    list.SetSelectedRows({0, 1}, false);
    gui::Click(list, rowCentre(1), right);
    ASSERT_EQ(w.mRunner.mMenus.size(), 1u);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int32_t> {0, 1}));
    EXPECT_EQ(w.MenuTexts(0), (std::vector<std::string> {"Absolute [x]", "Relative", "Delete"}));
    ASSERT_TRUE(w.mRunner.AnswerMenu(2));
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsRelative(7, 0));
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsRelative(8, 0));
    EXPECT_FALSE(w.mManager.GetCurrentMidiConfig(false).IsRelative(9, 0));

    // A right click on a row outside the selection selects that row alone.
    gui::Click(list, rowCentre(2), right);
    ASSERT_EQ(w.mRunner.mMenus.size(), 2u);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int32_t> {2});
    EXPECT_EQ(w.MenuTexts(1).back(), "Change Parameter");
}

TEST(MidiAssignmentList, ADeferredRowUpdateFindsItsRowAfterRowsAboveWent)
{
    MidiWidgets w;
    ASSERT_TRUE(w.BuildListOfThree()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    // The third parameter moves; its row is rebuilt at the next tick, after the first row was deleted.
    w.Assign(3, 20, 0);
    ASSERT_TRUE(list.HasPendingRowUpdate());
    list.SetSelectedRows({0}, false);
    list.DeleteSelectedAssignments();
    w.Settle();
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/8/2", "0/20/3"}));
    ASSERT_NE(list.Rows()[1].mMinSlider, nullptr);
}

TEST(MidiAssignmentList, RowWidgetsMoveAssignmentsAndEditTheirRanges)
{
    MidiWidgets w;
    w.Assign(1, 7, 0);
    w.Assign(2, 9, 0);
    // The second parameter runs 0..200 shown with one decimal; the first has no precision of its own.
    w.ui.Parameter(2).mapper = MappingTools::PotardMapper(0.0f, 200.0f);
    w.ui.Parameter(2).mapper.SetMinDecimals(1);
    ASSERT_TRUE(w.BuildList()) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    const MidiAssignmentConfig& config = w.mManager.GetCurrentMidiConfig(false);

    // The minimum slider stores 0.5 as 64/127; the maximum keeps its value.
    list.Rows()[0].mMinSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(config.GetMin(7, 0), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(config.GetMax(7, 0), 1.0f);
    // Texts in the mapping's precision: chosen from the magnitude without one, else as the mapping says.
    EXPECT_EQ(list.Rows()[0].mMinSlider->ValueText(), "0.504 Hz");
    EXPECT_EQ(list.Rows()[1].mMaxSlider->ValueText(), "200.0 Hz");
    list.Rows()[1].mMinSlider->SetValue(0.25f);
    EXPECT_EQ(list.Rows()[1].mMinSlider->ValueText(), "50.4 Hz");
    // A change of less than 0.01 from elsewhere leaves the slider's value.
    w.mManager.SetMIDICCMinMax(0.5f + 0.005f, 1.0f, 7, 0, false);
    EXPECT_FLOAT_EQ(list.Rows()[0].mMinSlider->GetValue(), 64.0f / 127.0f);
    w.mManager.SetMIDICCMinMax(0.25f, 0.75f, 7, 0, false);
    EXPECT_NEAR(list.Rows()[0].mMinSlider->GetValue(), 0.25f, 0.005f);

    // The CC box: a number above 127 commits 127, the same CC changes nothing, text commits 0.
    struct Case
    {
        const char* typed;
        int32_t cc;
    };
    for (const Case& c : {Case {"200", 127}, Case {"127", 127}, Case {"abc", 0}})
    {
        SCOPED_TRACE(c.typed);
        JuceVelmoraLib::MidiAssignementCC* box = nullptr;
        for (const MidiAssignmentRow& row : list.Rows())
            if (row.mParamId == 1 && row.mCCSelector != nullptr)
                box = row.mCCSelector.get();
        ASSERT_NE(box, nullptr);
        box->GetEditor().setText(c.typed, false);
        box->textEditorReturnKeyPressed(box->GetEditor());
        w.Settle();
        EXPECT_EQ(config.GetAssignedParamId(c.cc, 0), 1);
        // The range went with it.
        EXPECT_NEAR(config.GetMin(c.cc, 0), 0.25f, 0.005f);
    }
    EXPECT_EQ(JuceVelmoraLib::MidiAssignementCC::ParseCC(""), 0);

    // The channel menu: channel 16 moves the assignment onto a slot another parameter held, which loses it.
    w.Assign(2, 0, 15);
    JuceVelmoraLib::MidiAssignementChannel* channel = nullptr;
    for (const MidiAssignmentRow& row : list.Rows())
        if (row.mParamId == 1)
            channel = row.mChannelSelector.get();
    ASSERT_NE(channel, nullptr);
    gui::MouseDown(*channel, {2.0f, 2.0f});
    ASSERT_FALSE(w.mRunner.mMenus.empty());
    EXPECT_EQ(ScriptedModalRunner::ItemsOf(w.mRunner.mMenus.back().mMenu).size(), 16u);
    ASSERT_TRUE(w.mRunner.AnswerMenu(16));
    w.Settle();
    EXPECT_EQ(config.GetAssignedParamId(0, 15), 1);
    EXPECT_FALSE(config.IsAssigned(0, 0));
    EXPECT_TRUE(config.GetControllersForParam(2, false).empty());
    EXPECT_NEAR(config.GetMin(0, 15), 0.25f, 0.005f);
    // The row of the parameter that lost its slot stays, marked, until the list is rebuilt.
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"15/0/1", "-1/-1/2"}));
}

TEST(MidiAssignmentList, ControllerEditModeListsOnlyEditableSlotsAndDeletesNothing)
{
    MidiWidgets w;
    const std::string controllers = (w.mFolder.Path() / "resources/controllers.prefmidi.xml").string();
    std::ofstream(controllers) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>"
                                  "<defaultmidiconfig name=\"Pad\"/><midiconfig name=\"Pad\" factory=\"1\">"
                                  "<assignment controller=\"5\" paramid=\"1\" channel=\"0\" editable=\"1\"/>"
                                  "<assignment controller=\"6\" paramid=\"2\" channel=\"0\"/>"
                                  "</midiconfig></rootnode>\n";
    ASSERT_TRUE(w.mManager.LoadFallbackMIDIConfigs(controllers, {}, false));
    ASSERT_TRUE(w.BuildList(R"(controller-edit-mode="1")")) << w.ui.Error();
    MidiAssignmentResultList& list = w.List();
    EXPECT_TRUE(list.IsControllerEditMode());
    EXPECT_EQ(w.Rows(), (std::vector<std::string> {"0/5/1"}));
    EXPECT_FALSE(list.Rows()[0].mChannelSelector->isEnabled());
    EXPECT_FALSE(list.Rows()[0].mCCSelector->IsEditable());
    list.SetSelectedRows({0}, false);
    // The key is taken and nothing goes; the menu's "Delete" is off.
    EXPECT_TRUE(gui::PressKey(list, gui::MakeKey(juce::KeyPress::deleteKey)));
    EXPECT_EQ(w.Rows().size(), 1u);
    list.OnRowClicked(2, 0, 5, {});
    EXPECT_EQ(w.MenuTexts(0)[2], "Delete [off]");
    // The sliders write into the controller side.
    list.Rows()[0].mMaxSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(w.mManager.GetCurrentMidiConfig(true).GetMax(5, 0), 64.0f / 127.0f);

    // A row the controller side gains shows that side's range, not the plug-in side's at the same controller.
    w.Assign(3, 6, 0);
    w.mManager.SetMIDICCMinMax(0.25f, 0.75f, 6, 0, false);
    const MidiAssignmentConfig& controllerSide = w.mManager.GetCurrentMidiConfig(true);
    ASSERT_NE(controllerSide.GetMin(6, 0), 0.25f);
    w.mManager.NotifyMIDICCAssignmentChanged(2, 6, 0, 0.0f, 1.0f, true);
    ASSERT_EQ(w.Rows(), (std::vector<std::string> {"0/5/1", "0/6/2"}));
    EXPECT_FLOAT_EQ(list.Rows()[1].mMin, controllerSide.GetMin(6, 0));
    EXPECT_FLOAT_EQ(list.Rows()[1].mMax, controllerSide.GetMax(6, 0));
}

// ---------------------------------------------------------------------------------------------------------
// The toolbar
namespace
{
const std::string kToolbar = R"(<toolbar_midiconfig title="toolbar" x="0" y="0" w="200" h="20" extension="prefmidi.xml">
  <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="20" h="20"/>
  <smartcomponent title="Toolbar_MidiConfig_ConfigName" x="20" y="0" w="180" h="20"/>
</toolbar_midiconfig>
<smartcomponent title="MidiSavePopup" x="0" y="30" w="200" h="100" visible="0">
  <smartcomponent title="MidiConfig_Save Title" x="0" y="0" w="200" h="20" text="Save"/>
  <smartcomponent title="Save MidiConfig Name Label" x="0" y="20" w="200" h="20" text=""/>
  <textbox title="Save MidiConfig Name Editor" x="0" y="40" w="200" h="20" editable="1"/>
  <button title="MidiConfig Save Buttons Ok" x="0" y="70" w="50" h="20"/>
  <button title="MidiConfig Save Buttons Cancel" x="60" y="70" w="50" h="20"/>
  <button title="MidiConfig Save Buttons Discard" x="120" y="70" w="50" h="20"/>
</smartcomponent>)";

struct ToolbarWidgets : MidiWidgets
{
    bool Build() { return ui.Build(kToolbar + testfixtures::MessagePopupElement()); }
    VelmoraToolbarMidiConfig& Toolbar() { return *ui.Find<VelmoraToolbarMidiConfig>("toolbar"); }
    std::string Name() { return Toolbar().GetNameDisplay()->GetText(); }
    JuceVelmoraLib::TextBox& Editor() { return *ui.Find<JuceVelmoraLib::TextBox>("Save MidiConfig Name Editor"); }
    void Click(const std::string& button)
    {
        auto* found = ui.Find<JuceVelmoraLib::Button>(button);
        ASSERT_NE(found, nullptr) << button;
        Toolbar().onSmartComponentClicked(found, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                                                  {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, found, found,
                                                                  juce::Time(), {}, juce::Time(), 1, false));
    }
    // Saves the configuration under a new name through "Save As" (false when the menu has no such item).
    bool SaveAs(const std::string& name)
    {
        if (!Choose("Save Current Config As... "))
            return false;
        Editor().GetEditor().setText(name, false);
        Click("MidiConfig Save Buttons Ok");
        return true;
    }
    // Opens the menu and answers the item of that text.
    bool Choose(const std::string& text)
    {
        Click("Toolbar_MidiConfig_MidiMenu");
        for (const auto& item : ScriptedModalRunner::ItemsOf(mRunner.mMenus.back().mMenu))
            if (item.mText == text)
                return mRunner.AnswerMenu(item.mId);
        return false;
    }
    JuceVelmoraLib::MessagePopup& Popup() { return *ui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup"); }
    void PressPopupButton(int index)
    {
        Popup().OnButtonClicked(ui.Find("MessagePopup Buttons " + std::to_string(index)));
    }
};
} // namespace

TEST(MidiToolbar, SavesSwitchesImportsAndExportsConfigurations)
{
    ToolbarWidgets w;
    ASSERT_TRUE(w.Build()) << w.ui.Error();
    EXPECT_EQ(w.Name(), "Generic");
    // A factory configuration cannot be saved in place, deleted or made the default.
    w.Click("Toolbar_MidiConfig_MidiMenu");
    EXPECT_EQ(w.MenuTexts(0),
              (std::vector<std::string> {"Save Current Config As... ", "Save Current Config [off]",
                                         "Delete Current Config [off]", "Set User Config As Default [off]",
                                         "Reset Factory Default Config [off]", "Import Config",
                                         "Export Current Config [off]", "Generic (default) [x]", "Empty"}));
    w.mRunner.AnswerMenu(0);

    // An edit marks the name; "Save As" with an empty name keeps the dialog open.
    w.Assign(1, 7, 0);
    EXPECT_EQ(w.Name(), "Generic*");
    ASSERT_TRUE(w.Choose("Save Current Config As... "));
    EXPECT_TRUE(w.Toolbar().GetSaveDialog()->isVisible());
    EXPECT_EQ(w.Editor().GetEditor().getText().toStdString(), "Generic");
    w.Editor().GetEditor().setText("", false);
    w.Click("MidiConfig Save Buttons Ok");
    EXPECT_TRUE(w.Toolbar().GetSaveDialog()->isVisible());
    EXPECT_EQ(w.ui.Find("Save MidiConfig Name Label")->GetText(), "Please enter a name for this config");
    w.Editor().GetEditor().setText("Live", false);
    w.Click("MidiConfig Save Buttons Ok");
    EXPECT_FALSE(w.Toolbar().GetSaveDialog()->isVisible());
    EXPECT_EQ(w.Name(), "Live");
    EXPECT_TRUE(w.mManager.MidiConfigExists({"Live", false}));
    EXPECT_TRUE(std::filesystem::exists(w.mManager.GetUserMIDIConfigFile()));

    // Saving under a taken name asks first; "Overwrite" replaces it.
    w.Assign(2, 8, 0);
    ASSERT_TRUE(w.Choose("Save Current Config As... "));
    w.Editor().GetEditor().setText("Live", false);
    w.Click("MidiConfig Save Buttons Ok");
    ASSERT_TRUE(w.Popup().isVisible());
    w.PressPopupButton(1);
    EXPECT_TRUE(w.mManager.GetMidiConfig({"Live", false}).IsAssigned(8, 0));

    // Switching while modified asks; "Discard" switches once the popup has closed.
    w.Assign(3, 9, 0);
    ASSERT_TRUE(w.Choose("Generic (default)"));
    EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Live");
    w.PressPopupButton(2);
    gui::PumpUntil([&] { return w.mManager.GetCurrentMidiConfigName() == "Generic"; });
    EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Generic");
    EXPECT_EQ(w.Name(), "Generic");

    // Export writes the current configuration where the user chose; import brings a file in and selects it.
    ASSERT_TRUE(w.Choose("Live"));
    ASSERT_TRUE(w.Choose("Export Current Config"));
    ASSERT_FALSE(w.mRunner.mFileRequests.empty());
    EXPECT_EQ(w.mRunner.mFileRequests.back().mRequest.mPattern, "*.prefmidi.xml");
    EXPECT_TRUE(w.mRunner.mFileRequests.back().mRequest.mStart.getFileName().endsWith("Live.prefmidi.xml"));
    const juce::File exported(juce::String((w.mFolder.Path() / "Out.prefmidi.xml").string()));
    ASSERT_TRUE(w.mRunner.AnswerFiles({exported}));
    EXPECT_TRUE(exported.existsAsFile());
    EXPECT_EQ(w.Toolbar().GetLastExportFolder(), w.mFolder.Path().string());
    ASSERT_TRUE(w.Choose("Import Config"));
    EXPECT_EQ(w.mRunner.mFileRequests.back().mRequest.mTitle, "Import MIDI Configuration File ");
    ASSERT_TRUE(w.mRunner.AnswerFiles({exported}));
    EXPECT_NE(w.mManager.GetCurrentMidiConfigName(), "Live");
    EXPECT_EQ(w.Name(), w.mManager.GetCurrentMidiConfigName());
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsAssigned(8, 0));

    // Deleting asks, then the controller's configuration comes back.
    ASSERT_TRUE(w.Choose("Delete Current Config"));
    w.PressPopupButton(1);
    EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Generic");
}

TEST(MidiToolbar, SavingTheCurrentConfigInPlaceKeepsItsEdits)
{
    ToolbarWidgets w;
    ASSERT_TRUE(w.Build()) << w.ui.Error();
    w.Assign(1, 7, 0);
    ASSERT_TRUE(w.SaveAs("Live"));
    ASSERT_EQ(w.Name(), "Live");

    // The save reads the user file back first, which selects that file's default configuration.
    w.Assign(2, 8, 0);
    EXPECT_EQ(w.Name(), "Live*");
    ASSERT_TRUE(w.Choose("Save Current Config"));
    EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Live");
    EXPECT_EQ(w.Name(), "Live");
    EXPECT_TRUE(w.mManager.GetCurrentMidiConfig(false).IsAssigned(8, 0));
    EXPECT_EQ(w.mManager.GetMidiConfig({"Live", false}).GetAssignedParamId(8, 0), 2);
    EXPECT_TRUE(w.mManager.GetMidiConfig({"Generic", true}).mCCAssignments.empty());

    MidiConfigManager reread {(w.mFolder.Path() / "resources").string(), (w.mFolder.Path() / "resources/tmp").string()};
    ASSERT_TRUE(reread.LoadAllMIDIConfigs(true));
    EXPECT_EQ(reread.GetMidiConfig({"Live", false}).GetAssignedParamId(7, 0), 1);
    EXPECT_EQ(reread.GetMidiConfig({"Live", false}).GetAssignedParamId(8, 0), 2);
}

TEST(MidiToolbar, DeletingTheCurrentConfigEndsTheLearnSelection)
{
    ToolbarWidgets w;
    ASSERT_TRUE(w.Build()) << w.ui.Error();
    w.Assign(1, 7, 0);
    ASSERT_TRUE(w.SaveAs("Live"));
    ASSERT_EQ(w.Name(), "Live");

    w.mHost.SetCurrentParamIdSelectedForMidiCCAssignment(3, false);
    ASSERT_TRUE(w.Choose("Delete Current Config"));
    w.PressPopupButton(1);
    EXPECT_FALSE(w.mManager.MidiConfigExists({"Live", false}));
    EXPECT_EQ(w.mHost.mSelected, -1);
}

TEST(MidiLearnOverlay, AHundredByFortyWidgetShowsItsFrameAndColours)
{
    gui::WidgetFromXml widgets;
    widgets.AddParameter("p", 5, 0.0f);
    ASSERT_TRUE(widgets.Build(R"(<buttoncontrolled title="w" x="0" y="0" w="100" h="40" param="p"/>)"))
        << widgets.Error();
    auto* widget = widgets.Find("w");
    ASSERT_NE(widget, nullptr);
    auto& view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled&>(*widget);
    MidiAssignable& record = view.GetMidiAssignable(-1);
    // Out of learn mode nothing is drawn.
    {
        juce::Image image(juce::Image::ARGB, 100, 40, true);
        juce::Graphics g(image);
        EXPECT_FALSE(record.DrawMidiLearnFrame(g));
    }
    record.mLearnModeOn = true;
    record.mSelected = true;
    EXPECT_EQ(record.GetMidiLearnColour(), juce::Colour(0x808A2BE2u));
    juce::Image image(juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g(image);
        ASSERT_TRUE(record.DrawMidiLearnFrame(g));
        g.fillAll();
    }
    // The frame lies on (1, 1, 98, 38) under the overlay; inside it only the overlay shows.
    const juce::Colour framed = juce::Colours::black.overlaidWith(juce::Colour(0x808A2BE2u));
    for (const auto& [x, y] : std::vector<std::pair<int, int>> {{1, 1}, {98, 1}, {1, 38}, {98, 38}, {50, 1}, {1, 20}})
        EXPECT_TRUE(gui::NearlyEqual(image.getPixelAt(x, y), framed)) << x << "," << y;
    EXPECT_TRUE(gui::NearlyEqual(image.getPixelAt(50, 20), juce::Colour(0x808A2BE2u)));
    record.mCC = 12;
    EXPECT_EQ(record.GetMidiLearnColour(), juce::Colour(0x80FF0000u));

    // Only the selected parameter or the mapping target is framed.
    struct Case
    {
        const char* what;
        bool selected, mapTarget;
        bool framed;
    };
    for (const Case& c : {Case {"learning, not selected", false, false, false},
                          Case {"mapping target", false, true, true}, Case {"selected", true, false, true}})
    {
        record.mSelected = c.selected;
        record.mIsMapTarget = c.mapTarget;
        juce::Image plain(juce::Image::ARGB, 100, 40, true);
        bool drawn = false;
        {
            juce::Graphics g(plain);
            drawn = record.DrawMidiLearnFrame(g);
        }
        EXPECT_TRUE(drawn) << c.what;
        EXPECT_EQ(plain.getPixelAt(1, 20) == juce::Colours::black, c.framed) << c.what;
        EXPECT_EQ(record.GetMidiLearnColour(), juce::Colour(0x80FF0000u)) << c.what;
    }
}

// A parameter learnt on a shared (non-exclusive) slot and on one of its own shows its own.
TEST(MidiLearnOverlay, AWidgetShowsItsParametersOwnControllerBeforeASharedOne)
{
    testkit::TempDir folder;
    folder.Write("resources/plugin.prefmidi.xml",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><midiconfig name=\"Generic\" factory=\"1\">"
                 "<assignment controller=\"7\" paramid=\"5\" channel=\"0\" non-exclusive-param-assignment=\"1\"/>"
                 "<assignment controller=\"9\" paramid=\"5\" channel=\"1\"/></midiconfig></rootnode>\n");
    MidiConfigManager manager((folder.Path() / "resources").string(), (folder.Path() / "resources/tmp").string());
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(true));
    manager.SetReady(true);
    manager.SelectConfigForController("");
    ASSERT_EQ(manager.GetControllersForParam(5u).size(), 2u);
    gui::WidgetFromXml widgets;
    widgets.AddParameter("p", 5, 0.0f);
    widgets.mGui.mBuilder.GetContext().mMidiConfigManager = &manager;
    ASSERT_TRUE(widgets.Build(R"(<buttoncontrolled title="w" x="0" y="0" w="100" h="40" param="p"/>)"))
        << widgets.Error();
    auto& view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled&>(*widgets.Find("w"));
    const MidiAssignable& record = view.GetMidiAssignable(-1);
    EXPECT_EQ(std::make_pair(record.mCC, record.mChannel), std::make_pair(9, 1));
}

// The hardware controller combo box: the models the toolbar knows come first in their table order, the other
// items follow in ascending order; a user's choice selects that controller's configuration.
TEST(MidiToolbar, OrdersTheControllerComboAndSwitchesToTheChosenController)
{
    // Table rows 0 and 5 to 13, listed here backwards behind an item the toolbar does not name.
    const std::vector<std::string> named {"Generic MIDI Controller",
                                          "Marlix mk3",
                                          "Marlix Essential mk3",
                                          "Pellix",
                                          "Pellix mkII",
                                          "Pelmo 3",
                                          "Quenda",
                                          "Quenda mkII",
                                          "Quenda 3",
                                          "Quillet"};
    std::vector<std::string> items {"Generic 9 Knobs"};
    items.insert(items.end(), named.rbegin(), named.rend());
    items.insert(items.end(), {"Marlix", "Pellix Mini", "Quillet mkII"});
    const std::string combo =
        R"(<combobox title="Midi_Settings_Select_MidiController" param="ctl" x="0" y="140" w="120" h="20"/>)";

    struct Case
    {
        const char* what;
        bool standalone;
        bool withoutPelmo;
    };
    for (const Case& c :
         {Case {"plug-in", false, false}, Case {"standalone", true, false}, Case {"a model missing", false, true}})
    {
        SCOPED_TRACE(c.what);
        ToolbarWidgets w;
        w.mFolder.Write(
            "resources/plugin.prefmidi.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><midiconfig name=\"Generic\" factory=\"1\"/>"
            "<midiconfig name=\"Quenda 3\" factory=\"1\"/><midiconfig name=\"Marlix\" factory=\"1\"/>"
            "</rootnode>\n");
        w.mManager.LoadAllMIDIConfigs(true);
        w.mManager.SelectConfigForController("");
        std::vector<std::string> shown = items;
        if (c.withoutPelmo)
            shown.erase(std::find(shown.begin(), shown.end(), "Pelmo 3"));
        w.ui.AddParameter("ctl", 50, 0.0f).items = shown;
        w.ui.mGui.mBuilder.GetContext().mStandaloneHost = c.standalone;
        const bool built = w.ui.Build(kToolbar + combo + testfixtures::MessagePopupElement());
        if (c.withoutPelmo)
        {
            EXPECT_FALSE(built);
            EXPECT_NE(w.ui.Error().find("The MIDI Controller expected name Pelmo 3 defined in MidiAssignmentManager "
                                        "has not been found on controllers.pref.xml"),
                      std::string::npos)
                << w.ui.Error();
            continue;
        }
        ASSERT_TRUE(built) << w.ui.Error();
        auto& box = *w.ui.Find<JuceVelmoraLib::Combobox>("Midi_Settings_Select_MidiController");
        std::vector<std::string> order;
        for (int32_t index : box.GetDisplayToParam())
            order.push_back(items.at(static_cast<size_t>(index)));
        std::vector<std::string> expected = c.standalone ? items : named;
        if (!c.standalone)
            expected.insert(expected.end(), {"Generic 9 Knobs", "Marlix", "Pellix Mini", "Quillet mkII"});
        EXPECT_EQ(order, expected);

        const auto choose = [&](const std::string& name) {
            const auto at = std::find(order.begin(), order.end(), name) - order.begin();
            box.ApplyMenuResult(static_cast<int>(at) + 1);
        };
        choose("Marlix mk3");
        EXPECT_EQ(box.GetSelectedItemText(), "Marlix mk3");
        EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Marlix");
        // A modified configuration asks first; "Discard" switches once the popup has closed.
        w.Assign(1, 7, 0);
        choose("Quenda 3");
        ASSERT_TRUE(w.Popup().isVisible());
        EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Marlix");
        w.PressPopupButton(2);
        gui::PumpUntil([&] { return w.mManager.GetCurrentMidiConfigName() == "Quenda 3"; });
        EXPECT_EQ(w.mManager.GetCurrentMidiConfigName(), "Quenda 3");
    }
}
