// The preset browser view over a real populated library, built from a description: its result list shows
// the library, a click on a bank narrows it, the search bar's delayed search narrows it further, a chip
// removes its filter, a click on a row loads that row's preset, the types list carries each type's subtypes
// list, and the home views show their lists.
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include "ActionTestSupport.h"
#include "FilledListItems.h"
#include "MessagePopupFixture.h"
#include "PresetLibraryGui.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using JuceVelmoraLib::PresetBrowser;
using JuceVelmoraLib::SmartFilledComponent;

namespace
{
// Attributes shared by the result lists of these tests. The text opens and closes no element, so a
// caller writes the tag and its bounds before it and "/>" after it. The active text colour has
// full red and green and no blue; the test that counts yellow heart pixels relies on that.
constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" )"
    R"(font="" fontsize-title="12" fontsize="12" scrollbar-width="5" row-height="20" )"
    R"(bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" )"
    R"(text-active-color="0xFFFFFF00" text-color-grey="0xFF808080")";

// Reads the banks from the model's entries, not from the list component. A set drops repeats, so a
// result of one bank says nothing about the number of presets; where that matters the tests check
// the row count as well.
std::set<std::string> RowBanks(PresetBrowser& browser)
{
    std::set<std::string> banks;
    for (const auto& entry : browser.GetController()->GetModel().GetResultList())
        banks.insert(entry.mId.mPackName);
    return banks;
}
} // namespace

// The steps build on one another: 12 rows, 1 after the click on a bank, 12 again once the chip is
// gone, then fewer by the search. A step that left its filter behind would make the next one fail.
TEST(PresetBrowserView, FiltersSearchAndChipsNarrowTheResultList)
{
    consoletest::ConsolePresetLibrary library(12, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(800, 600);
    // The preset manager takes over the controller before Build, because the browser is built
    // against the controller installed at that time. Without one the product's browser page is
    // left out, as the page tests show.
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    // The large refresh-delay leaves the search to the explicit timerCallback call further down
    // instead of the bar's own timer.
    const bool built = gui.Build(
        testfixtures::MessagePopupElement() +
        R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600">)"
        R"(<smartsearchbarpresetbrowser title="searchbar" x="0" y="0" w="200" h="24" editable="1" refresh-delay="5000"/>)"
        R"(<activefilterscomponent title="Active Filters" x="0" y="30" w="800" h="20" item-h="20"/>)"
        R"(<smartfilledcomponent title="List Packs Filter" x="0" y="60" w="800" h="20" item-h="20" elem-by-row="4"/>)"
        R"(<smartfilledcomponent title="List Types Filter" x="0" y="90" w="800" h="20" item-h="20"/>)"
        R"(<presetbrowserresultlist title="PRL Body" x="0" y="120" w="800" h="400" )" +
        std::string(kListStyle) + "/></presetbrowser>" + testfixtures::DialogElement());
    ASSERT_TRUE(built) << gui.Error();
    auto* browser = gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    controller.RefreshPresetList(true, true);
    ASSERT_NE(browser->GetResultList(), nullptr);
    EXPECT_EQ(browser->GetResultList()->GetRowCount(), 12);

    // A click on the bank item narrows the list to that bank.
    controller.UpdateSmartFilledControllers(false);
    auto* packs = gui.Find<SmartFilledComponent>("List Packs Filter");
    ASSERT_NE(packs, nullptr);
    // ClickItemNamed looks for the item by its text, so the lists must have been filled by the
    // update just before. The result is asserted because the row checks mean nothing without the
    // click.
    ASSERT_TRUE(testfixtures::ClickItemNamed(*packs, "Bank 3"));
    EXPECT_EQ(RowBanks(*browser), (std::set<std::string> {"Bank 3"}));
    EXPECT_EQ(browser->GetResultList()->GetRowCount(), 1);

    // The chip of the bank removes its filter.
    auto* chips = gui.Find<JuceVelmoraLib::ActiveFiltersComponent>("Active Filters");
    ASSERT_NE(chips, nullptr);
    ASSERT_GE(chips->GetItemCount(), 1u);
    EXPECT_EQ(chips->GetItemButton(0)->GetText(), "Bank 3");
    // Leaving the chips with Tab or past their ends hands the keyboard to the search bar.
    testkit::gui::FocusWindow focusWindow(gui.mGui.mRoot);
    auto* searchBar = gui.Find<JuceVelmoraLib::SmartSearchBarPresetBrowser>("searchbar");
    ASSERT_NE(searchBar, nullptr);
    // The chip is focused anew for each key, since the key before has moved the focus to the
    // search bar. With the one bank filter set, chip 0 is first and last alike, so both Left and
    // Right go past an end.
    for (const int key : {juce::KeyPress::tabKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey})
    {
        // JUCE gives the focus to components that want it, hence the flag before the grab. The
        // assertion after it tells a failed set-up from a key that was handled wrongly.
        chips->GetItemButton(0)->setWantsKeyboardFocus(true);
        chips->GetItemButton(0)->grabKeyboardFocus();
        ASSERT_TRUE(chips->GetItemButton(0)->hasKeyboardFocus(false));
        chips->SetFocusedIndex(0);
        EXPECT_TRUE(testkit::gui::PressKey(*chips, testkit::gui::MakeKey(key))) << key;
        EXPECT_TRUE(searchBar->hasKeyboardFocus(true)) << key;
    }
    // With Shift the arrow is the list's own move.
    chips->GetItemButton(0)->grabKeyboardFocus();
    testkit::gui::PressKey(*chips, testkit::gui::MakeKey(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE(searchBar->hasKeyboardFocus(true));

    // Enter on the chip of the bank removes its filter.
    chips->GetItemButton(0)->SetForcedHover(true);
    testkit::gui::PressKey(*chips->GetItemButton(0), testkit::gui::MakeKey(juce::KeyPress::returnKey));
    // The full 12 rows are back, so the search below starts from an unfiltered list.
    EXPECT_EQ(browser->GetResultList()->GetRowCount(), 12);

    // The delayed search narrows the list to the names holding the text.
    auto* bar = gui.Find<JuceVelmoraLib::SmartSearchBarPresetBrowser>("searchbar");
    ASSERT_NE(bar, nullptr);
    bar->GetEditor().setText("Preset 1", false);
    // Fires the search timer by hand, so the text set above is searched for now and not after the
    // refresh delay.
    bar->timerCallback(JuceVelmoraLib::SmartSearchBar::kSearchTimer);
    // The count is bounded rather than fixed: the lower bound stands for the three sure matches,
    // the upper one shows that the list did get shorter, and the loop checks that no row without
    // the text slipped in.
    const int rows = browser->GetResultList()->GetRowCount();
    EXPECT_GE(rows, 3); // Preset 1, 10, 11
    EXPECT_LT(rows, 12);
    for (int i = 0; i < rows; ++i)
        EXPECT_NE(browser->GetResultList()->GetText(i, 0).find("Preset 1"), std::string::npos);

    // A click on a row makes its preset the current one.
    browser->OnListRowClicked(0, 1);
    EXPECT_EQ(controller.GetModel().GetCurrentIndex(), 0);
}

// Here the filters are cleared through the controller and no chip is touched, so the chips view
// has to follow the controller by itself.
TEST(PresetBrowserView, ClearingTheFiltersRemovesTheirChips)
{
    consoletest::ConsolePresetLibrary library(6, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(800, 600);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    ASSERT_TRUE(gui.Build(
        testfixtures::MessagePopupElement() +
        R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600">)"
        R"(<activefilterscomponent title="Active Filters" x="0" y="30" w="800" h="20" item-h="20"/>)"
        R"(<smartfilledcomponent title="List Packs Filter" x="0" y="60" w="800" h="20" item-h="20" elem-by-row="4"/>)"
        R"(<smartfilledcomponent title="List Types Filter" x="0" y="90" w="800" h="20" item-h="20"/>)"
        R"(<presetbrowserresultlist title="PRL Body" x="0" y="120" w="800" h="400" )" +
        std::string(kListStyle) + "/></presetbrowser>"))
        << gui.Error();
    auto* browser = gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    controller.RefreshPresetList(true, true);
    controller.UpdateSmartFilledControllers(false);
    auto* packs = gui.Find<SmartFilledComponent>("List Packs Filter");
    ASSERT_NE(packs, nullptr);
    ASSERT_TRUE(testfixtures::ClickItemNamed(*packs, "Bank 2"));
    auto* chips = gui.Find<JuceVelmoraLib::ActiveFiltersComponent>("Active Filters");
    ASSERT_NE(chips, nullptr);
    ASSERT_EQ(chips->GetItemCount(), 1u);
    // The chips and the controller's entries are counted separately, before and after the
    // clearing, because the entries are the filters and the chips are just their view; the two
    // could drift apart.
    ASSERT_EQ(controller.GetActiveFilters().GetEntries().size(), 1u);

    controller.ClearFilters(false);
    EXPECT_TRUE(controller.GetActiveFilters().GetEntries().empty());
    EXPECT_EQ(chips->GetItemCount(), 0u);
}

namespace
{
// Common set-up for tests that need a browser with a filled result list. A constructor cannot use
// the ASSERT macros, so the outcome is kept in built. A test must check it first: browser is null
// when the lookup found nothing, and Entries() dereferences it.
struct BrowserFixture
{
    explicit BrowserFixture(int presets) : library(presets, ZORVEK_SQLITE_SHIM)
    {
        gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
        built = gui.Build(testfixtures::MessagePopupElement() +
                          R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600">)"
                          R"(<smartfilledcomponent title="List Packs Filter" x="0" y="0" w="800" h="20" item-h="20"/>)"
                          R"(<smartfilledcomponent title="List Types Filter" x="0" y="30" w="800" h="20" item-h="20"/>)"
                          R"(<presetbrowserresultlist title="PRL Body" x="0" y="60" w="800" h="400" )" +
                          std::string(kListStyle) + "/></presetbrowser>");
        browser = gui.Find<PresetBrowser>("Browser");
        if (browser != nullptr)
            browser->GetController()->RefreshPresetList(true, true);
    }
    // Hands out a reference to the list the model holds, not a copy. Call it again after a sort or
    // a refresh instead of keeping elements of it.
    const std::vector<JuceVelmoraLib::PresetListEntry>& Entries()
    {
        return browser->GetController()->GetModel().GetResultList();
    }
    // Declared before gui, so it is constructed first and destroyed last, after the GUI whose
    // manager has received its controller.
    consoletest::ConsolePresetLibrary library;
    testkit::gui::WidgetFromXml gui {800, 600};
    bool built = false;
    PresetBrowser* browser = nullptr;
};
} // namespace

TEST(PresetBrowserView, HeaderChoicesSortTheListAndChooseTheThirdColumn)
{
    BrowserFixture f(6);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // The last argument is the direction: false puts the greater name in front, true the smaller
    // one. Front and back are compared strictly, so the names at the two ends must differ.
    f.browser->OnSortChanged(0, 0, false);
    ASSERT_EQ(f.Entries().size(), 6u);
    EXPECT_GT(f.Entries().front().mId.mName, f.Entries().back().mId.mName);
    f.browser->OnSortChanged(0, 0, true);
    EXPECT_LT(f.Entries().front().mId.mName, f.Entries().back().mId.mName);

    // Sorting by the third column, then choosing BANK for it, sorts by bank; without a header to show the
    // choice the third text stays the designer.
    f.browser->OnSortChanged(2, 0, true);
    // The model numbers its sort columns in its own way, not by the header's positions: header
    // column 2 becomes 3 with its choice 0, and 5 once choice 1, BANK, is made for it.
    EXPECT_EQ(f.browser->GetController()->GetModel().mListFilter.sortColumn, 3);
    EXPECT_EQ(f.browser->GetController()->GetModel().mListFilter.secondSortColumn, 1);
    f.browser->OnColumnChoiceChanged(2, 1, true);
    EXPECT_EQ(f.browser->GetController()->GetModel().mListFilter.sortColumn, 5);
    ASSERT_EQ(f.browser->GetResultListHeader(), nullptr);
    for (int i = 0; i < f.browser->GetResultList()->GetRowCount(); ++i)
        EXPECT_EQ(f.browser->GetResultList()->GetText(i, 2), f.Entries()[static_cast<size_t>(i)].mId.mSoundDesigner);

    // The favourites-first choice is switched on just to be undone: the sort that follows clears
    // the flag, so the two do not stay in force together.
    f.browser->OnFavoritesFirstToggled(true, true);
    f.browser->OnSortChanged(1, 0, true);
    EXPECT_FALSE(f.browser->GetController()->GetModel().mListFilter.favouritesFirst);
}

TEST(PresetBrowserView, RowsMarkMultiPresetsWhoseTwoPartsAreBothSet)
{
    BrowserFixture f(5);
    ASSERT_TRUE(f.built) << f.gui.Error();
    struct Case
    {
        int mode;
        int instrument;
        int part1;
        int part2;
        bool twoParts;
    };
    // The first two cases carry the mark. The other three differ from the first in one field, the
    // instrument, the second part or the mode, and that single change is enough to lose it.
    const Case cases[] = {{1, 1, 87, 87, true},
                          {1, 60, 87, 3, true},
                          {1, 50, 87, 87, false},
                          {1, 1, 87, 0, false},
                          {0, 1, 87, 87, false}};
    // A reference to the model's own list: the identities are edited in place and BuildResultRows
    // then works from the edited entries. Each case needs an entry, hence the library of 5 presets
    // and the check of the sizes.
    auto& entries = f.browser->GetController()->GetModel().GetResultList();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].mId.mMode = cases[i].mode;
        entries[i].mId.mInstrumentId = cases[i].instrument;
        entries[i].mId.mInstrumentPart1 = cases[i].part1;
        entries[i].mId.mInstrumentPart2 = cases[i].part2;
    }
    std::vector<JuceVelmoraLib::SBrowserRow> rows;
    f.browser->BuildResultRows(rows);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].mTwoParts, cases[i].twoParts) << i;
}

