// Sequence presets: a preview reverted to the saved state (data parameters byte for byte), also the state a
// browse starts from, a preview kept by validation, the modified mark, and saving under typed names: unique
// numbering, refused names, a failed save.
#include "zorvek3/src/controller/widgets/RevertibleMiniPresetManager.h"

#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>

using Zorvek3::RevertibleMiniPresetManager;
namespace fs = std::filesystem;
namespace gui = testkit::gui;

namespace
{
// The tests drive a manager built from an XML element against fake parameters held in memory.
// Rig::Make binds the element's roles to the ids below, Rig::Sequence writes a preset file, and
// Rig::Preview puts its path into the preview parameter and passes the change on. Results are read
// back from the parameters, the journal of writes or the disk. Make must come before Preview,
// which uses the manager that Make creates.
enum : std::int32_t
{
    kLoad = 1,
    kPreview,
    kPresetLoading,
    kSequenceLoading,
    kDisplay,
    kModified,
    kPitch,
    kPath
};

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        for (const auto& [name, id] : std::vector<std::pair<std::string, std::int32_t>> {
                 {"load", kLoad}, {"preview", kPreview}, {"display", kDisplay}})
            AddParameter(name, id).dataSize = 256;
        AddParameter("presetloading", kPresetLoading);
        AddParameter("seqloading", kSequenceLoading);
        AddParameter("modified", kModified);
        AddParameter("pitch", kPitch, 0.25f);
        // The length 17 is passed because the data holds a zero after the 10 bytes of
        // "/samples/a"; built from the bare literal, the string would end there and the
        // byte-for-byte check would prove little.
        gui::FakeParameter& path = AddParameter("path", kPath);
        path.dataSize = 256;
        // A path with bytes a text reading would lose.
        path.data = std::string("/samples/a\0b\xff.wav", 17);
        Parameter(kDisplay).data = "Bassline";
    }
    RevertibleMiniPresetManager& Make()
    {
        mText = R"(<revertible-mini_preset_manager title="seq" load="load" load-preview="preview"
            preset-loading="presetloading" sequence-loading="seqloading" displayname="display"
            presetmodified="modified" save-path="Mine"><param key="pitch" name="pitch"/>
            <param key="path" name="path"/></revertible-mini_preset_manager>)";
        // rapidxml parses in place: it writes terminators into mText and its nodes point into it,
        // so the text has to be a mutable member that stays unchanged as long as the document is
        // used.
        mDocument.parse<0>(mText.data());
        mManager = RevertibleMiniPresetManager::Create(mDocument.first_node(), "seq", mGui.mBuilder.GetContext());
        mManager->SetRootFolder((mDir.Path() / "Sequences").string());
        return *mManager;
    }
    // A sequence file with other values.
    std::string Sequence(const std::string& name, const std::string& pitch)
    {
        // The path value is encoded, so that a data parameter can hold bytes that XML text cannot;
        // once loaded, its first ten bytes are expected to be "/other.wav".
        return mDir
            .Write(name, R"(<rootnode><param key="pitch" value=")" + pitch +
                             R"("/><param key="path" value="L290aGVyLndhdg=="/></rootnode>)")
            .string();
    }
    void Preview(const std::string& path)
    {
        Parameter(kPreview).data = path;
        mManager->UpdateViewFromModel(kPreview);
    }

    // The members are destroyed in reverse order, so the manager goes first, while the parsed
    // document, the text its nodes point into and the temporary folder still exist.
    testkit::TempDir mDir;
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<RevertibleMiniPresetManager> mManager;
};
} // namespace

// Two previews follow the saved state, so a manager that kept only the values before the latest
// preview would give back 0.5 here instead of 0.25.
TEST(RevertibleMiniPresetManagerTests, ResetStateRestoresWhatSaveStateKept)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    const std::string before = rig.Parameter(kPath).data;
    manager.SaveState();
    rig.Preview(rig.Sequence("one.xml", "0.5"));
    rig.Preview(rig.Sequence("two.xml", "0.75"));
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.75f);
    EXPECT_EQ(rig.Parameter(kPath).data.substr(0, 10), "/other.wav");
    // Emptied so that the front entry is the first write of ResetState and not one of the
    // previews.
    rig.mParameters.mJournal.clear();
    manager.ResetState();
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.25f);
    EXPECT_EQ(rig.Parameter(kPath).data, before);
    const auto& journal = rig.mParameters.mJournal;
    ASSERT_GE(journal.size(), 2u);
    // The sequence-loading flag goes up before the restored values are written and down after
    // them, so a listener can tell a restore from edits.
    EXPECT_EQ(journal.front(), "set seqloading 1.0000 notify");
    EXPECT_EQ(journal.back(), "set seqloading 0.0000 notify");
    // Once only.
    rig.Parameter(kPitch).value = 0.6f;
    // The saved state is used up by the first reset: a second one must leave the 0.6 set since
    // then, not bring back 0.25.
    manager.ResetState();
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.6f);
}

TEST(RevertibleMiniPresetManagerTests, ValidationKeepsThePreview)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    manager.SaveState();
    const std::string one = rig.Sequence("one.xml", "0.5");
    rig.Preview(one);
    manager.SetValidation();
    EXPECT_EQ(std::string(rig.Parameter(kLoad).data.c_str()), one);
    // Validation has dropped the saved 0.25, so this reset changes nothing.
    manager.ResetState();
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.5f);
}

