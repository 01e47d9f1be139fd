// The debug tool's log level section: a press sets the category's level in the running logger, unknown level
// names give error, empty texts change nothing, and the log configuration file is never written.
#include "jucevelmoralib/src/debug/LogLevelEditor.h"

#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

using JuceVelmoraLib::Debug::LogLevelEditor;
namespace gui = testkit::gui;

namespace
{
// The logger read from a "log.conf" of a temporary folder; reset afterwards.
class ConfiguredLog
{
public:
    // The written file starts the category "gui" at error and sends output to out.log in the same
    // folder, so a test reads back what the logger wrote by that path.
    ConfiguredLog()
    {
        mConf = mDir.Write("log.conf",
                           "gui error\nOutputFile " + (mDir.Path() / "out.log").string() + "\nExtendedFilename 0\n")
                    .string();
        CLog* log = CLog::GetInstance();
        // The logger is one object for the whole process, so its mutex is held while it is
        // configured again.
        std::lock_guard<std::mutex> lock(log->LoggerMutex());
        log->InitLog(mConf, "", true);
    }
    // The logger is destroyed in the destructor body, which runs before the members go, so it is
    // gone before the temporary folder that holds its output file.
    ~ConfiguredLog() { CLog::Destroy(); }
    std::string ConfText() const { return xml_tools::ReadWholeFile(mConf); }
    // The logger's output file, where its own messages go too.
    std::string OutText() const
    {
        // Text still waiting in the standard output buffer would be absent from what is read back,
        // so it is pushed out first.
        std::fflush(stdout);
        return xml_tools::ReadWholeFile(mDir.Path() / "out.log");
    }

private:
    testkit::TempDir mDir;
    std::string mConf;
};
} // namespace

TEST(LogLevelEditor, APressSetsTheLevelAndNeverWritesTheConfiguration)
{
    ConfiguredLog configured;
    const std::string before = configured.ConfText();
    LogLevelEditor editor("Log Level Editor");
    editor.setSize(500, 180);
    CLog* log = CLog::GetInstance();
    struct Case
    {
        const char* category;
        const char* level;
        const char* probe;
        // The lowest level expected to pass after the press. The loop checks that this level is
        // enabled and that the one just below is not, which pins the threshold exactly.
        int enabledFrom;
    };
    // The rows share one logger and run in order, so each starts from the level the row before
    // left. The row with an empty category follows one that put "gui" at error, so applying its
    // "debug" to "gui" would show.
    const Case cases[] = {
        {"gui", "debug", "gui", LogLevel::Debug},
        {"never-seen", "warning", "never-seen", LogLevel::Warning},
        {"gui", "verbose", "gui", LogLevel::Error}, // no such level: error
        {"gui", "info", "gui", LogLevel::Info},
        {"gui", "Debug", "gui", LogLevel::Error}, // names are case-sensitive
        {"", "debug", "gui", LogLevel::Error},    // empty texts change nothing
        {"gui", "", "gui", LogLevel::Error},
    };
    for (const Case& c : cases)
    {
        editor.GetCategoryField().SetFieldText(c.category);
        editor.GetLevelField().SetFieldText(c.level);
        // The checks come between press and release, which shows that the press alone applies the
        // level.
        gui::MouseDown(editor.GetUpdateButton(), {10.0f, 10.0f});
        EXPECT_EQ(log->IsEnabled(c.probe, c.enabledFrom), true) << c.category << " " << c.level;
        // For the debug row only the enabled side is checked; a warning row also checks that
        // Warning - 1 is off.
        if (c.enabledFrom > LogLevel::Debug)
        {
            EXPECT_FALSE(log->IsEnabled(c.probe, c.enabledFrom - 1)) << c.category << " " << c.level;
        }
        gui::MouseUp(editor.GetUpdateButton(), {10.0f, 10.0f});
    }
    // The release and presses elsewhere do nothing.
    editor.GetCategoryField().SetFieldText("gui");
    // "gui" stands at error here and the fields now ask for debug, so a release or an outside
    // press that acted would enable debug and fail the check below.
    editor.GetLevelField().SetFieldText("debug");
    editor.GetUpdateButton().SetForcedHover(true);
    gui::MouseUp(editor.GetUpdateButton(), {10.0f, 10.0f});
    // The event names the editor itself as its component, not the update button, so it must not
    // count as a press.
    editor.onMouseDown(&editor,
                       juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &editor, &editor, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE(log->IsEnabled("gui", LogLevel::Debug));
    EXPECT_EQ(configured.ConfText(), before);
    EXPECT_NE(configured.OutText().find("Log level verbose not existing."), std::string::npos);
    EXPECT_EQ(configured.OutText().find("Log level Debug not existing.") != std::string::npos, true);
}

TEST(LogLevelEditor, LayoutAndParts)
{
    LogLevelEditor editor("Log Level Editor");
    editor.setSize(500, 180);
    // The three parts are stacked in rows 40 high, starting at y 50, 90 and 130.
    editor.LayoutChildren();
    EXPECT_EQ(editor.GetCategoryField().getBounds(), juce::Rectangle<int>(50, 50, 500, 40));
    EXPECT_EQ(editor.GetLevelField().getBounds(), juce::Rectangle<int>(50, 90, 500, 40));
    EXPECT_EQ(editor.GetUpdateButton().getBounds(), juce::Rectangle<int>(150, 130, 250, 40));
    EXPECT_EQ(editor.GetUpdateButton().GetNameUtf8(), "UpdateButton");
    EXPECT_EQ(editor.GetUpdateButton().GetText(), "Update log level");
    EXPECT_TRUE(editor.GetUpdateButton().HasListener(&editor));
}
