/*
 * Builds and queries the parameter catalogues: an instrument's descriptors sit in a VST vector and
 * an internal vector, with lists, sets and maps derived from them. Adding a descriptor claims its
 * name, stores it and files its pointer or index in the derived lists, which are re-pointed when a
 * vector moves. Bindings and MIDI registrations come afterwards, since they look up descriptors
 * already added. The process-wide table creates catalogues under a mutex and publishes the first
 * ones through atomics, so that finding one of those takes no lock. The proxy splits a ParamId
 * into slot and index and then asks that table.
 */
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace WrapperLib
{
namespace
{
// Clears the internal bit, leaving the position within either vector: 0x80000005 becomes 5.
constexpr uint32_t kIndexMask = ~kInternalParamBit;

const ItemList& EmptyItemList()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the reference stays valid until static objects are destroyed at exit.
    static const ItemList empty;
    return empty;
}

// Works on one source character at a time, so the '&' of an entity just written is not escaped
// again: "A&B" becomes "A&amp;B". Characters outside the five cases are copied as they are.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
}

void AppendParamLine(std::string& out, const ParamDescriptor& descriptor)
{
    out += "<param name=\"";
    AppendEscaped(out, descriptor.mName);
    out += "\" display_name=\"";
    AppendEscaped(out, descriptor.mDisplayName);
    out += "\"/>\n";
}
} // namespace

// Callers need no null check: a descriptor without a list yields an empty one.
const ItemList& ParamDescriptor::GetItemList() const
{
    return mItemList ? *mItemList : EmptyItemList();
}

// ---- InstrumentParamDesc ----

InstrumentParamDesc::InstrumentParamDesc() = default;

// The internal bit picks the vector and the rest is the position, so 5 is the sixth VST descriptor
// and 0x80000005 the sixth internal one. The reference points into a vector and holds only until
// that vector next grows.
const ParamDescriptor& InstrumentParamDesc::GetDescriptor(uint32_t index) const
{
    if ((index & kInternalParamBit) != 0)
    {
        const uint32_t paramIdx = index & kIndexMask;
        if (paramIdx < mInternalParamDescriptors.size())
            return mInternalParamDescriptors[paramIdx];
        CLOG_AT("internal", LogLevel::Error, "out of range internal param idx ", "\n[LOG] ## param_idx = ", paramIdx,
                "\n[LOG] ## mInternalParamDescriptors.size() = ", mInternalParamDescriptors.size());
        return mFallbackDescriptor;
    }
    if (index < mVstParamDescriptors.size())
        return mVstParamDescriptors[index];
    CLOG_AT("internal", LogLevel::Error, "out of range vst param id ", "\n[LOG] ## inId = ", index,
            "\n[LOG] ## mVstParamDescriptors.size() = ", mVstParamDescriptors.size());
    return mFallbackDescriptor;
}

ParamDescriptor& InstrumentParamDesc::GetDescriptor(uint32_t index)
{
    // The cast is sound because this overload runs only on a non-const object. A bad index yields
    // the shared fallback here too, so code that writes through the result should pass an index it
    // knows to exist, as the MIDI registration does with indexes found by name.
    return const_cast<ParamDescriptor&>(static_cast<const InstrumentParamDesc&>(*this).GetDescriptor(index));
}

// For parameters the caller cannot do without: a bad index ends in an exception instead of the
// logged fallback of GetDescriptor.
const ParamDescriptor& InstrumentParamDesc::GetDescriptorForVelmoraMandatoryParameter(uint32_t index) const
{
    const bool internal = (index & kInternalParamBit) != 0;
    const auto& list = internal ? mInternalParamDescriptors : mVstParamDescriptors;
    const uint32_t plain = index & kIndexMask;
    if (plain >= list.size())
        THROW_CEXCEPTION("GetDescriptorForVelmoraMandatoryParameter");
    return list[plain];
}

uint32_t InstrumentParamDesc::GetFirstMIDICCHelperVstIndex() const
{
    // All bits set is the initial value of the field. It is logged but still returned, so callers
    // can receive 0xFFFFFFFF.
    if (mFirstMIDIHelper == static_cast<uint32_t>(~0))
    {
        CLOG("internal", LogLevel::Error, "Condition failed  => mFirstMIDIHelper != static_cast<uint32_t>(~0)\n",
             "in file : ", LogShortNameView(__FILE__, "/\\"), ':', __LINE__, '\n', LogShortNameView(__FILE__, "/\\"),
             ':', __LINE__, " [", LogShortNameView(__func__, ":"), "] ", "First midi helper index is not initialized ");
    }
    return mFirstMIDIHelper;
}

