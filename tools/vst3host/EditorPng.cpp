// Loads the bundle's module itself, makes its controller and editor view and asks the view for its picture.
#include "tools/vst3host/EditorPng.h"

#include "wrapperlib/src/GUI/IEditorSnapshot.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

namespace WrapperLib
{
DEF_CLASS_IID(IEditorSnapshot)
}

namespace vst3host
{
using namespace Steinberg;

int WriteEditorPng(const std::string& bundlePath, const std::string& pngPath, float scale, const std::string& page,
                   std::string& error)
{
    const std::filesystem::path bundle = std::filesystem::absolute(bundlePath);
    const std::filesystem::path library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = "cannot load " + library.string() + ": " + dlerror();
        return 2;
    }
    auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    if (moduleEntry == nullptr || getFactory == nullptr || !moduleEntry(module))
    {
        error = "the bundle has no usable entry points";
        return 2;
    }
    int result = 2;
    {
        IPluginFactory* factory = getFactory();
        Vst::HostApplication host;
        Vst::IComponent* component = nullptr;
        for (int32 i = 0; factory != nullptr && i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        Vst::IEditController* controller = nullptr;
        if (component != nullptr && component->initialize(&host) == kResultOk)
        {
            TUID controllerId {};
            if (component->getControllerClassId(controllerId) == kResultOk)
                factory->createInstance(controllerId, Vst::IEditController::iid,
                                        reinterpret_cast<void**>(&controller));
            else
                component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        }
        IPlugView* view = nullptr;
        if (controller != nullptr && controller->initialize(&host) == kResultOk)
            view = controller->createView(Vst::ViewType::kEditor);
        WrapperLib::IEditorSnapshot* snapshot = nullptr;
        if (view != nullptr)
            view->queryInterface(WrapperLib::IEditorSnapshot::iid, reinterpret_cast<void**>(&snapshot));
        if (snapshot == nullptr)
            error = view == nullptr ? "the bundle gave no editor" : "the editor cannot be pictured";
        else
        {
            const tresult written = snapshot->WritePng(pngPath.c_str(), scale, page.empty() ? nullptr : page.c_str());
            if (written == kResultOk)
                result = 0;
            else if (written == kResultFalse)
            {
                result = 1;
                error = "the GUI failed to build; the picture shows its error screen";
            }
            else
                error = written == kInvalidArgument ? "no page named \"" + page + "\", or a scale outside 1 to 4"
                                                    : "cannot write " + pngPath;
            snapshot->release();
        }
        if (view != nullptr)
            view->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }
    if (moduleExit != nullptr)
        moduleExit();
    return result;
}
} // namespace vst3host
