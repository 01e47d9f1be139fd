/*
 * Checks the preset access that undo steps use, with fakes in place of a plug-in.
 * ControllerUndoPresets gets a callback at construction and then a preset manager and a link
 * through SetPresets, either of which may be null. The tests go from both missing, to a link
 * alone, to a manager alone whose temporary folder lies under a throwaway root.
 */
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "testkit/PresetManagerLinkStub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace WrapperLib;
namespace fs = std::filesystem;

namespace
{
struct Link : presetlinktest::PresetManagerLinkStub
{
    bool IsPresetModified() const override { return modified; }
    std::string GetSelectedPlaylistEntryName() const override { return "Live Set"; }

    bool modified = true;
};

struct Manager : JuceVelmoraLib::IPresetManager
{
    Manager() : IPresetManager(nullptr) {}
};

// The part's preset manager and link, and its modified marks counted.
struct Host
{
    JuceVelmoraLib::IPresetManager* manager = nullptr;
    IPresetManagerLink* link = nullptr;
    int marks = 0;
};
} // namespace

// Both pointers stay null here, so each call has to give a neutral answer: false, an empty string
// or a default record.
TEST(ControllerUndoPresets, WithoutPresetManagerEveryAnswerIsEmptyAndALoadReportsFailureOnce)
{
    Host host;
    ControllerUndoPresets presets([&host] { ++host.marks; });
    presets.SetPresets(host.manager, host.link);
    EXPECT_FALSE(presets.HasBrowserController());
    EXPECT_FALSE(presets.IsPresetModified());
    EXPECT_EQ(presets.GetSelectedPlaylistEntryName(), "");
    EXPECT_EQ(presets.WriteTempPresetFile(JuceVelmoraLib::PresetData()), "");
    EXPECT_TRUE(presets.SnapshotCurrentPreset().mId.mName.empty());
    int calls = 0;
    bool result = true;
    // The callback must have run by the time the call returns, because the locals it captures are
    // checked straight after.
    presets.LoadPresetFromPath("/nowhere.preset", 0, [&](bool loaded) {
        ++calls;
        result = loaded;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
    presets.RemoveTempPresetFile("/nowhere.preset");
}

TEST(ControllerUndoPresets, ReadsTheLinkAndMarksTheStateThroughItsHost)
{
    Link link;
    Host host;
    host.link = &link;
    ControllerUndoPresets presets([&host] { ++host.marks; });
    presets.SetPresets(host.manager, host.link);
    EXPECT_TRUE(presets.IsPresetModified());
    // The answer follows the link as it is now, so it is not a value kept from SetPresets.
    link.modified = false;
    EXPECT_FALSE(presets.IsPresetModified());
    EXPECT_EQ(presets.GetSelectedPlaylistEntryName(), "Live Set");
    // A link without a browser controller has nothing to load through.
    EXPECT_FALSE(presets.HasBrowserController());
    presets.MarkPresetModified();
    EXPECT_EQ(host.marks, 1);
}

TEST(ControllerUndoPresets, RemovesOnlyARegularFileDirectlyInTheTemporaryFolder)
{
    testkit::TempDir root;
    Manager manager;
    manager.SetPresetsFolder(root.Path());
    Host host;
    host.manager = &manager;
    ControllerUndoPresets presets([&host] { ++host.marks; });
    presets.SetPresets(host.manager, host.link);

    const fs::path temp = manager.GetPresetTempFolder();
    const fs::path inside = root.Write(fs::relative(temp / "step.preset", root.Path()).string(), "x");
    const fs::path deeper = root.Write(fs::relative(temp / "sub" / "step.preset", root.Path()).string(), "x");
    const fs::path outside = root.Write("kept.preset", "x");
    const fs::path link = temp / "link.preset";
    // The symlink itself sits directly in the temporary folder, so its location alone would
    // qualify it; it has to be kept because it is not a regular file.
    fs::create_symlink(outside, link);

    for (const fs::path& kept : {deeper, outside, link})
    {
        presets.RemoveTempPresetFile(kept.string());
        // symlink_status looks at the entry without following it, so the link is judged by itself
        // and not by its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    }
    presets.RemoveTempPresetFile(inside.string());
    EXPECT_FALSE(fs::exists(inside));
    // Checked again because the loop visits the link after this file, and removing through the
    // link would have deleted its target.
    EXPECT_TRUE(fs::exists(outside));
}
