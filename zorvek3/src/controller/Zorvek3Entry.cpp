// The module's entry points: the plug-in factory and the load and unload calls of Linux hosts.
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/PluginFactoryEntry.h"
#include "zorvek3/src/controller/Zorvek3Controller.h"

namespace
{
Steinberg::FUnknown* CreateZorvek3Controller()
{
    auto* controller = new Zorvek3::Zorvek3Controller();
    return static_cast<Steinberg::Vst::IEditController*>(controller);
}

void InstallCreator()
{
    static const bool installed = [] {
        WrapperLib::SetControllerCreator(&CreateZorvek3Controller);
        return true;
    }();
    (void)installed;
}
} // namespace

extern "C"
{
__attribute__((visibility("default"))) Steinberg::IPluginFactory* GetPluginFactory()
{
    InstallCreator();
    return WrapperLib::GetPluginFactory();
}

__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle)
{
    InstallCreator();
    return WrapperLib::ModuleEntry(sharedLibraryHandle);
}

__attribute__((visibility("default"))) bool ModuleExit()
{
    return WrapperLib::ModuleExit();
}
}
