// The product's editor over the real controller, its own resources and its engine: a note drawn on the step
// roll sets the sequencer's step parameters as the host and the engine read them, the roll hides its notes
// while the engine plays the arpeggiator, the pattern is saved as a sequence preset under the presets root and
// browsed, previewed, reverted and loaded back, every parameter-bound tab group of the GUI has a parameter
// with one item per page, and the effect slots' pages show and edit their effects.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "zorvek3/src/controller/Zorvek3Controller.h"
#include "zorvek3/src/controller/widgets/Zorvek3PianoRoll.h"
#include "zorvek3/src/controller/widgets/Zorvek3SequenceExporter.h"

#include "kxcommon/src/gui/effects/ReverbScreen.h"
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"
#include "kxcommon/tests/gui/ScreenGeometryCases.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/widgets/windows/AboutPanel.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Tutorials/TutoListComponent.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"
#include "jucevelmoralib/src/widgets/files/MiniFileBrowser.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "zorvek3/src/controller/widgets/RevertibleMiniPresetManager.h"
#include "generated/ProductInfo.h"
#include "testkit/LogCapture.h"
#include "testkit/SignalAnalysis.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using WrapperLib::ParamId;
namespace fs = std::filesystem;

namespace
{
class ProductStepRoll : public producttest::ProductControllerTest, protected producttest::HostBlocks
{
protected:
    void Render(int blocks) { RenderBlocks(*mController, mHandler.mEdits, blocks); }
    void HostSets(ParamId id, double value)
    {
        mController->setParamNormalized(id, value);
        mChanges.Add(id, 0, value);
    }
    Zorvek3::Zorvek3PianoRoll* OpenRoll()
    {
        if (OpenEditor() == nullptr)
            return nullptr;
        // The host shows the editor: the values the engine reports for the GUI alone are read back too.
        mController->SetGuiVisible(true);
        auto* roll = dynamic_cast<Zorvek3::Zorvek3PianoRoll*>(mBuilder->FindComponent("StepRoll"));
        EXPECT_NE(roll, nullptr) << mBuilder->GetLastError();
        return roll;
    }
    void DrawNote(Zorvek3::Zorvek3PianoRoll& roll, int step, int semitones)
    {
        const float column = static_cast<float>(roll.getWidth()) / 16.0f;
        const float row = static_cast<float>(roll.getHeight()) / 12.0f;
        const juce::Point<float> at {column * (static_cast<float>(step) + 0.5f),
                                     row * (static_cast<float>(11 - semitones) + 0.5f)};
        testkit::gui::MouseMove(roll, at);
        testkit::gui::Click(roll, at);
    }
    // The engine's own value of the parameter, read with the slot held for the control side.
    float EngineValue(ParamId id)
    {
        WrapperLib::PlugInsManager* manager = mController->GetPlugInsManager();
        float value = -1.0f;
        manager->LockSlotForControl(true, 0);
        manager->GetSlotHandler(0)->GetParameterValue(
            mController->GetParamManager().GetParamDescriptor(id).mEngineParamIndex, &value);
        manager->LockSlotForControl(false, 0);
        return value;
    }
    double LastEdit(ParamId id) const
    {
        for (auto it = mHandler.mEdits.rbegin(); it != mHandler.mEdits.rend(); ++it)
            if (it->id == id)
                return it->value;
        return -1.0;
    }
};
} // namespace

TEST_F(ProductStepRoll, ANoteDrawnOnTheRollSetsTheStepAsTheHostAndTheEngineReadIt)
{
    Render(4);
    Zorvek3::Zorvek3PianoRoll* roll = OpenRoll();
    ASSERT_NE(roll, nullptr);
    ASSERT_GT(roll->getWidth(), 0);
    const ParamId pitch = mController->IdOf("Sequencer_ArpSeq_Pitch3");
    const ParamId state = mController->IdOf("Sequencer_ArpSeq_State3");
    ASSERT_NE(pitch, WrapperLib::kNoParamId);
    ASSERT_NE(state, WrapperLib::kNoParamId);
    // Step 3 off first, so that drawing its note switches it on.
    HostSets(state, 0.0);
    Render(2);

    // Row 4 from the top is 7 semitones above the key.
    DrawNote(*roll, 2, 7);
    EXPECT_NEAR(mController->getParamNormalized(state), 1.0, 1e-6);
    EXPECT_NEAR(LastEdit(state), 1.0, 1e-6);
    const double written = mController->getParamNormalized(pitch);
    EXPECT_NEAR(LastEdit(pitch), written, 1e-6);
    Render(2);
    // The engine reads a twelve-step value as floor(12 x value).
    EXPECT_EQ(static_cast<int>(std::floor(EngineValue(pitch) * 12.0f)), 7) << "normalised " << written;
    EXPECT_FLOAT_EQ(EngineValue(state), 1.0f);
    // The roll reads back what it wrote.
    EXPECT_GT(roll->GetStateGrid().Get(4, 2), 0.0f);
}

namespace
{
// A key held for the blocks given (43 blocks of 512 are half a second, 172 a bar of the pattern at its tempo), the
// left channel of those blocks rendered into one signal; the release then dies away before the next key.
std::vector<float> PlayNote(const std::function<void(int)>& render, ctltest::FixedEventList& events,
                            const std::vector<float>& block, int heldBlocks)
{
    std::vector<float> out;
    events.AddNote(true, 45, 0.8f, 0);
    for (int b = 0; b < heldBlocks; ++b)
    {
        render(1);
        events.Clear();
        out.insert(out.end(), block.begin(), block.end());
    }
    events.AddNote(false, 45, 0.0f, 0);
    render(1);
    events.Clear();
    render(40);
    return out;
}
} // namespace

