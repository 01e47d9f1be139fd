#pragma once

// What the widgets of a built GUI ask of its root view and of the view that hosts it. The view itself (ViewComp) sits with the builder,
// above every widget; a widget finds it as the owner of its scale context.

namespace JuceVelmoraLib::DeclarativeUI
{
// Draws behind the component tree in every frame (render thread, context current); while one is set the
// view asks for frames at its frame rate.
class IOpenGLBackground
{
public:
    virtual ~IOpenGLBackground() = default;
    virtual void RenderBackground() = 0;
};

class IRootView
{
public:
    virtual ~IRootView() = default;
    // The height is kept within the display's user area, and at least 1.
    virtual void SetSize(int width, int height) = 0;
    virtual int GetRequestedHeight() const = 0;
    // Set by each completed render pass, cleared when the context closes.
    virtual bool IsGLReady() const = 0;
    virtual IOpenGLBackground* GetRenderDelegate() const = 0;
    // True while the builder switches resolution.
    virtual bool IsChangingResolution() const = 0;
};

// The component that hosts a built GUI in the editor window (BaseView, with the builder).
class IHostView
{
public:
    virtual ~IHostView() = default;
    // Copies the listed GUI files, then rebuilds after the delay on the message thread.
    virtual void RequestRebuild(int delayMilliseconds) = 0;
};
} // namespace JuceVelmoraLib::DeclarativeUI
