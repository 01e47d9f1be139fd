#pragma once

// What the host of a built GUI's root view keeps and answers to the root (IViewHost): the component the root is
// placed in, the builder, the root itself, whether the GUI loaded, the OpenGL version the root found and the
// drawing path. BaseView is one; the root sees only the face.

#include "jucevelmoralib/src/Builder/IViewHost.h"

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class ViewHostState : public IViewHost
{
public:
    ViewHostState(juce::Component& component, UIBuilder* builder, ViewComp* rootView, bool guiLoaded)
        : mComponent(component), mRootView(rootView), mBuilder(builder), mGuiLoaded(guiLoaded)
    {
    }

    // Whether the root view's renderer may draw.
    bool CanRenderOpenGL() override { return true; }
    juce::Component& GetHostComponent() override { return mComponent; }
    UIBuilder* GetBuilder() const override { return mBuilder; }
    // The builder of a GUI built again for this view.
    void SetBuilder(UIBuilder* builder) { mBuilder = builder; }
    ViewComp* GetRootView() const { return mRootView; }
    void SetRootView(ViewComp* root) override { mRootView = root; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    void SetGuiLoaded(bool loaded) override { mGuiLoaded = loaded; }
    const std::string& GetOpenGLVersion() const { return mOpenGLVersion; }
    void SetOpenGLVersion(const std::string& version) override { mOpenGLVersion = version; }
    // Set when the renderer is a CPU rasteriser or software drawing is forced: a root placed in this view makes
    // no OpenGL context, so no GL driver is loaded for it.
    bool IsSoftwareDrawing() const override { return mSoftwareDrawing; }
    void SetSoftwareDrawing(bool software) { mSoftwareDrawing = software; }

private:
    juce::Component& mComponent;
    ViewComp* mRootView = nullptr;
    UIBuilder* mBuilder = nullptr;
    bool mGuiLoaded = false;
    std::string mOpenGLVersion;
    bool mSoftwareDrawing = false;
};
} // namespace JuceVelmoraLib::DeclarativeUI
