#include "platform/SafeFile.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
TEST(SafeFile, WritesAndTruncatesARegularFile)
{
    testkit::TempDir dir;
    const fs::path file = dir.Write("out.txt", "old content that is long");
    {
        auto buffer = platform::OpenRegularFileForWriting(file.string());
        ASSERT_NE(buffer, nullptr);
        buffer->sputn("new", 3);
    }
    EXPECT_EQ(testkit::ReadFile(file), "new");

    auto created = platform::OpenRegularFileForWriting((dir.Path() / "fresh.txt").string());
    EXPECT_NE(created, nullptr);
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "fresh.txt"));
}

TEST(SafeFile, RefusesLinksFoldersAndPipes)
{
    testkit::TempDir dir;
    const fs::path target = dir.Write("target.txt", "keep");
    fs::create_symlink(target, dir.Path() / "link");
    fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling");
    fs::create_directories(dir.Path() / "folder");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);

    for (const char* name : {"link", "dangling", "folder", "pipe"})
        EXPECT_EQ(platform::OpenRegularFileForWriting((dir.Path() / name).string()), nullptr) << name;
    EXPECT_EQ(platform::OpenRegularFileForWriting(""), nullptr);
    EXPECT_EQ(testkit::ReadFile(target), "keep");
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}
} // namespace
