#pragma once
// What the controller asks of the macro and hardware parameter mapping manager.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WrapperLib
{
class IParamMappingMgr
{
public:
    struct Destination
    {
        ParamId mId = kNoParamId;
        int32_t mRange = -1;
    };

    virtual ~IParamMappingMgr() = default;

    // Flags read by the parameter edits: a mapping is being edited (no preset-modified mark), and the
    // three per-slot flags of the follow-ups.
    virtual bool IsEditingMapping() const = 0;
    virtual bool SlotMappingFlag(uint32_t slot, int which) const = 0;
    virtual bool GetParamMapping(ParamId id, ParamId& outId) const = 0;
    virtual std::vector<Destination> GetMappedDestinations(ParamId id) const = 0;
    // The target of the position-th mapping of the source named so whose mapped slot is slot.
    virtual std::optional<ParamId> GetParamMappingByName(const std::string& name, int32_t position, int32_t slot) = 0;
    // The edit handlers of every user edit: a proxy's edit goes on to what it stands for, a macro moves its
    // destinations, a companion keeps its destination's range consistent, a base value is applied.
    virtual void ForwardProxyEdit(int source, ParamId id, const ParamValue& value) = 0;
    virtual void SetMacroValue(ParamId id, const ParamValue& value) = 0;
    virtual void OnCompanionEdited(int source, ParamId id) = 0;
    virtual void ApplyBaseValue(int source, ParamId target, const ParamValue& value) = 0;
    virtual void OnMacroNameChanged(ParamId id) = 0;

    // Start-up and slot changes.
    virtual bool Initialize(int32_t instrumentId) = 0;
    virtual void InitializeSlot(uint32_t slot, int32_t instrumentId) = 0;
    virtual void SwapSlotMappings(uint32_t slot) = 0;
    virtual void SelectSlot(uint32_t slot) = 0;
    virtual void ClearSlot(uint32_t slot) = 0;
    virtual void SetControllerNames(const std::vector<std::string>& names) = 0;
    virtual void SetGuiBuilding(bool building) = 0;
    virtual void SetStateLoading(bool loading) = 0;
    // Clears every slot's mappings and unregisters from its parameters.
    virtual void Shutdown() = 0;
    // A whole preset is being loaded: the base values are emptied and the mappings count as changed.
    virtual void ResetForPresetLoad() {}

    // The assign mode of macro and hardware mapping, and its current target (kNoParamId: none).
    virtual bool IsAssignMode() const { return false; }
    virtual ParamId GetCurrentTarget() const { return kNoParamId; }
    virtual bool HasMultipleMappings(ParamId /*target*/) const { return false; }
    // The parameter is a target of the working slot's mappings through a position without a source (while no
    // assignment source is pending) or whose source is not mappable.
    virtual bool IsMappedWithoutMappableSource(ParamId /*id*/) const { return false; }
    virtual std::vector<ParamId> GetParamsMappedToTarget(ParamId /*target*/) const { return {}; }
    // Maps the parameter to a free entry of the current macro, publishes the slot, closes the panel.
    virtual void AssignToCurrentMacro(ParamId /*id*/) {}
    virtual void MapToTarget(ParamId /*target*/, ParamId /*id*/, int32_t /*entry*/) {}
    virtual void RemoveMapping(ParamId /*id*/, ParamId /*target*/) {}
    virtual void ApplyMappedValue(int32_t /*kind*/, ParamId /*id*/, float /*value*/) {}
    virtual void PublishCurrentSlot(ParamId /*id*/) {}
    virtual void SetMappingMode(int32_t /*mode*/) {}
    // Makes the stored mappings of a slot effective (change source, default mappings, default macros,
    // hardware defaults, slot, requested macro).
    virtual void LoadCurrentSlot(int32_t /*mode*/, bool /*a*/, bool /*b*/, bool /*c*/, int32_t /*number*/,
                                 std::optional<int32_t> /*macro*/ = std::nullopt)
    {
    }
    // Regenerates a macro (or all) of the part from the default mapping set; false when nothing was made.
    virtual bool GenerateMacro(int32_t /*part*/, std::optional<int32_t> /*macro*/ = std::nullopt) { return false; }
    // Removes and re-adds the destinations of a slot's macro whose range left 0..1; true when one was repaired.
    virtual bool UnmapRemapMacro(uint32_t /*slot*/, int32_t /*macro*/) { return false; }
    // A macro the current mapping set counts has a target at all, or one stored below -1.
    virtual bool HasAssignedMacro() const { return false; }
    virtual bool HasMacroMappedToInternalParam() const { return false; }
    // The user changed a macro since the preset was loaded (macro-dependent values go into saved presets).
    virtual bool HasUserChangedMacro() const { return false; }

    // The keyboard's part buttons (0 "Live", 1, 2): a button held, the parameters toggled during the hold and
    // the hold used as a modifier; the part the mapping shows, and the keyboard's part selection.
    virtual bool IsSlotButtonHeld(uint32_t /*slot*/) const { return false; }
    virtual bool IsInHeldList(ParamId /*id*/) const { return false; }
    virtual void AddToHeldList(ParamId /*id*/) {}
    virtual void SetHoldUsed() {}
    virtual uint32_t GetCurrentSlot() const { return 0; }
    virtual void ProcessHwSlotSelection(uint32_t /*currentSlot*/, uint32_t /*index*/) {}
};
} // namespace WrapperLib