TEST_F(ProductStepRoll, DraggingTheCutoffKnobUpEditsTheHostsParameterAndBrightensTheSound)
{
    Render(4);
    ASSERT_NE(OpenRoll(), nullptr);
    const ParamId cutoff = mController->IdOf("FilterEnv303_Cutoff");
    const ParamId sequencer = mController->IdOf("Sequencer_OnOff");
    ASSERT_NE(cutoff, WrapperLib::kNoParamId);
    ASSERT_NE(sequencer, WrapperLib::kNoParamId);
    HostSets(sequencer, 0.0);
    HostSets(cutoff, 0.15);
    Render(4);
    auto* knob = mBuilder->FindComponent("Cutoff");
    ASSERT_NE(knob, nullptr);

    const auto render = [this](int blocks) { Render(blocks); };
    const std::vector<float> dark = PlayNote(render, mEvents, mOut[0], 43);
    const juce::Point<float> centre = knob->getLocalBounds().getCentre().toFloat();
    testkit::gui::MouseMove(*knob, centre);
    testkit::gui::Drag(*knob, centre, centre.translated(0.0f, -120.0f), 12);
    const double edited = mController->getParamNormalized(cutoff);
    EXPECT_GT(edited, 0.5) << "the drag moves the knob's parameter up";
    EXPECT_NEAR(LastEdit(cutoff), edited, 1e-6) << "the host is told of the drag";
    Render(2);
    EXPECT_NEAR(EngineValue(cutoff), edited, 1e-3);
    const std::vector<float> bright = PlayNote(render, mEvents, mOut[0], 43);

    ASSERT_GT(testkit::Rms(dark), 1e-3) << "the note sounds";
    const double before = testkit::SpectralCentroid(dark.data(), dark.size(), 44100.0);
    const double after = testkit::SpectralCentroid(bright.data(), bright.size(), 44100.0);
    EXPECT_GT(after, before * 1.3) << "centroid " << before << " Hz, then " << after << " Hz";
}

TEST_F(ProductStepRoll, AccentAndSlideClickedOnAStepChangeThePatternTheEnginePlays)
{
    Render(4);
    ASSERT_NE(OpenRoll(), nullptr);
    const ParamId sequencer = mController->IdOf("Sequencer_OnOff");
    const ParamId velocity = mController->IdOf("Sequencer_ArpSeq_Velocity1");
    const ParamId slide = mController->IdOf("Sequencer_ArpSeq_Slide1");
    ASSERT_NE(velocity, WrapperLib::kNoParamId);
    ASSERT_NE(slide, WrapperLib::kNoParamId);
    HostSets(sequencer, 1.0);
    Render(2);
    const auto render = [this](int blocks) { Render(blocks); };
    const auto playBar = [&] { return PlayNote(render, mEvents, mOut[0], 172); };
    const std::vector<float> before = playBar();

    for (const char* name : {"Step1Accent", "Step1Slide"})
    {
        auto* button = mBuilder->FindComponent(name);
        ASSERT_NE(button, nullptr) << name;
        const juce::Point<float> centre = button->getLocalBounds().getCentre().toFloat();
        button->SetForcedHover(true);
        testkit::gui::Click(*button, centre);
    }
    EXPECT_NEAR(LastEdit(velocity), 1.0, 1e-6);
    EXPECT_NEAR(LastEdit(slide), 1.0, 1e-6);
    Render(2);
    EXPECT_FLOAT_EQ(EngineValue(velocity), 1.0f);
    EXPECT_FLOAT_EQ(EngineValue(slide), 1.0f);
    const std::vector<float> after = playBar();

    ASSERT_GT(testkit::Rms(before), 1e-3) << "the pattern sounds";
    std::vector<float> difference(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        difference[i] = after[i] - before[i];
    EXPECT_GT(testkit::Rms(difference), 0.1 * testkit::Rms(before)) << "the accented, sliding step sounds different";
}

// The panel's switches draw the frame of their state from the generated strips: a step's gate lamp goes dark
// when clicked off (and the step with it), the pattern's On switch lights its power glyph when the host turns it on.
TEST_F(ProductStepRoll, TheGateLampAndTheOnSwitchShowTheirStatesFromTheirImageStrips)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    const auto brightness = [](juce::Component& c, juce::Point<int> at) {
        return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f).getPixelAt(at.x, at.y).getBrightness();
    };
    auto* gate = mBuilder->FindComponent("Step1Gate");
    ASSERT_NE(gate, nullptr);
    const juce::Point<int> middle = gate->getLocalBounds().getCentre();
    const float lit = brightness(*gate, middle);
    gate->SetForcedHover(true);
    testkit::gui::Click(*gate, middle.toFloat());
    gate->SetForcedHover(false);
    EXPECT_NEAR(LastEdit(mController->IdOf("Sequencer_ArpSeq_State1")), 0.0, 1e-6);
    EXPECT_LT(brightness(*gate, middle), lit - 0.2f) << "the gate lamp goes dark";

    auto* on = mBuilder->FindComponent("SequencerOn");
    ASSERT_NE(on, nullptr);
    // The power glyph sits at the switch's top centre; its ring passes below the centre.
    const juce::Point<int> lamp(on->getWidth() / 2, on->getHeight() * 15 / 64);
    const float dark = brightness(*on, lamp);
    HostSets(mController->IdOf("Sequencer_OnOff"), 1.0);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] {
        Render(1);
        return brightness(*on, lamp) > dark + 0.2f;
    })) << "the On switch's power glyph lights";
}

// Each "GUI Size" builds and paints the whole editor, every generated image found in its folder, without an
// error or a warning.
TEST_F(ProductStepRoll, EveryResolutionPaintsTheEditorWithItsImagesWithoutAWarning)
{
    testkit::LogCapture log("gui warning\ndescription warning\n");
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    const std::vector<JuceVelmoraLib::DeclarativeUI::ResolutionEntry> resolutions = mBuilder->GetContext().mResolutions;
    ASSERT_EQ(resolutions.size(), 6u);
    juce::Component* root = mBuilder->FindComponent("View Component");
    ASSERT_NE(root, nullptr);
    for (const auto& resolution : resolutions)
    {
        mBuilder->SetResolution(resolution.mName);
        ctltest::PumpMessages();
        EXPECT_EQ(root->getWidth(), resolution.mWidth) << resolution.mName;
        const juce::Image picture = root->createComponentSnapshot(root->getLocalBounds(), true, 1.0f);
        // The panel's image, not its flat colour, lies under the header's corner screw.
        EXPECT_NE(picture.getPixelAt(14 * resolution.mWidth / 1200, 14 * resolution.mWidth / 1200),
                  juce::Colour(0xFF23262B))
            << resolution.mName;
    }
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.category << " " << line.level << ": " << line.message;
}

