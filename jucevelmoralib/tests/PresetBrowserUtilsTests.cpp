// The browser views' small routines: category names and their range, sub-folder counts, the
// characteristics row collector, the favourite row matcher and the converted-preset log line.
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserUtils.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace JuceVelmoraLib;

// Positions 0 to 6 are valid, so 7 is the first value past the end and has to throw.
TEST(PresetBrowserUtils, FilterCategoryNamesEndWithArtist)
{
    EXPECT_EQ(FilterCategoryName(0), "Instrument");
    EXPECT_EQ(FilterCategoryName(3), "Style");
    EXPECT_EQ(FilterCategoryName(6), "Artist");
    try
    {
        FilterCategoryName(7);
        // This only records a failure and throws nothing, so the handler below sees nothing but
        // the function's own error.
        ADD_FAILURE() << "no error past the last category";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Invalid filter type conversion.");
    }
}

TEST(PresetBrowserUtils, OnlyFoldersAreCounted)
{
    testkit::TempDir dir;
    EXPECT_EQ(CountSubfolders(dir.Path()), 0);
    dir.Write("a.txt", "x");
    dir.Write("b.txt", "x");
    // The file sits inside "one", so that folder counts once and its content adds nothing: "one"
    // and "two" give 2.
    dir.Write("one/c.txt", "x");
    std::filesystem::create_directories(dir.Path() / "two");
    EXPECT_EQ(CountSubfolders(dir.Path()), 2);
    // A path that doesn't exist answers 0 instead of throwing.
    EXPECT_EQ(CountSubfolders(dir.Path() / "missing"), 0);
}

TEST(PresetBrowserUtils, CharacteristicRowsGatherByTypeInRowOrder)
{
    std::map<std::string, std::vector<std::string>> byType;
    // Writable arrays, because the rows hold char* and a string literal doesn't convert to that.
    char dark[] = "Dark", bright[] = "Bright", shortName[] = "Short", mood[] = "Mood", length[] = "Length";
    // Each row is a value, then its type; the last two have a null in one column.
    char* rows[][2] = {{dark, mood}, {bright, mood}, {shortName, length}, {dark, nullptr}, {nullptr, mood}};
    for (auto& row : rows)
        EXPECT_EQ(CollectCharacteristicRow(byType, 2, row), 0);
    // A count of 1 makes the collector skip a row it took before, so "Dark" isn't listed twice.
    EXPECT_EQ(CollectCharacteristicRow(byType, 1, rows[0]), 0);
    EXPECT_EQ(byType,
              (std::map<std::string, std::vector<std::string>> {{"Mood", {"Dark", "Bright"}}, {"Length", {"Short"}}}));
}

TEST(PresetBrowserUtils, AFavouriteRowIsFoundByNameAndSubtypeOrType)
{
    struct Case
    {
        const char* subtype;
        const char* type;
        const char* rowName;
        const char* rowType;
        bool matches;
    };
    // With a subtype, "Lead > Mono" and plain "Mono" both match; with an empty one, "Lead > " and
    // "Lead" do.
    const Case cases[] = {
        {"Mono", "Lead", "N", "Lead > Mono", true},  {"Mono", "Lead", "N", "Mono", true},
        {"Mono", "Lead", "N", "Lead > Poly", false}, {"Mono", "Lead", "M", "Lead > Mono", false},
        {"", "Lead", "N", "Lead > ", true},          {"", "Lead", "N", "Lead", true},
        {"", "Lead", "N", "Bass > Mono", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FavoriteRowMatcher("N", c.subtype, c.type)(c.rowName, c.rowType), c.matches)
            << c.subtype << "|" << c.type << " against " << c.rowName << "|" << c.rowType;
}

TEST(PresetBrowserUtils, TheConvertedPresetLineNamesTheInstrument)
{
    testkit::LogCapture log {"preset debug\n"};
    LogPresetConverted("preset", "PresetLoader.cpp", ':', 42, "InitPresetToLoad", 87);
    EXPECT_TRUE(log.Contains("PresetLoader.cpp:42 [InitPresetToLoad] Preset converted coming from instrument Zorvek"));
    // Number 500 has no instrument name, yet the line is still logged; 43 keeps it distinct from
    // the first line's 42.
    LogPresetConverted("preset", "PresetLoader.cpp", ':', 43, "InitPresetToLoad", 500);
    EXPECT_TRUE(log.Contains("PresetLoader.cpp:43 [InitPresetToLoad] Preset converted coming from instrument "));
}
