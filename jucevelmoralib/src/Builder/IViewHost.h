#pragma once

// What the root view of a built GUI asks of the component that hosts it (BaseView): the root is given its host
// as this face when it is attached, and never sees the host's own class.

#include <string>

namespace juce
{
class Component;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
class ViewComp;

class IViewHost
{
public:
    virtual ~IViewHost() = default;
    // The host as a component: the root is placed in it and its OpenGL context attached to it.
    virtual juce::Component& GetHostComponent() = 0;
    virtual void SetRootView(ViewComp* root) = 0;
    virtual UIBuilder* GetBuilder() const = 0;
    virtual void SetGuiLoaded(bool loaded) = 0;
    // Set when the renderer is a CPU rasteriser or software drawing is forced: the root makes no OpenGL context.
    virtual bool IsSoftwareDrawing() const = 0;
    virtual void SetOpenGLVersion(const std::string& version) = 0;
    // Whether the root view's renderer may draw (render thread).
    virtual bool CanRenderOpenGL() = 0;
};
} // namespace JuceVelmoraLib::DeclarativeUI