TEST_F(ProductStepRoll, TheRollHidesItsNotesWhileTheEnginePlaysTheArpeggiator)
{
    Render(8);
    Zorvek3::Zorvek3PianoRoll* roll = OpenRoll();
    ASSERT_NE(roll, nullptr);
    // The engine's answer reaches the roll through the controller's timers: blocks run until it arrives. The
    // view has no mapped host window here, so once its watcher runs it reports the editor hidden and the values
    // the engine reports for the GUI alone stop; the test stands in for a host that shows it.
    const auto drawsSteps = [&](bool expected) {
        return testkit::gui::PumpUntil([&] {
            mController->SetGuiVisible(true);
            Render(1);
            return roll->GetDrawSteps() == expected;
        });
    };
    EXPECT_TRUE(drawsSteps(true)) << "the pattern's notes show in sequencer mode";
    const ParamId mode = mController->IdOf("Sequencer_PlayMode");
    ASSERT_NE(mode, WrapperLib::kNoParamId);
    HostSets(mode, 1.0);
    EXPECT_TRUE(drawsSteps(false));
    HostSets(mode, 0.0);
    EXPECT_TRUE(drawsSteps(true));
}

TEST_F(ProductStepRoll, ThePatternIsSavedAsASequenceUnderThePresetsRoot)
{
    Render(2);
    Zorvek3::Zorvek3PianoRoll* roll = OpenRoll();
    ASSERT_NE(roll, nullptr);
    auto* save = mBuilder->FindComponent("SequenceSave");
    auto* popup = dynamic_cast<JuceVelmoraLib::TextInputPopup*>(mBuilder->FindComponent("TextInputPopup"));
    auto* name = mBuilder->FindComponent("SequenceName");
    ASSERT_NE(save, nullptr) << mBuilder->GetLastError();
    auto* ok = mBuilder->FindComponent("TextInputPopup Buttons 1");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(name, nullptr);
    const fs::path folder = fs::path(JuceVelmoraLib::GetPresetsFolder()) / "Sequences" / "User";
    fs::remove_all(folder);
    // Step 6 off, so that a note drawn in its column switches it on.
    HostSets(mController->IdOf("Sequencer_ArpSeq_State6"), 0.0);
    Render(2);

    for (const char* expected : {"User Sequence", "User Sequence (1)"})
    {
        testkit::gui::Click(*save, {5.0f, 5.0f});
        ASSERT_TRUE(popup->isVisible());
        ASSERT_NE(popup->GetTextBox(), nullptr);
        EXPECT_EQ(popup->GetTextBox()->GetText(), "User Sequence");
        testkit::gui::Click(*ok, {5.0f, 5.0f});
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(fs::is_regular_file(folder / (std::string(expected) + ".xml"))) << expected;
        EXPECT_EQ(name->GetText(), expected);
    }
    // An edit of the pattern marks the saved sequence.
    DrawNote(*roll, 5, 3);
    EXPECT_NEAR(mController->getParamNormalized(mController->IdOf("Sequencer_ArpSeq_State6")), 1.0, 1e-6);
    EXPECT_EQ(name->GetText(), "User Sequence (1)*");
    EXPECT_NEAR(mController->getParamNormalized(mController->IdOf("SequenceModified")), 1.0, 1e-6);
}

TEST_F(ProductStepRoll, TheDriveScreenShowsTheDriveAndADragEditsItInOneGesture)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    auto* screen = dynamic_cast<JuceVelmoraLib::KxCommon::DriveScreen*>(mBuilder->FindComponent("DriveScreen"));
    ASSERT_NE(screen, nullptr) << mBuilder->GetLastError();
    const ParamId drive = mController->IdOf("Distortion_Disto_Drive");
    ASSERT_NE(drive, WrapperLib::kNoParamId);
    const double before = mController->getParamNormalized(drive);
    EXPECT_FLOAT_EQ(screen->GetDrive(), static_cast<float>(before));
    // 16 pixels up take the vertical lock, 75 more raise the drive by a tenth.
    screen->BeginDrag(60, 200);
    screen->DragTo(60, 184);
    screen->DragTo(60, 109);
    screen->EndDrag();
    const double after = std::min(1.0, before + 0.1);
    EXPECT_NEAR(LastEdit(drive), after, 1e-4);
    EXPECT_EQ(std::count(mHandler.mBegins.begin(), mHandler.mBegins.end(), drive), 1);
    EXPECT_EQ(std::count(mHandler.mEnds.begin(), mHandler.mEnds.end(), drive), 1);
    EXPECT_NEAR(screen->GetDrive(), after, 1e-4);
    screen->UpdateCurve();
    EXPECT_FALSE(screen->GetCurvePolygon().empty());
}

