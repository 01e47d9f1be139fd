/*
 * Builds small folder trees in a temporary directory and checks which file, folder or library a
 * Resources object picks from them, and what it logs on the way. The fixture spells out the
 * expected paths as text; a test creates files at some of them, asks for a name, then adds or
 * removes files and asks again, so that a changed answer shows the precedence. Folders and
 * messages are compared character by character, so trailing separators and unresolved ".." parts
 * matter. Some tests first move the process into a working folder of their own.
 */
#include "basictools/Resources.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Velmora::Resources;

namespace
{
// Changes the working folder for the lifetime of the object. The setting belongs to the whole
// process, so it affects relative paths on all threads. As a local in a test it is destroyed
// before the fixture's mRoot, which means the process has left the temporary tree by the time that
// member goes.
class WorkingFolder
{
public:
    explicit WorkingFolder(const fs::path& folder) : mPrevious(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

// A plug-in bundle inside a development tree, and a ProgramData folder beside it:
//   <root>/tree/bundle/Contents/x86_64-linux/zorvek3_vst3.so
//   <root>/programdata/Velmora/zorvek3_vst3/
class ResourceLookup : public ::testing::Test
{
protected:
    // These helpers only compose text; nothing exists on disk until a test creates it. Root,
    // Bundle and ProgramData have no trailing separator, whereas the folders that a lookup can
    // return end in one, because FindFile's answer is compared with them directly.
    std::string Root() const { return mRoot.Path().string(); }
    std::string Bundle() const { return Root() + "/tree/bundle"; }
    std::string ModuleFolder() const { return Bundle() + "/Contents/x86_64-linux/"; }
    std::string Module() const { return ModuleFolder() + "zorvek3_vst3.so"; }
    std::string ProgramData() const { return Root() + "/programdata"; }
    std::string ProductFolder() const { return ProgramData() + "/Velmora/zorvek3_vst3/"; }
    std::string WorkingCopy() const { return Root() + "/tree/bundle/data/resources/"; }

    // The eight candidates in lookup order; the bare name is the empty text.
    std::vector<std::string> Candidates() const
    {
        // The order is part of the expectation: tests walk this list to predict both the winner
        // and the text of the miss message. A change to the lookup order has to be mirrored here.
        return {ModuleFolder(),
                ModuleFolder() + "resources/",
                Bundle() + "/Contents/resources/",
                Bundle() + "/Contents/",
                "",
                WorkingCopy(),
                ProductFolder(),
                ProductFolder() + "resources/"};
    }

    static void Touch(const std::string& path)
    {
        // The parents are created first because ofstream does not make folders. The temporary
        // stream closes at the end of its statement, so the file is complete before a lookup runs.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }

    // Both members are built before the test body, so the capture is already in place when a test
    // constructs its Resources object.
    testkit::TempDir mRoot;
    testkit::LogCapture mLog;
};

TEST_F(ResourceLookup, CandidatesAreProbedInTheFixedOrder)
{
    fs::create_directories(Root() + "/cwd");
    WorkingFolder cwd(Root() + "/cwd");
    const auto candidates = Candidates();
    // The file is put in all eight places at once. The empty candidate stands for the working
    // folder, so its copy goes to the cwd folder made above.
    for (const auto& folder : candidates)
        Touch((folder.empty() ? Root() + "/cwd/" : folder) + "probe.txt");

    // An empty resources folder, so that the bare name is probed only as candidate 5.
    fs::create_directories(Root() + "/emptyres");
    Resources resources(Module(), ProgramData());
    resources.SetResourcesFolder(Root() + "/emptyres");
    // Each round finds the best candidate still holding the file and then deletes that copy, which
    // uncovers the next one. Eight rounds in list order prove the whole precedence.
    for (const auto& folder : candidates)
    {
        // Without clearing, the hits of earlier rounds would be counted again and the check for
        // exactly one line would fail.
        mLog.Clear();
        std::string found = "unchanged";
        ASSERT_TRUE(resources.FindFile("probe.txt", found, true)) << folder;
        EXPECT_EQ(found, folder);
        const auto lines = mLog.Starting("[CONF] File found on ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "[CONF] File found on " + folder + "probe.txt");
        EXPECT_EQ(lines[0].level, "info");
        EXPECT_EQ(lines[0].category, "description");
        fs::remove((folder.empty() ? Root() + "/cwd/" : folder) + "probe.txt");
    }

    // Nothing left: one line lists every candidate tried, in order, each followed by a line feed;
    // the resources folder's probe is not among them.
    mLog.Clear();
    // The marker text shows whether a miss writes to the output argument. For a relative name it
    // must not.
    std::string found = "unchanged";
    EXPECT_FALSE(resources.FindFile("probe.txt", found, true));
    EXPECT_EQ(found, "unchanged");
    std::string expected = "[CONF] File not found on ";
    for (const auto& folder : candidates)
        expected += folder + "probe.txt\n";
    const auto misses = mLog.Starting("[CONF] File not found on ");
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].message, expected);
    EXPECT_EQ(misses[0].level, "warning");

    // The last argument sets the level of the miss message: true gives a warning, false gives
    // info. The search and the text stay the same.
    mLog.Clear();
    EXPECT_FALSE(resources.FindFile("probe.txt", found, false));
    ASSERT_EQ(mLog.Starting("[CONF] File not found on ").size(), 1u);
    EXPECT_EQ(mLog.Starting("[CONF] File not found on ")[0].level, "info");
}

TEST_F(ResourceLookup, ConstructionAndInitialisationAreLogged)
{
    // The doubled separator tells raw from cleaned text: the path is logged just as given, while
    // the product folder derived from it must contain a single separator.
    Resources resources(Module(), ProgramData() + "//");
    std::string found;
    // The lookup's result does not matter. It makes sure that messages written at construction and
    // those written on first use are both present.
    resources.FindFile("nothing", found, false);

    // Starting matches by prefix, so the full text is compared as well to catch anything appended.
    // ASSERT_EQ leaves just the lambda, and the remaining messages are still checked.
    const auto expectOne = [this](const std::string& message, const char* level) {
        const auto lines = mLog.Starting(message);
        ASSERT_EQ(lines.size(), 1u) << message;
        EXPECT_EQ(lines[0].message, message);
        EXPECT_EQ(lines[0].level, level);
    };
    expectOne("[CONF] ProgramData Path : " + ProgramData() + "//", "info");
    expectOne("[CONF] GetDyLibFullPath filename:" + Module(), "notice");
    expectOne("[CONF] productname:zorvek3_vst3", "notice");
    expectOne("[CONF] Get Current Binary Folder absolute path:" + ModuleFolder(), "notice");
    expectOne("[CONF] Get Working copy resources folder:" + WorkingCopy(), "notice");
    // The trailing separators of the ProgramData answer are not kept.
    expectOne("[CONF] Get Program Data Product Absolute path:" + ProductFolder(), "notice");
    EXPECT_TRUE(mLog.Starting("[CONF] ProgramData not found").empty());
}

TEST_F(ResourceLookup, ResourcesFolderAndAddedFoldersComeFirst)
{
    // One folder comes without a trailing separator and one with it; both must end up stored with
    // exactly one.
    const std::string first = Root() + "/added1";
    const std::string second = Root() + "/added2/";
    const std::string resourcesFolder = Root() + "/res";
    Touch(ModuleFolder() + "probe.txt");
    Touch(first + "/probe.txt");
    Touch(second + "probe.txt");
    Touch(resourcesFolder + "/probe.txt");

    Resources resources(Module(), ProgramData());
    std::string found;
    ASSERT_TRUE(resources.FindFile("probe.txt", found, false));
    EXPECT_EQ(found, ModuleFolder());

    resources.AddNewResourcesPath(first);
    EXPECT_EQ(mLog.Starting("AddNewResourcesPath : ")[0].message, "AddNewResourcesPath : " + first);
    // While no resources folder has been set, an added folder is what this getter answers.
    EXPECT_EQ(resources.GetResourcesFolder(), first + "/");
    resources.AddNewResourcesPath(second);
    resources.AddNewResourcesPath(first + "/"); // the same folder again: moves to the head, no second entry
    resources.SetResourcesFolder(resourcesFolder);
    EXPECT_EQ(resources.GetResourcesFolder(), resourcesFolder + "/");

    ASSERT_TRUE(resources.FindFile("probe.txt", found, false));
    EXPECT_EQ(found, resourcesFolder + "/");

    // Just the copy in the first added folder remains after these removals. The order between the
    // two added folders is shown further down, by the miss message.
    fs::remove(resourcesFolder + "/probe.txt");
    fs::remove(ModuleFolder() + "probe.txt");
    fs::remove(second + "probe.txt");
    mLog.Clear();
    ASSERT_TRUE(resources.FindFile("probe.txt", found, false));
    EXPECT_EQ(found, first + "/");

    fs::remove(first + "/probe.txt");
    mLog.Clear();
    EXPECT_FALSE(resources.FindFile("probe.txt", found, false));
    // The first folder leads because adding it again moved it to the front, and it appears once.
    // Added folders come before the eight fixed candidates.
    std::string expected = "[CONF] File not found on " + first + "/probe.txt\n" + second + "probe.txt\n";
    for (const auto& folder : Candidates())
        expected += folder + "probe.txt\n";
    ASSERT_EQ(mLog.Starting("[CONF] File not found on ").size(), 1u);
    EXPECT_EQ(mLog.Starting("[CONF] File not found on ")[0].message, expected);
}

TEST_F(ResourceLookup, AbsolutePathsAreTestedAsGiven)
{
    Touch(Root() + "/abs/file.txt");
    // This copy is a decoy: joining the module folder with "/abs/file.txt" would reach it, so the
    // second lookup below fails if an absolute path is ever tried under a folder.
    Touch(ModuleFolder() + "abs/file.txt");
    Resources resources(Module(), ProgramData());

    std::string found = "unchanged";
    EXPECT_TRUE(resources.FindFile(Root() + "/abs/file.txt", found, true));
    // The name is already the whole path, so the folder is empty and folder + name still gives a
    // usable path.
    EXPECT_EQ(found, "");
    EXPECT_TRUE(mLog.Starting("[CONF] File found on ").empty());

    // An absolute miss clears the output, unlike a relative miss, which leaves it as it was.
    // Callers have to go by the return value.
    found = "unchanged";
    EXPECT_FALSE(resources.FindFile("/abs/file.txt", found, true));
    EXPECT_EQ(found, "");
    const auto misses = mLog.Starting("[CONF] File not found: ");
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].message, "[CONF] File not found: /abs/file.txt");
    EXPECT_EQ(misses[0].level, "warning");

