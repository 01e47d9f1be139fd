// The file navigator and the web view placeholder: choices answered through the scripted dialog runner write
// their path into the data parameter and emit their signals; without a parameter nothing is written.
#include "jucevelmoralib/src/widgets/files/FileNavigator.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using JuceVelmoraLib::FileNavigator;
using JuceVelmoraLib::WebBrowser;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace fs = std::filesystem;

namespace
{
struct NavigatorRig
{
    // Signals are recorded as their name followed by their text, in the order they are emitted, so
    // a test can compare order and content at once. The callbacks capture this, so a rig must stay
    // where it was built.
    explicit NavigatorRig(const std::string& attributes)
    {
        gui.AddParameter("Path", 4).dataSize = FileNavigator::kPathBufferSize;
        built = gui.Build(R"(<file_navigator title="nav" x="0" y="0" w="50" h="20" )" + attributes + "/>");
        navigator = gui.Find<FileNavigator>("nav");
        // Leaves early when the build failed; the tests check built before they touch the
        // navigator.
        if (navigator == nullptr)
            return;
        for (const char* name : {"FileChanged", "MultiFileChanged", "FolderChanged"})
        {
            SignalSlotEntry entry;
            if (navigator->GetSignal(name, entry))
                GetSignalObject<void(const std::string&)>(entry)->connect(
                    [this, name](const std::string& text) { signals.push_back(std::string(name) + " " + text); });
        }
        SignalSlotEntry entry;
        if (navigator->GetSignal("FileChangedVoid", entry))
            GetSignalObject<void()>(entry)->connect([this] { signals.push_back("FileChangedVoid"); });
    }
    // The parameter's text up to its first zero byte.
    std::string Written() { return std::string(gui.Parameter(4).data.c_str()); }

    // Declared first, so the runner is ready before the navigator is built and is destroyed after
    // it.
    testkit::gui::ScriptedModalRunner runner;
    testkit::TempDir dir;
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    FileNavigator* navigator = nullptr;
    std::vector<std::string> signals;
};

// The path is converted as UTF-8 because one test uses accented names, which a plain char
// constructor of juce::String does not accept.
juce::File FileAt(const fs::path& path)
{
    return juce::File(juce::String::fromUTF8(path.string().c_str()));
}
} // namespace

TEST(FileNavigator, AScriptedFileChoiceWritesItsPathAndEmitsItsSignals)
{
    NavigatorRig rig(R"(param="Path" wildcard="*.wav")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const fs::path file = rig.dir.Write("take one.wav", "RIFF");
    // Opening only queues a request with the runner. The choice takes effect when AnswerFiles is
    // called, so the immediate result is false.
    EXPECT_FALSE(rig.navigator->OpenFileBrowser(true)) << "the choice arrives later";
    ASSERT_EQ(rig.runner.mFileRequests.size(), 1u);
    const auto& request = rig.runner.mFileRequests[0].mRequest;
    EXPECT_EQ(request.mTitle, "Please select a file to load...");
    EXPECT_EQ(request.mPattern, "*.wav");
    EXPECT_NE(request.mFlags & juce::FileBrowserComponent::canSelectFiles, 0);
    EXPECT_EQ(request.mFlags & juce::FileBrowserComponent::canSelectMultipleItems, 0);

    ASSERT_TRUE(rig.runner.AnswerFiles({FileAt(file)}));
    EXPECT_EQ(rig.Written(), file.string());
    // The parameter keeps its full buffer size however short the path is, which is why Written
    // stops at the first zero byte.
    EXPECT_EQ(rig.gui.Parameter(4).data.size(), FileNavigator::kPathBufferSize);
    // The signal with the path comes before the one without arguments.
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"FileChanged " + file.string(), "FileChangedVoid"}));
    EXPECT_EQ(rig.navigator->mSelectedPath, file.string());

    // The written path is where the next dialog starts.
    rig.navigator->UpdateViewFromModel(4);
    rig.navigator->OpenFileBrowser(true);
    EXPECT_EQ(rig.runner.mFileRequests.back().mRequest.mStart.getFullPathName().toStdString(), file.string());
}