TEST_F(ProductStepRoll, ASavedSequenceIsPreviewedFromTheListRevertedAndLoadedAsOneUndoStep)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    testkit::gui::ScriptedModalRunner runner;
    auto* browser = dynamic_cast<JuceVelmoraLib::MiniFileBrowser*>(mBuilder->FindComponent("SequenceBrowser"));
    auto* load = mBuilder->FindComponent("SequenceLoad");
    auto* revert = mBuilder->FindComponent("SequenceRevert");
    auto* name = mBuilder->FindComponent("SequenceName");
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    ASSERT_NE(load, nullptr);
    ASSERT_NE(revert, nullptr);
    ASSERT_NE(name, nullptr);
    const auto* manager = dynamic_cast<Zorvek3::RevertibleMiniPresetManager*>(
        mBuilder->GetContext().mActions.at("SequencePresets"));
    ASSERT_NE(manager, nullptr);
    JuceVelmoraLib::IUndoSystem* undo = mBuilder->GetUndoSystem();
    ASSERT_NE(undo, nullptr);
    const fs::path folder = fs::path(JuceVelmoraLib::GetPresetsFolder()) / "Sequences" / "User";
    fs::remove_all(folder);

    std::vector<ParamId> states;
    for (int step = 1; step <= 4; ++step)
        states.push_back(mController->IdOf("Sequencer_ArpSeq_State" + std::to_string(step)));
    const auto setPattern = [&](const std::vector<double>& values) {
        for (size_t i = 0; i < states.size(); ++i)
            HostSets(states[i], values[i]);
        Render(2);
    };
    const auto pattern = [&] {
        std::vector<double> values;
        for (const ParamId id : states)
            values.push_back(mController->getParamNormalized(id));
        return values;
    };
    const std::vector<double> saved {1.0, 0.0, 1.0, 0.0};
    const std::vector<double> edited {0.0, 1.0, 1.0, 1.0};

    // Pattern one saved under the default name, then pattern two played.
    setPattern(saved);
    testkit::gui::Click(*mBuilder->FindComponent("SequenceSave"), {5.0f, 5.0f});
    testkit::gui::Click(*mBuilder->FindComponent("TextInputPopup Buttons 1"), {5.0f, 5.0f});
    const std::string file = (folder / "User Sequence.xml").generic_string();
    ASSERT_TRUE(fs::is_regular_file(file));
    setPattern(edited);
    ASSERT_EQ(pattern(), edited);
    const size_t steps = undo->GetSize();

    // The list shows the saved sequence; picking it is heard at once and records no undo step.
    const auto pick = [&] {
        testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
        ASSERT_FALSE(runner.mMenus.empty());
        const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
        // The factory's sequences, then the user's.
        ASSERT_EQ(items.size(), 17u);
        EXPECT_EQ(items[0].mText, "Accent Run");
        EXPECT_EQ(items.back().mText, "User Sequence");
        runner.AnswerMenu(items.back().mId);
        Render(2);
    };
    pick();
    EXPECT_EQ(browser->mCurrentFile, file);
    EXPECT_EQ(pattern(), saved) << "previewed";
    EXPECT_EQ(undo->GetSize(), steps);
    testkit::gui::Click(*revert, {5.0f, 5.0f});
    Render(2);
    EXPECT_EQ(pattern(), edited) << "reverted";
    EXPECT_EQ(undo->GetSize(), steps);

    // Previewed again and loaded: one undo step, from the pattern before the preview to the file's.
    pick();
    testkit::gui::Click(*load, {5.0f, 5.0f});
    Render(2);
    EXPECT_EQ(pattern(), saved) << "loaded";
    EXPECT_EQ(manager->GetLastLoadedPath(), file);
    EXPECT_EQ(name->GetText(), "User Sequence");
    ASSERT_EQ(undo->GetSize(), steps + 1);
    testkit::gui::Click(*revert, {5.0f, 5.0f});
    EXPECT_EQ(pattern(), saved) << "a loaded sequence stays";
    undo->Undo();
    Render(2);
    EXPECT_EQ(pattern(), edited) << "undone";
    undo->Redo();
    Render(2);
    EXPECT_EQ(pattern(), saved) << "redone";
}

// The load's step outlives the editor that recorded it: after a reopen an undo passes over it at once and the
// next one goes on below it. The reopen itself neither loads the file again (the edits made after the load
// stay) nor records a step.
TEST_F(ProductStepRoll, AReopenKeepsTheEditsAfterALoadAndUndoPassesTheLoad)
{
    Render(2);
    Zorvek3::Zorvek3PianoRoll* roll = OpenRoll();
    ASSERT_NE(roll, nullptr);
    testkit::gui::ScriptedModalRunner runner;
    JuceVelmoraLib::IUndoSystem* undo = mBuilder->GetUndoSystem();
    ASSERT_NE(undo, nullptr);
    const auto values = [&] {
        std::map<Steinberg::Vst::ParamID, double> all;
        Steinberg::Vst::ParameterInfo info {};
        for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
            if (mController->getParameterInfo(i, info) == Steinberg::kResultOk)
                all[info.id] = mController->getParamNormalized(info.id);
        return all;
    };
    // Each edit past the merge window, so that it is a step of its own.
    const auto pause = [] { juce::Thread::sleep(200); };
    const int32_t start = undo->GetCurrentIndex();
    DrawNote(*roll, 9, 7);
    Render(2);
    ASSERT_EQ(undo->GetCurrentIndex(), start + 1);
    pause();

    auto* browser = dynamic_cast<JuceVelmoraLib::MiniFileBrowser*>(mBuilder->FindComponent("SequenceBrowser"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
    ASSERT_FALSE(runner.mMenus.empty());
    runner.AnswerMenu(testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu).front().mId);
    Render(2);
    testkit::gui::Click(*mBuilder->FindComponent("SequenceLoad"), {5.0f, 5.0f});
    Render(2);
    ASSERT_EQ(undo->GetCurrentIndex(), start + 2);
    ASSERT_EQ(undo->GetDescription(static_cast<size_t>(start + 2)).rfind("Load ", 0), 0u);
    pause();
    DrawNote(*roll, 2, 11);
    Render(2);
    ASSERT_EQ(undo->GetCurrentIndex(), start + 3);
    const auto edited = values();

    EditorView()->removed();
    mView->release();
    mView = nullptr;
    ASSERT_NE(OpenRoll(), nullptr);
    Render(2);
    EXPECT_EQ(values(), edited) << "the reopen loaded the file again";
    EXPECT_EQ(undo->GetSize(), static_cast<size_t>(start + 3));
    for (int32_t expected = start + 2; expected >= start; --expected)
    {
        undo->Undo();
        Render(2);
        EXPECT_FALSE(undo->IsPerforming());
        EXPECT_EQ(undo->GetCurrentIndex(), expected);
    }
}

TEST_F(ProductStepRoll, EveryParameterBoundTabGroupHasOneItemPerPage)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    // The cases' lengths are those of the description's own size, at scale 1.
    mBuilder->SetResolution("200%");
    int checked = 0;
    for (const auto& [title, action] : mBuilder->GetContext().mActions)
        if (auto* group = dynamic_cast<JuceVelmoraLib::TabbedGroupControlled*>(action))
        {
            ++checked;
            try
            {
                group->CheckParameter();
            }
            catch (const std::exception& e)
            {
                ADD_FAILURE() << "tab group " << title << ": " << e.what();
            }
        }
    RecordProperty("checked_groups", checked);
}

