// Switch sliders: a "Switch" parameter engaged past the end of the travel and released by dragging back,
// clicking or double-clicking; the cover image and the tooltips.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithSwitch.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical softbar "w" on "Level" (id 5) with "Sw" (id 6) titled "Switch"; 0.0625 per pixel.
struct SwitchRig
{
    // The default value of 0.25 is four pixels from the lower end at 0.0625 per pixel, which the
    // drag distances in the tests rely on. The title can be changed to make the build fail.
    explicit SwitchRig(const std::string& attributes, float value = 0.25f, const std::string& title = "Switch")
    {
        gui.AddParameter("Level", 5, value);
        gui.AddParameter("Sw", 6, 0.0f);
        built = gui.Build(
            R"(<softbar title="w" param="Level" type="switch" x="0" y="0" w="20" h="100" sensitivity="0.0625" )" +
            attributes + R"(><multiple_params param="Sw" title=")" + title + R"("/></softbar>)");
        slider = gui.Find<ISlider>("w");
        feature = dynamic_cast<WithSwitch*>(slider);
    }
    // Press at y = 50, then drag through the positions.
    void DragThrough(std::initializer_list<float> ys)
    {
        testkit::gui::MouseDown(*slider, {10.0f, 50.0f});
        testkit::gui::MouseOptions drag;
        drag.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        drag.dragged = true;
        // The press position stays the same for all moves, as it would in one real gesture, while
        // the current position changes with each step.
        drag.downAt = juce::Point<float>(10.0f, 50.0f);
        float last = 50.0f;
        for (const float y : ys)
        {
            slider->mouseDrag(testkit::gui::MakeMouseEvent(*slider, {10.0f, y}, drag));
            last = y;
        }
        // The release reuses the drag options at the last position, so it ends a drag and is not
        // taken for a click, which would switch off an engaged switch.
        slider->mouseUp(testkit::gui::MakeMouseEvent(*slider, {10.0f, last}, drag));
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithSwitch* feature = nullptr;
};
} // namespace

TEST(Switch, EngagedPastTheEndAndReleasedByDraggingBack)
{
    SwitchRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The attributes name no threshold, so this is the default that the pixel counts below are
    // chosen around.
    EXPECT_FLOAT_EQ(rig.feature->mSwitchSensitivity, 0.15f);
    // 4 pixels bring the value to 0; 2 more (0.125) stay under the threshold; 3 beyond the arrival engage.
    rig.DragThrough({54.0f, 56.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.0f);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f) << "under the threshold";
    // The first drag left the value at 0; it is put back so that the second drag again needs four
    // pixels to arrive at the end.
    rig.gui.Parameter(5).value = 0.25f;
    rig.DragThrough({54.0f, 57.0f});
    // The three pixels past the arrival at 54 make 3 x 0.0625 = 0.1875, above the threshold of
    // 0.15, where two pixels made 0.125.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 1.0f);
    EXPECT_TRUE(rig.feature->mIsSwitchOn);
    EXPECT_EQ(rig.slider->mDisplayState, 1);
    // Further outwards does nothing; back by more than the threshold releases, the value stays.
    rig.gui.Parameter(5).value = 0.0f;
    // The gesture is written out here instead of using DragThrough, because the switch has to be
    // looked at between the two moves.
    testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f});
    testkit::gui::MouseOptions drag;
    drag.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    drag.dragged = true;
    drag.downAt = juce::Point<float>(10.0f, 50.0f);
    // Thirty pixels further down, away from the travel. An engaged switch must not toggle again on
    // such a move.
    rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 80.0f}, drag));
    EXPECT_TRUE(rig.feature->mIsSwitchOn);
    // From 80 back to 47 is 33 pixels, and 47 is also 3 pixels above the press, or 0.1875.
    // Measured from either point, the way back is more than 0.15.
    rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 47.0f}, drag));
    EXPECT_FALSE(rig.feature->mIsSwitchOn);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f);
    // The same move upwards would raise the value of a slider whose switch is off; here it is
    // spent on releasing the switch.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.0f) << "releasing does not move the slider";
    rig.slider->mouseUp(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 47.0f}, drag));
}

