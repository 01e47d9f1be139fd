// Mapping queries, destination records and the propagation of base and effective values.
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/InterpolateCurve.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstring>

namespace WrapperLib
{
namespace
{
// Companion lists may be shorter than the source list they run beside; a missing entry reads as
// kNoParamId instead of reaching past the end.
ParamId At(const std::vector<ParamId>& list, size_t i)
{
    return i < list.size() ? list[i] : kNoParamId;
}
} // namespace

// ---- queries ----

ParamId ParamMappingMgr::GetMappedTarget(ParamId mappingParam, int32_t slot) const
{
    // Reads the stored id from the parameter itself, not from the family's cached target. With
    // kAnySlot the id comes back as stored, which is enough to test whether something is mapped.
    // With a slot number it is turned into an absolute id of that slot.
    const ParamInterface* parameter = Param(mappingParam);
    if (parameter == nullptr)
        return kNoParamId;
    const auto stored = ReadMappingValue(parameter->GetValue());
    if (!stored)
    {
        CLOG("parameters", LogLevel::Error, "Mapping parameter ", parameter->GetName(),
             " does not hold 4 bytes of data; read as unmapped");
        return kNoParamId;
    }
    // The unmapped mark must be caught before the slot offset is added, or it could turn into an
    // id that looks real.
    if (*stored == -1)
        return kNoParamId;
    if (slot == kAnySlot)
        return static_cast<ParamId>(*stored);
    // Other negative slots count as slot 0. For slot 2 the offset is twice kParamSlotStride,
    // worked out in 64 bits so that the product cannot overflow.
    const int64_t offset = static_cast<int64_t>(std::max(0, slot)) * kParamSlotStride;
    return AbsoluteMappedId(*stored, offset).value_or(kNoParamId);
}

// The id itself says which slot's table is searched, so the result does not depend on the current
// or working slot. The pointer leads into that table and holds while the entry stays there.
const MappableInfo* ParamMappingMgr::FindSource(ParamId id) const
{
    if (id == kNoParamId)
        return nullptr;
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
        return nullptr;
    const auto it = mCurrent[slot].mSources.find(id);
    return it == mCurrent[slot].mSources.end() ? nullptr : &it->second;
}

// Goes through the slots in ascending order and returns the first match.
std::optional<ParamId> ParamMappingMgr::FindSourceByName(const std::string& name, int32_t mappedSlot) const
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        for (const auto& [id, info] : mCurrent[slot].mSources)
        {
            // A negative mapped slot means the source follows the working slot. With working slot
            // 2, such a source matches a request for slot 2 and no other, so the answer can change
            // when mWorkingSlot does.
            const int32_t own = info.mMappedSlot < 0 ? static_cast<int32_t>(mWorkingSlot) : info.mMappedSlot;
            if (info.mName == name && own == mappedSlot)
                return id;
        }
    return std::nullopt;
}

// Position counts the appearances of this source in the family, not the rows of the family. With
// sources A, B, A, position 1 of A is row 2. If that row is unmapped the result is false and
// outTarget is kNoParamId; later rows are not tried.
bool ParamMappingMgr::FindMappingTarget(ParamId source, const MappableInfo& info, ParamId& outTarget,
                                        uint64_t position) const
{
    outTarget = kNoParamId;
    if (position >= info.mMappingCount || info.mEntry == nullptr)
        return false;
    const uint32_t slot = info.mMappedSlot < 0 ? mWorkingSlot : static_cast<uint32_t>(info.mMappedSlot);
    if (slot >= kControllerSlotCount)
        return false;
    const SlotMapping& tables = mCurrent[slot];
    const auto it = tables.mFamilies.find(info.mEntry->mName);
    if (it == tables.mFamilies.end())
        return false;
    const MappingFamily& family = it->second;
    uint64_t seen = 0;
    for (size_t j = 0; j < family.mSources.size(); ++j)
    {
        if (family.mSources[j] != source)
            continue;
        // The counter moves on for rows of this source alone, as other rows were skipped above.
        if (seen++ != position)
            continue;
        // A destination slot of kCurrentSlot stands for the slot these tables belong to, so the
        // same entry resolves to different ids in different slots.
        const int32_t dest = info.mEntry->mDestSlot == kCurrentSlot ? static_cast<int32_t>(tables.mSlot)
                                                                    : info.mEntry->mDestSlot;
        outTarget = GetMappedTarget(family.mMappingParams[j], dest);
        return outTarget != kNoParamId;
    }
    return false;
}

// For sources with a single mapping. One with several, such as a macro, gives false, because there
// would be no single answer; GetParamMappingEntry takes a position for those.
bool ParamMappingMgr::GetParamMapping(ParamId id, ParamId& outId) const
{
    outId = kNoParamId;
    const MappableInfo* info = FindSource(id);
    if (info == nullptr || info->mMappingCount > 1)
        return false;
    return FindMappingTarget(id, *info, outId, 0);
}

bool ParamMappingMgr::GetParamMappingEntry(ParamId source, ParamId& outTarget, uint64_t position) const
{
    outTarget = kNoParamId;
    const MappableInfo* info = FindSource(source);
    return info != nullptr && FindMappingTarget(source, *info, outTarget, position);
}

// The slot takes part in the name lookup, because the same name may be registered for several
// slots.
bool ParamMappingMgr::GetParamMappingByName(const std::string& sourceName, ParamId& outTarget, uint64_t position,
                                            int32_t slot) const
{
    outTarget = kNoParamId;
    const auto source = FindSourceByName(sourceName, slot);
    return source && GetParamMappingEntry(*source, outTarget, position);
}

std::optional<ParamId> ParamMappingMgr::GetParamMappingByName(const std::string& name, int32_t index, int32_t slot)
{
    ParamId target = kNoParamId;
    // A negative index must be refused before the cast, which would otherwise make it a huge
    // position.
    if (index < 0 || !GetParamMappingByName(name, target, static_cast<uint64_t>(index), slot))
        return std::nullopt;
    return target;
}

// Looks in the slot of the target, so a source registered in another slot is not reported;
// CollectDestinations is the search across slots. A source that reaches the target through two
// mappings is listed twice. Sorting makes the order independent of the table's.
std::vector<ParamId> ParamMappingMgr::GetSourcesMappedTo(ParamId target) const
{
    std::vector<ParamId> sources;
    if (target == kNoParamId)
        return sources;
    const uint32_t slot = GetParamSlot(target);
    if (slot >= kControllerSlotCount)
        return sources;
    for (const auto& [id, info] : mCurrent[slot].mSources)
        for (uint64_t i = 0; i < info.mMappingCount && i < kMaxSourceTargets; ++i)
        {
            ParamId mapped = kNoParamId;
            if (FindMappingTarget(id, info, mapped, i) && mapped == target)
                sources.push_back(id);
        }
    std::sort(sources.begin(), sources.end());
    return sources;
}

// While mSelectionRunning is set, an id counts as listened whatever the sets hold.
bool ParamMappingMgr::IsListened(ParamId id) const
{
    // The working slot's set counts too: targets join it (ListenToTarget), and a target of the slot being worked
    // on is not ignored until that slot becomes the current one.
    return mSelectionRunning || Working().mListened.count(id) != 0 ||
           (mCurrentSlot < kControllerSlotCount && mCurrent[mCurrentSlot].mListened.count(id) != 0);
}

