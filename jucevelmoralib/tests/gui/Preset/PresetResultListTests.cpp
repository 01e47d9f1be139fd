// The browser's result list and its header over a real populated library: counts, hearts clicked and keyed,
// the row menu through the scripted runner, row drags, the header's buttons and stored choices, and the
// browser slots that switch categories, tabs and filter panels.
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "MessagePopupFixture.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using JuceVelmoraLib::PresetBrowser;
using JuceVelmoraLib::PresetBrowserResultList;
using JuceVelmoraLib::PresetsResultListHeader;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Shared by the header and the list elements. All pieces but the last end in a space, so the
// joined literals keep their attributes apart; the last does not, so a caller that appends another
// attribute puts a space in first, as Header does.
constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" )"
    R"(font="" fontsize-title="12" fontsize="12" scrollbar-width="5" row-height="20" )"
    R"(bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" )"
    R"(text-active-color="0xFFFFFF00" text-color-grey="0xFF808080")";

// Builds a header element with its three buttons inside. The button titles start with the header's
// own title, "PRL Header" giving "PRL Header Favorites Button", so two headers with different
// titles can stand in one window without sharing button titles. The extra attributes go into the
// header's opening tag, not into the buttons.
std::string Header(const std::string& title = "PRL Header", const std::string& attributes = {})
{
    return R"(<presetbrowserresultlistheader title=")" + title + R"(" x="0" y="0" w="800" h="40" )" +
           std::string(kListStyle) + " " + attributes + ">" + R"(<button title=")" + title +
           R"( Favorites Button" x="0" y="10" w="20" h="20"/>)" + R"(<button title=")" + title +
           R"( Featured Button" x="0" y="10" w="20" h="20"/>)" + R"(<button title=")" + title +
           R"( Random" x="0" y="10" w="20" h="20"/>)" + "</presetbrowserresultlistheader>";
}

// Builds a window with a browser over a library of the given number of presets and fills its list.
// A constructor cannot fail a test by itself, so each test asserts built before it uses browser,
// list or header, which stay null when the browser is not found. The order of the members matters:
// they are constructed from top to bottom and destroyed in reverse.
struct ListFixture
{
    // similarPresets: what the preset manager answers when asked whether similar presets can be found.
    // prepare: changes the preset manager before the browser is built.
    explicit ListFixture(int presets, const std::string& extra = {}, bool similarPresets = false,
                         const std::function<void(testkit::gui::FakePresetManager&)>& prepare = {})
        : library(presets, ZORVEK_SQLITE_SHIM, &gui.mGui.mPresets, Seams())
    {
        // Set ahead of the build, as is all that prepare changes, so that widgets which ask the
        // preset manager while they are being made already get the test's answers.
        gui.mGui.mPresets.mSimilarPresets = similarPresets;
        if (prepare)
            prepare(gui.mGui.mPresets);
        // The controller moves out of the library into the preset manager, so library.browser is
        // empty from here on; tests reach the controller through the browser view instead. This
        // comes before the build so that the browser finds it.
        gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
        // The two popups stand beside the browser, where tests look them up by title. The extra
        // markup goes inside the browser element, after the list, so buttons passed in by a test
        // become part of the browser.
        built = gui.Build(
            testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
            R"(<presetbrowser title="Browser" x="0" y="0" w="800" h="600">)" + Header() +
            R"(<smartfilledcomponent title="List Packs Filter" x="0" y="560" w="800" h="20" item-h="20"/>)"
            R"(<smartfilledcomponent title="List Types Filter" x="0" y="580" w="800" h="20" item-h="20"/>)" +
            R"(<presetbrowserresultlist title="PRL Body" x="0" y="40" w="800" h="400" )" + std::string(kListStyle) +
            "/>" + extra + "</presetbrowser>");
        browser = gui.Find<PresetBrowser>("Browser");
        if (browser == nullptr)
            return;
        list = browser->GetResultList();
        header = browser->GetResultListHeader();
        // Without this first refresh a test would have to fill the list itself before it could
        // click a row or read an entry.
        Controller().RefreshPresetList(true, true);
    }
    // Announcements are collected.
    JuceVelmoraLib::PresetBrowserControllerSeams Seams()
    {
        // Called from the constructor's initializer list, while the fixture is only partly built.
        // The callback keeps the fixture's address, which works because announced is declared
        // before library and so exists by then; it also ties the fixture to one place, as a copied
        // or moved one would leave the callback with the old address.
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.announce = [this](const std::string& text) { announced.push_back(text); };
        return seams;
    }
    // Goes through the browser pointer unchecked, so it may be called only after built has been
    // asserted. Entries and the tests' sort and filter references depend on the same condition.
    JuceVelmoraLib::PresetBrowserController& Controller() { return *browser->GetController(); }
    // A reference into the model, not a copy. Tests that like, copy or delete presets take the
    // path or entry they need by value first, since those actions can change the list underneath.
    const std::vector<JuceVelmoraLib::PresetListEntry>& Entries() { return Controller().GetModel().GetResultList(); }
    juce::Point<float> RowPoint(int row, bool heart)
    {
        // The middle of a row in the list's own coordinates, counted from the top with no
        // scrolling: with a row height of 20, row 2 gives y = 2.5 * 20 = 50. The heart flag picks
        // the x of the heart; otherwise x is half the list's width, away from the heart.
        const float x = heart ? list->HeartCentreX() : static_cast<float>(list->getWidth()) / 2.0f;
        return {x, (static_cast<float>(row) + 0.5f) * static_cast<float>(list->RowHeight())};
    }
    // Signature has to be the signal's exact type, as the signal object is fetched by it. A
    // missing signal fails the test, but the assertion returns from this function alone and the
    // test's next lines still run.
    template <class Signature, class Function>
    void Connect(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const char* name, Function function)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSignal(name, entry)) << name;
        // Boost's scoped_connection disconnects when it is destroyed, so it is stored in the
        // fixture; a temporary would cut the callback off at the end of this line.
        connections.emplace_back(JuceVelmoraLib::DeclarativeUI::GetSignalObject<Signature>(entry)->connect(function));
    }
    // Signature must be spelled out by the caller, while the arguments are deduced by value.
    template <class Signature, class... Args>
    void CallSlot(const char* name, Args... args)
    {
        SignalSlotEntry entry;
        // The slot may not exist until it is asked for, so it is created when the first lookup
        // fails. The second lookup is what fills entry in that case.
        ASSERT_TRUE(browser->GetSlot(name, entry) || browser->CreateSlot(name)) << name;
        ASSERT_TRUE(browser->GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<Signature>())(args...);
    }
    float Preference(const std::string& key)
    {
        // Starts at -1, a value no test stores, so that a preference which yields nothing is not
        // taken for a stored 0 or 1.
        float value = -1.0f;
        JuceVelmoraLib::GetPreferenceValue(gui.mGui.mPresets, key, value, 0);
        return value;
    }

    // Declared first, so it is in place before any widget is built and is destroyed after all of
    // them.
    ScriptedModalRunner runner;
    std::vector<std::string> announced;
    testkit::gui::WidgetFromXml gui {800, 600};
    // Has to stay below gui and announced: its constructor takes the address of gui's preset
    // manager, and its announcements are appended to that vector.
    consoletest::ConsolePresetLibrary library;
    bool built = false;
    PresetBrowser* browser = nullptr;
    PresetBrowserResultList* list = nullptr;
    JuceVelmoraLib::PresetBrowserResultListHeader* header = nullptr;
    // Declared last and therefore destroyed first, which disconnects the tests' callbacks before
    // the widgets that own the signals go away.
    std::vector<boost::signals2::scoped_connection> connections;
};
} // namespace

