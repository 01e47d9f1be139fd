#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace WrapperLib
{
// Builds the plug-in object (the controller) and answers its IEditController face, or null; may throw.
using ControllerCreator = Steinberg::FUnknown* (*)();

// Installs the creator used for the instrument class and answers the previous one (null: none).
ControllerCreator SetControllerCreator(ControllerCreator creator);

// Creation callback of the instrument class: null, with "could not create instance of controller"
// logged, when no creator is installed or the creator fails.
Steinberg::FUnknown* createControllerInstance(void* context);

// The process-wide plug-in factory listing the instrument and the compatibility class; each call adds
// a reference to the same object. Null only if the factory could not be built.
Steinberg::IPluginFactory* GetPluginFactory();
} // namespace WrapperLib
