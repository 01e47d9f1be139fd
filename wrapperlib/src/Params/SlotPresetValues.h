#pragma once
// A preset's values for slot 0's parameters, as its load sets them, by descriptor index: empty where the load
// sets none.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <optional>
#include <vector>

namespace WrapperLib
{
struct SlotPresetValues
{
    std::vector<std::optional<ParamValue>> mInternal;
    std::vector<std::optional<ParamValue>> mVst;

    // Null for another slot's id, an index past the lists and a parameter the load leaves.
    const ParamValue* Find(ParamId id) const
    {
        if (GetParamSlot(id) != 0)
            return nullptr;
        const auto& list = IsInternalParam(id) ? mInternal : mVst;
        const uint32_t index = GetParamIndex(id);
        return index < list.size() && list[index] ? &*list[index] : nullptr;
    }
};
} // namespace WrapperLib
