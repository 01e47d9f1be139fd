// Values kept between two parameters, and drag steps read from a sensitivity curve.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithMappedSensitivity.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithParamConstrainer.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical softbar "c" of the set on "Level" (id 5); the children name further parameters: "Up" (id 6),
// "Down" (id 7).
struct Rig
{
    // Parameters are registered before the build, because the XML refers to them by name.
    // Attributes are spliced into the opening tag and children between the tags. If the build
    // fails, a test may use only the flag and the error text, not the slider pointer.
    Rig(const std::string& type, const std::string& attributes, const std::string& children, float value = 0.4f)
    {
        gui.AddParameter("Level", 5, value).defaultValue = 0.5f;
        gui.AddParameter("Up", 6, 0.6f);
        gui.AddParameter("Down", 7, 0.1f);
        built = gui.Build(R"(<softbar title="c" param="Level" type=")" + type + R"(" x="0" y="0" w="20" h="100" )" +
                          attributes + ">" + children + "</softbar>");
        slider = gui.Find<ISlider>("c");
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};

// The title chooses which limit the child supplies; the param names the parameter whose value
// becomes that limit.
const std::string kUpper = R"(<multiple_params param="Up" title="constrain-upper"/>)";
const std::string kLower = R"(<multiple_params param="Down" title="constrain-lower"/>)";
} // namespace

TEST(ParamConstrainer, LimitsFromTheConstrainingParameters)
{
    // With neither limit named the feature refuses to build, and the message carries the slider's
    // title.
    Rig missing("constrained", "", "");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("(c) WithParamConstrainer requires at least a multiple-param with title "
                                       "\"constrain-upper\" or \"constrain-lower\""),
              std::string::npos)
        << missing.gui.Error();

    Rig rig("constrained", R"(constrain-upper-margin="0.1")", kUpper);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto* c = dynamic_cast<WithParamConstrainer*>(rig.slider);
    // The mixin learns the limit through this update for id 6, so it comes before the first offset
    // is asked for.
    rig.slider->UpdateViewFromModel(6);
    EXPECT_FLOAT_EQ(c->OffsetValue(0.4f, 0.5f, 5).mValue, 0.5f) << "upper 0.6 minus the margin";
    EXPECT_FLOAT_EQ(c->OffsetValue(0.2f, -0.5f, 5).mValue, 0.0f) << "the lower limit stays 0";
    // For id 6 the mixin gives -1, its sign for no answer, so the constraint binds only the
    // slider's main parameter here.
    EXPECT_FLOAT_EQ(c->OffsetValue(0.4f, 0.5f, 6).mValue, -1.0f) << "the constraining parameter is free";

    Rig both("constrained", "", kUpper + kLower);
    ASSERT_TRUE(both.built) << both.gui.Error();
    auto* crossed = dynamic_cast<WithParamConstrainer*>(both.slider);
    // Setting the fakes does not tell the slider anything, hence the two updates that follow.
    both.gui.Parameter(6).value = 0.5f;
    both.gui.Parameter(7).value = 0.7f;
    both.slider->UpdateViewFromModel(6);
    both.slider->UpdateViewFromModel(7);
    // With upper 0.5 below lower 0.7, the results match capping at 0.5 first and raising to 0.7
    // afterwards, so each input ends at 0.7.
    for (const float v : {0.0f, 0.6f, 1.0f})
        EXPECT_FLOAT_EQ(crossed->OffsetValue(v, 0.0f, 5).mValue, 0.7f) << "crossed limits: the lower wins";

    // Dragging through the slider stops at the limit.
    Rig drag("constrainedfader", R"(fader-size="10" sensitivity="0.01")", kUpper);
    ASSERT_TRUE(drag.built) << drag.gui.Error();
    drag.slider->UpdateViewFromModel(6);
    // Level starts at 0.4 and must come to rest on the upper limit of 0.6, which shows that the
    // constraint also acts on values written by a real drag.
    testkit::gui::Drag(*drag.slider, {10.0f, 60.0f}, {10.0f, 0.0f});
    EXPECT_NEAR(drag.gui.Parameter(5).value, 0.6f, 1e-4f);
}

