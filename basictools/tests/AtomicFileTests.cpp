#include "basictools/AtomicFile.h"
#include "basictools/InputFile.h"
#include "basictools/OutputFile.h"

#include "testkit/LogCapture.h"
#include "testkit/SpecialFiles.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TEST(AtomicFileTests, CreatesAndReplacesWithTheExactBytes)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "data.bin").string();
    const std::string binary("a\0b\r\n\xff", 6);

    ASSERT_TRUE(WriteFileAtomically(path, binary));
    EXPECT_EQ(testkit::ReadFile(path), binary);
    ASSERT_TRUE(WriteFileAtomically(path, "short"));
    EXPECT_EQ(testkit::ReadFile(path), "short");
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string> {"data.bin"});
}

TEST(AtomicFileTests, KeepsPermissionsAndSymbolicLinks)
{
    testkit::TempDir dir;
    const fs::path real = dir.Write("real.xml", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const fs::path link = dir.Path() / "link.xml";
    fs::create_symlink(real, link);

    ASSERT_TRUE(WriteFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testkit::ReadFile(real), "new");
    struct stat st
    {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFileTests, FailureAnswersFalseAndLeavesEverythingAsItWas)
{
    testkit::TempDir dir;
    const fs::path file = dir.Write("file", "keep");
    const fs::path folder = dir.Path() / "folder";
    fs::create_directory(folder);
    const std::set<std::string> before = Entries(dir.Path());

    EXPECT_FALSE(WriteFileAtomically((file / "below.xml").string(), "x"));          // parent is a regular file
    EXPECT_FALSE(WriteFileAtomically((dir.Path() / "no" / "a.xml").string(), "x")); // parent is missing
    EXPECT_FALSE(WriteFileAtomically(folder.string(), "x"));                        // target is a folder
    EXPECT_FALSE(WriteFileAtomically("", "x"));

    EXPECT_EQ(Entries(dir.Path()), before);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(testkit::ReadFile(file), "keep");
}

TEST(AtomicFileTests, ReadOnlyFolderAnswersFalse)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    testkit::TempDir dir;
    const fs::path file = dir.Write("ro/prefs.xml", "old");
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteFileAtomically(file.string(), "new"));
    EXPECT_EQ(testkit::ReadFile(file), "old");
}

TEST(AtomicFileTests, ReadersSeeOnlyWholeVersions)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "shared.xml").string();
    std::vector<std::string> versions;
    for (char c : {'a', 'b', 'c', 'd'})
        versions.push_back(std::string(64 * 1024, c));
    ASSERT_TRUE(WriteFileAtomically(path, versions[0]));

    std::atomic<bool> done {false};
    std::atomic<int> torn {0};
    std::thread reader([&] {
        while (!done)
        {
            const std::string seen = testkit::ReadFile(path);
            if (seen.size() != versions[0].size() || seen.find_first_not_of(seen[0]) != std::string::npos)
                ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(WriteFileAtomically(path, versions[(w + i) % versions.size()]));
        });
    for (auto& t : writers)
        t.join();
    done = true;
    reader.join();

    EXPECT_EQ(torn, 0);
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string> {"shared.xml"});
}

TEST(AtomicFileTests, AnUnchangedFileIsLeftAloneAndAChangedOneReplaced)
{
    testkit::TempDir dir;
    const fs::path path = dir.Path() / "prefs.xml";
    ASSERT_TRUE(WriteFileAtomicallyIfChanged(path.string(), "one"));
    EXPECT_EQ(testkit::ReadFile(path), "one");
    // A second name of the file written: an atomic write puts a new file under the first name only.
    const fs::path held = dir.Path() / "held.xml";
    fs::create_hard_link(path, held);
    ASSERT_TRUE(WriteFileAtomicallyIfChanged(path.string(), "one"));
    EXPECT_TRUE(fs::equivalent(path, held));
    // Other bytes of the same length, and a longer text whose start is the old one: both are written.
    for (const char* text : {"two", "twofold"})
    {
        ASSERT_TRUE(WriteFileAtomicallyIfChanged(path.string(), text));
        EXPECT_EQ(testkit::ReadFile(path), text);
        EXPECT_FALSE(fs::equivalent(path, held));
        fs::remove(held);
        fs::create_hard_link(path, held);
    }
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string> {"held.xml", "prefs.xml"}));
}