TEST(PresetsResultListHeader, PublishesTheCountTexts)
{
    ListFixture f(2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.header, nullptr);
    std::vector<std::string> counts;
    std::vector<std::string> shows;
    f.Connect<void(const std::string&)>(*f.header, "NumSelectedText",
                                        [&](const std::string& t) { counts.push_back(t); });
    f.Connect<void(const std::string&)>(*f.header, "NumSelectedShowResultsText",
                                        [&](const std::string& t) { shows.push_back(t); });
    // The plural starts at two: 0 and 1 both read "preset". One selected row of one adds no
    // selection part, while two of five do. The show-results text carries the number of results
    // and leaves the selection out.
    const struct
    {
        int selected, results;
        const char* text;
        const char* show;
    } cases[] = {{0, 0, "0 preset", "Show results (0)"},
                 {1, 1, "1 preset", "Show results (1)"},
                 {2, 5, "5 presets ( 2 selected )", "Show results (5)"}};
    for (const auto& c : cases)
    {
        f.header->SetResultCount(c.selected, c.results);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), c.text);
        EXPECT_EQ(shows.back(), c.show);
    }
    // The browser keeps it on its selection.
    f.list->SetSelectedRows({0, 1}, false);
    // The test did not call the header this time; changing the list's selection was enough. Both
    // of the library's two rows are selected, so the count and the selection are both 2.
    EXPECT_EQ(counts.back(), "2 presets ( 2 selected )");
}

TEST(PresetBrowserResultList, AThirdColumnChoiceOfTwoShowsTheInstrumentsDisplayName)
{
    ListFixture f(2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Passes a choice the way a stored one comes back, and the refresh after it rebuilds the rows.
    // The next test takes the path of a user's choice and reads the rows without a refresh of its
    // own.
    f.browser->OnThirdColumnRestored(2);
    f.Controller().RefreshPresetList(true, true);
    // Guards the loop below, which would check nothing and pass if the list were empty.
    ASSERT_GT(f.list->GetRowCount(), 0);
    for (int32_t row = 0; row < f.list->GetRowCount(); ++row)
        EXPECT_EQ(f.list->GetText(row, 2), JuceVelmoraLib::InstrumentCatalog::GetDisplayName(87, true)) << row;
}

// With the header's third column on BANK the rows show their bank.
TEST(PresetBrowserResultList, AThirdColumnChoiceOfOneShowsTheBank)
{
    ListFixture f(2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.header, nullptr);
    // The choice below addresses column 2, so the header must have its third column for the test
    // to mean anything.
    ASSERT_GE(f.header->mColumns.size(), 3u);
    // Column 2 is the third, counted from 0, and option 1 is the second of its titles, BANK after
    // DESIGNER.
    f.browser->OnColumnChoiceChanged(2, 1, true);
    ASSERT_GT(f.list->GetRowCount(), 0);
    for (int32_t row = 0; row < f.list->GetRowCount(); ++row)
        EXPECT_EQ(f.list->GetText(row, 2), f.Entries()[static_cast<size_t>(row)].mId.mPackName) << row;
}

TEST(PresetBrowserResultList, AnEffectsRowsOpenNoMenuOnARightClick)
{
    using List = JuceVelmoraLib::PresetsResultList;
    // The question is answered from the category number alone, by a static method, so no list or
    // library is built here.
    EXPECT_FALSE(List::OffersContextMenu(static_cast<int32_t>(JuceVelmoraLib::InstrumentCategory::Effects)));
    EXPECT_TRUE(List::OffersContextMenu(JuceVelmoraLib::InstrumentCatalog::Get(87).category));
}

TEST(PresetsResultListHeader, AnEffectsThirdColumnOffersTheDesignerAlone)
{
    using Header = JuceVelmoraLib::PresetsResultListHeader;
    const auto effects = static_cast<int32_t>(JuceVelmoraLib::InstrumentCategory::Effects);
    // Options are indexes into these titles. For effects 0 is the sole one, while the
    // synthesizers' list has BANK at 1, which is the option other tests pick.
    EXPECT_EQ(Header::ThirdColumnTitles(effects), std::vector<std::string> {"DESIGNER"});
    const auto synths = static_cast<int32_t>(JuceVelmoraLib::InstrumentCategory::AnalogSynthesizers);
    EXPECT_EQ(Header::ThirdColumnTitles(synths), (std::vector<std::string> {"DESIGNER", "BANK"}));
}

TEST(PresetsResultListHeader, LaysOutItsColumnsAndResetsTheSort)
{
    testkit::gui::WidgetFromXml gui(800, 100);
    ASSERT_TRUE(gui.Build(Header() + Header("Two Header", R"(display-only-two-columns="1")"))) << gui.Error();
    auto* three = gui.Find<PresetsResultListHeader>("PRL Header");
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->mColumns.size(), 3u);
    EXPECT_EQ(three->mColumns[2].mOptions, (std::vector<std::string> {"DESIGNER", "BANK"}));
    EXPECT_EQ(three->mFeaturedIconMiddleOffsetX, 40);

    // Notes down what the header reports. The last flag of each record tells a user's action from
    // a change made by the program, and the expectations below check it as well as the values. The
    // sort and featured callbacks stay empty but have to exist for the struct to be instantiated.
    struct Recorder : PresetsResultListHeader::IListener
    {
        void OnColumnOptionChosen(std::int32_t column, std::int32_t option, bool byUser) override
        {
            choices.push_back({column, option, byUser});
        }
        void OnSortChanged(std::int32_t, std::int32_t, bool) override {}
        void OnFavoritesFirstToggled(bool on, bool byUser) override { favorites.push_back({on, byUser}); }
        void OnFeaturedToggled(bool, bool) override {}
        std::vector<std::tuple<int, int, bool>> choices;
        std::vector<std::pair<bool, bool>> favorites;
    } recorder;
    // The recorder is a local declared after gui, so it is destroyed while the header still
    // exists. It has to be taken off the header again before the test ends, or the header would
    // keep a dangling pointer.
    three->AddListener(&recorder);
    // The argument is the option for the third column: 1 shows BANK and is reported as column 2,
    // option 1, not by the user. The selected column goes back to 0, the name.
    three->ResetSort(1);
    EXPECT_EQ(three->mColumns[2].mTitle, "BANK");
    EXPECT_EQ(recorder.choices, (std::vector<std::tuple<int, int, bool>> {{2, 1, false}}));
    EXPECT_EQ(three->GetSelectedColumn(), 0u);

    // The favourites button reports its new state as the user's.
    three->GetFavoritesButton()->SetToggleState(true);
    // The handler is called directly, without a real click on the button, so the toggle state is
    // set beforehand. The handler reports the state it finds: on, and by the user.
    three->onSmartComponentClicked(three->GetFavoritesButton(),
                                   testkit::gui::MakeMouseEvent(*three->GetFavoritesButton(), {2.0f, 2.0f}));
    EXPECT_EQ(recorder.favorites, (std::vector<std::pair<bool, bool>> {{true, true}}));
    // Centred on the heart column.
    const auto& name = three->mColumns[0];
    // The left padding is a share of the 800 pixel width, here none. The heart column is the gap
    // between the column's start and its text, and 10 is half of the button's 20: a gap of 60
    // would put the button at 0 + 30 - 10 = 20.
    const int padX = static_cast<int>(800 * 0.0f);
    EXPECT_EQ(three->GetFavoritesButton()->getX(), padX + (name.mTextX - name.mX) / 2 - 10);
    three->RemoveListener(&recorder);

    // An empty title list keeps the shown title.
    three->mColumns[1].SetTitles({});
    EXPECT_EQ(three->mColumns[1].mTitle, "TYPE");

    auto* two = gui.Find<PresetsResultListHeader>("Two Header");
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->IsTwoColumns());
    EXPECT_EQ(two->mColumns.size(), 2u);
    // The same option as above, on a header that has no third column to show it in: the call must
    // neither add a column nor reach past the two there are.
    two->ResetSort(1);
    EXPECT_EQ(two->mColumns.size(), 2u);

    // Both buttons are required.
    testkit::gui::WidgetFromXml bare(400, 100);
    // This header has no child buttons at all, and the build as a whole must fail, not just leave
    // the buttons out.
    EXPECT_FALSE(bare.Build(R"(<presetbrowserresultlistheader title="H" x="0" y="0" w="400" h="40" )" +
                            std::string(kListStyle) + "/>"));
    // The header is titled "H" here, yet the message names the button with the "PRL Header"
    // prefix, so the expected text does not follow the title.
    EXPECT_NE(bare.Error().find("PRL component is missing : PRL Header Favorites Button"), std::string::npos)
        << bare.Error();
}

