#include "ziptool/tests/ZipTestSupport.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

using ziptest::AddText;
using ziptest::RawEntry;
using ziptest::RawZip;
using ziptest::ReadBytes;
using ziptest::SetU16;
using ziptest::SetU32;

namespace
{
// One entry "a" holding "abc": local header at 0 (data at 31), central record at 34, end record at 81.
std::string OneEntryArchive()
{
    zip::ZipFile archive;
    AddText(archive, "a", "abc");
    return archive.ToBytes();
}

struct RefusalCase
{
    const char* what;
    void (*corrupt)(std::string&);
    std::string text; // the start of the error text
};

const std::string kMismatchText = "incorrect local header always a[a]\n" + std::string(284, ' ') +
                                  "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
                                  "891568578[0]\n3[3]\n3[3]\n0[0]\na[a]\n";

const RefusalCase kRefusals[] = {
    {"flipped data byte", [](std::string& b) { b[31] = 'A'; }, "crc32 mismatch for entry a: the data gives "},
    {"deflate method", [](std::string& b) { SetU16(b, 8, 8), SetU16(b, 44, 8); },
     "unsupported compression method 8 for entry a, only stored entries can be read"},
    {"stored sizes differ", [](std::string& b) { SetU32(b, 22, 5), SetU32(b, 58, 5); },
     "stored entry a has compressed size 3 and uncompressed size 5"},
    {"sizes larger than the file",
     [](std::string& b) {
         SetU32(b, 18, 0xFFFFFF00), SetU32(b, 22, 0xFFFFFF00), SetU32(b, 54, 0xFFFFFF00), SetU32(b, 58, 0xFFFFFF00);
     },
     "incorrect file format, signature of end dir central in zip file is 0"},
    {"truncated central directory", [](std::string& b) { b.resize(54); },
     "incorrect file format, signature of end dir central in zip file is 0"},
    {"truncated end record", [](std::string& b) { b.resize(b.size() - 10); },
     "incorrect file format, the end dir central record is truncated"},
    {"entry count beyond the data", [](std::string& b) { SetU16(b, 89, 2), SetU16(b, 91, 2); },
     "incorrect file format, signature of dir central in zip file is 101010256"},
    {"second disk", [](std::string& b) { SetU16(b, 87, 1); },
     "We dont support more than one disk, this disk id is 0the central dir records start on disk 1"},
    {"entry counts differ", [](std::string& b) { SetU16(b, 89, 2); },
     "We dont support more than one disk, this disk id is "},
    {"local offset off the header", [](std::string& b) { SetU32(b, 76, 1); },
     "incorrect file format, signature of local header in zip file is 262987"},
    {"local offset past the end", [](std::string& b) { SetU32(b, 76, 0xFFFFFF00); },
     "incorrect file format, local header of a goes past the end of the file"},
    {"local CRC differs from the directory", [](std::string& b) { SetU32(b, 50, 0); }, kMismatchText},
};
} // namespace

TEST(ZipReadTest, BadArchivesAreRefusedWithTheirTextAndLeaveTheArchiveAsItWas)
{
    for (const RefusalCase& refusal : kRefusals)
    {
        SCOPED_TRACE(refusal.what);
        auto log = ziptest::MakeLogCapture();
        std::string bytes = OneEntryArchive();
        refusal.corrupt(bytes);

        zip::ZipFile archive = ReadBytes(OneEntryArchive());
        std::istringstream stream(bytes);
        try
        {
            archive.ReadFrom(stream);
            ADD_FAILURE() << "not refused";
        }
        catch (const Velmora::CException& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind(refusal.text, 0), 0u) << error.what();
        }
        const auto lines = log.Starting(refusal.text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "common");
        EXPECT_EQ(lines[0].level, "error");
        EXPECT_EQ(archive.GetData().at("a"), "abc");
        EXPECT_EQ(archive.GetDirectoryEntries().size(), 1u);
    }
}

TEST(ZipReadTest, DataClaimedPastTheEndIsRefusedBeforeItIsRead)
{
    // The second directory record points into the first entry's data, where a header claims 2 GiB.
    RawEntry fake = RawEntry::Stored("b", "");
    fake.compressedSize = fake.uncompressedSize = 0x7FFFFFFF;
    RawZip smuggled;
    smuggled.Local(fake);
    RawEntry outer = RawEntry::Stored("a", smuggled.bytes);

    RawZip raw;
    raw.Local(outer);
    const auto directory = static_cast<uint32_t>(raw.bytes.size());
    raw.Central(outer);
    fake.localOffset = 31;
    raw.Central(fake);
    raw.End(2, directory);

    auto log = ziptest::MakeLogCapture();
    EXPECT_THROW(ReadBytes(raw.bytes), Velmora::CException);
    EXPECT_EQ(log.Starting("incorrect file format, entry b claims 2147483647 bytes, more than the file holds").size(),
              1u);
}

TEST(ZipReadTest, AnyFileNotStartingWithALocalHeaderOnlyWarns)
{
    for (const std::string& bytes : {std::string(), std::string("plain text"), std::string("PK\x03", 3)})
    {
        auto log = ziptest::MakeLogCapture();
        EXPECT_TRUE(ReadBytes(bytes).GetData().empty());
        EXPECT_EQ(log.Starting("there is no data in this zip, or it is corrupted").size(), 1u);
    }
}

TEST(ZipReadTest, AWrongDirectoryOffsetIsLoggedAndTheWalkedPositionUsed)
{
    std::string bytes = OneEntryArchive();
    SetU32(bytes, 97, 5);
    auto log = ziptest::MakeLogCapture();
    const zip::ZipFile archive = ReadBytes(bytes);
    EXPECT_EQ(archive.GetData().at("a"), "abc");
    EXPECT_EQ(log.Starting("the position of the central directory computed by parsing the file and the one using "
                           "the end central dir are different")
                  .size(),
              1u);
}

TEST(ZipReadTest, DuplicateNamesKeepBothDirectoryEntriesAndTheFirstData)
{
    RawEntry first = RawEntry::Stored("same", "one");
    RawEntry second = RawEntry::Stored("same", "two!");
    RawZip raw;
    first.localOffset = raw.Local(first);
    second.localOffset = raw.Local(second);
    const auto directory = static_cast<uint32_t>(raw.bytes.size());
    raw.Central(first);
    raw.Central(second);
    raw.End(2, directory);

    const zip::ZipFile archive = ReadBytes(raw.bytes);
    EXPECT_EQ(archive.GetDirectoryEntries().size(), 2u);
    ASSERT_EQ(archive.GetData().size(), 1u);
    EXPECT_EQ(archive.GetData().at("same"), "one");
}

TEST(ZipReadTest, ALocalExtraFieldIsWalkedPast)
{
    RawEntry entry = RawEntry::Stored("x", "data");
    entry.extra = std::string("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9);
    RawZip raw;
    raw.Local(entry);
    const auto directory = static_cast<uint32_t>(raw.bytes.size());
    entry.extra.clear();
    raw.Central(entry);
    raw.End(1, directory);
    EXPECT_EQ(ReadBytes(raw.bytes).GetData().at("x"), "data");
}
