// Hoverable knobs built from small descriptions: the hover strip while the pointer is over the knob, the
// normal strip drawn smaller and centred when the hover one is wider, the circular hit area and the load
// errors.
#include "jucevelmoralib/src/widgets/HoverableSlider.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::HoverableSlider;
namespace gui = testkit::gui;

namespace
{
juce::MemoryBlock Frame(int size, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    juce::PNGImageFormat png;
    return gui::EncodeImage(image, png);
}

struct Hoverables : gui::WidgetFromXml
{
    Hoverables()
    {
        AddParameter("p", 3, 0.0f);
        // Two frames each: red then green normally, blue then white when hovered; the hover frames are wider.
        gui::WriteImageStrip(mGui.mFolder.Path() / "knob_2.astr", 100, 100,
                             {Frame(100, juce::Colours::red), Frame(100, juce::Colours::lime)});
        gui::WriteImageStrip(mGui.mFolder.Path() / "hover_2.astr", 120, 120,
                             {Frame(120, juce::Colours::blue), Frame(120, juce::Colours::white)});
    }
    HoverableSlider& Get()
    {
        auto* slider = Find<HoverableSlider>("h");
        EXPECT_NE(slider, nullptr);
        return *slider;
    }
};

constexpr const char* kKnob = R"(<hoverable_knob title="h" x="0" y="0" param="p" image="knob_2.astr" )";
} // namespace

TEST(HoverableSliderTests, TheHoverStripShowsUnderThePointerAndTheNormalOneIsCentredSmaller)
{
    Hoverables hoverables;
    ASSERT_TRUE(hoverables.Build(std::string(kKnob) + R"(hover-image="hover_2.astr"/>)")) << hoverables.Error();
    HoverableSlider& slider = hoverables.Get();
    // Sized from the wider image.
    EXPECT_EQ(slider.getWidth(), 120);
    EXPECT_EQ(slider.getHeight(), 120);
    // 100/120 of the component, centred.
    EXPECT_EQ(slider.FrameDestination(), juce::Rectangle<int>(10, 10, 100, 100));
    juce::Image painted = gui::PaintComponent(slider);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 60, 60), juce::Colours::red, 4));
    EXPECT_EQ(gui::PixelAt(painted, 4, 4).getAlpha(), 0);

    slider.mouseEnter(gui::MakeMouseEvent(slider, {60, 60}));
    EXPECT_EQ(slider.GetHoverRole(), "hover-image");
    EXPECT_EQ(slider.FrameDestination(), juce::Rectangle<int>(0, 0, 120, 120));
    painted = gui::PaintComponent(slider);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 4, 60), juce::Colours::blue, 4));
    slider.mouseExit(gui::MakeMouseEvent(slider, {60, 60}));
    EXPECT_EQ(slider.GetHoverRole(), "image");
}

TEST(HoverableSliderTests, ClicksOutsideTheHitCircleMissTheKnob)
{
    Hoverables hoverables;
    ASSERT_TRUE(
        hoverables.Build(std::string(kKnob) + R"(w="100" h="100" hover-image="hover_2.astr" hit-radius="0.64"/>)"))
        << hoverables.Error();
    HoverableSlider& slider = hoverables.Get();
    EXPECT_FLOAT_EQ(slider.GetHitRadius(), 0.64f);
    // Radius 50 x sqrt(0.64) = 40 around (50, 50).
    EXPECT_TRUE(slider.hitTest(50, 50));
    EXPECT_TRUE(slider.hitTest(89, 50));
    EXPECT_FALSE(slider.hitTest(90, 50));
    EXPECT_FALSE(slider.hitTest(50, 5));
}

TEST(HoverableSliderTests, AMissingImageOrHoverImageFailsToLoad)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {R"(<hoverable_knob title="h" x="0" y="0" param="p" image="none_2.astr" hover-image="hover_2.astr"/>)",
         "Can't find image strip none_2.astr for slider h"},
        {R"(<hoverable_knob title="h" x="0" y="0" param="p" image="knob_2.astr"/>)",
         "Attribute (hover-image) required not defined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        Hoverables hoverables;
        EXPECT_FALSE(hoverables.Build(c.element));
        EXPECT_NE(hoverables.Error().find(c.message), std::string::npos) << hoverables.Error();
    }
}

// Many Linux hosts set a locale with a decimal comma; the hit radius must still read 0.64, not 0 (ignored).
TEST(HoverableSliderTests, HitRadiusReadsTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    Hoverables hoverables;
    ASSERT_TRUE(
        hoverables.Build(std::string(kKnob) + R"(w="100" h="100" hover-image="hover_2.astr" hit-radius="0.64"/>)"))
        << hoverables.Error();
    EXPECT_FLOAT_EQ(hoverables.Get().GetHitRadius(), 0.64f);
}