// Until a block start is set it holds 0xFFFFFFFF. An index without its internal bit is at most
// 0x7FFFFFFF, so both comparisons then answer false.
bool InstrumentParamDesc::IsReservedParamIndex(uint32_t index) const
{
    if ((index & kInternalParamBit) != 0)
        return (index & ~kInternalParamBit) >= mFirstReservedInternalIndex;
    return index >= mFirstReservedVstIndex;
}

bool InstrumentParamDesc::IsMIDICCHelperIndex(uint32_t firstHelper, uint32_t vstIndex)
{
    // The sum is made in 64 bits because a first helper near the top of the 32-bit range would
    // wrap. With a first helper of 100 the block covers 100 to 2179.
    return firstHelper <= vstIndex && static_cast<uint64_t>(vstIndex) < uint64_t(firstHelper) + kMidiCcHelperCount;
}

// The index found carries the internal bit when the name belongs to an internal descriptor.
std::optional<uint32_t> InstrumentParamDesc::FindParamIndexByName(const std::string& name) const
{
    const auto it = mParamNameIndex.find(name);
    if (it == mParamNameIndex.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<const std::vector<uint32_t>> InstrumentParamDesc::NameOrder() const
{
    // The lock covers the cache only, not the descriptor vectors, which must not grow while the
    // order is being built.
    std::lock_guard<std::mutex> lock(mNameOrder->mLock);
    NameOrderCache& cache = *mNameOrder;
    // Descriptors are never removed, so unchanged counts mean that no descriptor was added.
    // Renaming one in place would not be noticed here.
    if (cache.mOrder != nullptr && cache.mVstCount == mVstParamDescriptors.size() &&
        cache.mInternalCount == mInternalParamDescriptors.size())
        return cache.mOrder;
    // Sorted with each name beside its index, so that a comparison reads no descriptor.
    std::vector<std::pair<std::string_view, uint32_t>> named;
    named.reserve(mVstParamDescriptors.size() + mInternalParamDescriptors.size());
    // The internal bit is put back because the position alone would be taken for a VST index.
    for (uint32_t i = 0; i < mInternalParamDescriptors.size(); ++i)
        named.emplace_back(mInternalParamDescriptors[i].mName, i | kInternalParamBit);
    for (uint32_t i = 0; i < mVstParamDescriptors.size(); ++i)
        named.emplace_back(mVstParamDescriptors[i].mName, i);
    // The views point into the descriptors' own names, so they serve only within this call; the
    // cached result keeps plain indexes.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto order = std::make_shared<std::vector<uint32_t>>();
    order->reserve(named.size());
    for (const auto& entry : named)
        order->push_back(entry.second);
    cache.mVstCount = mVstParamDescriptors.size();
    cache.mInternalCount = mInternalParamDescriptors.size();
    // A rebuild replaces the pointer and leaves the old vector alone, so a caller still holding
    // the earlier order can go on reading it.
    cache.mOrder = std::move(order);
    return cache.mOrder;
}

void InstrumentParamDesc::AddParamName(const std::string& name, uint32_t index)
{
    // emplace leaves an existing entry untouched, so after the exception the name still leads to
    // its first owner.
    if (!mParamNameIndex.emplace(name, index).second)
        THROW_CEXCEPTION(name + ": duplicate parameter name.");
}

// The quiet counterpart of GetDescriptor: null for an index out of range, with no log and no
// fallback, so that callers can refuse the write and word their own message.
ParamDescriptor* InstrumentParamDesc::Locate(uint32_t index)
{
    auto& list = (index & kInternalParamBit) != 0 ? mInternalParamDescriptors : mVstParamDescriptors;
    const uint32_t plain = index & kIndexMask;
    return plain < list.size() ? &list[plain] : nullptr;
}

// Moves the derived pointers from a vector's old storage to its new one. Descriptors keep their
// positions when a vector grows, so the offset from the old start is enough. Any new member that
// stores descriptor pointers must be walked here as well, or it dangles after the next growth.
void InstrumentParamDesc::Repoint(const ParamDescriptor* oldBegin, size_t count, ParamDescriptor* newBegin)
{
    // The old storage is already released by now, so addresses are handled as integers and nothing
    // is read through them.
    const auto begin = reinterpret_cast<uintptr_t>(oldBegin);
    const auto end = begin + count * sizeof(ParamDescriptor);
    auto fix = [&](ParamDescriptor*& pointer) {
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        // The lists mix pointers into both vectors; the range test leaves those of the vector that
        // did not move alone. An empty old vector gives an empty range and changes nothing.
        if (at >= begin && at < end)
            pointer = newBegin + (at - begin) / sizeof(ParamDescriptor);
    };
    for (auto* list : {&mMappableParams, &mPrefFileParams, &mEngineListenerParams})
        for (auto& entry : *list)
            fix(entry.second);
    for (auto& group : mLoadLists)
        for (auto& list : group)
            for (auto& entry : list)
                fix(entry.second);
    for (auto& pointer : mVersionedParams)
        fix(pointer);
}

void InstrumentParamDesc::Reserve(size_t vstCount, size_t internalCount)
{
    auto grow = [this](std::vector<ParamDescriptor>& list, size_t count) {
        if (count <= list.capacity())
            return;
        // Start and size must be taken before reserve, which frees the old block.
        const ParamDescriptor* old = list.data();
        const size_t size = list.size();
        list.reserve(count);
        Repoint(old, size, list.data());
    };
    grow(mVstParamDescriptors, vstCount);
    grow(mInternalParamDescriptors, internalCount);
    // Both kinds of descriptor share one name index, so it needs room for the sum.
    mParamNameIndex.reserve(vstCount + internalCount);
}

// Stores one descriptor and files it in the derived lists. The lists reflect the descriptor as it
// is at this moment, so flags, roles, default value and transmission must be set beforehand. The
// index must match the position the descriptor takes in the target, with the internal bit for the
// internal vector.
template <class Descriptor>
void InstrumentParamDesc::AddDescriptorImpl(std::vector<ParamDescriptor>& target, Descriptor&& descriptor,
                                            uint32_t index)
{
    // Comes first so that a duplicate name throws before the vector or a derived list has changed.
    AddParamName(descriptor.mName, index);
    if (target.size() == target.capacity())
    {
        const ParamDescriptor* old = target.data();
        const size_t size = target.size();
        // Growing by hand keeps the old start known for Repoint and ensures that push_back does
        // not reallocate. Capacity goes to 16 for a nearly empty vector and doubles after that,
        // for example from 16 to 32.
        target.reserve(size < 8 ? 16 : size * 2);
        Repoint(old, size, target.data());
    }
    target.push_back(std::forward<Descriptor>(descriptor));
    ParamDescriptor* added = &target.back();
    const uint32_t flags = added->mFlags;

    if (added->mMappingRoles != 0)
        mMappableParams.emplace_back(index, added);
    if ((flags & ParamFlags::SavedInPrefFile) != 0)
        mPrefFileParams.emplace_back(index, added);
    // A descriptor outside presets is either state-only or, if it is not reset on load, unsaved.
    // One that is only reset on load enters neither set.
    if ((flags & ParamFlags::SavedInPreset) == 0)
    {
        if ((flags & ParamFlags::SavedInState) != 0)
            mStateOnlyParams.insert(index);
        else if ((flags & ParamFlags::ResetOnLoad) == 0)
            mUnsavedParams.insert(index);
    }
    if ((flags & ParamFlags::OptimizeLoad) != 0)
        mOptimizeLoadParams.push_back(index);
    if (!added->mVersionedMappings.empty())
        mVersionedParams.push_back(added);
    if (added->mTransmission != Transmission::NotTransmitted)
    {
        if (added->mEngineListener)
            mEngineListenerParams.emplace_back(index, added);
        const bool internal = (index & kInternalParamBit) != 0;
        // Group 2 takes every VST descriptor whatever its default; internal ones are split by
        // whether the default is a float (0) or data (1).
        const size_t group = !internal ? 2 : (added->mDefaultValue.IsFloat() ? 0 : 1);
        const bool samplePath = (flags & ParamFlags::AudioSamplePath) != 0;
        // A sample path is put in both the state and the preset list, even if it is marked
        // IgnoreOnLoad or lacks the saved flags. A VST descriptor with the default flags 0x10003
        // also enters both, since its two saved bits are set.
        if (samplePath || (flags & ParamFlags::IgnoreOnLoad) == 0)
        {
            // The load lists hold positions without the internal bit, unlike the other lists,
            // because the group already tells the kind.
            const uint32_t plain = index & kIndexMask;
            if (samplePath || (flags & ParamFlags::SavedInState) != 0)
                mLoadLists[group][0].emplace_back(plain, added);
            if (samplePath || (flags & ParamFlags::SavedInPreset) != 0)
                mLoadLists[group][1].emplace_back(plain, added);
        }
    }
    if (added->mIsStream)
        mStreamParams.insert(index);
}

void InstrumentParamDesc::AddDescriptor(std::vector<ParamDescriptor>& target, const ParamDescriptor& descriptor,
                                        uint32_t index)
{
    AddDescriptorImpl(target, descriptor, index);
}

void InstrumentParamDesc::AddDescriptor(std::vector<ParamDescriptor>& target, ParamDescriptor&& descriptor,
                                        uint32_t index)
{
    AddDescriptorImpl(target, std::move(descriptor), index);
}

MappingTools::TablePotardMapping&
InstrumentParamDesc::AddCustomMapping(const std::string& name,
                                      std::unique_ptr<MappingTools::TablePotardMapping> mapping)
{
    // Checked before operator[] below, which would otherwise hand back the existing mapping to be
    // overwritten.
    if (mCustomMappings.count(name) != 0)
        THROW_CEXCEPTION("Custom mapping '" + name + "' already defined");
    auto& stored = mCustomMappings[name];
    stored = std::move(mapping);
    // The mapping lives on the heap, so the reference survives a rehash of the map. The pointer
    // passed in must not be null.
    return *stored;
}

// Each list is allocated separately, so the pointers descriptors hold stay valid as more lists are
// added. The catalogue owns them for its whole life.
ItemList& InstrumentParamDesc::NewItemList()
{
    mItemLists.push_back(std::make_unique<ItemList>());
    return *mItemLists.back();
}

ItemList& InstrumentParamDesc::NewItemListFor(ParamDescriptor& descriptor)
{
    ItemList& list = NewItemList();
    descriptor.mItemList = &list;
    return list;
}

// Records the engine indexes on the descriptor and enters them in the reverse map that
// GetParamIdFromEngineIndex reads. A bad index is logged and changes nothing.
bool InstrumentParamDesc::SetDescriptorPlugInsBinding(uint32_t index, std::optional<int32_t> preProcessorIndex,
                                                      int32_t engineIndex)
{
    ParamDescriptor* descriptor = Locate(index);
    if (!descriptor)
    {
        if ((index & kInternalParamBit) != 0)
            CLOG_AT("parameters", LogLevel::Error, "out of range internal param index ",
                    "\n[LOG] ## param_index = ", index & kIndexMask);
        else
            CLOG_AT("parameters", LogLevel::Error, "out of range vst param index ", "\n[LOG] ## inParamId = ", index);
        return false;
    }
    descriptor->mEngineParamIndex = engineIndex;
    // Engine and pre-processor indexes share this one map, and a later binding of the same number
    // replaces the earlier one.
    mEngineIndexToParam[engineIndex] = index;
    if (preProcessorIndex)
    {
        descriptor->mPreProcessorParamIndex = preProcessorIndex;
        mEngineIndexToParam[*preProcessorIndex] = index;
    }
    return true;
}

bool InstrumentParamDesc::SetShouldBeSentToEngine(uint32_t index)
{
    ParamDescriptor* descriptor = Locate(index);
    if (!descriptor)
    {
        if ((index & kInternalParamBit) != 0)
            CLOG_AT("parameters", LogLevel::Error, "out of range internal param index ",
                    "\n[LOG] ## param_index = ", index & kIndexMask);
        else
            CLOG_AT("parameters", LogLevel::Error, "out of range vst param index ", "\n[LOG] ## inParamId = ", index);
        return false;
    }
    descriptor->mTransmission = Transmission::NotTransmitted;
    return true;
}

// Builds the table for one controller: entry 0 is the plain parameter and entry n is
// "Channel<n>_<name>". The parameters must already have been added, since an unknown base name is
// silently ignored.
void InstrumentParamDesc::RegisterMidiChannelParams(const std::string& name, uint32_t controller)
{
    const std::optional<uint32_t> index = FindParamIndexByName(name);
    if (!index)
        return;
    auto& entries = mMidiChannelParams[controller];
    // assign drops the entries of an earlier registration of this controller.
    entries.assign(1, *index);
    for (int n = 1; n <= 16; ++n)
    {
        const std::string channelName = "Channel" + std::to_string(n) + "_" + name;
        const std::optional<uint32_t> channelIndex = FindParamIndexByName(channelName);
        if (!channelIndex)
        {
            // Having no channel variants at all is normal and stays silent; a gap after the first
            // one is logged.
            if (n > 1)
                CLOG("parameters", LogLevel::Error, "A MIDI channel VST3 param is missing: ", channelName);
            // Stopping at the gap keeps entry n equal to channel n. If channel 3 is missing,
            // entries 0 to 2 remain and later channels fall back to entry 0 on lookup.
            break;
        }
        entries.push_back(*channelIndex);
        ParamDescriptor& channelDescriptor = GetDescriptor(*channelIndex);
        // With no flags left, hosts do not see the parameter as automatable.
        channelDescriptor.mVstFlags = 0;
        channelDescriptor.mFlags &= ~ParamFlags::MidiAssignable;
        channelDescriptor.mIsMidiChannelParam = true;
    }
    ParamDescriptor& descriptor = GetDescriptor(*index);
    descriptor.mVstFlags = 0;
    descriptor.mFlags &= ~ParamFlags::MidiAssignable;
    descriptor.mIsMidiChannelParam = true;
}

void InstrumentParamDesc::RegisterChannelControllerParam(const std::string& name, int32_t channel, uint32_t controller)
{
    // An unknown name is ignored, and registering the same channel and controller again replaces
    // the index.
    if (const std::optional<uint32_t> index = FindParamIndexByName(name))
        mChannelControllerParams[{channel, controller}] = *index;
}

// The inverse of ResolveParamName: slot 2 and "Gain" give "_Slot2_Gain", while slot 0 keeps the
// bare name.
std::string InstrumentParamDesc::MakeSlotParamName(uint32_t slot, const std::string& baseName)
{
    if (slot == 0)
        return baseName;
    return "_Slot" + std::to_string(slot) + "_" + baseName;
}

// ---- InstrumentParamDescArray ----

bool InstrumentParamDescArray::HasInstrument(int32_t id) const
{
    std::lock_guard<std::mutex> lock(mCreateMutex);
    return mInstruments.count(id) != 0;
}

// Does nothing if the id already exists, so pointers handed out earlier stay good.
void InstrumentParamDescArray::CreateInstrumentParamDesc(int32_t id)
{
    std::lock_guard<std::mutex> lock(mCreateMutex);
    if (mInstruments.count(id) != 0)
        return;
    auto desc = std::make_unique<InstrumentParamDesc>();
    // Relaxed is enough here because the count is written only under the mutex held above.
    const size_t count = mPublishedCount.load(std::memory_order_relaxed);
    if (count < kPublishedCapacity)
    {
        mPublished[count].mId.store(id, std::memory_order_relaxed);
        mPublished[count].mDesc.store(desc.get(), std::memory_order_relaxed);
        // The release store comes after the entry is filled, so a reader that sees the new count
        // also sees the id and pointer below it.
        mPublishedCount.store(count + 1, std::memory_order_release);
    }
    // Moving the unique_ptr does not move the object, so the published pointer stays valid.
    mInstruments.emplace(id, std::move(desc));
}

InstrumentParamDesc& InstrumentParamDescArray::GetInstrumentParamDesc(int32_t id)
{
    std::lock_guard<std::mutex> lock(mCreateMutex);
    const auto it = mInstruments.find(id);
    if (it == mInstruments.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return *it->second;
}

// Scans the published entries without locking and returns null for an unknown id. Only once all 64
// entries are taken can an id that is not among them cost a lock and a map lookup.
InstrumentParamDesc* InstrumentParamDescArray::FindInstrumentParamDesc(int32_t id)
{
    // Pairs with the release store in CreateInstrumentParamDesc, which is why the entry reads
    // below can be relaxed.
    const size_t count = mPublishedCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
        if (mPublished[i].mId.load(std::memory_order_relaxed) == id)
            return mPublished[i].mDesc.load(std::memory_order_relaxed);
    if (count < kPublishedCapacity)
        return nullptr; // every instrument is published until the table is full
    std::lock_guard<std::mutex> lock(mCreateMutex);
    const auto it = mInstruments.find(id);
    return it == mInstruments.end() ? nullptr : it->second.get();
}

size_t InstrumentParamDescArray::GetVstParamCount(int32_t id)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    return desc ? desc->mVstParamDescriptors.size() : 0;
}

size_t InstrumentParamDescArray::GetInternalParamCount(int32_t id)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    return desc ? desc->mInternalParamDescriptors.size() : 0;
}

int32_t InstrumentParamDescArray::GetFirstMIDICCHelperVstIndex(int32_t id)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    // An uninitialised helper index of 0xFFFFFFFF also turns into -1 here, so callers see the same
    // answer as for an unknown instrument.
    return desc ? static_cast<int32_t>(desc->GetFirstMIDICCHelperVstIndex()) : -1;
}

