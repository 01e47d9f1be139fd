#include "jucevelmoralib/src/Preset/UserDataFolders.h"

#include "basictools/AtomicFile.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "testkit/ScopedEnv.h"

#include "testkit/ImmutableFolder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using JuceVelmoraLib::PrepareUserDataFolders;

namespace
{
unsigned ModeOf(const fs::path& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every entry below a folder with its modes, size and time, to see that a folder was not written.
std::string Listing(const fs::path& folder)
{
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        struct stat st
        {};
        ::lstat(entry.path().c_str(), &st);
        text += entry.path().lexically_relative(folder).string() + " " + std::to_string(st.st_mode) + " " +
                std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return text;
}

// A bundle's preset and tmp folders, and the user's data folders beside them; the process's mask is the usual one.
struct Install
{
    testkit::TempDir dir;
    fs::path presets = dir.Path() / "bundle" / "preset";
    fs::path bundleTmp = dir.Path() / "bundle" / "resources" / "tmp";
    fs::path root = dir.Path() / "data" / "Presets";
    fs::path tmp = dir.Path() / "data" / "tmp";
    mode_t oldMask = ::umask(022);

    ~Install() { ::umask(oldMask); }
    JuceVelmoraLib::UserDataPreparation Prepare() { return PrepareUserDataFolders(presets, bundleTmp, root, tmp); }
    fs::path Bundle(const std::string& relative, const std::string& text) const
    {
        return dir.Write("bundle/" + relative, text);
    }
};
} // namespace

TEST(UserDataFoldersTests, TheFactoryBankIsCopiedWithTheUsersModesAndAgainOnlyWhenItChanged)
{
    Install install;
    const fs::path acid = install.Bundle("preset/Zorvek/Factory/Factory/Acid", "acid");
    install.Bundle("preset/Zorvek/presets.featured.xml", "<featured/>");
    install.Bundle("preset/Sequences/Walk.xml", "<walk/>");
    // A bundle without write bits anywhere, as a read-only install leaves it.
    fs::permissions(acid, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const auto& entry : fs::recursive_directory_iterator(install.presets))
        if (entry.is_directory())
            ::chmod(entry.path().c_str(), 0555);
    ::chmod(install.presets.c_str(), 0555);
    const std::string before = Listing(install.dir.Path() / "bundle");

    EXPECT_EQ(install.Prepare().mFactoryFilesCopied, 3);
    EXPECT_EQ(before, Listing(install.dir.Path() / "bundle"));
    EXPECT_EQ(testkit::ReadFile(install.root / "Zorvek/Factory/Factory/Acid"), "acid");
    EXPECT_EQ(testkit::ReadFile(install.root / "Sequences/Walk.xml"), "<walk/>");
    for (const char* folder : {"", "Zorvek", "Zorvek/Factory/Factory", "Sequences"})
        EXPECT_EQ(ModeOf(install.root / folder), 0755u) << folder;
    EXPECT_EQ(ModeOf(install.root / "Zorvek/Factory/Factory/Acid"), 0644u);
    EXPECT_EQ(ModeOf(install.tmp), 0755u);

    // An unchanged bank is not copied again; a changed file is, over the user's earlier copy.
    EXPECT_EQ(install.Prepare().mFactoryFilesCopied, 0);
    ::chmod(install.presets.c_str(), 0755);
    ::chmod(acid.parent_path().c_str(), 0755);
    install.Bundle("preset/Zorvek/Factory/Factory/Acid", "acid, newer");
    const auto again = install.Prepare();
    EXPECT_EQ(again.mFactoryFilesCopied, 1);
    EXPECT_EQ(again.mFailures, 0);
    EXPECT_EQ(testkit::ReadFile(install.root / "Zorvek/Factory/Factory/Acid"), "acid, newer");
    const std::string after = Listing(install.dir.Path() / "bundle");
    install.Prepare();
    EXPECT_EQ(after, Listing(install.dir.Path() / "bundle"));
}

TEST(UserDataFoldersTests, FilesAnOlderVersionLeftInTheBundleAreMovedOnceWithoutOverwritingTheUsers)
{
    Install install;
    install.Bundle("preset/Zorvek/User/Mine/Kept", "kept");
    install.Bundle("preset/Zorvek/Playlists/Set/song.json", "{}");
    install.Bundle("preset/Shared/Tags/Teal.json", "{\"name\":\"Teal\"}");
    install.Bundle("preset/Sequences/User/Mine.xml", "<mine/>");
    install.Bundle("preset/db.db3", "old database");
    install.Bundle("preset/db.db3-wal", "old journal");
    install.Bundle("preset/tmp/scratch", "scratch");
    install.Bundle("resources/tmp/plugin.pref.xml", "<old prefs/>");
    install.Bundle("resources/tmp/controllers.prefmidi.xml", "<old midi/>");
    install.dir.Write("data/tmp/controllers.prefmidi.xml", "<user's midi/>");

    const auto result = install.Prepare();
    EXPECT_EQ(result.mFilesMoved, 5);
    EXPECT_EQ(result.mFactoryFilesCopied, 0);
    for (const auto& [moved, text] :
         std::initializer_list<std::pair<const char*, const char*>> {{"Zorvek/User/Mine/Kept", "kept"},
                                                                     {"Zorvek/Playlists/Set/song.json", "{}"},
                                                                     {"Shared/Tags/Teal.json", "{\"name\":\"Teal\"}"},
                                                                     {"Sequences/User/Mine.xml", "<mine/>"}})
    {
        EXPECT_EQ(testkit::ReadFile(install.root / moved), text) << moved;
        EXPECT_FALSE(fs::exists(install.presets / moved)) << moved;
    }
    EXPECT_EQ(testkit::ReadFile(install.tmp / "plugin.pref.xml"), "<old prefs/>");
    EXPECT_FALSE(fs::exists(install.bundleTmp / "plugin.pref.xml"));
    // The user's own file wins over the bundle's older one, which stays where it was.
    EXPECT_EQ(testkit::ReadFile(install.tmp / "controllers.prefmidi.xml"), "<user's midi/>");
    EXPECT_TRUE(fs::exists(install.bundleTmp / "controllers.prefmidi.xml"));
    // The database is rebuilt from the files, never carried; the preset root's own tmp folder is not either.
    for (const char* left : {"db.db3", "db.db3-wal", "tmp/scratch"})
    {
        EXPECT_TRUE(fs::exists(install.presets / left)) << left;
        EXPECT_FALSE(fs::exists(install.root / left)) << left;
    }

    // What a bundle that cannot be changed keeps is copied once and then left alone.
    install.Bundle("preset/Zorvek/User/Mine/Locked", "locked");
    if (!testkit::SetImmutable(install.presets / "Zorvek/User/Mine", true))
        GTEST_SKIP() << "this file system cannot lock a folder";
    const auto locked = install.Prepare();
    const auto later = install.Prepare();
    testkit::SetImmutable(install.presets / "Zorvek/User/Mine", false);
    EXPECT_EQ(locked.mFilesMoved, 1);
    EXPECT_EQ(later.mFilesMoved, 0);
    EXPECT_EQ(testkit::ReadFile(install.root / "Zorvek/User/Mine/Locked"), "locked");
    EXPECT_TRUE(fs::exists(install.presets / "Zorvek/User/Mine/Locked"));
}

// A start removes what a save killed half-way left in the data folders, and nothing else.
TEST(UserDataFoldersTests, TemporaryFilesOfAnInterruptedSaveAreRemovedAtStart)
{
    Install install;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string gone = std::to_string(child);
    const fs::path stalePreset = install.dir.Write("data/Presets/Zorvek/User/Mine/.Victim.tmp" + gone + "-22", "half");
    const fs::path staleTmp = install.dir.Write("data/tmp/.plugin.pref.xml.tmp" + gone + "-3", "half");
    const fs::path preset = install.dir.Write("data/Presets/Zorvek/User/Mine/Victim", "whole");
    const fs::path live = install.dir.Write("data/tmp/.plugin.pref.xml.tmp" + std::to_string(::getpid()) + "-4", "on");

    EXPECT_EQ(install.Prepare().mStaleTemporariesRemoved, 2u);
    EXPECT_FALSE(fs::exists(stalePreset));
    EXPECT_FALSE(fs::exists(staleTmp));
    EXPECT_EQ(testkit::ReadFile(preset), "whole");
    EXPECT_TRUE(fs::exists(live));
}

// A save or an import killed (kill -9) while its temporary file is there, and the next start before the killed
// process is reaped by its parent: the start removes what the killed writer left.
TEST(UserDataFoldersTests, AWriterKilledDuringASaveOrAnImportLeavesNothingAfterTheNextStart)
{
    struct Case
    {
        const char* what;
        const char* folder;
        int files;
    };
    for (const Case& c : {Case {"a save", "data/Presets/Zorvek/User/Mine", 1},
                          Case {"an import", "data/Presets/Zorvek/User/Imported", 20}})
    {
        Install install;
        const fs::path folder = install.dir.Path() / c.folder;
        fs::create_directories(folder);
        const std::string bytes(8u << 20, 'p');
        const auto temporaryOf = [&](pid_t writer) {
            const std::string owner = ".tmp" + std::to_string(writer) + "-";
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().find(owner) != std::string::npos)
                    return true;
            return false;
        };
        // The kill may land between two files: a writer is killed again until one leaves its temporary file.
        pid_t killed = 0;
        for (int attempt = 0; attempt < 20 && killed == 0; ++attempt)
        {
            const pid_t child = ::fork();
            if (child == 0)
                for (;;)
                    for (int n = 0; n < c.files; ++n)
                        WriteFileAtomically((folder / ("Victim" + std::to_string(n))).string(), bytes);
            ASSERT_GT(child, 0);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!temporaryOf(child) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ::kill(child, SIGKILL);
            // Not reaped: the killed process stays a zombie while the next start runs.
            siginfo_t info {};
            ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
            if (temporaryOf(child))
                killed = child;
            else
                ::waitpid(child, nullptr, 0);
        }
        ASSERT_NE(killed, 0) << c.what << ": no kill left a temporary file";

        install.Prepare();
        EXPECT_FALSE(temporaryOf(killed)) << c.what;
        ::waitpid(killed, nullptr, 0);
    }
}

