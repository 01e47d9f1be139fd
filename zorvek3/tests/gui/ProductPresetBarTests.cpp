// The preset bar in the product's header over the real controller and its preset database: the toolbar shows
// the loaded preset's name, steps through the browser's list, opens the save popup, the tutorials, the about box
// and the developer windows from its menu, saves presets, and paints in the panel's colours at both scales.
#include "ProductEditorRig.h"

#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"
#include "jucevelmoralib/src/debug/DebugWindow.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using JuceVelmoraLib::BrowserToolbarPreset;
using testkit::gui::ScriptedModalRunner;

namespace
{
class ProductPresetBar : public producttest::ProductEditorTest
{
protected:
    BrowserToolbarPreset* Toolbar()
    {
        if (OpenEditor() == nullptr)
            return nullptr;
        auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(mBuilder->FindComponent("ToolbarPreset"));
        EXPECT_NE(toolbar, nullptr) << mBuilder->GetLastError();
        return toolbar;
    }
    std::string CurrentName() const { return mPresets->GetCurrentPreset().mId.mName; }
    // Pressed and released at its centre with the pointer over it, as the mouse does.
    static void Press(JuceVelmoraLib::DeclarativeUI::SmartComponent& button)
    {
        button.SetForcedHover(true);
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
        button.SetForcedHover(false);
    }
    // The settings menu the button opened, flattened.
    static std::vector<ScriptedModalRunner::MenuItem> SettingsMenu(BrowserToolbarPreset& toolbar,
                                                                   const ScriptedModalRunner& runner)
    {
        const size_t before = runner.mMenus.size();
        Press(*toolbar.GetSettingsButton());
        if (runner.mMenus.size() != before + 1)
            return {};
        return ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    }
    static int IdOf(const std::vector<ScriptedModalRunner::MenuItem>& items, const std::string& text)
    {
        for (const auto& item : items)
            if (item.mText == text && item.mEnabled)
                return item.mId;
        return 0;
    }
};

// The developer modes' marker files in a program-data folder of the test's own while it lives.
class DeveloperModes
{
public:
    explicit DeveloperModes(const std::vector<std::string>& modes)
    {
        if (const char* previous = std::getenv("ZORVEK_PROGRAMDATA"))
            mPrevious = previous;
        fs::create_directories(mFolder.Path() / "Velmora");
        for (const std::string& mode : modes)
            std::ofstream(mFolder.Path() / "Velmora" / (mode + "mode.txt")) << "1";
        ::setenv("ZORVEK_PROGRAMDATA", mFolder.Path().c_str(), 1);
    }
    ~DeveloperModes()
    {
        if (mPrevious)
            ::setenv("ZORVEK_PROGRAMDATA", mPrevious->c_str(), 1);
        else
            ::unsetenv("ZORVEK_PROGRAMDATA");
    }
    DeveloperModes(const DeveloperModes&) = delete;
    DeveloperModes& operator=(const DeveloperModes&) = delete;

private:
    testkit::TempDir mFolder;
    std::optional<std::string> mPrevious;
};

template <class Window>
Window* OpenWindowOfClass()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<Window*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (window->isVisible())
                return window;
    return nullptr;
}
} // namespace

TEST_F(ProductPresetBar, TheBarShowsTheLoadedPresetsNameAndStepsThroughTheList)
{
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(toolbar->IsMandatoryButtonsDefined());
    auto* name = toolbar->GetPresetNameButton();
    EXPECT_EQ(name->GetText(), CurrentName() + mPresets->GetModifiedIndicator());
    auto* next = toolbar->FindChild(BrowserToolbarPreset::kNextButton, true);
    auto* previous = toolbar->FindChild(BrowserToolbarPreset::kPreviousButton, true);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);

    // Each step shows the stepped preset at once and loads it when the delay ends (its timer called here).
    std::vector<std::string> loaded;
    for (JuceVelmoraLib::DeclarativeUI::SmartComponent* button : {next, next, previous})
    {
        Press(*button);
        const std::string stepped = mBrowserController->GetModel().GetCurrentPreset().mName;
        ASSERT_FALSE(toolbar->GetPendingPresetPath().empty());
        EXPECT_EQ(name->GetText(), stepped);
        toolbar->LoadPendingPreset();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return CurrentName() == stepped; })) << stepped;
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return name->GetText() == stepped; })) << name->GetText();
        loaded.push_back(stepped);
    }
    EXPECT_NE(loaded[0], loaded[1]) << "next moved on";
    EXPECT_EQ(loaded[2], loaded[0]) << "previous came back";
    EXPECT_EQ(producttest::FactoryPresetNames(Product()).count(loaded[1]), 1u) << loaded[1];
}

