/*
 * Opens paths in a scratch folder through the writing and the appending opener and checks both the
 * answer and what is left on disk. The writing opener answers with a stream buffer or null; the
 * appending one with a file descriptor the caller closes, or with -1 and a reason in the string
 * passed in. Regular and missing files must open, while links, folders and FIFOs must be refused.
 */
#include "platform/SafeFile.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
TEST(SafeFile, WritesAndTruncatesARegularFile)
{
    testkit::TempDir dir;
    // Longer than the text written below, so without truncation the file would read "new content
    // that is long".
    const fs::path file = dir.Write("out.txt", "old content that is long");
    {
        auto buffer = platform::OpenRegularFileForWriting(file.string());
        ASSERT_NE(buffer, nullptr);
        // The block ends the buffer's life before the file is read back; characters still held in
        // it would be missing there.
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
    // An opener that followed this link would create "missing", which the last check rules out.
    fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling");
    fs::create_directories(dir.Path() / "folder");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);

    for (const char* name : {"link", "dangling", "folder", "pipe"})
        EXPECT_EQ(platform::OpenRegularFileForWriting((dir.Path() / name).string()), nullptr) << name;
    EXPECT_EQ(platform::OpenRegularFileForWriting(""), nullptr);
    // A null answer alone would not show whether the link's target had been truncated before the
    // refusal.
    EXPECT_EQ(testkit::ReadFile(target), "keep");
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

// An appender never waits on what is in a file's place: a FIFO with or without a reader, a device, a folder or a
// link is refused at once with its kind named; a regular file is appended to, and a missing one made.
TEST(SafeFile, AppendsOnlyToARegularFileAndRefusesTheRestAtOnce)
{
    testkit::TempDir dir;
    const fs::path file = dir.Write("log.txt", "one\n");
    std::string error;
    for (const char* line : {"two\n", "three\n"})
    {
        const int fd = platform::OpenRegularFileForAppending(file.string(), error);
        ASSERT_GE(fd, 0) << error;
        ASSERT_EQ(::write(fd, line, std::strlen(line)), static_cast<ssize_t>(std::strlen(line)));
        ::close(fd);
    }
    EXPECT_EQ(testkit::ReadFile(file), "one\ntwo\nthree\n");
    const int fresh = platform::OpenRegularFileForAppending((dir.Path() / "fresh.txt").string(), error);
    ASSERT_GE(fresh, 0) << error;
    ::close(fresh);
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "fresh.txt"));

    fs::create_symlink("/dev/null", dir.Path() / "device");
    fs::create_directories(dir.Path() / "folder");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.Path() / "read pipe").c_str(), 0600), 0);
    // A reader that holds the FIFO open: the open itself succeeds and the kind refuses it.
    const int reader = ::open((dir.Path() / "read pipe").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open with no writer present; a plain open would block the test
    // here.
    ASSERT_GE(reader, 0);
    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {
        {"device", "a symbolic link, not a regular file"},
        {"folder", "a folder, not a regular file"},
        {"pipe", "a FIFO, not a regular file"},
        {"read pipe", "a FIFO, not a regular file"},
    };
    for (const auto& c : refused)
    {
        // The string is reused and both FIFO rows expect the same reason, so a text left from the
        // row before could pass for a new one.
        error.clear();
        EXPECT_EQ(platform::OpenRegularFileForAppending((dir.Path() / c.name).string(), error), -1) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    ::close(reader);
    EXPECT_EQ(platform::OpenRegularFileForAppending("", error), -1);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
}
} // namespace
