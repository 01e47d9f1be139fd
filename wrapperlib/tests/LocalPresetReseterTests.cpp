/*
 * Runs the preset reset action against the fixture's host and parameter manager. When the preset
 * manager reports a loaded preset, the action reads local.xml and writes its values to the listed
 * params by position, the first to A and the second to B. Whether it writes depends on the Enable
 * param and on the host's restore state, so each test sets those before calling NotifyLoaded().
 */
#include "wrapperlib/src/actions/LocalPresetReseter.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "testkit/ScopedDecimalComma.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct LocalPresetTest : ActionTest
{
    LocalPresetTest()
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        root = std::filesystem::temp_directory_path() / ("zorvek_actions_local_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "resources");
        // The context points at "res" while the file goes to its sibling "resources", which is
        // where GetPath() shows the action looking.
        context.mResourcesFolder = (root / "res").string();
        enable = manager.AddFloat("Enable", Internal(1));
        a = manager.AddFloat("A", Internal(2));
        b = manager.AddFloat("B", Internal(3));
    }
    ~LocalPresetTest() override { std::filesystem::remove_all(root); }
    std::unique_ptr<LocalPresetReseter> Make(const std::string& fileText)
    {
        // The stream is a temporary, so the file is flushed and closed before Create() runs.
        std::ofstream(root / "resources" / "local.xml") << fileText;
        Xml xml(
            R"(<local_preset_reseter path="local.xml" reset-enable-param="Enable"><param name="A"/><param name="B"/></local_preset_reseter>)");
        return LocalPresetReseter::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    std::filesystem::path root;
    ParamId enable, a, b;
};

TEST_F(LocalPresetTest, MadeBeforeThePresetManagerItJoinsItOnceItComesAndLeavesWhenDestroyed)
{
    host.mHasPresetManager = false;
    auto action = Make(R"(<rootnode><param value="0.25"/><param value="0.75"/></rootnode>)");
    // Without a preset manager there is nothing to join, so creation must succeed without
    // registering.
    EXPECT_TRUE(host.mPresets.mListeners.empty());
    host.mHasPresetManager = true;
    action->OnPresetManagerAttached();
    manager.Edit(enable, 0.5f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    action.reset();
    // A listener left behind would be called through a dangling pointer at the next load.
    EXPECT_TRUE(host.mPresets.mListeners.empty());
}

TEST_F(LocalPresetTest, EnableAndStateRestoreRules)
{
    auto action = Make(R"(<rootnode><param value="0.25"/><param value="0.75"/></rootnode>)");
    EXPECT_EQ(action->GetPath(), (root / "resources" / "local.xml").string());
    // The switch is on from 0.5 upwards, inclusive: 0.4 leaves A untouched.
    manager.Edit(enable, 0.4f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.0f);
    manager.Edit(enable, 0.5f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    EXPECT_FLOAT_EQ(manager.Get(b), 0.75f);

    // A is put back to 0 so that a later 0.25 can only come from a new write. Enable is 0 for both
    // loads, so the second one shows that the action ignores it during initialize.
    manager.Init(a, ParamValue(0.0f));
    manager.Edit(enable, 0.0f);
    host.mRestoring = true;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.0f) << "a host state after initialisation";
    host.mInitialized = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f) << "the default preset during initialize";
}

TEST_F(LocalPresetTest, BadFilesWriteNothingAndDoNotThrow)
{
    manager.Edit(enable, 1.0f);
    // Too few values, a param without a value, truncated XML and a wrong root. The first two
    // contain a usable 0.25, yet it isn't written: the file applies completely or not at all.
    for (const char* text :
         {R"(<rootnode><param value="0.25"/></rootnode>)", R"(<rootnode><param value="0.25"/><param/></rootnode>)",
          "<rootnode><param value=", "<other/>"})
    {
        auto action = Make(text);
        // Cleared after creation, so only writes caused by the load are counted.
        manager.ClearLog();
        EXPECT_NO_THROW(host.mPresets.NotifyLoaded()) << text;
        EXPECT_TRUE(manager.mWrites.empty()) << text;
    }
    auto good = Make(R"(<rootnode><param value="0.5"/><param value="0.5"/></rootnode>)");
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.5f) << "a later load still works";
}
} // namespace

// Many Linux hosts set a locale with a decimal comma; the file's values must still read 0.25 and 0.75, not 0.
TEST_F(LocalPresetTest, ValuesReadTheSameInAHostLocaleWithADecimalComma)
{
    // Set before the action is made, so the file is parsed under this locale whether that happens
    // at creation or at load.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    auto action = Make(R"(<rootnode><param value="0.25"/><param value="0.75"/></rootnode>)");
    manager.Edit(enable, 0.5f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    EXPECT_FLOAT_EQ(manager.Get(b), 0.75f);
}
