// The template list: its rows from the description, selection by click, Ctrl and Shift, the multi-select order,
// keyboard moves, highlighting, clean buttons and re-stacking of rows that change size or visibility.
#include "jucevelmoralib/src/widgets/containers/SCList.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::SCList;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// A list made in code with rows of 10 pixels, whose keys are scripted.
class KeyedList : public SCList
{
public:
    // Rows are named from 1 through RowName, while the tests and GetItems() count from 0, so row n
    // sits at index n - 1. The loading step at the end comes after all rows are added, because the
    // list takes its items from the named children. With 0 rows the loop is skipped and the list
    // is empty and has no height.
    explicit KeyedList(int rows) : SCList("L")
    {
        setBounds(0, 0, 100, 10 * rows);
        for (int n = 1; n <= rows; ++n)
        {
            auto* row = new SmartComponent(RowName(n));
            // Rows are stacked without gaps: row 3 of 6 starts at y = 20 and the last one ends at
            // 60, the list's own height.
            row->setBounds(0, 10 * (n - 1), 100, 10);
            addAndMakeVisible(row);
            AddNamedChild(row);
        }
        UpdateAfterChildrenLoading();
    }
    // Key codes that count as held. A test fills this before it calls keyStateChanged, and they
    // stay held until it changes the set.
    std::set<int> mDown;

protected:
    // Replaces the real keyboard state, so that the result does not depend on what is pressed on
    // the machine running the tests.
    bool IsKeyDown(int keyCode) const override { return mDown.count(keyCode) != 0; }
};

// Records "SCList_LastActive" (or another list signal) emissions.
struct Emissions
{
    Emissions(SCList& list, const std::string& name = "SCList_LastActive")
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(list.GetSignal(name, entry));
        auto* signal = GetSignalObject<void(const std::string&, std::int32_t)>(entry);
        EXPECT_NE(signal, nullptr);
        // The callback captures this, so the recorder must stay at one address while connected.
        // Declare it after its list, so that it is destroyed first.
        mConnection = signal->connect([this](const std::string& n, std::int32_t i) { mSeen.emplace_back(n, i); });
    }
    // Runs before mSeen is destroyed, so a later emission of the list cannot write into a dead
    // vector.
    ~Emissions() { mConnection.disconnect(); }
    std::vector<std::pair<std::string, int>> mSeen;
    boost::signals2::connection mConnection;
};

// Calls the list's click handler directly, without hit testing or mouse dispatch, so only the
// selection logic runs. The index is not checked and must name an existing row.
void ClickRow(SCList& list, int index, juce::ModifierKeys mods = {})
{
    SmartComponent* row = list.GetItems()[static_cast<size_t>(index)].mComponent;
    testkit::gui::MouseOptions options;
    options.modifiers = mods;
    list.onSmartComponentClicked(row, testkit::gui::MakeMouseEvent(*row, {1.0f, 1.0f}, options));
}

// JUCE maps commandModifier to Ctrl on Windows and Linux and to the Command key on macOS, so the
// tests use the platform's own toggle key.
const juce::ModifierKeys kCtrl(juce::ModifierKeys::commandModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
} // namespace