namespace
{
// Keeps the statistics events the browser reports.
class ReportingPresetManager : public testkit::gui::FakePresetManager
{
public:
    // The arguments of one call, held by value so that they can be compared after the call has
    // returned.
    struct Event
    {
        std::string category;
        std::string event;
        nlohmann::json content;
        int revision = 0;
    };
    using IPresetManager::AddStatisticsEvent;
    // Declaring this override would hide other overloads of the same name in the base class; the
    // using declaration above keeps them callable.
    void AddStatisticsEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                            int revision) override
    {
        mEvents.push_back({category, event, content, revision});
    }
    std::vector<Event> mEvents;
};
} // namespace

// The second argument of OnListRowClicked separates the two kinds of click: 1 is the single click,
// which is reported, and 0 the call that must stay unreported.
TEST(PresetBrowserView, ASingleClickOnARowIsReportedAndADoubleClickIsNot)
{
    consoletest::ConsolePresetLibrary library(4, ZORVEK_SQLITE_SHIM);
    // The GUI needs this recording manager in place of the usual one, so the folder, the root and
    // the builder are set up by hand here instead of through WidgetFromXml.
    ReportingPresetManager manager;
    manager.SetPresetBrowserController(std::move(library.browser));
    testkit::gui::DescriptionFolder folder;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root {"View Component"};
    root.setSize(800, 600);
    // The builder receives pointers to the manager and the root, so both are declared before it
    // and outlive it.
    testkit::gui::TestUIBuilder builder(&manager, &root, 0);
    ASSERT_TRUE(folder.Build(builder, "<gui><components>" + testfixtures::MessagePopupElement() +
                                          R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600">)"
                                          R"(<smartfilledcomponent title="List Packs Filter" x="0" y="0" w="800" )"
                                          R"(h="20" item-h="20"/>)"
                                          R"(<smartfilledcomponent title="List Types Filter" x="0" y="30" w="800" )"
                                          R"(h="20" item-h="20"/>)"
                                          R"(<presetbrowserresultlist title="PRL Body" x="0" y="60" w="800" h="400" )" +
                                          std::string(kListStyle) + "/></presetbrowser></components></gui>"))
        << builder.GetLastError();
    auto* browser = dynamic_cast<PresetBrowser*>(root.FindChild("Browser", true));
    ASSERT_NE(browser, nullptr);
    browser->GetController()->RefreshPresetList(true, true);
    const auto& entries = browser->GetController()->GetModel().GetResultList();
    ASSERT_EQ(entries.size(), 4u);

    // The set-up may have reported events of its own; clearing them leaves the counts below to the
    // clicks alone.
    manager.mEvents.clear();
    browser->OnListRowClicked(2, 0);
    EXPECT_TRUE(manager.mEvents.empty());
    browser->OnListRowClicked(2, 1);
    ASSERT_EQ(manager.mEvents.size(), 1u);
    EXPECT_EQ(manager.mEvents[0].category, "Preset");
    EXPECT_EQ(manager.mEvents[0].event, "Clicked");
    EXPECT_EQ(manager.mEvents[0].revision, 1);
    EXPECT_EQ(manager.mEvents[0].content, entries[2].mId.ToJson());
    // A row outside the list loads nothing but is still reported, with the unchanged current preset.
    browser->OnListRowClicked(99, 1);
    ASSERT_EQ(manager.mEvents.size(), 2u);
    EXPECT_EQ(manager.mEvents[1].content, manager.mEvents[0].content);
}

TEST(PresetBrowserView, SlotsLoadSelectAndScrollToTheCurrentPreset)
{
    BrowserFixture f(5);
    ASSERT_TRUE(f.built) << f.gui.Error();
    using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
    SignalSlotEntry entry;
    // Slots are fetched by name and called through their callable. Of the two arguments the index
    // decides here: "ignored" is no path in the library, and entry 3 becomes the current one.
    ASSERT_TRUE(f.browser->GetSlot("SetSelectedPreset", entry));
    (*entry.GetSlotCallable<void(const std::string&, int32_t)>())("ignored", 3);
    EXPECT_EQ(f.browser->GetController()->GetModel().GetCurrentIndex(), 3);
    // The selection is cleared first, so the row found selected afterwards must come from the slot
    // and not from the load before it.
    f.browser->SelectRow(-1, false);
    ASSERT_TRUE(f.browser->GetSlot("ScrollToCurrentPresetOnResultList", entry));
    (*entry.GetSlotCallable<void()>())();
    EXPECT_EQ(f.browser->GetResultList()->GetSelectedRows(), std::vector<std::int32_t> {3});
    // A description connects to signals by their names, so these four must stay available under
    // exactly these spellings.
    for (const char* signal : {"OpenGuiPageLibrary", "SetBankName", "ShowHideBanksPanel", "NewPresetToDisplay"})
        EXPECT_TRUE(f.browser->GetSignal(signal, entry)) << signal;
}

