/*
 * Checks free helper functions for paths, splitting and joining, replacing, number text, version
 * numbers, natural ordering and known folders. The tests share no data, and each compares results
 * with literal values. Only the known-folder test changes process state, an environment variable,
 * and it puts the old value back before it ends.
 */
#include "basictools/TextHelpers.h"
#include "basictools/Versions.h"
#include "basictools/stlutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <map>
#include <vector>

namespace
{
struct PathCase
{
    const char* mPath;
    const char* mExpected;
};

using Pieces = std::vector<std::string>;
} // namespace

TEST(PathHelperTests, ParentFolderDropsTrailingSeparatorsAndUsesSlashes)
{
    // Trailing separators of either kind are dropped before the last part is cut: "C:\one\two\\/"
    // shrinks to "C:\one\two" and then to "C:/one". A file directly below the drive gives "C:"
    // with no slash after it.
    const PathCase cases[] = {
        {"a/b/c.txt", "a/b"},
        {"a\\b\\c.txt", "a/b"},
        {"a\\b/c.txt", "a/b"},
        {"c.txt", ""},
        {"C:\\file.txt", "C:"},
        {"C:\\one\\two\\", "C:/one"},
        {"C:\\one\\two\\\\/", "C:/one"},
        {"/usr/lib/x.so", "/usr/lib"},
        {"///", ""},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(stlutils::GetParentFolder(c.mPath), c.mExpected) << c.mPath;
}

TEST(PathHelperTests, FileNameAndExtensionParts)
{
    EXPECT_EQ(stlutils::GetFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(stlutils::GetFileName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(stlutils::GetFileName("c.txt"), "c.txt");
    EXPECT_EQ(stlutils::GetFileName("a/b/"), "");

    EXPECT_EQ(stlutils::RemoveExtension("/a/b/c.tar.gz"), "/a/b/c.tar");
    // The dot belongs to the folder a.d, not to the last path part, so nothing is removed.
    EXPECT_EQ(stlutils::RemoveExtension("/a.d/b"), "/a.d/b");
    EXPECT_EQ(stlutils::RemoveExtension("name"), "name");

    EXPECT_EQ(stlutils::GetExtension("/a/b/c.xml"), ".xml");
    // Without an extension the whole input comes back, folders included, so a caller cannot take a
    // non-empty result as proof that there is one.
    EXPECT_EQ(stlutils::GetExtension("name"), "name");
    EXPECT_EQ(stlutils::GetExtension("/folder.d/name"), "/folder.d/name");
}

TEST(PathHelperTests, DriveLettersAreLeftAlone)
{
    // The function edits its argument in place, so the check is on the variable after the call.
    std::string path = "c:/presets";
    NormalizeDriveLetter(path);
    EXPECT_EQ(path, "c:/presets");
}

TEST(SplitTests, CharacterDelimitersMakeNoEmptyPieces)
{
    // Here each character of the delimiter text separates on its own, and a run of them counts as
    // one gap.
    EXPECT_EQ(stlutils::Split("  gui\t\tdebug ", " \t", false), (Pieces {"gui", "debug"}));
    EXPECT_EQ(stlutils::Split("  ", " \t", false), Pieces {});
    EXPECT_EQ(stlutils::Split("", " ", false), Pieces {});
    EXPECT_EQ(stlutils::Split("abc", "", false), Pieces {"abc"});
}

TEST(SplitTests, WholeDelimiterKeepsInnerAndTrailingEmptyPieces)
{
    // In this mode the delimiter matches only as a whole. One delimiter at the very start is
    // skipped without making a piece, while one at the end does make an empty piece.
    EXPECT_EQ(stlutils::Split(", a, b, ", ", ", true), (Pieces {"a", "b", ""}));
    EXPECT_EQ(stlutils::Split("a, , b", ", ", true), (Pieces {"a", "", "b"}));
    // Only the first leading delimiter is skipped; the second one still makes an empty piece.
    EXPECT_EQ(stlutils::Split(", , a", ", ", true), (Pieces {"", "a"}));
    EXPECT_EQ(stlutils::Split("", ", ", true), Pieces {""});
    EXPECT_EQ(stlutils::Split("a,b", "", true), Pieces {"a,b"});
}

TEST(SplitTests, PiecesAreAppendedAndTokenizeGivesViewsIntoTheText)
{
    // This overload adds to the vector it is given, so earlier contents survive and a caller who
    // reuses a vector must clear it.
    Pieces pieces {"first"};
    stlutils::Split("x y", pieces, " ", false);
    EXPECT_EQ(pieces, (Pieces {"first", "x", "y"}));

    // The views point into this string, so it must outlive them. The piece "3" starts at index 3,
    // and comparing addresses proves that no copy was made.
    const std::string text = "1..3.";
    std::vector<std::string_view> views;
    stlutils::Tokenize(text, views, ".");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0], "1");
    EXPECT_EQ(views[1].data(), text.data() + 3);
}

TEST(JoinTests, JoinsWithSeparatorAndRejectsBackwardRange)
{
    const std::vector<std::string> texts {"a", "bc", "d"};
    EXPECT_EQ(stlutils::join(", ", texts.begin(), texts.end()), "a, bc, d");
    EXPECT_EQ(stlutils::join(", ", texts.begin(), texts.begin() + 1), "a");
    EXPECT_EQ(stlutils::join(", ", texts.begin(), texts.begin()), "");
    // A list has no random access iterators, so the container form has to work by stepping alone.
    const std::list<std::string> list {"x", "y"};
    EXPECT_EQ(stlutils::join("-", list), "x-y");
    try
    {
        stlutils::join(",", texts.end(), texts.begin());
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "stlutils::join : end must be reachable from begin");
    }
}

