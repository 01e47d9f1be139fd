// The browser search bar's suggestions over a real indexed library: the four searched categories, the
// wildcards of LIKE taken literally, the highlight moved by the arrow keys, Return applying the highlighted
// name as a filter or confirming the text search, a press, Escape and a preset click on the bar, and the
// rows the dialog requires.
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/SearchResultDialog.h"

#include "jucevelmoralib/tests/gui/MessagePopupFixture.h"
#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using JuceVelmoraLib::PresetBrowserController;
using JuceVelmoraLib::SearchCategory;
using JuceVelmoraLib::SearchResultDialog;
using JuceVelmoraLib::SmartSearchBarPresetBrowser;

namespace
{
using testfixtures::DialogElement;

// Adds four banks to the indexed library and builds the search bar and its dialog, either alone or
// with the bar inside a browser. Type runs a search at once, Row reads the suggestions of one
// category, and Press sends a key to the bar. Tests that need the browser's list, filter strip or
// arrow keys ask for the second layout.
struct SearchGui : testfixtures::PresetLibraryGui
{
    // With inBrowser the bar is the browser's "searchbar" child.
    explicit SearchGui(const std::string& dialog = DialogElement(), bool inBrowser = false)
    {
        // Banks whose names hold the LIKE wildcards, or look like them without.
        for (const char* pack : {"Dark_Side", "DarkXSide", "100%Acid", "100 Acid"})
        {
            // The four presets share type, subtype and style, so a bank search can tell them apart
            // only by the bank name.
            auto id = testfixtures::LibraryIdentity(false, pack, std::string("Pad of ") + pack);
            id.mType = "Pad";
            id.mSubtype = "Warm Pad";
            id.mCharacteristics["Styles"] = {"Glassy"};
            Write(id);
        }
        // Indexing comes after the writing; without it the new banks would be files on disk that
        // no search finds.
        Controller().IndexPresetFolder((dir.Path() / "Zorvek").string());
        // Tests do not wait for this refresh delay, since Type fires the search timer itself.
        const std::string barElement = R"(<smartsearchbarpresetbrowser title="searchbar" x="0" y="0" w="600" h="24" )"
                                       R"(editable="1" refresh-delay="5000"/>)";
        const std::string chips =
            R"(<activefilterscomponent title="Active Filters" x="0" y="30" w="600" h="20" item-h="20"/>)";
        // The dialog stands outside the browser element in both layouts. The plain layout also
        // leaves out the message popup and the filter strip, which the tests of missing components
        // rely on.
        built = gui.Build(inBrowser ? testfixtures::MessagePopupElement() +
                                          testfixtures::BrowserElement(barElement + chips) + dialog
                                    : barElement + dialog);
        bar = gui.Find<SmartSearchBarPresetBrowser>("searchbar");
        // The bar can be absent after a failed build, and some tests expect such a failure, so the
        // controller is attached only to a bar that was found.
        if (bar != nullptr)
            bar->SetController(&Controller());
        dialogPtr = gui.Find<SearchResultDialog>("SearchResultDialog");
    }
    // The manager returns a more general pointer; the tests need the concrete controller for its
    // filter lists and active filters.
    PresetBrowserController& Controller()
    {
        return *dynamic_cast<PresetBrowserController*>(Manager().FindPresetBrowserController());
    }
    // Writes the live editor without a change notification, then runs the search callback by hand,
    // so the suggestions are up to date on return. The committed text of the bar is left alone,
    // which the Escape test uses.
    void Type(const std::string& text)
    {
        bar->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
        bar->timerCallback(JuceVelmoraLib::SmartSearchBar::kSearchTimer);
    }
    // The names shown in a row.
    std::vector<std::string> Row(SearchCategory category) const
    {
        std::vector<std::string> names;
        // The dialog keeps the results of all categories in one list, so a row is picked out by
        // category, in the order of that list.
        for (const auto* result : dialogPtr->GetResults())
            if (result->GetResult().category == category)
                names.push_back(result->GetResult().name);
        return names;
    }
    // Returns whether the bar took the key; false leaves it to the editor.
    bool Press(int key) { return bar->keyPressed(testkit::gui::MakeKey(key)); }

    bool built = false;
    SmartSearchBarPresetBrowser* bar = nullptr;
    SearchResultDialog* dialogPtr = nullptr;
};
} // namespace