// Ctrl+Alt+S loads the first preset of the browser's list, with Shift the second.
TEST_F(ProductPresetBar, CtrlAltSLoadsTheFirstListedPresetAndWithShiftTheSecond)
{
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    const auto rows = mBrowserController->GetModel().GetResultList();
    ASSERT_GE(rows.size(), 2u);
    const juce::ModifierKeys ctrlAlt(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    const juce::ModifierKeys withShift = ctrlAlt.withFlags(juce::ModifierKeys::shiftModifier);
    ASSERT_NE(CurrentName(), rows[1].mId.mName);
    for (const auto& [modifiers, row] : {std::pair {withShift, 1}, std::pair {ctrlAlt, 0}})
    {
        const std::string expected = rows[static_cast<size_t>(row)].mId.mName;
        EXPECT_TRUE(EditorView()->keyPressed(testkit::gui::MakeKey('S', modifiers)));
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return CurrentName() == expected; }))
            << "row " << row << ": " << CurrentName();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return toolbar->GetPresetNameButton()->GetText() == expected; }))
            << toolbar->GetPresetNameButton()->GetText();
    }
}

TEST_F(ProductPresetBar, TheMenuOpensTheSavePopupTheTutorialsTheAboutBoxAndZooms)
{
    ScriptedModalRunner runner;
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);

    // "Save Preset As..." opens the save popup over the panel with the current preset's name.
    auto items = SettingsMenu(*toolbar, runner);
    const int saveAs = IdOf(items, "Save Preset As...");
    ASSERT_NE(saveAs, 0);
    JuceVelmoraLib::PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    runner.AnswerMenu(saveAs);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->getParentComponent(), mBuilder->FindComponent("View Component")) << "not clipped by the bar";
    EXPECT_FALSE(toolbar->GetSettingsButton()->GetToggleState());
    popup->Hide();

    // "Tutorials" opens the list the header's button opens; "About" the about box.
    juce::Component* tutorials = mBuilder->FindComponent("TutorialsPage");
    juce::Component* about = mBuilder->FindComponent("AboutPanel");
    ASSERT_NE(tutorials, nullptr);
    ASSERT_NE(about, nullptr);
    items = SettingsMenu(*toolbar, runner);
    ASSERT_NE(IdOf(items, "Tutorials"), 0);
    runner.AnswerMenu(IdOf(items, "Tutorials"));
    EXPECT_TRUE(tutorials->isVisible());
    items = SettingsMenu(*toolbar, runner);
    ASSERT_NE(IdOf(items, "About"), 0);
    runner.AnswerMenu(IdOf(items, "About"));
    EXPECT_TRUE(about->isVisible());

    // "Zoom Out" steps the editor down to the next smaller size and "Zoom In" back. The size is a preference
    // the next editors of the process open at, so it is set back however the test ends.
    const std::string size = mBuilder->GetContext().mCurrentResolution;
    const Velmora::ScopeExit restoreSize([&] { mBuilder->SetResolution(size); });
    for (const char* entry : {"Zoom Out", "Zoom In"})
    {
        items = SettingsMenu(*toolbar, runner);
        ASSERT_NE(IdOf(items, entry), 0) << entry;
        runner.AnswerMenu(IdOf(items, entry));
        EXPECT_EQ(mBuilder->GetContext().mCurrentResolution != size, std::string(entry) == "Zoom Out") << entry;
    }

    // The library button opens the browser page.
    juce::Component* page = mBuilder->FindComponent("BrowserPage");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isVisible());
    Press(*toolbar->FindChild(BrowserToolbarPreset::kLibraryButton, true));
    EXPECT_TRUE(page->isVisible());
}

