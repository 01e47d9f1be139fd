// The scale context and the glow on a real OpenGL context: theme programs compiled once and cached, the
// framebuffer snapshot, and the two-pass blur spreading what it is given.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/GlowBlur.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "basictools/Resources.h"
#include "testkit/gui/GLRenderProbe.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::GlowBlur;
using JuceVelmoraLib::ScaleContext;
using namespace juce::gl;

namespace
{
// One 64 x 64 probe is shared by all tests of the suite. Drawing and GL queries go through Render,
// whose callback runs with the probe's context current; the checks follow once it has returned.
class ScaleContextOpenGL : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The theme programs are loaded from the resources folder, so it must be set before any
        // test selects a theme.
        Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
        sProbe = std::make_unique<testkit::gui::GLRenderProbe>(64, 64);
    }
    // Releases the probe at the end of the suite, so that it does not live on until static objects
    // are destroyed.
    static void TearDownTestSuite() { sProbe.reset(); }

    static juce::Image Render(std::function<void()> draw) { return sProbe->RenderOrFail(std::move(draw)); }

    static GLint CurrentProgram()
    {
        // Starts at -1 because 0 is a real answer, meaning no program is in use. A query that
        // wrote nothing would not pass for it.
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    static inline std::unique_ptr<testkit::gui::GLRenderProbe> sProbe;
};
} // namespace

TEST_F(ScaleContextOpenGL, ThemesCompileOnceAndDefaultIsNoProgram)
{
    GLint texture = 0;
    GLint again = 0;
    GLint none = -1;
    size_t cachedAfterDefault = 0;
    size_t cachedAfterMissing = 0;
    size_t otherContextCache = 0;
    Render([&] {
        // The context lives inside the callback, so it is created, used and destroyed while OpenGL
        // is current.
        ScaleContext context;
        context.SetShaderTheme("common/Texture");
        texture = CurrentProgram();
        context.SetShaderTheme("common/Texture");
        again = CurrentProgram();
        context.SetShaderTheme("common/Default");
        none = CurrentProgram();
        // Only "common/Texture" is in the cache. The default theme is the absence of a program and
        // adds no entry.
        cachedAfterDefault = context.mShaders.size();
        context.SetShaderTheme("missing/Theme");
        // Going back to the default makes the next call a real change of theme and not a repeat of
        // the current one, so it has to go through the cache.
        context.SetShaderTheme("common/Default");
        context.SetShaderTheme("missing/Theme");
        cachedAfterMissing = context.mShaders.size();

        ScaleContext other;
        other.SetShaderTheme("common/Texture");
        // Each context has its own cache: the new one holds its single theme, not the two entries
        // of the first.
        otherContextCache = other.mShaders.size();
        // Leaves no program in use for whatever is drawn after this callback.
        glUseProgram(0);
    });
    EXPECT_NE(texture, 0);
    EXPECT_EQ(again, texture);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(cachedAfterDefault, 1u);
    EXPECT_EQ(cachedAfterMissing, 2u); // the failed theme stays cached, built once
    EXPECT_EQ(otherContextCache, 1u);
}

TEST_F(ScaleContextOpenGL, SnapshotHoldsTheFramebufferBottomRowFirst)
{
    juce::Component owner;
    owner.setBounds(0, 0, 64, 64);
    ScaleContext context;
    // The owner has the size of the probe, so one snapshot pixel is one framebuffer pixel.
    context.mOwner = &owner;
    context.mNeedsOpenGL = true;
    Render([&] {
        JuceVelmoraLib::OpenGLHelpers::FillRectangle({0, 0, 16, 8}, 0xFF00FF00);
        context.ReadSnapshot();
    });
    // The reading made the image at the owner's size.
    const auto& snapshot = context.mFrameSnapshot;
    ASSERT_TRUE(snapshot.isValid());
    EXPECT_EQ(snapshot.getWidth(), 64);
    EXPECT_EQ(snapshot.getHeight(), 64);
    // GUI row 2 (top) is snapshot row 61.
    EXPECT_EQ(snapshot.getPixelAt(4, 61), juce::Colour(0xFF00FF00));
    // Snapshot row 2 is GUI row 63 - 2 = 61, far below the green rectangle, which covers rows 0 to
    // 7. A snapshot stored top row first would be green here.
    EXPECT_EQ(snapshot.getPixelAt(4, 2).getAlpha(), 0);
    EXPECT_EQ(snapshot.getPixelAt(40, 61).getAlpha(), 0);
}

TEST_F(ScaleContextOpenGL, GlowSpreadsAroundWhatItIsGivenAndNeedsAScaleContext)
{
    ScaleContext context;
    GlowBlur glow(2.0f, 1.0f);
    const juce::Rectangle<float> area(16, 16, 32, 32);
    auto square = [] { JuceVelmoraLib::OpenGLHelpers::FillRectangle({28, 28, 8, 8}, 0xFFFFFFFF); };
    const auto image = Render([&] {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glow.Render(&context, area, square);
        // The framebuffers belong to OpenGL and have to be released while the context is still
        // current, that is, inside the callback.
        glow.ReleaseFrameBuffers();
    });
    EXPECT_GT(image.getPixelAt(32, 32).getAlpha(), 100);
    EXPECT_GT(image.getPixelAt(26, 32).getAlpha(), 0); // blurred past the square's left edge
    EXPECT_GT(image.getPixelAt(32, 38).getAlpha(), 0); // and past its bottom edge
    // This point lies inside the area from 16 to 48 but 10 pixels from the square on both axes, so
    // the blur must fade out before it reaches it.
    EXPECT_EQ(image.getPixelAt(18, 18).getAlpha(), 0); // far corner untouched
    EXPECT_EQ(image.getPixelAt(4, 4).getAlpha(), 0);   // outside the rectangle

    // Without a scale context nothing appears, not even the unblurred square.
    const auto nothing = Render([&] { glow.Render(nullptr, area, square); });
    EXPECT_EQ(nothing.getPixelAt(32, 32).getAlpha(), 0);
}