TEST(ReplaceTests, ReplacementsAreNotSearchedAgain)
{
    // The search goes on behind the inserted text. If it looked at "XX" again, it would keep
    // finding X and never end.
    std::string text = "aXbX";
    EXPECT_TRUE(stlutils::ReplaceAllInPlace(text, "X", "XX"));
    EXPECT_EQ(text, "aXXbXX");
    // The first two letters become one a, and the third is left alone; the new "aa" is not matched
    // again.
    EXPECT_EQ(stlutils::ReplaceAll("aaa", "aa", "a"), "aa");
    EXPECT_EQ(stlutils::ReplaceAll("abc", "z", "y"), "abc");

    std::string unchanged = "abc";
    EXPECT_FALSE(stlutils::ReplaceAllInPlace(unchanged, "", "x"));
    EXPECT_EQ(unchanged, "abc");
}

TEST(ReplaceTests, SubstituteNamedValuesWritesSixSignificantDigitsAndSkipsExcluded)
{
    const std::map<std::string, double> values {{"gain", 0.5}, {"pi", 3.14159265}, {"skip", 1.0}, {"", 2.0}};
    const std::vector<std::string> excluded {"skip"};
    EXPECT_EQ(SubstituteNamedValues("gain*pi+skip", values, excluded), "0.5*3.14159+skip");
}

TEST(NumberTextTests, IsNumberNeedsTheWholeText)
{
    EXPECT_TRUE(stlutils::IsNumber("1.5"));
    EXPECT_TRUE(stlutils::IsNumber("-2"));
    EXPECT_FALSE(stlutils::IsNumber(" 1"));
    EXPECT_FALSE(stlutils::IsNumber("1 "));
    EXPECT_FALSE(stlutils::IsNumber("1x"));
    EXPECT_FALSE(stlutils::IsNumber(""));
}

TEST(NumberTextTests, HexToBytes)
{
    // An odd number of digits cannot form whole bytes, so the result has no bytes at all.
    EXPECT_TRUE(HexToBytes("4a6").empty());
    EXPECT_EQ(HexToBytes("4a6F"), (std::vector<std::uint8_t> {0x4A, 0x6F}));
    // The pairs are "zz", "-1" and " 4". Each holds a character that is no hex digit and becomes a
    // zero byte, so bad digits cannot be told from real zeros.
    EXPECT_EQ(HexToBytes("zz-1 4"), (std::vector<std::uint8_t> {0, 0, 0}));
    EXPECT_TRUE(HexToBytes("").empty());
}

TEST(NumberTextTests, AppendDecimalAcrossTheTableBoundary)
{
    // The list has values on both sides of 255 and ends with the largest 64-bit number. The
    // leading x shows that digits are appended, not written over the text.
    for (std::uint64_t n : {0ull, 7ull, 255ull, 256ull, 1000ull, 18446744073709551615ull})
    {
        std::string text = "x";
        AppendDecimal(text, n);
        EXPECT_EQ(text, "x" + std::to_string(n));
    }
}