TEST(PresetBrowserView, SelectingABankShowsOnlyItsPresetsAnnouncesItAndASecondCallShowsItAgain)
{
    BrowserFixture f(6);
    ASSERT_TRUE(f.built) << f.gui.Error();
    const std::set<std::string> banks = RowBanks(*f.browser);
    ASSERT_GE(banks.size(), 2u);
    const std::string bank = *banks.begin();
    using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
    using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
    // The three signals write into one list with their names in front, so the order across them
    // can be checked and not just their values.
    std::vector<std::string> events;
    SignalSlotEntry entry;
    for (const char* name : {"SetBankName", "SetBankImage"})
    {
        ASSERT_TRUE(f.browser->GetSignal(name, entry)) << name;
        GetSignalObject<void(const std::string&)>(entry)->connect(
            [&events, name](const std::string& text) { events.push_back(std::string(name) + ":" + text); });
    }
    ASSERT_TRUE(f.browser->GetSignal("ShowHideBanksPanel", entry));
    GetSignalObject<void(int32_t)>(entry)->connect(
        [&events](int32_t show) { events.push_back("ShowHideBanksPanel:" + std::to_string(show)); });
    ASSERT_TRUE(f.browser->GetSlot("SelectPackInBrowser", entry));
    // The callable is copied out of the entry, so it can be called several times below without
    // looking the slot up again.
    auto select = *entry.GetSlotCallable<void(const std::string&)>();

    select(bank);
    EXPECT_EQ(RowBanks(*f.browser), (std::set<std::string> {bank}));
    ASSERT_GE(events.size(), 3u);
    // The checks count from the end, since other emissions may come earlier: last the image,
    // before it the name, and before that the opening of the panel. Of the image just the prefix
    // is compared, as the test does not fix its value.
    EXPECT_EQ(events.back().rfind("SetBankImage:", 0), 0u);
    EXPECT_EQ(events[events.size() - 2], "SetBankName:" + bank);
    EXPECT_EQ(events[events.size() - 3], "ShowHideBanksPanel:1");

    // The filters are cleared before the toggle, so the same bank again is selected again, not deselected; an
    // empty name announces nothing and leaves the panel closed.
    events.clear();
    select(bank);
    EXPECT_EQ(RowBanks(*f.browser), (std::set<std::string> {bank}));
    EXPECT_EQ(events.back().rfind("SetBankImage:", 0), 0u);
    events.clear();
    select("");
    EXPECT_EQ(events.back(), "ShowHideBanksPanel:0");
}

// The file of row 1 is deleted without telling the database, then rows 0 and 1 are liked in one
// call. The like has to stick to row 0 alone, and the failed row must not keep the other from
// being stored.
TEST(PresetBrowserView, ALikeIsStoredOnlyForRowsWhoseFileWasWritten)
{
    BrowserFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.Entries().size(), 3u);
    const std::string gone = f.Entries()[1].mFilePath;
    ASSERT_TRUE(std::filesystem::remove(gone));
    // The key is the row number and the value the row as it should become. The rows are copied out
    // of the list before mLiked is set, so the list itself is not changed by this preparation.
    std::map<int, JuceVelmoraLib::SBrowserRow> liked;
    for (int row : {0, 1})
    {
        liked[row] = f.browser->GetResultList()->GetRows()[static_cast<size_t>(row)];
        liked[row].mLiked = true;
    }
    f.browser->OnRowsLiked(liked);
    // The refresh comes first so that the loop checks what was stored and not just what the list
    // was told to show.
    f.browser->GetController()->RefreshPresetList(true, true);
    for (const auto& entry : f.Entries())
        EXPECT_EQ(entry.mId.mFavorite, entry.mFilePath != gone && entry.mFilePath == f.Entries()[0].mFilePath)
            << entry.mFilePath;
}

// A liked mark goes to the row of the preset's key: another bank's preset of the same name and type keeps its own.
TEST(PresetBrowserView, ALikeMarksTheRowOfItsKeyAmongRowsOfTheSameNameAndType)
{
    BrowserFixture f(2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    std::vector<JuceVelmoraLib::SBrowserRow> rows(2);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i].mName = "Init";
        rows[i].mType = "Bass > Acid";
        // The rows agree in name and type and differ in the key alone: i + 7 gives 7 and 8, so
        // SetRowLiked(8, true) has to reach row 1 and leave row 0 as it is.
        rows[i].mKey = static_cast<int64_t>(i) + 7;
    }
    f.browser->GetResultList()->SetRows(rows);
    f.browser->SetRowLiked(8, true);
    EXPECT_FALSE(f.browser->GetResultList()->GetRows()[0].mLiked);
    EXPECT_TRUE(f.browser->GetResultList()->GetRows()[1].mLiked);
}

// The encoder's browse tree over the browser's own views: each move of the cursor hovers the highlighted item
// of the category's view and no other, entering a bank selects it there and narrows the rows, leaving the bank
// clears it, and a category the cursor leaves keeps no hovered item.
TEST(PresetBrowserView, EncoderBrowsingShowsOnTheFilterViews)
{
    BrowserFixture f(12);
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::PresetBrowserController& controller = *f.browser->GetController();
    // The views need their items before the cursor can hover one. The 12 presets lie in 12 banks,
    // hence the 12 items asserted below.
    controller.UpdateSmartFilledControllers(false);
    auto* packs = f.gui.Find<SmartFilledComponent>("List Packs Filter");
    auto* types = f.gui.Find<SmartFilledComponent>("List Types Filter");
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(packs->GetItemCount(), 12u);
    // Gathers the texts of the items hovered at this moment. Comparing the whole list, and not
    // just one item, also catches a second item that the move before left hovered.
    const auto hovered = [](SmartFilledComponent& view) {
        std::vector<std::string> names;
        for (size_t i = 0; i < view.GetItemCount(); ++i)
            if (view.GetItemButton(i)->IsHovered())
                names.push_back(view.GetItemButton(i)->GetText());
        return names;
    };

    // The first turn lands on the types, hovering the first type.
    EXPECT_EQ(controller.BrowseFilter(1, 0.0f, false).label, "Bass");
    EXPECT_EQ(hovered(*types), std::vector<std::string> {"Bass"});

    // Jumps from the types straight to the banks. The hover on "Bass" has to go with the cursor,
    // or two categories would seem to be active at once.
    controller.BrowseSoundBanks();
    JuceVelmoraLib::BrowsingTexts texts = controller.GetBrowsingTexts();
    EXPECT_EQ(texts.category, "Sound Banks");
    EXPECT_EQ(hovered(*packs), std::vector<std::string> {texts.label});
    EXPECT_TRUE(hovered(*types).empty());
    // A turn of 2 takes the cursor from the first bank to item 2 in one call; the returned texts
    // and the hovered item must name the same bank.
    texts = controller.BrowseFilter(2, 0.0f, false);
    EXPECT_EQ(hovered(*packs), std::vector<std::string> {texts.label});
    EXPECT_EQ(packs->GetItemButton(2)->GetText(), texts.label);

    const std::string bank = texts.label;
    // Validating enters the highlighted bank, which shows in three places: the item is selected,
    // the rows are of that bank, and one row is left, as each bank here holds one preset.
    controller.ValidateFilter(true);
    EXPECT_TRUE(packs->IsItemSelected(bank));
    EXPECT_EQ(RowBanks(*f.browser), (std::set<std::string> {bank}));
    EXPECT_EQ(f.browser->GetResultList()->GetRowCount(), 1);

    // Leaving goes up one level and no further: the bank's filter is gone and the 12 rows are
    // back, while the cursor stays in "Sound Banks" with one item hovered.
    controller.LeaveBrowsing();
    EXPECT_FALSE(packs->IsItemSelected(bank));
    EXPECT_EQ(f.browser->GetResultList()->GetRowCount(), 12);
    ASSERT_EQ(controller.GetBrowsingTexts().category, "Sound Banks");
    EXPECT_EQ(hovered(*packs).size(), 1u);

    // Leaving the tree, or moving back past the first type, leaves no item hovered.
    controller.ResetBrowsing(false);
    EXPECT_TRUE(hovered(*packs).empty());
    controller.BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(hovered(*types), std::vector<std::string> {"Bass"});
    controller.BrowseFilter(-1, 0.0f, false);
    // The null node tells that the cursor has left the tree, which an empty hover list alone would
    // not prove.
    EXPECT_EQ(controller.GetCurrentBrowseNode(), nullptr);
    EXPECT_TRUE(hovered(*types).empty());
}