// The screens of the effect slots and the drive page, their roles bound to the instrument's parameters, give
// the points of the screens' own geometry table at its size.
TEST_F(ProductStepRoll, TheEffectScreensComputeTheirGeometryFromTheInstrumentsParameters)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    // The cases' lengths are those of the description's own size, at scale 1.
    mBuilder->SetResolution("200%");
    int checked = 0;
    const std::vector<kxtest::GeometryCase> cases = kxtest::ScreenGeometryCases();
    for (const auto& c : cases)
    {
        if (c.product == nullptr)
            continue;
        auto* screen = dynamic_cast<JuceVelmoraLib::KxCommon::IFXScreen*>(mBuilder->FindComponent(c.product));
        ASSERT_NE(screen, nullptr) << c.product << ": " << mBuilder->GetLastError();
        const std::vector<std::string>& roles = screen->GetRoles();
        const std::vector<std::int32_t>& ids = screen->GetParamIds();
        // Each case starts from the instrument's defaults; roles bound to one parameter take its first value.
        for (const std::int32_t id : ids)
            if (id != -1)
                mController->setParamNormalized(static_cast<ParamId>(id),
                                                screen->GetParamController(id).GetDefaultValue());
        std::vector<std::int32_t> set;
        for (const auto& binding : c.productBindings.empty() ? c.bindings : c.productBindings)
        {
            const auto role = std::find(roles.begin(), roles.end(), binding.role);
            ASSERT_NE(role, roles.end()) << c.label << " " << binding.role;
            const std::int32_t id = ids[static_cast<std::size_t>(role - roles.begin())];
            ASSERT_NE(id, -1) << c.label << ": the product binds no parameter to " << binding.role;
            if (std::find(set.begin(), set.end(), id) != set.end())
                continue;
            set.push_back(id);
            mController->setParamNormalized(static_cast<ParamId>(id), binding.value);
        }
        screen->setSize(300, 100);
        screen->RefreshAllParams();
        screen->UpdateCurve();
        kxtest::ExpectPoints(c, *screen, std::string(c.product) + ": ");
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(cases.size())) << "every case has its screen in the product";
}

// The lower left's tabs show the drive or one slot's page; a slot shows the screen of its effect type and
// hides the others, as the host or the slot's type menu sets the type.
TEST_F(ProductStepRoll, AnEffectSlotShowsTheScreenOfItsEffectType)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    const auto find = [&](const std::string& title) {
        auto* component = mBuilder->FindComponent(title);
        EXPECT_NE(component, nullptr) << title << ": " << mBuilder->GetLastError();
        return component;
    };
    auto* drive = find("DriveSection");
    auto* slot = find("FX2Section");
    ASSERT_TRUE(drive != nullptr && slot != nullptr);
    EXPECT_TRUE(drive->isVisible());
    EXPECT_FALSE(slot->isVisible());
    auto* tab = find("FX2PageTab");
    ASSERT_NE(tab, nullptr);
    // The editor has no window here: the tab is told that the pointer is over it, as a button needs.
    tab->SetForcedHover(true);
    testkit::gui::Click(*tab, {5.0f, 5.0f});
    tab->SetForcedHover(false);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_FALSE(drive->isVisible());
    EXPECT_FALSE(find("DriveModDest")->isVisible()) << "the drive's modulation strips go with its page";
    EXPECT_FALSE(find("FX1Section")->isVisible());

    // One page per item of the type list, in its order.
    const std::vector<std::string> pages = {"Empty",      "Reverb",      "Delay",   "TapeEcho", "Octaver",
                                            "Chorus",     "JunoChorus",  "Flanger", "Phaser",   "Compressor",
                                            "Multiband",  "BitCrusher",  "Filter",  "NoScreen", "StereoPan",
                                            "Distortion", "FlangerLite", "Unison"};
    const ParamId type = mController->IdOf("FX2_ModuleType");
    ASSERT_NE(type, WrapperLib::kNoParamId);
    const WrapperLib::ItemList* items = mController->GetParamManager().GetParamDescriptor(type).mItemList;
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k)
    {
        HostSets(type, static_cast<double>(k) / static_cast<double>(pages.size() - 1));
        const std::string shown = "FX2 " + pages[k];
        EXPECT_TRUE(testkit::gui::PumpUntil([&] {
            Render(1);
            return find(shown)->isVisible();
        })) << shown;
        for (const std::string& other : pages)
        {
            if (other != pages[k])
            {
                EXPECT_FALSE(find("FX2 " + other)->isVisible()) << other << " with " << shown;
            }
        }
        // The other slots keep their own type's screen.
        EXPECT_TRUE(find("FX1 Empty")->isVisible()) << shown;
    }
}