TEST(SearchResultDialog, SuggestsTypesSubtypesAndBanksWithTheWildcardsTakenLiterally)
{
    SearchGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.dialogPtr, nullptr);
    EXPECT_EQ(f.dialogPtr->getParentComponent(), &f.gui.mGui.mRoot) << "the dialog lies above the whole GUI";

    // Upper case on purpose: the search ignores case and matches inside a name, so "BASS" finds
    // both "Bass" and "Sub Bass".
    f.Type("BASS");
    ASSERT_TRUE(f.dialogPtr->IsOpen());
    EXPECT_EQ(f.Row(SearchCategory::Type), (std::vector<std::string> {"Bass"}));
    EXPECT_EQ(f.Row(SearchCategory::Subtype), (std::vector<std::string> {"Sub Bass"}));
    EXPECT_TRUE(f.Row(SearchCategory::Bank).empty());
    // Only categories with results show their zone. Here these are Type and Subtype, giving a
    // height of 100, while the empty Bank zone is hidden.
    EXPECT_EQ(f.dialogPtr->GetVisibleZoneCount(), 2);
    EXPECT_EQ(f.dialogPtr->getHeight(), 100);
    EXPECT_FALSE(f.dialogPtr->GetZone(SearchCategory::Bank)->isVisible());
    // The panel rounds one corner, each result all four, and results centre their names.
    EXPECT_EQ(f.dialogPtr->GetRoundedCorners(), 2);
    for (const auto* result : f.dialogPtr->GetResults())
    {
        // The corners are bit flags: 15 is 1 + 2 + 4 + 8, all four, while the panel's 2 is a
        // single one.
        EXPECT_EQ(result->GetRoundedCorners(), 15);
        EXPECT_FLOAT_EQ(result->GetRoundedCornersSize(), 10.0f * f.dialogPtr->GetScaleFactor());
        // 36 is JUCE's centred justification, horizontally centred (4) plus vertically centred
        // (32).
        EXPECT_EQ(result->TextElement().GetJustification(), 36);
    }
    // All four added presets carry the style "Glassy", yet it is suggested once.
    f.Type("glass");
    EXPECT_EQ(f.Row(SearchCategory::Style), (std::vector<std::string> {"Glassy"}));
    EXPECT_TRUE(f.dialogPtr->GetZone(SearchCategory::Style)->isVisible());

    struct Case
    {
        std::string text;
        std::vector<std::string> banks;
    };
    // Each text would match more if its wildcard were live: "k_s" would also find "DarkXSide", and
    // "0%a" would find "100 Acid". Taken literally, each finds one bank.
    for (const Case& c :
         std::vector<Case> {{"_", {"Dark_Side"}}, {"k_s", {"Dark_Side"}}, {"%", {"100%Acid"}}, {"0%a", {"100%Acid"}}})
    {
        f.Type(c.text);
        EXPECT_EQ(f.Row(SearchCategory::Bank), c.banks) << c.text;
    }
    // At most two banks are asked for.
    f.Type("a");
    EXPECT_LE(f.Row(SearchCategory::Bank).size(), 2u);
    EXPECT_LE(f.Row(SearchCategory::Type).size(), 3u);

    // A search without a match closes the dialog instead of showing it empty.
    f.Type("zzz");
    EXPECT_FALSE(f.dialogPtr->IsOpen());
    EXPECT_FALSE(f.dialogPtr->isVisible());
    // Opens the suggestions first, so that the empty text that follows has something to close.
    f.Type("bass");
    f.Type("");
    EXPECT_FALSE(f.dialogPtr->IsOpen());
}

