#pragma once
// What the parameter actions read of the controller's states: through the parameter manager's host face and
// the parameter sets.
#include "wrapperlib/src/actions/ActionHost.h"

namespace WrapperLib
{
class ControllerParamRegistry;
class IParamManagerHost;

class ControllerActionHost : public IActionHost
{
public:
    ControllerActionHost(const ControllerParamRegistry& registry, const IParamManagerHost& host)
        : mRegistry(registry), mHost(host)
    {
    }

    bool IsPresetLoading() const override;
    bool IsRestoringState() const override;
    bool IsInitialized() const override;
    bool IsAnySlotBusy() const override;
    int32_t GetSlotInstrumentId(uint32_t slot) const override;
    IActionPresetManager* GetPresetManager() override { return nullptr; }
    std::optional<std::string> GetUserSamplesFolder() const override { return std::nullopt; }

private:
    const ControllerParamRegistry& mRegistry;
    const IParamManagerHost& mHost;
};
} // namespace WrapperLib
