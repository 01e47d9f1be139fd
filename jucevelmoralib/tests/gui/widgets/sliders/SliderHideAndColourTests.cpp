// Sliders hidden at their reset value and background colours that follow the value.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithHideOnDefaultValue.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithVaryingColor.h"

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
// A "hiddenandvarying" softbar "h" on "Level" (id 5, reset value 0.5).
struct HideRig
{
    // The starting value goes in before the build, so a test can check the state the slider has at
    // creation, without an update.
    explicit HideRig(const std::string& attributes, float value)
    {
        gui.AddParameter("Level", 5, value).defaultValue = 0.5f;
        built = gui.Build(R"(<softbar title="h" param="Level" type="hiddenandvarying" x="0" y="0" w="20" h="100" )" +
                          attributes + "/>");
        slider = gui.Find<ISlider>("h");
    }
    // Changes the model first and then notifies the slider, which reads the new value during the
    // call.
    void Set(float value)
    {
        gui.Parameter(5).value = value;
        slider->UpdateViewFromModel(5);
    }
    // Returns the colour the slider currently holds for its background, not a painted pixel, so it
    // can be read even while the slider is hidden.
    juce::Colour Background() { return slider->Background().GetColour(); }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};
} // namespace

TEST(HideOnDefaultValue, CoverAtTheResetValueAtScaleOneAndTwo)
{
    HideRig rig(R"(hidding-color="FF00FF00" bg-color="FF000000")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        // A point near the corner and one in the centre are both green, so the cover spans the
        // slider and not just its track.
        EXPECT_EQ(PixelAt(image, 1.0f, 1.0f, scale), juce::Colour(0xFF00FF00u)) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 50.0f, scale), juce::Colour(0xFF00FF00u)) << scale;
    }
    rig.Set(0.7f);
    EXPECT_NE(PixelAt(testkit::gui::PaintComponent(*rig.slider), 10.0f, 50.0f), juce::Colour(0xFF00FF00u));
}

TEST(HideOnDefaultValue, TransparencyModeAndReversedSliders)
{
    // In this mode the component's own alpha is switched between 0 and 1 instead of painting a
    // cover. The first check has no update before it: a slider created at its reset value starts
    // hidden.
    HideRig rig(R"(hide-component-mode="1" hidding-color="FF00FF00")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f);
    rig.Set(0.6f);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 1.0f);
    rig.Set(0.5f);
    EXPECT_FLOAT_EQ(rig.slider->getAlpha(), 0.0f);

    // Reversed: a stored value at the reset value still counts, compared in the slider's orientation.
    WidgetFromXml gui;
    // 0.2 is chosen because it isn't symmetric: the reversed slider holds 0.8, so the reset value
    // must be mirrored to 0.8 as well before comparing. With 0.5 a missing mirror would go
    // unnoticed.
    gui.AddParameter("Level", 5, 0.2f).defaultValue = 0.2f;
    ASSERT_TRUE(gui.Build(
        R"(<softbar title="h" param="Level" type="hiddenandvarying" reverse="1" hide-component-mode="1" x="0" y="0" w="20" h="100"/>)"))
        << gui.Error();
    EXPECT_FLOAT_EQ(gui.Find<ISlider>("h")->getAlpha(), 0.0f);
}

TEST(HideOnDefaultValue, HidesAtTheResetValueNotTheDefault)
{
    WidgetFromXml gui;
    // Default and reset value differ, so the two checks separate them: hidden at 0.25, the reset
    // value, and fully visible at 0.75, the default.
    auto& level = gui.AddParameter("Level", 5, 0.25f);
    level.defaultValue = 0.75f;
    level.resetValue = 0.25f;
    ASSERT_TRUE(gui.Build(
        R"(<softbar title="h" param="Level" type="hiddenandvarying" hide-component-mode="1" x="0" y="0" w="20" h="100"/>)"))
        << gui.Error();
    ISlider* slider = gui.Find<ISlider>("h");
    EXPECT_FLOAT_EQ(slider->getAlpha(), 0.0f);
    gui.Parameter(5).value = 0.75f;
    slider->UpdateViewFromModel(5);
    EXPECT_FLOAT_EQ(slider->getAlpha(), 1.0f);
}

TEST(VaryingColor, AlphaModeAndColourMode)
{
    // Expected alphas are fractions of 255: 0.8 * 255 = 204, and 0.5 * 255 = 127.5 is rounded up
    // to 128. The values 0.8 and 0.2 lie equally far from the origin 0.5 and get the same alpha.
    // Equal limits of 0.5 hold the alpha at 128 even at 0.9.
    const struct
    {
        const char* attributes;
        float value;
        juce::uint8 alpha;
    } alphas[] = {
        {"", 0.5f, 128},
        {"", 0.0f, 255},
        {"", 1.0f, 255},
        {R"(min-alpha="0.2" max-alpha="0.8" alpha-origin="0.5")", 0.8f, 204},
        {R"(min-alpha="0.2" max-alpha="0.8" alpha-origin="0.5")", 0.2f, 204},
        {R"(min-alpha="0.5" max-alpha="0.5" alpha-origin="0.5")", 0.9f, 128},
    };
    for (const auto& c : alphas)
    {
        // Built at 0.1, which no row uses, so the alpha checked must result from the update that
        // follows.
        HideRig rig(std::string(R"(bg-color="FF102030" hide-component-mode="1" )") + c.attributes, 0.1f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.Set(c.value);
        EXPECT_EQ(rig.Background().getAlpha(), c.alpha) << c.attributes << " at " << c.value;
        // The red part of the configured colour stays as it was; the value changes the alpha.
        EXPECT_EQ(rig.Background().getRed(), 0x10);
    }

    HideRig colours(R"(positive-color="FFFF0000" neutral-color="FF0000FF" hide-component-mode="1")", 0.1f);
    ASSERT_TRUE(colours.built) << colours.gui.Error();
    // 0.75 is halfway from the neutral point 0.5 to 1, so red and blue each get 127.5, cut to 127.
    // Colour blending truncates, whereas the alpha above is rounded.
    colours.Set(0.75f);
    EXPECT_EQ(colours.Background(), juce::Colour(127, 0, 127)) << "halfway, truncated";
    colours.Set(1.0f);
    EXPECT_EQ(colours.Background(), juce::Colour(0xFFFF0000u));
    HideRig positive(R"(positive-color="FFFF0000" hide-component-mode="1")", 0.1f);
    ASSERT_TRUE(positive.built);
    // 0.25 lies on the negative side, so the configured positive colour plays no part and the
    // result is fully transparent.
    positive.Set(0.25f);
    EXPECT_EQ(positive.Background().getARGB(), 0x00FFFFFFu) << "between two unset colours";

    // One case for each limit: a minimum above 1, a maximum below its minimum, and an origin below
    // 0. Each refuses the slider at creation.
    for (const auto& [attributes, message] :
         {std::pair<const char*, const char*> {R"(min-alpha="1.5")", "(h) WithVaryingColor: Invalid min alpha"},
          {R"(min-alpha="0.5" max-alpha="0.3")", "(h) WithVaryingColor: Invalid max alpha"},
          {R"(alpha-origin="-1")", "(h) WithVaryingColor: Invalid alpha origin"}})
    {
        HideRig bad(attributes, 0.1f);
        EXPECT_FALSE(bad.built);
        EXPECT_NE(bad.gui.Error().find(message), std::string::npos) << bad.gui.Error();
    }
}
