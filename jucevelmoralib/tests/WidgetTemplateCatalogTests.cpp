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
    // Four folders get categories; the empty one has no overview entry.
    ASSERT_EQ(catalog->mCounts.size(), 4u);
    EXPECT_EQ(catalog->mCounts[0], 2);
    const auto& records = catalog->mRecords;
    ASSERT_EQ(records.size(), 2u + 9u + 2u);

    int buttons = 0;
    int knobs = 0;
    for (int i = 0; i < 2; ++i)
    {
        const TemplateRecord& entry = records[static_cast<size_t>(i)];
        EXPECT_EQ(entry.mCategory, 0);
        (entry.mName == "buttons" ? buttons : knobs) = entry.mPosition + 1;
    }
    ASSERT_GT(buttons, 0);
    ASSERT_GT(knobs, 0);
    EXPECT_EQ(catalog->mCounts[static_cast<size_t>(buttons)], 2);
    EXPECT_EQ(catalog->mCounts[static_cast<size_t>(knobs)], 9);
    // The overview entry shows its folder's first template.
    for (int i = 0; i < 2; ++i)
        if (records[static_cast<size_t>(i)].mName == "buttons")
            EXPECT_EQ(records[static_cast<size_t>(i)].mComponentText, R"(<button title="ab"/>)");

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
            EXPECT_EQ(record.mStyleTexts, (std::vector<std::string> {R"(<predefined-style title="S"/>)"}));
}

TEST(WidgetTemplateCatalog, AMissingFolderGivesAnEmptyCatalogue)
{
    testkit::TempDir folder;
    const auto catalog = ReadTemplateCatalog(folder.Path() / "widgetEditorTemplatesGenerated");
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->mRecords.empty());
    EXPECT_EQ(catalog->mCounts, std::vector<int> {0});
}
