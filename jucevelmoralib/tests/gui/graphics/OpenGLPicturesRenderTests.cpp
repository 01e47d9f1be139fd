// The OpenGL knob and oscilloscope pictures agree with their software pictures within a per-pixel tolerance.
#include "jucevelmoralib/src/graphics/OpenGLKnobPicture.h"
#include "jucevelmoralib/src/graphics/OpenGLScopePicture.h"

#include "testkit/gui/GLRenderProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace JuceVelmoraLib;

namespace
{
constexpr int kSize = 128;

// The share of pixels whose channels differ by more than the tolerance, over pixels either picture covers.
// The OpenGL frame, blended onto transparent black, holds premultiplied colours: the software picture's are
// premultiplied to compare.
double DifferingShare(const juce::Image& gl, const juce::Image& software, int tolerance)
{
    const auto& a = gl;
    const auto& b = software;
    int covered = 0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto s = b.getPixelAt(x, y);
            const auto premultiply = [&s](juce::uint8 c) {
                return juce::uint8((int(c) * int(s.getAlpha()) + 127) / 255);
            };
            const juce::Colour q(premultiply(s.getRed()), premultiply(s.getGreen()), premultiply(s.getBlue()),
                                 s.getAlpha());
            if (p.getAlpha() == 0 && q.getAlpha() == 0)
                continue;
            ++covered;
            const int worst = std::max(
                {std::abs(int(p.getRed()) - int(q.getRed())), std::abs(int(p.getGreen()) - int(q.getGreen())),
                 std::abs(int(p.getBlue()) - int(q.getBlue())), std::abs(int(p.getAlpha()) - int(q.getAlpha()))});
            differing += worst > tolerance ? 1 : 0;
        }
    return covered == 0 ? 1.0 : double(differing) / double(covered);
}

juce::Image Software(const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g(image);
    paint(g);
    return image;
}
} // namespace

TEST(OpenGLPicturesRender, KnobAndScopeMatchTheirSoftwarePictures)
{
    testkit::gui::GLRenderProbe probe(kSize, kSize);
    const float size = static_cast<float>(kSize);
    for (const bool bipolar : {false, true})
    {
        const KnobPicture knob = BuildOpenGLKnob(size, 0.7f, bipolar, juce::Colour(0xFFE0A020),
                                                 juce::Colours::transparentBlack, false);
        const juce::Image gl = probe.RenderOrFail([&] {
            juce::gl::glEnable(juce::gl::GL_BLEND);
            // Alpha composited as the software renderer does.
            juce::gl::glBlendFuncSeparate(juce::gl::GL_SRC_ALPHA, juce::gl::GL_ONE_MINUS_SRC_ALPHA, juce::gl::GL_ONE,
                                          juce::gl::GL_ONE_MINUS_SRC_ALPHA);
            DrawOpenGLKnob(knob, size, size);
        });
        const juce::Image software = Software(
            [&](juce::Graphics& g) { PaintOpenGLKnobInSoftware(g, knob, size, size); });
        // Only antialiased edges differ: the OpenGL quads are not smoothed.
        EXPECT_LT(DifferingShare(gl, software, 40), 0.1) << "bipolar " << bipolar;
    }

    std::vector<float> samples(kSize);
    for (int x = 0; x < kSize; ++x)
        samples[size_t(x)] = 0.6f * std::sin(0.2f * float(x));
    const auto bands = BuildOpenGLScope(samples.data(), kSize, kSize, 1.0f, 1.0f);
    const juce::Image gl = probe.RenderOrFail([&] {
        juce::gl::glEnable(juce::gl::GL_BLEND);
        // Alpha composited as the software renderer does.
        juce::gl::glBlendFuncSeparate(juce::gl::GL_SRC_ALPHA, juce::gl::GL_ONE_MINUS_SRC_ALPHA, juce::gl::GL_ONE,
                                      juce::gl::GL_ONE_MINUS_SRC_ALPHA);
        DrawOpenGLScope(bands, size, size);
    });
    const juce::Image software = Software([&](juce::Graphics& g) { PaintOpenGLScopeInSoftware(g, bands, size, size); });
    EXPECT_LT(DifferingShare(gl, software, 40), 0.1);
}
