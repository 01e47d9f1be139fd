// The sound designer's validation page over a real indexed pack: the groups a validation leaves, the panels
// stacked or side by side, folding, fixes that rebuild the page after their handler, a double click that
// loads, the help hint, the CSV export, and a long validation cancelled from the info bar.
#include "jucevelmoralib/src/SoundDesign/TabPresetValidator.h"

#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerBars.h"
#include "testkit/SoundDesignerLibrary.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
using sdtest::Good;
namespace fs = std::filesystem;

namespace
{
struct LoadingManager : sdtest::Manager
{
    void InitPresetToLoad(const PresetLoadRequest& request) override { mLoaded.push_back(request.mPath); }
    std::vector<fs::path> mLoaded;
};

// One careless preset (comment findings 0, 1 and 19, the lower-case word of its name 5) and one that cannot be
// read (error 43).
struct ValidatedPack
{
    ValidatedPack() : library(Presets(), "Zorvek", true)
    {
        std::ofstream(library.File("Acid Lines", "Broken"), std::ios::binary | std::ios::trunc)
            << "22 serialization::archive 10 0 7 garbage";
        page.mMainDisplay = [] { return std::optional<juce::Rectangle<int>>({0, 0, 1920, 1040}); };
        page.setSize(720, 900);
    }
    static std::vector<PresetData> Presets()
    {
        PresetData careless = Good("Warm one");
        careless.mId.mComment = "warm";
        return {Good("Deep and Dark"), careless, Good("Broken")};
    }
    void Validate()
    {
        ASSERT_TRUE(controller.LoadPack("Acid Lines"));
        controller.StartTask([this] { controller.ValidatePack(); }, false);
    }
    std::vector<int32_t> Codes(PresetValidatorContainer& container)
    {
        std::vector<int32_t> codes;
        for (auto& group : container.mGroups)
            codes.push_back(group->mIssues.front().mCode);
        return codes;
    }
    GroupPresetToValidate& Group(PresetValidatorContainer& container, int32_t code)
    {
        for (auto& group : container.mGroups)
            if (group->mIssues.front().mCode == code)
                return *group;
        throw std::runtime_error("no group of code " + std::to_string(code));
    }
    sdtest::BasicLibrary<LoadingManager> library;
    SoundDesignerModeController controller {&library.manager, 87};
    TabPresetValidator page {&controller, 720, 900};
};

PresetData ReadBack(const fs::path& path)
{
    PresetData preset;
    PresetData::ReadPresetFile(path, preset, PresetData::eRead_Convert);
    return preset;
}
} // namespace

