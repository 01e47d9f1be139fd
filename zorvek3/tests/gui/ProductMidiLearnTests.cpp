// MIDI learn in the product's editor over the real controller: the learn button switches the mode on and shows
// the assignment panel, a click chooses a control, a controller sent through the plug-in's audio input is
// learnt for it, the control then follows that controller as the host and the engine read it, a forgotten
// assignment moves nothing, and the button, Escape or closing the editor leave the mode. A press that chooses
// a control, or a right-click that starts the mode, opens no host gesture.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using WrapperLib::ParamId;

namespace
{
const juce::Colour kAssignedTint(0x80FF0000u);
const juce::Colour kUnassignedTint(0x808A2BE2u);
const juce::Colour kNoTint(0x00FFFFFFu);

class ProductMidiLearn : public producttest::ProductControllerTest, protected producttest::HostBlocks
{
protected:
    void SetUp() override
    {
        ProductControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        mResonance = mController->IdOf("Filter303_Resonance");
        ASSERT_NE(mResonance, WrapperLib::kNoParamId);
    }

    void Render(int blocks) { RenderBlocks(*mController, mHandler.mEdits, blocks); }
    // A MIDI controller as the host hands it to the plug-in: a change of the controller's proxy parameter,
    // which the plug-in's MIDI mapping names, in the next block.
    void SendController(int32 controller, int value)
    {
        Vst::ParamID proxy = 0;
        ASSERT_EQ(mController->MidiMapping().getMidiControllerAssignment(0, 0, static_cast<int16>(controller), proxy),
                  kResultOk);
        mChanges.Add(proxy, 0, value / 127.0);
        Render(1);
    }
    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* found = mBuilder->FindComponent(name);
        EXPECT_NE(found, nullptr) << name << ": " << mBuilder->GetLastError();
        return *found;
    }
    static juce::Point<float> Centre(const juce::Component& c)
    {
        return {static_cast<float>(c.getWidth()) / 2.0f, static_cast<float>(c.getHeight()) / 2.0f};
    }
    // A click at the centre with the pointer over the control (the test's pointer hovers nothing itself).
    static void Click(SmartComponent& c, juce::ModifierKeys modifiers = {})
    {
        c.SetForcedHover(true);
        testkit::gui::MouseMove(c, Centre(c));
        testkit::gui::Click(c, Centre(c), modifiers);
        c.SetForcedHover(false);
    }
    juce::Colour Tint(SmartComponent& knob)
    {
        return dynamic_cast<IViewControlled&>(knob).GetMidiAssignable(mResonance).GetMidiLearnColour();
    }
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
    double LastHostEdit(ParamId id) const
    {
        for (auto it = mHandler.mEdits.rbegin(); it != mHandler.mEdits.rend(); ++it)
            if (it->id == id)
                return it->value;
        return -1.0;
    }
    size_t Gestures() const { return mHandler.mBegins.size() + mHandler.mEnds.size(); }

    ParamId mResonance = WrapperLib::kNoParamId;
};
} // namespace

