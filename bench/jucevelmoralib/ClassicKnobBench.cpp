// One strip knob repainted at display scale 2 after its parameter changed: goal under 0.2 ms a repaint.

#include "jucevelmoralib/src/widgets/Slider.h"

#include "basictools/Resources.h"
#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kFrames = 64;
constexpr int kSize = 64;

// Frames knob1.png ... knob64.png, one shade each, at the 2x size.
void WriteFrames(const testkit::TempDir& folder)
{
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        juce::Image image(juce::Image::ARGB, 2 * kSize, 2 * kSize, true);
        {
            // The inner block ends the Graphics context before the image is encoded, so nothing
            // drawn is still pending when the PNG is written.
            juce::Graphics g(image);
            // The hue is the frame number over 64, so frame 16 gets 0.25 and frame 32 gets 0.5,
            // and neighbouring frames differ.
            g.setColour(juce::Colour::fromHSV(static_cast<float>(frame) / kFrames, 0.7f, 0.8f, 1.0f));
            g.fillEllipse(4.0f, 4.0f, 2.0f * kSize - 8.0f, 2.0f * kSize - 8.0f);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        folder.Write("knob" + std::to_string(frame) + ".png",
                     std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
    }
}

void ClassicKnobRepaintAfterChange(benchmark::State& state)
{
    testkit::TempDir folder;
    WriteFrames(folder);
    // The folder is set on the shared Resources instance and has to be there before the knob loads
    // its image by bare file name.
    Velmora::Resources::GetInstance()->SetResourcesFolder(folder.Path().string());
    testkit::gui::FakeParameterControllerGenerator parameters;
    parameters.mParameters[1].name = "cutoff";
    JuceVelmoraLib::SliderSettings settings;
    // Has to match the number of files WriteFrames made.
    settings.mImageNb = kFrames;
    JuceVelmoraLib::Slider knob("knob", settings, &parameters, 1);
    knob.setBounds(0, 0, kSize, kSize);
    if (!knob.SetImagePathAndLoad("image", "knob.png"))
    {
        state.SkipWithError("the strip was not found");
        return;
    }
    juce::Image canvas(juce::Image::ARGB, 2 * kSize, 2 * kSize, true);
    float value = 0.0f;
    for (auto _ : state)
    {
        // Steps by 1/64, which a float holds exactly, so the value reaches 1.0 precisely and then
        // returns to 0. Every iteration therefore paints a changed value.
        value = value >= 1.0f ? 0.0f : value + 1.0f / kFrames;
        parameters.mParameters[1].value = value;
        knob.UpdateViewFromModel(-1);
        juce::Graphics g(canvas);
        // The 64-pixel knob fills the 128-pixel canvas, the same size as the frame images.
        g.addTransform(juce::AffineTransform::scale(2.0f));
        knob.paintEntireComponent(g, false);
    }
}
BENCHMARK(ClassicKnobRepaintAfterChange)->Unit(benchmark::kMicrosecond);
} // namespace