TEST(PresetsResultListHeader, StartsWithFeaturedOrderAndSortingSwitchesItOff)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // A reference, so the expectations further down see what the header's and browser's callbacks
    // have changed in the model since.
    auto& sort = f.Controller().GetModel().mListFilter;
    EXPECT_TRUE(sort.featuredOrder);
    EXPECT_FALSE(sort.favouritesFirst);
    EXPECT_EQ(f.header->mColumns[2].mTitle, "DESIGNER");
    EXPECT_TRUE(f.header->GetFeaturedButton()->GetToggleState());

    // Sorting by type switches featured order off and keeps the name order second.
    f.Controller().SetRandomPresetMode(true);
    // Random mode is switched on in the controller and on the button separately, so that the sort
    // below can be seen to switch off both.
    f.header->GetRandomButton()->SetToggleState(true);
    f.browser->OnSortChanged(1, 0, true);
    EXPECT_FALSE(sort.featuredOrder);
    EXPECT_FALSE(f.header->GetFeaturedButton()->GetToggleState());
    // Exactly 0 means the choice was written; Preference starts from -1, so a key with nothing
    // stored would not match.
    EXPECT_EQ(f.Preference(PresetBrowser::kFeaturedPreference), 0.0f);
    // The model numbers its sort columns from 1: the header's column 1, the type, becomes 2, and
    // the name becomes 1 as the second key, which orders rows of equal type.
    EXPECT_EQ(sort.sortColumn, 2);
    EXPECT_EQ(sort.secondSortColumn, 1);
    EXPECT_FALSE(f.Controller().IsRandomPresetMode());
    EXPECT_FALSE(f.header->GetRandomButton()->GetToggleState());

    // The stored choices come back with the next browser.
    f.browser->OnColumnChoiceChanged(2, 1, true);
    f.browser->OnFavoritesFirstToggled(true, true);
    EXPECT_EQ(f.Preference(PresetBrowser::kThirdColumnPreference), 1.0f);
    EXPECT_EQ(f.Preference(PresetBrowser::kFavoritesPreference), 1.0f);
    // The header is put by hand into the opposite of what is stored, so the expectations after the
    // next call hold only if that call restores the choices from the preferences. Without this
    // they would pass on the state left by the two calls above.
    f.header->mColumns[2].mTitle = "DESIGNER";
    f.header->GetFavoritesButton()->SetToggleState(false);
    f.Controller().ApplyResultListPreferences(*f.header);
    EXPECT_EQ(f.header->mColumns[2].mTitle, "BANK");
    EXPECT_TRUE(f.header->GetFavoritesButton()->GetToggleState());
    // Stays off because sorting by type stored 0 for it earlier in this test.
    EXPECT_FALSE(f.header->GetFeaturedButton()->GetToggleState());
    EXPECT_TRUE(sort.favouritesFirst);
}