TEST(SCList, RowsFromTheDescriptionStopAtTheFirstGapAndHighlight)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(
        gui.Build(R"(<sclist title="L" x="0" y="0" w="100" h="60" active-color="0xFF00FF00" allow-empty-selection="0">
        <smartcomponent title="L_Item_1" x="0" y="0" w="100" h="10" bg-color="0xFF101010">
          <smartcomponent title="L_Item_1_Clean" x="90" y="0" w="10" h="10"/></smartcomponent>
        <smartcomponent title="L_Item_2" x="0" y="10" w="100" h="10" bg-color="0xFF101010"/>
        <smartcomponent title="L_Item_4" x="0" y="30" w="100" h="10"/></sclist>)"))
        << gui.Error();
    auto* list = gui.Find<SCList>("L");
    ASSERT_NE(list, nullptr);
    // L_Item_3 is absent, so L_Item_4 is not taken as a row although it is a child.
    ASSERT_EQ(list->GetItems().size(), 2u);
    Emissions last(*list);
    Emissions clean(*list, "SCList_CleanItem");

    ClickRow(*list, 1);
    // L_Item_2 is reported as index 1: signals carry the index from 0, not the number in the
    // title.
    EXPECT_EQ(last.mSeen, (std::vector<std::pair<std::string, int>> {{"L", 1}}));
    EXPECT_EQ(gui.Find("L_Item_2")->Background().GetColour(), juce::Colour(0xFF00FF00));
    // The only selected row stays selected without an empty selection.
    ClickRow(*list, 1, kCtrl);
    EXPECT_EQ(list->GetSelection(), std::vector<int> {1});
    ClickRow(*list, 0);
    // A row that loses the selection gets its own bg-color back, not a default colour.
    EXPECT_EQ(gui.Find("L_Item_2")->Background().GetColour(), juce::Colour(0xFF101010));
    EXPECT_EQ(list->GetLastActive(), 0);

    SmartComponent* cleanButton = gui.Find("L_Item_1_Clean");
    // The button goes through the same handler as a row. It is reported with the index of the row
    // that holds it, 0 for L_Item_1_Clean.
    list->onSmartComponentClicked(cleanButton, testkit::gui::MakeMouseEvent(*cleanButton, {1.0f, 1.0f}));
    EXPECT_EQ(clean.mSeen, (std::vector<std::pair<std::string, int>> {{"L", 0}}));
}

TEST(SCList, CtrlAndShiftClicksExtendTheSelection)
{
    KeyedList list(6);
    Emissions last(list);
    ClickRow(list, 2);
    // Drops the emission of the plain click, so that the check below sees only what the
    // Shift-click sends.
    last.mSeen.clear();
    ClickRow(list, 5, kShift);
    // The range from 2 to 5 is added with the starting row moved to the end, and the starting row
    // stays the last active one. The vectors are compared in order, so a change of order fails
    // here too.
    EXPECT_EQ(list.GetSelection(), (std::vector<int> {3, 4, 5, 2}));
    EXPECT_EQ(list.GetLastActive(), 2);
    // The signal is sent again although the last active row is still 2.
    EXPECT_EQ(last.mSeen, (std::vector<std::pair<std::string, int>> {{"L", 2}}));

    ClickRow(list, 4, kCtrl);
    // Ctrl on a selected row takes it out and leaves the order of the others alone.
    EXPECT_EQ(list.GetSelection(), (std::vector<int> {3, 5, 2}));
    EXPECT_EQ(list.GetLastActive(), 2);

    // In the multi-select order a Ctrl-click adds the row to the selection only: not highlighted, not last.
    KeyedList ordered(6);
    ordered.mMultiSelectOrder = true;
    ordered.mHasActiveColour = true;
    ordered.mActiveColour = juce::Colour(0xFF00FF00);
    Emissions orderedLast(ordered);
    ClickRow(ordered, 1);
    ClickRow(ordered, 3, kCtrl);
    EXPECT_EQ(ordered.GetSelection(), (std::vector<int> {1, 3}));
    EXPECT_EQ(ordered.GetLastActive(), 1);
    EXPECT_EQ(orderedLast.mSeen.back(), std::make_pair(std::string("L"), 1));
    EXPECT_EQ(ordered.GetItems()[1].mComponent->Background().GetColour(), juce::Colour(0xFF00FF00));
    EXPECT_NE(ordered.GetItems()[3].mComponent->Background().GetColour(), juce::Colour(0xFF00FF00));
}

