/*
 * Writes a valid archive from Sample, damages the text, and checks that PresetArchive::Read
 * returns false, leaves the target record as it was and logs the refusal. The damage is either a
 * cut at successive lengths or a single substitution made by Replace. Each damaged text is read
 * into a fresh Current record, which ExpectUnchanged then compares with a second one. The last
 * test covers ReadOrThrow, which reports the cause in an exception instead of a return value.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"

#include "basictools/CException.h"
#include "testkit/LogCapture.h"

#include <boost/archive/basic_archive.hpp>
#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;

namespace
{
// Differs from Sample in name, Cutoff value, Text value and number of children, so a field taken
// over from a refused archive shows up as a difference.
PresetData Current()
{
    PresetData record;
    record.mId.mName = "Current";
    record.mParamValues["Cutoff"] = 0.75f;
    record.mStringValues["Text"] = "kept";
    record.mChildren.resize(1);
    return record;
}

// The text made from this holds the exact fragments that the corrupt cases search for, such as "4
// Acid" and "0 0 2 7". Changing a value here means changing those fragments too.
PresetData Sample()
{
    PresetData record;
    record.mId.mName = "Acid";
    record.mId.mType = "Bass";
    record.mId.mHardwareVersion = 2;
    record.mChildren.resize(2);
    record.mChildrenOfChildren.resize(2);
    record.mChildrenOfChildren[0].resize(1);
    record.mParamValues = {{"Cutoff", 0.5f}, {"Reso", -0.125f}};
    record.mStringValues = {{"Text", "a b"}};
    return record;
}

// Changes the first match only. A missing fragment fails the test but does not stop it, and the
// text comes back unaltered.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

void ExpectUnchanged(const PresetData& record)
{
    const PresetData current = Current();
    EXPECT_EQ(record.mId.mName, current.mId.mName);
    EXPECT_EQ(record.mParamValues, current.mParamValues);
    EXPECT_EQ(record.mStringValues, current.mStringValues);
    EXPECT_EQ(record.mChildren.size(), 1u);
    EXPECT_TRUE(record.mChildrenOfChildren.empty());
}
} // namespace

TEST(PresetArchiveRefusal, EveryTruncationIsRefusedWholeWithALogLine)
{
    PresetData sample = Sample();
    const std::string text = PresetArchive::Write(sample);
    ASSERT_EQ(text.back(), '\n');
    testkit::LogCapture log("preset debug\n");
    // The archive ends with a text, so every cut before its last byte is detectable.
    for (size_t length = 0; length + 1 < text.size(); ++length)
    {
        PresetData record = Current();
        EXPECT_FALSE(PresetArchive::Read(std::string_view(text).substr(0, length), record, "state")) << length;
        ExpectUnchanged(record);
    }
    const auto lines = log.Starting("Refused state: ");
    // Lengths 0 to size - 2 make size - 1 reads. Losing just the final newline is left out, as the
    // last text is complete by then.
    EXPECT_EQ(lines.size(), text.size() - 1);
    for (const auto& line : lines)
    {
        EXPECT_EQ(line.category, "preset");
        EXPECT_EQ(line.level, "error");
    }
}

TEST(PresetArchiveRefusal, CorruptArchivesAreRefusedWhole)
{
    PresetData sample = Sample();
    const std::string text = PresetArchive::Write(sample);
    const std::string own = std::to_string(static_cast<unsigned int>(boost::archive::BOOST_ARCHIVE_VERSION()));
    // Where a case alters a metadata value, its length prefix is kept right ("3 abc", "11
    // 99999999999"), so the refusal must come from the number and not from a wrong length. 1e39 is
    // above the largest float, about 3.4e38, and 0x1p-1 equals 0.5 but is refused for its
    // notation.
    const struct
    {
        const char* name;
        std::string archive;
    } cases[] = {
        {"empty", ""},
        {"only blanks", "   \n"},
        {"bad signature", Replace(text, "serialization::archive", "serialization::archivf")},
        {"library version above the reader's", Replace(text, "archive 10", "archive " + own + "1")},
        {"record version 10", Replace(text, "archive 10 0 7", "archive 10 0 10")},
        {"children count larger than the data", Replace(text, "0 0 2 7", "0 0 99999 7")},
        {"children count near the size limit", Replace(text, "0 0 2 7", "0 0 18446744073709551615 7")},
        {"negative children count", Replace(text, "0 0 2 7", "0 0 -1 7")},
        {"parameter count larger than the data", Replace(text, " 2 0 0 0 6 Cutoff", " 3 0 0 0 6 Cutoff")},
        {"huge parameter count", Replace(text, " 2 0 0 0 6 Cutoff", " 999999999999 0 0 0 6 Cutoff")},
        {"text longer than the data", Replace(text, "3 a b", "30 a b")},
        {"huge text length", Replace(text, "4 Acid", "99999999999999 Acid")},
        {"negative text length", Replace(text, "4 Acid", "-4 Acid")},
        {"garbage number", Replace(text, " -1 ", " x1 ")},
        {"garbage float", Replace(text, "0.5", "zz")},
        {"nan float", Replace(text, "0.5", "nan")},
        {"infinite float", Replace(text, "0.5", "inf")},
        {"float beyond the largest", Replace(text, "0.5", "1e39")},
        {"hexadecimal float", Replace(text, "0.5", "0x1p-1")},
        {"bool out of range",
         Replace(text, "4 Acid 0  0 0  7 Unknown 0 0 0 0 0", "4 Acid 0  0 0  7 Unknown 0 0 0 0 7")},
        {"metadata integer not a number", Replace(text, "15 HardwareVersion 1 2", "15 HardwareVersion 3 abc")},
        {"metadata integer out of range", Replace(text, "15 HardwareVersion 1 2", "15 HardwareVersion 11 99999999999")},
    };
    testkit::LogCapture log("preset debug\n");
    for (const auto& c : cases)
    {
        // Without this, lines from earlier cases would add to the count of one expected below.
        log.Clear();
        PresetData record = Current();
        EXPECT_FALSE(PresetArchive::Read(c.archive, record)) << c.name;
        ExpectUnchanged(record);
        EXPECT_EQ(log.Starting("Refused preset: ").size(), 1u) << c.name;
        PresetDataParseHelper head;
        head.mId.mName = "Current";
        // The head reader stops after the identity, so damage further on can go unnoticed and the
        // read may succeed. What must hold is that a refused read keeps the old name.
        if (!PresetArchive::Read(c.archive, head))
        {
            EXPECT_EQ(head.mId.mName, "Current") << c.name;
        }
    }
}

TEST(PresetArchiveRefusal, ThrowingFormNamesTheCause)
{
    PresetData record = Current();
    try
    {
        // The text ends right after the three-letter name, where the next field should start.
        PresetArchive::ReadOrThrow("22 serialization::archive 10 0 7 0 7 3 Aci", record);
        ADD_FAILURE();
    }
    catch (const Velmora::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Can't read preset archive: "), std::string::npos) << e.what();
    }
    ExpectUnchanged(record);
}