// The list is painted into an image and the test counts pixels where the heart and the featured
// glyph belong, instead of comparing whole pictures. The black background lets the light glyphs
// stand out.
TEST(PresetBrowserResultList, PaintsHeartsOfLikedRowsAndTheFeaturedGlyph)
{
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(400, 200);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    ASSERT_TRUE(gui.Build(R"(<presetbrowserresultlist title="L" x="0" y="0" w="400" h="200" bg-color="0xFF000000" )"
                          R"(text-color="0xFFFFFFFF" )" +
                          std::string(kListStyle) + "/>"))
        << gui.Error();
    // The glyphs come from the product's icon font.
    const std::string previous = Velmora::Resources::GetInstance()->GetResourcesFolder();
    // The resources folder is a setting shared by the whole process, so the old one is kept and
    // put back at the end. AFont is destroyed after this switch and before the one back, so that
    // no font loaded from one folder is used with the other.
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR "/");
    JuceVelmoraLib::AFont::Destroy();
    auto* list = gui.Find<JuceVelmoraLib::PresetBrowserResultList>("L");
    ASSERT_NE(list, nullptr);
    // One row per state. The plain row is the yardstick: its heart area must stay dark, and its
    // featured square must hold fewer lit pixels than that of row 2.
    std::vector<JuceVelmoraLib::SBrowserRow> rows(3);
    rows[0].mName = "Liked";
    rows[0].mLiked = true;
    rows[1].mName = "Plain";
    rows[2].mName = "Featured";
    rows[2].mFeatured = true;
    list->SetRows(rows);
    // The last argument clears the image, so whatever is lit afterwards has been painted by the
    // list.
    juce::Image image(juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
    {
        // The block ends the Graphics object, and with it the drawing, before the pixels are read.
        juce::Graphics g(image);
        list->PaintComponent(g);
    }
    const int h = list->RowHeight();
    ASSERT_GT(h, 0);
    // Counts the pixels of an area that are brighter than one half. The x range starts no lower
    // than 0, because an area may begin left of the image.
    const auto lit = [&](juce::Rectangle<float> area) {
        int count = 0;
        for (int y = static_cast<int>(area.getY()); y < static_cast<int>(area.getBottom()); ++y)
            for (int x = std::max(0, static_cast<int>(area.getX())); x < static_cast<int>(area.getRight()); ++x)
                count += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    };
    // A box around the heart's centre, half a row height wide and a full row high. With h = 20 it
    // runs from 5 left of the centre to 5 right of it, and for row 2 from y 40 to 60.
    const auto heart = [&](int row) {
        return juce::Rectangle<float>(list->HeartCentreX() - h / 4.0f, static_cast<float>(row * h), h / 2.0f,
                                      static_cast<float>(h));
    };
    EXPECT_GT(lit(heart(0)), 0);
    EXPECT_EQ(lit(heart(1)), 0);
    EXPECT_EQ(lit(heart(2)), 0);
    // The comparison is with the plain row's square and not with zero, so other paint in that
    // place is not mistaken for the glyph.
    EXPECT_GT(lit(list->FeaturedSquare(2)), lit(list->FeaturedSquare(1)));

    // The heart of a selected row takes the row's active text colour (yellow in this style), not the plain one.
    list->SetSelectedRows({0}, false);
    // Without wiping the image first, white pixels of the unselected heart could remain from the
    // first painting and be counted below.
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        list->PaintComponent(g);
    }
    // A pixel is yellow with high red and green and low blue, and white with the three of them
    // high. Pixels in between count as neither, and a single white one fails the test.
    int yellow = 0;
    int white = 0;
    const juce::Rectangle<float> selectedHeart = heart(0);
    for (int y = static_cast<int>(selectedHeart.getY()); y < static_cast<int>(selectedHeart.getBottom()); ++y)
        for (int x = std::max(0, static_cast<int>(selectedHeart.getX()));
             x < static_cast<int>(selectedHeart.getRight()); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            yellow += pixel.getRed() > 200 && pixel.getGreen() > 200 && pixel.getBlue() < 100 ? 1 : 0;
            white += pixel.getRed() > 200 && pixel.getGreen() > 200 && pixel.getBlue() > 200 ? 1 : 0;
        }
    EXPECT_GT(yellow, 0);
    EXPECT_EQ(white, 0);
    JuceVelmoraLib::AFont::Destroy();
    Velmora::Resources::GetInstance()->SetResourcesFolder(previous);
}

// The slot has two effects to check: it scrolls the container to the selected row and passes the
// request on as a signal.
TEST(PresetBrowserResultList, OpenRecommendationBringsTheSelectedRowIntoItsScrollContainersView)
{
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(400, 200);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    ASSERT_TRUE(gui.Build(R"(<zoomablecomponent title="Z" x="0" y="0" w="400" h="100" attached_comp="L">)"
                          R"(<presetbrowserresultlist title="L" x="0" y="0" w="400" h="100" )" +
                          std::string(kListStyle) + "/></zoomablecomponent>"))
        << gui.Error();
    auto* list = gui.Find<JuceVelmoraLib::PresetBrowserResultList>("L");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetScrollContainer(), nullptr);
    std::vector<JuceVelmoraLib::SBrowserRow> rows(60);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].mName = "Row " + std::to_string(i);
    list->SetRows(rows);
    list->SetSelectedRows({50}, false);
    juce::Viewport& view = list->GetScrollContainer()->GetViewport();
    view.setViewPosition(0, 0);
    // Guards the premise: the 60 rows do not fit into the container, and row 50 must be out of
    // view before the slot runs, or the final check could pass without any scrolling.
    ASSERT_FALSE(view.getViewArea().contains(juce::Point<int>(1, list->GetRowY(50) + 1)));

    int emitted = 0;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(list->GetSignal("OpenRecommendation", entry));
    auto connection = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([&] { ++emitted; });
    // Signal and slot share one name. The entry is reused for the slot, which does no harm to the
    // connection already made; running the slot must then emit the signal exactly once.
    ASSERT_TRUE(list->GetSlot("OpenRecommendation", entry));
    (*entry.GetSlotCallable<void()>())();
    connection.disconnect();
    EXPECT_EQ(emitted, 1);
    // The probe point lies one pixel inside the row's top left corner, so the row's beginning has
    // to be in view, not necessarily its whole height.
    EXPECT_TRUE(view.getViewArea().contains(juce::Point<int>(1, list->GetRowY(50) + 1)));
}

// The rows lack one thing apiece: row 0 has a path but no name, row 1 a path at which no file
// lies, row 2 no path. The three count as dragged rows, none yields a preset, and row 1 alone is
// worth a log entry.
TEST(PresetBrowserResultList, DraggedRowsWithoutANameOrAFileAreSkippedAndAnUnreadableFileIsReported)
{
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(400, 200);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    ASSERT_TRUE(gui.Build(R"(<presetbrowserresultlist title="L" x="0" y="0" w="400" h="200" )" +
                          std::string(kListStyle) + "/>"))
        << gui.Error();
    auto* list = gui.Find<JuceVelmoraLib::PresetBrowserResultList>("L");
    ASSERT_NE(list, nullptr);
    std::vector<JuceVelmoraLib::SBrowserRow> rows(3);
    rows[0].mFilePath = "/nonexistent/Nameless.preset"; // no name: the drag starts on it and shows nothing
    rows[1].mName = "Gone";
    rows[1].mFilePath = "/nonexistent/Gone.preset";
    rows[2].mName = "NoFile";
    list->SetRows(rows);
    list->SetSelectedRows({0, 1, 2}, false);
    // In JUCE a component starts a drag through a DragAndDropContainer among its parents, so the
    // GUI's root is placed into this one.
    struct DragHost : juce::Component, juce::DragAndDropContainer
    {
    } host;
    host.setSize(400, 200);
    host.addAndMakeVisible(gui.mGui.mRoot);

    testkit::LogCapture log("internal debug\npreset debug\n");
    testkit::gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    options.dragged = true;
    options.downAt = juce::Point<float>(10.0f, 5.0f);
    // The mouse went down at y = 5, in the first row, and is now 20 further down. The drag takes
    // along the whole selection and not just the row under the pointer.
    list->mouseDrag(testkit::gui::MakeMouseEvent(*list, {10.0f, 25.0f}, options));
    ASSERT_EQ(list->GetDraggedRows(), (std::vector<std::int32_t> {0, 1, 2}));
    EXPECT_TRUE(list->GetDraggedPresets().empty());
    const auto reported = log.Containing("could not be read");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].category, "internal");
    EXPECT_NE(reported[0].message.find("Gone.preset"), std::string::npos);
    // The root belongs to gui and had the host as its parent for the drag alone, so it is taken
    // out again before the host is destroyed.
    host.removeChildComponent(&gui.mGui.mRoot);
}

// The browser element has no children here; the build must fail and name "PRL Body", the title
// under which the browser looks for its list.
TEST(PresetBrowserView, RequiresItsResultList)
{
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(800, 600);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    EXPECT_FALSE(gui.Build(testfixtures::MessagePopupElement() +
                           R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600"/>)"));
    EXPECT_NE(gui.Error().find("Failed to load mandatory component PRL Body"), std::string::npos) << gui.Error();
}

