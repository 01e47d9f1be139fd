// The velocity lane of slider children: which sliders show and how wide, the selection borders and the
// note-change signal, a group drag from each slider's own thumb, and a deleted slider forgotten.
#include "jucevelmoralib/src/widgets/rolls/VelocityRollWithFloatParams.h"

#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::ISlider;
using JuceVelmoraLib::PianoRollWithFloatParams;
using JuceVelmoraLib::VelocityRollWithFloatParams;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;

namespace
{
constexpr int kSteps = 4;

struct Lane : gui::WidgetFromXml
{
    ~Lane() { mGui.mRoot.ClearNamedChildren(); }
    // Four steps of one slot in a 40-pixel lane; every step on, every pitch used.
    bool BuildLane(bool withAllSliders = true)
    {
        mNames = PianoRollWithFloatParams::MakeRoleNames(kSteps, 1);
        std::string children;
        for (size_t i = 0; i < mNames.size(); ++i)
        {
            std::string name(1, 'p');
            name += std::to_string(i);
            gui::FakeParameter& p = AddParameter(name, 100 + static_cast<std::int32_t>(i));
            const std::string& role = mNames[i];
            if (role.rfind("Pitch", 0) == 0)
                p.items.assign(129, "x");
            else if (role.rfind("Length", 0) == 0)
                p.items.assign(128, "x");
            else if (role.rfind("StepState", 0) == 0 || role == "OnOff")
                p.value = 1.0f;
            else if (role.rfind("Velocity", 0) == 0)
                p.value = 0.5f;
            children += R"(<multiple_params title=")" + role + R"(" param=")" + name + R"("/>)";
        }
        for (int s = 0; s < (withAllSliders ? kSteps : kSteps - 1); ++s)
            children += R"(<slider title="v_Slider_S)" + std::to_string(s) +
                        R"(_I0" type="fader" fader-size="4" param="p)" + std::to_string(3 + 2 * kSteps + s) +
                        R"(" x=")" + std::to_string(10 * s) + R"(" y="0" w="10" h="100"/>)";
        return Build(R"(<velocityroll title="v" x="0" y="0" w="40" h="100" steps-count="4" max-steps-per-column="1">)" +
                     children + "</velocityroll>");
    }
    VelocityRollWithFloatParams& Roll() { return *Find<VelocityRollWithFloatParams>("v"); }
    gui::FakeParameter& Role(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        return Parameter(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }
    void Changed(const std::string& name)
    {
        const auto found = std::find(mNames.begin(), mNames.end(), name);
        Roll().UpdateViewFromModel(100 + static_cast<std::int32_t>(found - mNames.begin()));
    }
    float Border(int step)
    {
        ISlider* slider = Roll().GetSlider(step, 0);
        return static_cast<float>(
            slider->GetAttributeTable().GetAttribute("fader-border-thickness").mGetter(*slider).GetDouble());
    }
    std::vector<std::string> mNames;
};
} // namespace

TEST(VelocityRollTests, SlidersFollowPitchLengthAndStepState)
{
    Lane missing;
    EXPECT_FALSE(missing.BuildLane(false));
    EXPECT_NE(missing.Error().find("Missing sliders"), std::string::npos) << missing.Error();
    Lane lane;
    ASSERT_TRUE(lane.BuildLane()) << lane.Error();
    VelocityRollWithFloatParams& roll = lane.Roll();
    lane.Role("Pitch_S1_I0").value = 0.5f;
    lane.Role("Length_S1_I0").value = 3.5f / 128.0f;
    lane.Changed("Length_S1_I0");
    // Length index 3 in 10-pixel columns: 20 pixels.
    EXPECT_TRUE(roll.GetSlider(1, 0)->isVisible());
    EXPECT_EQ(roll.GetSlider(1, 0)->getWidth(), 20);
    // An empty pitch slot and a step switched off hide their sliders.
    lane.Role("Pitch_S2_I0").value = 1.0f;
    lane.Changed("Pitch_S2_I0");
    EXPECT_FALSE(roll.GetSlider(2, 0)->isVisible());
    lane.Role("StepState_S1").value = 0.0f;
    lane.Changed("StepState_S1");
    EXPECT_FALSE(roll.GetSlider(1, 0)->isVisible());
}

TEST(VelocityRollTests, ClicksAndTheSlotSelectSliders)
{
    Lane lane;
    ASSERT_TRUE(lane.BuildLane()) << lane.Error();
    VelocityRollWithFloatParams& roll = lane.Roll();
    std::vector<std::pair<int, int>> notes;
    SignalSlotEntry entry;
    ASSERT_TRUE(roll.GetSignal("CurentNoteChanged", entry));
    GetSignalObject<void(std::int32_t, std::int32_t)>(entry)->connect(
        [&](std::int32_t s, std::int32_t k) { notes.emplace_back(s, k); });
    const juce::MouseEvent click = gui::MakeMouseEvent(*roll.GetSlider(2, 0), {5.0f, 50.0f});
    roll.onSmartComponentClicked(roll.GetSlider(2, 0), click);
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>> {{-1, -1}, {2, 0}}));
    EXPECT_EQ(lane.Border(2), 2.0f);
    roll.onSmartComponentClicked(roll.GetSlider(2, 0), click);
    EXPECT_EQ(notes.size(), 2u);
    roll.SetEditedNote(0, 0);
    roll.SetEditedNote(3, 0);
    EXPECT_EQ(lane.Border(0), 2.0f);
    EXPECT_EQ(lane.Border(3), 2.0f);
    roll.SetEditedNote(-1, -1);
    for (int s = 0; s < kSteps; ++s)
        EXPECT_EQ(lane.Border(s), 0.0f) << s;
}

TEST(VelocityRollTests, AGroupDragMovesEverySelectedSliderAndADeletedOneIsForgotten)
{
    Lane lane;
    ASSERT_TRUE(lane.BuildLane()) << lane.Error();
    VelocityRollWithFloatParams& roll = lane.Roll();
    for (int s : {0, 1, 2})
        roll.SetEditedNote(s, 0);
    lane.mParameters.mJournal.clear();
    ISlider& pressed = *roll.GetSlider(0, 0);
    gui::Drag(pressed, {5.0f, 50.0f}, {5.0f, 40.0f}, 2);
    // The other two were driven up from their own thumbs (0.5 at the centre of the 100-pixel slider).
    for (const char* name : {"Velocity_S1_I0", "Velocity_S2_I0"})
        EXPECT_GT(lane.Role(name).value, 0.5f) << name;
    EXPECT_EQ(lane.Role("Velocity_S3_I0").value, 0.5f);
    delete roll.GetSlider(2, 0);
    EXPECT_EQ(roll.GetSlider(2, 0), nullptr);
    roll.UpdateSlider(2);
    gui::Drag(*roll.GetSlider(0, 0), {5.0f, 40.0f}, {5.0f, 30.0f}, 2);
}

// A float track length answers its own four bytes, yet it takes the normalised length, not the row's floats.
TEST(VelocityRollTests, AFloatTrackLengthIsWrittenAsItsNormalisedValue)
{
    Lane lane;
    ASSERT_TRUE(lane.BuildLane()) << lane.Error();
    lane.Role("TrackLength").value = 0.25f;
    lane.Roll().WriteSequenceToParams();
    EXPECT_TRUE(lane.Role("TrackLength").data.empty());
    // Four steps of four: (4 - 1) / (4 - 1).
    EXPECT_FLOAT_EQ(lane.Role("TrackLength").value, 1.0f);
}
