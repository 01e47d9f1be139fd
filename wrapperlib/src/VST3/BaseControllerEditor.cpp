// The controller's editor: createView hands the host a view over the GUI built from the description.

#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"

#include "basictools/CLog.h"

#include <cstring>

namespace WrapperLib
{
using namespace Steinberg;

IPlugView* PLUGIN_API BaseController::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, Vst::ViewType::kEditor) != 0)
        return nullptr;
    const ScopedMessageThreadLock toolkitLock;
    try
    {
        if (mEditorGui == nullptr)
            mEditorGui = std::make_unique<EditorGui>();
        // Without a description file the build fails on the missing name and the view shows its error screen.
        mEditorGui->Build(mGUIXML.empty() ? std::string("missing_gui.xml") : mGUIXML);
        JucedViewComp* root = mEditorGui->GetRoot();
        auto* view = new JucedBaseView(this, nullptr, mEditorGui->GetBuilder(), root, mEditorGui->IsLoaded());
        view->SetHostCode(static_cast<uint32_t>(mHostCode));
        view->SetInVst2Wrapper(IsVst2WrapperHost());
        view->SetParamMappingMgr(GetParamMappingMgr());
        root->SetBaseView(view);
        view->setSize(root->getWidth(), root->getHeight());
        view->SetVisibilityListener([this](bool shown) { SetGuiVisible(shown); });
        mPlugView = view;
        return view;
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
        return nullptr;
    }
}
} // namespace WrapperLib
