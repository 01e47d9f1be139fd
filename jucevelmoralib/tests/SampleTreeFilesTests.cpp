/*
 * Exercises the sample tree functions on real files below a temporary directory. The fixture lays
 * out a root with a Factory half and a User half, and its tests hand the User path, or a bank
 * folder in it, to the delete, listing and import calls. Outcomes are read from the returned value
 * or std::error_code and again from the disk or the captured log, so a call that reports one thing
 * and does another fails. The SampleTreePaths tests need no fixture, as they work on strings
 * alone.
 */
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace JuceVelmoraLib::SampleTree;

namespace
{
using Names = std::vector<std::string>;

// Every entry of a folder, hidden ones included, sorted.
Names ListNamesOnDisk(const std::string& folder)
{
    Names names;
    // The iterator yields entries in no fixed order, so the sort below is what makes the result
    // comparable with a literal list. A missing folder makes it throw, which fails the test
    // instead of passing as an empty list.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sample root with a factory bank, a user bank, a file beside the halves and a sibling root.
struct SampleTreeFixture : ::testing::Test
{
    // Declared before root and user because members are initialised in declaration order and root
    // is built from this directory's path.
    testkit::TempDir dir;
    std::string root = (dir.Path() / "Root").string();
    std::string user = root + "/User";

    void SetUp() override
    {
        dir.Write("Root/Factory/B/a.wav", "factory");
        dir.Write("Root/User/B/a.wav", "user");
        dir.Write("Root/User/Mine/s.wav", "mine");
        dir.Write("Root/x", "beside");
        // "Root2" begins with the same characters as "Root", so a containment check by string
        // prefix would wrongly count this file as inside.
        dir.Write("Root2/User/B/a.wav", "sibling");
        dir.Write("src/kick.wav", "kick bytes");
    }
};

TEST_F(SampleTreeFixture, DeletesRefuseEverythingOutsideTheUserHalfWithOneLineEach)
{
    struct Case
    {
        std::string path;
        std::string survivor; // the file that must still be there
    };
    // The survivor differs from the path where the path itself is no file to look for: deleting
    // User/B as a folder would show as the loss of the a.wav in it. "User/B/.." resolves to the
    // User half itself, and the last entry is refused for being relative.
    const std::vector<Case> samples = {
        {"/etc/passwd", "/etc/passwd"},
        {root + "/Factory/B/a.wav", root + "/Factory/B/a.wav"},
        {root + "/User/../x", root + "/x"},
        {root + "/User/B/../../Factory/B/a.wav", root + "/Factory/B/a.wav"},
        {dir.Path().string() + "/Root2/User/B/a.wav", dir.Path().string() + "/Root2/User/B/a.wav"},
        {root + "/User/B", root + "/User/B/a.wav"},
        {root + "/User/B/..", root + "/User/B/a.wav"},
        {"Root/User/B/a.wav", root + "/User/B/a.wav"},
    };
    for (const Case& c : samples)
    {
        // A new capture for each path, so the count of one line below belongs to this delete
        // alone.
        testkit::LogCapture log("sample debug\n");
        EXPECT_EQ(DeleteSample(user, c.path), DeleteResult::Refused) << c.path;
        EXPECT_TRUE(fs::exists(c.survivor)) << c.path;
        ASSERT_EQ(log.Lines().size(), 1u) << c.path;
        // The line quotes the path as it was passed in: for User/../x the ".." is still there, not
        // the resolved Root/x.
        EXPECT_EQ(log.Lines()[0].message, "Refused to delete " + c.path);
        EXPECT_EQ(log.Lines()[0].category, "sample");
    }
    // An empty name and "." would mean the whole User half, ".." the root, and "../User" the half
    // again by a detour. "a/b" is more than one component and "B\n" carries a control character.
    for (const std::string bank : {"", "..", ".", "a/b", "../User", "B\n"})
    {
        testkit::LogCapture log("sample debug\n");
        // A marker value that shows a refusal leaves the output argument unwritten.
        std::string deleted = "untouched";
        EXPECT_EQ(DeleteBank(user, bank, &deleted), DeleteResult::Refused) << bank;
        EXPECT_EQ(deleted, "untouched");
        ASSERT_EQ(log.Starting("Refused to delete ").size(), 1u) << bank;
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // Both banks must have outlived the whole loop, since a name resolving to the half itself
    // would have taken them along.
    EXPECT_TRUE(fs::exists(root + "/User/B/a.wav"));
    EXPECT_TRUE(fs::exists(root + "/User/Mine/s.wav"));
}

TEST_F(SampleTreeFixture, DeletesUserSamplesAndBanks)
{
    // One capture spans the whole test: neither a successful delete nor a missing target writes a
    // line, unlike a refusal.
    testkit::LogCapture log("sample debug\n");
    EXPECT_EQ(DeleteSample(user, root + "/User/B/a.wav"), DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(root + "/User/B/a.wav"));
    // The same path again: it still counts as inside the User half once the file is gone, so the
    // answer is Missing and not Refused.
    EXPECT_EQ(DeleteSample(user, root + "/User/B/a.wav"), DeleteResult::Missing);

    std::string deleted;
    // Mine still holds s.wav, so this also covers removing a folder that is not empty.
    EXPECT_EQ(DeleteBank(user, "Mine", &deleted), DeleteResult::Deleted);
    EXPECT_EQ(deleted, user + "/Mine");
    EXPECT_FALSE(fs::exists(user + "/Mine"));
    EXPECT_EQ(DeleteBank(user, "Mine"), DeleteResult::Missing);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(fs::exists(root + "/Factory/B/a.wav"));
}

TEST_F(SampleTreeFixture, LinksAreRemovedAsLinksNeverFollowed)
{
    const std::string factoryFile = root + "/Factory/B/a.wav";
    fs::create_symlink(factoryFile, user + "/B/link.wav");
    EXPECT_EQ(DeleteSample(user, user + "/B/link.wav"), DeleteResult::Deleted);
    // symlink_status looks at the link itself. A plain exists follows it and would also answer
    // false for a link left behind with its target deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/B/link.wav")));
    EXPECT_TRUE(fs::exists(factoryFile));

    // A bank holding a link to a factory bank loses the link, not the factory files.
    fs::create_directory_symlink(root + "/Factory/B", user + "/Mine/linked");
    EXPECT_EQ(DeleteBank(user, "Mine"), DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(user + "/Mine"));
    EXPECT_TRUE(fs::exists(factoryFile));

    // A bank that is itself a link is removed as a link.
    fs::create_directory_symlink(root + "/Factory/B", user + "/Alias");
    EXPECT_EQ(DeleteBank(user, "Alias"), DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/Alias")));
    EXPECT_TRUE(fs::exists(factoryFile));

    // A sample reached through a linked folder resolves outside the user half.
    fs::create_directory_symlink(root + "/Factory/B", user + "/Through");
    testkit::LogCapture log("sample debug\n");
    // Here a.wav is a regular file and the link is its parent folder. The folder part is resolved,
    // to Factory/B, while link.wav above was a link in the last component and was removed without
    // being followed.
    EXPECT_EQ(DeleteSample(user, user + "/Through/a.wav"), DeleteResult::Refused);
    EXPECT_TRUE(fs::exists(factoryFile));
}

TEST(SampleTreePaths, RelativeInsideCountsOnlyWholeComponents)
{
    struct Case
    {
        std::string path;
        std::string folder;
        // An empty string means the path is the folder itself; nullopt means it lies outside or
        // that one of the two can't be used, such as a relative or empty path.
        std::optional<std::string> inside;
    };
    // Dots are resolved before comparing: "/Root/User/../../x" becomes "/x", outside "/Root". The
    // folder "/" is an edge case, because it already ends in the separator that other folders need
    // added.
    const std::vector<Case> cases = {
        {"/Root/User/B/a.wav", "/Root", "User/B/a.wav"},
        {"/Root2/User/B/a.wav", "/Root", std::nullopt},
        {"/Root", "/Root", ""},
        {"/Root/", "/Root", ""},
        {"/Root/User/../../x", "/Root", std::nullopt},
        {"/Root/User/../x.wav", "/Root/User", std::nullopt},
        {"/x", "/", "x"},
        {"Root/User", "/Root", std::nullopt},
        {"", "/Root", std::nullopt},
        {"/Root/a", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(SampleTreePaths, NamesExtensionsAndHalves)
{
    // Bytes beyond ASCII, blanks and parentheses are accepted; numbered names such as
    // "kick(1).wav" depend on the parentheses.
    EXPECT_TRUE(IsSafeName("Dämon (2)"));
    for (const std::string name : {"", ".", "..", ".hidden", "a/b", "a\\b", "tab\tname"})
        EXPECT_FALSE(IsSafeName(name)) << name;
    // A temporary name needs the leading dot, the ".tmp" ending and something between them, which
    // ".tmp" alone lacks.
    EXPECT_TRUE(IsTemporaryName(".a.wav.tmp"));
    EXPECT_FALSE(IsTemporaryName("a.wav.tmp"));
    EXPECT_FALSE(IsTemporaryName(".tmp"));

    // Extensions come back in lower case with their dot, empty pieces between semicolons are
    // dropped, and a pattern without an extension adds none.
    EXPECT_EQ(ExtensionsFromWildcard("*.WAV;*.aif"), (Names {".wav", ".aif"}));
    EXPECT_EQ(ExtensionsFromWildcard(";;*.wav;;"), (Names {".wav"}));
    EXPECT_EQ(ExtensionsFromWildcard("**"), Names {});
    EXPECT_TRUE(HasAcceptedExtension("pad.AIF", {".wav", ".aif"}));
    EXPECT_FALSE(HasAcceptedExtension("notes.txt", {".wav", ".aif"}));
    // The text matches the extension's letters but has no dot, so it is a bare name.
    EXPECT_FALSE(HasAcceptedExtension("wav", {".wav"}));

    EXPECT_EQ(BankSubfolderSuffix(""), "");
    // The trailing slash of the root is not doubled, and the flag picks the half: false gives
    // User, true gives Factory.
    EXPECT_EQ(HalfFolder("/Root/", false, BankSubfolderSuffix("Samples")), "/Root/User/Samples");
    EXPECT_EQ(HalfFolder("/Root", true, ""), "/Root/Factory");
}

TEST_F(SampleTreeFixture, BankFoldersResolveAsDirectChildrenOfTheirHalf)
{
    std::error_code error;
    EXPECT_EQ(BankFolder(user, "Mine", error), user + "/Mine");
    EXPECT_FALSE(error);
    // No such folder exists yet: a path is returned all the same, so a bank can be resolved before
    // it is created.
    EXPECT_EQ(BankFolder(user, "New", error), user + "/New");
    for (const std::string name : {"", "..", "../x", "a/b"})
    {
        EXPECT_FALSE(BankFolder(user, name, error)) << name;
        EXPECT_EQ(error, Error::UnsafeName) << name;
    }
    fs::create_directory_symlink(root + "/Factory/B", user + "/Alias");
    // The name passes the name check, but the link leads to Factory/B, hence OutsideFolder and not
    // UnsafeName. DeleteBank, in contrast, accepts such a link and removes it.
    EXPECT_FALSE(BankFolder(user, "Alias", error));
    EXPECT_EQ(error, Error::OutsideFolder);
}

TEST_F(SampleTreeFixture, ListingsAreSortedByBytesAndSkipTemporaries)
{
    const std::string bank = user + "/B";
    // b.wav and B.WAV are two files only where the file system tells upper from lower case.
    for (const std::string name : {"b.wav", "B.WAV", "a(1).wav", ".a(2).wav.tmp", ".hidden.wav", "notes.txt"})
        dir.Write("Root/User/B/" + name, "x");
    fs::create_directory(bank + "/sub.wav");
    fs::create_symlink(bank + "/b.wav", bank + "/linked.wav");
    std::error_code error;
    // ".tmp" is among the accepted extensions, so .a(2).wav.tmp is left out for its temporary name
    // alone. The folder sub.wav is skipped while the link to a file stays. By byte value '.' < 'B'
    // < 'a', and '(' < '.' puts a(1).wav before a.wav.
    EXPECT_EQ(ListSampleFiles(bank + "/", {".wav", ".tmp"}, error),
              (Names {bank + "/.hidden.wav", bank + "/B.WAV", bank + "/a(1).wav", bank + "/a.wav", bank + "/b.wav",
                      bank + "/linked.wav"}));
    EXPECT_FALSE(error);

    fs::create_directory_symlink(root + "/Factory/B", user + "/Alias");
    fs::create_directory(user + "/.Mine.tmp");
    dir.Write("Root/User/file.wav", "x");
    EXPECT_EQ(ListFolderNames(user, error), (Names {"Alias", "B", "Mine"}));
    EXPECT_FALSE(error);

    // A folder that doesn't exist is an empty listing, not an error.
    EXPECT_TRUE(ListFolderNames(root + "/Missing", error).empty());
    EXPECT_FALSE(error);
    EXPECT_TRUE(ListSampleFiles(root + "/Missing", {".wav"}, error).empty());
    EXPECT_FALSE(error);
}

TEST_F(SampleTreeFixture, ImportedFilesTakeNumberedNamesOnClashes)
{
    const std::string bank = user + "/B";
    const std::string source = (dir.Path() / "src/kick.wav").string();
    std::error_code error;
    EXPECT_EQ(ImportFile(source, bank, error), bank + "/kick.wav");
    // The number starts at 1 and goes before the extension, so the file still matches ".wav".
    EXPECT_EQ(ImportFile(source, bank, error), bank + "/kick(1).wav");
    EXPECT_EQ(ImportFile(source, bank + "/", error), bank + "/kick(2).wav");
    EXPECT_FALSE(error);
    EXPECT_EQ(testkit::ReadFile(bank + "/kick(2).wav"), "kick bytes");
    EXPECT_EQ(ListSampleFiles(bank, {".wav"}, error),
              (Names {bank + "/a.wav", bank + "/kick(1).wav", bank + "/kick(2).wav", bank + "/kick.wav"}));

    // A temporary left by an interrupted copy is replaced, not listed.
    dir.Write("Root/User/Mine/.kick.wav.tmp", "stale");
    // The stale temporary is no clash: the import gets the plain name, not kick(1).wav.
    EXPECT_EQ(ImportFile(source, user + "/Mine", error), user + "/Mine/kick.wav");
    EXPECT_FALSE(fs::exists(user + "/Mine/.kick.wav.tmp"));
}

TEST_F(SampleTreeFixture, ImportRefusesOddSourcesWithoutBlocking)
{
    const std::string bank = user + "/B";
    dir.Write("src/.hidden.wav", "x");
    const std::string fifo = (dir.Path() / "src/pipe.wav").string();
    // Opening a pipe for reading waits until a writer appears, and none does here. An import that
    // simply opened its source would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::error_code error;
    EXPECT_EQ(ImportFile((dir.Path() / "src/.hidden.wav").string(), bank, error), "");
    EXPECT_EQ(error, Error::UnsafeName);
    EXPECT_EQ(ImportFile(fifo, bank, error), "");
    EXPECT_EQ(error, Error::NotRegularFile);
    EXPECT_EQ(ImportFile((dir.Path() / "src/none.wav").string(), bank, error), "");
    // Compared as a portable condition, so the test doesn't depend on the category the code came
    // from.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(ImportFile((dir.Path() / "src").string(), bank, error), "");
    EXPECT_TRUE(error);
    EXPECT_EQ(ListSampleFiles(bank, {".wav"}, error), Names {bank + "/a.wav"});
}

TEST_F(SampleTreeFixture, ACopyFailingHalfWayLeavesNoFileBehind)
{
    const std::string bank = user + "/Mine";
    // Written before the limit is in force; at 200000 bytes against 50000 the import must break
    // off about a quarter of the way.
    const std::string source = dir.Write("src/big.wav", std::string(200000, 'b')).string();
    std::error_code error;
    {
        testkit::ScopedFileSizeLimit limit(50000);
        EXPECT_EQ(ImportFile(source, bank, error), "");
    }
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(ListSampleFiles(bank, {".wav"}, error), Names {bank + "/s.wav"});
    // ListSampleFiles passes over temporaries, so only this raw listing would reveal a leftover
    // partial copy.
    EXPECT_EQ(ListNamesOnDisk(bank), (Names {"s.wav"}));
}

TEST_F(SampleTreeFixture, FoldersBecomeNumberedUserBanks)
{
    dir.Write("in/Drums/a.wav", "a");
    dir.Write("in/Drums/B.WAV", "b");
    dir.Write("in/Drums/c.txt", "c");
    dir.Write("in/Drums/sub/d.wav", "d");
    const std::string drums = (dir.Path() / "in/Drums").string();
    const std::string half = root + "/User/Samples";

    // The half "Samples" doesn't exist before this call. c.txt fails the extension filter, sub is
    // not entered, and B.WAV matches ".wav" regardless of case.
    FolderImport first = ImportFolder(drums, half, {".wav"});
    EXPECT_FALSE(first.error);
    EXPECT_EQ(first.bankName, "Drums");
    EXPECT_EQ(first.bankFolder, half + "/Drums");
    EXPECT_EQ(first.imported, (Names {half + "/Drums/B.WAV", half + "/Drums/a.wav"}));
    EXPECT_TRUE(first.failures.empty());
    EXPECT_EQ(ListNamesOnDisk(half + "/Drums"), (Names {"B.WAV", "a.wav"}));

    // On a clash the bank takes the number as a whole; nothing is merged into the existing Drums.
    EXPECT_EQ(ImportFolder(drums, half, {".wav"}).bankName, "Drums(1)");
    EXPECT_EQ(ImportFolder(drums + "//", half, {".wav"}).bankName, "Drums(2)");
    std::error_code error;
    EXPECT_EQ(ListFolderNames(half, error), (Names {"Drums", "Drums(1)", "Drums(2)"}));
}

TEST_F(SampleTreeFixture, FolderImportsRefuseWhatNamesNoSafeBank)
{
    // The hex escape ends at 'n', which is no hex digit, so the name holds the single control byte
    // 1 followed by "name".
    dir.Write("in/bad\x01name/a.wav", "a");
    dir.Write("in/Hidden/.h.wav", "h");
    dir.Write("in/Hidden/ok.wav", "ok");
    struct Case
    {
        std::string source;
        std::error_code error;
    };
    // "/" and "//" have no last component to name a bank after. A missing folder gives the same
    // not_a_directory as a plain file.
    const std::vector<Case> cases = {
        {"/", Error::NoName},
        {"//", Error::NoName},
        {(dir.Path() / "in/bad\x01name").string(), Error::UnsafeName},
        {(dir.Path() / "in/Hidden/ok.wav").string(), std::make_error_code(std::errc::not_a_directory)},
        {(dir.Path() / "in/none").string(), std::make_error_code(std::errc::not_a_directory)},
    };
    for (const Case& c : cases)
    {
        const FolderImport result = ImportFolder(c.source, user, {".wav"});
        EXPECT_EQ(result.error, c.error) << c.source;
        EXPECT_TRUE(result.bankName.empty());
        EXPECT_TRUE(result.imported.empty());
    }
    std::error_code error;
    // The refusals must not leave an empty bank folder behind.
    EXPECT_EQ(ListFolderNames(user, error), (Names {"B", "Mine"}));

    // A file whose name is refused is reported and the others still come in.
    const FolderImport hidden = ImportFolder((dir.Path() / "in/Hidden").string(), user, {".wav"});
    EXPECT_FALSE(hidden.error);
    EXPECT_EQ(hidden.imported, Names {user + "/Hidden/ok.wav"});
    ASSERT_EQ(hidden.failures.size(), 1u);
    // The failure names the path the file would have had in the bank, not its source.
    EXPECT_EQ(hidden.failures[0].target, user + "/Hidden/.h.wav");
    EXPECT_EQ(hidden.failures[0].error, Error::UnsafeName);
}
} // namespace
