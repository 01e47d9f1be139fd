#pragma once

// A control that shows a modulation: the modulation manager finds it by dynamic cast, binds its amount,
// activation and assigned entries to the parameters of the selected source and switches its display.

#include <cstdint>

namespace JuceVelmoraLib
{
class ModulationManagerDest
{
public:
    virtual int GetAmountParamIndex() = 0;
    // -1 when the control has no activation entry.
    virtual int GetActivationParamIndex() = 0;
    // -1 when the control has no assigned entry.
    virtual int GetAssignedParamIndex() = 0;
    // The control's position in the manager's destination list.
    virtual void SetDestinationIndex(std::uint64_t index) = 0;
    // The amount that means no modulation, written into the amounts the manager clears.
    virtual float GetNeutralAmount() = 0;
    virtual void SetModulationActive(bool active) = 0;

protected:
    ModulationManagerDest() = default;
    ~ModulationManagerDest() = default;
    ModulationManagerDest(const ModulationManagerDest&) = default;
    ModulationManagerDest& operator=(const ModulationManagerDest&) = default;
};
} // namespace JuceVelmoraLib