    // A relative path that names a sub-folder is tried in every folder.
    EXPECT_TRUE(resources.FindFile("abs/file.txt", found, true));
    EXPECT_EQ(found, ModuleFolder());
}

TEST_F(ResourceLookup, ProductFolderFollowsTheModuleName)
{
    struct Case
    {
        const char* moduleFile;
        const char* productFolder;
    };
    // The first two rows map to a folder with a different number, with or without an extension.
    // The third merely begins with the same text and keeps its name, so the whole stem must match.
    // The last row shows that just the final extension is dropped.
    const Case cases[] = {
        {"Tonarium 3.vst3", "Tonarium 4"},   {"Tonarium 3", "Tonarium 4"},  {"Tonarium 31.so", "Tonarium 31"},
        {"zorvek3_vst3.so", "zorvek3_vst3"}, {"my.plugin.so", "my.plugin"},
    };
    for (const auto& c : cases)
    {
        Touch(ProgramData() + "/Velmora/" + c.productFolder + "/only-here.txt");
        // The module lies in a folder that is never created, which leaves the product folder as
        // the place where the file can be found.
        Resources resources(Root() + "/elsewhere/a/b/" + c.moduleFile, ProgramData());
        std::string found;
        EXPECT_TRUE(resources.FindFile("only-here.txt", found, false)) << c.moduleFile;
        EXPECT_EQ(found, ProgramData() + "/Velmora/" + c.productFolder + "/") << c.moduleFile;
        // Deleting the file keeps a later row from finding a leftover when it maps to the wrong
        // folder.
        fs::remove(ProgramData() + "/Velmora/" + c.productFolder + "/only-here.txt");
    }
}

TEST_F(ResourceLookup, UnknownBasesAddNoRootFolders)
{
    // An empty base joined with "/resources/" would point at the file system root. With both bases
    // unknown the bare name must be the one candidate left.
    Resources resources("", "");
    std::string found;
    EXPECT_FALSE(resources.FindFile("probe.txt", found, false));
    const auto misses = mLog.Starting("[CONF] File not found on ");
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].message, "[CONF] File not found on probe.txt\n");

    const auto unknown = mLog.Starting("[CONF] ProgramData not found - Path : ");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].level, "error");
    EXPECT_EQ(mLog.Starting("[CONF] DyLibFullPath not found - Path : ").size(), 1u);
    EXPECT_THROW(resources.GetSharedFolder(), std::runtime_error);
}

