/*
 * Checks that what PresetArchive::Write produces is read back by PresetArchive::Read as the same
 * record, and that the text itself keeps a fixed form. FullIdentity and FullRecord supply records
 * with edge values, and ExpectSameStoredIdentity compares the identities. Write also alters the
 * record it is given: it refreshes the metadata map and zeroes non-finite parameters. Comparisons
 * between a written and a read record therefore come after the Write call. Several tests instead
 * edit a written text by hand to see which forms the reader accepts.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"

#include <boost/archive/basic_archive.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <string>

using namespace JuceVelmoraLib;

namespace
{
// Gives the fields values that differ from the defaults where possible and sit at awkward places:
// the largest 64-bit save time, the largest 32-bit product id, an empty list entry, quotes, line
// breaks and non-ASCII text.
PresetDataId FullIdentity(const std::string& name)
{
    PresetDataId id;
    id.mName = name;
    id.mPackName = "Acid Pack";
    id.mInstrumentId = 87;
    id.mSoundDesigner = "Jo \"Q\" Doe";
    id.mLegacyType = "Bass";
    id.mLegacyCharacteristics = {"Deep", "", "Dark Side"};
    id.mIsFactory = true;
    id.mFavorite = true;
    id.mComment = "line one\nline two\n";
    id.mSaveTime = 18446744073709551615ull;
    id.mInstrumentVersion = "1.4.0";
    id.mFlag1 = 1;
    id.mFlag2 = 0;
    id.mFlag3 = 200;
    id.mMode = 1;
    id.mVariationIndex = 3;
    id.mProductIds = {-5, 0, 2147483647};
    id.mExtraText = "opaque";
    // "Custom Key" survives a write, while "Tags" is removed from the map by it.
    id.mMetadata = {{"Custom Key", "kept as is"}, {"Tags", "dropped"}};
    id.mPlaylistPreset = 2;
    id.mHardwareVersion = 4;
    id.mIsInitPreset = 1;
    id.mOriginalPackName = "Orig Pack";
    id.mOriginalPresetName = "Orig";
    id.mOriginalFactory = true;
    id.mInstrumentPart1 = 87;
    id.mInstrumentPart2 = 12;
    id.mVariationIndexPart1 = 0;
    id.mVariationIndexPart2 = 7;
    id.mHostVersionFirst = "0.90.1.B";
    id.mHostVersionLast = "1.0.0";
    id.mInstrumentVersionPart1 = "2.0";
    id.mInstrumentVersionPart2 = "";
    id.mArtist = "Ärtist ♪";
    id.mSubtype = "Acid";
    id.mType = "Bass";
    id.mCharacteristics = {{"Genres", {"Techno", "House"}}, {"Styles", {}}};
    return id;
}

// The equality operator does not look at every stored field (mExtraText is one it skips), so the
// fields below are compared one by one as well. The metadata maps match only if the record on the
// written side has already been through Write.
void ExpectSameStoredIdentity(const PresetDataId& a, const PresetDataId& b)
{
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.mInstrumentId, b.mInstrumentId);
    EXPECT_EQ(a.mLegacyType, b.mLegacyType);
    EXPECT_EQ(a.mLegacyCharacteristics, b.mLegacyCharacteristics);
    EXPECT_EQ(a.mVariationIndex, b.mVariationIndex);
    EXPECT_EQ(a.mProductIds, b.mProductIds);
    EXPECT_EQ(a.mExtraText, b.mExtraText);
    EXPECT_EQ(a.mMetadata, b.mMetadata);
    EXPECT_EQ(a.mPlaylistPreset, b.mPlaylistPreset);
    EXPECT_EQ(a.mHardwareVersion, b.mHardwareVersion);
    EXPECT_EQ(a.mIsInitPreset, b.mIsInitPreset);
    EXPECT_EQ(a.mOriginalPackName, b.mOriginalPackName);
    EXPECT_EQ(a.mOriginalPresetName, b.mOriginalPresetName);
    EXPECT_EQ(a.mOriginalFactory, b.mOriginalFactory);
    EXPECT_EQ(a.mInstrumentPart1, b.mInstrumentPart1);
    EXPECT_EQ(a.mInstrumentPart2, b.mInstrumentPart2);
    EXPECT_EQ(a.mVariationIndexPart1, b.mVariationIndexPart1);
    EXPECT_EQ(a.mVariationIndexPart2, b.mVariationIndexPart2);
    EXPECT_EQ(a.mHostVersionFirst, b.mHostVersionFirst);
    EXPECT_EQ(a.mHostVersionLast, b.mHostVersionLast);
    EXPECT_EQ(a.mInstrumentVersionPart1, b.mInstrumentVersionPart1);
    EXPECT_EQ(a.mInstrumentVersionPart2, b.mInstrumentVersionPart2);
}

// Has one filled and one default child, and one filled and one empty inner list, so that an empty
// entry must keep its place between the counts.
PresetData FullRecord()
{
    PresetData record;
    record.mId = FullIdentity("Squelch Lead");
    record.mChildren = {FullIdentity("Part One"), PresetDataId()};
    record.mChildrenOfChildren = {{FullIdentity("Inner")}, {}};
    record.mParamValues = {{"Cutoff", 0.5f},
                           {"Exact8", 0.12345678f},
                           {"Negative", -0.98765432f},
                           {"Tiny", 1.1754944e-38f},
                           {"Large", 123456.78f},
                           {"Zero", 0.0f},
                           {"One", 1.0f},
                           {"Third", 1.0f / 3.0f},
                           {"Max", 3.4028235e38f}};
    // The length 5 in "Binary" is needed because the text starts with a zero byte, at which a
    // plain literal would end. The blank after \xff also matters: without it the 7 would be read
    // as part of the hexadecimal escape. Lengths in the archive are in bytes, which is how blanks,
    // line breaks and such bytes can be carried without quoting.
    record.mStringValues = {{"Blank and \"quotes\"", "a b  c "},
                            {"Newlines", "\nfirst\r\nsecond\n"},
                            {"Utf8", "Grüße 日本 🎹"},
                            {"Empty", ""},
                            {"", "empty key"},
                            {"Binary", std::string("\0\x01\xff 7", 5)}};
    return record;
}
} // namespace

TEST(PresetArchiveRoundTrip, RecordComesBackWithEveryStoredField)
{
    PresetData written = FullRecord();
    const std::string text = PresetArchive::Write(written);

    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(text, read));
    ExpectSameStoredIdentity(read.mId, written.mId);
    ASSERT_EQ(read.mChildren.size(), 2u);
    ExpectSameStoredIdentity(read.mChildren[0], written.mChildren[0]);
    ExpectSameStoredIdentity(read.mChildren[1], written.mChildren[1]);
    ASSERT_EQ(read.mChildrenOfChildren.size(), 2u);
    ASSERT_EQ(read.mChildrenOfChildren[0].size(), 1u);
    ExpectSameStoredIdentity(read.mChildrenOfChildren[0][0], written.mChildrenOfChildren[0][0]);
    EXPECT_TRUE(read.mChildrenOfChildren[1].empty());
    EXPECT_EQ(read.mStringValues, written.mStringValues);

    // Equal sizes together with the lookup of each written name below prove that the two sets of
    // names are the same.
    ASSERT_EQ(read.mParamValues.size(), written.mParamValues.size());
    for (const auto& [name, value] : written.mParamValues)
    {
        ASSERT_TRUE(read.mParamValues.count(name)) << name;
        // The allowed difference scales with the value, so for "Zero" it is 0 and the match must
        // be exact.
        const float back = read.mParamValues.at(name);
        // 8 significant digits.
        EXPECT_LE(std::fabs(back - value), std::fabs(value) * 1e-7f) << name;
        if (std::fabs(value) <= 1.0f)
        {
            EXPECT_LE(std::fabs(back - value), 1e-5f) << name;
        }
    }
    EXPECT_EQ(read.mParamValues.at("Exact8"), 0.12345678f);

    // A second write of what was read gives the same text.
    EXPECT_EQ(PresetArchive::Write(read), text);
}

// Pins the layout. The text opens with the length 22 of the signature, the signature and library
// version 10, then 0 and the record version 7. Texts are a byte length, a blank and the bytes, as
// in "4 Acid". Further on, "1 0 0 0 6 Cutoff 0.5" is one pair, item version 0, the pair type's
// header 0 0, then key and value. "1 0 4 Text 3 a b" has no such header, since the metadata entry
// "Type" already brought it for text pairs.
TEST(PresetArchiveRoundTrip, SmallRecordIsWrittenByteForByte)
{
    PresetData record;
    record.mId.mName = "Acid";
    record.mId.mPackName = "User";
    record.mId.mInstrumentId = 87;
    record.mId.mSoundDesigner = "Me";
    record.mId.mType = "Bass";
    record.mParamValues["Cutoff"] = 0.5f;
    record.mStringValues["Text"] = "a b";

    const std::string expected = "22 serialization::archive 10 0 7 0 7 4 Acid 4 User 87 2 Me 7 Unknown "
                                 "0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 1 0 0 0 4 Type 4 Bass "
                                 "0 0 0 7 0 0 0 0 0 0 1 0 0 0 6 Cutoff 0.5 1 0 4 Text 3 a b\n";
    EXPECT_EQ(PresetArchive::Write(record), expected);
}

// Texts of every size, and one whose values change as it is written, come out whole: each reads back as
// its record and is written again the same.
TEST(PresetArchiveRoundTrip, LargeAndChangedRecordsAreWrittenWhole)
{
    PresetData full;
    full.mId = FullIdentity("Full");
    full.mChildren = {FullIdentity("Part One"), PresetDataId {}};
    full.mChildrenOfChildren = {{FullIdentity("Inner")}, {}};
    // The record from FullRecord would not do here, because its "Binary" text holds a zero byte
    // and the search for one below would find it.
    full.mStringValues = {{"Pattern", std::string(70000, 'x')}, {"Empty", ""}, {"Spaces", " a  b "}};
    PresetData large;
    for (int i = 0; i < 5000; ++i)
        large.mParamValues["Some Long Parameter Name " + std::to_string(i)] = static_cast<float>(i % 1000) / 1000.0f;
    PresetData nonFinite;
    nonFinite.mParamValues = {{"Nan", std::numeric_limits<float>::quiet_NaN()}, {"Fine", 0.25f}};
    PresetData zeroed = nonFinite;
    zeroed.mParamValues["Nan"] = 0.0f;

    // The atLeast sizes are lower bounds. For the large record the shortest pair is "26 Some Long
    // Parameter Name 0 0 ", which takes 2 + 1 + 26 + 1 + 1 + 1 = 32 bytes, so 30 for each of the
    // 5000 is sure to be reached.
    const struct
    {
        PresetData record;
        size_t atLeast;
    } cases[] = {{full, 70000}, {large, 5000 * 30}, {nonFinite, 20}, {PresetData(), 20}};
    for (const auto& c : cases)
    {
        // The cases are const, and Write needs a record it may change.
        PresetData record = c.record;
        const std::string text = PresetArchive::Write(record);
        EXPECT_GE(text.size(), c.atLeast);
        // None of these records contains a zero byte, so one in the text would have come from the
        // writer, for example from room reserved but not filled.
        EXPECT_EQ(text.find('\0'), std::string::npos);
        ASSERT_EQ(text.back(), '\n');
        PresetData read;
        ASSERT_TRUE(PresetArchive::Read(text, read));
        // Works for the NaN record because Write has already put 0 in its place. NaN is not equal
        // to itself, so the maps could not match otherwise.
        EXPECT_EQ(read.mParamValues, record.mParamValues);
        EXPECT_EQ(read.mStringValues, record.mStringValues);
        EXPECT_EQ(PresetArchive::Write(read), text);
    }
    // A non-finite value must give the same bytes as a plain 0, not merely read back as one.
    EXPECT_EQ(PresetArchive::Write(nonFinite), PresetArchive::Write(zeroed));
}

TEST(PresetArchiveRoundTrip, FloatsUseEightSignificantDigitsInDefaultNotation)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {{0.12345678f, "0.12345678"}, {-0.5f, "-0.5"},   {1.0f / 3.0f, "0.33333334"},
                 {123456.78f, "123456.78"},   {1e-10f, "1e-10"}, {0.0f, "0"}};
    for (const auto& c : cases)
    {
        PresetData record;
        record.mParamValues["P"] = c.value;
        const std::string text = PresetArchive::Write(record);
        // The 1 is the length of the name "P". The blank after the number is part of the search,
        // so extra digits such as "0.50000000" would not match "0.5".
        EXPECT_NE(text.find(std::string(" 1 P ") + c.text + " "), std::string::npos) << c.text << "\n" << text;
    }
}

// Values over the whole float range are written as the stream writes them at 8 digits ("%.8g"), and a map's
// pair header comes with the first pair of its type wherever that is (here the texts, no metadata before).
TEST(PresetArchiveRoundTrip, TheTextIsTheOneTheStreamWriterGave)
{
    PresetData record;
    std::map<std::string, std::string> expected;
    // A fixed start and unsigned arithmetic that wraps at 32 bits give the same sequence on each
    // run, so a failure can be repeated. Using the results as raw float bits spreads the values
    // over signs and exponents, tiny ones included.
    uint32_t bits = 0x12345u;
    for (int i = 0; i < 4000; ++i)
    {
        bits = bits * 1664525u + 1013904223u;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        // Infinity and NaN are written as 0, which is not what snprintf would print for them.
        if (!std::isfinite(value))
            continue;
        // These sit where the notation changes. With 8 digits, 99999995.0f is stored as 99999992
        // and printed in full, while 1e8f becomes "1e+08". Values below 1e-4 also switch to an
        // exponent, and -0.0f must keep its sign as "-0".
        const float edges[] = {value, std::nextafter(0.0f, 1.0f), -0.0f, 9.9999999e-5f, 99999995.0f, 1e8f, 0.1f};
        for (size_t e = 0; e < std::size(edges); ++e)
        {
            const std::string name = "P" + std::to_string(i) + "_" + std::to_string(e);
            record.mParamValues[name] = edges[e];
            char text[64];
            std::snprintf(text, sizeof text, "%.8g", static_cast<double>(edges[e]));
            expected[name] = text;
            // The fixed edge values go in on the first pass only. Later passes add just the
            // generated value, under names such as "P1_0".
            if (i > 0)
                break;
        }
    }
    const std::string text = PresetArchive::Write(record);
    // Searching for length, name and value together, as in " 4 P1_0 " and its number, keeps one
    // name from matching inside a longer one and the number from matching a longer number.
    for (const auto& [name, value] : expected)
        ASSERT_NE(text.find(" " + std::to_string(name.size()) + " " + name + " " + value + " "), std::string::npos)
            << name << " " << value;

    // Empty texts are a length 0 and a blank with nothing between that blank and the next, which
    // explains the double blanks in the expected text.
    PresetData strings;
    strings.mStringValues = {{"Only", "strings"}};
    EXPECT_EQ(PresetArchive::Write(strings), "22 serialization::archive 10 0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0 "
                                             " 0 0  0 0 0 0 -1 0 0 0  0 0 0 0 0 0 0 7 0 0 0 0 0 0 0 0 1 0 0 0 4 Only "
                                             "7 strings\n");
}

// Every written value comes back bit for bit, and each text reads as the stock stream reading reads it.
TEST(PresetArchiveRoundTrip, FloatsReadBackBitForBitAsTheStreamReadsThem)
{
    // A float can need nine significant digits to be told from its neighbours and the writer gives
    // eight, so a value added here must be one that eight digits identify. The last literal is
    // stored as 16777216, as floats above 2^24 have no odd numbers.
    const float values[] = {0.12345678f,
                            -0.5f,
                            1.0f / 3.0f,
                            123456.78f,
                            1e-10f,
                            0.0f,
                            -0.0f,
                            1.0f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            1e-40f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            0.1f,
                            16777217.0f};
    for (const float value : values)
    {
        PresetData record;
        record.mParamValues["P"] = value;
        PresetData read;
        ASSERT_TRUE(PresetArchive::Read(PresetArchive::Write(record), read)) << value;
        ASSERT_EQ(read.mParamValues.count("P"), 1u);
        // The comparison below treats -0.0f and 0.0f as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(read.mParamValues.at("P")), std::signbit(value)) << value;
        EXPECT_EQ(read.mParamValues.at("P"), value) << value;
    }
    const std::string texts[] = {"1e-45", "1e-50", "+0.25", "5", "1E3", ".5", "0.999999999999", "3.4028235e38"};
    for (const std::string& text : texts)
    {
        PresetData record;
        record.mParamValues["P"] = 0.75f;
        std::string archive = PresetArchive::Write(record);
        const size_t at = archive.find(" 1 P 0.75 ");
        ASSERT_NE(at, std::string::npos);
        // The match starts with " 1 P ", which is 5 characters, so offset 5 is the start of the
        // number and 4 is the length of "0.75".
        archive.replace(at + 5, 4, text);
        // The expected result is taken from a real stream at run time instead of being written
        // down, so for texts such as "1e-50", which is too small for a float, the reader has to
        // agree with the standard library in use. The classic locale fixes the decimal point as a
        // dot whatever the global locale is.
        std::istringstream stock(text);
        stock.imbue(std::locale::classic());
        float expected = 0.0f;
        stock >> expected;
        PresetData read;
        // Acceptance must agree as well as the value: where the stream fails, the archive has to
        // be refused.
        ASSERT_EQ(PresetArchive::Read(archive, read), !stock.fail()) << text;
        if (!stock.fail())
        {
            EXPECT_EQ(read.mParamValues.at("P"), expected) << text;
        }
    }
}

// The maps' pairs are read as the library's own reader reads them: the pair's class header once per archive
// (here in the metadata, not again in the text values), the first of two equal keys kept, keys in any order,
// counts and lengths in the stream's forms.
TEST(PresetArchiveRoundTrip, MapsReadAsTheLibraryReadsThem)
{
    PresetData record;
    // Gives the metadata an entry, "Type". That entry brings the header for text pairs, so the
    // text values below start without one.
    record.mId.mType = "Bass";
    record.mParamValues["Cutoff"] = 0.5f;
    record.mStringValues["Text"] = "a b";
    const std::string text = PresetArchive::Write(record);
    // Count 1, item version 0, the pair header 0 0, then the key with its length and the value. In
    // the text values the count and item version are followed directly by the key.
    const std::string numbers = " 1 0 0 0 6 Cutoff 0.5 ";
    const std::string texts = " 1 0 4 Text 3 a b";
    ASSERT_NE(text.find(numbers), std::string::npos) << text;
    ASSERT_NE(text.find(texts), std::string::npos) << text;
    // The fragment must be present, since replace throws when find returns npos. The two
    // assertions above see to that for both fragments used.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    // In the second case the count is 2 and "Cutoff" comes with 0.5 and then 0.25; the map ends
    // with one entry, 0.5. In the plus case "+2", "+4" and "+1" are read as 2, 4 and 1.
    const struct
    {
        const char* name;
        std::string archive;
        std::map<std::string, float> values;
        std::map<std::string, std::string> strings;
    } cases[] = {
        {"as written", text, {{"Cutoff", 0.5f}}, {{"Text", "a b"}}},
        {"an equal key keeps the first",
         with(numbers, " 2 0 0 0 6 Cutoff 0.5 6 Cutoff 0.25 "),
         {{"Cutoff", 0.5f}},
         {{"Text", "a b"}}},
        {"keys out of order",
         with(numbers, " 2 0 0 0 1 B 0.5 1 A 0.25 "),
         {{"A", 0.25f}, {"B", 0.5f}},
         {{"Text", "a b"}}},
        {"lengths and counts with a plus",
         with(texts, " +2 0 +4 Text 3 a b 1 K +1 v"),
         {{"Cutoff", 0.5f}},
         {{"K", "v"}, {"Text", "a b"}}},
        {"no text values", with(texts, " 0 0"), {{"Cutoff", 0.5f}}, {}},
    };
    for (const auto& c : cases)
    {
        PresetData read;
        ASSERT_TRUE(PresetArchive::Read(c.archive, read)) << c.name << "\n" << c.archive;
        EXPECT_EQ(read.mParamValues, c.values) << c.name;
        EXPECT_EQ(read.mStringValues, c.strings) << c.name;
        EXPECT_EQ(read.mId.mType, "Bass") << c.name;
    }
    // Pairs written as tracked objects come from no preset writer: refused whole.
    PresetData untouched;
    untouched.mId.mName = "Current";
    // The number after the item version is now 1 instead of 0, marking the pair type as tracked,
    // and an extra 0 follows the version as the object's number.
    EXPECT_FALSE(PresetArchive::Read(with(numbers, " 1 0 1 0 0 6 Cutoff 0.5 "), untouched));
    EXPECT_EQ(untouched.mId.mName, "Current");
}

TEST(PresetArchiveRoundTrip, NonFiniteValuesAreWrittenAsZeroAndZeroedInTheRecord)
{
    PresetData record;
    record.mParamValues = {{"Nan", std::numeric_limits<float>::quiet_NaN()},
                           {"Inf", std::numeric_limits<float>::infinity()},
                           {"MinusInf", -std::numeric_limits<float>::infinity()},
                           {"Fine", 0.25f}};
    const std::string text = PresetArchive::Write(record);
    // The caller's record is changed by the write, so it agrees with the text just produced. The
    // comparison of the maps at the end depends on this.
    EXPECT_EQ(record.mParamValues.at("Nan"), 0.0f);
    EXPECT_EQ(record.mParamValues.at("Inf"), 0.0f);
    EXPECT_EQ(record.mParamValues.at("MinusInf"), 0.0f);
    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(text, read));
    EXPECT_EQ(read.mParamValues, record.mParamValues);
}

// The members decide what the metadata holds, not the old map entries. "Artist" and
// "HardwareVersion" disappear because the members are empty and -1, although the map had values
// for them, while the unrelated key "X" stays. With part instrument 0 its version "1.2.3" is not
// stored and reads back empty, and the playlist value -1 reads back as 0.
TEST(PresetArchiveRoundTrip, MetadataMirrorFollowsItsWriteConditions)
{
    PresetData record;
    record.mId.mInstrumentPart1 = 0;
    record.mId.mInstrumentVersionPart1 = "1.2.3";
    record.mId.mPlaylistPreset = -1;
    record.mId.mMetadata = {{"Tags", "a;b"}, {"X", "y"}, {"Artist", "stale"}, {"HardwareVersion", "3"}};
    record.mId.mCharacteristics = {{"Genre", {"Bass", "Dark"}}, {"Style", {"Deep"}}, {"Empty", {}}};
    const std::string text = PresetArchive::Write(record);

    // The record itself carries the refreshed map.
    const std::map<std::string, std::string> expected = {{"Characteristics", "Empty,;Genre,Bass|Dark;Style,Deep;"},
                                                         {"X", "y"}};
    EXPECT_EQ(record.mId.mMetadata, expected);

    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(text, read));
    EXPECT_EQ(read.mId.mMetadata, expected);
    EXPECT_EQ(read.mId.mInstrumentPart1, 0);
    EXPECT_EQ(read.mId.mInstrumentVersionPart1, "");
    EXPECT_EQ(read.mId.mPlaylistPreset, 0);
    EXPECT_EQ(read.mId.mArtist, "");
    EXPECT_EQ(read.mId.mHardwareVersion, -1);
    EXPECT_EQ(read.mId.mCharacteristics, record.mId.mCharacteristics);
}

// A characteristic key or value the text cannot carry (empty, or holding a separator; a migrated legacy
// list can hold one) is not written: the text then reads back to a record that writes the same text.
TEST(PresetArchiveRoundTrip, AnUnwritableCharacteristicIsLeftOutAndTheTextStaysTheSame)
{
    PresetData record;
    record.mId.mCharacteristics = {
        {"Characteristics", {" ", "", "Dark", "a;b", "c|d", "e,f"}}, {"Empty", {""}}, {"x;y", {"Lost"}}};
    const std::string text = PresetArchive::Write(record);
    // From the first list only " " and "Dark" remain: the empty value and those with a semicolon,
    // bar or comma are dropped. "Empty" loses its one empty value but keeps its key, and "x;y"
    // goes entirely because the key itself holds a separator.
    EXPECT_EQ(record.mId.mMetadata.at("Characteristics"), "Characteristics, |Dark;Empty,;");
    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(text, read));
    EXPECT_EQ(PresetArchive::Write(read), text);
}

TEST(PresetArchiveRoundTrip, NegativePartInstrumentIdIsWrittenUnsignedAndReadBack)
{
    PresetData record;
    record.mId.mInstrumentPart2 = -2;
    const std::string text = PresetArchive::Write(record);
    // -2 as an unsigned 32-bit number is 4294967296 - 2 = 4294967294. The reader has to accept
    // this although it is above the largest int, and turn it back into -2.
    EXPECT_EQ(record.mId.mMetadata.at("InstrumentPart2"), "4294967294");
    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(text, read));
    EXPECT_EQ(read.mId.mInstrumentPart2, -2);
}

TEST(PresetArchiveRoundTrip, LaterLibraryVersionsInTheHeaderAreRead)
{
    PresetData record = FullRecord();
    const std::string text = PresetArchive::Write(record);
    const std::string head = "22 serialization::archive 10 ";
    // Makes sure the text begins with this head, because the loop cuts off that many characters
    // and puts another version in front.
    ASSERT_EQ(text.rfind(head, 0), 0u);

    const unsigned int own = static_cast<unsigned int>(boost::archive::BOOST_ARCHIVE_VERSION());
    // If the library's own version were 10, the loop would have no passes and the test would
    // succeed without reading anything.
    ASSERT_GT(own, 10u);
    for (unsigned int version = 11; version <= own; ++version)
    {
        PresetData read;
        EXPECT_TRUE(PresetArchive::Read(
            "22 serialization::archive " + std::to_string(version) + " " + text.substr(head.size()), read))
            << version;
        EXPECT_EQ(read.mStringValues, record.mStringValues);
    }
}

TEST(PresetArchiveRoundTrip, FactoryModifiedFlagAndParseHelper)
{
    PresetDataFactoryModified flag;
    flag.mFavorite = true;
    const std::string flagText = PresetArchive::Write(flag);
    // After the header come 0, the record version 7 and the flag. The later read with version 3 in
    // that place shows that an older record is accepted and that its 0 overwrites the true read
    // before.
    EXPECT_EQ(flagText, "22 serialization::archive 10 0 7 1\n");
    PresetDataFactoryModified readFlag;
    ASSERT_TRUE(PresetArchive::Read(flagText, readFlag));
    EXPECT_TRUE(readFlag.mFavorite);
    ASSERT_TRUE(PresetArchive::Read("22 serialization::archive 10 0 3 0\n", readFlag));
    EXPECT_FALSE(readFlag.mFavorite);

    PresetData record = FullRecord();
    const std::string text = PresetArchive::Write(record);
    PresetDataParseHelper head;
    ASSERT_TRUE(PresetArchive::Read(text, head));
    // The helper yields the same identity as a full read would, while its parameters and children
    // stay empty even though the text holds both.
    ExpectSameStoredIdentity(head.mId, record.mId);
    EXPECT_TRUE(head.mParamValues.empty());
    EXPECT_TRUE(head.mChildren.empty());
    // The rest of the stream is not looked at.
    PresetDataParseHelper cut;
    // "Cutoff" is the first key in map order, so the cut falls just before the first parameter. A
    // full PresetData could not be read from this text.
    EXPECT_TRUE(PresetArchive::Read(text.substr(0, text.find("6 Cutoff")), cut));
    EXPECT_EQ(cut.mId.mName, "Squelch Lead");
}

TEST(PresetRecord, DefaultsCopiesAndMoves)
{
    const PresetDataId id;
    EXPECT_EQ(id.mLegacyType, "Unknown");
    EXPECT_EQ(id.mLegacyLabel, "Custom");
    EXPECT_EQ(id.mVariationIndex, -1);
    EXPECT_EQ(id.mHardwareVersion, -1);
    EXPECT_EQ(id.mIsInitPreset, -1);
    EXPECT_EQ(id.mVariationIndexPart1, -1);
    EXPECT_EQ(id.mVariationIndexPart2, -1);
    EXPECT_EQ(id.mInstrumentId, 0);
    EXPECT_EQ(id.mMode, 0);
    EXPECT_FALSE(id.mIsFactory || id.mFavorite || id.mFlag1 || id.mRuntimeFlag2);

    PresetData multi = FullRecord();
    PresetData copy(multi);
    EXPECT_EQ(copy.mChildren.size(), 2u);
    EXPECT_EQ(copy.mChildrenOfChildren.size(), 2u);
    // Assigning a record to itself must not empty it, which could happen if the target were
    // cleared before the source was copied.
    copy = copy;
    EXPECT_EQ(copy.mParamValues, multi.mParamValues);
    PresetData moved(std::move(copy));
    // A moved-from container is in general only valid with unspecified contents, so being empty
    // here is a promise of the record's own.
    EXPECT_TRUE(copy.mChildren.empty());
    EXPECT_TRUE(copy.mParamValues.empty());
    EXPECT_EQ(moved.mChildren.size(), 2u);

    PresetDataId other = multi.mId;
    EXPECT_TRUE(other == multi.mId);
    other.mExtraText = "not compared";
    EXPECT_TRUE(other == multi.mId);
    // mExtraText still differs at this point and did not break equality above, so the inequality
    // below is due to mFlag3 going from 200 to 0.
    other.mFlag3 = 0;
    EXPECT_FALSE(other == multi.mId);
}