TEST(MappedSensitivity, DragStepFromTheCurve)
{
    // The step runs linearly from min to max with the value: at 0.5 it is 0.001 + 0.5 * 0.009 =
    // 0.0055. Min may exceed max, which makes the curve fall. In bipolar mode the distance from
    // the centre replaces the value, so the far end gives max.
    const struct
    {
        const char* attributes;
        float value;
        float expected;
    } cases[] = {
        {"", 0.3f, 0.004f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 0.0f, 0.001f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 0.5f, 0.0055f},
        {R"(min-sensitivity="0.001" max-sensitivity="0.01")", 1.0f, 0.01f},
        {R"(min-sensitivity="0.01" max-sensitivity="0.001")", 1.0f, 0.001f},
        {R"(min-sensitivity="0" max-sensitivity="1" bipolar-sensitivity="1")", 0.25f, 0.5f},
        {R"(min-sensitivity="0.000001" max-sensitivity="1" bipolar-sensitivity="1")", 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        Rig rig("mapped_sensitivity", c.attributes, "", c.value);
        // The closing quote belongs to the search, so "0.001" and "0.000001" do not match. A min
        // of exactly 0 must fail the build, so that row's expected step is not read.
        if (std::string(c.attributes).find("min-sensitivity=\"0\"") != std::string::npos)
        {
            EXPECT_FALSE(rig.built);
            EXPECT_NE(rig.gui.Error().find("(c) WithMappedSensitivity: Invalid min sensitivity"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(rig.built) << c.attributes << rig.gui.Error();
        auto* m = dynamic_cast<WithMappedSensitivity*>(rig.slider);
        const juce::MouseEvent e = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f});
        EXPECT_NEAR(m->GetDragSensitivity(e, 5), c.expected, 1e-6f) << c.attributes << " at " << c.value;
    }
    Rig fine("mapped_sensitivity", "", "", 0.3f);
    ASSERT_TRUE(fine.built);
    testkit::gui::MouseOptions ctrl;
    ctrl.modifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    // Ctrl turns the 0.004 of the attribute-free row into 0.00025, a sixteenth.
    EXPECT_FLOAT_EQ(dynamic_cast<WithMappedSensitivity*>(fine.slider)
                        ->GetDragSensitivity(testkit::gui::MakeMouseEvent(*fine.slider, {1.0f, 1.0f}, ctrl), 5),
                    0.00025f);
    // The bipolar centre is the reset value (0.25), not the default (0.75); reversed, it is 0.75 as a GUI value.
    const struct
    {
        const char* reverse;
        float value;
        float expected;
    } centred[] = {
        {"", 0.25f, 0.001f},
        {"", 0.625f, 0.0055f},
        {"", 0.0f, 0.01f},
        {R"(reverse="1")", 0.25f, 0.001f},
        {R"(reverse="1")", 0.625f, 0.0055f},
    };
    for (const auto& c : centred)
    {
        Rig rig("mapped_sensitivity",
                std::string(R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1" )") + c.reverse,
                "", c.value);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Both values change after the build and without an update, so the expected steps hold
        // only if the mixin reads the centre when it is asked.
        rig.gui.Parameter(5).defaultValue = 0.75f;
        rig.gui.Parameter(5).resetValue = 0.25f;
        EXPECT_NEAR(dynamic_cast<WithMappedSensitivity*>(rig.slider)
                        ->GetDragSensitivity(testkit::gui::MakeMouseEvent(*rig.slider, {1.0f, 1.0f}), 5),
                    c.expected, 1e-6f)
            << c.reverse << " at " << c.value;
    }
    // A negative max is refused at build time, like the zero min above.
    Rig bad("mapped_sensitivity", R"(max-sensitivity="-1")", "");
    EXPECT_FALSE(bad.built);
    EXPECT_NE(bad.gui.Error().find("(c) WithMappedSensitivity: Invalid max sensitivity"), std::string::npos);
    // Bipolar on a parameter that cannot be reset uses the plain value.
    Rig plain("mapped_sensitivity", R"(min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="1")", "",
              1.0f);
    ASSERT_TRUE(plain.built);
    plain.gui.Parameter(5).resettable = false;
    EXPECT_NEAR(dynamic_cast<WithMappedSensitivity*>(plain.slider)
                    ->GetDragSensitivity(testkit::gui::MakeMouseEvent(*plain.slider, {1.0f, 1.0f}), 5),
                0.01f, 1e-6f);
}
