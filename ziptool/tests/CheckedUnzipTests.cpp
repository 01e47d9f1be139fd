#include "ziptool/src/CheckedUnzip.h"

#include "testkit/RawZip.h"
#include "testkit/TempDir.h"

#include <Poco/Zip/Compress.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
using testkit::RawZip;
// Written to a stream that cannot seek, each entry's sizes follow its data.
std::string Deflated(const std::string& name, const std::string& data, bool seekable = true)
{
    std::ostringstream bytes;
    Poco::Zip::Compress zip(bytes, seekable);
    std::istringstream input(data);
    zip.addFile(input, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    zip.close();
    return bytes.str();
}

size_t CountFiles(const fs::path& folder)
{
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}
} // namespace

TEST(CheckedUnzipTests, HostileArchivesAreRefusedWholeAndWriteNothing)
{
    testkit::TempDir dir;
    const fs::path staging = dir.Path() / "stage";
    const std::string ok = "data";
    struct Case
    {
        std::string what;
        std::string bytes;
    };
    const std::vector<Case> cases {
        {"../x", RawZip({{"a/ok", ok}, {"../x", ok}})},
        {"absolute", RawZip({{"a/ok", ok}, {"/tmp/x", ok}})},
        {"a/../../x", RawZip({{"a/ok", ok}, {"a/../../x", ok}})},
        {"backslash", RawZip({{"a/ok", ok}, {"a\\x", ok}})},
        {"symlink", RawZip({{"a/ok", ok}, {"a/link", "/etc/passwd", 0120777u << 16}})},
        {"claims 2 GiB", RawZip({{"a/ok", ok}, {"a/big", ok, 0, 0x80000000u}})},
        {"bomb", Deflated("a/bomb", std::string(80u * 1024u * 1024u, '\0'))},
        {"duplicate", RawZip({{"a/ok", ok}, {"a/ok", "other"}})},
        {"encrypted", RawZip({{"a/ok", ok, 0, 0, 1}})},
        {"empty component", RawZip({{"a//x", ok}})},
        {"control character", RawZip({{"a/x\x01", ok}})},
        {"invalid UTF-8", RawZip({{"a/\xff", ok}})},
        {"deep", RawZip({{"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r", ok}})},
        {"not a zip", "this is not a zip file at all"},
        {"empty archive", RawZip({})},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(staging);
        fs::create_directories(staging);
        const fs::path archive = dir.Path() / "archive.vplst";
        std::ofstream(archive, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(zip::UnzipChecked(archive.string(), staging, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(CountFiles(staging), 0u) << c.what << ": nothing is written";
        EXPECT_FALSE(fs::exists(dir.Path() / "x")) << c.what;
    }
}

TEST(CheckedUnzipTests, AWellFormedArchiveUnpacksWithItsFoldersAndAnEntryThatLiesIsStoppedWhileWriting)
{
    testkit::TempDir dir;
    const fs::path staging = dir.Path() / "stage";
    fs::create_directories(staging);
    const fs::path archive = dir.Path() / "good.vplst";
    std::ofstream(archive, std::ios::binary)
        << RawZip({{"Live/", ""}, {"Live/Live.json", "{}"}, {"Live/Intro/x", "abc"}});
    std::string error;
    ASSERT_TRUE(zip::UnzipChecked(archive.string(), staging, error)) << error;
    EXPECT_EQ(testkit::ReadFile(staging / "Live/Intro/x"), "abc");
    EXPECT_EQ(testkit::ReadFile(staging / "Live/Live.json"), "{}");

    zip::UnzipLimits small;
    small.maxEntryBytes = 1024;
    fs::remove_all(staging);
    fs::create_directories(staging);
    // The header claims one byte; the bytes are counted as they are written.
    std::ofstream(archive, std::ios::binary) << RawZip({{"a/lies", std::string(4096, 'z'), 0, 1}});
    EXPECT_FALSE(zip::UnzipChecked(archive.string(), staging, error, nullptr, small));
    EXPECT_FALSE(fs::exists(dir.Path() / "lies"));
    for (const char* name : {"a/ok", "Live/Intro/preset.x", "a b/(c)"})
        EXPECT_EQ(zip::CheckEntryName(name), "") << name;
}

namespace
{
// A local header of a stored entry, with the given flags, sizes and extra field.
std::string LocalHeader(const std::string& name, uint16_t flags, uint32_t compressed, uint32_t uncompressed,
                        const std::string& extra = "")
{
    std::string out;
    testkit::Put32(out, 0x04034B50);
    testkit::Put16(out, 20);
    testkit::Put16(out, flags);
    testkit::Put16(out, 0);
    testkit::Put16(out, 0);
    testkit::Put16(out, 0x21);
    testkit::Put32(out, 0);
    testkit::Put32(out, compressed);
    testkit::Put32(out, uncompressed);
    testkit::Put16(out, static_cast<uint32_t>(name.size()));
    testkit::Put16(out, static_cast<uint32_t>(extra.size()));
    return out + name + extra;
}

std::string Put64(uint64_t v)
{
    std::string out;
    testkit::Put32(out, static_cast<uint32_t>(v));
    testkit::Put32(out, static_cast<uint32_t>(v >> 32));
    return out;
}

// A zip64 end record claiming the given size, with nothing after its size.
std::string Zip64EndRecord(uint64_t claimed)
{
    std::string out = "PK\x06\x06";
    return out.append(Put64(claimed));
}
} // namespace

// The zip library allocates the size a zip64 end record claims before it reads the record, and reads a zip64
// extra field's sizes without checking the field holds them: wherever its walk over the file can land, such a
// record is refused before the library sees the archive.
TEST(CheckedUnzipTests, ARecordTheZipLibraryWouldTrustIsRefusedWhereverItsWalkLands)
{
    testkit::TempDir dir;
    const fs::path staging = dir.Path() / "stage";
    fs::create_directories(staging);
    const uint64_t threeGiB = 3ull << 30;
    const std::string record = Zip64EndRecord(threeGiB);
    const std::string valid = RawZip({{"a/ok", "data"}});
    // A zip64 extra field whose compressed size, not the header's, leads the walk into the entry's data.
    const std::string filler(64, 'f');
    const std::string zip64Extra = std::string("\x01\x00\x08\x00", 4) + Put64(filler.size());
    // Sizes after the data: the library finds the data descriptor and reads on after it.
    std::string descriptor = "PK\x07\x08";
    testkit::Put32(descriptor, 0);
    testkit::Put32(descriptor, 4);
    testkit::Put32(descriptor, 4);
    struct Case
    {
        std::string what;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases {
        {"before a valid archive", record + valid, "a zip64 end record larger than the archive"},
        {"cut off inside its size", record.substr(0, 9), "a zip64 end record larger than the archive"},
        {"after junk", "junk" + record + valid, "a zip64 end record larger than the archive"},
        {"reached through a zip64 size", LocalHeader("a/x", 0, 0xFFFFFFFF, 4, zip64Extra) + filler + record + valid,
         "a zip64 end record larger than the archive"},
        {"after a data descriptor", LocalHeader("a/x", 8, 0, 0) + "abcd" + descriptor + record + valid,
         "a zip64 end record larger than the archive"},
        {"zip64 sizes past their field",
         LocalHeader("a/x", 0, 0xFFFFFFFF, 0xFFFFFFFF, std::string("\x01\x00\x10\x00", 4)) + valid,
         "a zip64 extra field shorter than its sizes"},
    };
    for (const auto& c : cases)
    {
        const fs::path archive = dir.Path() / "archive.vplst";
        std::ofstream(archive, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(zip::UnzipChecked(archive.string(), staging, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(CountFiles(staging), 0u) << c.what;
    }

    // A record's bytes inside an entry's data are data: the library's walk passes over them. Entries whose
    // sizes follow their data still unpack.
    const fs::path archive = dir.Path() / "inside.vplst";
    std::string inside = "x";
    inside.append(Zip64EndRecord(UINT64_MAX)).append("PK\x03\x04");
    const std::string plain = "plain data";
    const std::vector<std::pair<std::string, std::string>> readable {
        {RawZip({{"a/inside", inside}}), inside},
        {Deflated("a/inside", inside), inside},
        {Deflated("a/inside", plain, false), plain},
    };
    for (const auto& [bytes, content] : readable)
    {
        fs::remove_all(staging);
        fs::create_directories(staging);
        std::ofstream(archive, std::ios::binary) << bytes;
        std::string error;
        ASSERT_TRUE(zip::UnzipChecked(archive.string(), staging, error)) << error;
        EXPECT_EQ(testkit::ReadFile(staging / "a/inside"), content);
    }
}
