#pragma once
// The controller's parameters: the normal and the shadow set (slot records, reserved ids, the slot-0
// container), the descriptors of the slots' instruments, and every lookup by id through a slot view.
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <array>
#include <cstdint>
#include <memory>

namespace WrapperLib
{
class ParameterNotifier;

class ControllerParamRegistry
{
public:
    using SlotRecords = std::array<SlotRecord, kControllerSlotCount>;

    // The host-visible container is the normal set's slot-0 container; the notifier is the controller's.
    ControllerParamRegistry(Steinberg::Vst::ParameterContainer& hostParameters,
                            const std::unique_ptr<ParameterNotifier>& notifier);

    SlotRecords& Slots(bool shadow = false) { return shadow ? mShadowSlots : mSlots; }
    const SlotRecords& Slots(bool shadow = false) const { return shadow ? mShadowSlots : mSlots; }
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) { return Slots(shadow)[slot]; }
    ReservedParamIds& GetReservedIds(bool shadow) { return shadow ? mShadowReservedIds : mReservedIds; }
    const ReservedParamIds& GetReservedIds(bool shadow) const { return shadow ? mShadowReservedIds : mReservedIds; }
    Steinberg::Vst::ParameterContainer& ShadowParameters() { return mShadowParameters; }
    InstrumentParamDescProxy& DescProxy() { return mDescProxy; }
    const InstrumentParamDescProxy& DescProxy() const { return mDescProxy; }

    // Exchanges the contents of two SDK parameter containers.
    static void SwapContainers(Steinberg::Vst::ParameterContainer& a, Steinberg::Vst::ParameterContainer& b);
    // Rebuilds the indexes of both slot-0 containers: after every change of their contents.
    void ContainersChanged();
    // Rebuilds the index of one of them alone.
    void ContainerChanged(const Steinberg::Vst::ParameterContainer& container);
    // Slot 0's host-visible parameter by id.
    Steinberg::Vst::Parameter* FindHostParameter(Steinberg::Vst::ParamID id) const
    {
        return mHostIndex.Find(mHostParameters, id);
    }

    // The view of the normal or the shadow set; invalid for slot 3 and above.
    SlotView GetTableSlotView(uint32_t slot, bool shadow);
    // The view of the id's slot in that set.
    SlotView GetSlotView(ParamId id, bool shadow) { return GetTableSlotView(GetParamSlot(id), shadow); }

    static VstParam* FindVstParam(ParamId id, const SlotView& view);
    static BaseParameter* FindParameter(ParamId id, const SlotView& view);
    // As FindParameter, logging a miss in a valid view.
    static ParamInterface* FindParamInterface(ParamId id, const SlotView& view);

    // Builds the slot's parameters of the instrument into the view's set and fills the reserved ids;
    // nothing is rebuilt while the slot already holds that instrument.
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId);

    // The descriptor of the id for the instrument its slot holds in that set; the fallback past slot 2.
    const ParamDescriptor& GetDescriptor(ParamId id, bool shadow) const;
    int32_t GetSlotInstrumentId(uint32_t slot, bool shadow) const;
    // The value a host reads of the id in that set; -1 for a missing parameter and for an unset one.
    float GetHostFloat(ParamId id, bool shadow) const;
    Steinberg::Vst::ParameterContainer& HostParameters() { return mHostParameters; }

    // The reserved ids of a set by table index; none for negative indices.
    OptionalParamId GetReservedParamId(int index, int slot, bool shadow) const;
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot, bool shadow) const;
    OptionalParamId GetReservedVstParamId(int vstIndex, int slot, bool shadow) const;

private:
    Steinberg::Vst::ParameterContainer& mHostParameters;
    const std::unique_ptr<ParameterNotifier>& mNotifier;
    SlotRecords mSlots;
    SlotRecords mShadowSlots;
    ReservedParamIds mReservedIds;
    ReservedParamIds mShadowReservedIds;
    Steinberg::Vst::ParameterContainer mShadowParameters;
    ContainerIdIndex mHostIndex;
    ContainerIdIndex mShadowIndex;
    InstrumentParamDescProxy mDescProxy;
};
} // namespace WrapperLib