TEST_F(ProductMidiLearn, AControlLearnsAControllerFollowsItForgetsItAndTheModeEnds)
{
    Render(4);
    ASSERT_NE(OpenEditor(), nullptr);
    mController->SetGuiVisible(true);
    SmartComponent& button = Find("MidiLearnButton");
    SmartComponent& panel = Find("MidiLearnPanel");
    SmartComponent& knob = Find("Resonance");
    auto* list = dynamic_cast<JuceVelmoraLib::MidiAssignmentResultList*>(&Find("MidiLearnList"));
    ASSERT_NE(list, nullptr);
    // The list is bound to the parameter that carries each assignment change, which the learning below writes.
    EXPECT_EQ(list->GetParamIdFromIdx(0), mController->GetMidiLearn().GetMidiAssignmentChangedParamId());
    ASSERT_GT(knob.getWidth(), 0);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(Tint(knob), kNoTint);

    // The button starts the mode: the panel opens and every learnable control is tinted.
    Click(button);
    ASSERT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(Find("Midi Assign From List").isVisible());
    // Resonance carries the shipped configuration's CC 71; a control without a controller shows it is free.
    EXPECT_EQ(Tint(knob), kAssignedTint);
    EXPECT_EQ(Tint(Find("SubLevel")), kUnassignedTint);

    // A click chooses Resonance and edits nothing; CC 21 moved next is learnt for it, still moving nothing.
    const double before = mController->getParamNormalized(mResonance);
    const size_t gestures = Gestures();
    Click(knob);
    EXPECT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(),
              static_cast<int32_t>(mResonance));
    SendController(21, 20);
    EXPECT_EQ(mController->GetParamAssignedToController(21, 0, 0), static_cast<int32_t>(mResonance));
    EXPECT_EQ(mController->getParamNormalized(mResonance), before);
    EXPECT_EQ(Gestures(), gestures);
    EXPECT_EQ(Tint(knob), kAssignedTint);
    list->timerCallback(JuceVelmoraLib::MidiAssignmentResultList::kRowUpdateTimer);
    const auto rowOf21 = [&] {
        for (size_t i = 0; i < list->Rows().size(); ++i)
            if (list->Rows()[i].mCC == 21 && list->Rows()[i].mChannel == 0)
                return static_cast<int32_t>(i);
        return -1;
    };
    ASSERT_NE(rowOf21(), -1);
    EXPECT_EQ(list->Rows()[static_cast<size_t>(rowOf21())].mParamId, static_cast<int32_t>(mResonance));

    // The button again leaves the mode; the panel closes and the tint goes.
    Click(button);
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(), -1);
    EXPECT_EQ(Tint(knob), kNoTint);

    // Swept up and down again, the controller catches Resonance on its way and then carries it: the control,
    // the host and the engine all end on the controller's last value. The whole run is one host gesture, ended
    // once the controller has been quiet a moment.
    const size_t sweepBegins = mHandler.mBegins.size();
    for (int value = 0; value <= 124; value += 4)
        SendController(21, value);
    for (int value = 124; value >= 40; value -= 4)
        SendController(21, value);
    Render(2);
    EXPECT_NEAR(mController->getParamNormalized(mResonance), 40.0 / 127.0, 1e-5);
    EXPECT_NEAR(LastHostEdit(mResonance), 40.0 / 127.0, 1e-5);
    EXPECT_NEAR(EngineValue(mResonance), 40.0f / 127.0f, 1e-5f);
    EXPECT_EQ(mHandler.mBegins.size(), sweepBegins + 1);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return mHandler.mBegins.size() == mHandler.mEnds.size(); }, 5000))
        << "the controller's gesture ends after its quiet";
    EXPECT_EQ(mHandler.mBegins.size(), sweepBegins + 1);

    // A right-click starts the mode with the control chosen, and opens no gesture.
    const size_t rightGestures = Gestures();
    Click(knob, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(),
              static_cast<int32_t>(mResonance));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(Gestures(), rightGestures);

    // Its row chosen in the panel, Delete forgets the assignment; Escape ends the mode.
    list->timerCallback(JuceVelmoraLib::MidiAssignmentResultList::kRowUpdateTimer);
    ASSERT_NE(rowOf21(), -1);
    list->SetSelectedRows({rowOf21()}, false);
    EXPECT_TRUE(testkit::gui::PressKey(*list, testkit::gui::MakeKey(juce::KeyPress::deleteKey)));
    EXPECT_EQ(mController->GetParamAssignedToController(21, 0, 0), -1);
    EXPECT_TRUE(EditorView()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(Tint(knob), kNoTint);

    // CC 21 now moves nothing, and a drag moves the knob again, inside one gesture.
    const double learnt = mController->getParamNormalized(mResonance);
    for (int value = 30; value <= 120; value += 2)
        SendController(21, value);
    EXPECT_EQ(mController->getParamNormalized(mResonance), learnt);
    const size_t begins = mHandler.mBegins.size();
    testkit::gui::Drag(knob, Centre(knob), Centre(knob) + juce::Point<float>(0.0f, 40.0f));
    EXPECT_LT(mController->getParamNormalized(mResonance), learnt);
    EXPECT_EQ(mHandler.mBegins.size(), begins + 1);
    EXPECT_EQ(mHandler.mBegins.size(), mHandler.mEnds.size());
}