// Inside a slot's page the distortion shows the folded sine for its wavefolder type and the multi-curve screen for
// the others, the filter its curve or, for the combs, a notice; hidden pages stay hidden whatever their types.
TEST_F(ProductStepRoll, TheDistortionAndFilterPagesFollowTheirSubTypes)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    const auto visible = [&](const std::string& title) {
        juce::Component* component = mBuilder->FindComponent(title);
        EXPECT_NE(component, nullptr) << title;
        // Shown with every container it sits in up to the slot's page (the editor has no window here).
        const juce::Component* page = mBuilder->FindComponent("FX2Section");
        for (; component != nullptr && component != page; component = component->getParentComponent())
            if (!component->isVisible())
                return false;
        return component != nullptr && page->isVisible();
    };
    const auto shows = [&](const std::string& title, bool shown) {
        return testkit::gui::PumpUntil([&] {
            Render(1);
            return visible(title) == shown;
        });
    };
    const auto set = [&](const std::string& name, double value) {
        const ParamId id = mController->IdOf(name);
        ASSERT_NE(id, WrapperLib::kNoParamId) << name;
        HostSets(id, value);
        Render(2);
    };
    auto* tab = mBuilder->FindComponent("FX2PageTab");
    ASSERT_NE(tab, nullptr);
    tab->SetForcedHover(true);
    testkit::gui::Click(*tab, {5.0f, 5.0f});
    tab->SetForcedHover(false);

    set("FX2_ModuleType", 15.0 / 17.0);
    struct TypeCase
    {
        int type;
        const char* shown;
        const char* hidden;
    };
    for (const TypeCase& c :
         {TypeCase {9, "FX2 WaveFolder", "FX2 MultiDist"}, TypeCase {0, "FX2 MultiDist", "FX2 WaveFolder"},
          TypeCase {15, "FX2 MultiDist", "FX2 WaveFolder"}})
    {
        set("FX2_Distortion_Type", c.type / 15.0);
        EXPECT_TRUE(shows(c.shown, true)) << "type " << c.type;
        EXPECT_TRUE(shows(c.hidden, false)) << "type " << c.type;
    }
    set("FX2_Distortion_Type", 9.0 / 15.0);
    set("FX2_ModuleType", 12.0 / 17.0);
    EXPECT_TRUE(shows("FX2 FilterCurve", true));
    EXPECT_TRUE(shows("FX2 WaveFolder", false)) << "the distortion's page is hidden";
    for (const TypeCase& c :
         {TypeCase {3, "FX2 FilterComb", "FX2 FilterCurve"}, TypeCase {2, "FX2 FilterCurve", "FX2 FilterComb"}})
    {
        set("FX2_MultiModeFilter_Mode", c.type / 4.0);
        EXPECT_TRUE(shows(c.shown, true)) << "mode " << c.type;
        EXPECT_TRUE(shows(c.hidden, false)) << "mode " << c.type;
    }
    // A slot showing another effect keeps its filter's pages out of sight.
    set("FX2_ModuleType", 1.0 / 17.0);
    EXPECT_TRUE(shows("FX2 Reverb", true));
    set("FX2_MultiModeFilter_Mode", 0.0);
    EXPECT_TRUE(shows("FX2 FilterCurve", false));
}

// The editor builds without a "gui" error, takes the panel's palette into the colour table and the menus' look,
// and has the components the code looks up; the about box opens from its button with the build's texts and
// closes on a click.
TEST_F(ProductStepRoll, TheEditorHasItsLookAndFeelAndTheComponentsTheCodeLooksUp)
{
    testkit::LogCapture log("gui error\n");
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.category << ": " << line.message;

    using JuceVelmoraLib::AColour;
    const std::pair<const char*, std::uint32_t> palette[] = {
        {"popupmenu-text", 0xFFE8E2D0u}, {"popupmenu-bg", 0xFF2E3238u}, {"popupmenu-active-bg", 0xFFF0A040u},
        {"combobox-bg", 0xFF1A1C20u},    {"window-bg", 0xFF23262Bu},    {"spark-blue", 0xFFF0A040u}};
    for (const auto& [name, argb] : palette)
    {
        EXPECT_EQ(AColour::GetInstance()->GetColour(name).getARGB(), argb) << name;
    }
    EXPECT_EQ(JuceVelmoraLib::ALookAndFeel::GetInstance()->findColour(juce::PopupMenu::textColourId).getARGB(),
              0xFFE8E2D0u);
    // In the description's units (200 %): the menus' font is 14 points high at 100 %, about the toolkit's own.
    EXPECT_EQ(JuceVelmoraLib::ALookAndFeel::GetInstance()->GetConstant("popupmenu-item-height"), 28.0f);

    for (const char* name : {"MessagePopup", "TextInputPopup", "ProgressBarPopup", "AboutPanel", "AboutPanel_Content"})
    {
        EXPECT_NE(mBuilder->FindComponent(name), nullptr) << name;
    }
    auto* about = dynamic_cast<JuceVelmoraLib::DeclarativeUI::AboutPanel*>(mBuilder->FindComponent("AboutPanel"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(mBuilder->FindComponent("AboutPanel_Version")->GetText(), ProductInfo::kVersion);
    EXPECT_EQ(mBuilder->FindComponent("AboutPanel_Name")->GetText(), ProductInfo::kProductName);
    EXPECT_FALSE(mBuilder->FindComponent("AboutPanel_BuildTime")->GetText().empty());
    EXPECT_FALSE(about->isVisible());
    auto* button = mBuilder->FindComponent("AboutButton");
    ASSERT_NE(button, nullptr);
    button->SetForcedHover(true);
    testkit::gui::Click(*button, {5.0f, 5.0f});
    button->SetForcedHover(false);
    EXPECT_TRUE(about->isVisible());
    auto* content = mBuilder->FindComponent("AboutPanel_Content");
    content->SetForcedHover(true);
    testkit::gui::Click(*content, {100.0f, 100.0f});
    content->SetForcedHover(false);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !about->isVisible(); }));
}