TEST(SoundDesignerValidationPage, AValidationFillsOneGroupPerCodeInPanelsStackedOrSideBySide)
{
    ValidatedPack pack;
    pack.Validate();
    ASSERT_EQ(pack.Codes(pack.page.mErrorsContainer), (std::vector<int32_t> {5, 43}));
    ASSERT_EQ(pack.Codes(pack.page.mWarningsContainer), (std::vector<int32_t> {0, 1, 19}));
    GroupPresetToValidate& comment = pack.Group(pack.page.mWarningsContainer, 0);
    EXPECT_EQ(comment.mTitle.getText().toStdString(), IssueTitle(0) + " (1) ");
    EXPECT_TRUE(comment.mFixable);
    EXPECT_TRUE(comment.mFixAllButton.isVisible());
    EXPECT_EQ(comment.mFixAllButton.getButtonText(), juce::String("Fix All"));
    EXPECT_EQ(comment.getHeight(), 25 + 25) << "one row, header and margin";
    for (GroupPresetToValidate* unfixable :
         {&pack.Group(pack.page.mWarningsContainer, 19), &pack.Group(pack.page.mErrorsContainer, 43)})
    {
        EXPECT_FALSE(unfixable->mFixable);
        EXPECT_FALSE(unfixable->mFixAllButton.isVisible());
        auto* line = dynamic_cast<LinePresetToValidate*>(unfixable->mList.getComponentForRowNumber(0));
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->mFixButton.isVisible());
    }
    auto* line = dynamic_cast<LinePresetToValidate*>(comment.mList.getComponentForRowNumber(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->mFixButton.isVisible());
    EXPECT_EQ(line->mLabel.getText().toStdString(), comment.mIssues.front().mMessage);

    // 720 is under half of 1920: errors above warnings.
    EXPECT_EQ(pack.page.mErrorsBox.getBounds(), juce::Rectangle<int>(0, 0, 720, 430));
    EXPECT_EQ(pack.page.mWarningsBox.getBounds(), juce::Rectangle<int>(0, 430, 720, 430));
    EXPECT_EQ(pack.page.mWarningsViewport.getBounds(), juce::Rectangle<int>(15, 445, 705, 400));
    EXPECT_EQ(pack.page.mExportButton.getBounds(), juce::Rectangle<int>(0, 860, 720, 40));
    pack.page.setSize(1000, 900);
    EXPECT_EQ(pack.page.mErrorsBox.getBounds(), juce::Rectangle<int>(0, 0, 500, 860));
    EXPECT_EQ(pack.page.mWarningsBox.getBounds(), juce::Rectangle<int>(500, 0, 500, 860));

    // Findings in one report only fill the page.
    pack.controller.mErrors.Clear();
    pack.page.OnTaskFinished(0);
    EXPECT_FALSE(pack.page.mErrorsBox.isVisible());
    EXPECT_EQ(pack.page.mWarningsBox.getBounds(), juce::Rectangle<int>(0, 0, 1000, 860));
    // Another page's task end leaves the groups alone.
    pack.controller.mWarnings.Clear();
    pack.page.OnTaskFinished(1);
    EXPECT_EQ(pack.page.mWarningsContainer.mGroups.size(), 3u);
}

TEST(SoundDesignerValidationPage, GroupsTakeTheirHeightFromTheirRowsAndFoldToTheirHeader)
{
    ValidatedPack pack;
    for (int i = 0; i < 40; ++i)
        pack.controller.mWarnings.AddBareIssue(20, "many " + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        pack.controller.mWarnings.AddBareIssue(21, "few " + std::to_string(i));
    pack.controller.mWarnings.AddBareIssue(41, "untitled");
    pack.page.OnTaskFinished(0);
    GroupPresetToValidate& many = pack.Group(pack.page.mWarningsContainer, 20);
    GroupPresetToValidate& few = pack.Group(pack.page.mWarningsContainer, 21);
    GroupPresetToValidate& untitled = pack.Group(pack.page.mWarningsContainer, 41);
    EXPECT_EQ(many.getHeight(), 230) << "5 and half of the 450 given: the list scrolls";
    EXPECT_EQ(few.getHeight(), 100);
    EXPECT_EQ(few.mList.getBounds(), juce::Rectangle<int>(12, 20, few.getWidth() - 12, 77));
    EXPECT_EQ(untitled.mTitle.getText(), juce::String("Code 41 (1) "));
    EXPECT_EQ(few.getY(), 230);

    many.buttonClicked(&many.mFoldToggle);
    EXPECT_EQ(many.getHeight(), 20);
    EXPECT_FALSE(many.mList.isVisible());
    EXPECT_EQ(few.getY(), 20) << "the groups below move up";
    many.buttonClicked(&many.mFoldToggle);
    EXPECT_EQ(many.getHeight(), 230);
    EXPECT_EQ(few.getY(), 230);

    // One selected line on the whole page.
    auto* first = dynamic_cast<LinePresetToValidate*>(many.mList.getComponentForRowNumber(0));
    ASSERT_NE(first, nullptr);
    testkit::gui::MouseDown(first->mLabel, {5.0f, 5.0f});
    EXPECT_EQ(many.mList.getSelectedRow(), 0);
    auto* other = dynamic_cast<LinePresetToValidate*>(few.mList.getComponentForRowNumber(2));
    ASSERT_NE(other, nullptr);
    testkit::gui::MouseDown(other->mLabel, {5.0f, 5.0f});
    EXPECT_EQ(few.mList.getSelectedRow(), 2);
    EXPECT_EQ(many.mList.getNumSelectedRows(), 0);
    auto* selected = dynamic_cast<LinePresetToValidate*>(few.mList.getComponentForRowNumber(2));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->mLabel.findColour(juce::Label::textColourId), juce::Colour(0xFF000000));
}

