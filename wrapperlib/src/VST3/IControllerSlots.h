#pragma once
// What the controller itself does to its slots: applying a record, the slots' stored texts, a slot's set-up for
// an instrument and its parameters, the notifications of a slot's values, the engines' locks, swaps and fades,
// and the builders of a slot's GUI. The controller implements it once; the preset code's host face is given it.
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace JuceVelmoraLib
{
class PresetData;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IParamMappingMgr;

class IControllerSlots
{
public:
    virtual ~IControllerSlots() = default;

    // ---- records and stored texts ----
    virtual bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) = 0;
    virtual bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) = 0;
    virtual void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) = 0;

    // ---- a slot's set-up and parameters ----
    virtual bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId) = 0;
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
    // Step 2 of slot 0's load of the preset file: true (once) when the load follows a program the engine switched
    // to on its own, whose values it plays already: nothing goes to the engine then.
    virtual bool TakeProgramFollow(const std::filesystem::path& /*path*/) { return false; }
    // Then, once the preset's values are the controller's: where the engine plays another value already (a host
    // edit after the program's sample), the controller takes the engine's.
    virtual void AdoptEngineValues(uint32_t /*slot*/) {}

    // ---- a slot's GUI ----
    virtual std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) = 0;
};
} // namespace WrapperLib
