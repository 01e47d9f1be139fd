// The row callbacks of the browser's queries, fed rows by hand: which rows they take, which value wins when a
// name comes twice, and how they stop.
#include "jucevelmoralib/src/PresetDatabase/DatabaseRowReaders.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

using namespace JuceVelmoraLib;

namespace
{
// One row of column texts; nullptr stands for NULL.
struct Row
{
    // Works in two passes: first every text is stored, then the pointers are taken. Taking them in
    // the first pass would leave them dangling, since a growing vector moves its strings and short
    // texts live inside the string object.
    Row(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
        {
            owned.emplace_back(text ? text : "");
            isNull.push_back(text == nullptr);
        }
        for (size_t i = 0; i < owned.size(); ++i)
            values.push_back(isNull[i] ? nullptr : owned[i].data());
    }
    // A copy would carry over pointers into the strings of the original row.
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    int Feed(RowCallback reader, void* user)
    {
        // No column names are passed, so only readers that ignore that argument can be fed this
        // way. The reader's own return value is handed back: 0 to go on, anything else to stop.
        return reader(user, static_cast<int>(values.size()), values.data(), nullptr);
    }
    std::vector<std::string> owned;
    std::vector<bool> isNull;
    std::vector<char*> values;
};
} // namespace

// Both maps receive the same key twice. The description reader overwrites, giving "second", while
// the metadata reader inserts only new keys and keeps "first".
TEST(DatabaseRowReaders, DescriptionsKeepTheLastTextAndMetadataTheFirst)
{
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::string> metadata;
    for (const char* text : {"first", "second"})
    {
        EXPECT_EQ(Row({"Bass", text}).Feed(StoreDescriptionRow, &descriptions), 0);
        EXPECT_EQ(Row({"Author", text}).Feed(StoreNewPairRow, &metadata), 0);
    }
    // NULL is treated differently too: the description row is dropped, so "Lead" gets no entry,
    // whereas the metadata row is kept with an empty text.
    Row({"Lead", nullptr}).Feed(StoreDescriptionRow, &descriptions);
    Row({"Comment", nullptr}).Feed(StoreNewPairRow, &metadata);
    // A metadata row of another width is skipped.
    Row({"Genre", "Acid", "extra"}).Feed(StoreNewPairRow, &metadata);
    Row({"Mood"}).Feed(StoreNewPairRow, &metadata);
    EXPECT_EQ(descriptions, (std::map<std::string, std::string> {{"Bass", "second"}}));
    EXPECT_EQ(metadata, (std::map<std::string, std::string> {{"Author", "first"}, {"Comment", ""}}));
}

TEST(DatabaseRowReaders, AKeyLookupOfAnotherWidthStopsTheStatement)
{
    std::vector<std::string> keys;
    EXPECT_EQ(Row({"12"}).Feed(AppendSingleColumnRow, &keys), 0);
    // A NULL key is not skipped; it is added as an empty text, so the list keeps one entry per
    // accepted row.
    EXPECT_EQ(Row({nullptr}).Feed(AppendSingleColumnRow, &keys), 0);
    // Returning 1 makes the statement end early, and nothing of the wrong row is stored: "13" is
    // missing from the list.
    EXPECT_EQ(Row({"13", "Bass"}).Feed(AppendSingleColumnRow, &keys), 1);
    EXPECT_EQ(keys, (std::vector<std::string> {"12", ""}));

    // A path whose instrument key is not a number throws, which ends the statement; one without a key is skipped.
    std::vector<std::pair<std::string, int>> paths;
    Row({"/a.preset", "87"}).Feed(AppendPathKeyRow, &paths);
    Row({"/b.preset", nullptr}).Feed(AppendPathKeyRow, &paths);
    EXPECT_THROW(Row({"/c.preset", "x"}).Feed(AppendPathKeyRow, &paths), std::invalid_argument);
    // The digits are valid but the value exceeds a 32-bit int, so the exception differs from the
    // one for text that is no number.
    EXPECT_THROW(Row({"/d.preset", "99999999999"}).Feed(AppendPathKeyRow, &paths), std::out_of_range);
    // The two rows that threw left no half-filled entry behind.
    EXPECT_EQ(paths, (std::vector<std::pair<std::string, int>> {{"/a.preset", 87}}));
}

TEST(DatabaseRowReaders, OnlyTheTextOneMarksAPresetRowHidden)
{
    struct Case
    {
        const char* flag;
        bool hidden;
    };
    // The flag is compared as a whole text, not as a number: "01" would equal 1 when parsed, and
    // "11" begins with a 1, yet neither hides the preset.
    for (const Case c : {Case {"1", true}, Case {"0", false}, Case {"01", false}, Case {"", false}, Case {"11", false}})
    {
        std::vector<PresetFlagRow> rows;
        Row({"5", "/p.preset", c.flag}).Feed(AppendPresetFlagRow, &rows);
        ASSERT_EQ(rows.size(), 1u) << c.flag;
        EXPECT_EQ(rows[0].key, "5");
        EXPECT_EQ(rows[0].path, "/p.preset");
        EXPECT_EQ(rows[0].hidden, c.hidden) << c.flag;
        EXPECT_FALSE(rows[0].read);
    }
    std::vector<PresetFlagRow> rows;
    // A NULL flag or a missing column discards the row altogether; it is not taken as a visible
    // preset.
    Row({"5", "/p.preset", nullptr}).Feed(AppendPresetFlagRow, &rows);
    Row({"5", "/p.preset"}).Feed(AppendPresetFlagRow, &rows);
    EXPECT_TRUE(rows.empty());
}

TEST(DatabaseRowReaders, CharacteristicsGoToTheItemsAndUnderTheirType)
{
    std::vector<std::string> items;
    std::map<std::string, std::vector<std::string>> byType;
    // Only pointers to the two containers are passed on, so both must outlive the calls below.
    CharacteristicItems target {&items, &byType};
    Row({"Warm", "Timbre"}).Feed(AppendCharacteristicRow, &target);
    Row({"Dark", "Timbre"}).Feed(AppendCharacteristicRow, &target);
    // Without a type the item still enters the flat list but no group. Without a name, as in the
    // next row, it enters neither.
    Row({"Loose", nullptr}).Feed(AppendCharacteristicRow, &target);
    Row({nullptr, "Timbre"}).Feed(AppendCharacteristicRow, &target);
    EXPECT_EQ(items, (std::vector<std::string> {"Warm", "Dark", "Loose"}));
    EXPECT_EQ(byType, (std::map<std::string, std::vector<std::string>> {{"Timbre", {"Warm", "Dark"}}}));

    std::map<std::string, std::vector<std::string>> grouped;
    // Columns count from 0: the second text is the group's key and the first is appended to it in
    // the order of arrival. A row with a NULL key is left out.
    Row({"Warm", "Timbre"}).Feed(GroupByColumn1Row, &grouped);
    Row({"Dark", "Timbre"}).Feed(GroupByColumn1Row, &grouped);
    Row({"Slow", "Motion"}).Feed(GroupByColumn1Row, &grouped);
    Row({"Odd", nullptr}).Feed(GroupByColumn1Row, &grouped);
    EXPECT_EQ(grouped,
              (std::map<std::string, std::vector<std::string>> {{"Motion", {"Slow"}}, {"Timbre", {"Warm", "Dark"}}}));
}