// The steps share one GUI and run in sequence: layout, refresh, keyboard, click, hover and finally
// other types in the same items. Pointers taken early are used on purpose to show that a refresh
// keeps the components.
TEST(PresetBrowserView, TypeItemsCarryTheirSubtypesListAndTheKeyboardMovesBetweenTheTwo)
{
    testfixtures::PresetLibraryGui library;
    const std::string children =
        R"(<smartfilledtypes title="Grid Types Filter" x="0" y="40" w="600" h="100" item-h="100" elem-by-row="1" )"
        R"(display-title-out-of-element="1" title-bounds="10,0,200,30"/>)";
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement(children)))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    controller.UpdateSmartFilledControllers(false);
    auto* types = library.gui.Find<JuceVelmoraLib::SmartFilledTypes>("Grid Types Filter");
    ASSERT_NE(types, nullptr);
    // The view has to be bound to the very list the controller holds, since the refreshes below go
    // through the controller and are checked on the view.
    ASSERT_EQ(types->GetController(), &controller.GetTypesList());
    // The position of "Bass" depends on the library's types, so it is looked up by text; a
    // negative index means that it was not found.
    const int index = testfixtures::ItemIndexNamed(*types, "Bass");
    ASSERT_GE(index, 0) << ::testing::PrintToString(testfixtures::ItemTexts(*types));
    JuceVelmoraLib::EditableButton& bass = *types->GetItemButton(static_cast<size_t>(index));

    // The type's title, and below it the panel of its subtypes, bound to the subtypes list.
    JuceVelmoraLib::DeclarativeUI::SmartComponent* title = types->FindItemTitle(bass);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Bass");
    // The title-bounds count from the item's corner: "10,0,200,30" puts the title at the item's x
    // + 10 and y + 0, 200 wide and 30 high.
    EXPECT_EQ(title->getBounds(), juce::Rectangle<int>(bass.getX() + 10, bass.getY(), 200, 30));
    SmartFilledComponent* subtypes = types->FindSubtypesList(bass);
    JuceVelmoraLib::ZoomableComponent* panel = types->FindSubtypesPanel(bass);
    ASSERT_NE(subtypes, nullptr);
    ASSERT_NE(panel, nullptr);
    // The name is made of the types view's title, " subtypes filter " and the type, which keeps
    // the lists of different types apart.
    EXPECT_EQ(subtypes->getName(), "Grid Types Filter subtypes filter Bass");
    // The panel shares the title's offset of 10 and starts 50 below the item's top, so 20 below
    // the end of the title. Its list is 735 wide, 15 less than the panel.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(bass.getX() + 10, bass.getY() + 50, 750, 40));
    EXPECT_EQ(subtypes->getWidth(), 735);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(subtypes->GetController(), &controller.GetSubtypesList());
    const std::vector<std::string> shown = testfixtures::ItemTexts(*subtypes);
    // Membership is enough here, as the library decides what else is listed. The texts are kept in
    // shown for the comparison at the end of the test.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Sub Bass"), shown.end()) << ::testing::PrintToString(shown);

    // Refreshing the item again keeps the one list in its panel, registered once under its type.
    controller.UpdateSmartFilledControllers(false);
    // The item is refreshed in two ways, through the controller and directly. Neither may replace
    // the list, whose pointer the rest of the test goes on using.
    types->UpdateItem(index);
    EXPECT_EQ(types->FindSubtypesList(bass), subtypes);
    EXPECT_NE(subtypes->getParentComponent(), nullptr);
    // Counts the registrations under "Bass". FindSubtypesList could not reveal a second entry for
    // the same type, so the controller's own list is searched.
    int registered = 0;
    for (const auto& entry : controller.GetSubtypesList().GetTypeViews())
        if (entry.type == "Bass")
        {
            ++registered;
            EXPECT_EQ(entry.view, subtypes);
        }
    EXPECT_EQ(registered, 1);

    // The arrow keys go from the type into its subtypes; Tab comes back to the type.
    juce::Component& root = library.gui.mGui.mRoot;
    // JUCE hands the keyboard focus to components that are showing, so the root is put into a
    // window for the rest of the test.
    testkit::gui::FocusWindow focusWindow(root);
    bass.setWantsKeyboardFocus(true);
    bass.grabKeyboardFocus();
    // Focusing the item has stored its index, which tells the arrow keys whose subtypes they are
    // to enter.
    EXPECT_EQ(types->mCurrentTypeIndex, index);
    // Right enters the subtypes at the first item and Left, further down, at the last. The Tab
    // between them returns to the type, so that the second arrow starts from there again.
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::rightKey), types));
    ASSERT_GT(subtypes->GetItemCount(), 0u);
    EXPECT_TRUE(subtypes->GetItemButton(0)->hasKeyboardFocus(false));
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::tabKey), types));
    EXPECT_TRUE(bass.hasKeyboardFocus(false));
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::leftKey), types));
    EXPECT_TRUE(subtypes->GetItemButton(subtypes->GetItemCount() - 1)->hasKeyboardFocus(false));

    // A click on a subtype selects it in the subtypes list, and the panel keeps its list.
    EXPECT_TRUE(testfixtures::ClickItemNamed(*subtypes, "Sub Bass"));
    EXPECT_EQ(controller.GetSubtypesList().GetSelectedItems(), std::vector<std::string> {"Sub Bass"});
    EXPECT_EQ(types->FindSubtypesList(bass), subtypes);

    // The browsing cursor on the type hovers its title.
    types->FocusItem(index);
    EXPECT_TRUE(title->IsHovered());
    // The index -1 stands for no item, so the cursor leaves the type and the title must lose its
    // hover.
    types->FocusItem(-1);
    EXPECT_FALSE(title->IsHovered());

    // Items given other types drop their old titles and panels; the subtypes list forgets the old lists.
    static_cast<JuceVelmoraLib::ISmartFilledView&>(*types).FillNames({"Lead", "Bass"});
    // After the refill item 0 is "Lead" and item 1 "Bass", so the button and its subtypes list are
    // fetched again instead of relying on those from before.
    JuceVelmoraLib::EditableButton& moved = *types->GetItemButton(1);
    ASSERT_NE(types->FindItemTitle(*types->GetItemButton(0)), nullptr);
    EXPECT_EQ(types->FindItemTitle(*types->GetItemButton(0))->GetText(), "Lead");
    SmartFilledComponent* again = types->FindSubtypesList(moved);
    ASSERT_NE(again, nullptr);
    int bassViews = 0;
    // Entries without a view are passed over. Among the others just the new list may stand under
    // "Bass"; a second one would be a leftover of the old item.
    for (const auto& entry : controller.GetSubtypesList().GetTypeViews())
        if (entry.view != nullptr && entry.type == "Bass")
        {
            ++bassViews;
            EXPECT_EQ(entry.view, again);
        }
    EXPECT_EQ(bassViews, 1);
    // A refresh through the controller has to reach the new list and fill it with the same
    // subtypes the first one showed.
    controller.GetSubtypesList().RefreshViews();
    EXPECT_EQ(testfixtures::ItemTexts(*again), shown);
}

// Once the types list shows other types, the subtypes lists are no longer registered in the order of its items:
// the arrow keys still enter the subtypes of the type the keyboard is on.
TEST(PresetBrowserView, ArrowKeysEnterTheSubtypesOfTheFocusedTypeAfterTheTypesChange)
{
    testfixtures::PresetLibraryGui library;
    const std::string children =
        R"(<smartfilledtypes title="Grid Types Filter" x="0" y="40" w="600" h="100" item-h="100" elem-by-row="1" )"
        R"(display-title-out-of-element="1" title-bounds="10,0,200,30"/>)";
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement(children)))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    controller.UpdateSmartFilledControllers(false);
    auto* types = library.gui.Find<JuceVelmoraLib::SmartFilledTypes>("Grid Types Filter");
    ASSERT_NE(types, nullptr);
    auto& view = static_cast<JuceVelmoraLib::ISmartFilledView&>(*types);
    // The view is filled twice on purpose: "Bass" is item 0 at first and item 1 afterwards, so an
    // item's index no longer tells the place of its subtypes list among the registered ones.
    view.FillNames({"Bass", "Lead", "Keys"});
    view.FillNames({"Lead", "Bass"});

    juce::Component& root = library.gui.mGui.mRoot;
    testkit::gui::FocusWindow focusWindow(root);
    JuceVelmoraLib::EditableButton& bass = *types->GetItemButton(1);
    SmartFilledComponent* subtypes = types->FindSubtypesList(bass);
    ASSERT_NE(subtypes, nullptr);
    ASSERT_GT(subtypes->GetItemCount(), 0u);
    // The list registered second belongs to another type.
    const auto& registered = controller.GetSubtypesList().GetTypeViews();
    // Guards the premise: were the second registered list that of "Bass", a lookup by item index
    // would hit it by accident and the test would prove nothing.
    ASSERT_TRUE(registered.size() < 2 || registered[1].view != subtypes);
    bass.setWantsKeyboardFocus(true);
    bass.grabKeyboardFocus();
    ASSERT_EQ(types->mCurrentTypeIndex, 1);
    // Down and Up act as Right and Left do in the test before: Down enters at the first subtype,
    // and Up, after Tab has gone back to the type, at the last.
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::downKey), types));
    EXPECT_TRUE(subtypes->GetItemButton(0)->hasKeyboardFocus(false));
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::tabKey), types));
    EXPECT_TRUE(testkit::gui::DeliverKey(testkit::gui::MakeKey(juce::KeyPress::upKey), types));
    EXPECT_TRUE(subtypes->GetItemButton(subtypes->GetItemCount() - 1)->hasKeyboardFocus(false));
}

// Binding and content are checked apart: a view is first compared with the controller's list it
// belongs to and then, with one exception, with the items of that list.
TEST(PresetBrowserView, HomeViewsAreBoundAndShowTheirListsItems)
{
    testfixtures::PresetLibraryGui library;
    std::string children;
    // The four views are stacked 30 apart and 20 high, at y = 40, 70, 100 and 130, so that none
    // covers another.
    int y = 40;
    for (const char* name :
         {"Home Types Filter", "Home Designers Filter", "Home Instruments Filter", "Home Banks Filter"})
    {
        children += std::string(R"(<smartfilledcomponent title=")") + name + R"(" x="0" y=")" + std::to_string(y) +
                    R"(" w="600" h="20" item-h="20"/>)";
        y += 30;
    }
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement(children)))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    // Pairs the title of a view with the list it must be bound to. The instruments view belongs to
    // the variations list, which its title does not give away.
    const std::pair<const char*, JuceVelmoraLib::SmartFilledController*> homes[] = {
        {"Home Types Filter", &controller.GetTypesList()},
        {"Home Designers Filter", &controller.GetDesignersList()},
        {"Home Instruments Filter", &controller.GetVariationsList()},
        {"Home Banks Filter", &controller.GetPacksList()},
    };
    for (const auto& [name, list] : homes)
    {
        auto* view = library.gui.Find<SmartFilledComponent>(name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->GetController(), list) << name;
        // The banks view is checked for its binding alone: it need not be the main view of its
        // list, nor show the same items as the list.
        if (std::string(name) != "Home Banks Filter")
        {
            EXPECT_EQ(list->GetMainView(), view) << name;
            EXPECT_EQ(testfixtures::ItemTexts(*view), list->GetItems()) << name;
        }
    }
    EXPECT_EQ(testfixtures::ItemTexts(*library.gui.Find<SmartFilledComponent>("Home Types Filter")),
              std::vector<std::string> {"Bass"});
}