// "New Preset" loads the factory bank's template: the sound goes back to every default, under the name "Default".
TEST_F(ProductPresetBar, NewPresetStartsFromTheDefaultSound)
{
    ScriptedModalRunner runner;
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    const WrapperLib::ParamId cutoff = mController->IdOf("FilterEnv303_Cutoff");
    ASSERT_NE(cutoff, WrapperLib::kNoParamId);
    std::optional<double> initial;
    for (Steinberg::int32 i = 0; i < mController->getParameterCount() && !initial; ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        if (mController->getParameterInfo(i, info) == Steinberg::kResultOk && info.id == cutoff)
            initial = info.defaultNormalizedValue;
    }
    ASSERT_TRUE(initial);
    mController->setParamNormalized(cutoff, *initial > 0.5 ? 0.125 : 0.875);

    const auto items = SettingsMenu(*toolbar, runner);
    ASSERT_NE(IdOf(items, "New Preset"), 0);
    runner.AnswerMenu(IdOf(items, "New Preset"));
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return CurrentName() == "Default"; })) << CurrentName();
    EXPECT_TRUE(mPresets->GetCurrentPreset().mId.mIsFactory);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] {
        return std::abs(mController->getParamNormalized(cutoff) - *initial) < 1e-6;
    })) << mController->getParamNormalized(cutoff)
        << " for " << *initial;
}

TEST_F(ProductPresetBar, TheHostsAboutRequestShowsTheAboutBoxOnlyWhenNotJustChecking)
{
    ASSERT_NE(Toolbar(), nullptr);
    juce::Component* about = mBuilder->FindComponent("AboutPanel");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(mController->openAboutBox(true), Steinberg::kResultOk);
    EXPECT_FALSE(about->isVisible()) << "only checking";
    EXPECT_EQ(mController->openAboutBox(false), Steinberg::kResultOk);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(ProductPresetBar, TheDeveloperWindowsOpenFromTheMenuInTheirModes)
{
    ScriptedModalRunner runner;
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(IdOf(SettingsMenu(*toolbar, runner), "Open Debug Window "), 0) << "offered without its mode";
    runner.AnswerMenu(0);

    DeveloperModes modes({"tutoeditor", "debug"});
    mPresets->SetSoundDesignMode(1);
    for (const char* entry : {"Open Tuto Editor Window ", "Open Sound Design Window ", "Open Debug Window "})
    {
        const int id = IdOf(SettingsMenu(*toolbar, runner), entry);
        ASSERT_NE(id, 0) << entry;
        runner.AnswerMenu(id);
    }
    mPresets->SetSoundDesignMode(0);
    ASSERT_NE(toolbar->GetTutoEditorOpener(), nullptr);
    EXPECT_NE(toolbar->GetTutoEditorOpener()->GetWindow(), nullptr);
    ASSERT_NE(toolbar->GetSoundDesignerWindow(), nullptr);
    EXPECT_TRUE(toolbar->GetSoundDesignerWindow()->isVisible());
    EXPECT_NE(OpenWindowOfClass<JuceVelmoraLib::Debug::DebugWindow>(), nullptr);
    mBuilder->CloseDebugToolWindow();
}

// Painted without a display at 100 % and 200 %: the bar's well, the amber library button, the preset's name in
// cream on its field and the like button's heart glyph.
TEST_F(ProductPresetBar, TheBarPaintsInThePanelsColoursAtBothScales)
{
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    using testkit::gui::NearlyEqual;
    using testkit::gui::PixelAt;
    juce::Component* name = toolbar->GetPresetNameButton();
    juce::Component* like = toolbar->GetFavoriteButton();
    juce::Component* library = toolbar->FindChild(BrowserToolbarPreset::kLibraryButton, true);
    ASSERT_NE(library, nullptr);
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*toolbar, scale);
        EXPECT_TRUE(NearlyEqual(PixelAt(image, 3.0f, 18.0f, scale), juce::Colour(0xFF1A1C20u))) << scale;
        const auto at = [&](juce::Component* child, float x, float y) {
            return PixelAt(image, static_cast<float>(child->getX()) + x, static_cast<float>(child->getY()) + y, scale);
        };
        EXPECT_TRUE(NearlyEqual(at(library, 3.0f, 12.0f), juce::Colour(0xFFF0A040u))) << scale;
        EXPECT_TRUE(NearlyEqual(at(name, 3.0f, 12.0f), juce::Colour(0xFF2E3238u))) << scale;
        // Text pixels: some of the field's middle row and of the like button are much brighter than their ground.
        const auto brightest = [&](juce::Component* child) {
            float best = 0.0f;
            for (float x = 1.0f; x < static_cast<float>(child->getWidth()) - 1.0f; x += 0.5f)
                for (float y = 6.0f; y < static_cast<float>(child->getHeight()) - 6.0f; y += 0.5f)
                    best = std::max(best, at(child, x, y).getPerceivedBrightness());
            return best;
        };
        EXPECT_GT(brightest(name), 0.6f) << "the preset's name is drawn at " << scale;
        EXPECT_GT(brightest(like), 0.45f) << "the heart is drawn at " << scale;
    }
}

