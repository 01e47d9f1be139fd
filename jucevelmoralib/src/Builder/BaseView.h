#pragma once

// The host of the root view: the component named "JUCE_BASE_VIEW" that the plug-in editor puts in the
// host's window. It keeps the builder, paints an error screen over a failed build and, for the developer,
// copies edited GUI description files into place before a rebuild ("xml_files.txt").

#include "jucevelmoralib/src/Builder/IViewHost.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
class ViewComp;

class BaseView : public SmartComponent, public IHostView, public IViewHost
{
public:
    static constexpr const char* kName = "JUCE_BASE_VIEW";

    BaseView(UIBuilder* builder, ViewComp* rootView, bool guiLoaded);
    ~BaseView() override;

    // Whether the root view's renderer may draw.
    bool CanRenderOpenGL() override { return true; }
    // Rebuilds the whole GUI; the editor overrides it. Answers whether it did.
    virtual bool Rebuild() { return false; }
    // Copies the listed GUI files over their destinations (developer "debug" mode only).
    void CopyXmlFiles();
    // Copies the files, then rebuilds after the delay on the message thread.
    void RequestRebuild(int delayMilliseconds) override;
    // The error screen, painted while the GUI is not loaded.
    void PaintOverlay(juce::Graphics& g) override;
    void UpdateAfterScaleChange() override;
    // True until the root view has rendered a frame through OpenGL.
    bool PaintsInSoftware() const;

    juce::Component& GetHostComponent() override { return *this; }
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
    const std::unordered_map<std::string, std::set<std::string>>& GetXmlCopyList() const { return mXmlCopyList; }

    // "xml_files.txt" in the "tmp" folder of the resources folder.
    static std::filesystem::path GetXmlFilesListPath();

private:
    class RebuildHelper;
    void ReadXmlFilesList();

    std::unordered_map<std::string, std::set<std::string>> mXmlCopyList;
    ViewComp* mRootView = nullptr;
    UIBuilder* mBuilder = nullptr;
    bool mGuiLoaded = false;
    std::string mOpenGLVersion;
    bool mSoftwareDrawing = false;
    std::unique_ptr<RebuildHelper> mRebuildTimer;
};
} // namespace JuceVelmoraLib::DeclarativeUI