TEST(SCList, KeysMoveTheLastActiveRow)
{
    // One key press: the row count, the last active row before it (-1 for none), the key, and the
    // last active row expected afterwards.
    struct Case
    {
        int rows;
        int from;
        int key;
        int expected;
    };
    // A page is 3 rows here: 0 goes to 3 and 10 goes to 7. Up at row 0 and Down at the last row
    // stay put, Down with no active row takes row 0, and an empty list keeps -1.
    const Case cases[] = {
        {5, 0, juce::KeyPress::upKey, 0},       {25, 0, juce::KeyPress::pageDownKey, 3},
        {25, 10, juce::KeyPress::pageUpKey, 7}, {5, -1, juce::KeyPress::downKey, 0},
        {0, -1, juce::KeyPress::downKey, -1},   {5, 4, juce::KeyPress::downKey, 4},
    };
    for (const Case& c : cases)
    {
        KeyedList list(c.rows);
        if (c.from >= 0)
            list.SetLastActive(c.from, false);
        list.mDown = {c.key};
        // The key counts as handled even where the row does not move. Only without a held key, as
        // in the idle list below, is the result false.
        EXPECT_TRUE(list.keyStateChanged(true));
        EXPECT_EQ(list.GetLastActive(), c.expected) << c.rows << " rows from " << c.from;
    }
    KeyedList idle(3);
    EXPECT_FALSE(idle.keyStateChanged(true));
}

// The slot can name any index: it is limited to -1 .. the number of rows.
TEST(SCList, TheUpdateSlotLimitsTheLastActiveRowToTheRowCount)
{
    KeyedList list(3);
    Emissions seen(list);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(list.GetSlot("SCList_UpdateLastActive", entry));
    auto* update = entry.GetSlotCallable<void(std::int32_t)>();
    ASSERT_NE(update, nullptr);
    // The second case repeats the 3 that the first one leaves behind and still expects one
    // emission, so the slot signals without a change. For -4 the selection holds the single value
    // -1 and is not empty.
    const std::pair<int, int> cases[] = {{7, 3}, {3, 3}, {2, 2}, {1, 1}, {-4, -1}};
    for (const auto& [index, expected] : cases)
    {
        seen.mSeen.clear();
        (*update)(index);
        EXPECT_EQ(list.GetLastActive(), expected) << index;
        EXPECT_EQ(list.GetSelection(), std::vector<int> {expected}) << index;
        ASSERT_EQ(seen.mSeen.size(), 1u) << index;
        EXPECT_EQ(seen.mSeen[0], std::make_pair(std::string("L"), expected)) << index;
    }
}

TEST(SCList, HiddenRowsLowerTheKeyboardCountAndResizedRowsRestack)
{
    KeyedList list(4);
    list.mFitOnChildResize = true;
    // Hiding the row is enough: the visible count follows without a further call to the list.
    list.GetItems()[3].mComponent->setVisible(false);
    EXPECT_EQ(list.GetVisibleCount(), 3u);
    list.SetLastActive(1, false);
    list.mDown = {juce::KeyPress::downKey};
    // The key stays held for both calls. The first moves from 1 to 2, the second stays at 2, the
    // last index of three visible rows.
    list.keyStateChanged(true);
    list.keyStateChanged(true);
    EXPECT_EQ(list.GetLastActive(), 2);

    list.GetItems()[3].mComponent->setVisible(true);
    // Row 1 grows from 10 to 25 pixels, so row 2 moves to 10 + 25 = 35, row 3 to 45, and the list
    // ends at 55.
    list.GetItems()[1].mComponent->setSize(100, 25);
    EXPECT_EQ(list.GetItems()[2].mComponent->getY(), 35);
    EXPECT_EQ(list.GetItems()[3].mComponent->getY(), 45);
    EXPECT_EQ(list.getHeight(), 55);
    EXPECT_EQ(list.GetVisibleCount(), 4u);

    // Only the width changes here, and the rows take it over.
    list.setSize(80, list.getHeight());
    EXPECT_EQ(list.GetItems()[0].mComponent->getWidth(), 80);
}