TEST(SearchResultDialog, ArrowsMoveTheHighlightAndReturnAppliesIt)
{
    // Uses the browser layout, because the bar handles the arrow keys only with the browser there.
    SearchGui f(DialogElement(), true);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Collects the values of the bar's signal in order. One confirmed search sends 1 and then 0,
    // so each Return adds a pair.
    std::vector<int> validated;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(f.bar->GetSignal("FilterValidated", entry));
    // The entry does not carry the signal's type, so the signature given here must match the
    // signal's own.
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry)->connect(
        [&](int32_t v) { validated.push_back(v); });
    std::vector<int> empty;
    ASSERT_TRUE(f.bar->GetSignal("IsEmpty", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry)->connect(
        [&](int32_t v) { empty.push_back(v); });

    f.Type("bass");
    // -1 means that no result is highlighted. Indexes count through all rows: here 0 is the type
    // "Bass" and 1 the subtype "Sub Bass".
    EXPECT_EQ(f.dialogPtr->GetHighlight(), -1);
    // The first Down goes in through the bar and the next keys through the dialog itself; both
    // move the same highlight.
    EXPECT_TRUE(f.Press(juce::KeyPress::downKey));
    EXPECT_EQ(f.dialogPtr->GetHighlight(), 0);
    EXPECT_EQ(f.dialogPtr->GetHighlightedCategory(), SearchCategory::Type);
    EXPECT_TRUE(f.dialogPtr->keyPressed(testkit::gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(f.dialogPtr->GetHighlightedCategory(), SearchCategory::Subtype);
    EXPECT_TRUE(f.dialogPtr->keyPressed(testkit::gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(f.dialogPtr->GetHighlight(), 0);
    EXPECT_TRUE(f.dialogPtr->keyPressed(testkit::gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(f.dialogPtr->GetHighlight(), -1) << "up from the first row goes back to the bar";

    // Return with the subtype highlighted selects it in its filter list and empties the bar.
    f.dialogPtr->SetHighlight(1);
    f.bar->ValidateSearch();
    // The subtype list is the one that changes, since the highlighted result's category decides
    // which filter it joins.
    EXPECT_EQ(f.Controller().GetSubtypesList().GetSelectedItems(), (std::vector<std::string> {"Sub Bass"}));
    EXPECT_EQ(validated, (std::vector<int> {1, 0}));
    EXPECT_TRUE(f.bar->GetEditor().getText().isEmpty());
    // Only the last value matters, so the test does not depend on how often the signal was sent
    // before.
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.back(), 1) << "the emptied bar says so";
    EXPECT_FALSE(f.dialogPtr->IsOpen());

    // Without a highlight, Return confirms the text search.
    f.Type("bass");
    f.bar->ValidateSearch();
    EXPECT_FALSE(f.dialogPtr->IsOpen());
    // The list still holds the first pair, so a second search confirmed without a highlight makes
    // four values.
    EXPECT_EQ(validated, (std::vector<int> {1, 0, 1, 0}));
    // Indexes that belong to no result are refused with false, both past the end and below zero.
    EXPECT_FALSE(f.bar->ApplyResult(7));
    EXPECT_FALSE(f.bar->ApplyResult(-1));
}

TEST(SearchResultDialog, TheHighlightedResultTakesTheDialogsHoverColour)
{
    // Colours are written with alpha first. No attribute gives the same as an explicit 00FFFFFF: a
    // fully transparent background for the highlighted result.
    struct Case
    {
        std::string attribute;
        juce::uint32 highlighted;
    };
    const std::vector<Case> cases {
        {R"(hover-color="FF3366CC")", 0xFF3366CCu},
        {"", 0x00FFFFFFu},
        {R"(hover-color="00FFFFFF")", 0x00FFFFFFu},
    };
    for (const auto& c : cases)
    {
        SearchGui f(DialogElement("", c.attribute));
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.Type("bass");
        ASSERT_GE(f.dialogPtr->GetResults().size(), 2u);
        f.dialogPtr->SetHighlight(1);
        // Recolours the results after the highlight has moved, so the background read below
        // belongs to the new highlight.
        f.dialogPtr->RefreshResultColours();
        const auto& results = f.dialogPtr->GetResults();
        EXPECT_EQ(results[1]->Background().GetColour().getARGB(), c.highlighted) << c.attribute;
        // The neighbour keeps the normal background, so the hover colour goes to the highlighted
        // result alone.
        EXPECT_EQ(results[0]->Background().GetColour().getARGB(), 0xFF202020u) << c.attribute;
    }
}

// Every category has its row of results; one outside them is an error of its own.
TEST(SearchResultDialog, EachCategoryHasItsRowAndOthersAreRefused)
{
    SearchGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    for (int category = 0; category < SearchResultDialog::kCategoryCount; ++category)
        EXPECT_NE(f.dialogPtr->GetResultContainer(category), nullptr) << category;
    // The two values just outside the valid range of 0 to kCategoryCount - 1.
    for (int category : {-1, SearchResultDialog::kCategoryCount})
    {
        try
        {
            f.dialogPtr->GetResultContainer(category);
            // Reached only if the call did not throw, so a silently accepted category fails the
            // test.
            ADD_FAILURE() << category;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "SearchResultDialog: given filter category (" +
                                                     std::to_string(category) + ") does not match any result category");
        }
    }
    // The lightened colour a result is made with.
    EXPECT_EQ(SearchResultDialog::LightenedColour(juce::Colour(0x40408000u)).getARGB(), 0x4076A448u);
}

// To a screen reader a result is a button whose press applies it.
TEST(SearchResultDialog, AResultIsAButtonWhosePressAppliesIt)
{
    SearchGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Type("bass");
    ASSERT_FALSE(f.dialogPtr->GetResults().empty());
    JuceVelmoraLib::SearchResultComponent& first = *f.dialogPtr->GetResults().front();
    ASSERT_EQ(first.GetResult().category, SearchCategory::Type);
    // Copied, so the check after the press does not depend on the result component still being
    // there.
    const std::string name = first.GetResult().name;
    // Its row's flex box places it: centred across, a gap of 10 after it, never narrower than its text.
    EXPECT_EQ(first.mFlexItem.mAlignSelf, 3);
    EXPECT_EQ(first.mFlexItem.mMarginRight, 10);
    EXPECT_EQ(first.mFlexItem.mMaxHeight, 45);
    // 30 plus 16 for each character: "Bass" has 4, so the minimum is 94, and the laid-out width is
    // exactly that.
    EXPECT_EQ(first.mFlexItem.mMinWidth, 30 + 16 * static_cast<int>(name.size()));
    EXPECT_EQ(first.getWidth(), first.mFlexItem.mMinWidth);
    // The handler is created directly, so no screen reader has to be running. Invoking its press
    // action must have the effect of a real press.
    const auto handler = first.createAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_TRUE(handler->getActions().invoke(juce::AccessibilityActionType::press));
    EXPECT_EQ(f.Controller().GetTypesList().GetSelectedItems(), (std::vector<std::string> {name}));
}

TEST(SearchResultDialog, TheBarNeedsTheBrowserController)
{
    // A bare GUI without the preset library, so no browser controller exists when the bar is
    // built.
    testkit::gui::WidgetFromXml gui(600, 400);
    EXPECT_FALSE(gui.Build(R"(<smartsearchbarpresetbrowser title="searchbar" x="0" y="0" w="600" h="24"/>)"));
    EXPECT_NE(gui.Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos)
        << gui.Error();
}

TEST(SearchResultDialog, EveryRowIsRequired)
{
    // Leaves out the zone of the bank row while the others stay; one missing row is enough to fail
    // the build.
    SearchGui f(DialogElement("Banks Filter Zone"));
    EXPECT_FALSE(f.built);
    EXPECT_NE(f.gui.Error().find("SearchResultDialog not all mandatory Zones component have been found."),
              std::string::npos)
        << f.gui.Error();
}

TEST(SearchResultDialog, TheProductDescriptionOfThePresetControlsBuilds)
{
    std::ifstream in(std::string(ZORVEK_RESOURCES_DIR) + "/gui_xml/gui-preset-toolbar.xml");
    ASSERT_TRUE(in);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t begin = text.find("<components>");
    const size_t end = text.find("</components>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    testfixtures::PresetLibraryGui library;
    // The parts use the product's icon font and lie where the product's panel places them.
    std::filesystem::create_directories(library.gui.mGui.mFolder.Path() / "fonts");
    std::filesystem::copy_file(std::filesystem::path(ZORVEK_RESOURCES_DIR) / "fonts/Velmora.ttf",
                               library.gui.mGui.mFolder.Path() / "fonts/Velmora.ttf");
    // Only what lies between the two tags is used: 12 is the length of "<components>", so it is
    // skipped at the start and subtracted from the length. The panel element takes its place as
    // the parent.
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() +
                                  R"(<smartcomponent title="Panel" x="0" y="0" w="2400" h="1520" check-bounds="0">)" +
                                  text.substr(begin + 12, end - begin - 12) + "</smartcomponent>"))
        << library.gui.Error();
    auto* toolbar = library.gui.Find<JuceVelmoraLib::BrowserToolbarPreset>("ToolbarPreset");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->IsMandatoryButtonsDefined());
    // The toolbar has found the save popup among the parts built with it.
    EXPECT_NE(toolbar->GetSavePopup(), nullptr);
    EXPECT_EQ(toolbar->mPresetLoadDelayMs, 150);
    EXPECT_NE(library.gui.Find<SearchResultDialog>("SearchResultDialog"), nullptr);
    auto* controller = dynamic_cast<PresetBrowserController*>(library.Manager().FindPresetBrowserController());
    EXPECT_EQ(controller->mFileChooserPattern, "*.zvpreset;*.zvbank");
}

TEST(SearchResultDialog, TheBarTellsTheActiveFiltersToScreenReaders)
{
    {
        // Without the browser's active-filters strip there is nothing to tell, whatever the filter set holds.
        SearchGui bare;
        ASSERT_TRUE(bare.built) << bare.gui.Error();
        // The filter goes into the controller's set, yet the text does not change, because the bar
        // reads the strip and not the set.
        bare.Controller().GetActiveFilters().AddFilter(
            JuceVelmoraLib::MakeActiveFilter(JuceVelmoraLib::FilterCategories::Type, "Bass", &bare.Controller()));
        EXPECT_EQ(bare.bar->GetActiveFiltersText(), "Currently no active filters.");
    }
    SearchGui f(DialogElement(), true);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // With the strip present but empty the text has two spaces after "Currently"; without a strip
    // it has one. The difference is part of the expected text.
    EXPECT_EQ(f.bar->GetActiveFiltersText(), "Currently  no active filters.");
    f.bar->UpdateEditorTitle();
    // The title wraps the filter text in instructions. An empty editor gets the "Type in to
    // search" wording; once it holds text, the title quotes that text instead.
    EXPECT_EQ(f.bar->GetEditor().getTitle().toStdString(),
              "Search editor, Currently  no active filters. Type in to search presets then press Enter to apply "
              "filter, use arrow keys to select filters or tab to exit the editor. ");
    JuceVelmoraLib::PresetBrowserFilters& filters = f.Controller().GetActiveFilters();
    filters.AddFilter(
        JuceVelmoraLib::MakeActiveFilter(JuceVelmoraLib::FilterCategories::Characteristic, "Dark", &f.Controller()));
    filters.AddFilter(
        JuceVelmoraLib::MakeActiveFilter(JuceVelmoraLib::FilterCategories::Type, "Bass", &f.Controller()));
    EXPECT_EQ(f.bar->GetActiveFiltersText(), "Currently  no active filters.") << "the strip shows none yet";
    // The strip's chips, as the filter set publishes them, are what the bar tells.
    auto* chips = f.gui.Find<JuceVelmoraLib::ActiveFiltersComponent>("Active Filters");
    ASSERT_NE(chips, nullptr);
    // Fills the strip by hand. The bar then tells the chips in reverse order, "Bass" before
    // "Dark", with a comma and a space after each, the last included.
    chips->SetItems({"Dark", "Bass"}, 0, true);
    EXPECT_EQ(f.bar->GetActiveFiltersText(), "Currently 2 Active filters : Bass, Dark, ");
    f.bar->GetEditor().setText("acid", false);
    f.bar->UpdateEditorTitle();
    EXPECT_EQ(f.bar->GetEditor().getTitle().toStdString(),
              "Search editor, Currently 2 Active filters : Bass, Dark,  Press Enter to filter by current name : acid, "
              "type in to change it, use arrow keys to select filters or tab to exit the editor. ");

    // A name that already is an active filter is drawn in the active colour.
    f.Type("bass");
    ASSERT_FALSE(f.dialogPtr->GetResults().empty());
    // "Bass" was added above as an active Type filter, and the first suggestion is that same type.
    EXPECT_EQ(f.dialogPtr->GetResults().front()->GetTextColour(), f.dialogPtr->mItemTextActive);
}

TEST(SearchResultDialog, APressSearchesAgainAndEscapeOrAPresetClickClosesTheSuggestions)
{
    SearchGui f(DialogElement(), true);
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* browser = f.gui.Find<JuceVelmoraLib::PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);

    // Taking the focus alone does not start editing.
    f.bar->focusGained(juce::Component::focusChangedByTabKey);
    EXPECT_FALSE(f.bar->IsEditing());

    // A press on a bar holding text shows the suggestions again; on an empty bar it shows nothing.
    f.Type("bass");
    ASSERT_TRUE(f.dialogPtr->IsOpen());
    // Closed first, so that an open dialog after the press can only come from the press itself.
    f.dialogPtr->Close();
    testkit::gui::MouseDown(*f.bar, {10.0f, 10.0f});
    EXPECT_TRUE(f.dialogPtr->IsOpen());
    EXPECT_TRUE(f.bar->IsEditing());
    f.dialogPtr->Close();
    // Clears the live editor without a notification, so the press finds an empty bar that has run
    // no new search.
    f.bar->GetEditor().setText("", false);
    testkit::gui::MouseDown(*f.bar, {10.0f, 10.0f});
    EXPECT_FALSE(f.dialogPtr->IsOpen());

    // Escape in the editor closes the suggestions and puts the committed text back.
    f.bar->SetTextBoxText("acid");
    f.Type("bass");
    ASSERT_TRUE(f.dialogPtr->IsOpen());
    f.bar->textEditorEscapeKeyPressed(f.bar->GetEditor());
    EXPECT_FALSE(f.dialogPtr->IsOpen());
    EXPECT_EQ(f.bar->GetEditor().getText().toStdString(), "acid");

    // A click on a preset of the list closes them; a double click is the list's own.
    f.Type("bass");
    ASSERT_TRUE(f.dialogPtr->IsOpen());
    // The row is the same in both calls; only the second argument differs. With 0 the suggestions
    // stay open, with 1 they close.
    browser->OnListRowClicked(0, 0);
    EXPECT_TRUE(f.dialogPtr->IsOpen());
    browser->OnListRowClicked(0, 1);
    EXPECT_FALSE(f.dialogPtr->IsOpen());
}

TEST(SearchResultDialog, AResultPressedOrAKeyAfterTheBarIsGoneDoesNothing)
{
    SearchGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Type("bass");
    ASSERT_FALSE(f.dialogPtr->GetResults().empty());
    // This result belongs to the dialog, which stays alive when the bar is removed, so it can
    // still be pressed.
    JuceVelmoraLib::SearchResultComponent& first = *f.dialogPtr->GetResults().front();
    // Turns null when the component is deleted, which proves that the bar is destroyed and not
    // merely detached.
    const juce::Component::SafePointer<SmartSearchBarPresetBrowser> bar(f.bar);
    // Takes ownership of the bar from the root and destroys it at once. From here on the fixture's
    // own bar pointer is stale, so Type and Press must not be used.
    f.gui.mGui.mRoot.TakeNamedChild("searchbar", true).reset();
    ASSERT_EQ(bar.getComponent(), nullptr);
    testkit::gui::MouseDown(first, {5.0f, 5.0f});
    EXPECT_TRUE(f.Controller().GetTypesList().GetSelectedItems().empty());
    // With no bar to pass the key to, the dialog reports it as not taken.
    EXPECT_FALSE(f.dialogPtr->keyPressed(testkit::gui::MakeKey('a')));
    // Has no result to check; the call only has to return with the bar gone.
    f.dialogPtr->SelectPreviousRow();
}

TEST(SearchResultDialog, KeysWithoutTheBrowserAreLeftToTheEditorWithAnErrorLineEach)
{
    // The dialog is required.
    {
        SearchGui f("", true);
        EXPECT_FALSE(f.built);
        EXPECT_NE(f.gui.Error().find("Mandatory component SearchResultDialog not found."), std::string::npos)
            << f.gui.Error();
    }
    const std::string line = "Missing components in SmartSearchBarPresetBrowser::keyPressed.";
    // The capture starts before the keys are pressed, so that their error lines are in it.
    testkit::LogCapture log("gui debug\n");
    // The dialog is there but the browser is not, which is enough for the bar to refuse its keys.
    SearchGui f(DialogElement(), false);
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.bar->GetEditor().setText("ba", false);
    // Keys the bar would take, with the components there.
    EXPECT_FALSE(f.Press(juce::KeyPress::downKey));
    EXPECT_FALSE(f.Press(juce::KeyPress::upKey));
    // The overload with a second argument is the one JUCE calls for key listeners, so Tab arrives
    // here as a key pressed inside the editor.
    EXPECT_FALSE(f.bar->keyPressed(testkit::gui::MakeKey(juce::KeyPress::tabKey), &f.bar->GetEditor()));
    const auto lines = log.Containing(line);
    // Three keys, three lines: the error is written for each key, not just the first time.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front().category, "gui");
    EXPECT_EQ(lines.front().level, "error");
    EXPECT_EQ(f.bar->GetEditor().getText().toStdString(), "ba");
}
