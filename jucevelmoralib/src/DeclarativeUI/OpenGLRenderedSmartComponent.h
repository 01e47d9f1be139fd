#pragma once

// Widgets drawn in the view's OpenGL pass. OpenGLRenderedSmartComponent renders its whole software painting,
// children included, into an offscreen frame buffer, repainting only what was invalidated, and draws it as one
// texture; without an OpenGL context it paints through the normal software path. GLAnimatedImage shows the
// image it is handed, uploading each distinct image once as a texture.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace JuceVelmoraLib
{
class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    // The frame buffer of the component's software painting, kept current by repaint tracking.
    class CachedTexture : public juce::CachedComponentImage
    {
    public:
        explicit CachedTexture(juce::Component& owner) : mOwner(owner) {}
        ~CachedTexture() override;

        // In the context's component layer, the texture the render pass brought up to date, in place;
        // elsewhere, or while it is not up to date, the component and its children painted as without one.
        void paint(juce::Graphics& g) override;
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int>& area) override;
        void releaseResources() override;

        // A frame buffer of the component's size times the render scale (made, or remade when the size
        // changed, which marks everything dirty); false when none can be made.
        bool EnsureFrameBuffer(float renderScale, juce::OpenGLContext& context);
        // Repaints the dirty area into the frame buffer; its texture id, or -1 without a context or buffer.
        int UpdateTexture(float renderScale);
        const juce::Image& GetImage() const { return mImage; }
        juce::RectangleList<int> GetDirtyRegion() const
        {
            const std::lock_guard<std::mutex> lock(mDirtyLock);
            return mDirty;
        }

    private:
        juce::Component& mOwner;
        // Written by repaints on the message thread, taken by the render thread.
        mutable std::mutex mDirtyLock;
        juce::RectangleList<int> mDirty;
        // An OpenGL image, so that the component layer draws it in place; mFrameBuffer is its frame buffer.
        juce::Image mImage;
        juce::OpenGLFrameBuffer* mFrameBuffer = nullptr;
    };

    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    void PaintOpenGL() override;
    void NewOpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void MarkOpenGLInScaleContext() override {}
    void LayoutChildren() override;
    bool NeedsOpenGL() const override { return false; }
    // Render thread: repaints the invalidated area into the texture, drawing nothing on the screen.
    void RefreshTexture();
    // The texture's pixels per component pixel: the context's rendering scale, at least 1.
    float TextureScale() const;

    // Installs the texture as the component's cached image (none: the software path again).
    void SetCachedTexture(std::unique_ptr<CachedTexture> texture);
    CachedTexture* GetCachedTexture() const { return mCachedTexture; }

    virtual void BeforePaintOpenGL() {}
    virtual void AfterPaintOpenGL() {}

private:
    CachedTexture* mCachedTexture = nullptr;
};

class GLAnimatedImage : public DeclarativeUI::SmartComponent
{
public:
    explicit GLAnimatedImage(const std::string& name);
    ~GLAnimatedImage() override;

    // The image to show; one already current is ignored. With clear, the next paint drops every cached texture.
    void SetPaintImage(const juce::Image& image, bool clear = false) override;
    void PaintOpenGL() override;
    void OpenGLContextClosing() override;
    void LayoutChildren() override { mClearTextures = true; }

    size_t GetTextureCount() const { return mTextures.size(); }

private:
    juce::Image mImage;
    std::map<const juce::ImagePixelData*, std::unique_ptr<juce::OpenGLTexture>> mTextures;
    bool mClearTextures = false;
};
} // namespace JuceVelmoraLib
