// The lamp and the blurable panel: the lamp's blank start, inner disc alpha and image check; the blur's
// amounts, its frozen look, the clicks and children it gives back, the software blur without a context, and
// the blur shaders compiled, linked and drawn under Mesa; the view adapter's context announcement.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"
#include "jucevelmoralib/src/widgets/misc/Led.h"

#include "basictools/Resources.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::BaseViewOpenGLAdapter;
using JuceVelmoraLib::BlurableComponent;
using JuceVelmoraLib::Led;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// A 64 x 32 panel whose left half is red and right half blue, each a child.
struct Panel
{
    Panel()
    {
        blur.setBounds(0, 0, 64, 32);
        // The halves meet between columns 31 and 32, so the blur tests look for mixed colour at x
        // = 32 and for untouched red at x = 2, thirty columns away.
        for (const auto& [name, x, colour] : {std::tuple<const char*, int, juce::uint32>("left", 0, 0xFFFF0000u),
                                              std::tuple<const char*, int, juce::uint32>("right", 32, 0xFF0000FFu)})
        {
            auto* child = new SmartComponent(name);
            child->setBounds(x, 0, 32, 32);
            child->SetBgColour(juce::Colour(colour));
            blur.addAndMakeVisible(child);
            blur.AddNamedChild(child);
        }
    }
    BlurableComponent blur {"blur"};
};
} // namespace

TEST(Led, IsBlankUntilReportedAndLightsItsInnerDisc)
{
    EXPECT_EQ(Led::InnerAlpha(0.0f), 0);
    // Half of 255 is 127.5, which must round up to 128; truncating would give 127. Values below
    // zero clamp to 0.
    EXPECT_EQ(Led::InnerAlpha(0.5f), 128);
    EXPECT_EQ(Led::InnerAlpha(1.0f), 255);
    EXPECT_EQ(Led::InnerAlpha(-2.0f), 0);

    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Lamp", 1, 1.0f);
    ASSERT_TRUE(gui.Build(
        R"(<led title="l" x="0" y="0" w="20" h="10" param="Lamp" bg-color="0xFF000000" fg-color="0xFF00FF00"/>)"))
        << gui.Error();
    auto* led = gui.Find<Led>("l");
    ASSERT_NE(led, nullptr);
    // Building alone does not light the lamp. Until the first UpdateViewFromModel even its opaque
    // background is left out, so the pixel in the middle is fully transparent.
    EXPECT_FALSE(led->IsReady());
    EXPECT_EQ(testkit::gui::PixelAt(testkit::gui::PaintComponent(*led), 10, 5).getAlpha(), 0);
    led->UpdateViewFromModel(1);
    const juce::Image lit = testkit::gui::PaintComponent(*led);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(lit, 10, 5), juce::Colour(0xFF00FF00u), 8));
    // Outside the inner disc (inset 3 pixels) only the background shows.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(lit, 10, 1), juce::Colour(0xFF000000u), 40));

    testkit::gui::WidgetFromXml missing;
    missing.AddParameter("Lamp", 1);
    // An image that can't be found fails the whole build instead of giving a lamp without its
    // picture, and the message names both the image and the lamp's title.
    EXPECT_FALSE(missing.Build(R"(<led title="l" x="0" y="0" w="20" h="10" param="Lamp" image="nope.png"/>)"));
    EXPECT_NE(missing.Error().find("Can't find image nope.png for Led l"), std::string::npos) << missing.Error();
}

TEST(BlurableComponent, FreezesOnceAndGivesBackClicksAndChildren)
{
    BlurableComponent blur("b");
    blur.setBounds(0, 0, 400, 100);
    auto* child = new SmartComponent("c");
    child->setBounds(0, 0, 10, 10);
    blur.addAndMakeVisible(child);
    blur.AddNamedChild(child);
    // The two flags differ on purpose: StopBlur has to bring back exactly this pair, and a version
    // that simply switched both on would fail the last check.
    blur.setInterceptsMouseClicks(true, false);

    blur.SetBlur(0.5f, true);
    EXPECT_EQ(blur.GetBlurMode(), BlurableComponent::Horizontal);
    EXPECT_FLOAT_EQ(blur.GetBlurAmount(), 8.0f);
    EXPECT_FALSE(child->isVisible());
    // This copy shares the captured pixels and keeps them alive, so the pointer comparison below
    // can't match by chance on reused memory.
    const juce::Image frozen = blur.GetCapturedImage();
    ASSERT_TRUE(frozen.isValid());
    // Both start as true, so a false read below must have been written by the call.
    bool self = true;
    bool children = true;
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);

    // A second SetBlur while blurred changes the direction but keeps the first picture. The child
    // is hidden by now, so a snapshot taken in this state would lack it.
    blur.SetBlur(0.2f, false);
    EXPECT_EQ(blur.GetBlurMode(), BlurableComponent::Vertical);
    EXPECT_TRUE(blur.GetCapturedImage().getPixelData() == frozen.getPixelData());

    blur.StopBlur();
    EXPECT_TRUE(child->isVisible());
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_FALSE(children);
}