// The header's button opens the tutorial list; a tutorial picked there closes it and runs with its title and
// buttons over the dimmed panel, and its Close button ends it.
TEST_F(ProductStepRoll, ATutorialPickedFromTheHeadersListRunsOverThePanelAndCloses)
{
    const fs::path folder = producttest::ProductFolder() / "resources" / "gui_xml" / "tutorials";
    fs::create_directories(folder);
    std::ofstream(folder / "1_Tour.xml")
        << R"(<rootnode><category title="Basics"/><screen cond="next" title="The Voice"/><screen cond="next" title="The Steps"/></rootnode>)";
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    const auto found = mBuilder->GetContext().mActions.find("Tutorial");
    ASSERT_NE(found, mBuilder->GetContext().mActions.end());
    auto* engine = dynamic_cast<JuceVelmoraLib::TutorialAction*>(found->second);
    ASSERT_NE(engine, nullptr);
    auto* list = dynamic_cast<JuceVelmoraLib::TutoListComponent*>(mBuilder->FindComponent("Tuto_List"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetEngine(), engine);
    const auto press = [](juce::Component* component) {
        ASSERT_NE(component, nullptr);
        auto* smart = dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(component);
        if (smart != nullptr)
            smart->SetForcedHover(true);
        testkit::gui::Click(*component, {3.0f, 3.0f});
        if (smart != nullptr)
            smart->SetForcedHover(false);
    };
    auto* page = mBuilder->FindComponent("TutorialsPage");
    auto* main = mBuilder->FindComponent("Tutorial_Main");
    ASSERT_TRUE(page != nullptr && main != nullptr);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(main->isVisible());
    press(mBuilder->FindComponent("TutorialsButton"));
    EXPECT_TRUE(page->isVisible());

    JuceVelmoraLib::Button* tour = nullptr;
    for (const auto& category : list->GetCategories())
        for (const auto& button : category.buttons)
            if (button->GetText() == "Tour")
                tour = button.get();
    ASSERT_NE(tour, nullptr) << "the list offers the tutorial";
    list->onSmartComponentClicked(tour, testkit::gui::MakeMouseEvent(*tour, {2.0f, 2.0f}));
    EXPECT_NE(engine->GetRunningIndex(), -1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(page->isVisible()) << "the list closes as the tutorial starts";
    EXPECT_EQ(mBuilder->FindComponent("Tutorial_Title")->GetText(), "Tour");
    EXPECT_TRUE(mBuilder->FindComponent("Tutorial_Focus")->isVisible());

    press(mBuilder->FindComponent("tuto_TextBox_Next"));
    EXPECT_EQ(engine->GetScreenIndex(), 1u);
    press(mBuilder->FindComponent("tuto_TextBox_Close"));
    EXPECT_EQ(engine->GetRunningIndex(), -1);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("Tutorial_Focus")->isVisible());
}

// Dragging across a slot's screen edits that slot's two parameters, each inside one gesture.
TEST_F(ProductStepRoll, ADragOnAnEffectScreenEditsTheSlotsTwoParametersInOneGestureEach)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    auto* screen = dynamic_cast<JuceVelmoraLib::KxCommon::ReverbScreen*>(mBuilder->FindComponent("FX3 Reverb"));
    ASSERT_NE(screen, nullptr) << mBuilder->GetLastError();
    const ParamId size = mController->IdOf("FX3_Reverb_E_Size");
    const ParamId decay = mController->IdOf("FX3_Reverb_Decay");
    ASSERT_NE(size, WrapperLib::kNoParamId);
    ASSERT_NE(decay, WrapperLib::kNoParamId);
    HostSets(size, 0.25);
    HostSets(decay, 0.5);
    Render(2);
    // 16 pixels right take the horizontal lock, 75 more widen the room by a tenth; then up for the decay.
    screen->BeginDrag(100, 60);
    screen->DragTo(116, 60);
    screen->DragTo(191, 60);
    screen->EndDrag();
    screen->BeginDrag(100, 100);
    screen->DragTo(100, 84);
    screen->DragTo(100, 9);
    screen->EndDrag();
    for (const auto& [id, expected] : {std::pair {size, 0.35}, std::pair {decay, 0.6}})
    {
        EXPECT_NEAR(LastEdit(id), expected, 1e-4) << id;
        EXPECT_NEAR(mController->getParamNormalized(id), expected, 1e-4) << id;
        EXPECT_EQ(std::count(mHandler.mBegins.begin(), mHandler.mBegins.end(), id), 1) << id;
        EXPECT_EQ(std::count(mHandler.mEnds.begin(), mHandler.mEnds.end(), id), 1) << id;
    }
    // Nothing of the other slots moved.
    EXPECT_EQ(std::count(mHandler.mBegins.begin(), mHandler.mBegins.end(), mController->IdOf("FX1_Reverb_E_Size")), 0);
}

TEST_F(ProductStepRoll, AFactorySequencePickedFromTheListSetsItsSteps)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    testkit::gui::ScriptedModalRunner runner;
    auto* browser = dynamic_cast<JuceVelmoraLib::MiniFileBrowser*>(mBuilder->FindComponent("SequenceBrowser"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
    ASSERT_FALSE(runner.mMenus.empty());
    const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    const auto found = std::find_if(items.begin(), items.end(),
                                    [](const auto& item) { return item.mText == "Low Rider"; });
    ASSERT_NE(found, items.end());
    runner.AnswerMenu(found->mId);
    Render(2);
    testkit::gui::Click(*mBuilder->FindComponent("SequenceLoad"), {5.0f, 5.0f});
    Render(2);
    // "0,! 0~ - 0, 3! ...": an accented root an octave down, a slide, a rest, then a fifth step of 3 semitones.
    const auto value = [&](const std::string& name) {
        return mController->getParamNormalized(mController->IdOf(name));
    };
    EXPECT_NEAR(value("Sequencer_ArpSeq_Octave1"), 0.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_ArpSeq_Velocity1"), 1.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_ArpSeq_Slide2"), 1.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_ArpSeq_State3"), 0.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_ArpSeq_Pitch5"), 3.0 / 12.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_ArpSeq_Velocity5"), 1.0, 1e-6);
    EXPECT_NEAR(value("Sequencer_SeqLength"), 15.0 / 63.0, 1e-6);
}

