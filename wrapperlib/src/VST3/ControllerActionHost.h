#pragma once
// What the parameter actions read of the controller's states: through the controller's own face, the preset
// manager's link (null while it does not exist) and the parameter sets; and the preset manager's face.
#include "wrapperlib/src/VST3/ControllerActionPresets.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/actions/ActionHost.h"

namespace WrapperLib
{
class ControllerParamRegistry;
class IControllerCore;

class ControllerActionHost : public IActionHost
{
public:
    ControllerActionHost(const ControllerParamRegistry& registry, const IControllerCore& core,
                         ControllerActionPresets& presets)
        : mRegistry(registry), mCore(core), mPresets(presets)
    {
    }
    void SetManagers(const ControllerManagers& managers) { mPresetLink = managers.mPresets; }

    bool IsPresetLoading() const override;
    bool IsRestoringState() const override;
    bool IsInitialized() const override;
    bool IsAnySlotBusy() const override;
    int32_t GetSlotInstrumentId(uint32_t slot) const override;
    // The controller's preset manager while it exists.
    IActionPresetManager* GetPresetManager() override { return mPresets.IsAttached() ? &mPresets : nullptr; }
    std::optional<std::string> GetUserSamplesFolder() const override { return std::nullopt; }

private:
    const ControllerParamRegistry& mRegistry;
    const IControllerCore& mCore;
    ControllerActionPresets& mPresets;
    const IPresetManagerLink* mPresetLink = nullptr;
};
} // namespace WrapperLib
