// Every controller of these tests gets the plug-in's preset manager, as the product module installs it.
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

namespace
{
const bool kPresetManagerFactoryInstalled = [] {
    WrapperLib::BaseController::SetPresetManagerFactory(&WrapperLib::CreatePluginPresetManager);
    return true;
}();
} // namespace
