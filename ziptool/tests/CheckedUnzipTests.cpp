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
std::string Deflated(const std::string& name, const std::string& data)
{
    std::ostringstream bytes;
    Poco::Zip::Compress zip(bytes, true);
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

// The zip library allocates the size a zip64 end record claims before it reads the record: a record claiming
// more than the archive holds is refused before the library sees it.
TEST(CheckedUnzipTests, AZip64EndRecordClaimingMoreThanTheArchiveIsRefused)
{
    testkit::TempDir dir;
    const fs::path staging = dir.Path() / "stage";
    fs::create_directories(staging);
    std::string record = "PK\x06\x06";
    for (int i = 0; i < 8; ++i)
        record += char(i == 7 ? 0x06 : 0x00); // 2^57 bytes
    const std::string valid = RawZip({{"a/ok", "data"}});
    // Before a valid archive, and alone, cut off inside its size.
    for (const std::string& bytes : {record + valid, record.substr(0, 9)})
    {
        const fs::path archive = dir.Path() / "archive.vplst";
        std::ofstream(archive, std::ios::binary) << bytes;
        std::string error;
        EXPECT_FALSE(zip::UnzipChecked(archive.string(), staging, error));
        EXPECT_EQ(error, "a zip64 end record larger than the archive");
        EXPECT_EQ(CountFiles(staging), 0u);
    }
}
