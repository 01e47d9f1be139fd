// The result list header: sort carets and directions reported per column, the option menu answered through
// the scripted runner, the sort button shown only on the selected column, and the style read from XML.
#include "jucevelmoralib/src/widgets/lists/ResultListHeader.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::ResultListHeader;
using JuceVelmoraLib::ResultListStyle;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Both callbacks append to one list of strings, so a test can check the order of option and sort
// events as well as their values. Column and option are written as 0-based numbers: "sort 1 0 up"
// is the second column, its first option, ascending.
struct Heard : ResultListHeader::IListener
{
    void OnColumnOptionChosen(std::int32_t column, std::int32_t option, bool) override
    {
        events.push_back("option " + std::to_string(column) + " " + std::to_string(option));
    }
    void OnSortChanged(std::int32_t column, std::int32_t option, bool ascending) override
    {
        events.push_back("sort " + std::to_string(column) + " " + std::to_string(option) +
                         (ascending ? " up" : " down"));
    }
    std::vector<std::string> events;
};

// A header "h" of three columns: sort and selection buttons on each, caption components when asked.
struct HeaderFixture
{
    // The children have 1-based names while the events and mColumns count from 0, so "h Sort
    // Button 2" belongs to mColumns[1].
    explicit HeaderFixture(bool captions)
    {
        ResultListStyle style;
        style.mTextGreyColour = juce::Colour(0xFF808080u);
        header = std::make_unique<ResultListHeader>("h", style);
        header->setBounds(0, 0, 300, 40);
        header->SetTextColour(juce::Colour(0xFFFFFFFFu));
        for (int n = 1; n <= 3; ++n)
        {
            Add(new Button("h Sort Button " + std::to_string(n), false));
            Add(new Button("h Sel Button " + std::to_string(n), false));
            if (captions)
                Add(new SmartComponent("h Header Component " + std::to_string(n)));
            JuceVelmoraLib::ResultListColumn column;
            column.mOptions = {"Name", "Type", "Bank"};
            // The title is copied here, before the third column's options are replaced below. That
            // column therefore still carries "Name" although its only option is "Only".
            column.mTitle = column.mOptions[0];
            column.mWidthFraction = 1.0f / 3.0f;
            header->mColumns.push_back(column);
        }
        // A single option leaves nothing to choose, which the menu test relies on to see a
        // selection button open no menu.
        header->mColumns[2].mOptions = {"Only"};
        header->AddListener(&heard);
        // This runs once the named children and the columns both exist, because it ties them
        // together: afterwards mColumns[0].mSortButton is the child called "h Sort Button 1".
        header->UpdateAfterChildrenLoading();
        header->LayoutChildren();
    }
    void Add(SmartComponent* child)
    {
        child->setBounds(0, 0, 10, 10);
        header->addAndMakeVisible(child);
        header->AddNamedChild(child);
    }
    SmartComponent* Child(const std::string& name) { return header->FindChild(name, false); }
    void ClickOn(const std::string& name)
    {
        // The result is used unchecked, so the name must be one the constructor added. Caption
        // names exist only when the fixture was built with captions.
        SmartComponent* child = Child(name);
        child->SetForcedHover(true);
        testkit::gui::Click(*child, {2.0f, 2.0f});
    }

    // Declared before the header and so destroyed after it, which keeps the listener pointer held
    // by the header valid for the header's whole life.
    Heard heard;
    // Held by pointer so that a test can destroy the header early, while a menu is still waiting
    // for its answer.
    std::unique_ptr<ResultListHeader> header;
};
} // namespace

