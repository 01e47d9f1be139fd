// The LFO shape screen: its refusals, the waveform tables morphed, shifted, warped and smoothed into the
// curve, the setting values, the shader uniforms and feedback dot, and drags that lock an axis and skip an
// unbound role.
#include "jucevelmoralib/src/widgets/displays/LfoShapeScreen.h"

#include "jucevelmoralib/src/graphics/Canvas.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::LfoShapeScreen;
namespace gui = testkit::gui;

namespace
{
const char* const kRoles[] = {"Shape",   "Symmetry", "ShapeEdit", "SymmetryEdit", "Unipolar",      "Phase",
                              "Setting", "Smooth",   "KeyTrack",  "Fade",         "PhaseFeedback", "ValueFeedback"};

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        for (int i = 0; i < 12; ++i)
            AddParameter(kRoles[i], i + 1);
        Parameter(2).value = 0.5f;
        Parameter(3).value = 0.5f;
        Parameter(4).value = 0.5f;
        Parameter(7).items = {"smooth", "keytrack", "fade"};
        Parameter(8).defaultValue = 0.25f;
        Parameter(10).defaultValue = 0.1f;
    }
    static std::string Params(const std::vector<int>& roles)
    {
        std::string params;
        for (const int role : roles)
            params += std::string(R"(<multiple_params title=")") + kRoles[role] + R"(" param=")" + kRoles[role] +
                      R"("/>)";
        return params;
    }
    bool BuildScreen(const std::string& attributes, const std::string& params)
    {
        return Build(R"(<lfoscreen title="lfo" x="0" y="0" w="400" h="100" fg-color="FFFF0000" )" + attributes + ">" +
                     params + "</lfoscreen>");
    }
    LfoShapeScreen& Make(const std::string& attributes,
                         const std::vector<int>& roles = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
    {
        EXPECT_TRUE(BuildScreen(attributes, Params(roles))) << Error();
        auto* screen = Find<LfoShapeScreen>("lfo");
        if (screen == nullptr)
            throw std::runtime_error("no screen: " + Error());
        screen->SetClock([this] { return mNow; });
        return *screen;
    }
    void Set(LfoShapeScreen& screen, int id, float value)
    {
        Parameter(id).value = value;
        screen.UpdateViewFromModel(id);
    }
    std::int64_t mNow = 0;
};

// The curve after the screen computed it.
const std::vector<float>& Curve(LfoShapeScreen& screen)
{
    screen.ComputeCurve();
    return screen.GetCurve();
}
} // namespace

