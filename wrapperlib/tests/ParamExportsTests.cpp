// The parameter-name and NKS outline exports: their texts and menu, where they may be written, a link at the
// target left alone, and the controller's two entry points over the fixture description.
#include "ControllerTestHost.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"
#include "wrapperlib/src/VST3/ParamExports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace WrapperLib;
namespace fs = std::filesystem;

namespace
{
// The type goes into mVstFlags, which is how the names export tells a controller helper from a
// normal parameter.
ParamDescriptor Named(const std::string& name, const std::string& display, uint32_t type = 0)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = display;
    d.mVstFlags = type;
    return d;
}

// A file that can't be opened yields an empty string, so a missing export shows up as a failed
// comparison.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "name" for an item, "name>" followed by its items for a sub-menu, each line indented by depth.
void Walk(const juce::PopupMenu& menu, std::string& out, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        // The iterator stays on one level by default; the recursion below does the descending,
        // which is how the depth for the indent is known.
        const juce::PopupMenu::Item& item = it.getItem();
        out += std::string(static_cast<size_t>(depth * 2), ' ') + item.text.toStdString();
        if (item.subMenu != nullptr)
        {
            out += ">\n";
            Walk(*item.subMenu, out, depth + 1);
        }
        else
            out += " " + std::to_string(item.itemID) + "\n";
    }
}

// Points XDG_DESKTOP_DIR at a temporary folder for as long as the object lives, so exports to the
// desktop land there and not on the user's real one.
class DesktopFolder
{
public:
    DesktopFolder()
    {
        const char* old = std::getenv("XDG_DESKTOP_DIR");
        // The value is copied before setenv, because the pointer from getenv may not outlive the
        // change. An unset variable is kept apart from an empty one, so that the destructor can
        // unset it again.
        mOld = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DESKTOP_DIR", mDir.Path().c_str(), 1);
    }
    // The body runs before mDir is destroyed, so the variable is restored before its temporary
    // folder object goes away.
    ~DesktopFolder()
    {
        if (mOld)
            ::setenv("XDG_DESKTOP_DIR", mOld->c_str(), 1);
        else
            ::unsetenv("XDG_DESKTOP_DIR");
    }
    fs::path Path() const { return mDir.Path(); }

private:
    testkit::TempDir mDir;
    std::optional<std::string> mOld;
};

// Takes the place of the modal GUI: menus are kept for inspection instead of being shown, and the
// other requests are dropped without calling back.
class RecordingRunner : public JuceVelmoraLib::DeclarativeUI::IModalRunner
{
public:
    void ShowMessageBox(const juce::MessageBoxOptions&, std::function<void(int)>) override {}
    void ShowMenu(juce::PopupMenu menu, const juce::PopupMenu::Options&, std::function<void(int)> onResult) override
    {
        mMenus.push_back(std::move(menu));
        // Answers before ShowMenu returns, with result 1 whatever the menu holds, even if it is
        // empty.
        onResult(1);
    }
    void ShowDialog(juce::Component&, std::function<void(int)>) override {}
    void ChooseFiles(const JuceVelmoraLib::DeclarativeUI::FileChooserRequest&,
                     std::function<void(const std::vector<juce::File>&)>) override
    {
    }
    std::vector<juce::PopupMenu> mMenus;
};
} // namespace

TEST(ParamExports, TheNamesFileListsEveryParameterButTheControllerHelpersAsWritten)
{
    // "MIDI CC 1" is left out because of its type, not its name: it alone carries
    // kMidiCcHelperType.
    const std::string text = ParamExports::FormatParamNames(
        {Named("Cutoff", "Cut \"off\""), Named("MIDI CC 1", "CC", NksPages::kMidiCcHelperType), Named("Mode", "Mode")},
        {Named("Blob", "Blob")});
    EXPECT_EQ(text, "<rootnode>\n<vst>\n"
                    "<param name=\"Cutoff\" display_name=\"Cut \"off\"\"/>\n"
                    "<param name=\"Mode\" display_name=\"Mode\"/>\n"
                    "</vst>\n<internal>\n"
                    "<param name=\"Blob\" display_name=\"Blob\"/>\n"
                    "</internal>\n</rootnode>\n\n");
}

