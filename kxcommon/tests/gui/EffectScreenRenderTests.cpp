// The picture: in software without a context, and through OpenGL into a context with a stencil buffer, where
// every screen shows its curve's colour, logs no OpenGL error and leaves the matrix stacks as it found them.
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <juce_opengl/juce_opengl.h>

using kxtest::Binding;
namespace gui = testkit::gui;
using namespace juce::gl;

namespace
{
// The limits leave room for antialiased and blended edges of the rig's FFFF0000 foreground, while
// its FF0000FF background fails on both red and blue. The alpha limit drops pixels that were
// barely touched.
bool IsRed(juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90 && c.getAlpha() > 100;
}

int CountRed(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += IsRed(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// One element to draw, with enough roles bound to give it a visible curve. A binding with no value
// stays at 0, and a third number makes the parameter discrete, as with the 16 items of DistoType.
struct Drawn
{
    const char* tag;
    std::vector<Binding> bindings;
};

const std::vector<Drawn>& Screens()
{
    static const std::vector<Drawn> screens = {
        {"reverbscreen", {{"Size", 0.5f}, {"DecayView", 0.5f}, {"DecayControl"}, {"Damping", 0.5f}}},
        {"stereopanscreen", {{"View", 0.6f}}},
        {"bitcrusherscreen", {{"BitDepthView", 0.5f}, {"DownSampleView", 0.2f}}},
        {"multidistscreen", {{"View", 0.5f}, {"DistoType", 0.3f, 16}}},
        {"drivescreen", {{"View", 0.5f}}},
        {"wavefolderscreen", {{"FoldView", 0.4f}, {"FoldType", 0.5f, 3}}},
        {"compressorscreen", {{"ThresholdView", 0.5f}, {"RatioView", 0.2f}, {"RatioControl", 0.0f, 0, 1.0f, 20.0f}}},
        {"pitchshiftdelayscreen", {{"PitchShift", 0.7f}, {"Feedback", 0.5f}, {"Offset", 0.0f}}},
        {"flangerscreen", {{"DelayView", 0.5f}, {"FeedbackView", 0.5f}}},
        {"corlachorusscreen", {{"RateHzView", 0.5f}, {"DepthView", 0.5f}}},
        {"unison-screen",
         {{"VoicesView", 0.5f, 8}, {"VoicesControl"}, {"DetuneView", 0.5f}, {"DetuneControl"}, {"BlendView", 0.5f}}},
        {"delayscreen", {{"TimeView", 0.5f}, {"FeedbackView", 0.5f}}},
    };
    return screens;
}
} // namespace

// The drive's sine crest in the foreground colour and the centre line in the background colour.
TEST(EffectScreenRenderTests, WithoutAContextTheScreenPaintsInSoftware)
{
    kxtest::ScreenRig rig;
    // Drive 0 leaves a plain sine: 50 + 40 * sin(2 pi * 67 / 269) is about 90 counted from the
    // bottom, hence row 10 of the image.
    auto& screen = rig.Make("drivescreen", {{"View", 0.0f}}, R"(pretty-alpha-amount="0")");
    screen.RefreshAllParams();
    const juce::Image image = gui::PaintComponent(screen);
    // Padding 15 x 10: the crest at x = 15 + 67 lies 10 pixels below the top.
    EXPECT_TRUE(IsRed(image.getPixelAt(82, 10))) << image.getPixelAt(82, 10).toString();
    // Column 5 lies in the 15 pixels of side padding, where no curve is drawn, so the background
    // must come through unblended.
    EXPECT_EQ(image.getPixelAt(5, 50), juce::Colour(0xFF0000FFu));
    EXPECT_FALSE(IsRed(image.getPixelAt(82, 60)));
    for (const auto& drawn : Screens())
    {
        // A fresh rig for each screen, because every element is built with the title "s" and Make
        // finds it by that title.
        kxtest::ScreenRig each;
        auto& built = each.Make(drawn.tag, drawn.bindings);
        built.RefreshAllParams();
        EXPECT_GT(CountRed(gui::PaintComponent(built)), 20) << drawn.tag;
    }
}

TEST(EffectScreenRenderTests, EveryScreenRendersThroughOpenGL)
{
    for (const auto& drawn : Screens())
    {
        kxtest::ScreenRig rig;
        auto& screen = rig.Make(drawn.tag, drawn.bindings);
        screen.RefreshAllParams();
        // Taken before a scale context is set, as the reference for the amount of red in the
        // OpenGL frame.
        const int software = CountRed(gui::PaintComponent(screen));
        JuceVelmoraLib::ScaleContext context;
        screen.SetScaleContext(&context);
        testkit::LogCapture log("gui debug\n");
        GLint depthsBefore[2] = {};
        GLint depthsAfter[2] = {};
        GLenum error = GL_NO_ERROR;
        // The same size as the rig's default element, so that the two pixel counts can be
        // compared.
        gui::GLRenderProbe probe(300, 100);
        const juce::Image frame = probe.RenderOrFail([&] {
            // The depths can only be read while a context is current, so both readings are made
            // inside the callback and compared after it.
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthsBefore[0]);
            glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthsBefore[1]);
            // Repeating the paint makes a small imbalance visible: one push without its pop would
            // add up over 100 rounds or overflow the stack.
            for (int i = 0; i < 100; ++i)
            {
                // A new layout after 50 paints makes the second half draw with geometry rebuilt in
                // the middle of the context's life.
                if (i == 50)
                    screen.LayoutChildren();
                screen.PaintOpenGL();
            }
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthsAfter[0]);
            glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthsAfter[1]);
            // Reading an error clears it, so one already fetched during the loop would be missing
            // here; the search of the log covers those that were reported there.
            error = glGetError();
        });
        // The context is a local declared after the rig and is destroyed before it, so the screen
        // must let go of it first.
        screen.SetScaleContext(nullptr);
        EXPECT_EQ(depthsAfter[0], depthsBefore[0]) << drawn.tag;
        EXPECT_EQ(depthsAfter[1], depthsBefore[1]) << drawn.tag;
        EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << drawn.tag;
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.message.find("[OpenGL Error]"), std::string::npos) << drawn.tag << ": " << line.message;
        // The same curve colour as the software picture, about as much of it.
        const int drawnRed = CountRed(frame);
        // Needed beside the comparison below: for a software count of 40 the tolerance is 0.5 * 40
        // + 20 = 40, which would accept an empty frame.
        EXPECT_GT(drawnRed, 20) << drawn.tag;
        EXPECT_NEAR(static_cast<float>(drawnRed), static_cast<float>(software),
                    0.5f * static_cast<float>(software) + 20.0f)
            << drawn.tag;
    }
}
