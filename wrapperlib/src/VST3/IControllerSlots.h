#pragma once
// The slot lifecycle as the preset code drives it: the slots' stored texts, a slot's set-up for an instrument,
// the notifications of a slot's values, the engines' locks, swaps and fades and the value transfers to them.
// ControllerSlotLifecycle implements it; the preset code's peers are given it.
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace WrapperLib
{
class IParamMappingMgr;

class IControllerSlots
{
public:
    virtual ~IControllerSlots() = default;

    // ---- stored texts ----
    virtual bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) = 0;
    virtual void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) = 0;
    // The slot's stored numbers.
    virtual bool FindSlotFloatValue(const std::string& /*name*/, float& /*out*/, uint32_t /*slot*/) { return false; }
    virtual void SetSlotFloatValue(const std::string& /*name*/, float /*value*/, bool /*store*/, uint32_t /*slot*/) {}

    // ---- a slot's set-up and parameters ----
    // (read, the file's path; empty when not found), once per process.
    virtual std::pair<bool, std::string> ParseParamFile(int32_t instrumentId) = 0;
    virtual void LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow) = 0;
    virtual void NotifySlotParameters(int slot, int source, const std::function<void()>& callback) = 0;
    virtual IParamMappingMgr* GetParamMappingMgr() = 0;

    // ---- the engines ----
    virtual void FadeOutSlot(uint32_t slot) = 0;
    virtual void SetSlotPlaying(uint32_t slot) = 0;
    virtual void LockEngineSlots(bool lock, uint32_t slot) = 0;
    virtual void RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow) = 0;
    virtual void RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow) = 0;
    virtual void CommitSlotLoad(uint32_t slot, bool swap) = 0;
    virtual bool SendValuesToEngines(uint32_t slot) = 0;
    virtual bool CanSendValuesBetweenBlocks(uint32_t slot) const = 0;
    virtual bool SendValuesBetweenBlocks(uint32_t slot) = 0;
};
} // namespace WrapperLib