// A sequence file keeps a step's velocity as the engine steps it (1 to 127) and reads it back; a file written
// before, with the velocity as the bare 0 to 1 number, reads alike by its normalised value.
TEST_F(ProductStepRoll, AStepsVelocityIsSavedAsItsNumberAndOlderFilesReadAlike)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    auto* manager = dynamic_cast<Zorvek3::RevertibleMiniPresetManager*>(
        mBuilder->GetContext().mActions.at("SequencePresets"));
    ASSERT_NE(manager, nullptr);
    std::vector<ParamId> velocities;
    for (int step = 1; step <= 3; ++step)
        velocities.push_back(mController->IdOf("Sequencer_ArpSeq_Velocity" + std::to_string(step)));
    const auto setVelocities = [&](const std::vector<double>& values) {
        for (size_t i = 0; i < velocities.size(); ++i)
            HostSets(velocities[i], values[i]);
        Render(2);
    };
    const auto shown = [&] {
        std::vector<double> values;
        for (const ParamId id : velocities)
            values.push_back(mController->getParamNormalized(id));
        return values;
    };
    const auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 1e-4)
                return false;
        return a.size() == b.size();
    };
    testkit::TempDir dir;
    const std::string saved = (dir.Path() / "saved.xml").string();
    setVelocities({1.0, 0.0, 0.5});
    ASSERT_EQ(manager->SaveInternal(saved), JuceVelmoraLib::MiniPresetManager::kOk);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line :
         {R"(key="Velocity1" value="127" normalized="1.000000")", R"(key="Velocity2" value="1" normalized="0.000000")",
          R"(key="Velocity3" value="64" normalized="0.500000")"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    setVelocities({0.0, 1.0, 1.0});
    ASSERT_EQ(manager->LoadFile(saved), JuceVelmoraLib::MiniPresetManager::kOk);
    Render(2);
    EXPECT_TRUE(near(shown(), {1.0, 0.0, 0.5})) << shown()[0] << " " << shown()[1] << " " << shown()[2];

    const std::string older = (dir.Path() / "older.xml").string();
    std::ofstream(older) << R"(<?xml version="1.0" encoding="utf-8"?><rootnode>)"
                         << R"(<param key="Velocity1" value="0.000000" normalized="0.000000"/>)"
                         << R"(<param key="Velocity2" value="1.000000" normalized="1.000000"/>)"
                         << R"(<param key="Velocity3" value="1.000000" normalized="1.000000"/></rootnode>)";
    ASSERT_EQ(manager->LoadFile(older), JuceVelmoraLib::MiniPresetManager::kOk);
    Render(2);
    EXPECT_TRUE(near(shown(), {0.0, 1.0, 1.0})) << shown()[0] << " " << shown()[1] << " " << shown()[2];
}

// The roll's length and play position are float parameters: it reads the sequence length as a step count and the
// position as a step of the pattern, on every row.
TEST_F(ProductStepRoll, TheSequenceLengthAndThePlayPositionFromTheHostShowOnEveryRow)
{
    Render(2);
    Zorvek3::Zorvek3PianoRoll* roll = OpenRoll();
    ASSERT_NE(roll, nullptr);
    const ParamId length = mController->IdOf("Sequencer_SeqLength");
    const ParamId position = mController->IdOf("Sequencer_ArpSeq_CurrentStep1");
    ASSERT_NE(length, WrapperLib::kNoParamId);
    ASSERT_NE(position, WrapperLib::kNoParamId);

    // Item 7 of 64 is eight steps.
    mController->setParamNormalized(length, 7.0 / 63.0);
    ctltest::PumpMessages();
    EXPECT_EQ(roll->GetTrackLengths(), std::vector<float>(static_cast<size_t>(roll->GetRows()), 8.0f));

    // The position is the engine's to report.
    mController->GetParamManager().SetParamValue(WrapperLib::ParamChangeSource::Engine, position,
                                                 WrapperLib::ParamValue(0.2f));
    ctltest::PumpMessages();
    const float step = 0.2f * static_cast<float>(roll->GetSteps() - 1);
    ASSERT_EQ(roll->GetCurrentSteps().size(), static_cast<size_t>(roll->GetRows()));
    for (const float current : roll->GetCurrentSteps())
        EXPECT_FLOAT_EQ(current, step);
}

// The engine publishes the exported pattern as data, which the exporter turns into the file it drags.
TEST_F(ProductStepRoll, PressingTheExporterDragsTheEnginesPatternAsAMidiFile)
{
    Render(2);
    ASSERT_NE(OpenRoll(), nullptr);
    auto* exporter = dynamic_cast<Zorvek3::Zorvek3SequenceExporter*>(mBuilder->FindComponent("SequenceExport"));
    ASSERT_NE(exporter, nullptr) << mBuilder->GetLastError();
    testkit::TempDir folder;
    exporter->SetExportFolder((folder.Path() / "export").string());
    // The file as the drag finds it.
    std::string dragged;
    exporter->SetDragStarter([&dragged](const juce::StringArray& files, bool) {
        if (!dragged.empty() || files.size() != 1)
            return;
        const juce::File file = juce::URL(files[0]).getLocalFile();
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        dragged.assign(static_cast<const char*>(bytes.getData()), bytes.getSize());
    });

    testkit::gui::MouseDown(*exporter, {5.0f, 5.0f});
    // The engine's worker plays the pattern offline; the blocks meanwhile are silent.
    for (int i = 0; i < 1000 && dragged.empty(); ++i)
    {
        Render(1);
        ctltest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(dragged.size(), 26u) << "a header, a track and at least one event before its end";
    EXPECT_EQ(dragged.substr(0, 4), "MThd");
    EXPECT_EQ(dragged.substr(14, 4), "MTrk");

    // While the button is still held, the engine's later read-backs leave the pattern and the dragged file alone.
    const ParamId exported = mController->IdOf("ExportedSequenceData");
    ASSERT_NE(exported, WrapperLib::kNoParamId);
    for (int i = 0; i < 40; ++i)
    {
        Render(1);
        ctltest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    mController->GetParamManager().GetParamInterface(exported).GetValue().GetData(bytes, length);
    EXPECT_TRUE(std::any_of(bytes, bytes + length, [](uint8_t b) { return b != 0; })) << "the pattern was wiped";
    juce::MemoryBlock onDisk;
    const std::filesystem::path file = folder.Path() / "export" / Zorvek3::Zorvek3SequenceExporter::kFileName;
    juce::File(juce::String::fromUTF8(file.string().c_str())).loadFileAsData(onDisk);
    EXPECT_EQ(std::string(static_cast<const char*>(onDisk.getData()), onDisk.getSize()), dragged);
    testkit::gui::MouseUp(*exporter, {5.0f, 5.0f});
}
