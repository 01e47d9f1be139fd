#pragma once
// The controller's parameter-set face used by the product GUI, presets and the engine hosting.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace WrapperLib
{
struct SlotView;
class IParamAction;

class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;

    // -1.0 for -1 or an unknown id; else the float value, and the pending-notification flag in outPending.
    virtual float GetParamFloatValue(ParamId id, bool& outPending) const = 0;
    virtual float GetParamFloatValue(ParamId id) const = 0;
    // Unknown id: 0 with null bytes and false. Else the value's bytes (a float value's 4 bytes).
    virtual size_t GetParamData(ParamId id, const uint8_t*& outBytes, bool& outPending) const = 0;
    virtual std::optional<float> GetParamFloat(ParamId id, const SlotView& view) const = 0;
    // Both use the slot record of the calling thread's set.
    virtual bool SlotHasInstrument(uint32_t slot) const = 0;
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The preset loader's mode on its worker thread, 0 elsewhere.
    virtual int GetShadowLoadMode() const = 0;
    virtual void CommitSlotLoad(uint32_t slot, bool swap) = 0;
    // Null for slot 3 and above.
    virtual IParamAction* GetPolyLimiter(uint32_t slot) = 0;
    virtual bool IsSlotGuiVisible(uint32_t slot) const = 0;
};
} // namespace WrapperLib