// Takes a plain position without the internal bit; vstList chooses the vector. Only an index
// beyond the list is logged, an unknown instrument is not.
bool InstrumentParamDescArray::IsBadParamIndex(int32_t id, uint32_t index, bool vstList)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    if (!desc)
        return true;
    const size_t size = vstList ? desc->mVstParamDescriptors.size() : desc->mInternalParamDescriptors.size();
    if (index < size)
        return false;
    CLOG_AT("parameters", LogLevel::Error,
            vstList ? "InstrumentParamDescProxy: out of range vst param index "
                    : "InstrumentParamDescProxy: out of range internal param index ",
            index, "\n[LOG] ## inSlotParamIdx = ", index, "\n[LOG] ## inInstrumentId = ", id);
    return true;
}

std::optional<uint32_t> InstrumentParamDescArray::FindParamIndexByName(int32_t id, const std::string& name)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    if (!desc)
        return std::nullopt;
    return desc->FindParamIndexByName(name);
}

std::optional<ParamId> InstrumentParamDescArray::FindParamIdByName(int32_t id, uint32_t slot, const std::string& name)
{
    const std::optional<uint32_t> index = FindParamIndexByName(id, name);
    if (!index)
        return std::nullopt;
    // The index includes the internal bit, and adding the slot offset below it keeps that bit. The
    // slot is not range-checked here.
    return *index + slot * kParamSlotStride;
}