TEST(ResultListHeader, SortButtonsFlipTheSelectedColumnAndSelectOthers)
{
    HeaderFixture f(false);
    ASSERT_TRUE(f.header->IsLoaded());
    EXPECT_EQ(f.header->mColumns[0].mSortButton, f.Child("h Sort Button 1"));
    f.ClickOn("h Sort Button 1");
    // Column 0 starts out selected and ascending, so the first click on its own button already
    // flips it to descending.
    EXPECT_EQ(f.heard.events, (std::vector<std::string> {"sort 0 0 down"}));
    EXPECT_EQ(f.header->mColumns[0].mSortButton->GetIcon().mText, ResultListHeader::kCaretDown);
    f.ClickOn("h Sort Button 1");
    EXPECT_EQ(f.heard.events.back(), "sort 0 0 up");
    EXPECT_EQ(f.header->mColumns[0].mSortButton->GetIcon().mText, ResultListHeader::kCaretUp);

    // Another column keeps its direction and becomes the selected one, coloured as such.
    f.ClickOn("h Sort Button 2");
    // Selecting a column does not flip it: column 1 had not been clicked before and reports its
    // starting direction.
    EXPECT_EQ(f.heard.events.back(), "sort 1 0 up");
    EXPECT_EQ(f.header->GetSelectedColumn(), 1u);
    // The selected column takes the header's text colour, white here; the column that lost the
    // selection falls back to the style's grey.
    EXPECT_EQ(f.header->mColumns[1].mSortButton->GetTextColour(), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(f.header->mColumns[0].mSortButton->GetTextColour(), juce::Colour(0xFF808080u));
    // Without caption components every sort button stays shown.
    EXPECT_TRUE(f.Child("h Sort Button 1")->isVisible());
}

TEST(ResultListHeader, OptionMenusReportTheChoiceThenTheSort)
{
    // The runner collects menus in mMenus instead of showing them. It is created before the first
    // click, so each menu opened below can be answered by id.
    testkit::gui::ScriptedModalRunner runner;
    HeaderFixture f(false);
    f.ClickOn("h Sel Button 3");
    EXPECT_TRUE(runner.mMenus.empty()) << "one option: no menu";

    f.ClickOn("h Sel Button 2");
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    ASSERT_EQ(items.size(), 3u);
    // An item's id is its option index plus one, because 0 stands for a dismissed menu. Answering
    // 3 therefore chooses index 2, "Bank".
    EXPECT_EQ(items[0].mId, 1);
    EXPECT_TRUE(items[0].mTicked);
    EXPECT_EQ(items[2].mText, "Bank");
    EXPECT_EQ(runner.mMenus[0].mTarget, f.Child("h Sel Button 2"));
    EXPECT_TRUE(runner.AnswerMenu(3));
    // Column 1 was not selected before, so the choice also selects it and a sort event follows the
    // option event.
    EXPECT_EQ(f.heard.events, (std::vector<std::string> {"option 1 2", "sort 1 2 up"}));
    EXPECT_EQ(f.header->mColumns[1].mTitle, "Bank");
    EXPECT_EQ(f.header->GetSelectedColumn(), 1u);

    // On the selected column only the option is reported; a dismissed menu changes nothing.
    f.ClickOn("h Sel Button 2");
    EXPECT_TRUE(runner.AnswerMenu(2));
    // If a sort event had followed, it would be the last entry here instead of the option.
    EXPECT_EQ(f.heard.events.back(), "option 1 1");
    f.ClickOn("h Sel Button 2");
    EXPECT_TRUE(runner.AnswerMenu(0));
    EXPECT_EQ(f.header->mColumns[1].mTitle, "Type");

    // A menu answered after the header is gone reaches nothing.
    f.ClickOn("h Sel Button 1");
    // The menu is still open when the header dies, so its callback must notice that the header is
    // gone before touching it.
    f.header.reset();
    EXPECT_TRUE(runner.AnswerMenu(2));
}

TEST(ResultListHeader, CaptionsSortAndShowOnlyTheSelectedSortButton)
{
    HeaderFixture f(true);
    EXPECT_TRUE(f.Child("h Sort Button 1")->isVisible());
    EXPECT_FALSE(f.Child("h Sort Button 2")->isVisible());
    f.ClickOn("h Header Component 2");
    // A caption click on an unselected column reports the option that column already shows, then
    // the sort. A second click on the same caption only flips the direction.
    EXPECT_EQ(f.heard.events, (std::vector<std::string> {"option 1 0", "sort 1 0 up"}));
    EXPECT_TRUE(f.Child("h Sort Button 2")->isVisible());
    EXPECT_FALSE(f.Child("h Sort Button 1")->isVisible());
    f.ClickOn("h Header Component 2");
    EXPECT_EQ(f.heard.events.back(), "sort 1 0 down");
    // Painting gives each caption its column's title.
    testkit::gui::PaintComponent(*f.header);
    EXPECT_EQ(f.Child("h Header Component 3")->GetText(), "Name");
}

TEST(ResultListHeader, StyleReadsRequiredAttributesAndTheTitleSwitch)
{
    JuceVelmoraLib::DeclarativeUI::SShared context;
    // The tag is left open on purpose: each case appends its own attributes and the closing "/>".
    // The title colour differs from the others, so reading the wrong attribute would show.
    const std::string complete =
        R"(<h title-color="0xFF010203" header-color="0xFF000000" bar-color="0xFF000000" font="Sans" fontsize-title="14" )"
        R"(fontsize="12" scrollbar-width="5" row-height="20" bg-hover-color="0xFF000000" bg-active-color="0xFF000000" )"
        R"(text-hover-color="0xFF000000" text-active-color="0xFF000000" text-color-grey="0xFF000000")";
    const auto read = [&](const std::string& xml, ResultListStyle& style) {
        // rapidxml parses in place and writes into its input, so it gets a mutable,
        // null-terminated copy. The copy dies with this call, so whatever the style keeps must not
        // point into it.
        std::vector<char> text(xml.begin(), xml.end());
        text.push_back('\0');
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        ResultListStyle::InitFromXML(style, document.first_node(), "list", context);
    };
    ResultListStyle style;
    read(complete + R"( padding-x="0.1" display-title="false"/>)", style);
    EXPECT_EQ(style.mTitleColour, juce::Colour(0xFF010203u));
    EXPECT_EQ(style.mTitleFontName, "Sans");
    EXPECT_FLOAT_EQ(style.mRowHeight, 20.0f);
    EXPECT_FLOAT_EQ(style.mPaddingX, 0.1f);
    EXPECT_FALSE(style.mDisplayTitle);
    // The same style object is read again without the two optional attributes, which shows that
    // they return to their defaults, true and 0, instead of keeping false and 0.1 from the first
    // read.
    read(complete + "/>", style);
    EXPECT_TRUE(style.mDisplayTitle);
    EXPECT_FLOAT_EQ(style.mPaddingX, 0.0f);

    try
    {
        // The title colour is present, so the error has to name the next required attribute, the
        // header colour.
        read(R"(<h title-color="0xFF000000"/>)", style);
        // Reached only when nothing was thrown. The try block is used because the test also looks
        // at the exception's message.
        ADD_FAILURE() << "a missing colour must throw";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("header-color"), std::string::npos) << e.what();
    }
    EXPECT_THROW(read(complete + R"( display-title="maybe"/>)", style), std::exception);
}