// The insert reports whether the id is new to the working slot's set, so Listen runs once per id
// and set. An empty target is accepted as nothing to do.
bool ParamMappingMgr::ListenToTarget(ParamId target)
{
    if (target == kNoParamId)
        return true;
    if (Working().mListened.insert(target).second)
        Listen(target);
    return true;
}

// The count tested belongs to the source's first target, not to the source: it tells whether this
// source stands in front of something with several mappings.
bool ParamMappingMgr::HasMultipleMappings(ParamId source) const
{
    ParamId target = kNoParamId;
    return IsSourceParam(source) && GetParamMappingEntry(source, target, 0) && MappingCount(target) > 1;
}

// Searches the working slot's cached targets for a row that leads to the id from a source lacking
// the Mappable role. A source without a descriptor counts as lacking it.
bool ParamMappingMgr::IsMappedWithoutMappableSource(ParamId id) const
{
    if (id == kNoParamId || mWorkingSlot >= kControllerSlotCount)
        return false;
    for (const auto& [name, family] : Working().mFamilies)
        for (size_t i = 0; i < family.mTargets.size(); ++i)
        {
            if (family.mTargets[i] != id)
                continue;
            const ParamId source = At(family.mSources, i);
            if (source == kNoParamId)
            {
                // A row with no source counts while mAssignSource is empty; if an assign source is
                // set, the row is passed over and the search goes on.
                if (mAssignSource == kNoParamId)
                    return true;
                continue;
            }
            const ParamDescriptor* descriptor = Descriptor(source);
            if (descriptor == nullptr || !(descriptor->mMappingRoles.Load() & MappingRole::Mappable))
                return true;
        }
    return false;
}

// The target id is kept as a float in a reserved parameter, with -1 as the fallback value, and is
// converted back here.
ParamId ParamMappingMgr::GetCurrentTarget() const
{
    if (const auto id = Reserved(kCurrentMapAssignTarget))
        return FloatToId(Value(*id, -1.0f));
    return kNoParamId;
}

// Reads the current slot, not the working one. The stored id is enough, since the question is
// whether a target exists and not which one.
bool ParamMappingMgr::IsMacroMapped(size_t macro) const
{
    if (mCurrentSlot >= kControllerSlotCount || macro >= mCurrent[mCurrentSlot].mMacros.size())
        return false;
    const MappingFamily* family = FindMacroFamily(mCurrent[mCurrentSlot], macro);
    if (family == nullptr)
        return false;
    for (ParamId mapping : family->mMappingParams)
        if (GetMappedTarget(mapping, kAnySlot) != kNoParamId)
            return true;
    return false;
}

// The item count of the macro selection parameter sets how many macros are visited. The test
// receives the stored id as a signed number, which lets the callers below tell unmapped and
// internal ids apart. It stops at the first hit.
template <typename Test>
bool ParamMappingMgr::AnyMacroTarget(Test test) const
{
    const auto edited = Reserved(kMacroEdited);
    const ParamInterface* parameter = edited ? Param(*edited) : nullptr;
    if (parameter == nullptr || mCurrentSlot >= kControllerSlotCount)
        return false;
    const SlotMapping& tables = mCurrent[mCurrentSlot];
    for (size_t macro = 0; macro < parameter->GetItemCount(); ++macro)
        if (const MappingFamily* family = FindMacroFamily(tables, macro))
            for (ParamId mapping : family->mMappingParams)
                if (test(static_cast<int32_t>(GetMappedTarget(mapping, kAnySlot))))
                    return true;
    return false;
}

bool ParamMappingMgr::HasAssignedMacro() const
{
    return AnyMacroTarget([](int32_t target) { return target != -1; });
}

// Internal ids are the negative ones below the unmapped mark: -2 counts, while -1 and 5 do not.
// This works because the id is compared as a signed number.
bool ParamMappingMgr::HasMacroMappedToInternalParam() const
{
    return AnyMacroTarget([](int32_t target) { return target < -1; });
}

const MappingFamily* ParamMappingMgr::FindMacroFamily(const SlotMapping& tables, size_t macro) const
{
    const auto it = tables.mFamilies.find(MacroFamilyName(static_cast<size_t>(macro)));
    return it == tables.mFamilies.end() ? nullptr : &it->second;
}

// Walks from the target along its mappings until a name is settled. Each hop replaces the name and
// may add to the prefix, so the prefix gathers the whole path while the name comes from the last
// stop. An alias is tried first, then the display rules, then the mapping.
void ParamMappingMgr::GetDisplayNameParts(ParamId target, std::string& name, std::string& prefix) const
{
    ParamId current = target;
    for (int depth = 0; depth <= kMaxMappingDepth; ++depth)
    {
        const ParamDescriptor* descriptor = Descriptor(current);
        if (descriptor == nullptr)
        {
            name.clear();
            return;
        }
        // A provisional name, which stands if the steps below find nothing better.
        name = descriptor->mDisplayName;
        const uint32_t slot = GetParamSlot(current);
        if (slot >= kControllerSlotCount)
            return;
        const int32_t instrument = mCurrent[slot].mInstrument;
        // An instrument outside the catalogue has no aliases or display rules of its own.
        static const InstrumentMappingData kNoLists;
        const InstrumentMappingData& data = HasMappingLists(instrument)
                                                ? mInstrumentData[static_cast<size_t>(instrument)]
                                                : kNoLists;
        bool followSource = true;
        const auto alias = std::find_if(data.mNames.begin(), data.mNames.end(), [&](const ParamNameAlias& entry) {
            return ResolveName(instrument, slot, entry.mName) == current;
        });
        // An alias shuts out the display rules. If its display parameter exists the walk ends
        // there, and an empty text keeps the provisional name. If it does not exist, the walk goes
        // on with the mapping.
        if (alias != data.mNames.end())
        {
            if (const auto shown = ResolveName(instrument, slot, alias->mDisplayParamName))
            {
                if (const ParamInterface* parameter = Param(*shown))
                    if (const std::string text = DataText(parameter->GetValue()); !text.empty())
                        name = text;
                return;
            }
        }
        else
        {
            // Rules are tried in list order and the first whose condition holds wins. A condition
            // on a parameter that is missing or is not a list counts as not met.
            for (const DisplayNameRule& rule : data.mDisplays)
            {
                if (rule.mParam != descriptor->mName)
                    continue;
                if (!rule.mCondParam.empty())
                {
                    const auto condition = ResolveName(instrument, slot, rule.mCondParam);
                    const ParamInterface* parameter = condition ? Param(*condition) : nullptr;
                    if (parameter == nullptr || !parameter->IsList() ||
                        DiscreteItemIndex(static_cast<int>(parameter->GetItemCount()), Value(*condition)) !=
                            rule.mCondDiscreteValue)
                        continue;
                }
                name = rule.mDisplayName;
                followSource = false;
                break;
            }
            if (!followSource)
                return;
        }
        const MappableInfo* info = FindSource(current);
        if (info == nullptr)
            return;
        // With two or more mappings there is no single target to name, so the source shows its own
        // text, or the provisional name if that is empty.
        if (info->mMappingCount >= 2)
        {
            if (const std::string text = WorkingMacroText(current); !text.empty())
                name = text;
            return;
        }
        ParamId next = kNoParamId;
        // A source with no target has nothing to be named after. The empty name also makes
        // BuildDisplayName drop the prefix.
        if (!GetParamMappingEntry(current, next, 0))
        {
            name.clear();
            return;
        }
        // The slot of the next stop picks the prefix; the index is capped at the last entry so
        // that an id beyond the slots cannot read past the array.
        if (info->mEntry != nullptr)
            prefix += info->mEntry->mPrefixSlot[std::min<uint32_t>(GetParamSlot(next), kControllerSlotCount - 1)];
        current = next;
    }
    // Reached when kMaxMappingDepth + 1 stops did not settle the name, as happens if mappings form
    // a ring.
    THROW_CEXCEPTION("[ParamMappingMgr] mapping chain too deep at " + std::to_string(target));
}

