#include "ziptool/tests/ZipTestSupport.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>

using ziptest::AddText;
using ziptest::ReadBytes;

namespace
{
std::string Hex(const std::string& hex)
{
    std::string bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return bytes;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}
} // namespace

TEST(ZipGoldenTest, DosTimeDateAndCrc)
{
    std::tm time;
    ziptest::FixedTime(time);
    EXPECT_EQ(zip::DosTime(time), 0x70E4);
    EXPECT_EQ(zip::DosDate(time), 0x5865);
    EXPECT_EQ(zip::ZipFile::Crc32("abc"), 0x352441C2u);
    EXPECT_EQ(zip::ZipFile::Crc32(""), 0u);

    const std::string large = RandomBytes(1 << 20, 7);
    EXPECT_EQ(zip::ZipFile::Crc32(large),
              crc32(0, reinterpret_cast<const Bytef*>(large.data()), static_cast<uInt>(large.size())));
}

TEST(ZipGoldenTest, OneEntryArchiveIsWrittenByteForByte)
{
    zip::ZipFile archive;
    archive.SetLocalTimeSource(&ziptest::FixedTime);
    ASSERT_TRUE(AddText(archive, "a", "abc"));

    const std::string expected = Hex(
        // local header and data: 34 bytes
        "50 4B 03 04 00 00 00 00 00 00 E4 70 65 58 C2 41 24 35 03 00 00 00 03 00 00 00 01 00 00 00 61 61 62 63 "
        // central directory header at 34
        "50 4B 01 02 00 00 00 00 00 00 00 00 E4 70 65 58 C2 41 24 35 03 00 00 00 03 00 00 00 01 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 61 "
        // end record: one entry, directory of 47 bytes at 34
        "50 4B 05 06 00 00 00 00 01 00 01 00 2F 00 00 00 22 00 00 00 00 00");
    EXPECT_EQ(archive.ToBytes(), expected);

    std::stringstream stream;
    stream << "stale content that the archive overwrites from the start";
    stream << archive;
    EXPECT_EQ(stream.str().substr(0, expected.size()), expected);

    const zip::ZipFile back = ReadBytes(expected);
    ASSERT_EQ(back.GetData().size(), 1u);
    EXPECT_EQ(back.GetData().at("a"), "abc");
    const zip::DirectoryEntry& entry = back.GetDirectoryEntries().at(0);
    EXPECT_EQ(entry.mLastModTime, 0x70E4);
    EXPECT_EQ(entry.mLastModDate, 0x5865);
    EXPECT_EQ(entry.mCrc32, 0x352441C2u);
    EXPECT_EQ(entry.mLocalHeaderOffset, 0u);
}

TEST(ZipGoldenTest, EmptyArchiveIsOnlyTheEndRecordAndReadsBackEmptyWithAWarning)
{
    auto log = ziptest::MakeLogCapture();
    const std::string bytes = zip::ZipFile().ToBytes();
    EXPECT_EQ(bytes, Hex("50 4B 05 06") + std::string(18, '\0'));

    const zip::ZipFile back = ReadBytes(bytes);
    EXPECT_TRUE(back.GetData().empty());
    EXPECT_TRUE(back.GetDirectoryEntries().empty());
    const auto lines = log.Starting("there is no data in this zip, or it is corrupted");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "warning");
    EXPECT_EQ(lines[0].category, "common");
}

TEST(ZipRoundTripTest, EntriesOfEveryKindReadBackEqualInWriteOrder)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Zorvek/User/Pack/Init", "22 serialization::archive 10\n"},
        {"empty", ""},
        {"binary", std::string("\0\x01\xFF\x50\x4B\x03\x04", 7)}, // holds a signature in its data
        {"D\xC3\xA4mon/B\xC3\xA4ss \xE2\x9C\x93", "utf-8 name"},
        {"large", RandomBytes(3 << 20, 11)},
        {"a", "written last, sorted first"},
    };
    zip::ZipFile archive;
    for (const auto& [name, data] : entries)
        ASSERT_TRUE(AddText(archive, name, data)) << name;

    const zip::ZipFile back = ReadBytes(archive.ToBytes());
    ASSERT_EQ(back.GetDirectoryEntries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(back.GetDirectoryEntries()[i].mFileName, entries[i].first);
        EXPECT_EQ(back.GetDirectoryEntries()[i].mLocalHeaderOffset,
                  archive.GetDirectoryEntries()[i].mLocalHeaderOffset);
        EXPECT_EQ(back.GetData().at(entries[i].first), entries[i].second) << entries[i].first;
    }
    EXPECT_EQ(back.GetData().begin()->first, "D\xC3\xA4mon/B\xC3\xA4ss \xE2\x9C\x93");
    EXPECT_EQ(back.ToBytes(), archive.ToBytes());
}

TEST(ZipRoundTripTest, ManyEntries)
{
    zip::ZipFile archive;
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(AddText(archive, "preset " + std::to_string(i), std::string(static_cast<size_t>(i % 17), 'x')));
    const zip::ZipFile back = ReadBytes(archive.ToBytes());
    EXPECT_EQ(back.GetData(), archive.GetData());
    EXPECT_EQ(back.GetDirectoryEntries().size(), 3000u);
}