TEST(NumberTextTests, RandomizeTemplateReplacesOnlyPercentSigns)
{
    const std::string result = RandomizeTemplate("tmp_%%%%-%%.x", 1234u);
    // The checks below index into the result, so a wrong length has to stop the test here.
    ASSERT_EQ(result.size(), 13u);
    EXPECT_EQ(result.substr(0, 4), "tmp_");
    EXPECT_EQ(result.substr(8, 1), "-");
    EXPECT_EQ(result.substr(11), ".x");
    for (size_t i : {4u, 5u, 6u, 7u, 9u, 10u})
        EXPECT_NE(std::string("0123456789abcdef").find(result[i]), std::string::npos);
    // The same seed must give the same text again.
    EXPECT_EQ(result, RandomizeTemplate("tmp_%%%%-%%.x", 1234u));
    EXPECT_EQ(RandomizeTemplate("plain"), "plain");
}

TEST(VersionTests, ParseVersion)
{
    EXPECT_EQ(ParseVersion("2.10"), (VersionNumbers {2, 10, 0}));
    // Empty parts are skipped, not read as zero, so the 3 moves up to second place.
    EXPECT_EQ(ParseVersion("1..3"), (VersionNumbers {1, 3, 0}));
    EXPECT_EQ(ParseVersion("1.2.3.4"), (VersionNumbers {1, 2, 3}));
    EXPECT_EQ(ParseVersion(""), (VersionNumbers {0, 0, 0}));
    EXPECT_EQ(ParseVersion("0.90.1.B"), (VersionNumbers {0, 90, 1}));
    // A part without leading digits counts as 0, and "5b" is read up to its first non-digit.
    EXPECT_EQ(ParseVersion("x.5b"), (VersionNumbers {0, 5, 0}));
    // A part too large for an int is held at the largest int value.
    EXPECT_EQ(ParseVersion("99999999999.1"), (VersionNumbers {2147483647, 1, 0}));
}

TEST(VersionTests, CompareIsLowerOrEqual)
{
    EXPECT_TRUE(CompareVersions({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(CompareVersions({1, 10, 0}, {1, 9, 9}));
    EXPECT_TRUE(CompareVersions({1, 9, 9}, {1, 10, 0}));
    EXPECT_TRUE(CompareVersionWithText({1, 4, 0}, "1.4.0.7"));
    EXPECT_FALSE(CompareVersionWithText({2, 0, 0}, "1.99"));
}

TEST(NaturalOrderTests, DigitRunsCompareByValueAndCaseIsIgnored)
{
    EXPECT_TRUE(NaturalLessNoCase("file2", "File10"));
    EXPECT_FALSE(NaturalLessNoCase("File10", "file2"));
    // Both runs have the value 7; the tie goes to the one with more leading zeros, which keeps the
    // order definite.
    EXPECT_TRUE(NaturalLessNoCase("007", "7"));
    EXPECT_FALSE(NaturalLessNoCase("7", "007"));
    EXPECT_TRUE(NaturalLessNoCase("abc", "ABCD"));
    EXPECT_TRUE(NaturalLessNoCase("", "a"));
    EXPECT_FALSE(NaturalLessNoCase("a", ""));
    EXPECT_TRUE(NaturalLessNoCase("Alpha", "beta"));
    // Texts that differ only in case count as equal, and a strict ordering must answer false for
    // equal items, or sorting with it is undefined.
    EXPECT_FALSE(NaturalLessNoCase("same", "SAME"));
    // A digit run too long for 64 bits counts as the largest number.
    EXPECT_TRUE(NaturalLessNoCase("x5", "x99999999999999999999999"));
}

TEST(KnownFolderTests, ProgramDataFollowsTheEnvironment)
{
    const char* old = std::getenv("ZORVEK_PROGRAMDATA");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    setenv("ZORVEK_PROGRAMDATA", "/data/root", 1);
    std::string path = "unchanged";
    EXPECT_TRUE(stlutils::GetKnownFolderPath(stlutils::KnownFolder::ProgramData, path));
    EXPECT_EQ(path, "/data/root");
    // A variable that was unset before is removed again, not left set to an empty value.
    if (old != nullptr)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");

    // The machine may have no desktop folder, so a false result is accepted and only a found path
    // is checked, which must be absolute.
    std::string desktop;
    if (stlutils::GetKnownFolderPath(stlutils::KnownFolder::Desktop, desktop))
    {
        EXPECT_EQ(desktop.front(), '/');
    }
}