std::string ParamMappingMgr::BuildDisplayName(ParamId target, bool withPrefix) const
{
    if (target == kNoParamId)
        return std::string();
    std::string name;
    std::string prefix;
    GetDisplayNameParts(target, name, prefix);
    // A prefix without a name would look like a name, so an empty name stays empty.
    return withPrefix && !name.empty() ? prefix + name : name;
}

// Names flow against the mappings: a source shows what it leads to, so a new name here must be
// passed on to the sources in front. Records with an amount are left out, as those sources act on
// the target rather than stand for it. The depth limit stops a ring of mappings.
void ParamMappingMgr::RefreshDisplayNames(ParamId target, int depth)
{
    if (target == kNoParamId)
        return;
    if (depth > kMaxMappingDepth)
        THROW_CEXCEPTION("[ParamMappingMgr] mapping chain too deep at " + std::to_string(target));
    mParams.SetParamDisplayName(target, BuildDisplayName(target, true));
    for (const DestinationRecord& record : CollectDestinations(target))
        if (record.mSource != kNoParamId && record.mAmount == kNoParamId)
            RefreshDisplayNames(record.mSource, depth + 1);
}

// ---- destination records ----

bool ParamMappingMgr::GetDestinationRecord(ParamId source, uint64_t k, ParamId& outMappingParam,
                                           DestinationRecord& outRecord, DestinationLocation& outLocation)
{
    // Finds the k-th row of the source in the working slot's family, with the same counting as
    // FindMappingTarget. Unlike that method it ignores the source's own mapped slot, so the
    // working slot must be the right one before the call. It does not check that the row has a
    // target.
    if (mWorkingSlot >= kControllerSlotCount)
        return false;
    const MappableInfo* info = FindSource(source);
    if (info == nullptr || k >= info->mMappingCount || info->mEntry == nullptr)
        return false;
    const auto it = Working().mFamilies.find(info->mEntry->mName);
    if (it == Working().mFamilies.end())
        return false;
    MappingFamily& family = it->second;
    uint64_t seen = 0;
    for (size_t j = 0; j < family.mSources.size(); ++j)
    {
        // The order of the two tests matters: the counter advances just for rows that belong to
        // this source.
        if (family.mSources[j] != source || seen++ != k)
            continue;
        outMappingParam = family.mMappingParams[j];
        outRecord = DestinationRecord();
        outRecord.mSource = source;
        // Families without amounts are plain mappings, and for these the companion ids stay at the
        // record's defaults. Other code recognises a plain mapping by its empty mAmount.
        if (j < family.mAmounts.size())
        {
            outRecord.mBaseValue = At(family.mBaseValues, j);
            outRecord.mTotalValue = At(family.mTotalValues, j);
            outRecord.mMinimum = At(family.mMinimums, j);
            outRecord.mMaximum = At(family.mMaximums, j);
            outRecord.mAmount = family.mAmounts[j];
            if (j < family.mEnvelopes.size())
                outRecord.mEnvelope = family.mEnvelopes[j];
        }
        // The location points into the live family and is good until the tables are rebuilt.
        outLocation = {&family, j};
        return true;
    }
    return false;
}

// The reverse of a mapping lookup: gathers from the families of every slot the rows whose cached
// target is this id. It relies on mTargets, so SetMapping must keep that list in step with the
// mapping parameters.
DestinationRecordList ParamMappingMgr::CollectDestinations(ParamId target, bool throwWhenFull) const
{
    DestinationRecordList records;
    if (target == kNoParamId)
        return records;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        for (const auto& [name, family] : mCurrent[slot].mFamilies)
            for (size_t i = 0; i < family.mTargets.size(); ++i)
            {
                if (family.mTargets[i] != target)
                    continue;
                const ParamId source = At(family.mSources, i);
                // A per-slot family exists in several slots, but its source is described in slot
                // 0. A row counts when the source is mapped to the current slot; with a negative
                // mapped slot, the family's own slot decides. So a row from slot 2 is dropped
                // while slot 1 is current.
                if (family.mType == MappingEntry::PerSlot)
                {
                    const auto it = mCurrent[0].mSources.find(source);
                    if (it == mCurrent[0].mSources.end())
                        continue;
                    const int32_t mapped = it->second.mMappedSlot < 0 ? static_cast<int32_t>(slot)
                                                                      : it->second.mMappedSlot;
                    if (mapped != static_cast<int32_t>(mCurrentSlot))
                        continue;
                }
                if (source == kNoParamId)
                    continue;
                DestinationRecord record;
                record.mSource = source;
                record.mBaseValue = At(family.mBaseValues, i);
                record.mTotalValue = At(family.mTotalValues, i);
                record.mMinimum = At(family.mMinimums, i);
                record.mMaximum = At(family.mMaximums, i);
                record.mAmount = At(family.mAmounts, i);
                if (i < family.mEnvelopes.size())
                    record.mEnvelope = family.mEnvelopes[i];
                // The list has a fixed capacity. When it is full the caller chooses between an
                // exception and a logged omission, in which case the row's offset is missing from
                // later sums.
                if (!records.Add(record))
                {
                    if (throwWhenFull)
                        throw std::bad_alloc();
                    CLOG("parameters", LogLevel::Error, "More than 36 mappings onto ", target, "; one is left out");
                }
            }
    return records;
}

std::vector<IParamMappingMgr::Destination> ParamMappingMgr::GetMappedDestinations(ParamId id) const
{
    std::vector<Destination> destinations;
    // The second value separates the two kinds: -1 for a plain mapping, 0 for one with an amount.
    for (const DestinationRecord& record : CollectDestinations(id))
        destinations.push_back({record.mSource, record.mAmount == kNoParamId ? -1 : static_cast<int32_t>(0)});
    return destinations;
}