// A bank export killed by a signal while it writes its temporary file beside the target, outside the data
// folders: the next start removes that file and leaves the folder's other files, the older bank among them.
TEST(UserDataFoldersTests, ABankExportKilledMidWriteLeavesNothingAfterTheNextStart)
{
    Install install;
    testkit::ScopedEnv data("ZORVEK_PROGRAMDATA", (install.dir.Path() / "program").string());
    install.tmp = install.dir.Path() / "program" / "Velmora" / "tmp";
    install.root = install.dir.Path() / "program" / "Velmora" / "Presets";
    const fs::path exports = install.dir.Path() / "Music" / "Exports";
    const fs::path bank = install.dir.Write("Music/Exports/Mine.kb.bank", "older bank");
    install.dir.Write("Music/Exports/notes.txt", "keep");
    // A pack image of incompressible bytes makes the bank far larger than the child may write.
    std::string image(1u << 20, '\0');
    unsigned seed = 1;
    for (char& c : image)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    install.dir.Write("images/Mine.png", image);

    const pid_t child = ::fork();
    if (child == 0)
    {
        // Past 64 KiB the kernel ends the process (SIGXFSZ) inside the write, as a kill would.
        const rlimit small {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        JuceVelmoraLib::PresetData record;
        record.mId.mName = "Acid";
        record.mId.mPackName = "Mine";
        record.mId.mInstrumentId = 87;
        std::vector<JuceVelmoraLib::PresetData> presets {record};
        JuceVelmoraLib::Export(bank, presets, {}, {install.dir.Path() / "images", {}});
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the export was not killed mid-write";
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(exports))
            names.insert(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(entries().size(), 3u) << "the killed export left no temporary file";

    install.Prepare();
    EXPECT_EQ(entries(), (std::set<std::string> {"Mine.kb.bank", "notes.txt"}));
    EXPECT_EQ(testkit::ReadFile(bank), "older bank");
}