// Code and the logging configuration come only from absolute folders: the bare name, the working
// folder and relative folders are skipped.
TEST_F(ResourceLookup, AbsoluteScopeSkipsTheWorkingFolder)
{
    fs::create_directories(Root() + "/cwd");
    WorkingFolder cwd(Root() + "/cwd");
    Touch(Root() + "/cwd/log.conf");
    Touch(Root() + "/cwd/rel/log.conf");

    Resources resources(Module(), ProgramData());
    std::string found = "unchanged";
    // The default scope does reach the file through the bare name, which proves that the miss
    // below comes from the scope and not from an absent file.
    EXPECT_TRUE(resources.FindFile("log.conf", found, false));
    EXPECT_EQ(found, "");
    found = "unchanged";
    EXPECT_FALSE(resources.FindFile("log.conf", found, true, Resources::Scope::AbsoluteFolders));
    EXPECT_EQ(found, "unchanged");

    // A file exists at rel/log.conf under the working folder, so a relative resources folder would
    // produce a hit if this scope did not skip it.
    resources.SetResourcesFolder("rel");
    mLog.Clear();
    EXPECT_FALSE(resources.FindFile("log.conf", found, true, Resources::Scope::AbsoluteFolders));
    const auto misses = mLog.Starting("[CONF] File not found on ");
    ASSERT_EQ(misses.size(), 1u);
    std::string expected = "[CONF] File not found on ";
    // Dropping the empty entry leaves seven folders, still in their usual order.
    for (const auto& folder : Candidates())
        if (!folder.empty())
            expected += folder + "log.conf\n";
    EXPECT_EQ(misses[0].message, expected);

    Touch(ProductFolder() + "log.conf");
    EXPECT_TRUE(resources.FindFile("log.conf", found, true, Resources::Scope::AbsoluteFolders));
    EXPECT_EQ(found, ProductFolder());
}