TEST(SoundDesignerValidationPage, FixesRebuildThePageAfterTheirHandlerAndADoubleClickLoadsThePreset)
{
    ValidatedPack pack;
    pack.Validate();
    GroupPresetToValidate& capital = pack.Group(pack.page.mWarningsContainer, 0);
    auto* line = dynamic_cast<LinePresetToValidate*>(capital.mList.getComponentForRowNumber(0));
    ASSERT_NE(line, nullptr);
    const std::string path = line->mLabel.mPresetPath;

    testkit::gui::DoubleClick(line->mLabel, {5.0f, 5.0f});
    ASSERT_EQ(pack.library.manager.mLoaded.size(), 1u);
    EXPECT_EQ(pack.library.manager.mLoaded[0], fs::path(path));

    line->buttonClicked(&line->mFixButton);
    EXPECT_EQ(pack.controller.GetStatus().mText, "Fixed Warm one");
    EXPECT_EQ(pack.page.mWarningsContainer.mGroups.size(), 3u) << "nothing deleted under the handler";
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return pack.page.mWarningsContainer.mGroups.size() == 2u; }));
    EXPECT_EQ(pack.Codes(pack.page.mWarningsContainer), (std::vector<int32_t> {1, 19}));

    GroupPresetToValidate& stop = pack.Group(pack.page.mWarningsContainer, 1);
    stop.buttonClicked(&stop.mFixAllButton);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return pack.controller.GetTaskState() == Finished; }));
    pack.controller.DeliverFinishedTask();
    EXPECT_EQ(pack.controller.GetStatus().mText, "Fixed 1 Presets");
    EXPECT_EQ(pack.Codes(pack.page.mWarningsContainer), std::vector<int32_t> {19});
    EXPECT_EQ(ReadBack(pack.library.File("Acid Lines", "Warm one")).mId.mComment, "Warm.");
    testkit::gui::PumpMessagesFor(20);
}

TEST(SoundDesignerValidationPage, WithoutTheSoundDesignMarkerNothingCanBeFixed)
{
    ValidatedPack pack;
    pack.library.manager.mMarker = false;
    pack.Validate();
    GroupPresetToValidate& capital = pack.Group(pack.page.mWarningsContainer, 0);
    EXPECT_FALSE(capital.mFixable);
    EXPECT_FALSE(capital.mFixAllButton.isVisible());
}

TEST(SoundDesignerValidationPage, PointingAtFixAllShowsItsHelpOnTheInfoBarUntilThePointerLeaves)
{
    ValidatedPack pack;
    std::atomic<double> progress {0.0};
    std::atomic<int> state {Idle};
    BottomInfoBar bar(&pack.controller, &progress, &state);
    bar.ShowStatus(Success, "Selected Pack Acid Lines");
    const int32_t code = PresetValidationFixTexts().begin()->first;
    pack.controller.mErrors.AddBareIssue(code, "a finding");
    pack.page.OnTaskFinished(0);
    GroupPresetToValidate& group = pack.Group(pack.page.mErrorsContainer, code);
    group.mouseEnter(testkit::gui::MakeMouseEvent(group.mFixAllButton, {2.0f, 2.0f}));
    EXPECT_EQ(bar.mStatusLabel.getText().toStdString(), "[HELP] " + PresetValidationFixTexts().at(code));
    EXPECT_EQ(bar.mStatusColour, juce::Colour(0xFFDAA520));
    group.mouseExit(testkit::gui::MakeMouseEvent(group.mFixAllButton, {2.0f, 2.0f}));
    EXPECT_EQ(bar.mStatusLabel.getText(), juce::String("Selected Pack Acid Lines"));
    EXPECT_EQ(bar.mStatusColour, juce::Colour(0xFF008000));
}