TEST(RevertibleMiniPresetManagerTests, BrowsingRevertsToTheStateBeforeItsFirstPreview)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    const std::string one = rig.Sequence("one.xml", "0.5");
    const std::string two = rig.Sequence("two.xml", "0.75");
    // No SaveState call here: the first preview keeps 0.25 by itself, and the second must not
    // replace that with the 0.5 it finds.
    rig.Preview(one);
    rig.Preview(two);
    manager.ResetState();
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.25f);
    // A browse after a validation goes back to the validated sequence.
    rig.Preview(one);
    // Validation ends the browse at 0.5, so the next preview starts a new one and keeps 0.5 as the
    // state to go back to.
    manager.SetValidation();
    rig.Preview(two);
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.75f);
    manager.ResetState();
    EXPECT_FLOAT_EQ(rig.Parameter(kPitch).value, 0.5f);
}

TEST(RevertibleMiniPresetManagerTests, AnEditMarksTheLoadedSequenceOnce)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    // The pitch value has not changed; the notification alone counts as the edit.
    manager.UpdateViewFromModel(kPitch);
    EXPECT_EQ(rig.Parameter(kModified).value, 1.0f);
    EXPECT_EQ(std::string(rig.Parameter(kDisplay).data.c_str()), "Bassline*");
    manager.UpdateViewFromModel(kPitch);
    EXPECT_EQ(std::string(rig.Parameter(kDisplay).data.c_str()), "Bassline*");
    // Not while a full preset loads.
    rig.Parameter(kModified).value = 0.0f;
    rig.Parameter(kPresetLoading).value = 1.0f;
    manager.UpdateViewFromModel(kPresetLoading);
    manager.UpdateViewFromModel(kPitch);
    EXPECT_EQ(rig.Parameter(kModified).value, 0.0f);
    // A pattern never named is marked by a word, not a lone "*".
    rig.Parameter(kPresetLoading).value = 0.0f;
    manager.UpdateViewFromModel(kPresetLoading);
    rig.Parameter(kDisplay).data.clear();
    manager.UpdateViewFromModel(kPitch);
    EXPECT_EQ(std::string(rig.Parameter(kDisplay).data.c_str()), "Untitled*");
}

TEST(RevertibleMiniPresetManagerTests, SavedNamesAreUniqueAndConfinedToTheFolder)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    const fs::path folder = rig.mDir.Path() / "Sequences" / "Mine";
    ASSERT_TRUE(manager.SaveAs("User Sequence"));
    ASSERT_TRUE(manager.SaveAs("User Sequence"));
    EXPECT_TRUE(fs::exists(folder / "User Sequence.xml"));
    EXPECT_TRUE(fs::exists(folder / "User Sequence (1).xml"));
    EXPECT_EQ(std::string(rig.Parameter(kDisplay).data.c_str()), "User Sequence (1)");
    EXPECT_EQ(std::string(rig.Parameter(kLoad).data.c_str()), (folder / "User Sequence (1).xml").generic_string());
    EXPECT_EQ(rig.Parameter(kModified).value, 0.0f);
    for (const std::string name : {"a/b", "..", "\x01", " Lead", "x\\y"})
    {
        // A refused name yields an empty path, and SaveAs reports false instead of writing under a
        // changed name.
        EXPECT_TRUE(manager.MakeUniqueFilePath(name).empty()) << name;
        EXPECT_FALSE(manager.SaveAs(name)) << name;
    }
    EXPECT_TRUE(manager.SaveAs("Squelch (2)"));
    // Two files named User Sequence and one Squelch make three: the refused names left nothing in
    // the folder, and a name that already ends in a number is accepted.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator {}), 3);
}

TEST(RevertibleMiniPresetManagerTests, AFailedSaveKeepsTheDisplayName)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    // The sequence folder cannot be made: a file holds its place.
    rig.mDir.Write("Sequences", "not a folder");
    EXPECT_FALSE(manager.SaveAs("User Sequence"));
    EXPECT_EQ(std::string(rig.Parameter(kDisplay).data.c_str()), "Bassline");
}

TEST(RevertibleMiniPresetManagerTests, TheSavePopupIsTheGuisTextInputPopup)
{
    Rig rig;
    RevertibleMiniPresetManager& manager = rig.Make();
    {
        testkit::LogCapture log("GUI debug\n");
        try
        {
            manager.onAllGUILoaded();
            ADD_FAILURE() << "no popup: the GUI cannot be used";
        }
        catch (const std::exception& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("Could not fin native TextInputPopup.", 0), 0u) << e.what();
        }
        const auto lines = log.Containing("Could not find native TextInputPopup.");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "GUI");
    }
    // With the popup, the confirmation of "OpenSavePopup" saves under the given name.
    auto* popup = new JuceVelmoraLib::TextInputPopup(JuceVelmoraLib::TextInputPopup::kComponentName);
    rig.mGui.mRoot.AddNamedChild(popup);
    manager.onAllGUILoaded();
    manager.OpenSavePopup();
    // OpenSavePopup puts the save action into the popup; the assertion stops the test before an
    // empty action would be called.
    ASSERT_TRUE(popup->mAcceptAction);
    EXPECT_TRUE(popup->mAcceptAction("Acid Line"));
    EXPECT_TRUE(std::filesystem::is_regular_file(rig.mDir.Path() / "Sequences" / "Mine" / "Acid Line.xml"));
    EXPECT_EQ(rig.Parameter(kDisplay).data.substr(0, 9), "Acid Line");
}