// How far one source moves the target away from its base. A plain mapping gives 0, since it
// carries the value itself instead of adding to it.
float ParamMappingMgr::ComputeDestinationOffset(const DestinationRecord& record, ParamId target) const
{
    if (record.mSource == kNoParamId || record.mAmount == kNoParamId)
        return 0.0f;
    const ParamInterface* parameter = Param(target);
    const bool twoState = parameter != nullptr && parameter->IsList() && parameter->GetItemCount() == 2;
    // A record value of exactly -1 means that none was supplied, and the source's present value is
    // read.
    const float value = record.mValue == -1.0f ? Value(record.mSource) : record.mValue;
    // MappingAudioView::Contribution holds the formula and asks for values through this interface;
    // the adapter answers from the manager's parameters.
    struct Values : IMappingValues
    {
        const ParamMappingMgr& mOwner;
        explicit Values(const ParamMappingMgr& owner) : mOwner(owner) {}
        float Get(ParamId id) const override { return mOwner.Value(id); }
    } values(*this);
    MappingAudioView::Record view {record.mSource, record.mAmount, record.mMinimum, record.mEnvelope};
    return MappingAudioView::Contribution(view, twoState, value, values);
}

// The sum is not limited here. ApplyBaseValue clamps after adding the base, so opposite offsets
// can cancel out first.
float ParamMappingMgr::SumDestinationOffsets(const DestinationRecordList& records, ParamId target) const
{
    if (target == kNoParamId)
        return 0.0f;
    float sum = 0.0f;
    for (const DestinationRecord& record : records)
        sum += ComputeDestinationOffset(record, target);
    return sum;
}

// Brings the companions of the rows with an amount into line with a new base; ApplyTargetValue
// deals with plain mappings.
void ParamMappingMgr::WriteDestinationValues(const DestinationRecordList& records, ParamId target, float base,
                                             float total)
{
    for (const DestinationRecord& record : records)
    {
        if (record.mSource == kNoParamId || record.mAmount == kNoParamId)
            continue;
        Write(kWriteCompanion, record.mBaseValue, base);
        Write(kWriteCompanion, record.mTotalValue, total);
        Write(kWriteEffective, target, total);
        Write(kWriteCompanion, record.mMinimum, base);
        // An amount of 0.5 is neutral. Base 0.25 with amount 0.75 gives a maximum of 0.75; amount
        // 0.25 gives -0.25. The result is not clamped, because OnCompanionEdited derives the
        // amount back from the two ends.
        Write(kWriteCompanion, record.mMaximum, base + (Value(record.mAmount) - 0.5f) * 2.0f);
    }
}

// Returns a row to its neutral state. The values agree with each other: base 0 with amount 1 spans
// 0 to 1, and the envelope is the straight line from (0, 0) to (1, 1). Plain mappings have nothing
// to reset.
void ParamMappingMgr::ResetDestinationCompanions(const DestinationRecord& record)
{
    if (record.mAmount == kNoParamId)
        return;
    auto write = [&](ParamId id, float value) {
        if (id == kNoParamId || Param(id) == nullptr)
            return;
        OwnWrite scope(mOwnWrites);
        mParams.SetParamValueFromAnyThread(kWriteCompanion, id, ParamValue(value));
    };
    write(record.mAmount, 1.0f);
    write(record.mBaseValue, 0.0f);
    write(record.mTotalValue, 0.0f);
    write(record.mMinimum, 0.0f);
    write(record.mMaximum, 1.0f);
    const MappingEnvelope& envelope = record.mEnvelope;
    if (envelope.mXCount >= 2 && envelope.mYCount >= 2)
    {
        write(envelope.mX[0], 0.0f);
        write(envelope.mY[0], 0.0f);
        write(envelope.mX[1], 1.0f);
        write(envelope.mY[1], 1.0f);
    }
    // The point count is stored as the index of the last active point divided by the capacity.
    // With room for 4 points, 0.25 means index 1, hence two active points.
    if (envelope.mXCount > 0)
        write(envelope.mPointCount, 1.0f / static_cast<float>(envelope.mXCount));
}

// ---- base values ----

bool ParamMappingMgr::FindBaseValue(ParamId id, float& out) const
{
    // When the id is unknown the output is left untouched, so the caller has to look at the
    // result.
    for (const BaseValue& entry : mBaseValues)
        if (entry.first == id)
        {
            out = entry.second;
            return true;
        }
    return false;
}

// The base is the value before offsets. The first call for an id stores the fallback as its base;
// later calls return the stored one and ignore the fallback.
float ParamMappingMgr::GetOrAddBaseValue(ParamId id, float fallback)
{
    float value = 0.0f;
    if (FindBaseValue(id, value))
        return value;
    mBaseValues.emplace_back(id, fallback);
    MarkAudioViewDirty();
    return fallback;
}

// The value is kept as given, even outside 0..1. OnSourceValueChanged depends on this, because
// base plus offsets must give the value again.
void ParamMappingMgr::SetBaseValue(ParamId id, float value)
{
    MarkAudioViewDirty();
    for (BaseValue& entry : mBaseValues)
        if (entry.first == id)
        {
            entry.second = value;
            return;
        }
    mBaseValues.emplace_back(id, value);
}

void ParamMappingMgr::RemoveBaseValue(ParamId id)
{
    const auto it = std::remove_if(mBaseValues.begin(), mBaseValues.end(),
                                   [id](const BaseValue& entry) { return entry.first == id; });
    // The audio view is marked only if an entry was really removed.
    if (it != mBaseValues.end())
    {
        mBaseValues.erase(it, mBaseValues.end());
        MarkAudioViewDirty();
    }
}

// ---- writes and propagation ----

void ParamMappingMgr::SetMapping(ParamId mappingParam, int32_t slot, ParamId target, MappingFamily* family,
                                 std::optional<size_t> position)
{
    // Keeps two copies of a mapping in step: the cached absolute target in the family, used by
    // CollectDestinations, and the parameter's data, used by GetMappedTarget. A mismatch would
    // make forward and reverse lookups disagree.
    mMappingsChanged.store(true);
    MarkAudioViewDirty();
    int32_t stored = static_cast<int32_t>(target);
    // A target in a part is stored relative to that part. For slot 2 an id of slot 2 loses two
    // strides, which GetMappedTarget adds back when it reads for slot 2. An id of slot 1 is
    // refused for slot 2, and ids of slot 0 are stored unchanged.
    if (target != kNoParamId && slot != kAnySlot && slot != 0)
    {
        const uint32_t targetSlot = GetParamSlot(target);
        if (targetSlot >= kControllerSlotCount || (targetSlot != static_cast<uint32_t>(slot) && targetSlot != 0))
        {
            CLOG("parameters", LogLevel::Error, "Can't set mapping: paramid ", static_cast<uint32_t>(target),
                 " doesn't belong to slot ", slot);
            return;
        }
        if (targetSlot != 0)
            stored = static_cast<int32_t>(target - targetSlot * kParamSlotStride);
    }
    // A caller that knows no family gets it from the index of mapping parameters; the search ends
    // with the first slot that has the parameter.
    if (family == nullptr)
        for (uint32_t s = 0; s < kControllerSlotCount && family == nullptr; ++s)
            if (const auto it = mCurrent[s].mMappingIndex.find(mappingParam); it != mCurrent[s].mMappingIndex.end())
            {
                family = &mCurrent[s].mFamilies[it->second.mFamily];
                position = it->second.mPosition;
            }
    if (family != nullptr)
    {
        if (!position)
        {
            const auto it = std::find(family->mMappingParams.begin(), family->mMappingParams.end(), mappingParam);
            if (it != family->mMappingParams.end())
                position = static_cast<size_t>(it - family->mMappingParams.begin());
        }
        // The cache takes the absolute id, not the relative number that goes into the parameter.
        if (position && *position < family->mTargets.size())
            family->mTargets[*position] = target;
    }
    const ParamValue data = MakeMappingValue(stored);
    if (Param(mappingParam) != nullptr)
    {
        OwnWrite scope(mOwnWrites);
        mParams.SetParamValue(kWriteMapping, mappingParam, data);
    }
}

