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
    // Starts as 0, 1, 2 and so on. The entries are descriptor indices, from which the ids are
    // made, so sorting changes where a parameter is listed but not its id.
    std::vector<size_t> order(descriptors.size());
    std::iota(order.begin(), order.end(), size_t {0});
    if (!byHost)
        return order;
    // The pair sorts by group first and by host order only within group 0. A host order of 0 or
    // more wins even without the automation flag. Descriptors 0 to 3 with host orders -1
    // (automatable), 5, -1 (not automatable) and 2 rank (1,0), (0,5), (2,0) and (0,2), which lists
    // them as 3, 1, 0, 2.
    const auto rank = [&](size_t i) {
        const ParamDescriptor& d = descriptors[i];
        const int64_t group = d.mHostOrder >= 0 ? 0 : (d.HostVstFlags() & VstFlags::CanAutomate) ? 1 : 2;
        return std::make_pair(group, group == 0 ? int64_t {d.mHostOrder} : int64_t {0});
    };
    // The sort has to be stable: equal ranks, such as the whole of groups 1 and 2, keep their id
    // order only because of it.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
    return order;
}
} // namespace

using namespace Steinberg;

namespace
{
// Ids below it are found through the table of positions (4 bytes an id up to the largest), others by a search.
constexpr ParamId kMaxTableIds = 65536;
} // namespace

VstParam* HostParamList::At(int32_t position) const
{
    return position >= 0 && position < Count() ? mList[static_cast<size_t>(position)].get() : nullptr;
}

// Finds by id, not by place in the list, as the two differ once the list is in host order. Of two
// parameters with one id the one added last is found, by the table and by the backward search
// alike.
VstParam* HostParamList::Find(Vst::ParamID id) const
{
    if (id < mPositions.size())
    {
        // -1 marks an id inside the table's range that no parameter has.
        const int32_t position = mPositions[id];
        return position >= 0 ? mList[static_cast<size_t>(position)].get() : nullptr;
    }
    // Ids past the table's bound are not in it.
    for (auto parameter = mList.rbegin(); parameter != mList.rend(); ++parameter)
        if ((*parameter)->GetId() == id)
            return parameter->get();
    return nullptr;
}

void HostParamList::Add(std::unique_ptr<VstParam> parameter)
{
    if (parameter == nullptr)
        return;
    // Both are read before the move: afterwards the pointer is empty, and the count before the
    // push is the new parameter's position.
    const ParamId id = parameter->GetId();
    const int32_t position = Count();
    mList.push_back(std::move(parameter));
    if (id >= kMaxTableIds)
        return;
    // The table grows just far enough and fills the gap with -1: id 5 added to an empty list makes
    // six entries, the first five of them -1.
    if (id >= mPositions.size())
        mPositions.resize(static_cast<size_t>(id) + 1, -1);
    mPositions[id] = position;
}

void HostParamList::Clear()
{
    // Swapping with empty temporaries destroys the parameters and gives the memory back too, which
    // clear() need not do. Pointers handed out by At and Find are dead afterwards.
    std::vector<std::unique_ptr<VstParam>>().swap(mList);
    std::vector<int32_t>().swap(mPositions);
}

void HostParamList::Swap(HostParamList& other) noexcept
{
    // List and table change hands together, since the positions are valid only for their own list.
    // The parameters themselves stay where they are, so pointers to them hold.
    mList.swap(other.mList);
    mPositions.swap(other.mPositions);
}

ControllerParamRegistry::ControllerParamRegistry(ParameterNotifier* notifier) : mNotifier(notifier)
{
    mDescProxy.mSlotNb = kControllerSlotCount;
}

float ControllerParamRegistry::GetHostFloat(ParamId id, bool shadow) const
{
    if (id == kNoParamId)
        return -1.0f;
    // The cast is there because a slot view gives write access and so comes from a non-const
    // method; this lookup changes nothing.
    const BaseParameter* parameter = FindParameter(id,
                                                   const_cast<ControllerParamRegistry*>(this)->GetSlotView(id, shadow));
    // A missing parameter is turned into NaN, the mark of an unset value, so that one test maps
    // both to -1.
    const float value = parameter == nullptr ? std::numeric_limits<float>::quiet_NaN() : parameter->GetFloatForHost();
    return std::isnan(value) ? -1.0f : value;
}

std::optional<std::pair<const uint8_t*, size_t>> ControllerParamRegistry::GetDataView(ParamId id, bool shadow) const
{
    if (id == kNoParamId)
        return std::nullopt;
    const BaseParameter* parameter = FindParameter(id,
                                                   const_cast<ControllerParamRegistry*>(this)->GetSlotView(id, shadow));
    if (parameter == nullptr || parameter->GetValue().IsFloat())
        return std::nullopt;
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    // The pair carries a pointer and a length, not a copy, so the caller must not keep it past a
    // change of the value or a rebuild of the slot.
    parameter->GetValue().GetData(bytes, length);
    return std::make_pair(bytes, static_cast<size_t>(length));
}