TEST_F(ResourceLookup, LibrariesAreFoundUnderTheirSoNames)
{
    fs::create_directories(Root() + "/cwd");
    WorkingFolder cwd(Root() + "/cwd");
    Touch(Root() + "/cwd/libengine.so");
    Resources resources(Module(), ProgramData());

    std::string path = "unchanged";
    // The requested .dll is looked up as a .so, with or without a lib prefix. The matching file in
    // the working folder must be ignored, as library lookups do not use the bare name.
    EXPECT_FALSE(resources.FindLibrary("engine.dll", path, true));
    EXPECT_EQ(path, "unchanged");

    // The prefixed file in the first folder must win over the plain name in a later one, so the
    // plain spelling is not tried through all folders first.
    Touch(WorkingCopy() + "engine.so");
    Touch(ModuleFolder() + "libengine.so");
    ASSERT_TRUE(resources.FindLibrary("engine.dll", path, true));
    // Unlike FindFile, this returns the full path including the file name that was actually found.
    EXPECT_EQ(path, ModuleFolder() + "libengine.so");
    EXPECT_EQ(mLog.Starting("[CONF] File found on ").back().message, "[CONF] File found on " + path);

    fs::remove(ModuleFolder() + "libengine.so");
    ASSERT_TRUE(resources.FindLibrary("engine.dll", path, true));
    EXPECT_EQ(path, WorkingCopy() + "engine.so");

    // An absolute request keeps its folder, but its extension is still exchanged.
    ASSERT_TRUE(resources.FindLibrary(WorkingCopy() + "engine.dll", path, true));
    EXPECT_EQ(path, WorkingCopy() + "engine.so");
}

