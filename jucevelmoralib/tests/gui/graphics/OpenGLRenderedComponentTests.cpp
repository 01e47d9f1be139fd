// Components drawn in the OpenGL pass: a component's software picture through its frame buffer, repainted
// only where invalidated and remade on resize; the animated image uploading each image once.
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::GLAnimatedImage;
using JuceVelmoraLib::OpenGLRenderedSmartComponent;

namespace
{
constexpr int kSize = 64;

// Red in its top-left quarter, the fill colour elsewhere.
struct Quartered : OpenGLRenderedSmartComponent
{
    Quartered() : OpenGLRenderedSmartComponent("quartered")
    {
        setSize(kSize, kSize);
        setVisible(true); // repaints of hidden components are dropped before they reach the texture
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(fill);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, getWidth() / 2, getHeight() / 2);
    }
    juce::Colour fill = juce::Colours::lime;
};

bool Near(juce::Colour a, juce::Colour b)
{
    return testkit::gui::NearlyEqual(a, b, 8);
}
} // namespace

TEST(OpenGLRenderedComponent, SoftwarePictureWithoutAContextAndThroughItsFrameBufferWithOne)
{
    Quartered component;
    const auto software = testkit::gui::PaintComponent(component);
    EXPECT_TRUE(Near(testkit::gui::PixelAt(software, 8, 8), juce::Colours::red));
    EXPECT_EQ(component.GetCachedTexture(), nullptr);

    testkit::gui::GLRenderProbe probe(kSize, kSize);
    auto frame = probe.RenderOrFail([&] {
        component.NewOpenGLContextCreated();
        component.PaintOpenGL();
    });
    EXPECT_TRUE(Near(frame.getPixelAt(8, 8), juce::Colours::red));
    EXPECT_TRUE(Near(frame.getPixelAt(50, 50), juce::Colours::lime));
    ASSERT_NE(component.GetCachedTexture(), nullptr);
    EXPECT_TRUE(component.GetCachedTexture()->GetDirtyRegion().isEmpty());

    // A change nobody invalidated stays out of the texture; an invalidated area is painted again.
    component.fill = juce::Colours::blue;
    frame = probe.RenderOrFail([&] { component.PaintOpenGL(); });
    EXPECT_TRUE(Near(frame.getPixelAt(50, 50), juce::Colours::lime));
    component.repaint(32, 32, 32, 32);
    frame = probe.RenderOrFail([&] { component.PaintOpenGL(); });
    EXPECT_TRUE(Near(frame.getPixelAt(50, 50), juce::Colours::blue));
    EXPECT_TRUE(Near(frame.getPixelAt(40, 10), juce::Colours::lime)); // outside the invalidated area

    // A resize remakes the buffer at the new size and repaints it whole.
    component.setSize(32, 32);
    component.LayoutChildren();
    frame = probe.RenderOrFail([&] { component.PaintOpenGL(); });
    EXPECT_TRUE(Near(frame.getPixelAt(4, 4), juce::Colours::red));
    probe.RenderOrFail([&] { component.OpenGLContextClosing(); });
    EXPECT_EQ(component.GetCachedTexture(), nullptr);
}

namespace
{
// Red in its top-left quarter and transparent elsewhere, over an underlay it draws blue before its texture.
struct Underlaid : Quartered
{
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, getWidth() / 2, getHeight() / 2);
    }
    void BeforePaintOpenGL() override
    {
        using namespace juce::gl;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, static_cast<double>(getWidth()), static_cast<double>(getHeight()), 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        JuceVelmoraLib::OpenGLHelpers::FillRectangle(getLocalBounds().toFloat(), 0xFF0000FFu);
        glPopMatrix();
    }
};
} // namespace

TEST(OpenGLRenderedComponent, WhatIsDrawnBeforeTheTextureStaysUnderIt)
{
    Underlaid component;
    testkit::gui::GLRenderProbe probe(kSize, kSize);
    const auto frame = probe.RenderOrFail([&] {
        component.NewOpenGLContextCreated();
        component.PaintOpenGL();
        component.OpenGLContextClosing();
    });
    EXPECT_TRUE(Near(frame.getPixelAt(8, 8), juce::Colours::red));
    EXPECT_TRUE(Near(frame.getPixelAt(50, 50), juce::Colours::blue));
}

TEST(OpenGLRenderedComponent, AnimatedImageUploadsEachImageOnceUntilCleared)
{
    GLAnimatedImage animation("frames");
    animation.setSize(kSize, kSize);
    juce::Image first(juce::Image::ARGB, 8, 8, true);
    first.clear(first.getBounds(), juce::Colours::yellow);
    juce::Image second(juce::Image::ARGB, 8, 8, true);
    second.clear(second.getBounds(), juce::Colours::cyan);

    testkit::gui::GLRenderProbe probe(kSize, kSize);
    animation.SetPaintImage(first);
    auto frame = probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    EXPECT_TRUE(Near(frame.getPixelAt(32, 32), juce::Colours::yellow));
    animation.SetPaintImage(second);
    frame = probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    EXPECT_TRUE(Near(frame.getPixelAt(32, 32), juce::Colours::cyan));
    animation.SetPaintImage(first);
    probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    EXPECT_EQ(animation.GetTextureCount(), 2u);

    animation.LayoutChildren();
    probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    EXPECT_EQ(animation.GetTextureCount(), 1u);

    // A clear request with the current image still drops the other frames' textures at the next paint.
    animation.SetPaintImage(second);
    probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    ASSERT_EQ(animation.GetTextureCount(), 2u);
    animation.SetPaintImage(second, true);
    frame = probe.RenderOrFail([&] { animation.PaintOpenGL(); });
    EXPECT_EQ(animation.GetTextureCount(), 1u);
    EXPECT_TRUE(Near(frame.getPixelAt(32, 32), juce::Colours::cyan));

    probe.RenderOrFail([&] { animation.OpenGLContextClosing(); });
    EXPECT_EQ(animation.GetTextureCount(), 0u);
}
