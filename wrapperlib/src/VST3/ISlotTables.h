#pragma once
// The parameter registry's slot tables, in the normal or the shadow set (the caller says which): the slots'
// records, their views and the reserved ids.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <cstdint>

namespace WrapperLib
{
class BaseParameter;
class ReservedParamIds;

class ISlotTables
{
public:
    virtual ~ISlotTables() = default;

    virtual SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) = 0;
    virtual ReservedParamIds& GetReservedIds(bool shadow) = 0;
    // The view of the slot in that set; invalid for slot 3 and above.
    virtual SlotView GetTableSlotView(uint32_t slot, bool shadow) = 0;
    // The id's parameter in the view; null when the view does not hold it.
    virtual BaseParameter* FindParameterIn(ParamId id, const SlotView& view) const = 0;
};
} // namespace WrapperLib