TEST(Switch, ClicksUpdatesAndTheMaximumEnd)
{
    // Starting at 0.5 keeps the value away from both ends, so the jump to 1 below can only come
    // from the switch.
    SwitchRig rig(R"(switch-on-max="1")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.feature->mSwitchOnMin);
    rig.gui.Parameter(6).value = 1.0f;
    // The switch is engaged from the model this time, with no gesture: the update for id 6 must
    // bring the flag and the main value into line.
    rig.slider->UpdateViewFromModel(6);
    EXPECT_TRUE(rig.feature->mIsSwitchOn);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 1.0f) << "the displayed value moves to the switch's end";
    testkit::gui::Click(*rig.slider, {10.0f, 50.0f});
    EXPECT_FALSE(rig.feature->mIsSwitchOn);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f) << "a click writes the off-state";

    // So does a press held long without moving, which the toolkit marks as dragged.
    rig.gui.Parameter(6).value = 1.0f;
    rig.slider->UpdateViewFromModel(6);
    // Without this check the expectations after the release could pass on a switch that had never
    // been on.
    ASSERT_TRUE(rig.feature->mIsSwitchOn);
    testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f});
    testkit::gui::MouseOptions held;
    held.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    held.dragged = true;
    held.downAt = juce::Point<float>(10.0f, 50.0f);
    // The press time is set one second back while the position stays at the press point, which
    // gives a long hold with no movement. The release must go by the distance and not by the
    // dragged flag.
    held.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
    rig.slider->mouseUp(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f}, held));
    EXPECT_FALSE(rig.feature->mIsSwitchOn);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f);
    EXPECT_EQ(rig.slider->mDisplayState, 0);

    // The off-state is the opposite end of the on-state: 1 gives 0 and 0 gives 1. The middle value
    // 0.5 counts as low, so its off-state is 1.
    for (const auto& [state, off] : {std::pair<const char*, float> {"1", 0.0f}, {"0.5", 1.0f}, {"0", 1.0f}})
    {
        SwitchRig states(std::string("switch-on-state=\"") + state + "\"");
        ASSERT_TRUE(states.built);
        EXPECT_FLOAT_EQ(states.feature->mOffState, off) << state;
    }
    std::int32_t id = 6;
    const juce::MouseEvent e = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f});
    // The feature acts on events that carry the slider's main id, 5. With the id of the switch it
    // returns false and so does not claim the event.
    EXPECT_FALSE(rig.feature->HandleMouseEvent(SliderMouseDrag, e, id)) << "the switch's own events are left alone";
}

TEST(Switch, ErrorsImageAndTooltips)
{
    // Each row breaks one rule: both ends requested at once, a title that differs from "Switch"
    // only in its first letter's case, and an image that cannot be found. Each must fail the build
    // and name the slider, w.
    const struct
    {
        const char* attributes;
        const char* title;
        const char* message;
    } errors[] = {
        {R"(switch-on-min="1" switch-on-max="1")", "Switch",
         "Can't have both switch-on-min & switch-on-max in Switch Slider w"},
        {"", "switch", "Can't find switch parameter for component w"},
        {R"(switch-img="missing.png")", "Switch", "Can't find switch image missing.png for component w"},
    };
    for (const auto& c : errors)
    {
        SwitchRig rig(c.attributes, 0.25f, c.title);
        EXPECT_FALSE(rig.built) << c.attributes;
        EXPECT_NE(rig.gui.Error().find(c.message), std::string::npos) << rig.gui.Error();
    }

    // The image has to be written before the rig is built, since a description naming an image
    // that is not found fails.
    testkit::gui::ImageFixtures images;
    images.WritePng("cover.png", testkit::gui::ImageFixtures::Solid(juce::Colour(0xFF00FF00u), 4, 4));
    SwitchRig rig(R"(switch-img="cover.png" tooltip-off="Off now" bg-color="FF000000")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    std::vector<DeclarativeUI::ParamDisplayInfo> infos;
    // The slider is asked here, not the feature, so the list may hold other entries; the one for
    // the switch comes last.
    rig.slider->GetParamDisplayInfos(infos);
    // back() on an empty vector is undefined, so the test has to stop here if there is no entry.
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().mValueText, "Off now");
    EXPECT_EQ(infos.back().mParamId, 6);
    rig.gui.Parameter(6).value = 1.0f;
    rig.slider->UpdateViewFromModel(6);
    std::vector<DeclarativeUI::ParamDisplayInfo> onInfos;
    rig.slider->GetParamDisplayInfos(onInfos);
    ASSERT_FALSE(onInfos.empty());
    EXPECT_NE(onInfos.back().mValueText, "Off now") << "only the off text was given";
    // The switch is on at this point. The pixel is the centre of the 20 x 100 slider, where the
    // solid cover must hide the black background at both scales.
    for (const float scale : {1.0f, 2.0f})
        EXPECT_EQ(PixelAt(testkit::gui::PaintComponent(*rig.slider, scale), 10.0f, 50.0f, scale),
                  juce::Colour(0xFF00FF00u))
            << scale;
}