std::optional<ParamId> InstrumentParamDescArray::ResolveParamName(int32_t id, const std::string& name)
{
    // The slot must keep the id within 31 bits.
    constexpr uint32_t kLargestSlot = (kInternalParamBit - 1) / kParamSlotStride - 1;
    static const std::string prefix = "_Slot";
    uint32_t slot = 0;
    std::string baseName = name;
    if (name.compare(0, prefix.size(), prefix) == 0)
    {
        size_t pos = prefix.size();
        uint64_t number = 0;
        bool tooLarge = false;
        while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9')
        {
            number = number * 10 + static_cast<uint64_t>(name[pos] - '0');
            // The flag stays set because a long run of digits can wrap the 64-bit number back to a
            // small value.
            if (number > kLargestSlot)
                tooLarge = true;
            ++pos;
        }
        // Needs at least one digit and a '_' after it. "_Slot2_Gain" gives slot 2 and "Gain";
        // "_Slot_Gain" has no digits, so the whole name is looked up in slot 0, as it is when the
        // number is too large.
        if (pos > prefix.size() && pos < name.size() && name[pos] == '_' && !tooLarge)
        {
            slot = static_cast<uint32_t>(number);
            baseName = name.substr(pos + 1);
        }
    }
    const std::optional<uint32_t> index = FindParamIndexByName(id, baseName);
    if (!index)
        return std::nullopt;
    return *index + slot * kParamSlotStride;
}

