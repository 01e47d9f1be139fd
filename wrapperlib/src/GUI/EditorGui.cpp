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

void EditorGui::Build(const std::string& descriptionFile)
{
    if (mBuilt)
        return;
    mBuilt = true;
    mRoot = std::make_unique<JucedViewComp>();
    mBuilder = std::make_unique<UIBuilder>(nullptr, nullptr, mRoot.get(), 0);
    mBuilder->mHosted = true;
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
    if (mRoot->getWidth() <= 0 || mRoot->getHeight() <= 0)
        mRoot->SetSize(kFallbackWidth, kFallbackHeight);
}
} // namespace WrapperLib
