// The widget template files and the catalogue read from their category folders: splitting a file into its
// component and style texts, the file filter, names, order, positions and counts, and a missing folder.
#include "jucevelmoralib/src/debug/WidgetTemplateCatalog.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Debug::ReadTemplateCatalog;
using JuceVelmoraLib::Debug::SplitTemplateText;
using JuceVelmoraLib::Debug::TemplateRecord;

TEST(WidgetTemplateCatalog, ATemplateFileSplitsIntoComponentAndStyles)
{
    struct Case
    {
        const char* text;
        std::string component;
        std::vector<std::string> styles;
    };
    const Case cases[] = {
        {R"(<a x="1"/>)", R"(<a x="1"/>)", {}},
        {R"(<a/>,<s title="A"/>,<s title="B"/>)", "<a/>", {R"(<s title="A"/>)", R"(<s title="B"/>)"}},
        // The next piece starts at its "<": blanks and line breaks between are dropped.
        {"<a><b/></a>,\n  <s/>", "<a><b/></a>", {"<s/>"}},
        // A "," not after ">" stays inside its piece.
        {R"(<a t="1,2"/>,<s/>)", R"(<a t="1,2"/>)", {"<s/>"}},
        {"<a/>,", "<a/>", {}},
    };
    for (const Case& c : cases)
    {
        const auto texts = SplitTemplateText(c.text);
        EXPECT_EQ(texts.mComponent, c.component) << c.text;
        EXPECT_EQ(texts.mStyles, c.styles) << c.text;
    }
}

TEST(WidgetTemplateCatalog, CategoriesGiveOverviewEntriesAndOrderedTemplates)
{
    testkit::TempDir folder;
    for (int i = 1; i <= 9; ++i)
        folder.Write("knobs/k" + std::to_string(i) + ".xml", "<knob title=\"k" + std::to_string(i) + "\"/>");
    folder.Write("buttons/b.xml", R"(<button title="b"/>,<predefined-style title="S"/>)");
    folder.Write("buttons/a.b.xml", R"(<button title="ab"/>)");
    folder.Write("buttons/UPPER.XML", "<button/>");
    folder.Write("buttons/notes.txt", "<button/>");
    folder.Write("empty/e.xml", "");
    folder.Write("stray.xml", "<x/>");

    const auto catalog = ReadTemplateCatalog(folder.Path());
    ASSERT_NE(catalog, nullptr);
    // Folders are numbered in byte order of their names: buttons 1, empty 2, knobs 3. The empty one has no
    // overview entry, and the folder after it keeps its own number.
    EXPECT_EQ(catalog->mCounts, (std::vector<int> {2, 2, 0, 9}));
    const auto& records = catalog->mRecords;
    ASSERT_EQ(records.size(), 2u + 9u + 2u);
    const int buttons = 1;
    const int knobs = 3;
    EXPECT_EQ(records[0].mCategory, 0);
    EXPECT_EQ(records[0].mName, "buttons");
    EXPECT_EQ(records[0].mPosition, buttons - 1);
    EXPECT_EQ(records[1].mCategory, 0);
    EXPECT_EQ(records[1].mName, "knobs");
    EXPECT_EQ(records[1].mPosition, knobs - 1);
    // The overview entry shows its folder's first template.
    EXPECT_EQ(records[0].mComponentText, R"(<button title="ab"/>)");

    std::vector<std::string> buttonNames;
    std::vector<std::string> knobNames;
    int previousCategory = 0;
    for (size_t i = 2; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].mPosition, static_cast<int>(i));
        EXPECT_GE(records[i].mCategory, previousCategory);
        previousCategory = records[i].mCategory;
        (records[i].mCategory == buttons ? buttonNames : knobNames).push_back(records[i].mName);
    }
    EXPECT_EQ(buttonNames, (std::vector<std::string> {"a.b", "b"}));
    EXPECT_EQ(knobNames.front(), "k1");
    EXPECT_EQ(knobNames.back(), "k9");
    for (const auto& record : records)
        if (record.mName == "b" && record.mCategory != 0)
        {
            EXPECT_EQ(record.mStyleTexts, (std::vector<std::string> {R"(<predefined-style title="S"/>)"}));
        }
}

TEST(WidgetTemplateCatalog, AMissingFolderGivesAnEmptyCatalogue)
{
    testkit::TempDir folder;
    const auto catalog = ReadTemplateCatalog(folder.Path() / "widgetEditorTemplatesGenerated");
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->mRecords.empty());
    EXPECT_EQ(catalog->mCounts, std::vector<int> {0});
}
