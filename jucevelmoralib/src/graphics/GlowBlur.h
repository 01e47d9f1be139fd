#pragma once

// A glow: whatever a callback draws, blurred by two shader passes through two frame buffers of the drawn
// rectangle's size and drawn into the current target. Render thread of the OpenGL context only.

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

namespace JuceVelmoraLib
{
struct ScaleContext;

class GlowBlur
{
public:
    GlowBlur(float sigma, float glowMultiplier);
    ~GlowBlur();
    GlowBlur(const GlowBlur&) = delete;
    GlowBlur& operator=(const GlowBlur&) = delete;

    // Draws draw's output (in GUI coordinates, inside rectangle) blurred at the rectangle; nothing without
    // a scale context.
    void Render(ScaleContext* scaleContext, juce::Rectangle<float> rectangle, const std::function<void()>& draw);
    // Frees both frame buffers; the owner calls it when its context closes.
    void ReleaseFrameBuffers();

    float mSigma;
    float mGlowMultiplier;

private:
    std::unique_ptr<juce::OpenGLFrameBuffer> mFirst;
    std::unique_ptr<juce::OpenGLFrameBuffer> mSecond;
    juce::Rectangle<float> mLastRectangle;
};
} // namespace JuceVelmoraLib