TEST(PresetBrowserResultList, CellTextsByColumnAndRow)
{
    // Made directly, with no markup and no browser around it, so the texts can come from nothing
    // but the row set below.
    JuceVelmoraLib::PresetsResultList list("L", nullptr, {}, 2);
    JuceVelmoraLib::SBrowserRow row;
    row.mName = "Acid";
    row.mType = "Bass";
    row.mThird = "Core";
    list.SetRows({row});
    // Every column past the second shows the third text; a row outside the list has none.
    for (const auto& [r, column, text] : std::vector<std::tuple<int, int, std::string>> {
             {0, 0, "Acid"}, {0, 1, "Bass"}, {0, 2, "Core"}, {0, 3, "Core"}, {0, -1, "Core"}, {1, 0, ""}, {-1, 0, ""}})
        EXPECT_EQ(list.GetText(r, column), text) << r << "," << column;
}

TEST(PresetBrowserResultList, CountsItsRowsAndTogglesHeartsByClickAndKey)
{
    ListFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    std::vector<std::string> counts;
    f.Connect<void(const std::string&)>(*f.list, "NbPresetsChanged",
                                        [&](const std::string& t) { counts.push_back(t); });
    for (const auto& [rows, text] :
         std::vector<std::pair<size_t, std::string>> {{0, "0 preset"}, {1, "1 preset"}, {2, "2 presets"}})
    {
        // The rows are blank and unrelated to the library's three presets: the text follows the
        // rows the list holds, not the presets found.
        f.list->SetRows(std::vector<JuceVelmoraLib::SBrowserRow>(rows));
        EXPECT_EQ(counts.back(), text);
    }
    // Puts the library's own rows back over the blank ones, since the clicks below need rows that
    // match the entries.
    f.browser->ShowResultRows();
    ASSERT_EQ(f.list->GetRowCount(), 3);

    // A heart click likes its row and writes its file, leaving the selection alone.
    f.browser->SelectRow(0, false);
    // Row 0 is selected and the heart is on row 2, so a click that also selected its row would
    // show in the next expectation.
    testkit::gui::Click(*f.list, f.RowPoint(2, true));
    EXPECT_EQ(f.list->GetSelectedRows(), std::vector<std::int32_t> {0});
    // Copied, because the path is used after the like has been applied. The like is then checked
    // twice, in the controller's data by path and in the preset file read back from disk.
    const std::string liked = f.Entries()[2].mFilePath;
    EXPECT_TRUE(f.Controller().GetPresetDataIdByPath(liked).mFavorite);
    JuceVelmoraLib::PresetData file;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(liked, file, 0));
    EXPECT_TRUE(file.mId.mFavorite);

    // Ctrl+L on three rows, the first liked, unlikes all of them.
    f.list->SetSelectedRows({2, 0, 1}, false);
    EXPECT_TRUE(testkit::gui::PressKey(*f.list, testkit::gui::MakeKey('L', juce::ModifierKeys::ctrlModifier)));
    for (const auto& entry : f.Entries())
        EXPECT_FALSE(entry.mId.mFavorite) << entry.mFilePath;
    // A plain click on a row loads its preset.
    juce::Thread::sleep(450);
    // The pause before this click is longer than JUCE's default double-click time of 400 ms, which
    // keeps it apart from the click on the heart.
    testkit::gui::Click(*f.list, f.RowPoint(1, false));
    EXPECT_EQ(f.list->GetSelectedRows(), std::vector<std::int32_t> {1});
    EXPECT_EQ(f.Controller().GetModel().GetCurrentIndex(), 1);
}