// Looks at the source's first row alone, and in the working slot, as GetDestinationRecord does.
bool ParamMappingMgr::GetTotalValueParam(ParamId source, ParamId& outId)
{
    ParamId mappingParam = kNoParamId;
    DestinationRecord record;
    DestinationLocation location;
    if (!GetDestinationRecord(source, 0, mappingParam, record, location) || record.mTotalValue == kNoParamId)
        return false;
    outId = record.mTotalValue;
    return true;
}

// Shows a target's value on the plain sources in front of it and then sets the target. An id that
// is not listened to is left alone altogether, its sources included.
void ParamMappingMgr::ApplyTargetValue(const DestinationRecordList& records, ParamId target, float base, float total)
{
    if (!IsListened(target))
        return;
    for (const DestinationRecord& record : records)
    {
        if (record.mSource == kNoParamId || record.mAmount != kNoParamId)
            continue;
        Write(kWriteCompanion, record.mSource, base);
        UpdateMappingLabels(record.mSource, target, 0);
        RefreshDisplayNames(record.mSource);
        // One level further up, the source receives the base while its total value parameter
        // receives the value with offsets, so both can be shown.
        for (ParamId upstream : GetSourcesMappedTo(record.mSource))
        {
            Write(kWriteCompanion, upstream, base);
            if (ParamId totalValue = kNoParamId; GetTotalValueParam(upstream, totalValue))
                Write(kWriteCompanion, totalValue, total);
        }
    }
    Write(kWriteEffective, target, total);
}

// Sets the value a target has before its sources act on it. The base is stored unclamped and the
// limited sum is sent out: base 0.75 with an offset of 0.5 is heard as 1, yet returns to 0.75 when
// the offset goes back to 0.
void ParamMappingMgr::ApplyBaseValue(int source, ParamId target, float base)
{
    Operation scope(*this);
    if (target == kNoParamId)
        return;
    mMacroDataChanged = true;
    const DestinationRecordList records = CollectDestinations(target);
    const float effective = std::clamp(base + SumDestinationOffsets(records, target), 0.0f, 1.0f);
    // The base is stored before the writes, so code that runs because of them finds the new one.
    SetBaseValue(target, base);
    ApplyTargetValue(records, target, base, effective);
    WriteDestinationValues(records, target, base, effective);
    // These edit paths write the target even if it is not listened to, which ApplyTargetValue
    // would have skipped. Values that are not floats are left out.
    if (EditPathOf(source).mRewritesMappedTarget)
    {
        const ParamInterface* parameter = Param(target);
        if (parameter != nullptr && parameter->GetValue().IsFloat())
        {
            if (mLink != nullptr && GetParamSlot(target) == 0 && !IsInternalParam(target))
                if (const ParamDescriptor* descriptor = Descriptor(target))
                    MarkPresetEdited(target, 0, descriptor->mSingleId);
            Write(kWriteEffective, target, effective);
        }
    }
    // A part's macro passes its base on to its own targets.
    const MappableInfo* macro = FindSource(target);
    // Plain parameters, proxies with one mapping and everything in slot 0 stop here.
    if (macro == nullptr || macro->mMappingCount <= 1 || GetParamSlot(target) == 0)
        return;
    // The call below comes back into this method, so the depth is counted to end a ring of
    // mappings with an exception and not a stack overflow.
    if (mApplyDepth >= kMaxMappingDepth)
        THROW_CEXCEPTION("[ParamMappingMgr] mapping chain too deep at " + macro->mName);
    OwnWrite depth(mApplyDepth);
    for (uint64_t i = 0; i < macro->mMappingCount && i < kMaxSourceTargets; ++i)
    {
        ParamId next = kNoParamId;
        // The next target keeps its own base; calling again with it makes the offsets be summed
        // anew with the macro's changed value. A target without a stored base starts from its
        // present value.
        if (FindMappingTarget(target, *macro, next, i))
            ApplyBaseValue(kWriteMapping, next, GetOrAddBaseValue(next, Value(next)));
    }
}

void ParamMappingMgr::ApplyBaseValue(int source, ParamId target, const ParamValue& value)
{
    // A value that is not a float is applied as 0.
    Guarded("ApplyBaseValue", [&] { ApplyBaseValue(source, target, value.IsFloat() ? value.GetFloat() : 0.0f); });
}

// The reverse of ApplyBaseValue: the value with offsets is known and the base is worked out from
// it. The id is treated as a target, whose sources are then brought up to date.
void ParamMappingMgr::OnSourceValueChanged(int source, ParamId id, float value)
{
    Operation scope(*this);
    if (id == kNoParamId)
        return;
    mMacroDataChanged = true;
    const DestinationRecordList records = CollectDestinations(id);
    // Value 0.75 with an offset of 0.25 gives base 0.5. Value 0.25 with an offset of 0.5 gives
    // -0.25, which is stored as it is so that the sum still yields 0.25; the plain sources are
    // shown 0 instead.
    const float base = value - SumDestinationOffsets(records, id);
    SetBaseValue(id, base);
    const float clamped = std::clamp(base, 0.0f, 1.0f);
    ApplyTargetValue(records, id, clamped, value);
    WriteDestinationValues(records, id, base, value);
    if (!IsListened(id))
        return;
    for (const DestinationRecord& record : records)
    {
        // A plain source mirrors its target, so it takes the base limited to 0..1. Whether it does
        // depends on the edit path.
        if (record.mAmount == kNoParamId)
        {
            if (record.mSource != kNoParamId && EditPathOf(source).mMirrorsToSource)
                Write(kWriteEffective, record.mSource, clamped);
        }
        else if (GetParamSlot(record.mSource) != 0 && EditPathOf(source).mIsGuiEdit)
        {
            // A discrete target leaves the part's envelope: what the user picked is not reshaped.
            const ParamInterface* target = Param(id);
            if (target != nullptr && target->IsList() && target->GetItemCount() >= 1)
                ResetEnvelope(record.mEnvelope);
            Write(kWriteEffective, id, value);
        }
    }
}

// Puts the first two points at 0 and makes them the active ones, so the curve is flat at 0. The
// checks per axis matter because the two point lists may differ in length.
void ParamMappingMgr::ResetEnvelope(const MappingEnvelope& envelope)
{
    for (uint32_t k = 0; k < 2; ++k)
    {
        if (k < envelope.mXCount)
            Write(kWriteCompanion, envelope.mX[k], 0.0f);
        if (k < envelope.mYCount)
            Write(kWriteCompanion, envelope.mY[k], 0.0f);
    }
    const uint32_t n = std::min(envelope.mXCount, envelope.mYCount);
    if (envelope.mPointCount != kNoParamId && n > 0)
        Write(kWriteCompanion, envelope.mPointCount, 1.0f / static_cast<float>(n));
}

