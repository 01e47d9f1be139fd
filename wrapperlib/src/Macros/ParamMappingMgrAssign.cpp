// Assignment of macro destinations as undo steps, and the reserved-parameter accessors.
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace WrapperLib
{
namespace
{
// Restores the undo history's recording state when the assignment's own writes are done.
class UndoPause
{
public:
    // A null history, or one already disabled by an outer pause, is remembered as not enabled and
    // left untouched. Pauses can therefore nest: only the outermost one switches recording back
    // on, so an inner one cannot resume it too early.
    explicit UndoPause(JuceVelmoraLib::IUndoSystem* undo)
        : mUndo(undo), mWasEnabled(undo != nullptr && undo->IsEnabled())
    {
        if (mWasEnabled)
            mUndo->SetEnabled(false);
    }
    ~UndoPause()
    {
        if (mWasEnabled)
            mUndo->SetEnabled(true);
    }
    // A copy would enable the history again from its own destructor, while the first pause is
    // still meant to hold.
    UndoPause(const UndoPause&) = delete;
    UndoPause& operator=(const UndoPause&) = delete;

private:
    // Not owned; it may be null, and must otherwise outlive the pause because the destructor calls
    // it.
    JuceVelmoraLib::IUndoSystem* mUndo;
    bool mWasEnabled;
};
} // namespace

// Follows the existing mappings depth first from target and reports whether they lead back to
// source. With A mapped to B, asking whether A drives B gives true, so B must not be mapped to A.
// A target equal to source is true at depth 0, and no target at all is false.
bool ParamMappingMgr::DrivesSource(ParamId target, ParamId source) const
{
    struct Walk
    {
        const ParamMappingMgr& mOwner;
        ParamId mSource;
        bool Reaches(ParamId from, int depth) const
        {
            if (from == mSource)
                return true;
            // Too deep a chain counts as reaching the source. This ends the recursion on a loop
            // that does not contain source, and makes the caller refuse when the answer cannot be
            // settled.
            if (depth >= kMaxMappingDepth)
                return true;
            const MappableInfo* info = mOwner.FindSource(from);
            if (info == nullptr)
                return false;
            for (uint64_t i = 0; i < info->mMappingCount && i < kMaxSourceTargets; ++i)
            {
                ParamId next = kNoParamId;
                // A mapping without a target ends only its own branch; the other mappings of this
                // source are still followed.
                if (mOwner.FindMappingTarget(from, *info, next, i) && Reaches(next, depth + 1))
                    return true;
            }
            return false;
        }
    };
    return target != kNoParamId && Walk {*this, source}.Reaches(target, 0);
}

// Changes the destination of the k-th mapping of source, counted among that source's own mappings;
// kNoParamId as target clears it. The method re-enters itself when it takes the target away from
// other macros, and undo and redo replay through it as well, so its guards must hold for nested
// calls.
void ParamMappingMgr::AssignMacroDestination(ParamId source, ParamId target, int64_t k)
{
    Operation scope(*this);
    const MappableInfo* info = FindSource(source);
    if (info == nullptr || info->mEntry == nullptr)
        return;
    // Minus one means "the only mapping" and is accepted just for a source with at most one. A
    // source with none gets k = 0 here and is then turned away by the range check below.
    if (k == -1 && info->mMappingCount <= 1)
        k = 0;
    if (k < 0 || static_cast<uint64_t>(k) >= info->mMappingCount)
        return;
    ParamId mappingParam = kNoParamId;
    DestinationRecord record;
    DestinationLocation location;
    if (!GetDestinationRecord(source, static_cast<uint64_t>(k), mappingParam, record, location))
        return;
    // Checked before anything is written, so a refused assignment leaves mappings, undo history
    // and the changed flag as they were.
    if (target != kNoParamId && DrivesSource(target, source))
    {
        CLOG("macro", LogLevel::Warning, "Cannot assign a destination that drives its own source.");
        return;
    }
    mMacroDataChanged = true;
    // The slot is chosen in order: the entry's own unless that is kCurrentSlot, then the source's
    // mapped slot if it is not negative, then the working slot.
    const int32_t destSlot = info->mEntry->mDestSlot != kCurrentSlot ? info->mEntry->mDestSlot
                             : info->mMappedSlot >= 0                ? info->mMappedSlot
                                                                     : static_cast<int32_t>(mWorkingSlot);
    // Has to be read before SetMapping replaces it: the undo step, its text and the release of the
    // old target all depend on it.
    const ParamId previous = GetMappedTarget(mappingParam, destSlot);

    JuceVelmoraLib::IUndoSystem* undo = mUndo;
    // While the history is performing, this call is itself the replay of a step and must not
    // record another. Assigning the same target again adds no step either.
    if (undo != nullptr && undo->IsEnabled() && !undo->IsPerforming() && target != previous)
    {
        // The step holds a plain this pointer and may still sit in the history after the manager
        // is gone. The weak pointer lets it notice that and return without touching the manager.
        std::weak_ptr<int> alive = mAlive;
        const ParamDescriptor* descriptor = Descriptor(source);
        const std::string text = (descriptor != nullptr ? descriptor->mDisplayName : std::string()) + " : " +
                                 BuildDisplayName(previous, true) + " --> " + BuildDisplayName(target, true);
        // Undo and redo share this lambda and differ only in the target passed. Going through the
        // full assignment brings companions and labels along with the mapping. The captured k is
        // already normalised, so a request with -1 replays as 0.
        auto step = [this, alive, source, k](ParamId to) {
            if (alive.expired())
                return true;
            AssignMacroDestination(source, to, k);
            SetAssignSource(source);
            return true;
        };
        // A step of its own, whatever changed just before.
        undo->AnnounceTransactionName(text);
        undo->AddLambdaChange([step, target] { return step(target); }, [step, previous] { return step(previous); },
                              text);
    }
    // Placed after the step is recorded and kept until the method returns. The writes below, and
    // the nested assignments that clear other macros, find the history disabled and add no steps
    // of their own.
    UndoPause pause(undo);

    SetMapping(mappingParam, destSlot, target, location.mFamily, location.mPosition);

    if (previous != kNoParamId)
    {
        // The old target's value is taken before its companions are reset, and then handed on as
        // the value it goes on with.
        const float value = Value(previous);
        if (MappingCount(source) <= 1)
        {
            // A source with a single mapping has its old target set to its base value; one with
            // several goes through the companion reset and a source value change instead.
            const float base = GetOrAddBaseValue(previous, value);
            ForwardProxyEdit(kWriteMapping, previous, base);
        }
        else
        {
            ResetDestinationCompanions(record);
            OnSourceValueChanged(kWriteMapping, previous, value);
        }
    }

    if (target != kNoParamId)
    {
        ListenToTarget(target);
        if (info->mMappingCount <= 1)
        {
            const float base = GetOrAddBaseValue(target, Value(target));
            ForwardProxyEdit(kWriteMapping, target, base);
        }
        else
        {
            // For sources with several mappings, a target belongs to one macro mapping at a time.
            // Every slot and macro is searched, and each other mapping to this target is cleared
            // before the new one gets its companion values.
            const size_t macros = EditedMacroCount();
            for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
                for (size_t macro = 0; macro < macros; ++macro)
                {
                    MappingFamily& family = mCurrent[slot].mFamilies[MacroFamilyName(static_cast<size_t>(macro))];
                    for (size_t i = 0; i < family.mMappingParams.size(); ++i)
                    {
                        // The mapping just made also has this target; without the skip it would be
                        // cleared again at once.
                        if (&family == location.mFamily && i == location.mPosition)
                            continue;
                        if (GetMappedTarget(family.mMappingParams[i], family.mDestSlot) != target)
                            continue;
                        // Unassigned in full: its companions and labels follow.
                        const ParamId other = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
                        // Turns the index in the family into the k that AssignMacroDestination
                        // expects, by counting earlier entries of the same source. With sources A,
                        // B, A and i = 2, one earlier A gives position 1.
                        int64_t position = 0;
                        for (size_t j = 0; j < i; ++j)
                            position += family.mSources[j] == other ? 1 : 0;
                        if (other != kNoParamId && FindSource(other) != nullptr)
                            AssignMacroDestination(other, kNoParamId, position);
                        // A destination outside the working slot's tables is only unmapped.
                        if (GetMappedTarget(family.mMappingParams[i], family.mDestSlot) == target)
                            SetMapping(family.mMappingParams[i], kAnySlot, kNoParamId, &family, i);
                    }
                }
            // Reading the value before the reset lets the total start from where the target stands
            // now. A target at 0.3 gets total 0.3, amount 1, base 0 and the full range 0 to 1. The
            // reset comes first so that these writes are the ones that remain.
            const float value = Value(target);
            ResetDestinationCompanions(record);
            Write(kWriteCompanion, record.mTotalValue, value);
            Write(kWriteCompanion, record.mAmount, 1.0f);
            Write(kWriteCompanion, record.mBaseValue, 0.0f);
            Write(kWriteCompanion, record.mMinimum, 0.0f);
            Write(kWriteCompanion, record.mMaximum, 1.0f);
            SetBaseValue(target, 0.0f);
            UpdateMappingRange(kWriteMapping, info->mEntry->mIndex, location.mPosition);
        }
    }
    UpdateMappingLabels(source, target, k);
    RefreshDisplayNames(source);
    for (const CollectedMapping& mapping : CollectMappings())
        if (mapping.mTarget == source)
        {
            UpdateMappingLabels(mapping.mSource, source, k);
            break;
        }
    if (mPanel != nullptr)
        mPanel->Refresh();
}

// Chooses the parameter whose destination the next assignment edits, and publishes its current
// target. This applies only to a source with exactly one mapping; any other clears the choice. It
// can change mappings too, as the last case below assigns a free parameter.
ParamId ParamMappingMgr::SetAssignSource(ParamId source)
{
    const MappableInfo* info = FindSource(source);
    const ParamDescriptor* descriptor = Descriptor(source);
    if (info != nullptr && descriptor != nullptr && info->mMappingCount == 1)
    {
        ParamId target = kNoParamId;
        // A source that is assignable itself is used directly. Otherwise the parameter it already
        // maps to stands in, and failing that a free assignable one is found and made its
        // destination.
        if (descriptor->mMappingRoles.Load() & MappingRole::MapAssignable)
            mAssignSource = source;
        else if (GetParamMappingEntry(source, target, 0))
            mAssignSource = target;
        else if (const auto free = FindFreeAssignableSource(source))
        {
            mAssignSource = *free;
            AssignMacroDestination(source, *free, 0);
        }
    }
    else
    {
        mAssignSource = kNoParamId;
    }
    if (const auto id = Reserved(kCurrentMapAssignTarget))
    {
        ParamId target = kNoParamId;
        // Minus one is written when there is no assign source or it has no target yet, so a stale
        // target does not stay published.
        const bool mapped = mAssignSource != kNoParamId && (info == nullptr || info->mMappingCount <= 1) &&
                            GetParamMappingEntry(mAssignSource, target, 0);
        Write(kWriteMapping, *id, mapped ? IdToFloat(target) : -1.0f);
    }
    return mAssignSource;
}

// Looks in the slot of source for another parameter that is both mappable and assignable, belongs
// to the current slot and has no target at its first mapping. If 12 and 7 both qualify, 7 is
// returned.
std::optional<ParamId> ParamMappingMgr::FindFreeAssignableSource(ParamId source) const
{
    const uint32_t slot = GetParamSlot(source);
    if (slot >= kControllerSlotCount)
        return std::nullopt;
    // Lowest id first, so the choice does not depend on the table's order.
    std::set<ParamId> candidates;
    for (const auto& [id, info] : mCurrent[slot].mSources)
    {
        const ParamDescriptor* descriptor = Descriptor(id);
        ParamId target = kNoParamId;
        if (id != source && descriptor != nullptr && (descriptor->mMappingRoles.Load() & MappingRole::Mappable) &&
            (descriptor->mMappingRoles.Load() & MappingRole::MapAssignable) &&
            descriptor->mMappedSlot == static_cast<int32_t>(mCurrentSlot) && !GetParamMappingEntry(id, target, 0))
            candidates.insert(id);
    }
    if (candidates.empty())
        return std::nullopt;
    return *candidates.begin();
}

void ParamMappingMgr::AssignTargetToEditedMacro(ParamId target)
{
    Operation scope(*this);
    if (target == kNoParamId || mCurrentSlot >= kControllerSlotCount)
        return;
    const auto macro = GetEditedMacro();
    if (!macro)
        return;
    const MappingFamily* family = FindMacroFamily(mCurrent[mCurrentSlot], static_cast<size_t>(*macro));
    if (family == nullptr)
        return;
    // Parameters of slot 0 can only go on macros of slot 0; any other slot's macro refuses them.
    if (mCurrentSlot != 0 && GetParamSlot(target) == 0)
    {
        CLOG("macro", LogLevel::Warning, "Cannot assign main parameter on a macro of a part.");
        return;
    }
    // A target already on this macro is only selected, so it does not take up a second mapping.
    for (ParamId mapping : family->mMappingParams)
        if (GetMappedTarget(mapping, kAnySlot) == target)
        {
            SetCurrentMapAssignTarget(target);
            if (mPanel != nullptr)
                mPanel->Refresh();
            return;
        }
    // Searches back from the end for the position after the last used mapping. With targets X,
    // none, Y, none the result is 3: the gap at 1 is not filled. If the last mapping is in use,
    // free equals the size and nothing is assigned.
    size_t free = family->mMappingParams.size();
    while (free > 0 && GetMappedTarget(family->mMappingParams[free - 1], kAnySlot) == kNoParamId)
        --free;
    if (free >= family->mMappingParams.size() || family->mSources.empty())
        return;
    const ParamId owner = family->mSources.front();
    mAssignSource = owner;
    // The position among the macro's own mappings.
    uint64_t k = 0;
    for (size_t j = 0; j < free; ++j)
        if (family->mSources[j] == owner)
            ++k;
    AssignMacroDestination(owner, target, static_cast<int64_t>(k));
    SetCurrentMapAssignTarget(target);
    // With a panel present the assignment also ends the mode: the target selected just above is
    // cleared again and listeners are told that none is pending.
    if (mPanel != nullptr)
    {
        mPanel->UntoggleAddDestination();
        SetMappingMode(false);
        SetCurrentMapAssignTarget(kNoParamId);
        NotifyMacroAssignmentChanged(kNoParamId, false);
        mPanel->UpdateMacroKnobsEnabled();
    }
}

// Source names are resolved in slot 0, destination names in the slot the source maps to. An
// unknown source returns false with no mapping changed, while an unknown destination clears the
// mapping and also returns false. True means the destination name was found, not that the
// assignment was accepted.
bool ParamMappingMgr::AssignDestinationByName(const std::string& sourceName, const std::string& destinationName,
                                              int64_t k, int indirection)
{
    Operation scope(*this);
    SetMappingMode(false);
    const auto source = ResolveName(SlotInstrument(0), 0, sourceName);
    const MappableInfo* info = source ? FindSource(*source) : nullptr;
    if (info == nullptr)
        return false;
    int32_t destSlot = info->mMappedSlot < 0 ? static_cast<int32_t>(mWorkingSlot) : info->mMappedSlot;
    // A concrete slot in the entry overrides the source's own; kCurrentSlot and kAnySlot name no
    // particular instrument, so they cannot be used for the name lookup.
    if (info->mEntry != nullptr && info->mEntry->mDestSlot != kCurrentSlot && info->mEntry->mDestSlot != kAnySlot)
        destSlot = info->mEntry->mDestSlot;
    ParamId target = kNoParamId;
    bool answer = false;
    if (const auto found = ResolveName(SlotInstrument(static_cast<uint32_t>(destSlot)), static_cast<uint32_t>(destSlot),
                                       destinationName))
    {
        answer = true;
        target = *found;
        // Each round replaces a target that is itself a source by what it maps to. With
        // indirection 1 and P mapped to Q, naming P assigns Q. A source without a mapping on the
        // way ends in kNoParamId, which clears the destination.
        for (int n = indirection; n > 0 && target != kNoParamId && IsSourceParam(target); --n)
        {
            ParamId next = kNoParamId;
            target = GetParamMapping(target, next) ? next : kNoParamId;
        }
    }
    if (const auto changed = ReservedInternal(kHardwareMappingChanged))
        Write(kWriteRepair, *changed, 1.0f);
    AssignMacroDestination(*source, target, k);
    MarkPresetEdited(kNoParamId, 0, -1);
    return answer;
}

// Follows the mappings from id until a macro of the parameter's slot is met and returns its
// position counted from 1, so the second entry of mMacros gives 2. The depth limit ends the walk
// if the mappings form a loop.
std::optional<size_t> ParamMappingMgr::GetMacroPosition(ParamId id) const
{
    for (int depth = 0; depth <= kMaxMappingDepth && id != kNoParamId; ++depth)
    {
        const uint32_t slot = GetParamSlot(id);
        if (slot >= kControllerSlotCount)
            return std::nullopt;
        const auto& macros = mCurrent[slot].mMacros;
        if (const auto it = std::find(macros.begin(), macros.end(), id); it != macros.end())
            return static_cast<size_t>(it - macros.begin()) + 1;
        ParamId next = kNoParamId;
        if (!GetParamMapping(id, next))
            return std::nullopt;
        id = next;
    }
    return std::nullopt;
}

bool ParamMappingMgr::MapsToEndTarget(ParamId source) const
{
    if (!IsSourceParam(source))
        return false;
    ParamId target = kNoParamId;
    // A source without a target counts as ending there only while slot 0 is current.
    if (!GetParamMappingEntry(source, target, 0))
        return mCurrentSlot == 0;
    return !IsSourceParam(target);
}

ParamId ParamMappingMgr::StartAssignMode(const std::string& sourceName)
{
    Operation scope(*this);
    const auto source = ResolveName(SlotInstrument(0), 0, sourceName);
    if (!source)
        return kNoParamId;
    SetMappingMode(true);
    // This may create a mapping for the source, so the checks below must come after it to see the
    // final state.
    ParamId chosen = SetAssignSource(*source);
    ParamId target = kNoParamId;
    // With several mappings there is no single destination to edit, so nothing is preselected.
    if (HasMultipleMappings(*source))
    {
        mAssignSource = kNoParamId;
        chosen = kNoParamId;
    }
    else if (MapsToEndTarget(*source) && GetParamMappingEntry(*source, target, 0))
    {
        // The source itself is edited here rather than a parameter in between, and its present
        // target is shown as the selection.
        mAssignSource = *source;
        chosen = target;
        SetCurrentMapAssignTarget(target);
    }
    if (chosen != kNoParamId)
        if (const auto selected = ReservedInternal(kMidiAssignTarget))
            Write(kWriteMapping, *selected, IdToFloat(chosen));
    return kNoParamId;
}

std::vector<ParamMappingMgr::DestinationChoice> ParamMappingMgr::GetDestinationChoices(const std::string& sourceName,
                                                                                       bool showPrefix) const
{
    std::vector<DestinationChoice> choices;
    if (mWorkingSlot >= kControllerSlotCount)
        return choices;
    const auto source = ResolveName(SlotInstrument(0), 0, sourceName);
    const MappableInfo* info = source ? FindSource(*source) : nullptr;
    if (info == nullptr || info->mEntry == nullptr)
        return choices;
    const MappingEntry& entry = *info->mEntry;
    const uint32_t page = GetCurrentMappingPage(entry.mKind);
    if (page >= entry.mPages.size())
        return choices;
    // A copy, because the family's custom targets are appended for this list only and must not end
    // up in the entry's page.
    std::vector<MappingDestination> candidates = entry.mPages[page];
    if (const auto it = Working().mFamilies.find(entry.mName); it != Working().mFamilies.end())
        for (const std::string& name : it->second.mCustomTargets)
        {
            MappingDestination custom;
            custom.mName = name;
            candidates.push_back(std::move(custom));
        }
    // The same slot rule as in AssignDestinationByName, so a name offered here resolves in the
    // same instrument when it is chosen.
    int32_t destSlot = info->mMappedSlot < 0 ? static_cast<int32_t>(mWorkingSlot) : info->mMappedSlot;
    if (entry.mDestSlot != kCurrentSlot && entry.mDestSlot != kAnySlot)
        destSlot = entry.mDestSlot;
    if (destSlot < 0 || destSlot >= static_cast<int32_t>(kControllerSlotCount))
        return choices;
    const uint32_t slot = static_cast<uint32_t>(destSlot);
    for (const MappingDestination& candidate : candidates)
    {
        if (!candidate.mSelectable || candidate.mName == "-")
            continue;
        const auto target = ResolveName(SlotInstrument(slot), slot, candidate.mName);
        if (!target)
            continue;
        const std::string text = (showPrefix ? entry.mPrefixSlot[slot] : std::string()) +
                                 BuildDisplayName(*target, showPrefix);
        if (text.empty())
            continue;
        const MappableInfo* targetInfo = FindSource(*target);
        // Targets that are macros, or lead to one through their mappings, are not offered.
        if (targetInfo != nullptr && GetMacroPosition(*target))
            continue;
        const ParamDescriptor* descriptor = Descriptor(*target);
        // Only targets that are sources themselves are grouped by their mapped slot; plain
        // parameters fall into group 0.
        const int32_t group = targetInfo != nullptr && descriptor != nullptr ? descriptor->mMappedSlot : 0;
        choices.push_back({group, candidate.mName, text});
    }
    return choices;
}

// ---- reserved parameters ----

void ParamMappingMgr::SetMappingMode(bool on)
{
    // Here and in the setters below, a reserved parameter that does not exist is passed over
    // without an error.
    if (const auto id = Reserved(kMapAssignModeOn))
        Write(kWriteMapping, *id, on ? 1.0f : 0.0f);
    if (mPanel != nullptr)
        mPanel->RepaintAddDestination();
}

void ParamMappingMgr::SetSplitPointMode(bool on)
{
    if (const auto id = Reserved(kSplitPointMode))
        Write(kWriteMapping, *id, on ? 1.0f : 0.0f);
}

void ParamMappingMgr::SetCurrentMapAssignTarget(ParamId id)
{
    if (const auto reserved = Reserved(kCurrentMapAssignTarget))
        Write(kWriteMapping, *reserved, IdToFloat(id));
}

void ParamMappingMgr::NotifyMacroAssignmentChanged(ParamId id, bool flag)
{
    if (const auto reserved = Reserved(kMacroAssignedParamIdChanged))
    {
        // Receivers must read the same layout: two 32-bit integers, the id first and then the flag
        // as 0 or 1.
        const int32_t data[2] = {static_cast<int32_t>(id), flag ? 1 : 0};
        WriteData(kWriteMapping, *reserved, data, sizeof data);
    }
}

// Converts the parameter's 0 to 1 value into an index from 0. No result means that the parameter
// is missing; one without items, or with a value that is not a float, gives 0.
std::optional<int32_t> ParamMappingMgr::GetEditedMacro() const
{
    const auto id = Reserved(kMacroEdited);
    const ParamInterface* parameter = id ? Param(*id) : nullptr;
    if (parameter == nullptr)
        return std::nullopt;
    const int n = static_cast<int>(parameter->GetItemCount());
    if (n < 1)
        return 0;
    const float v = parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : 0.0f;
    const float scaled = static_cast<float>(n) * v;
    // Written as a negation so that a NaN also ends in 0 instead of reaching the integer cast.
    if (!(scaled > 0.0f))
        return 0;
    // With 8 items, 0.5 gives 4, while 1.0 gives 8 and is held to 7.
    return std::min(static_cast<int32_t>(scaled), n - 1);
}

void ParamMappingMgr::SetEditedMacro(int32_t macro)
{
    const auto id = Reserved(kMacroEdited);
    const ParamInterface* parameter = id ? Param(*id) : nullptr;
    if (parameter == nullptr)
        return;
    const int m = static_cast<int>(parameter->GetItemCount()) - 1;
    // Dividing by the item count less one places the last macro at 1.0, and GetEditedMacro reads
    // the same index back: with 8 items, macro 3 is stored as 3/7, and 8 times that is about 3.43,
    // which truncates to 3. A single item would divide by zero, hence the fixed 0.
    Write(kWriteRepair, *id, m <= 0 ? 0.0f : static_cast<float>(macro) / static_cast<float>(m));
}
} // namespace WrapperLib