TEST(LfoShapeScreenTests, DescriptionsThatCannotWorkAreRefused)
{
    const struct
    {
        std::string attributes;
        std::string text;
    } cases[] = {
        {R"(waveforms="Sine,Noise")", "lfo: waveforms: 'Noise' not found."},
        {R"(waveforms=",,")", "lfo: waveforms: the list names no waveform."},
        {R"(feedback-type="glow")", "[FunctionEditor] Unknown feedback type glow"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        EXPECT_FALSE(rig.BuildScreen(c.attributes, Rig::Params({0})));
        EXPECT_NE(rig.Error().find(c.text), std::string::npos) << rig.Error();
    }
    Rig rig;
    rig.AddParameter("extra", 13);
    EXPECT_FALSE(rig.BuildScreen("", Rig::Params({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) +
                                         R"(<multiple_params title="Other" param="extra"/>)"));
    EXPECT_NE(rig.Error().find("[LfoShapeScreen] Too many parameters."), std::string::npos) << rig.Error();
}

TEST(LfoShapeScreenTests, WaveformsShiftWarpAndMorph)
{
    const struct
    {
        const char* waveforms;
        float shape;
        float symmetry;
        std::vector<std::pair<int, float>> points;
    } cases[] = {
        // A sine starts at 0, peaks at a quarter and dips at three quarters.
        {"Sine", 0.0f, 0.5f, {{0, 0.0f}, {100, 1.0f}, {300, -1.0f}}},
        {"Square", 0.0f, 0.5f, {{10, 1.0f}, {190, 1.0f}, {210, -1.0f}, {390, -1.0f}}},
        {"Saw", 0.0f, 0.5f, {{0, 1.0f}, {200, 0.0f}}},
        {"Ramp", 0.0f, 0.5f, {{0, -1.0f}, {200, 0.0f}}},
        // An equal mix of sine and square with no quarter shift.
        {"Sine,Square", 0.5f, 0.5f, {{0, 0.0f}, {100, 0.5f}, {200, 1.0f}, {300, -0.5f}}},
        // A triangle at symmetry 0.25 rises for a quarter of the cycle: the peak at an eighth.
        {"Triangle", 0.0f, 0.25f, {{0, 0.0f}, {50, 1.0f}, {350, -1.0f}}},
        {"Triangle", 0.0f, 0.5f, {{0, 0.0f}, {100, 1.0f}}},
        // Shape 1 of four waveforms is the fourth alone.
        {"Sine,Triangle,Square,Saw", 1.0f, 0.5f, {{0, 1.0f}, {200, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& screen = rig.Make(std::string(R"(waveforms=")") + c.waveforms + "\"");
        rig.Set(screen, 1, c.shape);
        rig.Set(screen, 2, c.symmetry);
        const auto& curve = Curve(screen);
        ASSERT_EQ(curve.size(), 400u);
        for (const auto& [k, value] : c.points)
            EXPECT_NEAR(curve[static_cast<std::size_t>(k)], value, 0.02f)
                << c.waveforms << " " << c.symmetry << " " << k;
        EXPECT_EQ(screen.GetSampleAndHoldAmount(), 0.0f);
    }
}

TEST(LfoShapeScreenTests, SettingValuesAndSmoothing)
{
    Rig rig;
    auto& screen = rig.Make(R"(waveforms="Square")");
    rig.Parameter(8).mapper = MappingTools::PotardMapper(0.0f, 1.0f);
    rig.Parameter(8).value = 0.5f;
    rig.Parameter(10).value = 0.7f;
    rig.Set(screen, 8, 0.5f);
    EXPECT_EQ(screen.GetSettingValue(0), 0.5f);
    // Smoothing pulls the square's first samples up from 0 and its edge is no longer sharp.
    const std::vector<float> smoothed = Curve(screen);
    EXPECT_LT(smoothed[0], 0.05f);
    EXPECT_GT(smoothed[199], 0.5f);
    EXPECT_GT(smoothed[201], smoothed[250]);
    // Fade becomes live: its current value shows, Smooth falls back to its default.
    rig.Set(screen, 7, 1.0f);
    EXPECT_EQ(screen.GetSettingIndex(), 2);
    EXPECT_EQ(screen.GetSettingValue(2), 0.7f);
    EXPECT_EQ(screen.GetSettingValue(0), 0.25f);
    rig.Set(screen, 10, 0.4f);
    EXPECT_EQ(screen.GetSettingValue(2), 0.4f);
}

TEST(LfoShapeScreenTests, UniformsAndTheFeedbackDot)
{
    Rig rig;
    auto& screen = rig.Make(R"(waveforms="Sine,SampleAndHold" feedback-type="point" feedback-width="20")");
    rig.mNow = 2'000'000'000;
    rig.Set(screen, 11, 0.25f);
    gui::PaintComponent(screen);
    JuceVelmoraLib::RecordingUniformSink sink;
    screen.SetShaderUniforms(sink);
    EXPECT_FLOAT_EQ(sink.FloatOr("time", 0.0f), 2.0f);
    EXPECT_EQ(sink.IntOr("looped", 0), 1);
    EXPECT_EQ(sink.IntOr("bipolar", 0), 1);
    EXPECT_EQ(sink.IntOr("curve_feedback", 1), 0);
    EXPECT_EQ(sink.IntOr("feedback_type", 1), 0);
    EXPECT_FLOAT_EQ(sink.FloatOr("feedback_x0", 0.0f), 100.0f);
    EXPECT_FLOAT_EQ(sink.FloatOr("feedback_width", 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(sink.FloatOr("margin_bottom", 0.0f), 10.0f);
    EXPECT_EQ(sink.ColourOr("color", {}), juce::Colour(0xFFFF0000u));
    // On the sine the dot follows the curve: its top at a quarter of the width.
    juce::Point<float> dot;
    float radius = 0.0f;
    ASSERT_TRUE(screen.GetLastDot(dot, radius));
    EXPECT_NEAR(dot.x, 100.0f, 1e-3f);
    EXPECT_NEAR(dot.y, 90.0f, 0.1f);
    EXPECT_NEAR(radius, 4.0f, 1e-3f);
    // Fully sample-and-hold: the dot follows ValueFeedback.
    rig.Set(screen, 1, 1.0f);
    rig.Set(screen, 12, 1.0f);
    gui::PaintComponent(screen);
    EXPECT_EQ(screen.GetSampleAndHoldAmount(), 1.0f);
    ASSERT_TRUE(screen.GetLastDot(dot, radius));
    EXPECT_NEAR(dot.y, (80.0f + 100.0f) * 0.5f, 1e-3f);
    rig.Set(screen, 12, 0.0f);
    gui::PaintComponent(screen);
    ASSERT_TRUE(screen.GetLastDot(dot, radius));
    EXPECT_NEAR(dot.y, 10.0f, 1e-3f);

    // Without a width or colour of its own the highlight spans half the width in the foreground colour.
    Rig plain;
    auto& other = plain.Make(R"(feedback-type="smooth-scanner")");
    JuceVelmoraLib::RecordingUniformSink defaults;
    other.SetShaderUniforms(defaults);
    EXPECT_FLOAT_EQ(defaults.FloatOr("feedback_width", 0.0f), 200.0f);
    EXPECT_EQ(defaults.ColourOr("feedback_color", {}), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(defaults.IntOr("curve_feedback", 0), 1);
}

TEST(LfoShapeScreenTests, DragsLockAnAxisAndSkipAnUnboundRole)
{
    Rig rig;
    auto& screen = rig.Make("");
    screen.StartDrag({100, 50});
    screen.DragTo(110, 55);
    EXPECT_EQ(rig.Parameter(4).value, 0.5f);
    EXPECT_EQ(rig.Parameter(3).value, 0.5f);
    screen.DragTo(116, 50);
    EXPECT_EQ(rig.Parameter(4).value, 0.5f);
    screen.DragTo(130, 50);
    EXPECT_NEAR(rig.Parameter(4).value, 0.5f + 14.0f / 600.0f, 1e-6f);
    EXPECT_EQ(rig.Parameter(3).value, 0.5f);
    screen.EndDrag();
    // A far drag keeps the value in 0..1.
    screen.StartDrag({100, 50});
    screen.DragTo(100, 70);
    screen.DragTo(100, 5000);
    EXPECT_EQ(rig.Parameter(3).value, 0.0f);

    // Without ShapeEdit and SymmetryEdit bound a drag writes no parameter.
    Rig unbound;
    auto& other = unbound.Make("", {0, 1, 4, 5});
    const float shape = unbound.Parameter(1).value;
    other.StartDrag({100, 50});
    for (int y = 50; y <= 110; y += 5)
        other.DragTo(100, y);
    for (int x = 100; x <= 160; x += 5)
        other.DragTo(x, 110);
    EXPECT_EQ(unbound.Parameter(1).value, shape);
    EXPECT_EQ(unbound.Parameter(2).value, 0.5f);
}

TEST(LfoShapeScreenTests, ABindingThatThrowsDuringADragIsLogged)
{
    Rig rig;
    auto& screen = rig.Make("");
    rig.Parameter(3).throwOnGet = true;
    testkit::LogCapture log("gui debug\n");
    EXPECT_NO_THROW(gui::Drag(screen, {100.0f, 50.0f}, {100.0f, 10.0f}, 4));
    int errors = 0;
    for (const auto& line : log.Lines())
        errors += line.message.find("no parameter ShapeEdit") != std::string::npos ? 1 : 0;
    EXPECT_GE(errors, 1);
}