TEST_F(ResourceLookup, SharedFolderPrefersTheDevelopmentTree)
{
    Resources resources(Module(), ProgramData());
    // EXPECT_THROW checks just the type, so the message is compared by hand. FAIL is reached if
    // the call returns normally.
    try
    {
        resources.GetSharedFolder();
        FAIL() << "no Shared folder exists yet";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find Shared folder");
    }

    // The same object is asked again after its failure, so neither a miss nor an earlier answer
    // may be remembered: the folder is searched for on each call.
    fs::create_directories(ProgramData() + "/Velmora/Shared");
    EXPECT_EQ(resources.GetSharedFolder(), ProgramData() + "/Velmora/Shared/");
    // The images folder is never created here; the path is composed from the shared folder without
    // testing that it exists.
    EXPECT_EQ(resources.GetPacksImagesFolder(), ProgramData() + "/Velmora/Shared/images/kx8_images/packs");

    fs::create_directories(Bundle() + "/data/Shared");
    EXPECT_EQ(resources.GetSharedFolder(), Bundle() + "/data/Shared/");
}

TEST_F(ResourceLookup, HelperLibrariesComeFromSharedX64Folders)
{
    fs::create_directories(Root() + "/cwd");
    WorkingFolder cwd(Root() + "/cwd");
    // Both files are decoys that a search by bare name would pick up.
    Touch(Root() + "/cwd/sqlite.dll");
    Touch(Root() + "/cwd/sqlite.so");
    Resources resources(Module(), ProgramData());

    try
    {
        resources.GetDynamicLibraryPath("sqlite");
        FAIL() << "the working folder must not be used";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find sqlite folder");
    }
    EXPECT_THROW(resources.FindSharedSubFolder("sqlite"), std::runtime_error);

    // Lowest priority first, each newer one takes over.
    const std::string programData = ProgramData() + "/Velmora/Shared/x64/";
    Touch(programData + "libsqlite.so");
    // The folder comes back without a trailing separator, unlike the answer of GetSharedFolder.
    EXPECT_EQ(resources.FindSharedSubFolder("sqlite"), ProgramData() + "/Velmora/Shared/x64");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), programData + "libsqlite.so");
    // Within one folder the plain name takes precedence over the one with the lib prefix.
    Touch(programData + "sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), programData + "sqlite.so");

    // The ".." parts stay in the returned path, so the expected text must contain them too.
    Touch(Bundle() + "/../../Shared/x64/sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Bundle() + "/../../Shared/x64/sqlite.so");
    Touch(Bundle() + "/Shared/x64/sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Bundle() + "/Shared/x64/sqlite.so");
    // Without a resources folder the development tree's data/Shared comes first.
    Touch(Bundle() + "/data/Shared/x64/sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Bundle() + "/data/Shared/x64/sqlite.so");

    // With one, the Shared folder beside it comes first and data/Shared is no longer tried.
    resources.SetResourcesFolder(Root() + "/install/deep/res");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Bundle() + "/Shared/x64/sqlite.so");
    Touch(Root() + "/install/deep/res/../../Shared/x64/sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Bundle() + "/Shared/x64/sqlite.so");
    // With the two bundle copies gone, the folder two levels above the resources folder shows
    // through, ahead of the ProgramData copy that still exists.
    fs::remove(Bundle() + "/Shared/x64/sqlite.so");
    fs::remove(Bundle() + "/../../Shared/x64/sqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Root() + "/install/deep/res/../../Shared/x64/sqlite.so");
    // The nearer Shared folder wins although its file has the lib prefix and the farther one has
    // the plain name: the folder counts before the spelling.
    Touch(Root() + "/install/deep/res/../Shared/x64/libsqlite.so");
    EXPECT_EQ(resources.GetDynamicLibraryPath("sqlite"), Root() + "/install/deep/res/../Shared/x64/libsqlite.so");
    EXPECT_EQ(resources.FindSharedSubFolder("sqlite"), Root() + "/install/deep/res/../Shared/x64");
}

TEST_F(ResourceLookup, GetResourcesFolderLogsWhileUnset)
{
    Resources resources(Module(), ProgramData());
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    const auto lines = mLog.Starting("Resources Folder not yet defined");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "error");

    // An empty path must stay empty. Adding the usual separator would turn it into "/", the file
    // system root.
    resources.AddNewResourcesPath("");
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    resources.SetResourcesFolder("");
    EXPECT_EQ(resources.GetResourcesFolder(), "");
}

TEST(ResourceHelpers, DataFolderParent)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inData;
    };
    // The result is true when the folder directly holding the file is named exactly "data", in
    // lower case; the output is then that folder's parent. Otherwise it is the file's own folder.
    // The last two rows both give an empty text, so the return value is needed to tell them apart.
    const Case cases[] = {
        {"/work/tree/data/file.xml", "/work/tree", true},
        {"/work/tree/data/sub/file.xml", "/work/tree/data/sub", false},
        {"/work/tree/mydata/file.xml", "/work/tree/mydata", false},
        {"/work/tree/Data/file.xml", "/work/tree/Data", false},
        {"data/file.xml", "", true},
        {"file.xml", "", false},
    };
    for (const auto& c : cases)
    {
        std::string folder = "unchanged";
        EXPECT_EQ(Resources::FindDataFolderParent(c.path, folder), c.inData) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

TEST(ResourceHelpers, TestHostNames)
{
    testkit::LogCapture log;
    struct Case
    {
        const char* module;
        bool uiLib;
        bool wrapperLib;
    };
    // The lib prefix and the .so extension are optional, but the comparison is case-sensitive, as
    // the row with capitals shows.
    const Case cases[] = {
        {"/b/jucevelmoralibtests", true, false}, {"/b/libjucevelmoralibtests.so", true, false},
        {"/b/wrapperlibtests.so", false, true},  {"/b/libwrapperlibtests", false, true},
        {"/b/WrapperLibTests.so", false, false}, {"/b/zorvek3_vst3.so", false, false},
    };
    for (const auto& c : cases)
    {
        Resources resources(c.module, "");
        EXPECT_EQ(resources.IsUiLibTestHost(), c.uiLib) << c.module;
        EXPECT_EQ(resources.IsWrapperLibTestHost(), c.wrapperLib) << c.module;
    }
    EXPECT_EQ(Resources::GetPathSeparator(), "/");
    EXPECT_EQ(Velmora::GetTmpFolderName(), fs::path("tmp"));
}

// Lookups copy the list under the lock, so adding folders meanwhile is safe (run under TSan).
TEST_F(ResourceLookup, LookupsWhileFoldersAreAdded)
{
    // The file exists in the module folder and in none of the added ones, so a lookup has to pass
    // the changing entries before it succeeds.
    Touch(ModuleFolder() + "probe.txt");
    Resources resources(Module(), ProgramData());
    std::atomic<bool> done {false};
    std::atomic<int> failures {0};

    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        // The threads capture locals by reference, which holds because they are joined before
        // those locals go out of scope.
        readers.emplace_back([&] {
            while (!done.load())
            {
                std::string found;
                // An empty folder would mean a hit on the bare name or a damaged result, so it
                // counts as a failure too. Failures are summed in an atomic and checked once on
                // the main thread.
                if (!resources.FindFile("probe.txt", found, false) || found.empty())
                    failures.fetch_add(1);
                (void)resources.GetResourcesFolder();
            }
        });
    }
    for (int i = 0; i < 200; ++i)
    {
        // The index repeats after 20 folders, so 200 calls exercise both inserting a new entry and
        // moving an existing one to the front.
        resources.AddNewResourcesPath(Root() + "/added" + std::to_string(i % 20));
        if (i % 7 == 0)
            resources.SetResourcesFolder(Root() + "/set" + std::to_string(i));
    }
    // The flag has to be set before joining; the readers loop until they see it, and join would
    // otherwise never return.
    done.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
}
} // namespace