// The heart follows the preset loaded: filled for a liked one, hollow for the next one (not liked), filled again
// when the arrows come back; and it shows what the library holds when the loaded identity tells an older
// answer (a project's state saved before the like).
TEST_F(ProductPresetBar, TheHeartFollowsTheLoadedPreset)
{
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    JuceVelmoraLib::Button* like = toolbar->GetFavoriteButton();
    ASSERT_NE(like, nullptr);
    auto* next = toolbar->FindChild(BrowserToolbarPreset::kNextButton, true);
    auto* previous = toolbar->FindChild(BrowserToolbarPreset::kPreviousButton, true);
    ASSERT_TRUE(next != nullptr && previous != nullptr);
    const auto step = [&](JuceVelmoraLib::DeclarativeUI::SmartComponent& arrow) {
        const std::string before = CurrentName();
        Press(arrow);
        toolbar->LoadPendingPreset();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return CurrentName() != before; })) << before;
    };
    const std::string liked = CurrentName();
    ASSERT_FALSE(like->GetToggleState());
    Press(*like);
    ASSERT_TRUE(like->GetToggleState());
    ASSERT_TRUE(mPresets->GetCurrentPreset().mId.mFavorite);
    step(*next);
    EXPECT_FALSE(like->GetToggleState()) << CurrentName() << " is not liked";
    step(*previous);
    ASSERT_EQ(CurrentName(), liked);
    EXPECT_TRUE(like->GetToggleState()) << liked << " is liked";

    mPresets->SetCurrentPresetFavorite(false);
    mPresets->NotifyPresetLoaded();
    EXPECT_TRUE(like->GetToggleState());
    EXPECT_TRUE(mPresets->GetCurrentPreset().mId.mFavorite);
    // Unliked again, for the next tests' library.
    Press(*like);
    EXPECT_FALSE(like->GetToggleState());
}

// A factory preset is kept through the save popup as a user preset; the menu's "Save Preset" then writes the
// user preset in place with the values edited since.
TEST_F(ProductPresetBar, SavePresetKeepsAFactoryPresetAsAUserOneAndThenSavesItInPlace)
{
    ScriptedModalRunner runner;
    BrowserToolbarPreset* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    JuceVelmoraLib::PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(mPresets->GetCurrentPreset().mId.mIsFactory) << CurrentName();
    auto items = SettingsMenu(*toolbar, runner);
    EXPECT_EQ(IdOf(items, "Save Preset"), 0) << "a factory preset is not saved in place";
    runner.AnswerMenu(IdOf(items, "Save Preset As..."));
    ASSERT_TRUE(popup->isVisible());
    popup->GetNameEditor()->SetTextBoxText("Bar Test Line");
    popup->GetPackSelector()->SetText("Bar Tests");
    Press(*popup->GetOkButton());
    // The product folder is shared by the process's tests: the saved bank goes at the end.
    const fs::path bank = producttest::PresetRoot() / "Zorvek" / "User" / "Bar Tests";
    const Velmora::ScopeExit removeBank([&] {
        std::error_code error;
        fs::remove_all(bank, error);
    });
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return CurrentName() == "Bar Test Line"; })) << CurrentName();
    EXPECT_FALSE(mPresets->GetCurrentPreset().mId.mIsFactory);
    const fs::path file = bank / "Bar Test Line";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(toolbar->GetPresetNameButton()->GetText().rfind("Bar Test Line", 0), 0u);

    const WrapperLib::ParamId cutoff = mController->IdOf("FilterEnv303_Cutoff");
    ASSERT_NE(cutoff, WrapperLib::kNoParamId);
    mController->setParamNormalized(cutoff, 0.125);
    items = SettingsMenu(*toolbar, runner);
    ASSERT_NE(IdOf(items, "Save Preset"), 0);
    runner.AnswerMenu(IdOf(items, "Save Preset"));
    EXPECT_FALSE(popup->isVisible()) << "a user preset is saved without the popup";
    JuceVelmoraLib::PresetData written;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(file.string(), written, 0));
    bool found = false;
    for (const auto& [parameter, value] : written.mParamValues)
        if (parameter == "FilterEnv303_Cutoff")
        {
            found = true;
            EXPECT_NEAR(value, 0.125, 1e-4);
        }
    EXPECT_TRUE(found);
}
