// Builds the editor's root view from the GUI description.

#include "wrapperlib/src/GUI/EditorGui.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
using JuceVelmoraLib::DeclarativeUI::UIBuilder;

EditorGui::EditorGui() = default;
EditorGui::~EditorGui() = default;

std::string EditorGui::VersionMismatchText(const std::string& pluginVersion, const std::string& resourcesVersion)
{
    return "The instrument version (" + pluginVersion + ") does not match its resources version (" +
           resourcesVersion + ").\n\nTo resolve this issue:\n" +
           "- Open the Velmora Depot and go to 'My Preferences > 'Folders'\n" +
           "- Make sure the VST paths matches the plugin folder defined in your DAW.\n" +
           "- Reinstall the instrument from the Velmora Depot with the 'Reinstall' button.";
}

void EditorGui::Build(const std::string& descriptionFile, const BuilderFactory& factory,
                      const std::string& pluginVersion, const std::string& resourcesVersion)
{
    if (mBuilt)
        return;
    mBuilt = true;
    mRoot = std::make_unique<JucedViewComp>();
    try
    {
        mBuilder = factory ? factory(*mRoot) : nullptr;
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
    }
    if (mBuilder == nullptr)
        mBuilder = std::make_unique<UIBuilder>(nullptr, nullptr, mRoot.get(), 0);
    mBuilder->mHosted = true;
    mBuilder->SetOptions(kBuilderOptions);
    try
    {
        mLoaded = mBuilder->BuildUIFromXML(descriptionFile, nullptr);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
        mLoaded = false;
    }
    if (!mLoaded)
        CLOG("gui", LogLevel::Error, "GUI build failed: ", mBuilder->GetLastError());
    if (pluginVersion != resourcesVersion)
    {
        const std::string text = VersionMismatchText(pluginVersion, resourcesVersion);
        CLOG("init", LogLevel::Error, text);
        mBuilder->SetLastError(text);
    }
    // Until a display chooses a resolution, the GUI has the size of its reference (last) resolution.
    const auto& resolutions = mBuilder->GetContext().mResolutions;
    if ((mRoot->getWidth() <= 0 || mRoot->getHeight() <= 0) && !resolutions.empty())
        mBuilder->SetResolution(resolutions.back().mName);
    if (mRoot->getWidth() <= 0 || mRoot->getHeight() <= 0)
        mRoot->SetSize(kFallbackWidth, kFallbackHeight);
    mRoot->mGuiLoaded();
}
} // namespace WrapperLib
