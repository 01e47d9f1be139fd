#pragma once

// A container that can freeze its look into an image, hide its children and show the image blurred along one
// axis while an animation moves it: through the "common/BlurX" and "common/BlurY" shaders when an OpenGL
// context draws the GUI, by a software blur of the same size when none does.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <string>

namespace JuceVelmoraLib
{
class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    enum Mode : int
    {
        NoBlur = 0,
        Horizontal = 1,
        Vertical = 2
    };

    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    void StartBlur();
    // x >= 0: the amount is x * 0.04 of the width (horizontal) or the height.
    void SetBlur(float x, bool horizontal);
    void StopBlur();

    void RefreshSnapshots() override;
    void PaintOpenGL() override;
    bool NeedsOpenGL() const override;
    void OpenGLContextClosing() override;
    void PaintComponent(juce::Graphics& g) override;

    int GetBlurMode() const { return mBlurMode; }
    float GetBlurAmount() const { return mBlurAmount; }
    const juce::Image& GetCapturedImage() const { return mCapturedImage; }

    // A box blur of the image over size pixels along one axis, as the shaders do it.
    static juce::Image SoftwareBlur(const juce::Image& image, float size, bool horizontal);

private:
    bool HasLiveContext() const;
    void Capture();

    bool mTextureLoaded = false;
    bool mSavedInterceptsClicks = true;
    bool mSavedAllowChildClicks = true;
    juce::OpenGLTexture mCapturedTexture;
    juce::Image mCapturedImage;
    float mBlurAmount = 0.0f;
    int mBlurMode = NoBlur;
    bool mCaptureRequested = false;
};

// The holder of a slot's view in the editor: drawn with OpenGL, it announces the context to its subtree before
// its first OpenGL paint.
class BaseViewOpenGLAdapter : public DeclarativeUI::SmartComponent
{
public:
    explicit BaseViewOpenGLAdapter(const std::string& name);
    void NewOpenGLContextCreated() override;
    void PaintOpenGL() override;
    bool IsContextAnnounced() const { return mContextAnnounced; }

private:
    bool mContextAnnounced = false;
};
} // namespace JuceVelmoraLib