namespace
{
class AtomicFileOverSpecial : public testing::TestWithParam<testkit::SpecialKind>
{};
} // namespace

// A FIFO, a device or a folder where a file is written: both writers refuse it at once with a line naming it, leave
// it in place and leave no temporary file; a regular file put back is written again.
TEST_P(AtomicFileOverSpecial, IsRefusedAtOnceWithALine)
{
    testkit::TempDir dir;
    const fs::path path = dir.Path() / "plugin.pref.xml";
    testkit::LogCapture log("file debug\n");
    for (const bool ifChanged : {true, false})
    {
        SCOPED_TRACE(ifChanged ? "if changed" : "always");
        testkit::MakeInPlace(path, GetParam());
        const bool written = testkit::WithoutWaiting<bool>(path, [&] {
            return ifChanged ? WriteFileAtomicallyIfChanged(path.string(), "<prefs/>")
                             : WriteFileAtomically(path.string(), "<prefs/>");
        });
        EXPECT_FALSE(written) << testkit::NameOf(GetParam());
        EXPECT_TRUE(testkit::StillInPlace(path, GetParam()));
        EXPECT_EQ(Entries(dir.Path()), std::set<std::string> {"plugin.pref.xml"});
    }
    EXPECT_EQ(log.Containing("not a regular file").size(), 2u);
    fs::remove_all(path);
    ASSERT_TRUE(WriteFileAtomicallyIfChanged(path.string(), "<prefs/>"));
    EXPECT_EQ(testkit::ReadFile(path), "<prefs/>");
}

INSTANTIATE_TEST_SUITE_P(Kinds, AtomicFileOverSpecial,
                         testing::Values(testkit::SpecialKind::Fifo, testkit::SpecialKind::Device,
                                         testkit::SpecialKind::Folder),
                         testkit::TestNameOf);

namespace
{
// The id of a process that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::set<std::string> Tree(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.insert(entry.path().lexically_relative(folder).string());
    return names;
}
} // namespace

// What a kill during a save leaves is removed: only names of the temporary form, of a process that is gone or
// of any process when old; a live process's fresh temporary file and every other name stay.
TEST(AtomicFileTests, StaleTemporaryFilesOfEndedProcessesAreRemoved)
{
    testkit::TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> stale = {".Victim.tmp" + dead + "-22", "Bank/.R0_28.tmp" + dead + "-57",
                                            "Bank/Deep/.a-b.tmp.tmp" + dead + "-0", ".Old.tmp" + self + "-1"};
    const std::vector<std::string> kept = {".Live.tmp" + self + "-3",
                                           ".Victim.tmp",
                                           ".Victim.tmp" + dead,
                                           ".Victim.tmp" + dead + "-",
                                           "Victim.tmp" + dead + "-22",
                                           ".Victim.tmpx" + dead + "-22",
                                           "..tmp" + dead + "-1",
                                           "Victim",
                                           ".hidden"};
    for (const auto& name : stale)
        dir.Write(name, "partial");
    for (const auto& name : kept)
        dir.Write(name, "kept");
    // An hour and more old: its process id may have been reused since.
    const fs::path old = dir.Path() / (".Old.tmp" + self + "-1");
    fs::last_write_time(old, fs::last_write_time(old) - std::chrono::hours(2));
    // A folder of the temporary form and a link to one are no files of ours.
    fs::create_directory(dir.Path() / (".Dir.tmp" + dead + "-5"));
    fs::create_symlink(dir.Path() / "Victim", dir.Path() / (".Link.tmp" + dead + "-6"));

    EXPECT_EQ(RemoveStaleAtomicTemporaries((dir.Path() / "Bank").string(), false), 1u);
    EXPECT_EQ(RemoveStaleAtomicTemporaries(dir.Path().string(), true), 3u);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert(".Link.tmp" + dead + "-6");
    EXPECT_EQ(Tree(dir.Path()), expected);
    EXPECT_TRUE(fs::is_directory(dir.Path() / (".Dir.tmp" + dead + "-5")));
    EXPECT_EQ(RemoveStaleAtomicTemporaries((dir.Path() / "missing").string(), true), 0u);
}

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
