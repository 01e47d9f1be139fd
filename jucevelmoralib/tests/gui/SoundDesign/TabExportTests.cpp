// The sound designer's export page: its layout, the export folder line, the bank-origin menu before the
// factory import, save dialogs in the export folder, and choices that reach a task only when it may start.
#include "jucevelmoralib/src/SoundDesign/TabExport.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "platform/KnownFolders.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;

namespace
{
class FolderManager : public IPresetManager
{
public:
    FolderManager() : IPresetManager(nullptr) {}
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t) override
    {
        if (name != "SoundDesign_export_folder_path" || folder.empty())
            return false;
        out = folder;
        return true;
    }
    void SetSlotValue(const std::string& name, const std::string& text, bool, uint32_t) override
    {
        if (name == "SoundDesign_export_folder_path")
            folder = text;
    }
    std::string folder;
};

struct ExportPage : ::testing::Test
{
    testkit::gui::ScriptedModalRunner runner;
    FolderManager manager;
    SoundDesignerModeController controller {&manager, 87};
};
} // namespace

TEST_F(ExportPage, ButtonsSitInTheirRowsAndTheFolderLineShowsTheDesktopWithoutAStoredFolder)
{
    TabExport page(&controller);
    page.setSize(800, 800);
    EXPECT_EQ(page.mFolderLabel.getText().toStdString(), "Export Folder: " + platform::DesktopFolder());
    EXPECT_EQ(page.mExportCsv.getBounds(), juce::Rectangle<int>(266, 50, 133, 50));
    EXPECT_EQ(page.mSpellIssues.getBounds(), juce::Rectangle<int>(665, 50, 133, 50));
    EXPECT_EQ(page.mImportFactory.getBounds(), juce::Rectangle<int>(133, 150, 133, 50));
    EXPECT_EQ(page.mImportComments.getBounds(), juce::Rectangle<int>(399, 150, 133, 50));
    EXPECT_EQ(page.mActionsLabel.getBounds(), juce::Rectangle<int>(0, 213, 400, 25));
    EXPECT_EQ(page.mExportDiff.getBounds(), juce::Rectangle<int>(133, 250, 133, 50));
    EXPECT_EQ(page.mSelectFolder.getBounds(), juce::Rectangle<int>(400, 0, 400, 25));
}

TEST_F(ExportPage, AChosenFolderIsShownStoredAndProposedForTheParameterExport)
{
    TabExport page(&controller);
    page.buttonClicked(&page.mSelectFolder);
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Choose a directory...");
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mStart, juce::File::getCurrentWorkingDirectory());
    ASSERT_TRUE(runner.AnswerFiles({juce::File("/tmp/exports")}));
    EXPECT_EQ(page.mFolderLabel.getText(), juce::String("Export path: /tmp/exports"));
    EXPECT_EQ(manager.folder, "/tmp/exports");

    page.buttonClicked(&page.mExportDiff);
    ASSERT_EQ(runner.mFileRequests.size(), 2u);
    EXPECT_EQ(runner.mFileRequests[1].mRequest.mStart, juce::File("/tmp/exports/presets_diff.csv"));
    EXPECT_EQ(runner.mFileRequests[1].mRequest.mPattern, "*.csv");
    EXPECT_NE(runner.mFileRequests[1].mRequest.mFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    // A cancelled dialog starts nothing.
    ASSERT_TRUE(runner.AnswerFiles({}));
    EXPECT_EQ(controller.GetTaskState(), Idle);
}

TEST_F(ExportPage, TheFactoryImportAsksForTheBanksOriginFirstAndADismissedMenuOpensNoDialog)
{
    TabExport page(&controller);
    page.buttonClicked(&page.mImportFactory);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    ASSERT_TRUE(runner.AnswerMenu(0));
    EXPECT_TRUE(runner.mFileRequests.empty());

    page.buttonClicked(&page.mImportFactory);
    ASSERT_TRUE(runner.AnswerMenu(2));
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Choose an exported file...");
    ASSERT_TRUE(runner.AnswerFiles({juce::File("/nowhere/bank.zbk")}));
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return controller.GetTaskState() == Finished; }));
    EXPECT_EQ(controller.mImportName, "Vintage Factory");
    EXPECT_EQ(controller.mImportFilePath, "/nowhere/bank.zbk");
    EXPECT_EQ(controller.GetStatus().mText, "Error when trying to open file");
    controller.DeliverFinishedTask();
}

TEST_F(ExportPage, AChoiceAnsweredWhileATaskRunsIsRefusedAndChangesNothing)
{
    TabExport page(&controller);
    controller.mImportFilePath = "kept";
    page.buttonClicked(&page.mImportDefault);
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Choose a exported file...");
    controller.SetTaskState(Running);
    ASSERT_TRUE(runner.AnswerFiles({juce::File("/tmp/bank.zbk")}));
    EXPECT_EQ(controller.GetStatus().mText, "A task is running. Wait or cancel it");
    EXPECT_EQ(controller.mImportFilePath, "kept");
    controller.SetTaskState(Idle);
}
