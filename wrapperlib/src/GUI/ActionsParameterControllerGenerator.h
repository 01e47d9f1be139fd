#pragma once

// The parameter controllers of the parameter actions: the builder's controllers, made without a widget. Its
// controllers are never rebound and it writes no parameter list; it answers the controller's preset manager.

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"

#include <functional>

namespace WrapperLib
{
class IParamManager;
class IParamMappingMgr;

class ActionsParameterControllerGenerator final : public JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    // The mapping and preset managers are asked for at each call, as the controller holds them at that time.
    ActionsParameterControllerGenerator(IParamManager& manager, std::function<IParamMappingMgr*()> mappings,
                                        std::function<JuceVelmoraLib::IPresetManager*()> presets);

    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t paramId, JuceVelmoraLib::DeclarativeUI::SmartComponent* component,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override;
    void RebindParamController(JuceVelmoraLib::IParameterController&, std::int32_t,
                               JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
    }
    void DumpParameterInfo(bool) override {}
    JuceVelmoraLib::IPresetManager* GetPresetManager() override;

private:
    IParamManager& mManager;
    std::function<IParamMappingMgr*()> mMappings;
    std::function<JuceVelmoraLib::IPresetManager*()> mPresets;
};
} // namespace WrapperLib