TEST(ParamExports, TheOutlineNumbersItemsAcrossSectionsAndNestsOnlySectionsOfSeveralPages)
{
    // The negative id shows that ids are printed as unsigned 32-bit numbers: 4294967296 - 2 =
    // 4294967294.
    const std::vector<nks::PerformanceEntry> performance {{3, "Cutoff"}, {4, "Reso"}, {-2, "Odd"}};
    // "Master" has one page, so its items hang directly below it in the menu, while the two pages
    // of "Filter" become sub-menus. The text names the page in both cases.
    const std::vector<nks::Section> sections {
        {"Master", {{"Main", {{3, "Cutoff"}, {7, "Drive"}}}}},
        {"Filter", {{"Env", {{8, "Decay"}}}, {"Mod", {{9, "Amount"}}}}},
    };
    juce::PopupMenu menu;
    const std::string text = ParamExports::FormatNks2(performance, sections, menu);
    EXPECT_EQ(text, "# PERFORMANCE\n--- 3 Cutoff\n--- 4 Reso\n--- 4294967294 Odd\n"
                    "# GROUPS\n# Master\n=== Main\n----- 3 Cutoff\n----- 7 Drive\n"
                    "# Filter\n=== Env\n----- 8 Decay\n=== Mod\n----- 9 Amount\n");
    std::string walked;
    Walk(menu, walked);
    // Item ids run on from 1 through 7 across the sections. Cutoff appears twice and has two of
    // them, 1 and 4, though both entries stand for parameter 3.
    EXPECT_EQ(walked, "Performance>\n  Cutoff 1\n  Reso 2\n  Odd 3\n"
                      "Master>\n  Cutoff 4\n  Drive 5\n"
                      "Filter>\n  Env>\n    Decay 6\n  Mod>\n    Amount 7\n");
}

TEST(ParamExports, OnlyAbsolutePathsWithoutParentStepsAreTakenAndALinkAtTheTargetIsLeftAlone)
{
    // Must exist before the cases are built, since an empty path resolves to the desktop folder
    // plus the default file name.
    DesktopFolder desktop;
    // nullopt marks a refusal. "/tmp/a/.." is refused although it would lead no higher than /tmp:
    // the parent step itself is what counts.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        {"", desktop.Path().string() + "/x.txt"}, {"/tmp/out.xml", "/tmp/out.xml"}, {"out.xml", std::nullopt},
        {"/tmp/../etc/passwd", std::nullopt},     {"/tmp/a/..", std::nullopt},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(ParamExports::ResolveExportPath(given, "x.txt"), expected) << given;

    const fs::path victim = desktop.Path() / "victim.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is tried.
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, desktop.Path() / "link.txt");
    EXPECT_FALSE(ParamExports::WriteExportFile((desktop.Path() / "link.txt").string(), "new"));
    EXPECT_EQ(ReadAll(victim), "keep");
    // A plain name in the same folder works, which shows that the link caused the refusal and not
    // the folder.
    EXPECT_TRUE(ParamExports::WriteExportFile((desktop.Path() / "plain.txt").string(), "new"));
    EXPECT_EQ(ReadAll(desktop.Path() / "plain.txt"), "new");
}

class ControllerExportsTest : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before Initialize is called. mDesktop is a member, so
        // the desktop variable is already redirected by then.
        ControllerFixture::SetUp();
        Initialize();
    }
    // Where the outline of the slot's instrument is written.
    fs::path Nks2File() const
    {
        return mDesktop.Path() /
               (JuceVelmoraLib::InstrumentCatalog::GetName(static_cast<uint32_t>(mController->GetSlotInstrumentId(0))) +
                "_NKS2.txt");
    }
    DesktopFolder mDesktop;
};

