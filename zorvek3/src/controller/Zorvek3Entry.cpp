// The module's entry points: the plug-in factory and the load and unload calls of Linux hosts.
#include "basictools/CLog.h"
#include "basictools/MultiThreadLoader.h"
#include "basictools/PerfLogger.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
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
        WrapperLib::BaseController::SetPresetManagerFactory(&WrapperLib::CreatePluginPresetManager);
        return true;
    }();
    (void)installed;
}

// A VST2 host calls neither of the VST3 entries before VSTPluginMain: the creator is in place from load.
__attribute__((constructor)) void InstallCreatorAtLoad()
{
    InstallCreator();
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

// The module's own singletons live until it is unloaded (every instance is gone by then); they are freed
// then, so that loading and unloading the module does not leave them behind each time. A destructor
// function runs before the module's static objects go. At the exit of a process whose host never released
// an instance, that instance's threads may still use them: they stay.
__attribute__((destructor)) static void ReleaseModuleSingletons()
{
    if (WrapperLib::BaseControllerInitFirst::LiveCount() > 0)
        return;
    CSingleton<WrapperLib::InstrumentParamDescArray>::DeleteAtUnload();
    CSingleton<WrapperLib::ProcessorDescriptors>::DeleteAtUnload();
    Velmora::MultiThreadLoader::DeleteRegistryAtUnload();
    JuceVelmoraLib::DeclarativeUI::DeleteOpenGLPicturesAtUnload();
    CSingleton<JuceVelmoraLib::VelmoraImageManager>::DeleteAtUnload();
    CSingleton<Velmora::Resources>::DeleteAtUnload();
    CSingleton<Velmora::PerfLogger>::DeleteAtUnload();
    CSingleton<CLog>::DeleteAtUnload();
}