TEST(PresetBrowserResultList, RowMenuActsOnTheClickedRowOrTheWholeSelection)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    std::vector<std::string> newPlaylists;
    f.Connect<void(const std::string&)>(*f.list, "CreateNewPlaylistWithPresets",
                                        [&](const std::string& paths) { newPlaylists.push_back(paths); });
    auto* popup = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);

    // A right click on an unselected row selects it first.
    f.browser->SelectRow(0, false);
    // The menu opens on the release of the right button. The scripted runner records it instead of
    // showing it, and the test answers it later by item id.
    testkit::gui::MouseUp(*f.list, f.RowPoint(2, false), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(f.list->GetSelectedRows(), std::vector<std::int32_t> {2});
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    std::vector<std::string> texts;
    int deleteId = 0;
    int newPlaylistId = 0;
    // Items are found by their text, as the test does not know their ids. Both ids start at 0, so
    // an item that is not in the menu is caught by the assertions that the id is not 0.
    for (const auto& item : ScriptedModalRunner::ItemsOf(f.runner.mMenus.back().mMenu))
    {
        texts.push_back(item.mText);
        if (item.mText == "Delete Preset")
            deleteId = item.mId;
        if (item.mText == "+ New Playlist")
            newPlaylistId = item.mId;
        if (item.mText == "Tags...")
        {
            // The controller has been given no TagsManager in this test, and the entry is listed
            // but cannot be chosen.
            EXPECT_FALSE(item.mEnabled);
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Add To Playlist"), texts.end());
    ASSERT_NE(newPlaylistId, 0);
    EXPECT_TRUE(f.runner.AnswerMenu(newPlaylistId));
    // The new playlist is of the row clicked, one path a line.
    EXPECT_EQ(newPlaylists, std::vector<std::string> {f.Entries()[2].mFilePath + "\n"});

    // With two rows selected and the click on one of them, the menu acts on both.
    f.list->SetSelectedRows({1, 3}, false);
    testkit::gui::MouseUp(*f.list, f.RowPoint(3, false), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(f.list->GetSelectedRows(), (std::vector<std::int32_t> {1, 3}));
    ASSERT_EQ(f.runner.mMenus.size(), 2u);
    // Cleared so that an id left from the first menu cannot stand in for a missing item in the
    // second.
    deleteId = 0;
    for (const auto& item : ScriptedModalRunner::ItemsOf(f.runner.mMenus.back().mMenu))
        if (item.mText == "Delete Preset")
            deleteId = item.mId;
    ASSERT_NE(deleteId, 0);
    EXPECT_TRUE(f.runner.AnswerMenu(deleteId));
    EXPECT_TRUE(popup->isVisible());
    // Answering the menu opens the question and deletes nothing yet. Its text takes the number and
    // the plural from the two selected rows.
    EXPECT_EQ(popup->mMessageElement->GetText(), "Are you sure you want to delete 2 presets?");
    EXPECT_EQ(popup->mTitleElement->GetText(), "Delete Presets");
}

TEST(PresetBrowserResultList, AConfirmedDeletionRemovesThePresetsTheQuestionCounted)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* popup = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> paths;
    // All four paths are copied up front, because the rows are numbered anew once presets are gone
    // and the entries could no longer tell which files were meant.
    for (const auto& entry : f.Entries())
        paths.push_back(entry.mFilePath);
    ASSERT_EQ(paths.size(), 4u);

    f.list->SetSelectedRows({1, 3}, false);
    testkit::gui::MouseUp(*f.list, f.RowPoint(3, false), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    int deleteId = 0;
    for (const auto& item : ScriptedModalRunner::ItemsOf(f.runner.mMenus.back().mMenu))
        if (item.mText == "Delete Preset")
            deleteId = item.mId;
    ASSERT_NE(deleteId, 0);
    EXPECT_TRUE(f.runner.AnswerMenu(deleteId));
    ASSERT_TRUE(popup->isVisible());
    // The selection moves while the question is open, as a program change or a keyboard's browsing moves it.
    f.list->SetSelectedRows({0}, false);
    ASSERT_TRUE(popup->mButtons[0].action);
    // Runs the first button's action directly, which is the confirming one, in place of a click on
    // the popup.
    popup->mButtons[0].action();
    EXPECT_TRUE(std::filesystem::exists(paths[0]));
    EXPECT_FALSE(std::filesystem::exists(paths[1]));
    EXPECT_TRUE(std::filesystem::exists(paths[2]));
    EXPECT_FALSE(std::filesystem::exists(paths[3]));
    // The list is refreshed as part of the deletion: four entries less the two removed, with no
    // refresh called by the test.
    EXPECT_EQ(f.Entries().size(), 2u);
}

TEST(PresetBrowserResultList, DragsEmitTheirSignalsAndTheDropCompletionRunsOnce)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    std::vector<int> lists;
    int singles = 0;
    int restricted = 0;
    int dropped = 0;
    f.Connect<void(int32_t)>(*f.list, "StartDraggingPresetList", [&](int32_t n) { lists.push_back(n); });
    f.Connect<void()>(*f.list, "StartDraggingPreset", [&] { ++singles; });
    f.Connect<void()>(*f.list, "StartDraggingPresetRestricted", [&] { ++restricted; });
    f.Connect<void()>(*f.list, "PresetDropped", [&] { ++dropped; });
    EXPECT_EQ(f.list->GetDragDescription(), "ROW_PRESET_DRAG");

    // JUCE starts a drag only when a parent of the dragged component is a DragAndDropContainer, so
    // the list is moved into one for this test.
    struct Container : juce::Component, juce::DragAndDropContainer
    {
    } container;
    container.setBounds(0, 0, 800, 600);
    // Remembered so that the list can be given back at the end. The container is a local and is
    // destroyed before the fixture, whose browser still refers to the list.
    auto* parent = f.list->getParentComponent();
    container.addAndMakeVisible(f.list);

    f.list->SetSelectedRows({0, 1, 2}, false);
    // The press is on row 1, which lies inside the selection of three, so the whole selection is
    // dragged and the signal carries 3. The signal for a single preset stays silent, and the
    // release counts as one drop.
    testkit::gui::Drag(*f.list, f.RowPoint(1, false), f.RowPoint(1, false) + juce::Point<float>(0.0f, 40.0f));
    EXPECT_EQ(lists, std::vector<int> {3});
    EXPECT_EQ(singles, 0);
    EXPECT_EQ(dropped, 1);

    int completions = 0;
    // With one row selected the list signal still fires, now with 1, and the single and the
    // restricted signals fire in addition.
    f.list->SetSelectedRows({3}, false);
    // This drag is made in separate steps of press, move and release, so that the completion can
    // be set between its start and its end.
    testkit::gui::MouseDown(*f.list, f.RowPoint(3, false));
    testkit::gui::MouseOptions moved;
    moved.dragged = true;
    // The event needs the point of the press as well as its own: the distance dragged is measured
    // between the two, here 12 pixels to the right.
    moved.downAt = f.RowPoint(3, false);
    f.list->mouseDrag(
        testkit::gui::MakeMouseEvent(*f.list, f.RowPoint(3, false) + juce::Point<float>(12.0f, 0.0f), moved));
    EXPECT_EQ(lists, (std::vector<int> {3, 1}));
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(restricted, 1);
    f.list->mDropCompletion = [&] { ++completions; };
    testkit::gui::MouseUp(*f.list, f.RowPoint(3, false));
    EXPECT_EQ(dropped, 2);
    // The drop signal has fired by the time the release returns, but the completion may come later
    // through the message loop, so messages are pumped until it has run.
    testkit::gui::PumpUntil([&] { return completions > 0; });
    EXPECT_EQ(completions, 1);
    // The callback is emptied once it has run, so a later drop cannot run it a second time.
    EXPECT_FALSE(f.list->mDropCompletion);
    parent->addAndMakeVisible(f.list);
}

TEST(PresetBrowserSlots, SwitchCategoriesTabsAndFilterPanels)
{
    const std::string extra =
        R"(<button title="User Filter Button" x="0" y="450" w="20" h="20"/>)"
        R"(<button title="Packs Filter Button" x="30" y="450" w="20" h="20"/>)"
        R"(<button title="Types Filter Button" x="60" y="450" w="20" h="20"/>)"
        R"(<smartcomponent title="Browse Panel Title Current Tag" x="90" y="450" w="100" h="20"/>)";
    ListFixture f(3, extra);
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto& filter = f.Controller().GetModel().mListFilter;
    f.CallSlot<void()>("SetLikedMode");
    // The slots differ in the category they leave in the filter: 1 for liked, 0 for home, and 3
    // for the user's presets. Turning user mode off goes back to 0.
    EXPECT_EQ(filter.category, 1);
    f.CallSlot<void()>("SetHomeMode");
    EXPECT_EQ(filter.category, 0);
    f.CallSlot<void(int32_t)>("ToggleUserMode", 1);
    EXPECT_EQ(filter.category, 3);
    auto* user = f.gui.Find<JuceVelmoraLib::Button>("User Filter Button");
    // The button's title is what a screen reader speaks, so it has to change along with the
    // filter.
    EXPECT_EQ(user->getTitle().toStdString(),
              "User Filter: On. Currently filters only the user's presets. Press Enter to filter all presets.");
    f.CallSlot<void(int32_t)>("ToggleUserMode", 0);
    EXPECT_EQ(filter.category, 0);

    // "Liked" is the tag whose panel title differs from its name; another tag, such as "Red", is
    // shown as it is.
    for (const auto& [tag, title] :
         std::vector<std::pair<std::string, std::string>> {{"Liked", "Liked Presets"}, {"Red", "Red"}})
    {
        f.CallSlot<void(const std::string&)>("SetCurrentTag", tag);
        EXPECT_EQ(f.gui.Find("Browse Panel Title Current Tag")->GetText(), title);
    }

    // Without a home tab, tab 1 shows the list and the filter buttons.
    f.CallSlot<void(int32_t)>("HandleTabSwitch", 1);
    EXPECT_TRUE(f.list->isVisible());
    EXPECT_TRUE(f.gui.Find("Packs Filter Button")->isVisible());

    // Hiding the banks panel hands the keyboard to its button.
    testkit::gui::FocusWindow focusWindow(f.gui.mGui.mRoot);
    f.CallSlot<void(int32_t)>("SetPacksFilterVisible", 0);
    EXPECT_TRUE(f.gui.Find("Packs Filter Button")->hasKeyboardFocus(false));
    f.CallSlot<void(int32_t)>("SetTypesFilterVisible", 1);
    // Opening the types panel turns matching on for the types list. The packs panel was hidden
    // just before, and its list must have it off.
    EXPECT_TRUE(f.Controller().GetTypesList().mMatching);
    EXPECT_FALSE(f.Controller().GetPacksList().mMatching);

    // The row index decides and the text has no say: any string given with 2 must make row 2 the
    // current one.
    f.CallSlot<void(const std::string&, int32_t)>("SetSelectedPreset", std::string("ignored"), 2);
    EXPECT_EQ(f.Controller().GetModel().GetCurrentIndex(), 2);
}

TEST(PresetBrowserSlots, TheArtistsFilterSwitchesWithTheTabsOnlyInSoundDesignMode)
{
    const std::string extra = R"(<button title="Home Page Button" x="0" y="450" w="20" h="20"/>)"
                              R"(<button title="Types Filter Button" x="30" y="450" w="20" h="20"/>)"
                              R"(<button title="Artists Filter Button" x="60" y="450" w="20" h="20"/>)";
    for (const bool soundDesign : {false, true})
    {
        // A new fixture for each mode, with the mode set through prepare, so that it is in the
        // preset manager before the browser is built. The false before it is the default, written
        // out to reach the last parameter.
        ListFixture f(3, extra, false, [&](testkit::gui::FakePresetManager& m) { m.mSoundDesign = soundDesign; });
        ASSERT_TRUE(f.built) << f.gui.Error();
        // The home tab hides the list and the filter buttons of the set.
        f.CallSlot<void(int32_t)>("HandleTabSwitch", 0);
        EXPECT_FALSE(f.gui.Find("Types Filter Button")->isVisible());
        // In sound design mode the button hides on the home tab like the types button beside it;
        // otherwise it stays visible there. On tab 1 it shows in both modes.
        EXPECT_EQ(f.gui.Find("Artists Filter Button")->isVisible(), !soundDesign) << soundDesign;
        f.CallSlot<void(int32_t)>("HandleTabSwitch", 1);
        EXPECT_TRUE(f.gui.Find("Types Filter Button")->isVisible());
        EXPECT_TRUE(f.gui.Find("Artists Filter Button")->isVisible());
    }
}

TEST(PresetBrowserResultList, TagTogglesAreAnnouncedAndTheTitleTellsTheSelection)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // The second argument receives a function and returns true without running it, so whatever the
    // manager hands over there is not carried out in this test.
    JuceVelmoraLib::TagsManager tags(&f.Controller(), [](std::function<void()>) { return true; });
    // The controller keeps a pointer to a local that is destroyed before the fixture, so the
    // pointer is set back to null at the end of the test.
    f.Controller().SetTagsManager(&tags);
    ASSERT_EQ(f.list->GetRowCount(), 4);
    const std::string first = std::filesystem::path(f.Entries()[0].mFilePath).filename().string();
    const std::string second = std::filesystem::path(f.Entries()[1].mFilePath).filename().string();

    // A toggle over several rows gives one announcement with the file names joined by commas, not
    // one for each row. Both rows lack the tag, so both get it; the second call finds it on row 0
    // and takes it off that row alone.
    EXPECT_TRUE(f.list->ToggleTag({0, 1}, "Green"));
    EXPECT_TRUE(f.list->ToggleTag({0}, "Green"));
    EXPECT_EQ(f.announced, (std::vector<std::string> {"Preset " + first + ", " + second + " added to tag Green",
                                                      "Preset " + first + " removed from tag Green"}));

    // The accessibility title: the count without a selection, else the selected row's name and its like.
    f.list->SetSelectedRows({}, false);
    // With nothing selected the title is the count, and a tag name given here is put in front of
    // it.
    f.list->UpdateAccessibilityTitle("", true);
    EXPECT_EQ(f.list->getTitle().toStdString(), "4 presets found");
    f.list->UpdateAccessibilityTitle("Green", true);
    EXPECT_EQ(f.list->getTitle().toStdString(), "Green presets, 4 presets found");
    // The click brings the title up to date by itself. Liking the row afterwards is followed by an
    // explicit call, which adds the "liked" part.
    testkit::gui::Click(*f.list, f.RowPoint(2, false));
    EXPECT_EQ(f.list->getTitle().toStdString(), f.list->GetText(2, 0));
    f.list->SetRowsLiked({2}, true);
    f.list->UpdateAccessibilityTitle("", true);
    EXPECT_EQ(f.list->getTitle().toStdString(), f.list->GetText(2, 0) + ", liked");
    f.Controller().SetTagsManager(nullptr);
}

TEST(PresetBrowserResultList, TheRowMenuPromptsForANewBankAndShowsARefusedName)
{
    ListFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* prompt = f.gui.Find<JuceVelmoraLib::TextInputPopup>("TextInputPopup");
    auto* popup = f.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(popup, nullptr);
    // Copied, because creating a bank adds presets and can change the entries while the original
    // path is still needed.
    const std::filesystem::path source = f.Entries()[1].mFilePath;

    f.browser->SelectRow(1, false);
    testkit::gui::MouseUp(*f.list, f.RowPoint(1, false), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    int newBank = 0;
    for (const auto& item : ScriptedModalRunner::ItemsOf(f.runner.mMenus.back().mMenu))
        if (item.mText == "+ New Bank")
            newBank = item.mId;
    ASSERT_NE(newBank, 0);
    EXPECT_TRUE(f.runner.AnswerMenu(newBank));
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->mTitleElement->GetText(), "New bank");
    EXPECT_EQ(prompt->GetTextBox()->GetText(), "New bank");

    // A name that is no bank folder is refused: the prompt stays and the message tells why.
    ASSERT_TRUE(prompt->mAcceptAction);
    // The return value tells the prompt whether the name was taken: false for a refused one, true
    // once the bank has been made.
    EXPECT_FALSE(prompt->mAcceptAction("../x"));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitleElement->GetText(), "Cannot create bank");
    // The preset lies in its bank's folder, and the banks lie side by side one level up. "../x"
    // from there would land a further level up, hence three steps from the file.
    EXPECT_FALSE(std::filesystem::exists(source.parent_path().parent_path().parent_path() / "x"));

    // A good name copies the preset into the new bank.
    EXPECT_TRUE(prompt->mAcceptAction("Fresh"));
    EXPECT_TRUE(std::filesystem::is_regular_file(source.parent_path().parent_path() / "Fresh" / source.filename()));
    EXPECT_TRUE(std::filesystem::is_regular_file(source)) << "the copy leaves the original";
}