TEST(SoundDesignerValidationPage, TheExportWritesEveryFindingWithoutCommasInTheFreeTexts)
{
    testkit::gui::ScriptedModalRunner runner;
    ValidatedPack pack;
    pack.controller.mPackName = "Acid Lines";
    PresetData preset = Good("Bass, Deep");
    preset.mId.mComment = "Dark, round and low.";
    preset.mId.mCharacteristics = {{"A category", {"A"}}, {"B category", {"B", "C"}}};
    pack.controller.mErrors.AddIssue(43, "Can't read, at all", preset);
    pack.controller.mWarnings.AddIssue(41, "odd", preset);
    const std::string row = "Bass, Deep,Velmora,Acid Lines," + InstrumentCatalog::GetName(87) + "," + preset.mId.mType +
                            ",Dark round and low.,";
    EXPECT_EQ(pack.page.ResultsCsv("Mon"),
              "Validation of bank Acid Lines on Mon\n\n"
              "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n" +
                  row + RemoveCommas(IssueTitle(43)) + ",Can't read at all, A, B, C\n\n" + row +
                  "Code 41,odd, A, B, C\n\n");

    testkit::TempDir dir;
    pack.page.buttonClicked(&pack.page.mExportButton);
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Export validation results");
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mPattern, "*.csv");
    EXPECT_NE(runner.mFileRequests[0].mRequest.mFlags & juce::FileBrowserComponent::saveMode, 0);
    const fs::path file = dir.Path() / "results.csv";
    ASSERT_TRUE(runner.AnswerFiles({juce::File(file.string())}));
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("Validation of bank Acid Lines on ", 0), 0u) << first;
    std::ostringstream rest;
    rest << in.rdbuf();
    EXPECT_NE(rest.str().find(row), std::string::npos);
    // A folder that cannot take the file: nothing written, nothing thrown.
    pack.page.buttonClicked(&pack.page.mExportButton);
    ASSERT_TRUE(runner.AnswerFiles({juce::File((dir.Path() / "missing" / "x.csv").string())}));
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST(SoundDesignerValidationPage, ALongValidationCancelledFromTheInfoBarStopsBetweenPresetsAndLosesNothing)
{
    struct Counting : SoundDesignerModeController
    {
        using SoundDesignerModeController::SoundDesignerModeController;
        void ValidateAdditionalRules(PresetValidationReport&, PresetValidationReport& warnings,
                                     PresetData& preset) override
        {
            warnings.AddBareIssue(99, preset.mId.mName);
        }
    };
    std::vector<PresetData> presets;
    for (int i = 0; i < 2000; ++i)
        presets.push_back(Good("Preset " + std::to_string(i)));
    sdtest::Library library(presets);
    Counting controller(&library.manager, 87);
    TabPresetValidator page(&controller, 720, 900);
    BottomInfoBar bar(&controller, controller.ProgressSource(), controller.TaskStateSource());
    bar.setSize(720, 36);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));

    controller.StartTask([&controller] { controller.ValidatePack(); }, true);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return controller.GetProgress() > 0.05; }, 60000));
    bar.buttonClicked(&bar.mCancelButton);
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] {
            const int state = controller.GetTaskState();
            return state == Finished || state == Idle;
        },
        20000));
    if (controller.GetTaskState() == Finished)
        bar.timerCallback();
    EXPECT_EQ(controller.GetTaskState(), Idle);
    EXPECT_EQ(controller.GetStatus().mText, "Validation cancelled");
    const size_t validated = controller.mWarnings.Issues().at(99).size();
    EXPECT_GT(validated, 0u);
    EXPECT_LT(validated, 2000u) << "stopped between presets";
    ASSERT_EQ(page.mWarningsContainer.mGroups.size(), 1u) << "the page shows what was found";
    EXPECT_EQ(page.mWarningsContainer.mGroups[0]->mIssues.size(), validated);

    // Every file and row is still there, and the next task runs.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(library.dir.Path() / "Zorvek/Factory/Acid Lines"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2000u);
    EXPECT_EQ(controller.GetPackPresets().size(), 2000u);
    std::atomic<bool> ran {false};
    controller.StartTask([&ran] { ran = true; }, true);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return controller.GetTaskState() == Idle; }));
    EXPECT_TRUE(ran.load());
}