// Single mappings are turned away because ForwardProxyEdit follows those. The macro's value has to
// be written before the loop, since the offsets of its targets are computed from it.
void ParamMappingMgr::SetMacroValue(ParamId macro, float value)
{
    Operation scope(*this);
    const MappableInfo* info = FindSource(macro);
    if (info == nullptr || info->mMappingCount == 1)
        return;
    Write(kWriteCompanion, macro, value);
    for (uint64_t i = 0; i < info->mMappingCount; ++i)
    {
        ParamId target = kNoParamId;
        // The base stays the same and is applied again just to have the offsets summed with the
        // new macro value.
        if (FindMappingTarget(macro, *info, target, i))
            ApplyBaseValue(kWriteMapping, target, GetOrAddBaseValue(target, Value(target)));
    }
}

void ParamMappingMgr::SetMacroValue(ParamId id, const ParamValue& value)
{
    Guarded("SetMacroValue", [&] { SetMacroValue(id, value.IsFloat() ? value.GetFloat() : 0.0f); });
}

void ParamMappingMgr::OnCompanionEdited(int source, ParamId companion)
{
    // Starts from a companion parameter and finds its row: the descriptor names the owning source
    // and the mapping index, and these lead to the target. The target's records are then searched
    // for the one that has this companion.
    Guarded("OnCompanionEdited", [&] {
        const ParamDescriptor* descriptor = Descriptor(companion);
        if (descriptor == nullptr || descriptor->mMappingIndex < 0)
            return;
        const uint32_t slot = GetParamSlot(companion);
        const auto owner = FindSourceByName(descriptor->mMappableParamName, static_cast<int32_t>(slot));
        ParamId target = kNoParamId;
        if (!owner || !GetParamMappingEntry(*owner, target, static_cast<uint64_t>(descriptor->mMappingIndex)))
            return;
        const ParamInterface* targetParam = Param(target);
        const bool twoState = targetParam != nullptr && targetParam->IsList() && targetParam->GetItemCount() == 2;
        for (const DestinationRecord& record : CollectDestinations(target))
        {
            // A record without a range is a plain mapping. The base goes to its source and the
            // remaining records are not visited.
            if (record.mMinimum == kNoParamId || record.mMaximum == kNoParamId)
            {
                ApplyBaseValue(source, record.mSource, GetOrAddBaseValue(target, Value(target)));
                return;
            }
            // A two-state target has no use for a partial range, so the ends are forced to 0 and
            // 1. This must come before they are read below.
            if (twoState)
            {
                Write(kWriteCompanion, record.mMinimum, 0.0f);
                Write(kWriteCompanion, record.mMaximum, 1.0f);
            }
            const float minimum = Value(record.mMinimum);
            // The inverse of the formula in WriteDestinationValues: ends of 0.25 and 0.75 give
            // amount 0.75, and equal ends give the neutral 0.5.
            const float half = (Value(record.mMaximum) - minimum + 1.0f) * 0.5f;
            // The lower end is the base itself, so moving it sets a new base, and the work is
            // done. Moving the upper end changes the amount alone, and the base is applied again
            // after the loop.
            if (companion == record.mMinimum)
            {
                Write(kWriteCompanion, record.mBaseValue, minimum);
                Write(kWriteCompanion, record.mAmount, half);
                ApplyBaseValue(source, target, minimum);
                return;
            }
            if (companion == record.mMaximum)
                Write(kWriteCompanion, record.mAmount, half);
        }
        ApplyBaseValue(source, target, GetOrAddBaseValue(target, Value(target)));
    });
}

// Follows a chain of single mappings to what it really drives. A target that is no source gets the
// value as its base. A target with one mapping is a further proxy and the walk goes on. Otherwise
// the target is a macro, and its own targets are updated as well.
void ParamMappingMgr::ForwardProxyEdit(int source, ParamId id, float value)
{
    Operation scope(*this);
    ParamId proxy = id;
    for (int depth = 0; depth <= kMaxMappingDepth; ++depth)
    {
        const ParamDescriptor* descriptor = Descriptor(proxy);
        if (descriptor == nullptr)
            return;
        const bool isProxy = (descriptor->mMappingRoles.Load() & MappingRole::Mappable) &&
                             descriptor->mMappedSlot == -1 && descriptor->mMappingCount == 1;
        ParamId target = kNoParamId;
        // A proxy without a target swallows the edit: nothing is written and no undo step is
        // recorded.
        if (!GetParamMappingEntry(proxy, target, 0))
            return;
        // A hardware or GUI edit through a proxy is an undo step of what it reaches.
        const bool forcedUndo = EditPathOf(source).mRecordsProxyUndo;
        const MappableInfo* targetInfo = FindSource(target);
        if (targetInfo == nullptr)
        {
            int next = 11;
            if (isProxy && forcedUndo)
                mParams.RecordForcedUndo(source, target, value);
            if (isProxy)
                next = EditPathOf(source).mIsOutsideEdit ? kWriteMapping : 11;
            else
            {
                // When the last stop is no true proxy, it keeps the value as its own base too.
                SetBaseValue(proxy, value);
                next = kWriteCompanion;
            }
            ApplyBaseValue(next, target, value);
            // The links are applied after the target has its new value, and just for a target that
            // ends the chain.
            ApplyInstrumentRules(target);
            return;
        }
        if (targetInfo->mMappingCount == 1)
        {
            if (forcedUndo)
                mParams.RecordForcedUndo(source, target, value);
            proxy = target;
            continue;
        }
        // In this case the undo step names the proxy; the branches above name the target.
        if (forcedUndo)
            mParams.RecordForcedUndo(source, proxy, value);
        SetBaseValue(target, value);
        ApplyBaseValue(kWriteCompanion, target, value);
        // The macro is read back instead of passing the raw input on, because its value may now
        // contain offsets from its own sources. That value is what its targets have to follow.
        SetMacroValue(target, Value(target));
        if (EditPathOf(source).mMarksProxyTarget)
        {
            if (mLink != nullptr && isProxy)
                if (const ParamDescriptor* targetDescriptor = Descriptor(target))
                    MarkPresetEdited(target, GetParamSlot(target), targetDescriptor->mSingleId);
            Write(EditPathOf(source).mIsKeyboard ? kWriteCompanion : kWriteEffective, target, Value(target));
        }
        return;
    }
    THROW_CEXCEPTION("[ParamMappingMgr] mapping chain too deep at " + std::to_string(id));
}

void ParamMappingMgr::ForwardProxyEdit(int source, ParamId id, const ParamValue& value)
{
    Guarded("ForwardProxyEdit", [&] { ForwardProxyEdit(source, id, value.IsFloat() ? value.GetFloat() : 0.0f); });
}

