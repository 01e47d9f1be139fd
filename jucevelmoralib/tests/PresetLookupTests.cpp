// The console's lookups of presets, banks and instruments over an indexed preset tree.
#include "BrowserTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
class PresetLookupTest : public ::testing::Test
{
protected:
    // The names are chosen in pairs that a careless match would confuse: "a_b" and "axb" differ
    // just where "_" would act as a wildcard, and "Init" exists in two banks. A failed ASSERT here
    // also keeps the test body from running.
    void SetUp() override
    {
        const std::pair<const char*, const char*> presets[] = {
            {"Acid", "Init"}, {"Dub", "Init"}, {"Acid", "It's"},       {"Dub", "%Pct"},        {"Dub", "50% off"},
            {"Acid", "a_b"},  {"Acid", "axb"}, {"Dub", "back\\slash"}, {"Dub", "\xC3\x9cnic"}, {"50%", "Deep"},
        };
        for (const auto& [pack, name] : presets)
        {
            PresetData record;
            record.mId.mName = name;
            record.mId.mPackName = pack;
            record.mId.mInstrumentId = 87;
            record.mId.mType = "Bass";
            // The file name is the preset's name.
            const fs::path path = mDir.Path() / "Zorvek/User" / pack / name;
            fs::create_directories(path.parent_path());
            ASSERT_TRUE(PresetData::WritePresetFile(path, record));
        }
        // Comes last because the files have to exist before the browser starts on the folder.
        mController = dbtest::StartBrowser(mDir.Path());
    }

    // Declared before the controller, so the controller is destroyed while the folder still
    // exists.
    testkit::TempDir mDir;
    std::unique_ptr<PresetBrowserController> mController;
};

using Names = std::vector<std::string>;

TEST_F(PresetLookupTest, PresetFilesAreFoundByExactNameWithinTheBrowsersInstruments)
{
    struct Case
    {
        const char* name;
        const char* bank;
        int instrumentKey;
        size_t matches;
    };
    // Key 0 means no restriction to one instrument: "Init" gives 2 with 0 or 87 and none with 99.
    // Names and banks must match in full and in case, so "init", "In%" and bank "5%" find nothing,
    // and an empty name is no wildcard either.
    const Case cases[] = {
        {"Init", "", 0, 2}, {"Init", "Acid", 0, 1}, {"Init", "", 87, 2},   {"Init", "", 99, 0},  {"It's", "", 0, 1},
        {"init", "", 0, 0}, {"In%", "", 0, 0},      {"Deep", "50%", 0, 1}, {"Deep", "5%", 0, 0}, {"", "", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.bank + " / " + std::to_string(c.instrumentKey));
        // Starts with an old entry to check that the call replaces the vector; by appending,
        // "Init" would give 3 instead of 2.
        std::vector<std::pair<std::string, int>> matches = {{"stale", 1}};
        mController->FindPresetFiles(matches, c.name, c.bank, c.instrumentKey);
        EXPECT_EQ(matches.size(), c.matches);
        for (const auto& [path, key] : matches)
        {
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_EQ(key, 87);
        }
    }
}

TEST_F(PresetLookupTest, PrefixesMatchAsPlainText)
{
    struct Case
    {
        std::string prefix;
        const char* bank;
        Names names;
    };
    // Order counts, since the answer is compared unsorted: names come in byte order, with capitals
    // before small letters and the UTF-8 name last. The empty prefix gives nine names from ten
    // files because "Init" is listed once for its two banks. "'" finds nothing, as it must stand
    // at the start of a name.
    const Case cases[] = {
        {"", "", {"%Pct", "50% off", "Deep", "Init", "It's", "a_b", "axb", "back\\slash", "\xC3\x9cnic"}},
        {"", "Acid", {"Init", "It's", "a_b", "axb"}},
        {"%", "", {"%Pct"}},
        {"50%", "", {"50% off"}},
        {"a_", "", {"a_b"}},
        {"_", "", {}},
        {"back\\", "", {"back\\slash"}},
        {"\\", "", {}},
        {"It'", "", {"It's"}},
        {"'", "", {}},
        {"\xC3\x9c", "", {"\xC3\x9cnic"}},
        {std::string(10000, 'I'), "", {}},
        {"I", "Dub", {"Init"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prefix.substr(0, 20) + " / " + c.bank);
        Names names = {"stale"};
        mController->FindPresetNames(names, c.prefix, c.bank, 0);
        EXPECT_EQ(names, c.names);
    }
    // A key outside the browser's instruments runs no query.
    Names names = {"stale"};
    // Although no query runs, the old entry has to go, or a caller would take it for a match.
    mController->FindPresetNames(names, "", "", 12);
    EXPECT_TRUE(names.empty());
}

// The same vector is passed to all the calls, so each must drop the previous answer. The preset
// and bank conditions apply together: "Deep" and "Acid" both exist, but no preset has both, so no
// instrument is returned.
TEST_F(PresetLookupTest, BanksAndInstrumentsFollowThePresetAndBankGiven)
{
    Names names;
    mController->FindBankNames(names, "", "", 0);
    EXPECT_EQ(names, (Names {"50%", "Acid", "Dub"}));
    mController->FindBankNames(names, "", "Init", 87);
    EXPECT_EQ(names, (Names {"Acid", "Dub"}));
    // As a pattern, "5_" would match the first two characters of "50%"; as plain text it matches
    // no bank.
    mController->FindBankNames(names, "5_", "", 0);
    EXPECT_TRUE(names.empty());
    mController->FindBankNames(names, "50%", "", 0);
    EXPECT_EQ(names, (Names {"50%"}));
    mController->FindBankNames(names, "", "Init", 99);
    EXPECT_TRUE(names.empty());

    mController->FindInstrumentNames(names, "", "", "");
    EXPECT_EQ(names, (Names {"Zorvek"}));
    mController->FindInstrumentNames(names, "Zo", "Init", "Acid");
    EXPECT_EQ(names, (Names {"Zorvek"}));
    mController->FindInstrumentNames(names, "Zo", "Deep", "Acid");
    EXPECT_TRUE(names.empty());
    mController->FindInstrumentNames(names, "%", "", "");
    EXPECT_TRUE(names.empty());
}
} // namespace