SlotView ControllerParamRegistry::GetTableSlotView(uint32_t slot, bool shadow)
{
    if (slot >= kControllerSlotCount)
        return {};
    // The slot-0 list of the chosen set goes into the view of every slot, but FindVstParam reads
    // it for slot 0 only; the other slots keep their parameters in their record.
    return {&GetSlotRecord(slot, shadow), shadow ? &mShadowParameters : &mHostParameters, mNotifier, slot, shadow};
}

VstParam* ControllerParamRegistry::FindVstParam(ParamId id, const SlotView& view)
{
    if (!view.IsValid() || IsInternalParam(id))
        return nullptr;
    if (view.mSlotId == 0)
    {
        // Slot 0's ids run from 0 to the count less one without gaps, so an id at or past the
        // count cannot be in the list.
        if (view.mVstParameters == nullptr || id >= static_cast<ParamId>(view.mVstParameters->Count()))
            return nullptr;
        return view.mVstParameters->Find(static_cast<Vst::ParamID>(id));
    }
    // An id below the slot's first one wraps to a huge index here and is refused by the next
    // check. For slot 2, id 2 * kParamSlotStride + 5 gives index 5.
    const uint64_t index = static_cast<uint64_t>(id) - uint64_t(view.mSlotId) * kParamSlotStride;
    if (id < view.mSlotId * kParamSlotStride || index >= view.mSlot->mVstParameters.size())
        return nullptr;
    return view.mSlot->mVstParameters[index].get();
}

// The id must belong to the view's own slot: a view of slot 1 finds nothing of slot 2. Internal
// parameters lie by value in the record's vector, so a pointer to one lasts only until
// CreateParameters rebuilds the slot.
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
    // The plain lookup comes first, so a hit costs no logging; an invalid view ends in a silent
    // null.
    if (BaseParameter* parameter = FindParameter(id, view))
        return parameter;
    if (!view.IsValid())
        return nullptr;
    CLOG("internal", LogLevel::Error, "Param not found (wrong id) \n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", (id & ~kInternalParamBit),
         "\n[LOG] ## inSlotData.mSlot->mInternalParameters.size() = ", view.mSlot->mInternalParameters.size(),
         "\n[LOG] ## inSlotData.mVstParameters->getParameterCount() = ",
         view.mVstParameters ? view.mVstParameters->Count() : 0,
         "\n[LOG] ## inSlotData.mSlot->mInstrumentUI = ", view.mSlot->mInstrumentUI,
         "\n[LOG] ## inSlotData.mSlotId = ", view.mSlotId, "\n");
    return nullptr;
}

// Empties the slot, then builds the internal and the VST parameters from the instrument's
// description, and last records what the slot holds. Instrument 0, or one without a description,
// leaves the slot empty and still returns true; false means only that the view is invalid.
bool ControllerParamRegistry::CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId)
{
    if (!view.IsValid())
        return false;
    SlotRecord& record = *view.mSlot;
    const uint32_t slot = view.mSlotId;
    // The reserved ids stay as they are on this way out. An instrument without internal parameters
    // does not take it and is built again on each call.
    if (instrumentId != 0 && instrumentId == record.mInstrumentId && !record.mInternalParameters.empty())
        return true;
    // The listeners go before the parameters they are registered for. Slot 0's listeners are kept.
    // A slot above 0 needs the notifier to be set by now.
    if (slot > 0)
        mNotifier->ClearSlotListeners(slot, view.mShadow);

    record.mInternalParameters.clear();
    InstrumentParamDesc* desc = instrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                                    : nullptr;
    if (desc != nullptr)
    {
        Velmora::CTiming timing("Add internal params", LogLevel::Info, "timing");
        // Room for all of them at once, so the vector does not move the parameters already built
        // while it grows.
        record.mInternalParameters.reserve(desc->mInternalParamDescriptors.size());
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            // An internal parameter may have data as its default; it is constructed with 0 then
            // and gets the real default from SetValue below.
            const float defaultFloat = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
            // The descriptor's index becomes the id's index and also the place in the vector,
            // which is how FindParameter reaches it.
            const ParamId id = MakeParamId(slot, static_cast<uint32_t>(i), true);
            // The shared name and unit are used only while they still match the descriptor;
            // otherwise the parameter is made from the descriptor's own texts. Internal parameters
            // have no host flags, hence the 0.
            if (const ParamFacts* facts = d.mSharedFacts.get();
                facts != nullptr && facts->Matches(d.mDisplayName, d.mUnit, defaultFloat, 0, d.GetItemList().Size()))
                record.mInternalParameters.emplace_back(id, facts->mName, d.mIsDiscrete, &d.GetItemList(), facts->mUnit,
                                                        defaultFloat, mNotifier);
            else
                record.mInternalParameters.emplace_back(id, d.mDisplayName, d.mIsDiscrete, &d.GetItemList(), d.mUnit,
                                                        defaultFloat, mNotifier);
            // Sets a copy of the default, silently: building a slot is not an edit and must not
            // reach listeners as one.
            record.mInternalParameters.back().SetValue(ParamValue(d.mDefaultValue), ParamChangeSource::Silent,
                                                       NotifyMode::Never);
        }
    }

    // Slot 0 is emptied through the view, so a shadow build clears the shadow list and leaves the
    // one the host sees alone.
    if (slot == 0)
        view.mVstParameters->Clear();
    else
        record.mVstParameters.clear();

    if (desc != nullptr)
    {
        Velmora::CTiming timing("Add vst params", LogLevel::Info, "timing");
        // Other slots are built in id order, which FindVstParam relies on when it takes the index
        // from the id as the place in this vector.
        if (slot != 0)
            record.mVstParameters.reserve(desc->mVstParamDescriptors.size());
        // Slot 0's parameters are the host's: they are listed in host order, under their own ids.
        for (const size_t i : ListingOrder(desc->mVstParamDescriptors, slot == 0))
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            const float defaultFloat = d.mDefaultValue.GetFloat();
            // The id comes from the descriptor's index, not from the place in the list: with the
            // order 3, 1, 0, 2 the first parameter listed has id 3.
            const ParamId id = MakeParamId(slot, static_cast<uint32_t>(i), false);
            const auto flags = static_cast<int32_t>(d.HostVstFlags());
            const ParamFacts* facts = d.mSharedFacts.get();
            // The description's shared facts, unless the descriptor has changed since they were made.
            auto parameter = facts != nullptr && facts->mHostInfo != nullptr &&
                                     facts->Matches(d.mDisplayName, d.mUnit, defaultFloat, flags,
                                                    d.GetItemList().Size())
                                 ? std::make_unique<VstParam>(id, d.mIsDiscrete, *facts, &d.GetItemList(), 0,
                                                              d.mMapping, mNotifier)
                                 : std::make_unique<VstParam>(id, d.mIsDiscrete, d.mDisplayName, d.mUnit, defaultFloat,
                                                              flags, &d.GetItemList(), 0, d.mMapping, mNotifier);
            if (slot == 0)
                view.mVstParameters->Add(std::move(parameter));
            else
                record.mVstParameters.push_back(std::move(parameter));
        }
    }
    reserved.Fill(instrumentId, slot);
    // Descriptor lookups go by this id, and the early return above compares with it, so it is
    // written once the parameters are in place.
    record.mInstrumentId = instrumentId;
    return true;
}