TEST(PresetBrowserResultList, FilterModeAndHardwareStepsHighlightTheirRow)
{
    ListFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.Entries().size(), 4u);
    // A copy rather than a reference, since the next call changes the model that holds the
    // entries.
    const JuceVelmoraLib::PresetListEntry entry = f.Entries()[2];
    f.Controller().GetModel().SetCurrentPreset(entry, entry.mFilePath, 2);
    // A hardware step left the first row highlighted; filter mode goes back to the current preset's row.
    f.Controller().GetModel().SetHighlightedIndex(0);
    // The slot must bring the highlight from row 0 back to row 2 and leave the current index as it
    // is.
    f.CallSlot<void()>("SwitchToFilterModePreset");
    EXPECT_EQ(f.list->GetHighlightedRow(), 2);
    EXPECT_EQ(f.Controller().GetModel().GetCurrentIndex(), 2);
    // One step forward from row 2 lands on row 3, the last of the four, and the list's highlight
    // has to follow the controller there.
    f.Controller().StepPreset(1, 0.0f);
    EXPECT_EQ(f.list->GetHighlightedRow(), 3);
}

// A featured row's long name stops before the featured glyph at the right end of its column, whatever the
// list's width and the glyph's offset; a row that is not featured, and the other columns, keep the whole width.
TEST(PresetBrowserResultList, ALongNameEndsBeforeTheFeaturedGlyph)
{
    ListFixture f(1);
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::SBrowserRow featured;
    // 200 wide letters, so that the length of the name does not limit the width measured below.
    // The second row differs from the first in the featured flag alone.
    featured.mName = std::string(200, 'W');
    featured.mFeatured = true;
    JuceVelmoraLib::SBrowserRow plain = featured;
    plain.mFeatured = false;
    f.list->SetRows({featured, plain});
    for (const auto& [width, offset] : std::vector<std::pair<int, float>> {
             {800, 40.0f}, {800, 0.0f}, {800, 80.0f}, {500, 40.0f}, {500, 80.0f}, {240, 40.0f}, {240, 0.0f}})
    {
        // Several cases in a row share one width and change only the offset. JUCE sends no resize
        // when the size stays the same, so the limit must hold without one.
        f.list->mFeaturedIconMiddleOffsetX = offset;
        f.list->setSize(width, f.list->getHeight());
        const std::int32_t h = f.list->RowHeight();
        ASSERT_GT(h, 0);
        const auto& name = f.list->mColumns.at(0);
        const std::int32_t text = f.list->GetCellTextWidth(0, 0);
        // The text's right edge may touch the glyph's square but not pass it: text starting at 60
        // with the square at 300 leaves 240 at most. The next check sees to it that some width is
        // left even in the narrowest list.
        EXPECT_LE(static_cast<float>(name.mTextX + text), f.list->FeaturedSquare(0).getX()) << width << " " << offset;
        EXPECT_GT(text, 0) << width << " " << offset;
        EXPECT_LE(text, name.mTextWidth - h) << width << " " << offset;
        // The full width of a cell is the column's text width less one row height: 240 and a
        // height of 20 give 220. A featured name may be at most that wide.
        EXPECT_EQ(f.list->GetCellTextWidth(1, 0), name.mTextWidth - h) << width << " " << offset;
        for (std::int32_t column = 1; column < static_cast<std::int32_t>(f.list->mColumns.size()); ++column)
            EXPECT_EQ(f.list->GetCellTextWidth(0, column),
                      f.list->mColumns[static_cast<size_t>(column)].mTextWidth - h);
    }
}