TEST(BlurableComponent, SoftwareBlurMixesAcrossTheAxisOnly)
{
    Panel panel;
    // No scale context is set here, so painting takes the software path. Column 32 is the first
    // blue one; red above 60 there can only have come across the seam.
    panel.blur.SetBlur(4.0f, true);
    const juce::Image painted = testkit::gui::PaintComponent(panel.blur);
    const juce::Colour edge = testkit::gui::PixelAt(painted, 32, 16);
    EXPECT_GT(edge.getRed(), 60);
    EXPECT_GT(edge.getBlue(), 60);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(painted, 2, 16), juce::Colour(0xFFFF0000u), 4));

    // Every column of the panel has a single colour, so blurring along y changes nothing. Column
    // 28 is only four away from the seam, where any sideways mixing would show as blue.
    const juce::Image vertical = BlurableComponent::SoftwareBlur(panel.blur.GetCapturedImage(), 17.0f, false);
    EXPECT_TRUE(testkit::gui::NearlyEqual(vertical.getPixelAt(28, 16), juce::Colour(0xFFFF0000u), 4));
}

TEST(BlurableComponent, ShadersCompileLinkAndDrawTheBlurredPanel)
{
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
    Panel panel;
    panel.blur.SetBlur(4.0f, true);
    JuceVelmoraLib::ScaleContext context;
    panel.blur.SetScaleContext(&context);
    testkit::gui::GLRenderProbe probe(64, 32);
    juce::String errors;
    // Shader programs need a current OpenGL context, so themes are loaded inside the callback;
    // their errors are collected there and checked once the frame is back.
    const juce::Image frame = probe.RenderOrFail([&] {
        for (const char* theme : {"common/BlurY", "common/BlurX"})
        {
            context.SetShaderTheme(theme);
            // A missing entry and a null program are both written down as errors, which also keeps
            // getLastError from being called through a null pointer.
            const auto found = context.mShaders.find(theme);
            if (found == context.mShaders.end() || found->second == nullptr)
                errors << theme << ": no program; ";
            else
                errors << found->second->getLastError();
        }
        // Goes back to the default theme, so that PaintOpenGL has to choose its blur programs
        // itself and doesn't inherit BlurX from the loop.
        context.SetShaderTheme("common/Default");
        panel.blur.PaintOpenGL();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors;
    EXPECT_TRUE(testkit::gui::NearlyEqual(frame.getPixelAt(2, 16), juce::Colour(0xFFFF0000u), 16));
    const juce::Colour edge = frame.getPixelAt(32, 16);
    EXPECT_GT(edge.getRed(), 60);
    EXPECT_GT(edge.getBlue(), 60);
    // Locals are destroyed in reverse order, so the probe goes before the context and the panel.
    // Their OpenGL objects are therefore released here, while the probe can still provide a
    // context.
    probe.RenderOrFail([&] {
        panel.blur.OpenGLContextClosing();
        context.SetShaderTheme("common/Default");
        context.mShaders.clear();
    });
}

TEST(BaseViewOpenGLAdapter, AnnouncesTheContextBeforeItsFirstPaint)
{
    struct Listener : SmartComponent
    {
        using SmartComponent::SmartComponent;
        void NewOpenGLContextCreated() override { ++mAnnounced; }
        int mAnnounced = 0;
    };
    BaseViewOpenGLAdapter adapter("Slot 1 View Comp");
    // Declared after the adapter and so destroyed first; a JUCE component takes itself out of its
    // parent when it is destroyed.
    Listener child("child");
    adapter.addAndMakeVisible(child);
    EXPECT_TRUE(adapter.IsOpenGLRendered());
    // The first paint announces the context to the child and the second must not repeat it, hence
    // a count of one after two paints.
    adapter.PaintOpenGL();
    adapter.PaintOpenGL();
    EXPECT_TRUE(adapter.IsContextAnnounced());
    EXPECT_EQ(child.mAnnounced, 1);
}