// Matching must be off as soon as a browser exists, before any description has been loaded into
// it.
TEST(PresetBrowserView, ABrowserClearsTheFilterListsMatchingFlagsAsItIsMade)
{
    testfixtures::PresetLibraryGui library;
    auto* controller = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
        library.Manager().FindPresetBrowserController());
    ASSERT_NE(controller, nullptr);
    const std::initializer_list<JuceVelmoraLib::SmartFilledController*> lists {
        &controller->GetTypesList(),      &controller->GetCharacteristicsList(), &controller->GetPacksList(),
        &controller->GetVariationsList(), &controller->GetDesignersList(),       &controller->GetArtistsList()};
    // The flags are raised first, because a value that was false from the start would let the
    // check pass without the browser doing anything.
    for (JuceVelmoraLib::SmartFilledController* list : lists)
        list->mMatching = true;
    // The browser is made directly and not by a build, so it can only be its construction that
    // clears the flags.
    const PresetBrowser browser("Browser", &library.Manager());
    for (JuceVelmoraLib::SmartFilledController* list : lists)
        EXPECT_FALSE(list->mMatching) << list->GetDisplayName();
}

// Once the whole GUI exists the browser shows the instrument picture, switches the hardware to filter mode,
// disables the filter lists that are not available, stops every list computing matching names and tells
// the description the hardware controller's name, link button and focus button once each.
// The liked tab is named for screen readers, and it and the filter views are the views the hardware's
// browse tree hovers and clicks.
TEST(PresetBrowserView, TheLikedTabIsNamedAndTheBrowseTreeGetsTheCategoryViews)
{
    testfixtures::PresetLibraryGui library;
    ASSERT_TRUE(library.gui.Build(
        testfixtures::MessagePopupElement() +
        testfixtures::BrowserElement(R"(<ibutton title="Liked Sounds Button" x="0" y="290" w="100" h="10"/>)")))
        << library.gui.Error();
    auto* liked = library.gui.Find("Liked Sounds Button");
    ASSERT_NE(liked, nullptr);
    // These are JUCE's accessibility texts, which a screen reader is given. They are separate from
    // the title in the description, by which the button is still found.
    EXPECT_EQ(liked->getTitle(), "Liked presets");
    EXPECT_EQ(liked->getDescription(), "Opens the liked presets tab");

    auto* controller = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
        library.Manager().FindPresetBrowserController());
    ASSERT_NE(controller, nullptr);
    // Looks for a category among the direct children of the browse tree's root. It gives null for
    // an unknown category as well as for one without a view, and neither equals a view found in
    // the GUI.
    const auto view = [&](const std::string& category) -> juce::Component* {
        for (const auto& node : controller->GetBrowseRoot().mChildren)
            if (node->mName == category)
                return node->mView;
        return nullptr;
    };
    EXPECT_EQ(view("Types"), library.gui.Find("List Types Filter"));
    EXPECT_EQ(view("Sound Banks"), library.gui.Find("List Packs Filter"));
    const auto& favorites = *std::find_if(controller->GetBrowseRoot().mChildren.begin(),
                                          controller->GetBrowseRoot().mChildren.end(),
                                          [](const auto& node) { return node->mName == "My Favorites"; });
    // The liked tab is the view of the category's first child, not of the "My Favorites" node
    // itself.
    EXPECT_EQ(favorites->mChildren.front()->mView, liked);
}

// The clear-search button ends the search bar's editing and gives the list the keys; Escape on a filter panel
// closes the panels and focuses the filter button that is on; Escape elsewhere is left to others.
TEST(PresetBrowserView, TheClearSearchButtonAndEscapeOnAFilterPanelMoveTheKeyboard)
{
    testfixtures::PresetLibraryGui library;
    // The recorder writes a slot call as its own name, a dot and the slot, so one emission of
    // CloseFilterPanels appears as "watch.Void".
    std::vector<std::string> journal;
    actiontest::Recorder recorder("watch", journal);
    // The action is registered before Build because the description's connect element names it as
    // its destination.
    library.gui.mGui.mBuilder.GetContext().mActions["watch"] = &recorder;
    const std::string children =
        R"(<smartsearchbarpresetbrowser title="searchbar" x="0" y="290" w="200" h="10" editable="1" refresh-delay="5000"/>)"
        R"(<ibutton title="clear_searchbar_button" x="200" y="290" w="10" h="10"/>)"
        R"(<smartcomponent title="Grid Filter Panel" x="220" y="290" w="40" h="10"/>)"
        R"(<ibutton title="Types Filter Button" x="270" y="290" w="10" h="10"/>)"
        R"(<ibutton title="Packs Filter Button" x="280" y="290" w="10" h="10"/>)";
    ASSERT_TRUE(library.gui.mGui.Build(
        "<gui><components>" + testfixtures::MessagePopupElement() + testfixtures::BrowserElement(children) +
        testfixtures::DialogElement() +
        R"(</components><actions><connect src="Browser" signal="CloseFilterPanels" dest="watch" slot="Void"/>)"
        "</actions></gui>"))
        << library.gui.Error();
    testkit::gui::FocusWindow focusWindow(library.gui.mGui.mRoot);
    auto* bar = library.gui.Find<JuceVelmoraLib::SmartSearchBarPresetBrowser>("searchbar");
    auto* list = library.gui.Find("PRL Body");
    auto* clear = library.gui.Find("clear_searchbar_button");
    auto* panel = library.gui.Find("Grid Filter Panel");
    auto* packs = library.gui.Find<JuceVelmoraLib::ButtonBase>("Packs Filter Button");
    ASSERT_TRUE(bar && list && clear && panel && packs);

    // Editing is switched on first, so that its end can be put down to the click on the clear
    // button.
    bar->SetEditing(true);
    testkit::gui::Click(*clear, {5.0f, 5.0f});
    EXPECT_FALSE(bar->IsEditing());
    EXPECT_TRUE(list->hasKeyboardFocus(true));

    // Just the packs button is on, although the types button comes first in the description. The
    // focus must therefore follow the toggle state and not the order of the buttons.
    packs->SetToggleState(true);
    journal.clear();
    EXPECT_TRUE(testkit::gui::PressKey(*panel, testkit::gui::MakeKey(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(packs->hasKeyboardFocus(false));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "watch.Void"), 1);
    journal.clear();
    // The clear button is no filter panel, so Escape on it must not emit CloseFilterPanels; the
    // journal was emptied just before to make that visible.
    testkit::gui::PressKey(*clear, testkit::gui::MakeKey(juce::KeyPress::escapeKey));
    EXPECT_TRUE(journal.empty());
}

// ShowHideResultButton carries the panel's state as a number, 1 for showing and 0 for hidden, so a
// description can connect to it.
TEST(PresetBrowserView, TheFilterPanelStateSaysWhetherAFilterPanelIsShowing)
{
    testfixtures::PresetLibraryGui library;
    ASSERT_TRUE(library.gui.mGui.Build(
        "<gui><components>" + testfixtures::MessagePopupElement() +
        testfixtures::BrowserElement(R"(<smartcomponent title="Grid Filter Panel" x="220" y="290" w="40" h="10"/>)") +
        testfixtures::DialogElement() + "</components></gui>"))
        << library.gui.Error();
    // A component counts as showing in JUCE when it and its parents are visible in a window, hence
    // the window before the state is asked for.
    testkit::gui::FocusWindow focusWindow(library.gui.mGui.mRoot);
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    auto* panel = library.gui.Find("Grid Filter Panel");
    ASSERT_TRUE(browser && panel);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(browser->GetSignal("ShowHideResultButton", entry));
    std::vector<int> told;
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry)->connect(
        [&told](int32_t open) { told.push_back(open); });
    ASSERT_TRUE(panel->isShowing());
    // The state is read when RefreshFilterPanelState runs, so the order is change first, refresh
    // second: 1 is told while the panel shows, and 0 by the second call after it has been hidden.
    browser->RefreshFilterPanelState();
    panel->setVisible(false);
    browser->RefreshFilterPanelState();
    EXPECT_EQ(told, (std::vector<int> {1, 0}));
}