const ParamDescriptor& ControllerParamRegistry::GetDescriptor(ParamId id, bool shadow) const
{
    const uint32_t slot = GetParamSlot(id);
    // The slot is taken from the id and may lie past the array, so it is checked before it is used
    // as an index.
    if (slot >= kControllerSlotCount)
        return mDescProxy.mFallbackDescriptor;
    return mDescProxy.GetDescriptor(id, Slots(shadow)[slot].mInstrumentId);
}

std::optional<SampleSettings> ControllerParamRegistry::GetSampleSettings(uint32_t slot) const
{
    // Reads the normal set and does not check the slot: callers pass one below
    // kControllerSlotCount.
    const SlotRecord& record = mSlots[slot];
    if (!record.mSamplesManager)
        return std::nullopt;
    return record.mSamplesManager->GetSettings();
}

int32_t ControllerParamRegistry::GetSlotInstrumentId(uint32_t slot, bool shadow) const
{
    // 0 stands for no instrument, the same number CreateParameters takes to empty a slot.
    if (slot >= kControllerSlotCount)
        return 0;
    return Slots(shadow)[slot].mInstrumentId;
}

std::optional<ParamId> ControllerParamRegistry::FindSlotParamByName(uint32_t slot, const std::string& name,
                                                                    bool shadow) const
{
    // The name is looked up in the description of the instrument the slot holds in that set, so
    // the same name may give another id, or none, after a change of instrument.
    return InstrumentParamDescArray::GetInstance()->FindParamIdByName(GetSlotInstrumentId(slot, shadow), slot, name);
}

bool ControllerParamRegistry::IsAnySlotGuiBuilding() const
{
    for (const SlotRecord& record : mSlots)
        if (record.mGuiBuilding)
            return true;
    return false;
}

OptionalParamId ControllerParamRegistry::GetReservedParamId(int index, int slot, bool shadow) const
{
    // Negative numbers are turned away before the casts, which would make -1 a huge index. Upper
    // bounds are not checked here.
    if (index < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).General(static_cast<size_t>(index), static_cast<uint32_t>(slot));
}

OptionalParamId ControllerParamRegistry::GetReservedInternalParamId(int internalIndex, int slot, bool shadow) const
{
    // The index counts within the table of internal parameters, so it is not interchangeable with
    // the general index above.
    if (internalIndex < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).Internal(static_cast<size_t>(internalIndex), static_cast<uint32_t>(slot));
}

OptionalParamId ControllerParamRegistry::GetReservedVstParamId(int vstIndex, int slot, bool shadow) const
{
    // The same guard for the VST table, whose indices are again its own.
    if (vstIndex < 0 || slot < 0)
        return std::nullopt;
    return GetReservedIds(shadow).Vst(static_cast<size_t>(vstIndex), static_cast<uint32_t>(slot));
}
} // namespace WrapperLib
