#pragma once

// Reaching the parameter record behind a flat index of a module tree, through nested containers down
// to the leaf module (or the container's own parameter) that owns it. Used where an owner re-ranges a
// child's parameter: the record is changed in place and marked dirty with its owner's any-dirty flag.
// Link lists of own parameters are not followed.

#include "engine/core/ModuleContainer.h"
#include "engine/core/ModuleParameter.h"
#include "engine/core/UnitModule.h"

#include "basictools/PotardMapping.h"

#include <cstdint>
#include <type_traits>

namespace Processor
{
// f(parameter) for the parameter at index; then marks it dirty. False when no one owns the index.
template <typename ModuleType, typename F>
bool WithLeafParameter(ModuleType& module, uint32_t index, F&& f)
{
    if constexpr (std::is_base_of_v<dsp::UnitModule, ModuleType>)
    {
        dsp::UnitModule& unit = module;
        if (index >= unit.GetParameterCount())
            return false;
        f(unit.Parameter(index));
        unit.MarkDirty(index);
        return true;
    }
    else
    {
        bool found = false;
        if (module.WithChildOf(index, [&](auto& child, uint32_t local) { found = WithLeafParameter(child, local, f); }))
            return found;
        const uint32_t own = index - ModuleType::kChildParameterCount;
        if (own >= module.GetOwnParameterCount())
            return false;
        f(module.OwnParameter(own));
        module.MarkOwnDirty(own);
        return true;
    }
}

// Gives the parameter at index the linear mapping over minimum..maximum (plain value = minimum,
// normalised 0, not inverted) and marks it dirty.
template <typename ModuleType>
bool SetLinearRange(ModuleType& module, uint32_t index, float minimum, float maximum)
{
    return WithLeafParameter(module, index, [&](dsp::ModuleParameter& parameter) {
        parameter.SetMapping(MappingTools::kMappingLinear, minimum, maximum, 1.0f, 0.5f, false);
    });
}
} // namespace Processor