TEST(ZipAddFileTest, ReadsTheStreamFromItsStartWhateverItsPosition)
{
    zip::ZipFile archive;
    std::stringstream stream;
    stream << "whole content";
    stream.seekg(6);
    ASSERT_TRUE(archive.AddFile("x", stream));
    EXPECT_EQ(archive.GetData().at("x"), "whole content");
}

TEST(ZipAddFileTest, ATakenNameIsRefusedWithAWarningAndChangesNothing)
{
    auto log = ziptest::MakeLogCapture();
    zip::ZipFile archive;
    ASSERT_TRUE(AddText(archive, "a", "first"));
    const std::string before = archive.ToBytes();
    EXPECT_FALSE(AddText(archive, "a", "second"));
    EXPECT_EQ(archive.ToBytes(), before);
    const auto lines = log.Starting("This file a is already in the ZipFile");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "warning");
}

TEST(ZipAddFileTest, MissingLocalTimeRefusesTheEntryAndKeepsTheNameTaken)
{
    auto log = ziptest::MakeLogCapture();
    zip::ZipFile archive;
    ASSERT_TRUE(AddText(archive, "kept", "1"));
    archive.SetLocalTimeSource([](std::tm&) { return false; });
    EXPECT_FALSE(AddText(archive, "lost", "2"));
    const auto lines = log.Starting("error retrieving localtime ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "internal");
    EXPECT_EQ(lines[0].level, "error");

    archive.SetLocalTimeSource(nullptr);
    EXPECT_FALSE(AddText(archive, "lost", "3"));
    const zip::ZipFile back = ReadBytes(archive.ToBytes());
    EXPECT_EQ(back.GetData().size(), 1u);
    EXPECT_EQ(back.GetData().count("kept"), 1u);
}

namespace zip
{
// Reaches the archive's members to give it a directory entry whose data is missing.
class ZipFileTestPeer
{
public:
    static void EraseData(ZipFile& archive, const std::string& name) { archive.mData.erase(name); }
};
} // namespace zip

TEST(ZipAddFileTest, AnEarlierEntryWithoutDataRefusesTheNextAndKeepsItsNameTaken)
{
    auto log = ziptest::MakeLogCapture();
    zip::ZipFile archive;
    ASSERT_TRUE(AddText(archive, "first", "1"));
    ASSERT_TRUE(AddText(archive, "second", "22"));
    zip::ZipFileTestPeer::EraseData(archive, "second");

    EXPECT_FALSE(AddText(archive, "third", "333"));
    const auto lines = log.Starting("This file third is in the directories entry but not in the data map");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "common");
    EXPECT_EQ(lines[0].level, "warning");
    EXPECT_EQ(archive.GetDirectoryEntries().size(), 2u);
    EXPECT_EQ(archive.GetData().count("third"), 1u) << "the refused name stays in the data map";

    log.Clear();
    EXPECT_FALSE(AddText(archive, "third", "4")) << "the name is taken";
    EXPECT_EQ(log.Starting("This file third is already in the ZipFile").size(), 1u);
    EXPECT_FALSE(AddText(archive, "fourth", "4"));
    EXPECT_EQ(log.Starting("This file fourth is in the directories entry but not in the data map").size(), 1u);
}

TEST(ZipAddFileTest, TheEntryPastTheSixteenBitCountIsRefused)
{
    zip::ZipFile archive;
    for (size_t i = 0; i < zip::ZipFile::kMaxEntries; ++i)
        ASSERT_TRUE(AddText(archive, std::to_string(i), ""));
    auto log = ziptest::MakeLogCapture();
    EXPECT_FALSE(AddText(archive, "one too many", ""));
    EXPECT_EQ(archive.GetData().count("one too many"), 0u);
    EXPECT_EQ(log.Starting("ZipFile cannot hold more than 65535 entries, one too many is refused").size(), 1u);

    const zip::ZipFile back = ReadBytes(archive.ToBytes());
    EXPECT_EQ(back.GetDirectoryEntries().size(), zip::ZipFile::kMaxEntries);
}

TEST(ZipAddFileTest, SaveAtomicallyReplacesTheFileWhole)
{
    testkit::TempDir dir;
    const std::string path = dir.Write("bank.zip", "old bank").string();
    zip::ZipFile archive;
    ASSERT_TRUE(AddText(archive, "a", "abc"));
    ASSERT_TRUE(archive.SaveAtomically(path));
    EXPECT_EQ(testkit::ReadFile(path), archive.ToBytes());

    auto log = ziptest::MakeLogCapture();
    const std::string missingFolder = (dir.Path() / "no" / "such" / "bank.zip").string();
    EXPECT_FALSE(archive.SaveAtomically(missingFolder));
    EXPECT_EQ(log.Starting("Cannot write the zip file ").size(), 1u);
}