// A name that rows of other banks share keeps, in a narrow column, the bank that tells the rows apart: the name
// is cut short and the bank stays whole; a text that fits shows whole. The name keeps four letters: with no room
// for them beside the whole bank, the bank gives way from its start and keeps its end (its number); a text with
// room for neither is left to the drawing to cut.
TEST(PresetBrowserResultList, ASharedNameKeepsAFewLettersAndTheBanksNumberWhenTheColumnIsNarrow)
{
    const juce::Font font(14.0f);
    // Measures with the very font that is passed to the function, so the cases hold whatever
    // typeface the host supplies. Rounded up, as a text 100.2 pixels wide would not fit in 100.
    const auto width = [&](const char* text) {
        return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text))));
    };
    // Most widths are the measured size of the expected text, so one letter more would not fit.
    // "Brok..." keeps the four letters while the bank shrinks to its last three characters; "Sub"
    // is shorter than four and stays whole. At 20 pixels nothing fits and the full text comes
    // back, and an empty bank adds no brackets.
    const struct
    {
        const char* name;
        const char* bank;
        int width;
        const char* shown;
    } cases[] = {
        {"Broken Speaker", "Factory_1", 1000, "Broken Speaker (Factory_1)"},
        {"Broken Speaker", "Factory_1", width("Broken Speaker (Factory_1)"), "Broken Speaker (Factory_1)"},
        {"Broken Speaker", "Factory_1", width("Broken... (Factory_1)") + 1, "Broken... (Factory_1)"},
        {"Broken Speaker", "Factory_1", width("Brok... (Factory_1)"), "Brok... (Factory_1)"},
        {"Broken Speaker", "Factory_2", width("Brok... (...y_2)"), "Brok... (...y_2)"},
        {"Sub", "Factory_2", width("Sub (...y_2)"), "Sub (...y_2)"},
        {"Broken Speaker", "Factory_1", 20, "Broken Speaker (Factory_1)"},
        {"Broken Speaker", "", 20, "Broken Speaker"},
    };
    for (const auto& c : cases)
    {
        const juce::String shown = JuceVelmoraLib::NameWithItsBank(c.name, c.bank, font, c.width);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.name << " " << c.bank << " " << c.width;
    }
}