TEST_F(ProductMidiLearn, ClosingTheEditorEndsTheModeAndARightClickedSwitchOpensNoGesture)
{
    Render(2);
    ASSERT_NE(OpenEditor(), nullptr);
    SmartComponent& button = Find("MidiLearnButton");
    Click(button);
    ASSERT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    EditorView()->removed();
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(), -1);

    // A right-click on a switch, a bar and a knob starts the mode, chooses the control and opens no gesture;
    // each is ended again before the next.
    for (const char* name : {"SequencerOn", "Step3Octave", "Cutoff"})
    {
        SCOPED_TRACE(name);
        SmartComponent& control = Find(name);
        const size_t gestures = Gestures();
        Click(control, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
        EXPECT_NE(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(), -1);
        EXPECT_EQ(Gestures(), gestures);
        EXPECT_TRUE(EditorView()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    }
}

// The learn panel closed by anything but the mode (a page switch, a script) ends the mode once, and opened
// again it starts nothing.
TEST_F(ProductMidiLearn, ClosingTheLearnPanelEndsTheModeAndOpeningItStartsNothing)
{
    Render(2);
    ASSERT_NE(OpenEditor(), nullptr);
    mController->SetGuiVisible(true);
    // Shown as a host's attachment shows the view and its root.
    EditorView()->setVisible(true);
    ASSERT_NE(EditorView()->GetRootView(), nullptr);
    EditorView()->GetRootView()->setVisible(true);
    SmartComponent& panel = Find("MidiLearnPanel");
    Click(Find("MidiLearnButton"));
    ASSERT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    ASSERT_TRUE(panel.isVisible());
    Click(Find("Resonance"));
    ASSERT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(),
              static_cast<int32_t>(mResonance));

    panel.setVisible(false);
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_EQ(mController->GetMidiLearn().GetCurrentParamIdSelectedForMidiCCAssignment(), -1);
    EXPECT_FALSE(panel.isVisible());
    panel.setVisible(true);
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    panel.setVisible(false);

    // The button still starts and ends the mode.
    Click(Find("MidiLearnButton"));
    EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_TRUE(panel.isVisible());
    Click(Find("MidiLearnButton"));
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_FALSE(panel.isVisible());
}

// Hosts that keep the keyboard focus on the editor hand Delete and Backspace to the view, not to the learn
// list: either key still forgets the assignment of the row chosen in the panel.
TEST_F(ProductMidiLearn, DeleteOrBackspaceAtTheEditorForgetsTheChosenAssignment)
{
    Render(2);
    ASSERT_NE(OpenEditor(), nullptr);
    mController->SetGuiVisible(true);
    auto* list = dynamic_cast<JuceVelmoraLib::MidiAssignmentResultList*>(&Find("MidiLearnList"));
    ASSERT_NE(list, nullptr);
    for (const int key : {juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey})
    {
        SCOPED_TRACE(key);
        Click(Find("MidiLearnButton"));
        ASSERT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
        Click(Find("Resonance"));
        SendController(21, 20);
        ASSERT_EQ(mController->GetParamAssignedToController(21, 0, 0), static_cast<int32_t>(mResonance));
        list->timerCallback(JuceVelmoraLib::MidiAssignmentResultList::kRowUpdateTimer);
        int32_t row = -1;
        for (size_t i = 0; i < list->Rows().size(); ++i)
            if (list->Rows()[i].mCC == 21 && list->Rows()[i].mChannel == 0)
                row = static_cast<int32_t>(i);
        ASSERT_NE(row, -1);
        list->SetSelectedRows({row}, false);
        EXPECT_TRUE(EditorView()->keyPressed(juce::KeyPress(key)));
        EXPECT_EQ(mController->GetParamAssignedToController(21, 0, 0), -1);
        EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
        EXPECT_TRUE(EditorView()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    }
    // Outside the mode the keys are not the editor's.
    EXPECT_FALSE(EditorView()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
}