// On an unknown instrument or engine index outId is left as it was; if the stored index lies
// outside its list, outId becomes kNoParamId.
bool InstrumentParamDescArray::GetParamIdFromEngineIndex(int32_t id, uint32_t slot, int32_t engineIndex, ParamId& outId)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    if (!desc)
        return false;
    const auto it = desc->mEngineIndexToParam.find(engineIndex);
    if (it == desc->mEngineIndexToParam.end())
        return false;
    const uint32_t index = it->second;
    const bool internal = (index & kInternalParamBit) != 0;
    const uint32_t plain = index & kIndexMask;
    // The stored index says which list it belongs to, so the range check must use that same list.
    if (IsBadParamIndex(id, plain, !internal))
    {
        outId = kNoParamId;
        return false;
    }
    outId = MakeParamId(slot, plain, internal);
    return true;
}

std::optional<uint32_t> InstrumentParamDescArray::GetMidiChannelParamIndex(int32_t id, uint32_t controller,
                                                                           uint32_t channel)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    if (!desc)
        return std::nullopt;
    const auto it = desc->mMidiChannelParams.find(controller);
    if (it == desc->mMidiChannelParams.end() || it->second.empty())
        return std::nullopt;
    const auto& entries = it->second;
    size_t entry = 0;
    // Channels count from 0 while entry 0 is the plain parameter, so channel 0 reads entry 1.
    // Channel 17, or one without its own entry, gets the plain parameter.
    if (channel != 17 && static_cast<size_t>(channel) + 1 < entries.size())
        entry = static_cast<size_t>(channel) + 1;
    return entries[entry];
}

