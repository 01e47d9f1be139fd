// The ring editor of a trance-gate pattern: painting, tying and erasing steps by click and sweep, the restoring
// sweep back, duplication and rotation, the step count written back, and the playing step.
#include "jucevelmoralib/src/widgets/sequencers/TranceGateSequencerEditor.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::TranceGateSequencerEditor;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;

namespace
{
enum : std::int32_t
{
    kSteps = 1,
    kTies = 2,
    kCount = 3,
    kCurrent = 4,
    kLeft = 5,
    kRight = 6
};

struct Gate : gui::WidgetFromXml
{
    Gate() : gui::WidgetFromXml(400, 400) {}
    ~Gate() { mGui.mRoot.ClearNamedChildren(); }

    bool BuildGate(int steps, const std::string& on = {}, const std::string& tie = {}, bool withCount = true)
    {
        auto& s = AddParameter("steps", kSteps);
        s.dataSize = 32;
        s.data = on;
        s.data.resize(32, '\0');
        auto& t = AddParameter("ties", kTies);
        t.dataSize = 32;
        t.data = tie;
        t.data.resize(32, '\0');
        AddParameter("nb", kCount, static_cast<float>(steps - 2) / 30.0f).items.assign(31, "n");
        AddParameter("cur", kCurrent).items.assign(64, "c");
        AddParameter("rl", kLeft).items.assign(2, "r");
        AddParameter("rr", kRight).items.assign(2, "r");
        return Build(R"(<trance-gate-sequencer-editor title="gate" x="0" y="0" w="200" h="200"
                          step-on-color="FF00FF00" step-off-color="FF000000" step-current-color-on="FFFF0000"
                          step-current-color-off="FFFFFF00">
              <multiple_params title="steps" param="steps"/>
              <multiple_params title="ties" param="ties"/>)" +
                     std::string(withCount ? R"(<multiple_params title="nb-steps" param="nb"/>)" : "") + R"(
              <multiple_params title="current-step" param="cur"/>
              <multiple_params title="rotate-left" param="rl"/>
              <multiple_params title="rotate-right" param="rr"/>
            </trance-gate-sequencer-editor>)");
    }
    TranceGateSequencerEditor& G() { return *Find<TranceGateSequencerEditor>("gate"); }
    // A point in the middle of the ring segment of step i.
    juce::Point<float> StepPoint(int i)
    {
        const float sector = 6.2831853f / static_cast<float>(G().GetStepCount());
        const float angle = (static_cast<float>(i) + 0.5f) * sector;
        return {100.0f + 88.0f * std::sin(angle), 100.0f - 88.0f * std::cos(angle)};
    }
    std::string On() const { return Pattern(G2().GetPattern().on); }
    std::string Ties() const { return Pattern(G2().GetPattern().tie); }
    const TranceGateSequencerEditor& G2() const
    {
        return *const_cast<Gate*>(this)->Find<TranceGateSequencerEditor>("gate");
    }
    std::string Pattern(const std::array<std::uint8_t, 32>& bytes) const
    {
        std::string out;
        for (std::uint32_t i = 0; i < G2().GetStepCount(); ++i)
            out += bytes[i] != 0 ? '1' : '0';
        return out;
    }
    // A sweep through the steps, one drag event each.
    void Sweep(const std::vector<int>& steps, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        gui::MouseMove(G(), StepPoint(steps.front()));
        gui::MouseDown(G(), StepPoint(steps.front()), buttons);
        gui::MouseOptions drag;
        drag.dragged = true;
        drag.downAt = StepPoint(steps.front());
        drag.modifiers = buttons;
        for (size_t k = 1; k < steps.size(); ++k)
            G().mouseDrag(gui::MakeMouseEvent(G(), StepPoint(steps[k]), drag));
        gui::MouseUp(G(), StepPoint(steps.back()), buttons);
    }
};

std::string Bytes(const std::string& pattern)
{
    std::string out;
    for (char c : pattern)
        out += c == '1' ? '\1' : '\0';
    return out;
}
} // namespace

