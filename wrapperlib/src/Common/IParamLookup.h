#pragma once
// The parameter registry's lookups by id, in the normal or the shadow set (the caller says which).
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace WrapperLib
{
class BaseParameter;
struct ParamDescriptor;

class IParamLookup
{
public:
    virtual ~IParamLookup() = default;

    // The id's parameter in that set; null when there is none.
    virtual BaseParameter* FindParam(ParamId id, bool shadow) = 0;
    // The descriptor of the id for the instrument its slot holds in that set; the fallback past slot 2.
    virtual const ParamDescriptor& GetDescriptor(ParamId id, bool shadow) const = 0;
    // The instrument the slot holds in that set; 0 past the last slot.
    virtual int32_t GetSlotInstrumentId(uint32_t slot, bool shadow) const = 0;
    // The id of the parameter of that name of the instrument the slot holds in that set; none without one.
    virtual std::optional<ParamId> FindSlotParamByName(uint32_t slot, const std::string& name, bool shadow) const = 0;
    // The value a host reads of the id in that set; -1 for a missing parameter and for an unset one.
    virtual float GetHostFloat(ParamId id, bool shadow) const = 0;
    // The bytes of a data parameter; none for a float or a missing one.
    virtual std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId id, bool shadow) const = 0;
    // The id's current value in that set (empty for a missing parameter), the same for a float value without
    // copying it (empty for a missing parameter and for data), and whether its parameter holds a change not yet
    // notified.
    virtual std::optional<ParamValue> GetValue(ParamId id, bool shadow);
    virtual std::optional<float> GetFloat(ParamId id, bool shadow);
    virtual bool HasPendingChange(ParamId id, bool shadow);
};
} // namespace WrapperLib