TEST(FileNavigator, CancelledOrInvalidChoicesEmitNothing)
{
    NavigatorRig rig(R"(param="Path")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.navigator->OpenFileBrowser(true);
    // An empty list stands for a cancelled dialog.
    rig.runner.AnswerFiles({});
    rig.navigator->OpenFileBrowser(true);
    // A folder is no valid answer to a file dialog, and below a folder that does not exist is none
    // to a folder dialog.
    rig.runner.AnswerFiles({FileAt(rig.dir.Path())});
    rig.navigator->OpenFolderBrowser(true);
    rig.runner.AnswerFiles({FileAt(rig.dir.Path() / "missing")});
    EXPECT_TRUE(rig.signals.empty());
    EXPECT_TRUE(rig.navigator->mSelectedPath.empty());
}

// A cancelled dialog of any kind leaves the earlier choice in the parameter and the navigator.
TEST(FileNavigator, ACancelledDialogKeepsTheLastChoice)
{
    NavigatorRig rig(R"(param="Path")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const fs::path file = rig.dir.Write("kept.wav", "x");
    rig.navigator->OpenFileBrowser(true);
    ASSERT_TRUE(rig.runner.AnswerFiles({FileAt(file)}));
    // The signals and the journal of the first choice are cleared, so whatever appears below was
    // caused by a cancelled dialog.
    rig.signals.clear();
    rig.gui.mParameters.mJournal.clear();
    for (int kind = 0; kind < 3; ++kind)
    {
        if (kind == 0)
            rig.navigator->OpenFileBrowser(true);
        else if (kind == 1)
            rig.navigator->OpenMultiFileBrowser(true);
        else
            rig.navigator->OpenFolderBrowser(true);
        rig.runner.AnswerFiles({});
        EXPECT_EQ(rig.Written(), file.string()) << kind;
        EXPECT_EQ(rig.navigator->mSelectedPath, file.string()) << kind;
        EXPECT_TRUE(rig.signals.empty()) << kind;
        EXPECT_TRUE(rig.gui.mParameters.mJournal.empty()) << kind;
    }
}

TEST(FileNavigator, SeveralFilesAreJoinedWithSemicolonsAndAFolderAmongThemStopsTheChoice)
{
    NavigatorRig rig(R"(param="Path")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const fs::path a = rig.dir.Write("a.wav", "x");
    const fs::path b = rig.dir.Write("b.wav", "x");
    rig.navigator->OpenMultiFileBrowser(true);
    EXPECT_NE(rig.runner.mFileRequests.back().mRequest.mFlags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    rig.runner.AnswerFiles({FileAt(a), FileAt(b)});
    // Here a semicolon follows every path, the last one included.
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"MultiFileChanged " + a.string() + ";" + b.string() + ";",
                                                      "FileChangedVoid"}));
    // The parameter has room for one path and gets the first of the selection.
    EXPECT_EQ(rig.Written(), a.string());

    rig.signals.clear();
    rig.navigator->OpenMultiFileBrowser(true);
    // The first entry is a valid file, yet nothing is emitted: the selection is accepted as a
    // whole or not at all.
    rig.runner.AnswerFiles({FileAt(a), FileAt(rig.dir.Path())});
    EXPECT_TRUE(rig.signals.empty());

    rig.navigator->OpenFolderBrowser(true);
    EXPECT_NE(rig.runner.mFileRequests.back().mRequest.mFlags & juce::FileBrowserComponent::canSelectDirectories, 0);
    rig.runner.AnswerFiles({FileAt(rig.dir.Path())});
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"FolderChanged " + rig.dir.Path().string(), "FileChangedVoid"}));
}

TEST(FileNavigator, ALongPathIsCutAtACharacterBoundaryAndTheSignalCarriesItWhole)
{
    NavigatorRig rig(R"(param="Path")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    std::string name;
    // The character takes two bytes in UTF-8, so the name has 120 bytes. Used for two folders and
    // the file it exceeds 255 bytes in total, while each single name stays short enough for the
    // file system.
    for (int i = 0; i < 60; ++i)
        name += "\xC3\xA9";
    fs::path folder = rig.dir.Path() / name / name;
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".wav");
    {
        std::ofstream(file) << "x";
    }
    ASSERT_GT(file.string().size(), 255u);
    rig.navigator->OpenFileBrowser(true);
    rig.runner.AnswerFiles({FileAt(file)});
    const std::string written = rig.Written();
    EXPECT_LE(written.size(), 255u);
    // At most 255 bytes of text fit before the final zero. If the limit falls inside a two-byte
    // character the whole character is left out, which gives 254.
    EXPECT_GE(written.size(), 254u);
    // What was written must be an unchanged beginning of the real path.
    EXPECT_EQ(file.string().rfind(written, 0), 0u);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(written.c_str(), 300));
    ASSERT_FALSE(rig.signals.empty());
    EXPECT_EQ(rig.signals[0], "FileChanged " + file.string());
}