int InstrumentParamDescArray::FindChannelControllerParam(int32_t id, int32_t channel, uint32_t controller,
                                                         uint32_t& outIndex)
{
    const InstrumentParamDesc* desc = FindInstrumentParamDesc(id);
    if (!desc)
        return 1;
    // outIndex is written only when the pair is found.
    const auto it = desc->mChannelControllerParams.find({channel, controller});
    if (it == desc->mChannelControllerParams.end())
        return 1;
    outIndex = it->second;
    return 0;
}

bool InstrumentParamDescArray::WriteParamListXml(const std::string& path, int32_t id)
{
    const InstrumentParamDesc& desc = GetInstrumentParamDesc(id);
    std::string text = "<rootnode>\n<vst>\n";
    for (const ParamDescriptor& descriptor : desc.mVstParamDescriptors)
        if (descriptor.mVstFlags != VstFlags::MidiCcHelper)
            AppendParamLine(text, descriptor);
    text += "</vst>\n<internal>\n";
    for (const ParamDescriptor& descriptor : desc.mInternalParamDescriptors)
        AppendParamLine(text, descriptor);
    text += "</internal>\n</rootnode>\n";
    return WriteFileAtomically(path, text);
}

// ---- InstrumentParamDescProxy ----

bool InstrumentParamDescProxy::GetSlotIdFromParamId(ParamId id, uint32_t& outSlotId) const
{
    // Written even when the slot is out of range, so that GetDescriptor can log the slot it
    // deduced.
    outSlotId = GetParamSlot(id);
    if (outSlotId < mSlotNb)
        return true;
    CLOG_AT("internal", LogLevel::Error, "out of range slot id ", "\n[LOG] ## outSlotId = ", outSlotId,
            "\n[LOG] ## mSlotNb = ", mSlotNb);
    return false;
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(ParamId id, int32_t instrumentId) const
{
    uint32_t slot = 0;
    if (!GetSlotIdFromParamId(id, slot))
    {
        CLOG_AT("internal", LogLevel::Error, "out of range param id ", id, ". Deduced slot id :", slot);
        return mFallbackDescriptor;
    }
    // The slot is taken off first because all slots of an instrument share one set of descriptors.
    return GetInstrumentDescriptor(instrumentId, RemoveParamSlot(id));
}

const ParamDescriptor& InstrumentParamDescProxy::GetInstrumentDescriptor(int32_t instrumentId, uint32_t index) const
{
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    // An unknown instrument gives the proxy's own fallback, whereas a bad index within a known one
    // gives that instrument's fallback.
    if (!desc)
        return mFallbackDescriptor;
    return desc->GetDescriptor(index);
}
} // namespace WrapperLib
