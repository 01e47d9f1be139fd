#include "basictools/InputFile.h"
#include "basictools/OutputFile.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool WriteWhole(const std::string& path, OutputFile::Access access, const std::string& bytes, std::string& error)
{
    OutputFile file;
    return file.Open(path, access, error) && file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}

// What a FIFO's reader gets, read on its own thread while the test writes.
std::future<std::string> ReadFifo(const fs::path& fifo)
{
    return std::async(std::launch::async, [fifo] { return testkit::ReadFile(fifo); });
}
} // namespace

// A regular file is replaced whole, keeping its permissions; a symbolic link, even one to a file not there yet,
// stays a link and the file it names is written.
TEST(OutputFileTests, ReplacesRegularFilesAndWritesThroughLinks)
{
    testkit::TempDir dir;
    const fs::path real = dir.Write("real.bin", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const fs::path link = dir.Path() / "link.bin";
    fs::create_symlink("real.bin", link);
    const fs::path dangling = dir.Path() / "dangling.bin";
    fs::create_symlink(dir.Path() / "later.bin", dangling);

    std::string error;
    for (const OutputFile::Access access : {OutputFile::Access::Stream, OutputFile::Access::Seek})
    {
        ASSERT_TRUE(WriteWhole(link.string(), access, "new", error)) << error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(testkit::ReadFile(real), "new");
        struct stat info
        {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    ASSERT_TRUE(WriteWhole(dangling.string(), OutputFile::Access::Stream, "first", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(testkit::ReadFile(dir.Path() / "later.bin"), "first");
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string> {"real.bin", "link.bin", "dangling.bin", "later.bin"}));
}

// A FIFO stays a FIFO and its reader gets the bytes, also from a writer that seeks (through a spool file).
TEST(OutputFileTests, WritesAFifoInPlace)
{
    testkit::TempDir dir;
    const fs::path fifo = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    {
        auto read = ReadFifo(fifo);
        ASSERT_TRUE(WriteWhole(fifo.string(), OutputFile::Access::Stream, "streamed", error)) << error;
        EXPECT_EQ(read.get(), "streamed");
    }
    {
        auto read = ReadFifo(fifo);
        OutputFile file;
        ASSERT_TRUE(file.Open(fifo.string(), OutputFile::Access::Seek, error)) << error;
        ASSERT_TRUE(file.Write("xxxx body", 9, error));
        ASSERT_EQ(::lseek(file.Descriptor(), 0, SEEK_SET), 0) << "a spool file takes the seek";
        ASSERT_TRUE(file.Write("head", 4, error));
        ASSERT_TRUE(file.Commit(error)) << error;
        EXPECT_EQ(read.get(), "head body");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string> {"pipe"});
}

// What is not written says why and leaves everything as it was; an uncommitted file leaves the old one.
TEST(OutputFileTests, RefusesWhatIsNotWrittenAndKeepsTheOldFileUntilCommitted)
{
    testkit::TempDir dir;
    const fs::path folder = dir.Path() / "folder";
    fs::create_directory(folder);
    const fs::path kept = dir.Write("kept.bin", "kept");
    std::string error;
    OutputFile file;
    EXPECT_FALSE(file.Open(folder.string(), OutputFile::Access::Stream, error));
    EXPECT_NE(error.find("a folder"), std::string::npos) << error;
    EXPECT_FALSE(file.Open((dir.Path() / "missing" / "a.bin").string(), OutputFile::Access::Stream, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.Open("", OutputFile::Access::Stream, error));

    ASSERT_TRUE(file.Open(kept.string(), OutputFile::Access::Stream, error));
    ASSERT_TRUE(file.Write("half", 4, error));
    file.Discard();
    EXPECT_EQ(testkit::ReadFile(kept), "kept");
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string> {"folder", "kept.bin"}));
    EXPECT_TRUE(fs::is_empty(folder));
}

// Two writers of one path at once each have their own temporary file: both complete, the last one's bytes stay.
TEST(OutputFileTests, WritersOfOnePathDoNotShareATemporaryFile)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "out.bin").string();
    std::string error;
    OutputFile first;
    OutputFile second;
    ASSERT_TRUE(first.Open(path, OutputFile::Access::Seek, error)) << error;
    ASSERT_TRUE(second.Open(path, OutputFile::Access::Seek, error)) << error;
    ASSERT_TRUE(first.Write("one", 3, error));
    ASSERT_TRUE(second.Write("two", 3, error));
    ASSERT_TRUE(first.Commit(error)) << error;
    ASSERT_TRUE(second.Commit(error)) << error;
    EXPECT_EQ(testkit::ReadFile(path), "two");
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string> {"out.bin"});
}

// An input is read whole only when it is a regular file within the limit; a device, a FIFO (without waiting
// for a writer) or a folder is refused before anything is read.
TEST(InputFileTests, ReadsOnlyRegularFilesWithinTheLimit)
{
    testkit::TempDir dir;
    const fs::path small = dir.Write("small.bin", std::string("a\0b", 3));
    const fs::path fifo = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = dir.Path() / "link.bin";
    fs::create_symlink(small, link);

    std::string bytes;
    std::string error;
    ASSERT_TRUE(ReadRegularFile(small.string(), 3, bytes, error)) << error;
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    ASSERT_TRUE(ReadRegularFile(link.string(), 3, bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 3u);

    const struct
    {
        std::string path;
        const char* reason;
    } refused[] = {
        {small.string(), "more than the 2"},
        {"/dev/zero", "a character device"},
        {fifo.string(), "a FIFO"},
        {dir.Path().string(), "a folder"},
        {(dir.Path() / "missing").string(), "No such file"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.path);
        bytes = "stale";
        EXPECT_FALSE(ReadRegularFile(c.path, 2, bytes, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty());
    }
}
