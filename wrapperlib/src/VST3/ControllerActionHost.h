#pragma once
// What the parameter actions read of the controller's states: through the parameter manager's host face and
// the parameter sets; and the preset manager's face.
#include "wrapperlib/src/VST3/ControllerActionPresets.h"
#include "wrapperlib/src/actions/ActionHost.h"

namespace WrapperLib
{
class ControllerParamRegistry;
class IParamManagerHost;

class ControllerActionHost : public IActionHost
{
public:
    ControllerActionHost(const ControllerParamRegistry& registry, const IParamManagerHost& host,
                         ControllerActionPresets& presets)
        : mRegistry(registry), mHost(host), mPresets(presets)
    {
    }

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
    const IParamManagerHost& mHost;
    ControllerActionPresets& mPresets;
};
} // namespace WrapperLib