TEST(TranceGateSequencerEditorTests, TheStepsTiesAndCountMustBeBound)
{
    Gate gate;
    EXPECT_FALSE(gate.BuildGate(8, {}, {}, false));
    EXPECT_NE(gate.Error().find("gate: Missing required parameter nb-steps."), std::string::npos) << gate.Error();
}

TEST(TranceGateSequencerEditorTests, ClicksSwitchStepsAndRightClicksErase)
{
    Gate gate;
    ASSERT_TRUE(gate.BuildGate(8, Bytes("01100000"), Bytes("01000000"))) << gate.Error();
    EXPECT_EQ(gate.G().GetStepCount(), 8u);
    EXPECT_EQ(gate.On(), "01100000");
    gui::Click(gate.G(), gate.StepPoint(0));
    EXPECT_EQ(gate.On(), "11100000");
    EXPECT_EQ(gate.Parameter(kSteps).data.substr(0, 3), Bytes("111"));
    // A left click on an on step switches it off at the release, with its ties.
    gui::Click(gate.G(), gate.StepPoint(2));
    EXPECT_EQ(gate.On(), "11000000");
    EXPECT_EQ(gate.Ties(), "00000000");
    // Released outside the step, it stays on.
    gui::MouseDown(gate.G(), gate.StepPoint(1));
    gui::MouseUp(gate.G(), {100.0f, 100.0f});
    EXPECT_EQ(gate.On(), "11000000");
    // The right button erases at the press.
    gui::MouseDown(gate.G(), gate.StepPoint(1), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(gate.On(), "10000000");
    gui::MouseUp(gate.G(), gate.StepPoint(1), juce::ModifierKeys::rightButtonModifier);
    // The centre of the ring is not part of the editor.
    EXPECT_FALSE(gate.G().hitTest(100, 100));
    EXPECT_TRUE(gate.G().hitTest(static_cast<int>(gate.StepPoint(3).x), static_cast<int>(gate.StepPoint(3).y)));
}

TEST(TranceGateSequencerEditorTests, SweepsPaintTiedRunsAndRestoreOnTheWayBack)
{
    Gate gate;
    ASSERT_TRUE(gate.BuildGate(8, Bytes("10000000"))) << gate.Error();
    // From an on step clockwise over three off steps: one long tied run.
    gate.Sweep({0, 1, 2, 3});
    EXPECT_EQ(gate.On(), "11110000");
    EXPECT_EQ(gate.Ties(), "11100000");
    EXPECT_FALSE(gate.G().GetRunShape(0).isEmpty());
    EXPECT_TRUE(gate.G().GetRunShape(1).isEmpty());
    EXPECT_TRUE(gate.G().GetRunShape(3).isEmpty());
    // There and back again: the swept steps return to what they were.
    Gate back;
    ASSERT_TRUE(back.BuildGate(8, Bytes("10000000"))) << back.Error();
    back.Sweep({0, 1, 2, 3, 2, 1, 0});
    EXPECT_EQ(back.On(), "10000000");
    EXPECT_EQ(back.Ties(), "00000000");
    // A right-button sweep erases and unties.
    gate.Sweep({1, 2, 3}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(gate.On(), "10000000");
    EXPECT_EQ(gate.Ties(), "00000000");
    // Anticlockwise from an off step: steps switch on, untied; a jump over a step edits nothing.
    gate.Sweep({6, 5, 4});
    EXPECT_EQ(gate.On(), "10001110");
    EXPECT_EQ(gate.Ties(), "00000000");
    gate.Sweep({2, 5});
    EXPECT_EQ(gate.On(), "10101110");
}

TEST(TranceGateSequencerEditorTests, WithTwoStepsEachIsTheOthersNeighbour)
{
    Gate gate;
    ASSERT_TRUE(gate.BuildGate(2, Bytes("00"))) << gate.Error();
    ASSERT_EQ(gate.G().GetStepCount(), 2u);
    gate.Sweep({0, 1});
    EXPECT_EQ(gate.On(), "11");
}

TEST(TranceGateSequencerEditorTests, DuplicationRotationAndTheWrittenCount)
{
    Gate gate;
    ASSERT_TRUE(gate.BuildGate(12, Bytes("110000000001"), Bytes("100000000001"))) << gate.Error();
    SignalSlotEntry entry;
    ASSERT_TRUE(gate.G().GetSlot("DuplicateSequence", entry));
    (*entry.GetSlotCallable<void()>())();
    EXPECT_EQ(gate.G().GetPattern().count, 24u);
    // Read back through the parameter, the count is kept.
    gate.G().UpdateViewFromModel(kCount);
    EXPECT_EQ(gate.G().GetStepCount(), 24u);
    EXPECT_EQ(gate.On(), "110000000001110000000001");
    EXPECT_EQ(gate.Ties(), "100000000000100000000001");
    // With 20 steps nothing happens.
    gate.Parameter(kCount).value = 18.0f / 30.0f;
    gate.G().UpdateViewFromModel(kCount);
    ASSERT_EQ(gate.G().GetStepCount(), 20u);
    (*entry.GetSlotCallable<void()>())();
    EXPECT_EQ(gate.G().GetPattern().count, 20u);

    // Rotating left moves the first step's tie to the last place; every edit keeps the length.
    Gate rotate;
    ASSERT_TRUE(rotate.BuildGate(5, Bytes("11001"), Bytes("10000"))) << rotate.Error();
    ASSERT_TRUE(rotate.G().GetSlot("RotateLeft", entry));
    (*entry.GetSlotCallable<void()>())();
    EXPECT_EQ(rotate.On(), "10011");
    EXPECT_EQ(rotate.Ties(), "00001");
    rotate.G().UpdateViewFromModel(kCount);
    EXPECT_EQ(rotate.G().GetStepCount(), 5u);
    rotate.Parameter(kRight).value = 0.9f;
    rotate.G().UpdateViewFromModel(kRight);
    EXPECT_EQ(rotate.On(), "11001");
    gui::Click(rotate.G(), rotate.StepPoint(2));
    rotate.G().UpdateViewFromModel(kCount);
    EXPECT_EQ(rotate.G().GetStepCount(), 5u);
    EXPECT_NEAR(rotate.Parameter(kCount).value, 3.0f / 30.0f, 1e-6);
}

TEST(TranceGateSequencerEditorTests, PaintsThePlayingStepOnlyWhenItExists)
{
    Gate gate;
    ASSERT_TRUE(gate.BuildGate(8, Bytes("11000000"), {})) << gate.Error();
    gate.Parameter(kCurrent).value = 2.5f / 64.0f;
    gate.G().UpdateViewFromModel(kCurrent);
    ASSERT_EQ(gate.G().GetCurrentStep(), 2u);
    juce::Image image = gui::PaintComponent(gate.G());
    EXPECT_EQ(gui::PixelAt(image, gate.StepPoint(1).x, gate.StepPoint(1).y), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(gui::PixelAt(image, gate.StepPoint(2).x, gate.StepPoint(2).y), juce::Colour(0xFFFFFF00u));
    EXPECT_EQ(gui::PixelAt(image, gate.StepPoint(3).x, gate.StepPoint(3).y), juce::Colour(0xFF000000u));
    // A playing step of 40 has no record: nothing is read past the 32 steps and nothing is highlighted.
    gate.Parameter(kCurrent).value = 40.5f / 64.0f;
    gate.G().UpdateViewFromModel(kCurrent);
    ASSERT_EQ(gate.G().GetCurrentStep(), 40u);
    image = gui::PaintComponent(gate.G());
    EXPECT_EQ(gui::PixelAt(image, gate.StepPoint(2).x, gate.StepPoint(2).y), juce::Colour(0xFF000000u));
    SignalSlotEntry entry;
    ASSERT_TRUE(gate.G().GetSlot("SetStepOnColor", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("FF123456");
    EXPECT_EQ(gate.G().GetStepOnColour(), juce::Colour(0xFF123456u));
}