TEST(FileNavigator, WithoutParamNothingIsWrittenAndADeletedNavigatorIgnoresALateChoice)
{
    NavigatorRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const fs::path file = rig.dir.Write("a.wav", "x");
    rig.navigator->OpenFileBrowser(true);
    rig.runner.AnswerFiles({FileAt(file)});
    EXPECT_TRUE(rig.gui.mParameters.mJournal.empty());
    // Without a parameter the choice still emits FileChanged and FileChangedVoid.
    EXPECT_EQ(rig.signals.size(), 2u);

    rig.navigator->OpenFileBrowser(true);
    // Deletes the navigator while its dialog is open. The answer is still accepted by the runner,
    // but the late callback must neither reach the deleted object nor emit a signal.
    rig.gui.mGui.mRoot.ClearNamedChildren();
    EXPECT_TRUE(rig.runner.AnswerFiles({FileAt(file)}));
    EXPECT_EQ(rig.signals.size(), 2u);
}

TEST(FileNavigator, TheFirstExistingDefaultPathWinsAndMayNameTheProgramDataFolder)
{
    testkit::TempDir programData;
    fs::create_directories(programData.Path() / "Velmora");
    // Set before the rig is built, because the default path is resolved during the build.
    const testkit::ScopedEnv scope("ZORVEK_PROGRAMDATA", programData.Path().string());
    // The first path does not exist and is passed over; in the second the placeholder is replaced
    // by the folder from the environment variable.
    NavigatorRig rig(R"(default-path="/no/such/folder" default-path="__PROGRAM_DATA__/Velmora")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.navigator->mDefaultPath.toStdString(), (programData.Path() / "Velmora").string());

    SignalSlotEntry slot;
    ASSERT_TRUE(rig.navigator->GetSlot("UseDefaultPath", slot));
    (*slot.GetSlotCallable<void(std::int32_t)>())(1);
    // After the slot was called with 1 the dialog starts at the default path; after -1, below, it
    // starts at the last path again.
    rig.navigator->OpenFolderBrowser(true);
    EXPECT_EQ(rig.runner.mFileRequests.back().mRequest.mStart.getFullPathName(), rig.navigator->mDefaultPath);
    (*slot.GetSlotCallable<void(std::int32_t)>())(-1);
    rig.navigator->OpenFolderBrowser(true);
    EXPECT_EQ(rig.runner.mFileRequests.back().mRequest.mStart.getFullPathName(), rig.navigator->mLastPath);
}

TEST(WebBrowser, ThePlaceholderShowsLoadingOnWhiteAndLogsAMissingRuntimeFolder)
{
    testkit::TempDir programData;
    const testkit::ScopedEnv scope("ZORVEK_PROGRAMDATA", programData.Path().string());
    {
        // The capture has to be in place before the build, which is when the missing folder is
        // logged.
        testkit::LogCapture log("gui debug\n");
        testkit::gui::WidgetFromXml gui;
        ASSERT_TRUE(gui.Build(R"(<webbrowser title="web" x="0" y="0" w="100" h="50"/>)")) << gui.Error();
        auto* web = gui.Find<WebBrowser>("web");
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->GetText(), "Loading...");
        EXPECT_EQ(web->Background().GetColour().getARGB(), 0xFFFFFFFFu);
        EXPECT_TRUE(log.Contains("[WebBrowser] unable to find webview2 folder in ProgramData folder: "));
        // The folder stays empty when it is not found, and the widget is built all the same.
        EXPECT_TRUE(web->mWebViewFolder.empty());
        SignalSlotEntry entry;
        EXPECT_TRUE(web->GetSignal("newurl", entry));
        EXPECT_TRUE(web->GetSignal("newurlfinished", entry));
    }
    const fs::path runtime = programData.Path() / "Velmora/Shared/x64/webview2";
    // With the folder created, a newly built widget finds it; the lookup belongs to the build, so
    // the earlier widget is not reused.
    fs::create_directories(runtime);
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<webbrowser title="web" x="0" y="0" w="100" h="50"/>)")) << gui.Error();
    EXPECT_EQ(gui.Find<WebBrowser>("web")->mWebViewFolder, runtime.string());
}
