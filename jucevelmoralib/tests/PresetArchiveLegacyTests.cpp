/*
 * Checks how PresetArchive reads preset texts of old class versions, using archives that are put
 * together by hand. Fixture appends tokens, length-prefixed texts and class headers to one string;
 * Identity and Record use it to write the fields that a given version carries. The format has no
 * field names, so the order of the calls is the format: a token too many or too few shifts
 * everything behind it. The tests then compare the members read with those values, or with the
 * default where the version lacks the field.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace JuceVelmoraLib;

namespace
{
// Builds archive text token by token, with a class header before the first object of each class.
class Fixture
{
public:
    // 22 is the length of "serialization::archive", written in front of the text just as S does
    // it.
    explicit Fixture(int library = 10) : mText("22 serialization::archive " + std::to_string(library)) {}
    Fixture& T(const std::string& token)
    {
        mText += ' ' + token;
        return *this;
    }
    // The length in front lets a text contain spaces: "x y" becomes "3 x y". An empty text is a 0
    // followed by a bare separator.
    Fixture& S(const std::string& text)
    {
        mText += ' ' + std::to_string(text.size()) + ' ' + text;
        return *this;
    }
    // The header appears at the first object of a class name and is left out afterwards. Reusing a
    // name within one archive therefore changes what is written, and the version of a later call
    // is ignored.
    Fixture& Class(const std::string& name, int version)
    {
        if (mSeen.insert(name).second)
            T("0").T(std::to_string(version));
        return *this;
    }
    // A list or map of non-primitive elements: its own class header, count, item version.
    Fixture& List(const std::string& name, int count, int itemVersion)
    {
        return Class(name, 0).T(std::to_string(count)).T(std::to_string(itemVersion));
    }
    std::string Text() const { return mText + "\n"; }

private:
    std::string mText;
    std::set<std::string> mSeen;
};

// An identity of class version v with recognisable values in every member that version carries.
void Identity(Fixture& f, int v)
{
    f.Class("id", v).S("Acid");
    // Version 0 has no pack name, instrument or later fields and ends after the factory flag.
    if (v == 0)
    {
        f.S("Me").S("Bass").T("1");
        return;
    }
    f.S("Pack").T("87").S("Me").S("Bass");
    f.List("strings", 1, 0).S("Deep");
    f.T("1").T("1").S("A comment").T("1234").S("1.4.0");
    if (v >= 2)
        f.T("1").T("0").T("1").T("1");
    if (v >= 4)
        f.T("5");
    // Two integers: the count, an item version, then 10 and -20. A list of plain numbers has no
    // class header, so List is not used.
    if (v >= 5)
        f.T("2").T("0").T("10").T("-20").S("opaque");
    if (v == 6)
        f.T("1200");
    // Three text pairs with one header in front of the first. The reader takes the type "Lead" and
    // the number 3 from here, while "Z" stays an ordinary entry.
    if (v >= 7)
        f.List("metadata", 3, 0).Class("textpair", 0).S("PlaylistPreset").S("3").S("Type").S("Lead").S("Z").S("z");
    // "strings" has had its header further up, so none is repeated. The two texts must be read
    // past without ending up among the characteristics, which stay at "Deep".
    if (v == 8 || v == 9)
        f.List("strings", 2, 0).S("gone").S("too");
    if (v == 9)
        f.T("7");
}

std::string Record(int recordVersion, int idVersion)
{
    Fixture f;
    f.Class("record", recordVersion);
    // Five numbers that stand before the identity in version 0 alone.
    if (recordVersion == 0)
        f.T("1").T("2").T("3").T("5").T("1");
    Identity(f, idVersion);
    f.List("ids", 0, idVersion);
    if (recordVersion >= 3)
        f.List("groups", 0, 0);
    // The headers of "metadata" and "textpair" appear here only for identities below version 7;
    // from 7 on the identity has already written them.
    f.List("floats", 1, 0).Class("floatpair", 0).S("Cutoff").T("0.25");
    f.List("metadata", 1, 0).Class("textpair", 0).S("Text").S("x y");
    return f.Text();
}
} // namespace

TEST(PresetArchiveLegacy, EveryReadableVersionReadsItsMembers)
{
    for (int v = 0; v <= 9; ++v)
    {
        SCOPED_TRACE("version " + std::to_string(v));
        PresetData read;
        ASSERT_TRUE(PresetArchive::Read(Record(v, v), read)) << Record(v, v);
        const PresetDataId& id = read.mId;
        EXPECT_EQ(id.mName, "Acid");
        EXPECT_EQ(id.mSoundDesigner, "Me");
        EXPECT_EQ(id.mLegacyType, "Bass");
        EXPECT_TRUE(id.mIsFactory);
        // 0.25 has an exact binary form, so a comparison for equality is sound.
        EXPECT_EQ(read.mParamValues.at("Cutoff"), 0.25f);
        EXPECT_EQ(read.mStringValues.at("Text"), "x y");
        if (v == 0)
        {
            // Version 0 stores no pack, so the factory flag decides: 1 gives "Factory", and the 0
            // in the next test gives "User".
            EXPECT_EQ(id.mPackName, "Factory");
            EXPECT_EQ(id.mInstrumentId, 0);
            // Legacy head 1 2 3, m = 5.
            EXPECT_EQ(id.mFlag1, 2);
            EXPECT_EQ(id.mFlag2, 1);
            EXPECT_EQ(id.mFlag3, 3);
            EXPECT_EQ(id.mMode, 1);
            continue;
        }
        EXPECT_EQ(id.mPackName, "Pack");
        EXPECT_EQ(id.mInstrumentId, 87);
        EXPECT_EQ(id.mLegacyCharacteristics, std::vector<std::string>({"Deep"}));
        EXPECT_TRUE(id.mFavorite);
        EXPECT_EQ(id.mComment, "A comment");
        EXPECT_EQ(id.mSaveTime, 1234u);
        EXPECT_EQ(id.mInstrumentVersion, "1.4.0");
        EXPECT_EQ(id.mFlag1, v >= 2 ? 1 : 0);
        EXPECT_EQ(id.mFlag3, v >= 2 ? 1 : 0);
        EXPECT_EQ(id.mMode, v >= 2 ? 1 : 0);
        EXPECT_EQ(id.mVariationIndex, v >= 4 ? 5 : -1);
        EXPECT_EQ(id.mProductIds, v >= 5 ? std::vector<int32_t>({10, -20}) : std::vector<int32_t>());
        EXPECT_EQ(id.mExtraText, v >= 5 ? "opaque" : "");
        EXPECT_EQ(id.mMetadata.count("SampleDuration"), v == 6 ? 1u : 0u);
        if (v == 6)
        {
            EXPECT_EQ(id.mMetadata.at("SampleDuration"), "1200");
        }
        EXPECT_EQ(id.mType, v >= 7 ? "Lead" : "");
        // Version 9 has a field of its own, 7, which wins over the 3 in the metadata. Versions 7
        // and 8 use the 3, and older ones keep 0.
        EXPECT_EQ(id.mPlaylistPreset, v == 9 ? 7 : (v >= 7 ? 3 : 0));
        if (v >= 7)
        {
            EXPECT_EQ(id.mMetadata.at("Z"), "z");
        }
    }
}

TEST(PresetArchiveLegacy, VersionZeroMovesNumericTextsIntoParameters)
{
    Fixture f;
    f.Class("record", 0).T("0").T("0").T("0").T("1").T("0");
    f.Class("id", 0).S("Old").S("Me").S("Bass").T("0");
    f.List("ids", 0, 0).List("floats", 0, 0);
    f.List("texts", 4, 0).Class("textpair", 0);
    // A leading number is enough: "  -2.5e-1xyz" gives -0.25 despite the blanks and the tail.
    // "abc" has no number and "1e99" does not fit a float, so both stay texts.
    f.S("Cutoff").S("0.5").S("Lead").S("  -2.5e-1xyz").S("Name").S("abc").S("Huge").S("1e99");
    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(f.Text(), read));
    EXPECT_EQ(read.mId.mPackName, "User");
    EXPECT_EQ(read.mId.mMode, 1);
    EXPECT_EQ(read.mParamValues, (std::map<std::string, float> {{"Cutoff", 0.5f}, {"Lead", -0.25f}}));
    EXPECT_EQ(read.mStringValues, (std::map<std::string, std::string> {{"Huge", "1e99"}, {"Name", "abc"}}));
}

TEST(PresetArchiveLegacy, CharacteristicsValueIsParsedLeniently)
{
    Fixture f;
    f.Class("record", 7);
    f.Class("id", 7).S("N").S("P").T("0").S("").S("Unknown").List("strings", 0, 0);
    // The same field order as in Identity for version 7, with empty values: -1 is the variation
    // index, and the two zeros after it are the count and item version of an empty number list.
    f.T("0").T("0").S("").T("0").S("").T("0").T("0").T("0").T("0").T("-1").T("0").T("0").S("");
    // Groups end at ";" and empty parts are dropped. "Genre,,Bass||Dark" has the name Genre and
    // the value part "Bass||Dark", which splits at "|" into Bass and Dark. ",,," style groups give
    // nothing, and in "Mood,Low,extra" the third part is ignored.
    f.List("metadata", 1, 0).Class("textpair", 0).S("Characteristics").S(";;Genre,,Bass||Dark;,,;Mood,Low,extra;");
    f.List("ids", 0, 7).List("groups", 0, 0).List("floats", 0, 0).List("metadata", 0, 0);
    PresetData read;
    ASSERT_TRUE(PresetArchive::Read(f.Text(), read));
    const std::map<std::string, std::vector<std::string>> expected = {{"Genre", {"Bass", "Dark"}}, {"Mood", {"Low"}}};
    EXPECT_EQ(read.mId.mCharacteristics, expected);
}

TEST(PresetArchiveLegacy, TooHighClassVersionsAreRefusedWithTheirText)
{
    // The first case is stopped by the record's version, the second by the identity's inside a
    // record of a readable version.
    const struct
    {
        int record;
        int id;
        const char* message;
    } cases[] = {{10, 7, "PresetData version 10 is too high. Can't read preset."},
                 {7, 12, "PresetDataId version 12 is too high. Can't read preset."}};
    for (const auto& c : cases)
    {
        PresetData read;
        // Set beforehand to show that a refused read leaves the caller's object as it was.
        read.mId.mName = "Current";
        try
        {
            PresetArchive::ReadOrThrow(Record(c.record, c.id), read);
            ADD_FAILURE() << c.message;
        }
        catch (const Velmora::CException& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(read.mId.mName, "Current");
        // Reading just the head refuses the same texts, here by returning false instead of
        // throwing.
        PresetDataParseHelper head;
        EXPECT_EQ(PresetArchive::Read(Record(c.record, c.id), head), false);
    }
}
