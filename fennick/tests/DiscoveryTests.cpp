/*
 * Checks where the plug-in search looks and which file it settles on. Each test builds a
 * DiscoveryRig, which points HOME and the working folder at temporary folders and collects the
 * paths the search reports, then plants files and compares the outcome with them. Both settings
 * belong to the whole process, so the rig has to stay alive during the calls under test.
 */
#include "fennick/src/PluginDiscovery.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr const char* kInner = ".vst3/zorvek3_vst3.vst3/Contents/x86_64-linux/zorvek3_vst3.so";

// HOME in a temporary folder, the working folder in another one, both restored after.
class DiscoveryRig
{
public:
    DiscoveryRig()
    {
        const char* old = std::getenv("HOME");
        // getenv gives null when HOME is unset, and a std::string cannot be built from null.
        mOldHome = old ? old : "";
        setenv("HOME", mHome.Path().c_str(), 1);
        mOldCwd = std::filesystem::current_path();
        std::filesystem::current_path(mWork.Path());
        fennick::SetPathRecorder([this](const std::string& path) { opened.push_back(path); });
    }
    ~DiscoveryRig()
    {
        // The recorder captured this, so it goes before the members it writes to.
        fennick::SetPathRecorder(nullptr);
        std::filesystem::current_path(mOldCwd);
        setenv("HOME", mOldHome.c_str(), 1);
    }
    testkit::TempDir mHome, mWork;
    std::vector<std::string> opened;

private:
    std::string mOldHome;
    std::filesystem::path mOldCwd;
};
} // namespace

TEST(FennickDiscovery, FindsTheBundleUnderHomeAndNeverTheWorkingFolder)
{
    DiscoveryRig rig;
    // Modules planted in the working folder and its "x64" folder.
    rig.mWork.Write("x64/Zorvek.vst3", "planted");
    rig.mWork.Write("Zorvek.vst3", "planted");
    rig.mWork.Write("zorvek3_vst3.vst3/Contents/x86_64-linux/zorvek3_vst3.so", "planted");
    const std::string installed = rig.mHome.Write(kInner, "module").string();

    const auto candidates = fennick::PluginCandidates();
    ASSERT_FALSE(candidates.empty());
    for (const auto& candidate : candidates)
        EXPECT_EQ(candidate.front(), '/') << candidate;
    EXPECT_EQ(fennick::ChoosePluginFile(candidates), installed);
    const std::string work = rig.mWork.Path().string();
    for (const auto& path : rig.opened)
    {
        EXPECT_EQ(path.front(), '/') << path;
        // rfind from position 0 can match only at the start, so a result of 0 means the path lies
        // under the working folder.
        EXPECT_NE(path.rfind(work, 0), 0u) << path;
    }
}

TEST(FennickDiscovery, AFolderNamedLikeTheModuleIsSkipped)
{
    DiscoveryRig rig;
    std::filesystem::create_directories(rig.mHome.Path() / kInner);
    const auto candidates = fennick::PluginCandidates();
    const std::string chosen = fennick::ChoosePluginFile(candidates);
    EXPECT_NE(chosen, (rig.mHome.Path() / kInner).string());
    // The folder must have been looked at and then turned down.
    EXPECT_TRUE(std::find(rig.opened.begin(), rig.opened.end(), (rig.mHome.Path() / kInner).string()) !=
                rig.opened.end());
    EXPECT_TRUE(fennick::ChoosePluginFile({"relative/zorvek3_vst3.so", ""}).empty());
}