// The start-up is checked by what it leaves elsewhere: the picture component's image path, the
// manager's hardware modes, the visibility of the views, the matching flags and the journal of
// emitted signals.
TEST(PresetBrowserView, StartUpStepsRunOnceTheWholeGuiIsLoaded)
{
    // The program data folder is redirected to a temporary one through the environment, so the
    // shared images found are those written below. The folder is declared before the variable and
    // so outlives it.
    const testkit::TempDir programData;
    const testkit::ScopedEnv programDataEnv("ZORVEK_PROGRAMDATA", programData.Path().string());
    // The next tests get an image manager without the size and the shared folder, however this one ends.
    const testkit::gui::ImageFixtures freshImages;
    std::vector<std::string> journal;
    actiontest::Recorder recorder("watch", journal);
    {
        testfixtures::PresetLibraryGui library;
        auto& images = *JuceVelmoraLib::VelmoraImageManager::GetInstance();
        // The size set here and the folder "2x" in the picture's path have to agree, or the
        // picture would not be found.
        images.SetSizeVariable("2x");
        const std::filesystem::path picture = programData.Path() /
                                              "Velmora/Shared/images/kx8_images/bmp/2x/instruments/Zorvek.png";
        std::filesystem::create_directories(picture.parent_path());
        // What the picture shows is of no account; a small transparent PNG at the expected place
        // is enough for the path to resolve to it.
        juce::Image pixels(juce::Image::ARGB, 4, 4, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(pixels, png);
        std::ofstream(picture, std::ios::binary)
            .write(static_cast<const char*>(png.getData()), static_cast<std::streamsize>(png.getDataSize()));
        // Runs after the picture has been written and the environment points to the temporary
        // folder, so that the image manager finds both in place.
        images.InitSharedPath();

        auto* controller = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
            library.Manager().FindPresetBrowserController());
        ASSERT_NE(controller, nullptr);
        // These values go in before Build, since the browser tells them as its GUI finishes
        // loading. They come out in the journal in a fixed order: the text, 1 for the link flag
        // that is true, then 2 from mBrowserValue.
        controller->GetTypesList().mAvailable = false;
        controller->mBrowserText = "Pellix 61";
        controller->mBrowseOptions.mSingleInstanceLink = true;
        controller->mBrowserValue = 2;
        library.gui.mGui.mBuilder.GetContext().mActions["watch"] = &recorder;
        std::string connections;
        // Pairs a signal with the recorder slot that fits its argument: "Str" takes a text and
        // "Int" a number.
        for (const auto& [signal, slot] :
             std::vector<std::pair<std::string, std::string>> {{"ChangeMidiController", "Str"},
                                                               {"ShowLinkMidiControllerBtn", "Int"},
                                                               {"ChangeMidiFocusBtnState", "Int"}})
            connections += R"(<connect src="Browser" signal=")" + signal + R"(" dest="watch" slot=")" + slot + R"("/>)";
        ASSERT_TRUE(library.gui.mGui.Build("<gui><components>" + testfixtures::MessagePopupElement() +
                                           R"(<smartcomponent title="Info Beauty Shot" x="0" y="300" w="40" h="40"/>)" +
                                           testfixtures::BrowserElement() + "</components><actions>" + connections +
                                           "</actions></gui>"))
            << library.gui.Error();

        const std::string shown = library.gui.Find("Info Beauty Shot")->GetImagePath("bg-image");
        EXPECT_EQ(shown, PresetBrowser::kInfoPicturePath);
        EXPECT_EQ(images.GetImagePath(shown), picture.string());
        // Just the last mode counts: others may have been sent on the way, but 1.0, filter mode,
        // must be the one left in force.
        ASSERT_FALSE(library.Manager().mHardwareFilterModes.empty());
        EXPECT_EQ(library.Manager().mHardwareFilterModes.back(), 1.0f);
        // The types list alone was marked as not available, so its view is hidden while the packs
        // view stays; this tells a selective hiding from hiding every list.
        EXPECT_FALSE(library.gui.Find("List Types Filter")->isVisible());
        EXPECT_TRUE(library.gui.Find("List Packs Filter")->isVisible());
        for (JuceVelmoraLib::SmartFilledController* list :
             std::initializer_list<JuceVelmoraLib::SmartFilledController*> {
                 &controller->GetTypesList(), &controller->GetCharacteristicsList(), &controller->GetPacksList(),
                 &controller->GetVariationsList(), &controller->GetDesignersList(), &controller->GetArtistsList()})
            EXPECT_FALSE(list->mMatching) << list->GetDisplayName();
        // The whole journal is compared and not searched, so a signal told twice or out of order
        // fails as well.
        EXPECT_EQ(journal, (std::vector<std::string> {"watch.Str Pellix 61", "watch.Int 1", "watch.Int 2"}));

        // A controller chosen later reaches the description too, with its single-instance link.
        for (const bool link : {false, true})
        {
            // The journal is emptied in each round, so a round expects two entries of its own: the
            // new text, then the link flag. The focus button's state is not told again.
            journal.clear();
            controller->mBrowseOptions.mSingleInstanceLink = link;
            controller->SetBrowserText("Pellix 49");
            EXPECT_EQ(journal,
                      (std::vector<std::string> {"watch.Str Pellix 49", link ? "watch.Int 1" : "watch.Int 0"}));
            EXPECT_EQ(controller->mBrowserText, "Pellix 49");
        }
    }
}

// The missing-files warning offers "Reinstall" beside "Ok"; Reinstall opens the product information's web
// address, and nothing without one or for an address that is not http(s).
TEST(PresetBrowserView, TheMissingFilesWarningsReinstallOpensTheProductsWebAddress)
{
    // Takes the place of the service that opens web addresses: it notes the address and reports
    // success, so the test starts no web browser.
    struct Launches : JuceVelmoraLib::DeclarativeUI::IUrlLauncher
    {
        bool Launch(const std::string& address) override
        {
            opened.push_back(address);
            return true;
        }
        std::vector<std::string> opened;
    } launcher;
    JuceVelmoraLib::DeclarativeUI::GuiServices services;
    services.mUrlLauncher = &launcher;
    // Declared before the library's GUI, so the recording launcher is in force from the build
    // until after that GUI has been destroyed.
    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices scope(services);

    testfixtures::PresetLibraryGui library;
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement()))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    auto* popup = library.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_TRUE(browser && popup);

    // Three kinds of product information: none, one whose address has another scheme than http(s),
    // and one with two addresses, of which "ResourcesUrl" and not "FAQUrl" must be opened.
    const struct
    {
        nlohmann::json information;
        std::vector<std::string> opened;
    } cases[] = {
        {nullptr, {}},
        {{{"ResourcesUrl", "file:///etc/passwd"}}, {}},
        {{{"FAQUrl", "https://zorvek.example/faq"}, {"ResourcesUrl", "https://zorvek.example/reinstall"}},
         {"https://zorvek.example/reinstall"}},
    };
    for (const auto& c : cases)
    {
        library.Manager().mProductInformation = c.information;
        launcher.opened.clear();
        browser->ShowMissingFilesWarning();
        ASSERT_NE(popup->mButtons[0].button, nullptr);
        ASSERT_NE(popup->mButtons[1].button, nullptr);
        EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");
        EXPECT_EQ(popup->mButtons[1].button->GetText(), "Reinstall");
        EXPECT_TRUE(popup->mButtons[1].button->isVisible());
        popup->OnButtonClicked(popup->mButtons[1].button);
        EXPECT_EQ(launcher.opened, c.opened) << c.information.dump();
    }
    // The information of the last case, with an address that can be opened, is still set. That
    // nothing is launched now is therefore due to the button and not to the data.
    browser->ShowMissingFilesWarning();
    launcher.opened.clear();
    popup->OnButtonClicked(popup->mButtons[0].button);
    EXPECT_TRUE(launcher.opened.empty()) << "Ok only closes";
}

namespace
{
// Gives the index in the model's results, which the tests also use as the row of the list. The
// first match wins when names repeat; -1 means none and must be ruled out before the value is used
// as an index.
int EntryIndex(PresetBrowser& browser, const std::string& name)
{
    const auto& entries = browser.GetController()->GetModel().GetResultList();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].mId.mName == name)
            return static_cast<int>(i);
    return -1;
}

// The name of the one selected row; empty without a selection.
std::string SelectedName(PresetBrowser& browser)
{
    // Rows of the list serve as indexes into the model's results, so both must hold the same
    // entries in the same order. More than one selected row gives "several rows", which matches no
    // expected name and so fails the comparison.
    const auto& rows = browser.GetResultList()->GetSelectedRows();
    if (rows.size() != 1)
        return rows.empty() ? "" : "several rows";
    return browser.GetController()->GetModel().GetResultList()[static_cast<size_t>(rows.front())].mId.mName;
}
} // namespace

// Each row's identity leads back to the row's own file, byte for byte, also when the instrument folder is a
// link that the database resolved.
TEST(PresetBrowserView, TheExpectedPathOfARowsIdentityIsTheRowsFile)
{
    // The round without the link is the control: it shows that the rebuilt path is right in the
    // plain case before a resolved link comes into play.
    for (const bool linked : {false, true})
    {
        testfixtures::PresetLibraryGui library(linked);
        ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement()))
            << library.gui.Error();
        auto* browser = library.gui.Find<PresetBrowser>("Browser");
        ASSERT_NE(browser, nullptr);
        const auto& entries = browser->GetController()->GetModel().GetResultList();
        ASSERT_EQ(entries.size(), 3u) << linked;
        for (const auto& entry : entries)
        {
            EXPECT_EQ(browser->GetController()->GetExpectedPresetPath(entry.mId), entry.mFilePath) << linked;
            // One comparison covers both rounds: without the link the path must contain the
            // instrument folder's own name, and with it must not, because the database has stored
            // the folder the link leads to.
            EXPECT_EQ(entry.mFilePath.find("/Zorvek/") == std::string::npos, linked) << entry.mFilePath;
        }
    }
}

