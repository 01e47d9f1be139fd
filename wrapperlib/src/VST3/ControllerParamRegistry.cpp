// The controller's parameter sets and the lookups by id through a slot view.
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace WrapperLib
{
namespace
{
// The order of the descriptors' parameters in a host's list: those with a host order first (lower first), then
// the others hosts may automate, then the rest, each group in id order. Without byHost: id order.
std::vector<size_t> ListingOrder(const std::vector<ParamDescriptor>& descriptors, bool byHost)
{
    std::vector<size_t> order(descriptors.size());
    std::iota(order.begin(), order.end(), size_t {0});
    if (!byHost)
        return order;
    const auto rank = [&](size_t i) {
        const ParamDescriptor& d = descriptors[i];
        const int64_t group = d.mHostOrder >= 0 ? 0 : (d.HostVstFlags() & VstFlags::CanAutomate) ? 1 : 2;
        return std::make_pair(group, group == 0 ? int64_t {d.mHostOrder} : int64_t {0});
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
    return order;
}
} // namespace

using namespace Steinberg;

namespace
{
// The container's own list, read without the reference count round trip its getParameterByIndex makes.
struct ContainerList : Vst::ParameterContainer
{
    static Vst::Parameter* At(const Vst::ParameterContainer& container, int32 position)
    {
        const auto* list = container.*(&ContainerList::params);
        return list != nullptr ? (*list)[static_cast<size_t>(position)].get() : nullptr;
    }
};
} // namespace

void ContainerIdIndex::Rebuild(const Vst::ParameterContainer& container)
{
    mEntries.clear();
    for (int32 i = 0; i < container.getParameterCount(); ++i)
    {
        Vst::Parameter* parameter = ContainerList::At(container, i);
        if (parameter == nullptr)
            continue;
        const Vst::ParamID id = parameter->getInfo().id;
        // Ids far past the count stay out of the table: the container finds them.
        if (id > static_cast<Vst::ParamID>(4 * container.getParameterCount() + 1024))
            continue;
        if (id >= mEntries.size())
            mEntries.resize(static_cast<size_t>(id) + 1);
        // The last parameter of an id wins, as in the container's own lookup.
        mEntries[id] = Entry {i, IPtr<Vst::Parameter>(parameter)};
    }
}

Vst::Parameter* ContainerIdIndex::Find(const Vst::ParameterContainer& container, Vst::ParamID id) const
{
    if (id < mEntries.size())
    {
        const Entry& entry = mEntries[id];
        // The same object at the same place: its id is the one it was listed under.
        if (entry.mPosition >= 0 && entry.mPosition < container.getParameterCount() &&
            ContainerList::At(container, entry.mPosition) == entry.mParameter.get())
            return entry.mParameter.get();
    }
    return container.getParameter(id);
}

void ControllerParamRegistry::SwapContainers(Vst::ParameterContainer& a, Vst::ParameterContainer& b)
{
    std::vector<IPtr<Vst::Parameter>> fromA;
    std::vector<IPtr<Vst::Parameter>> fromB;
    for (int32 i = 0; i < a.getParameterCount(); ++i)
        fromA.emplace_back(a.getParameterByIndex(i));
    for (int32 i = 0; i < b.getParameterCount(); ++i)
        fromB.emplace_back(b.getParameterByIndex(i));
    a.removeAll();
    b.removeAll();
    for (auto& parameter : fromB)
    {
        parameter->addRef();
        a.addParameter(parameter.get());
    }
    for (auto& parameter : fromA)
    {
        parameter->addRef();
        b.addParameter(parameter.get());
    }
}

void ControllerParamRegistry::ContainersChanged()
{
    mHostIndex.Rebuild(mHostParameters);
    mShadowIndex.Rebuild(mShadowParameters);
}

void ControllerParamRegistry::ContainerChanged(const Vst::ParameterContainer& container)
{
    if (&container == &mHostParameters)
        mHostIndex.Rebuild(mHostParameters);
    else if (&container == &mShadowParameters)
        mShadowIndex.Rebuild(mShadowParameters);
}

ControllerParamRegistry::ControllerParamRegistry(Vst::ParameterContainer& hostParameters,
                                                 const std::unique_ptr<ParameterNotifier>& notifier)
    : mHostParameters(hostParameters), mNotifier(notifier)
{
    mDescProxy.mSlotNb = kControllerSlotCount;
}

float ControllerParamRegistry::GetHostFloat(ParamId id, bool shadow) const
{
    if (id == kNoParamId)
        return -1.0f;
    const BaseParameter* parameter = FindParameter(id,
                                                   const_cast<ControllerParamRegistry*>(this)->GetSlotView(id, shadow));
    const float value = parameter == nullptr ? std::numeric_limits<float>::quiet_NaN() : parameter->GetFloatForHost();
    return std::isnan(value) ? -1.0f : value;
}

SlotView ControllerParamRegistry::GetTableSlotView(uint32_t slot, bool shadow)
{
    if (slot >= kControllerSlotCount)
        return {};
    return {&GetSlotRecord(slot, shadow),
            shadow ? &mShadowParameters : &mHostParameters,
            mNotifier.get(),
            slot,
            shadow,
            shadow ? &mShadowIndex : &mHostIndex};
}

VstParam* ControllerParamRegistry::FindVstParam(ParamId id, const SlotView& view)
{
    if (!view.IsValid() || IsInternalParam(id))
        return nullptr;
    if (view.mSlotId == 0)
    {
        if (view.mVstParameters == nullptr || id >= static_cast<ParamId>(view.mVstParameters->getParameterCount()))
            return nullptr;
        // Through the id index kept beside the container; it checks its answer against the container.
        const auto vstId = static_cast<Vst::ParamID>(id);
        return static_cast<VstParam*>(view.mIndex != nullptr ? view.mIndex->Find(*view.mVstParameters, vstId)
                                                             : view.mVstParameters->getParameter(vstId));
    }
    const uint64_t index = static_cast<uint64_t>(id) - uint64_t(view.mSlotId) * kParamSlotStride;
    if (id < view.mSlotId * kParamSlotStride || index >= view.mSlot->mVstParameters.size())
        return nullptr;
    return view.mSlot->mVstParameters[index].get();
}

BaseParameter* ControllerParamRegistry::FindParameter(ParamId id, const SlotView& view)
{
    if (!view.IsValid() || id == kNoParamId || GetParamSlot(id) != view.mSlotId)
        return nullptr;
    if (IsInternalParam(id))
    {
        const uint32_t index = GetParamIndex(id);
        if (index < view.mSlot->mInternalParameters.size())
            return &view.mSlot->mInternalParameters[index];
        return nullptr;
    }
    return FindVstParam(id, view);
}

ParamInterface* ControllerParamRegistry::FindParamInterface(ParamId id, const SlotView& view)
{
    if (BaseParameter* parameter = FindParameter(id, view))
        return parameter;
    if (!view.IsValid())
        return nullptr;
    CLOG("internal", LogLevel::Error, "Param not found (wrong id) \n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", (id & ~kInternalParamBit),
         "\n[LOG] ## inSlotData.mSlot->mInternalParameters.size() = ", view.mSlot->mInternalParameters.size(),
         "\n[LOG] ## inSlotData.mVstParameters->getParameterCount() = ",
         view.mVstParameters ? view.mVstParameters->getParameterCount() : 0,
         "\n[LOG] ## inSlotData.mSlot->mInstrumentUI = ", view.mSlot->mInstrumentUI,
         "\n[LOG] ## inSlotData.mSlotId = ", view.mSlotId, "\n");
    return nullptr;
}

bool ControllerParamRegistry::CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId)
{
    if (!view.IsValid())
        return false;
    SlotRecord& record = *view.mSlot;
    const uint32_t slot = view.mSlotId;
    if (instrumentId != 0 && instrumentId == record.mInstrumentId && !record.mInternalParameters.empty())
        return true;
    if (slot > 0)
        mNotifier->ClearSlotListeners(slot, view.mShadow);

    record.mInternalParameters.clear();
    InstrumentParamDesc* desc = instrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                                    : nullptr;
    if (desc != nullptr)
    {
        Velmora::CTiming timing("Add internal params", LogLevel::Info, "timing");
        record.mInternalParameters.reserve(desc->mInternalParamDescriptors.size());
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            const float defaultFloat = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
            record.mInternalParameters.emplace_back(MakeParamId(slot, static_cast<uint32_t>(i), true), d.mDisplayName,
                                                    d.mIsDiscrete, &d.GetItemList(), d.mUnit, defaultFloat,
                                                    mNotifier.get());
            record.mInternalParameters.back().SetValue(ParamValue(d.mDefaultValue), ChangeSource::Silent,
                                                       NotifyMode::Never);
        }
    }

    if (slot == 0)
        view.mVstParameters->removeAll();
    else
        record.mVstParameters.clear();

    if (desc != nullptr)
    {
        Velmora::CTiming timing("Add vst params", LogLevel::Info, "timing");
        if (slot != 0)
            record.mVstParameters.reserve(desc->mVstParamDescriptors.size());
        // Slot 0's parameters are the host's: they are listed in host order, under their own ids.
        for (const size_t i : ListingOrder(desc->mVstParamDescriptors, slot == 0))
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            const float defaultFloat = d.mDefaultValue.GetFloat();
            auto parameter = std::make_unique<VstParam>(
                MakeParamId(slot, static_cast<uint32_t>(i), false), d.mIsDiscrete, d.mDisplayName, d.mUnit,
                defaultFloat, static_cast<int32_t>(d.HostVstFlags()), &d.GetItemList(), 0, d.mMapping, mNotifier.get());
            if (slot == 0)
                view.mVstParameters->addParameter(parameter.release());
            else
                record.mVstParameters.push_back(std::move(parameter));
        }
    }
    // Only the index of the container built here: the loader's thread builds the shadow set while the message
    // thread reads the live one.
    if (slot == 0)
        ContainerChanged(*view.mVstParameters);
    reserved.Fill(instrumentId, slot);
    record.mInstrumentId = instrumentId;
    return true;
}

const ParamDescriptor& ControllerParamRegistry::GetDescriptor(ParamId id, bool shadow) const
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
        return mDescProxy.mFallbackDescriptor;
    return mDescProxy.GetDescriptor(id, Slots(shadow)[slot].mInstrumentId);
}

int32_t ControllerParamRegistry::GetSlotInstrumentId(uint32_t slot, bool shadow) const
{
    if (slot >= kControllerSlotCount)
        return 0;
    return Slots(shadow)[slot].mInstrumentId;
}

OptionalParamId ControllerParamRegistry::GetReservedParamId(int index, int slot, bool shadow) const
{
    if (index < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).General(static_cast<size_t>(index), static_cast<uint32_t>(slot));
}

OptionalParamId ControllerParamRegistry::GetReservedInternalParamId(int internalIndex, int slot, bool shadow) const
{
    if (internalIndex < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).Internal(static_cast<size_t>(internalIndex), static_cast<uint32_t>(slot));
}

OptionalParamId ControllerParamRegistry::GetReservedVstParamId(int vstIndex, int slot, bool shadow) const
{
    if (vstIndex < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).Vst(static_cast<size_t>(vstIndex), static_cast<uint32_t>(slot));
}
} // namespace WrapperLib
