#pragma once

// The state a tree of components shares for scaled and OpenGL rendering: the GUI scale factor, the display
// and render scales, the current drawing transform, the clip and viewport stacks, the shader cache by theme
// and the CPU copy of the framebuffer. The root view owns one; components and drawables reach it through
// their parent chain.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class OpenGLContext;
class OpenGLShaderProgram;
} // namespace juce

namespace JuceVelmoraLib
{
struct ScaleContext
{
    using Rect = juce::Rectangle<int>;

    ScaleContext();
    ~ScaleContext();
    ScaleContext(const ScaleContext&) = delete;
    ScaleContext& operator=(const ScaleContext&) = delete;

    // Pushes a clip: the rectangle is scaled by mRenderScale to the smallest integer rectangle holding it
    // (written back into the argument) and pushed on the viewport stack; its intersection with the current
    // scissor top, or (0, 0, 0, 0) when they do not overlap, goes on the scissor stack.
    void PushClipRect(Rect& rectangle);
    // Pops the top of both stacks (nothing when they are empty).
    void PopClipRect();
    // The tops of the stacks; empty rectangles when the stacks are empty.
    Rect GetScissorTop() const;
    Rect GetViewportTop() const;

    // Releases the snapshot image while no component needs OpenGL; a snapshot's reading makes the image
    // (MakeSnapshotImageFit in ScaleContextSnapshot.h).
    void PrepareSnapshotImage();

    // The relative path of a theme's shader source, "shaders/" + theme + "/" + file.
    static std::string GetShaderRelativePath(const std::string& theme, const std::string& file);
    // The path of a theme's shader source in the folder of the resource lookup that holds it; just the
    // relative path after a '/' when no folder does.
    static std::string GetShaderPath(const std::string& theme, const std::string& file);

    // OpenGL, with the tree's context current on this thread.
    // Selects the theme's program, compiling it on first use ("common/Default" is no program); the same
    // theme twice in a row does nothing. A theme that fails to build stays cached as it is, its log printed.
    void SetShaderTheme(const std::string& theme);
    // Enables the scissor test with the top clip and sets the viewport to the top viewport (nothing when
    // the stacks are empty).
    void ApplyClip() const;
    // Copies the framebuffer into the snapshot image, made to fit first, as BGRA rows, bottom row first.
    void ReadSnapshot();

    // Owner of the context, set when OpenGL attaches.
    juce::Component* mOwner = nullptr;
    juce::OpenGLContext* mGLContext = nullptr;
    juce::AffineTransform mTransform;
    juce::Image mFrameSnapshot;
    juce::uint8* mFrameSnapshotPixels = nullptr;
    // Seconds of rendering so far.
    float mTime = 0.0f;
    std::vector<Rect> mScissorStack;
    std::vector<Rect> mViewportStack;
    std::string mCurrentShader;
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>> mShaders;
    // The GUI scale factor components scale their sizes with.
    float mScaleFactor = 1.0f;
    // The largest display scale of the desktop.
    float mDisplayScale = 1.0f;
    // Component pixels to framebuffer pixels.
    float mRenderScale = 1.0f;
    // Some component of the tree renders with OpenGL; the snapshot exists only then.
    bool mNeedsOpenGL = false;
};
} // namespace JuceVelmoraLib