// Two rows of one long name from two banks are drawn apart in the list: each shows its bank.
TEST(PresetBrowserResultList, RowsOfALongNameFromTwoBanksLookApart)
{
    ListFixture f(1);
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::SBrowserRow first;
    first.mName = "Broken Speaker Under The Bridge";
    first.mBankShown = "Factory";
    JuceVelmoraLib::SBrowserRow second = first;
    second.mBankShown = "Factory_1";
    f.list->SetRows({first, second});
    // A selected row has a background of its own, which would make the two rows differ whatever
    // their text.
    f.list->SetSelectedRows({}, false);
    const int h = f.list->RowHeight();
    ASSERT_GT(h, 0);
    // White on black lets the brightness test below tell letters from background.
    f.list->SetBgColour(juce::Colours::black);
    f.list->SetTextColour(juce::Colours::white);
    const juce::Image picture = testkit::gui::PaintComponent(*f.list);
    const auto& name = f.list->mColumns.at(0);
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = name.mTextX; x < name.mTextX + name.mTextWidth; ++x)
        {
            // Counts the bright pixels of the first row, inside the text area of the name column.
            // The other count compares each pixel with the one a row height lower, so with a
            // height of 20 the pixel at y = 5 is set against y = 25 in the second row.
            inked += picture.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
            differing += picture.getPixelAt(x, y) != picture.getPixelAt(x, y + h) ? 1 : 0;
        }
    // Tells a row that was not drawn at all from two rows drawn alike, which would both leave
    // nothing differing.
    ASSERT_GT(inked, 20) << "the first row draws its name";
    EXPECT_GT(differing, 20) << "the two rows draw the same name text";
}

TEST(PresetBrowserResultList, TheCurrentPresetRowIsTheRowOfThePresetManagersFileWhileRecommendationsAreOn)
{
    // Makes a preset current in the preset manager, not in the browser. The record gets the id the
    // controller has for the path.
    const auto makeCurrent = [](ListFixture& f, const std::string& path) {
        JuceVelmoraLib::PresetData record;
        record.mId = f.Controller().GetPresetDataIdByPath(path);
        f.gui.mGui.mPresets.SetCurrentPreset(record, path, 0);
    };
    {
        // This product answers no: whatever is current, no row.
        ListFixture f(3);
        ASSERT_TRUE(f.built) << f.gui.Error();
        EXPECT_FALSE(f.list->mRecommendationsEnabled);
        makeCurrent(f, f.Entries()[1].mFilePath);
        EXPECT_EQ(f.list->GetRecommendedRow(), -1);
    }
    // The third argument makes the preset manager answer that similar presets can be found, which
    // switches the recommendations on for this list.
    ListFixture f(3, {}, true);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_TRUE(f.list->mRecommendationsEnabled);
    ASSERT_EQ(f.Entries().size(), 3u);
    for (const size_t row : {size_t(2), size_t(0)})
    {
        makeCurrent(f, f.Entries()[row].mFilePath);
        // The browser's own current entry elsewhere does not count.
        const size_t other = (row + 1) % 3;
        f.Controller().SetCurrentEntry(f.Entries()[other].mId, f.Entries()[other].mFilePath);
        EXPECT_EQ(f.list->GetRecommendedRow(), static_cast<int>(row));
    }
    // A file the database does not know.
    makeCurrent(f, (f.library.dir.Path() / "Zorvek/User/Bank 0/Unknown").string());
    // The preset manager's file has no row here, and the browser's own entry, still set from the
    // loop, must not be used in its place.
    EXPECT_EQ(f.list->GetRecommendedRow(), -1);
}

TEST(PresetBrowserResultList, ColumnModeHeartAndFeaturedOffsetComeFromTheElementElseItsStyle)
{
    // Mode 0 shows the name alone, 1 adds the type and 2 the third column. A favorite x of -1
    // means that neither the element nor its style gave one.
    struct Case
    {
        std::string attributes;
        int mode;
        int favoriteX;
        float featuredOffset;
    };
    const std::string style = R"(<predefined-styles><predefined-style title="two" display-only-two-columns="1" )"
                              R"(favorite-x="12"/></predefined-styles>)";
    // The name-only attribute wins over the two-column one when both are set. In the last case the
    // element's own values beat the style's, even a 0 that switches off what the style switched
    // on.
    const std::vector<Case> cases = {
        {"", 2, -1, 40.0f},
        {R"(display-only-two-columns="1")", 1, -1, 40.0f},
        {R"(display-only-preset-name="1" display-only-two-columns="1")", 0, -1, 40.0f},
        {R"(predefined-style="two")", 1, 12, 40.0f},
        {R"(predefined-style="two" display-only-two-columns="0" favorite-x="30" )"
         R"(featured-icon-middle-offset-x="25")",
         2, 30, 25.0f},
    };
    testkit::gui::WidgetFromXml gui {800, 600};
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM, &gui.mGui.mPresets);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    std::string lists;
    // All lists go into one window under numbered titles, "List 0" to "List 4", so the style sheet
    // is built once and each list is found again by its case's index.
    for (size_t i = 0; i < cases.size(); ++i)
        lists += R"(<presetbrowserresultlist title="List )" + std::to_string(i) + R"(" x="0" y="0" w="800" h="100" )" +
                 kListStyle + " " + cases[i].attributes + "/>";
    ASSERT_TRUE(gui.Build(lists, style)) << gui.Error();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto* list = gui.Find<PresetBrowserResultList>("List " + std::to_string(i));
        ASSERT_NE(list, nullptr) << cases[i].attributes;
        EXPECT_EQ(list->mDisplayMode, cases[i].mode) << cases[i].attributes;
        // The number of columns is one more than the mode: 1, 2 and 3 for modes 0, 1 and 2.
        EXPECT_EQ(list->mColumns.size(), static_cast<size_t>(cases[i].mode == 0 ? 1 : cases[i].mode + 1))
            << cases[i].attributes;
        EXPECT_EQ(list->mFavoriteX, cases[i].favoriteX) << cases[i].attributes;
        EXPECT_EQ(list->mFeaturedIconMiddleOffsetX, cases[i].featuredOffset) << cases[i].attributes;
        EXPECT_FALSE(list->mRecommendationsEnabled);
    }
}
