#pragma once

// The root component of a built GUI: the drag-and-drop container and OpenGL renderer of the whole tree. It
// owns the tree's scale context and OpenGL context, runs one render pass per frame, keeps its height within
// the display and reports a failed build when it is placed in its host view.

#include "jucevelmoralib/src/Builder/IViewHost.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class MessagePopup;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class ViewComp : public SmartComponent, public IRootView, public juce::DragAndDropContainer, public juce::OpenGLRenderer
{
public:
    static constexpr std::uint32_t kBackgroundColour = 0xEE2A2A2Au;
    static constexpr size_t kImageCacheBytes = 0x4000000;

    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Places this view in the host view at (0, 0) and reports a failed build there (the "MessagePopup" of
    // the GUI, else an asynchronous alert). Nothing else for null.
    void AttachToHost(IViewHost* host);
    IViewHost* GetHostView() const { return mHostView; }
    // Root of its own scale context: (re)creates the OpenGL context instead of taking a parent's, unless the host
    // view draws in software.
    void SetScaleContextFromParent() override;
    void InitOpenGL();
    // Sizes the host view to this view; answers the host's height (0 without one).
    virtual int LayoutHost();
    // The height is kept within the display's user area, and at least 1.
    void SetSize(int width, int height) override;
    // The display's user area below the view, less a window frame when it has a parent.
    int GetAvailableHeight() override;
    void LayoutChildren() override;
    void UpdateAfterScaleChange() override;
    // Refreshes the tree's snapshots first.
    void paint(juce::Graphics& g) override;
    // The debug overlay: each repainted area tinted with a random colour while it is on.
    void PaintOverlay(juce::Graphics& g) override;
    void SetDebugOverlay(bool on);
    bool GetDebugOverlay() const { return mDebugOverlay; }

    // The "SetOpenGLRendering" slot: 0 turns the render pass on, anything else off.
    void SetOpenGLRendering(int value);
    bool IsRenderingEnabled() const { return mRenderingEnabled.load(); }
    void SetFrameRate(int framesPerSecond);
    void SetMultisampling(bool on);
    void SetRenderDelegate(IOpenGLBackground* delegate);
    IOpenGLBackground* GetRenderDelegate() const override { return mRenderDelegate; }
    // Set by each completed render pass, cleared when the context closes.
    bool IsGLReady() const override { return mGLReady.load(); }
    // Completed render passes.
    std::int64_t GetRenderPassCount() const { return mRenderPasses.load(); }
    juce::OpenGLContext* GetOpenGLContext() const { return mGLContext.get(); }
    void ReleaseOpenGLContext();
    // What the driver reported once the context was made (message thread): a null text or a version below
    // 2 releases the context and the GUI paints in software.
    void HandleDriverVersion(const char* version);
    // Whether a driver's version text is one the view draws with: major version 2 or later.
    static bool AcceptsDriverVersion(const std::string& version);
    // A version the driver already answered for a context like the view's: when refused, InitOpenGL makes
    // no context and the GUI paints in software at once. An accepted or empty one changes nothing.
    void SetRefusedDriverVersion(const std::string& version);
    // Takes back the drag-over state that targets of the ended drag still show (no exit reached them).
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;
    // Opens the builder's "ResourcesUrl" in the browser (a mail address for text with "@" and no ":").
    void OpenReinstallPage();
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    ScaleContext& GetOwnScaleContext() { return *mOwnScaleContext; }
    int GetRequestedHeight() const override { return mRequestedHeight; }
    float GetReferenceWidth() const { return mReferenceWidth; }

    // The changing-resolution flag the builder sets while it switches resolution.
    bool mChangingResolution = false;
    bool IsChangingResolution() const override { return mChangingResolution; }

    // juce::OpenGLRenderer, on the render thread.
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Emitted by the editor right before a rebuild.
    Signal<void()> mGuiWillRebuild;

private:
    class FrameTimer;
    void CreateOpenGLContext();
    void ApplyPixelFormat();
    void RenderPass();
    void UpdateFrameRequests();

    std::string mText;
    std::string mRefusedDriverVersion;
    std::unique_ptr<juce::OpenGLContext> mGLContext;
    std::atomic<bool> mRenderingEnabled {true};
    bool mMultisampling = false;
    int mFrameRate = 50;
    std::atomic<bool> mGLReady {false};
    IOpenGLBackground* mRenderDelegate = nullptr;
    std::int64_t mLastFrameTime = 0;
    float mElapsedTime = 0.0f;
    IViewHost* mHostView = nullptr;
    bool mResizing = false;
    float mReferenceWidth = 0.0f;
    int mRequestedHeight = 0;
    bool mDebugOverlay = false;
    juce::Random mOverlayRandom;
    MessagePopup* mMessagePopup = nullptr;
    std::unique_ptr<ScaleContext> mOwnScaleContext;
    std::atomic<std::int64_t> mRenderPasses {0};
    std::unique_ptr<FrameTimer> mFrameTimer;
    // Set when a context was made; the first render pass under the lock then tells the tree.
    std::atomic<bool> mContextFresh {false};
    // Made on the message thread, copied on the render thread.
    juce::Component::SafePointer<ViewComp> mSelf {this};
};
} // namespace JuceVelmoraLib::DeclarativeUI