// The list selects the row of the preset manager's current identity and makes it the model's current entry,
// whatever file was loaded last. A playlist preset, a pack the banks filter leaves out, or an identity restored
// from the host's state and then changed in place selects no row and leaves the model's entry alone.
TEST(PresetBrowserView, TheSelectionFollowsTheCurrentPresetsIdentity)
{
    testfixtures::PresetLibraryGui library;
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement()))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    JuceVelmoraLib::PresetBrowserModel& model = browser->GetController()->GetModel();
    // The two rows have fixed parts: acid is the one loaded last, mine the one that the manager's
    // current identity names.
    const int acid = EntryIndex(*browser, "Acid Line");
    const int mine = EntryIndex(*browser, "My Bass");
    ASSERT_TRUE(acid >= 0 && mine >= 0);

    // Being restored and being changed in place each leave the selection as it is when they come
    // singly; the last case shows that it takes the two together to lose it.
    const struct
    {
        const char* what;
        int32_t playlist;
        bool restored;
        bool changedInPlace;
        std::vector<std::string> banks;
        const char* selected;
    } cases[] = {
        {"the current identity", 0, false, false, {}, "My Bass"},
        {"its bank selected", 0, false, false, {"Mine"}, "My Bass"},
        {"another bank selected", 0, false, false, {"Core"}, ""},
        {"a playlist preset", 2, false, false, {}, ""},
        {"restored from the host's state", 0, true, false, {}, "My Bass"},
        {"changed in place", 0, false, true, {}, "My Bass"},
        {"restored, then changed in place", 0, true, true, {}, ""},
    };
    for (const auto& c : cases)
    {
        // The last file loaded is another row's.
        const JuceVelmoraLib::PresetListEntry loaded = model.GetResultList()[static_cast<size_t>(acid)];
        // Set again in each round, since a case that finds its row moves the model to mine.
        // Without this the next round would start on the very row it has to find.
        model.SetCurrentPreset(loaded, loaded.mFilePath, acid);
        // A highlight is set so that its reset to -1 can be seen where a row is found.
        model.SetHighlightedIndex(acid);
        JuceVelmoraLib::PresetDataId current = testfixtures::LibraryIdentity(false, "Mine", "My Bass");
        current.mPlaylistPreset = c.playlist;
        if (c.restored)
            current.MarkRestoredFromState();
        library.Manager().GetCurrentPresetForEdit().mId = current;
        library.Manager().SetIdentityChanged(c.changedInPlace);
        browser->GetController()->GetPacksList().SetSelectedItems(c.banks, false);

        browser->SyncResultListToCurrentPreset();
        EXPECT_EQ(SelectedName(*browser), c.selected) << c.what;
        // Where a row is expected the model must move to it too, with index, path and identity,
        // and drop its highlight. Where none is, the model must still hold the entry loaded last.
        if (*c.selected != '\0')
        {
            EXPECT_EQ(model.GetCurrentIndex(), mine) << c.what;
            EXPECT_EQ(model.GetCurrentPath(), model.GetResultList()[static_cast<size_t>(mine)].mFilePath) << c.what;
            EXPECT_EQ(model.GetCurrentPreset().ToString(), current.ToString()) << c.what;
            EXPECT_EQ(model.GetHighlightedIndex(), -1) << c.what;
        }
        else
        {
            EXPECT_EQ(model.GetCurrentIndex(), acid) << c.what;
            EXPECT_EQ(model.GetCurrentPath(), loaded.mFilePath) << c.what;
        }
    }
}

namespace
{
// The attributes carry the same values as kListStyle. The three buttons begin their titles with
// the header's own, "PRL Header".
std::string HeaderElement()
{
    return R"(<presetbrowserresultlistheader title="PRL Header" x="0" y="30" w="600" h="20" )"
           R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" font="" fontsize-title="12" )"
           R"(fontsize="12" scrollbar-width="5" row-height="20" bg-hover-color="0xFF202020" )"
           R"(bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" text-active-color="0xFFFFFF00" )"
           R"(text-color-grey="0xFF808080">)"
           R"(<button title="PRL Header Favorites Button" x="0" y="0" w="20" h="20"/>)"
           R"(<button title="PRL Header Featured Button" x="20" y="0" w="20" h="20"/>)"
           R"(<button title="PRL Header Random" x="40" y="0" w="20" h="20"/></presetbrowserresultlistheader>)";
}
} // namespace

// Once its children are loaded the browser shows the first titles of the header's first two columns, whatever
// they showed before; a shared "MessagePopup" of another class stops the build with the lookup's error.
TEST(PresetBrowserView, TheHeadersFirstTwoColumnsStartAtTheirFirstTitlesAndAPopupOfAnotherClassFails)
{
    {
        testfixtures::PresetLibraryGui library;
        ASSERT_TRUE(
            library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::BrowserElement(HeaderElement())))
            << library.gui.Error();
        auto* browser = library.gui.Find<PresetBrowser>("Browser");
        ASSERT_NE(browser, nullptr);
        auto* header = browser->GetResultListHeader();
        ASSERT_NE(header, nullptr);
        ASSERT_GE(header->mColumns.size(), 3u);
        // Three columns are put on their second title, so the reset of the first two can be seen,
        // while column 2, still at option 1 afterwards, shows where the reset stops.
        for (size_t column = 0; column < 3; ++column)
        {
            header->mColumns[column].mOptions = {"First", "Second"};
            header->mColumns[column].mOptionIndex = 1;
            header->mColumns[column].mTitle = "Second";
        }
        // The columns received their options after the build, so the step that follows the loading
        // of the children is run once more by hand.
        browser->UpdateAfterChildrenLoading();
        for (size_t column = 0; column < 2; ++column)
        {
            EXPECT_EQ(header->mColumns[column].mOptionIndex, 0u) << column;
            EXPECT_EQ(header->mColumns[column].mTitle, "First") << column;
        }
        EXPECT_EQ(header->mColumns[2].mOptionIndex, 1u);
    }
    // A plain component now bears the title "MessagePopup". It is found by name but is of another
    // class, and the error has to say so instead of reporting it as absent.
    testfixtures::PresetLibraryGui library;
    EXPECT_FALSE(library.gui.Build(R"(<smartcomponent title="MessagePopup" x="0" y="0" w="10" h="10"/>)" +
                                   testfixtures::BrowserElement()));
    EXPECT_NE(library.gui.Error().find("[PresetBrowser] Mandatory component MessagePopup has wrong type."),
              std::string::npos)
        << library.gui.Error();
}

// Components of the tree that outlive the browser reach nothing of it: clicks, keys, a selection and a header
// choice on them after the browser is gone (the address sanitizer sees any call into it).
TEST(PresetBrowserView, ComponentsThatOutliveTheBrowserNoLongerCallIt)
{
    testfixtures::PresetLibraryGui library;
    ASSERT_TRUE(library.gui.Build(
        testfixtures::MessagePopupElement() +
        testfixtures::BrowserElement(
            HeaderElement() + R"(<ibutton title="clear_searchbar_button" x="200" y="290" w="10" h="10"/>)"
                              R"(<ibutton title="PRL Message" x="190" y="290" w="10" h="10"/>)"
                              R"(<ibutton title="filter_button" x="210" y="290" w="10" h="10"/>)"
                              R"(<ibutton title="sort_button" x="220" y="290" w="10" h="10"/>)"
                              R"(<smartcomponent title="Grid Filter Panel" x="230" y="290" w="40" h="10"/>)"
                              R"(<smartcomponent title="Animated Filter Panel" x="270" y="290" w="40" h="10"/>)")))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetResultListHeader(), nullptr);
    auto* message = library.gui.Find<JuceVelmoraLib::DeclarativeUI::SmartComponent>("PRL Message");
    ASSERT_NE(message, nullptr);
    // Shows that the browser does listen to this component while it lives; otherwise its silence
    // later on would prove nothing.
    EXPECT_TRUE(browser->IsWatching(message));

    // The map takes over the ownership of the children taken out of the browser. It is declared
    // after library, so they are destroyed before the rest of the GUI.
    std::map<std::string, std::unique_ptr<JuceVelmoraLib::DeclarativeUI::SmartComponent>> survivors;
    for (const char* name : {"PRL Body", "PRL Header", "clear_searchbar_button", "PRL Message", "filter_button",
                             "sort_button", "Grid Filter Panel", "Animated Filter Panel"})
    {
        survivors[name] = browser->TakeNamedChild(name, true);
        ASSERT_NE(survivors[name], nullptr) << name;
    }
    // Taking the browser out of the root and resetting the returned pointer destroys it at this
    // point, with its former children still alive in survivors.
    library.gui.mGui.mRoot.TakeNamedChild("Browser", true).reset();
    auto* controller = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
        library.Manager().FindPresetBrowserController());
    ASSERT_NE(controller, nullptr);
    // The controller outlives the browser as well, so it must have let go of its pointer to the
    // view.
    EXPECT_EQ(controller->GetBrowserView(), nullptr);

    // A listener of the test's own shows that the clicks and keys do reach the components' listeners.
    struct Calls : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Calls() : ISmartComponentListener("Calls") {}
        void onSmartComponentClicked(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override
        {
            ++count;
        }
        // Returning false leaves the key unhandled, so PressKey gives false below unless another
        // listener takes the Escape.
        bool onEscapeKey(JuceVelmoraLib::DeclarativeUI::SmartComponent*) override
        {
            ++count;
            return false;
        }
        int count = 0;
    } calls;
    for (const char* name : {"clear_searchbar_button", "PRL Message", "filter_button", "sort_button"})
    {
        survivors[name]->AddListener(&calls);
        testkit::gui::Click(*survivors[name], {5.0f, 5.0f});
    }
    for (const char* name : {"Grid Filter Panel", "Animated Filter Panel"})
    {
        survivors[name]->AddListener(&calls);
        EXPECT_FALSE(testkit::gui::PressKey(*survivors[name], testkit::gui::MakeKey(juce::KeyPress::escapeKey)))
            << name;
    }
    // Four clicks and two Escape keys make 6. A lower count would mean that the components had not
    // passed them on, and that the browser's silence shows nothing.
    EXPECT_EQ(calls.count, 6);
    auto* list = dynamic_cast<JuceVelmoraLib::PresetBrowserResultList*>(survivors["PRL Body"].get());
    ASSERT_NE(list, nullptr);
    // The calls from here on have no expectation of their own: a selection, a favourites-first
    // choice and a sort reset must simply run through without a memory error.
    list->SetSelectedRows({0}, true);
    auto* header = dynamic_cast<JuceVelmoraLib::PresetsResultListHeader*>(survivors["PRL Header"].get());
    ASSERT_NE(header, nullptr);
    header->NotifyFavoritesFirst(true, true);
    header->ResetSort(1);
}
