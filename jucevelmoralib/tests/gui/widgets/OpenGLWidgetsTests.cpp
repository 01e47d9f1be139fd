// The OpenGL knob and oscilloscope as the tag factory makes them: their attributes, the picture they draw
// for the current value or window, and the same picture in software when no OpenGL picture is shown.
#include "jucevelmoralib/src/widgets/OpenGLSlider.h"
#include "jucevelmoralib/src/widgets/displays/OpenGLOscilloscope.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::ArcBand;
using JuceVelmoraLib::KnobPointerAngle;
using JuceVelmoraLib::OpenGLOscilloscope;
using JuceVelmoraLib::OpenGLSlider;
namespace gui = testkit::gui;

namespace
{
// The pointer: the last band, two segments wide.
const ArcBand& Pointer(const JuceVelmoraLib::KnobPicture& picture)
{
    return picture.mBands.back();
}

// An oscilloscope tag with a zoom of 2.5 over a stream and a frequency parameter.
OpenGLOscilloscope* BuildZoomedScope(gui::WidgetFromXml& widgets)
{
    widgets.AddParameter("stream", 1).dataSize = 8;
    widgets.AddParameter("frequencies", 2).dataSize = 16;
    EXPECT_TRUE(widgets.Build(R"(<opengl_oscilloscope title="o" x="0" y="0" w="150" h="80" zoom="2.5">
        <multiple_params title="a" param="stream"/><multiple_params title="b" param="frequencies"/></opengl_oscilloscope>)"))
        << widgets.Error();
    return widgets.Find<OpenGLOscilloscope>("o");
}
} // namespace

TEST(OpenGLKnobTests, TheTagReadsDiscColourAndBipolarAndDrawsTheParametersValue)
{
    struct Case
    {
        const char* mAttributes;
        bool mBipolar;
    };
    const Case cases[] = {
        {R"(disc_color="FF20A0E0")", false},
        {R"(disc_color="FF20A0E0" bipolar="1")", true},
        {R"(disc_color="FF20A0E0" bipolar="2 - 2")", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        gui::WidgetFromXml widgets;
        gui::FakeParameter& p = widgets.AddParameter("p", 5, 0.25f);
        ASSERT_TRUE(widgets.Build(std::string(R"(<opengl_knob title="k" x="0" y="0" w="100" h="100" param="p" )") +
                                  c.mAttributes + "/>"))
            << widgets.Error();
        auto* knob = widgets.Find<OpenGLSlider>("k");
        ASSERT_NE(knob, nullptr);
        EXPECT_TRUE(knob->IsOpenGLRendered());
        EXPECT_EQ(knob->GetDiscColour(), juce::Colour(0xFF20A0E0u));
        EXPECT_EQ(knob->IsBipolar(), c.mBipolar);

        const float a = KnobPointerAngle(0.25f);
        EXPECT_NEAR(Pointer(knob->BuildPicture()).mStart, a - 0.04f * 3.14159265f * 0.25f, 1e-5f);
        EXPECT_NEAR(Pointer(knob->BuildPicture()).mEnd, a + 0.04f * 3.14159265f * 0.75f, 1e-5f);
        p.value = 1.0f;
        EXPECT_NEAR(Pointer(knob->BuildPicture()).mEnd, KnobPointerAngle(1.0f), 1e-5f);
        EXPECT_EQ(Pointer(knob->BuildPicture()).mOuterColour, 0xFF20A0E0u);
    }
}

TEST(OpenGLKnobTests, WithoutAnOpenGLPictureTheKnobPaintsInSoftware)
{
    gui::WidgetFromXml widgets;
    widgets.AddParameter("p", 5, 0.5f);
    ASSERT_TRUE(
        widgets.Build(R"(<opengl_knob title="k" x="0" y="0" w="100" h="100" param="p" disc_color="FF20A0E0"/>)"))
        << widgets.Error();
    auto* knob = widgets.Find<OpenGLSlider>("k");
    ASSERT_NE(knob, nullptr);
    const juce::Image picture = gui::PaintComponent(*knob);
    // The body ring at the knob's left, in its dark colour; the corner stays clear.
    EXPECT_TRUE(
        gui::NearlyEqual(gui::PixelAt(picture, 50.0f - 0.28f * 100.0f, 100.0f - 53.5f), juce::Colour(0xFF252525u), 8));
    EXPECT_EQ(gui::PixelAt(picture, 1.0f, 1.0f).getAlpha(), 0);
}

TEST(OpenGLOscilloscopeTests, TheTagReadsItsZoomAndDrawsSixBandsOverTheWidth)
{
    gui::WidgetFromXml widgets(300, 200);
    auto* scope = BuildZoomedScope(widgets);
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->IsOpenGLRendered());
    EXPECT_FLOAT_EQ(scope->GetZoom(), 2.5f);
    const auto bands = scope->BuildPicture();
    ASSERT_EQ(bands.size(), 6u);
    for (const auto& band : bands)
    {
        EXPECT_EQ(band.mFirst.size(), band.mSecond.size());
        for (const auto& point : band.mFirst)
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    }
    scope->setSize(0, 80);
    EXPECT_TRUE(scope->BuildPicture().empty());
}

// Many Linux hosts set a locale with a decimal comma; the zoom must still read 2.5, not 2.
TEST(OpenGLOscilloscopeTests, TheZoomReadsTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    gui::WidgetFromXml widgets(300, 200);
    auto* scope = BuildZoomedScope(widgets);
    ASSERT_NE(scope, nullptr);
    EXPECT_FLOAT_EQ(scope->GetZoom(), 2.5f);
}
