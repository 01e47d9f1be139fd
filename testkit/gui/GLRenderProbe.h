#pragma once

// An OpenGL context of its own on the test display: runs drawing code on the context's render thread in pixel
// coordinates (origin top-left, projection set), and reads the frame back as an image.

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>
#include <optional>

namespace testkit::gui
{
class GLRenderProbe
{
public:
    GLRenderProbe(int width, int height);
    ~GLRenderProbe();

    // The frame drawn by draw on a transparent black background, or nothing when no context rendered in time (a
    // software renderer on a crowded test display can take many seconds for its first frame).
    std::optional<juce::Image> Render(std::function<void()> draw, int timeoutMilliseconds = 60000);
    // The context's "major.minor" OpenGL version, known after a first Render.
    double GetVersion() const;

    // Render, or a test failure and a transparent image of the probe's size when no context rendered.
    juce::Image RenderOrFail(std::function<void()> draw);

private:
    struct Window;
    std::unique_ptr<Window> mWindow;
};
} // namespace testkit::gui
