#pragma once
// The controller's parameters: the normal and the shadow set (slot records, reserved ids, the slot-0
// list), the descriptors of the slots' instruments, and every lookup by id through a slot view.
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/ISlotResources.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace WrapperLib
{
class ParameterNotifier;

class ControllerParamRegistry final : public IParamLookup,
                                      public IActionSlots,
                                      public ISlotTables,
                                      public ISlotResources
{
public:
    using SlotRecords = std::array<SlotRecord, kControllerSlotCount>;

    // The host-visible list is the normal set's slot-0 list; the notifier is the controller's.
    explicit ControllerParamRegistry(ParameterNotifier* notifier = nullptr);
    // The listeners' notifier the parameters are made with (null: none yet).
    // The managers' record is sent again on every change; the notifier is written only when it changes, as the
    // message thread reads it meanwhile (the engine programs' preparation).
    void SetNotifier(ParameterNotifier* notifier)
    {
        if (mNotifier != notifier)
            mNotifier = notifier;
    }

    SlotRecords& Slots(bool shadow = false) { return shadow ? mShadowSlots : mSlots; }
    const SlotRecords& Slots(bool shadow = false) const { return shadow ? mShadowSlots : mSlots; }
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) override { return Slots(shadow)[slot]; }
    std::optional<SampleSettings> GetSampleSettings(uint32_t slot) const override;
    const EngineCache* GetEngineCache(uint32_t slot) const override { return mSlots[slot].mEngineCache.get(); }
    ReservedParamIds& GetReservedIds(bool shadow) override { return shadow ? mShadowReservedIds : mReservedIds; }
    const ReservedParamIds& GetReservedIds(bool shadow) const { return shadow ? mShadowReservedIds : mReservedIds; }
    HostParamList& ShadowParameters() { return mShadowParameters; }
    InstrumentParamDescProxy& DescProxy() { return mDescProxy; }
    const InstrumentParamDescProxy& DescProxy() const { return mDescProxy; }

    // Slot 0's host-visible parameter by id.
    VstParam* FindHostParameter(Steinberg::Vst::ParamID id) const { return mHostParameters.Find(id); }

    // The view of the normal or the shadow set; invalid for slot 3 and above.
    SlotView GetTableSlotView(uint32_t slot, bool shadow) override;
    // The view of the id's slot in that set.
    SlotView GetSlotView(ParamId id, bool shadow) { return GetTableSlotView(GetParamSlot(id), shadow); }

    static VstParam* FindVstParam(ParamId id, const SlotView& view);
    static BaseParameter* FindParameter(ParamId id, const SlotView& view);
    // As FindParameter, logging a miss in a valid view.
    static ParamInterface* FindParamInterface(ParamId id, const SlotView& view);
    BaseParameter* FindParameterIn(ParamId id, const SlotView& view) const override { return FindParameter(id, view); }
    BaseParameter* FindParam(ParamId id, bool shadow) override { return FindParameter(id, GetSlotView(id, shadow)); }

    // Builds the slot's parameters of the instrument into the view's set and fills the reserved ids;
    // nothing is rebuilt while the slot already holds that instrument.
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId);

    // The descriptor of the id for the instrument its slot holds in that set; the fallback past slot 2.
    const ParamDescriptor& GetDescriptor(ParamId id, bool shadow) const override;
    int32_t GetSlotInstrumentId(uint32_t slot, bool shadow) const override;
    std::optional<ParamId> FindSlotParamByName(uint32_t slot, const std::string& name, bool shadow) const override;
    // Any slot of the normal set is building its GUI.
    bool IsAnySlotGuiBuilding() const override;
    // The value a host reads of the id in that set; -1 for a missing parameter and for an unset one.
    float GetHostFloat(ParamId id, bool shadow) const override;
    // The bytes of a data parameter; none for a float or a missing one.
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId id, bool shadow) const override;
    HostParamList& HostParameters() { return mHostParameters; }
    const HostParamList& HostParameters() const { return mHostParameters; }

    // The reserved ids of a set by table index; none for negative indices.
    OptionalParamId GetReservedParamId(int index, int slot, bool shadow) const;
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot, bool shadow) const;
    OptionalParamId GetReservedVstParamId(int vstIndex, int slot, bool shadow) const;

private:
    ParameterNotifier* mNotifier = nullptr;
    SlotRecords mSlots;
    SlotRecords mShadowSlots;
    ReservedParamIds mReservedIds;
    ReservedParamIds mShadowReservedIds;
    HostParamList mHostParameters;
    HostParamList mShadowParameters;
    InstrumentParamDescProxy mDescProxy;
};
} // namespace WrapperLib