// Sets the parameters that the instrument links to this one. Names are resolved in the working
// slot, so that slot must be the one of the instrument concerned.
void ParamMappingMgr::ApplyInstrumentRules(ParamId id)
{
    const int32_t instrument = Working().mInstrument;
    const uint32_t slot = mWorkingSlot;
    // Only a catalogued instrument has links; list 0 belongs to no instrument.
    if (!HasMappingLists(instrument))
        return;
    for (const MappingLink& link : mInstrumentData[static_cast<size_t>(instrument)].mLinks)
    {
        if (ResolveName(instrument, slot, link.mName) != id)
            continue;
        const auto first = ResolveName(instrument, slot, link.mLinkedParam);
        // A condition of -1 means no condition. Otherwise the linked parameter must already hold
        // exactly that value: with condition 0 and linked value 1, a parameter at 0.5 is left
        // alone.
        if (!first || (link.mLinkedIfValue != -1.0f && link.mLinkedIfValue != Value(*first)))
            continue;
        Write(kWriteMapping, *first, link.mLinkedValue);
        if (link.mLinkedParam2.empty())
            continue;
        const auto second = ResolveName(instrument, slot, link.mLinkedParam2);
        // The second link has its own condition, but it is reached only if the first one was
        // applied.
        if (second && (link.mLinkedIfValue2 == -1.0f || link.mLinkedIfValue2 == Value(*second)))
            Write(kWriteMapping, *second, link.mLinkedValue2);
    }
}

void ParamMappingMgr::OnMacroNameChanged(ParamId id)
{
    // Name, text and macro share one index, found here from the name parameter's id. The new text
    // is cached first, and then labels and display names are rebuilt from the macro upwards.
    Guarded("OnMacroNameChanged", [&] {
        // During a batch update nothing is refreshed, and the cached text also stays as it was.
        if (mBatchUpdate)
            return;
        const uint32_t slot = GetParamSlot(id);
        if (slot >= kControllerSlotCount)
            return;
        SlotMapping& tables = mCurrent[slot];
        const auto it = std::find(tables.mMacroNames.begin(), tables.mMacroNames.end(), id);
        if (it == tables.mMacroNames.end())
            return;
        const size_t j = static_cast<size_t>(it - tables.mMacroNames.begin());
        mMacroDataChanged = true;
        const ParamInterface* parameter = Param(id);
        if (parameter == nullptr || j >= tables.mMacroTexts.size())
            return;
        tables.mMacroTexts[j] = DataText(parameter->GetValue());
        if (j >= tables.mMacros.size())
            return;
        const ParamId macro = tables.mMacros[j];
        UpdateMappingLabels(macro, kNoParamId, -1);
        RefreshDisplayNames(macro);
        // The sources in front of the macro show its name, so they are refreshed as well. Beyond
        // them, just the first source of each gets new labels.
        for (ParamId upstream : GetSourcesMappedTo(macro))
        {
            UpdateMappingLabels(upstream, macro, -1);
            RefreshDisplayNames(upstream);
            const std::vector<ParamId> further = GetSourcesMappedTo(upstream);
            if (!further.empty())
                UpdateMappingLabels(further.front(), upstream, -1);
        }
    });
}

void ParamMappingMgr::UpdateMappingRange(int, int32_t macro, size_t position)
{
    // A negative index stands for the macro being edited; if there is none, nothing happens.
    if (macro < 0)
        macro = GetEditedMacro().value_or(-1);
    if (macro < 0)
        return;
    const auto found = Working().mFamilies.find(MacroFamilyName(static_cast<size_t>(macro)));
    if (found == Working().mFamilies.end() || position >= found->second.mMappingParams.size())
        return;
    MappingFamily& family = found->second;
    // Stored ids are read in the family's destination slot (relative ids in a part's own slot).
    const int32_t slot = family.mDestSlot;
    // Adapts a row after its range was changed, aiming to keep the target's value. A group of
    // switches goes to UpdateSwitchRange, a lone mapping moves the macro, and several mappings
    // bend this row's curve.
    const ParamId target = GetMappedTarget(family.mMappingParams[position], slot);
    if (target == kNoParamId)
        return;
    auto isSwitch = [&](ParamId id) {
        const ParamInterface* parameter = Param(id);
        return parameter != nullptr && parameter->IsList() && parameter->GetItemCount() == 2;
    };
    size_t mapped = 0;
    bool allSwitches = true;
    for (size_t i = 0; i < family.mMappingParams.size() && i < kMaxDestinationRecords; ++i)
    {
        const ParamId other = GetMappedTarget(family.mMappingParams[i], slot);
        if (other == kNoParamId)
            continue;
        // Counts the mapped rows and notes whether one of them is not a switch; both results
        // choose the branch below.
        ++mapped;
        allSwitches = allSwitches && isSwitch(other);
    }
    const ParamId owner = At(family.mSources, position);
    const ParamId minimum = At(family.mMinimums, position);
    const ParamId maximum = At(family.mMaximums, position);
    const ParamId amount = At(family.mAmounts, position);
    if (allSwitches)
    {
        Write(kWriteCompanion, minimum, 0.0f);
        Write(kWriteCompanion, maximum, 1.0f);
        Write(kWriteCompanion, amount, 1.0f);
        UpdateSwitchRange(family, slot, position);
        return;
    }
    const float total = Value(At(family.mTotalValues, position));
    const float lo = Value(minimum);
    const float hi = Value(maximum, 1.0f);
    const float diff = hi - lo;
    Write(kWriteCompanion, amount, (diff + 1.0f) * 0.5f);
    // Where the total lies within the range: total 0.5 between 0.25 and 0.75 gives 0.5. Equal ends
    // give 1, which avoids a division by zero.
    const float t = diff == 0.0f ? 1.0f : (total - lo) / diff;
    const MappingEnvelope& envelope = position < family.mEnvelopes.size() ? family.mEnvelopes[position]
                                                                          : MappingEnvelope();
    const uint32_t n = std::min(envelope.mXCount, envelope.mYCount);
    // With one mapping the macro can be moved freely, as no other target depends on it. The curve
    // is searched for the position whose height is t.
    if (mapped <= 1)
    {
        // The source position at which the curve reaches t.
        float x = -1.0f;
        if (n > 0 && envelope.mPointCount != kNoParamId)
        {
            const float scaled = static_cast<float>(n) * Value(envelope.mPointCount);
            // With room for 4 points and a stored 0.5 the last active index is 2. The cap at n - 1
            // keeps a stored 1 from pointing past the arrays.
            const uint32_t last = scaled > 0.0f ? std::min(static_cast<uint32_t>(scaled), n - 1) : 0;
            for (uint32_t k = 0; k < last && x < 0.0f; ++k)
            {
                const float x0 = Value(envelope.mX[k]);
                const float x1 = Value(envelope.mX[k + 1]);
                const float y0 = Value(envelope.mY[k]);
                const float y1 = Value(envelope.mY[k + 1]);
                // A flat segment would divide by zero, so it counts just when it lies exactly at
                // t, and its start is taken.
                if (y0 == y1)
                {
                    if (y0 == t)
                        x = x0;
                }
                else if (t >= std::min(y0, y1) && t <= std::max(y0, y1))
                    x = x0 + (x1 - x0) * (t - y0) / (y1 - y0);
            }
        }
        // If the curve does not reach t, x is still -1 and the macro stays where it is.
        if (x >= 0.0f)
            Write(kWriteCompanion, owner, x);
    }
    else if (n >= 2 && envelope.mPointCount != kNoParamId)
    {
        // Other targets hang on the macro here, so it must not move. The curve of this row is made
        // to pass through t at the macro's present position instead.
        const float m = Value(owner);
        // At the right end no point needs inserting: the curve is cut to two points and its end is
        // set to t.
        if (m == 1.0f)
        {
            Write(kWriteCompanion, envelope.mPointCount, 1.0f / static_cast<float>(n));
            Write(kWriteCompanion, envelope.mX[1], 1.0f);
            Write(kWriteCompanion, envelope.mY[1], t);
        }
        else
        {
            // Must be read before the insertion, which overwrites point 1.
            const bool flat = Value(envelope.mY[0]) == Value(envelope.mY[1]);
            if (InsertEnvelopePoint(envelope, m, t) && flat)
            {
                Write(kWriteCompanion, envelope.mY[0], t);
                // A flat curve stays flat at the new height up to the macro's position, with the
                // second point no further left than 0.5: a macro at 0.25 places it at 0.5.
                Write(kWriteCompanion, envelope.mX[1], m >= 0.5f ? m : 0.5f);
            }
        }
    }
    // The lower end of the range is the base, and applying it brings target and companions up to
    // date with the new amount and curve.
    ApplyBaseValue(kWriteMapping, target, lo);
}

