#pragma once

// The host of the root view: the component named "JUCE_BASE_VIEW" that the plug-in editor puts in the
// host's window. It keeps the builder, paints an error screen over a failed build and, for the developer,
// copies edited GUI description files into place before a rebuild ("xml_files.txt").

#include "jucevelmoralib/src/Builder/ViewHostState.h"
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

class BaseView : public SmartComponent, public IHostView, public ViewHostState
{
public:
    static constexpr const char* kName = "JUCE_BASE_VIEW";

    BaseView(UIBuilder* builder, ViewComp* rootView, bool guiLoaded);
    ~BaseView() override;

    // Rebuilds the whole GUI; the editor overrides it. Answers whether it did.
    virtual bool Rebuild() { return false; }
    // Copies the listed GUI files over their destinations (developer "debug" mode only).
    void CopyXmlFiles();
    // Copies the files, emits the root view's "GuiWillRebuild", then rebuilds after the delay on the message
    // thread.
    void RequestRebuild(int delayMilliseconds) override;
    // The error screen, painted while the GUI is not loaded.
    void PaintOverlay(juce::Graphics& g) override;
    void UpdateAfterScaleChange() override;
    // True until the root view has rendered a frame through OpenGL.
    bool PaintsInSoftware() const;

    const std::unordered_map<std::string, std::set<std::string>>& GetXmlCopyList() const { return mXmlCopyList; }

    // "xml_files.txt" in the "tmp" folder of the resources folder.
    static std::filesystem::path GetXmlFilesListPath();

private:
    class RebuildHelper;
    void ReadXmlFilesList();

    std::unordered_map<std::string, std::set<std::string>> mXmlCopyList;
    std::unique_ptr<RebuildHelper> mRebuildTimer;
};
} // namespace JuceVelmoraLib::DeclarativeUI