TEST_F(ControllerExportsTest, TheNamesOfTheSlotsInstrumentGoToTheDesktopOrAGivenAbsolutePath)
{
    // This export builds its file name from the resource name, whereas the outline in Nks2File
    // uses GetName.
    const std::string stem = JuceVelmoraLib::InstrumentCatalog::GetResourceName(
        static_cast<uint32_t>(mController->GetSlotInstrumentId(0)));
    ASSERT_TRUE(mController->GetNks().ExportParamNames({}, 0));
    const std::string text = ReadAll(mDesktop.Path() / (stem + "_ParamNames.xml"));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<rootnode>\n<vst>\n<param name=\"Cutoff\" display_name=\"", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("<internal>\n<param name=\"PresetLoading\""), std::string::npos);
    EXPECT_EQ(text.find("MIDI_CC"), std::string::npos) << "controller helpers are left out";

    EXPECT_TRUE(mController->GetNks().ExportParamNames((mDesktop.Path() / "given.xml").string(), 0));
    // The target changes where the text goes, not what it says.
    EXPECT_EQ(ReadAll(mDesktop.Path() / "given.xml"), text);
    // Slot 3 and a relative path are both refused by returning false.
    EXPECT_FALSE(mController->GetNks().ExportParamNames({}, 3));
    EXPECT_FALSE(mController->GetNks().ExportParamNames("relative.xml", 0));

    // A link planted at the export's name is not followed.
    const fs::path victim = mDesktop.Path() / "victim.txt";
    std::ofstream(victim) << "keep";
    // The first export left a regular file under this name, and create_symlink fails when the name
    // is taken.
    fs::remove(mDesktop.Path() / (stem + "_ParamNames.xml"));
    fs::create_symlink(victim, mDesktop.Path() / (stem + "_ParamNames.xml"));
    EXPECT_FALSE(mController->GetNks().ExportParamNames({}, 0));
    EXPECT_EQ(ReadAll(victim), "keep");
}

TEST_F(ControllerExportsTest, TheOutlineIsWrittenAndShownAndAnUnwritableTargetShowsAnEmptyMenu)
{
    RecordingRunner runner;
    JuceVelmoraLib::DeclarativeUI::GuiServices services;
    services.mModalRunner = &runner;
    // From here to the end of the test the controller's menus reach the recording runner. The
    // scope is declared last, so it is destroyed before the services and the runner it relies on.
    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices scope(services);
    const fs::path file = Nks2File();
    // Goes in through the base class; the second half of the test calls the Nks object directly,
    // so both entry points are covered.
    static_cast<WrapperLib::BaseController&>(*mController).ExportNKS2Text();
    const std::string text = ReadAll(file);
    // Nothing stands between the two headings, so the performance list is empty here. Its sub-menu
    // still appears below, and the ids start at 1 in Master.
    EXPECT_EQ(text.rfind("# PERFORMANCE\n# GROUPS\n# Master\n=== Main\n----- ", 0), 0u) << text.substr(0, 80);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    std::string walked;
    Walk(runner.mMenus[0], walked);
    EXPECT_EQ(walked.rfind("Performance>\nMaster>\n  Cutoff 1\n", 0), 0u) << walked.substr(0, 80);

    fs::remove(file);
    // A directory under the file's name makes opening it for writing fail.
    fs::create_directory(file);
    mController->GetNks().ExportNks2Text();
    // The menu is still shown after the failed write, but it has no items.
    ASSERT_EQ(runner.mMenus.size(), 2u);
    EXPECT_EQ(runner.mMenus[1].getNumItems(), 0);
}

// The developer menu's "NKS2 Viewer " asks the preset manager, which has the controller export.
TEST_F(ControllerExportsTest, ThePresetManagersNksExportWritesAndShowsTheOutline)
{
    RecordingRunner runner;
    JuceVelmoraLib::DeclarativeUI::GuiServices services;
    services.mModalRunner = &runner;
    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices scope(services);
    const fs::path file = Nks2File();
    // Clears the target, which is no error when it is absent, so a file found afterwards must come
    // from this export.
    fs::remove(file);
    // The controller's preset manager is reached through another interface; the assertion below
    // stops the test if the cast does not succeed.
    auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(presets, nullptr);
    presets->ExportNks();
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(runner.mMenus.size(), 1u);
}
