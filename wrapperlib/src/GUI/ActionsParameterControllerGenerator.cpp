/*
 * Makes parameter controllers that are tied to no widget, and fetches the mapping and preset
 * managers through callbacks at each call, so a manager replaced later is picked up by the next
 * call.
 */
#include "wrapperlib/src/GUI/ActionsParameterControllerGenerator.h"

#include "wrapperlib/src/GUI/JucedGuiParamController.h"

namespace WrapperLib
{
ActionsParameterControllerGenerator::ActionsParameterControllerGenerator(
    IParamManager& manager, std::function<IParamMappingMgr*()> mappings,
    std::function<JuceVelmoraLib::IPresetManager*()> presets)
    : mManager(manager), mMappings(std::move(mappings)), mPresets(std::move(presets))
{
}

std::unique_ptr<JuceVelmoraLib::IParameterController>
ActionsParameterControllerGenerator::CreateParamController(std::int32_t paramId,
                                                           JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                                                           JuceVelmoraLib::DeclarativeUI::IViewControlled*)
{
    // The component and view arguments are ignored. An empty callback yields a null mapping
    // manager, since calling an empty std::function would throw.
    return JucedGuiParamController::Make(&mManager, static_cast<ParamId>(paramId), nullptr,
                                         mMappings ? mMappings() : nullptr);
}

JuceVelmoraLib::IPresetManager* ActionsParameterControllerGenerator::GetPresetManager()
{
    return mPresets ? mPresets() : nullptr;
}
} // namespace WrapperLib