// Starts with the whole macro travel and cuts it down switch by switch to the parts where the
// curve gives the state the switch has now. If something remains, the macro goes there; if not,
// the curves are changed.
void ParamMappingMgr::UpdateSwitchRange(const MappingFamily& family, int32_t slot, size_t position)
{
    // The source positions at which every switch keeps its current value.
    std::vector<std::pair<float, float>> ranges {{0.0f, 1.0f}};
    auto activePoints = [&](const MappingEnvelope& envelope) -> uint32_t {
        const uint32_t n = std::min(envelope.mXCount, envelope.mYCount);
        if (n == 0 || envelope.mPointCount == kNoParamId)
            return 0;
        const float scaled = static_cast<float>(n) * Value(envelope.mPointCount);
        // Returns the number of points, one more than the last index: with capacity 4 and a stored
        // 0.25 that is 2. Zero means there is no usable curve.
        return (scaled > 0.0f ? std::min(static_cast<uint32_t>(scaled), n - 1) : 0) + 1;
    };
    const size_t count = std::min({family.mMappingParams.size(), family.mEnvelopes.size(), kMaxDestinationRecords});
    for (size_t h = 0; h < count; ++h)
    {
        const ParamId target = GetMappedTarget(family.mMappingParams[h], slot);
        if (target == kNoParamId)
            continue;
        const float state = Value(target);
        const MappingEnvelope& envelope = family.mEnvelopes[h];
        const uint32_t points = activePoints(envelope);
        std::vector<std::pair<float, float>> kept;
        for (uint32_t k = 0; k + 1 < points; ++k)
        {
            // The height at the start of a segment decides for its whole length, so a switch curve
            // is read as steps. The comparison is exact.
            if (Value(envelope.mY[k]) != state)
                continue;
            const float x0 = Value(envelope.mX[k]);
            const float x1 = Value(envelope.mX[k + 1]);
            for (const auto& [lo, hi] : ranges)
                if (std::max(lo, x0) < std::min(hi, x1))
                    kept.emplace_back(std::max(lo, x0), std::min(hi, x1));
        }
        // Once a mapped switch has no fitting segment the list is empty and stays so, as later
        // switches can only narrow it.
        ranges = std::move(kept);
    }
    const ParamId owner = At(family.mSources, position);
    if (!ranges.empty())
    {
        Write(kWriteCompanion, owner, ranges.front().first);
        return;
    }
    // No position suits the whole group. The macro goes to the right end, and the last active
    // point of the rows up to the edited one takes the present state of their switches.
    Write(kWriteCompanion, owner, 1.0f);
    for (size_t h = 0; h <= position && h < count; ++h)
    {
        const ParamId target = GetMappedTarget(family.mMappingParams[h], slot);
        const uint32_t points = activePoints(family.mEnvelopes[h]);
        if (target != kNoParamId && points > 0)
            Write(kWriteCompanion, family.mEnvelopes[h].mY[points - 1], Value(target));
    }
}

// Makes the curve pass through (x, y) by means of point 1. The result is false if there is no room
// or the point already lies on the curve; in both cases nothing has been written.
bool ParamMappingMgr::InsertEnvelopePoint(const MappingEnvelope& envelope, float x, float y)
{
    const uint32_t n = std::min(envelope.mXCount, envelope.mYCount);
    if (n < 2 || envelope.mPointCount == kNoParamId)
        return false;
    const float scaled = static_cast<float>(n) * Value(envelope.mPointCount);
    const uint32_t last = scaled > 0.0f ? std::min(static_cast<uint32_t>(scaled), n - 1) : 0;
    for (uint32_t k = 0; k + 1 <= last; ++k)
    {
        const float x0 = Value(envelope.mX[k]);
        const float x1 = Value(envelope.mX[k + 1]);
        const float y0 = Value(envelope.mY[k]);
        const float y1 = Value(envelope.mY[k + 1]);
        if (x < x0 || x > x1)
            continue;
        // The flat case is tested apart from the sloped one, whose formula divides by the height
        // difference. On a line from (0, 0) to (1, 1), the point (0.5, 0.5) changes nothing.
        if ((y0 == y && y1 == y) || (y1 != y0 && x == x0 + (x1 - x0) * (y - y0) / (y1 - y0)))
            return false;
    }
    // A curve of two points grows to three, so that its end is kept: with capacity 4 the stored
    // count becomes 0.5. If x is exactly the end, or more points are active, point 1 is replaced.
    if (last == 1 && x != Value(envelope.mX[1]))
    {
        if (n < 3)
            return false;
        Write(kWriteCompanion, envelope.mPointCount, 2.0f / static_cast<float>(n));
        // Point 1 has to be copied to place 2 before it is overwritten below.
        Write(kWriteCompanion, envelope.mX[2], Value(envelope.mX[1]));
        Write(kWriteCompanion, envelope.mY[2], Value(envelope.mY[1]));
    }
    Write(kWriteCompanion, envelope.mX[1], x);
    Write(kWriteCompanion, envelope.mY[1], y);
    return true;
}

// Computes a formula in which _CUR_ stands for the current value. An empty formula gives the
// fallback, while a faulty one is logged and gives -1, so callers can tell the two apart as long
// as their fallback is not -1.
float ParamMappingMgr::EvaluateFormula(const std::string& formula, float fallback, float current) const
{
    if (formula.empty())
        return fallback;
    try
    {
        const ArithmeticExpression::OrderedConstants variables {{"_CUR_", static_cast<double>(current)}};
        const double value = ArithmeticExpression::Evaluate(formula, variables);
        // Infinity and not-a-number are thrown into the handler below, so they end like a formula
        // that cannot be read.
        if (!std::isfinite(value))
            throw std::invalid_argument("not a finite number");
        return static_cast<float>(value);
    }
    catch (const std::exception& error)
    {
        CLOG("parameters", LogLevel::Error, "Invalid formula ", formula, " (", error.what(), ")");
        return -1.0f;
    }
}
} // namespace WrapperLib
