/*
 * Stores which parameter each controller, RPN or NRPN slot drives, and answers lookups in both
 * directions. Slots live in maps keyed by number and channel, while mParamAssignments is the
 * reverse index from parameter to slots; an edit that changes a slot's parameter has to update
 * both. Assigning first empties the target slot, then clears other slots of the same parameter
 * unless they are shared, and only then records the new pair. Ranges are held as 7-bit or 14-bit
 * integers and handed out as floats from 0 to 1. Free functions at the end map controller model
 * names to table indexes.
 */
#include "jucevelmoralib/src/Midi/MidiAssignmentConfig.h"

#include "basictools/CLog.h"

#include <cmath>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
// Steps that turn a stored 7-bit or 14-bit bound back into a float, the reverse of BoundToByte and
// BoundToWord.
constexpr float kByteStep = 1.0f / 127.0f;
constexpr float kWordStep = 1.0f / 16383.0f;

float Clamp01(float value, float fallback)
{
    // NaN fails both comparisons below and would pass through to the rounding, so it is replaced
    // first. Infinities need no such step, as the comparisons bring them to 0 or 1.
    if (std::isnan(value))
        value = fallback;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

// The position of a name is the index GetMidiControllerModelIndex returns, so reordering changes
// those results, and entry 0 is its answer for unknown names. A list shorter than the count would
// leave null pointers that the lookup compares against.
const std::array<const char*, kMidiControllerModelCount> kMidiControllerModels = {
    "Generic MIDI Controller",
    "Generic 9 Knobs",
    "Generic 9 Knobs + 9 Faders",
    "Marlix",
    "Marlix mkII",
    "Marlix mk3",
    "Marlix Essential mk3",
    "Pellix",
    "Pellix mkII",
    "Pelmo 3",
    "Quenda",
    "Quenda mkII",
    "Quenda 3",
    "Quillet",
    "Quillet mkII",
    "Pellix Mini",
};

// Searched in this order as substrings; the position is the layout number, and 0 is also the
// fallback.
const std::array<const char*, 3> kMidiConfigLayouts = {"Generic", "Quenda 3", "Marlix"};

// Shortens a UTF-8 name to at most kMidiConfigNameMax bytes without splitting a character. If the
// limit were 4, "abc" followed by a two-byte character would have a continuation byte at index 4,
// so the cut moves back to 3 and "abc" remains.
std::string CutMidiConfigName(std::string_view name)
{
    if (name.size() <= kMidiConfigNameMax)
        return std::string(name);
    size_t end = kMidiConfigNameMax;
    // Step back over continuation bytes to the start of the sequence the cut falls in, then keep that sequence
    // only when it fits whole.
    size_t start = end;
    // Index kMidiConfigNameMax is readable because the name is longer than that here. When that
    // byte starts a character, the loop does not run and the full limit is kept.
    while (start > 0 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80)
        --start;
    if (start < end)
        end = start;
    return std::string(name.substr(0, end));
}

uint8_t BoundToByte(float value, float fallback)
{
    // lround rounds halves away from zero: 0.5 gives 63.5 and is stored as 64, which reads back as
    // about 0.504.
    return static_cast<uint8_t>(std::lround(Clamp01(value, fallback) * 127.0f));
}

uint16_t BoundToWord(float value, float fallback)
{
    // Same rounding on 14 bits: 0.5 gives 8191.5 and is stored as 8192.
    return static_cast<uint16_t>(std::lround(Clamp01(value, fallback) * 16383.0f));
}

void MidiAssignmentConfig::SetName(std::string_view name, bool factory)
{
    mName = CutMidiConfigName(name);
    mFactory = factory;
}

const MidiCCAssignment* MidiAssignmentConfig::FindCC(int32_t cc, int32_t channel) const
{
    // An out-of-range number or channel could produce the key of a different slot, so it is
    // refused before the key is built.
    if (!IsValidSlot(cc, channel))
        return nullptr;
    const auto found = mCCAssignments.find(SlotKey(cc, channel));
    return found == mCCAssignments.end() ? nullptr : &found->second;
}

MidiCCAssignment* MidiAssignmentConfig::FindCC(int32_t cc, int32_t channel)
{
    // Reuses the const lookup; removing the const is legal because this overload runs on a
    // non-const object.
    return const_cast<MidiCCAssignment*>(static_cast<const MidiAssignmentConfig*>(this)->FindCC(cc, channel));
}

bool MidiAssignmentConfig::IsAssigned(int32_t cc, int32_t channel) const
{
    // Tests that the slot exists. An editable or non-exclusive slot emptied by Unassign still
    // counts, with parameter -1.
    return FindCC(cc, channel) != nullptr;
}

int32_t MidiAssignmentConfig::GetAssignedParamId(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    // -1 stands both for no slot and for a slot kept without a parameter.
    return slot != nullptr ? slot->mParamId : -1;
}

float MidiAssignmentConfig::GetMin(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    return slot != nullptr ? static_cast<float>(slot->mMin) * kByteStep : 0.0f;
}

float MidiAssignmentConfig::GetMax(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    return slot != nullptr ? static_cast<float>(slot->mMax) * kByteStep : 1.0f;
}

void MidiAssignmentConfig::SetMinMax(int32_t cc, int32_t channel, float min, float max)
{
    // Does nothing without a slot. The bounds are limited separately and not ordered, so a minimum
    // above the maximum is stored as given.
    if (MidiCCAssignment* slot = FindCC(cc, channel))
    {
        slot->mMin = BoundToByte(min, 0.0f);
        slot->mMax = BoundToByte(max, 1.0f);
    }
}

bool MidiAssignmentConfig::IsRelative(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    // Only the exact value 1 means relative; other stored bytes read as absolute.
    return slot != nullptr && slot->mRelative == 1;
}

void MidiAssignmentConfig::SetRelative(int32_t cc, int32_t channel, int32_t value)
{
    // Only the low byte is kept, so 257 is stored as 1 and 256 as 0.
    if (MidiCCAssignment* slot = FindCC(cc, channel))
        slot->mRelative = static_cast<uint8_t>(value & 0xFF);
}

int32_t MidiAssignmentConfig::GetTakeOverMode(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    return slot != nullptr ? slot->mTakeOverMode : 0;
}

void MidiAssignmentConfig::SetTakeOverMode(int32_t cc, int32_t channel, int32_t code)
{
    if (MidiCCAssignment* slot = FindCC(cc, channel))
        slot->mTakeOverMode = code;
}

bool MidiAssignmentConfig::IsEditable(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    return slot != nullptr && slot->mEditable;
}

bool MidiAssignmentConfig::SetEditable(int32_t cc, int32_t channel, bool editable)
{
    // The flag belongs to an existing slot; none is created for it, and false tells the caller so.
    MidiCCAssignment* slot = FindCC(cc, channel);
    if (slot == nullptr)
        return false;
    slot->mEditable = editable;
    return true;
}

bool MidiAssignmentConfig::IsNonExclusive(int32_t cc, int32_t channel) const
{
    const MidiCCAssignment* slot = FindCC(cc, channel);
    return slot != nullptr && slot->mNonExclusive;
}

void MidiAssignmentConfig::SetNonExclusive(int32_t cc, int32_t channel, bool nonExclusive)
{
    if (MidiCCAssignment* slot = FindCC(cc, channel))
        slot->mNonExclusive = nonExclusive;
}

MidiAssignment MidiAssignmentConfig::GetAssignment(int32_t cc, int32_t channel) const
{
    MidiAssignment answer;
    // Without a slot the parameter stays 0, not -1 as in GetAssignedParamId, so callers must look
    // at mFound. A slot that was emptied but kept reports found with parameter -1.
    answer.mParamId = 0;
    const MidiCCAssignment* slot = FindCC(cc, channel);
    if (slot == nullptr)
        return answer;
    answer.mParamId = slot->mParamId;
    answer.mFound = true;
    answer.mMin = static_cast<float>(slot->mMin) * kByteStep;
    answer.mMax = static_cast<float>(slot->mMax) * kByteStep;
    answer.mTakeOverMode = slot->mTakeOverMode;
    answer.mRelative = slot->mRelative == 1;
    answer.mIgnore = slot->mIgnore;
    answer.mOnlyIfChanged = slot->mOnlyIfChanged;
    return answer;
}

// Removes one slot from the reverse index and leaves the slot itself alone. Kind 0 is a
// controller, 1 an RPN and 2 an NRPN; the kind has to match because the same number and channel
// can exist in each. No match means no change.
void MidiAssignmentConfig::RemoveParamEntry(int32_t paramId, int32_t kind, int32_t number, int32_t channel)
{
    const int32_t stride = kind == 0 ? kNbControllersPerChannel : kNbRpnNumbers;
    // Computed in 64 bits so that a large channel times the stride cannot overflow.
    const int64_t key = static_cast<int64_t>(number) + static_cast<int64_t>(channel) * stride;
    auto [first, last] = mParamAssignments.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiParamAssignment& entry = it->second;
        if (entry.mKind == kind &&
            static_cast<int64_t>(entry.mNumber) + static_cast<int64_t>(entry.mChannel) * stride == key)
        {
            // Erasing ends the walk, since the iterator is no longer valid afterwards.
            mParamAssignments.erase(it);
            return;
        }
    }
}

bool MidiAssignmentConfig::Assign(int32_t cc, int32_t channel, int32_t paramId, bool ignore, bool onlyIfChanged,
                                  bool editableOnly)
{
    if (!IsValidSlot(cc, channel))
        return false;
    // A plain slot is erased here and created again below with default flags. An editable or
    // non-exclusive one survives, so its flags and take-over mode carry over, and the conflict
    // check can still see that it is shared.
    Unassign(cc, channel);
    // Runs before the new index entry is added; afterwards it would find that entry and clear the
    // slot being assigned.
    RemoveConflictingAssignments(paramId, {cc, channel, 0}, editableOnly);
    mParamAssignments.emplace(paramId, MidiParamAssignment {cc, channel, 0});
    MidiCCAssignment& slot = mCCAssignments[SlotKey(cc, channel)];
    slot.mParamId = paramId;
    slot.mRelative = 0;
    // A new assignment starts absolute and over the full range, even when the slot had been
    // narrowed before.
    slot.mMin = 0;
    slot.mMax = 127;
    slot.mOnlyIfChanged = onlyIfChanged;
    slot.mIgnore = ignore;
    return true;
}

void MidiAssignmentConfig::Unassign(int32_t cc, int32_t channel)
{
    if (!IsValidSlot(cc, channel))
        return;
    const auto found = mCCAssignments.find(SlotKey(cc, channel));
    // An ignored slot is left as it is, together with its index entry;
    // RemoveConflictingAssignments handles that case itself.
    if (found == mCCAssignments.end() || found->second.mIgnore)
        return;
    // Copied first because erasing the slot destroys it, and the index is searched by the old
    // parameter.
    const int32_t previous = found->second.mParamId;
    // Slots with either flag stay in the map with parameter -1 so that their settings survive;
    // others are removed.
    if (found->second.mEditable || found->second.mNonExclusive)
        found->second.mParamId = -1;
    else
        mCCAssignments.erase(found);
    RemoveParamEntry(previous, 0, cc, channel);
}

bool MidiAssignmentConfig::AssignRPN(int32_t number, int32_t channel, int32_t paramId, bool sendByAction, bool isNRPN)
{
    if (!IsValidRpnSlot(number, channel))
        return false;
    // Same order as for controllers: empty the slot, clear conflicts, then add the index entry.
    UnassignRPN(number, channel, isNRPN);
    const int32_t kind = isNRPN ? 2 : 1;
    RemoveConflictingAssignments(paramId, {number, channel, kind});
    mParamAssignments.emplace(paramId, MidiParamAssignment {number, channel, kind});
    MidiRPNAssignment& slot = RpnMap(isNRPN)[RpnKey(number, channel)];
    slot.mParamId = paramId;
    slot.mSendByAction = sendByAction;
    return true;
}

void MidiAssignmentConfig::UnassignRPN(int32_t number, int32_t channel, bool isNRPN)
{
    if (!IsValidRpnSlot(number, channel))
        return;
    auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    if (found == map.end())
        return;
    // Read before a possible erase, as the index entry is found through it.
    const int32_t previous = found->second.mParamId;
    if (found->second.mEditable || found->second.mNonExclusive)
        found->second.mParamId = -1;
    else
        map.erase(found);
    RemoveParamEntry(previous, isNRPN ? 2 : 1, number, channel);
}

// Enforces that an exclusive parameter has one slot. If parameter 20 is on controller 7
// (exclusive) and controller 11 (non-exclusive), assigning it to an exclusive controller 74 clears
// 7 and leaves 11 and 74. With editableOnly, slots not marked editable keep the parameter too.
void MidiAssignmentConfig::RemoveConflictingAssignments(int32_t paramId, const MidiParamAssignment& newSlot,
                                                        bool editableOnly)
{
    bool shared = false;
    if (newSlot.mKind == 0)
        shared = IsNonExclusive(newSlot.mNumber, newSlot.mChannel);
    else
        shared = IsRPNNonExclusive(newSlot.mNumber, newSlot.mChannel, newSlot.mKind == 2);
    // A shared target slot displaces nothing, so the other slots of the parameter remain.
    if (shared)
        return;
    // The entries to clear are taken first: clearing edits the index.
    std::vector<MidiParamAssignment> clear;
    auto [first, last] = mParamAssignments.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiParamAssignment& entry = it->second;
        if (entry.mNumber == -1)
            continue;
        const bool entryShared = entry.mKind == 0 ? IsNonExclusive(entry.mNumber, entry.mChannel)
                                                  : IsRPNNonExclusive(entry.mNumber, entry.mChannel, entry.mKind == 2);
        bool entryEditable = true;
        if (editableOnly)
        {
            if (entry.mKind == 0)
                entryEditable = IsEditable(entry.mNumber, entry.mChannel);
            else
            {
                const auto& map = RpnMap(entry.mKind == 2);
                const auto found = map.find(RpnKey(entry.mNumber, entry.mChannel));
                // An index entry without a slot in the map counts as not editable and is left
                // alone in this mode.
                entryEditable = found != map.end() && found->second.mEditable;
            }
        }
        if (!entryShared && entryEditable)
            clear.push_back(entry);
    }
    for (const MidiParamAssignment& entry : clear)
    {
        if (entry.mKind == 0)
        {
            // Unassign returns early for a missing slot as well as for an ignored one, so in both
            // cases the index entry is removed directly.
            const MidiCCAssignment* slot = FindCC(entry.mNumber, entry.mChannel);
            // An ignored slot keeps its parameter; its index entry goes.
            if (slot != nullptr && !slot->mIgnore)
                Unassign(entry.mNumber, entry.mChannel);
            else
                RemoveParamEntry(paramId, 0, entry.mNumber, entry.mChannel);
        }
        else
        {
            UnassignRPN(entry.mNumber, entry.mChannel, entry.mKind == 2);
        }
    }
}

// Refreshes the editable slots of this configuration from the source; slots that are not editable
// stay untouched and no new slots are created. Slot values are written first and the parameter
// changes gathered, then the reverse index is brought in line.
void MidiAssignmentConfig::MergeEditableAssignments(const MidiAssignmentConfig& source)
{
    struct Change
    {
        int32_t mOld;
        int32_t mNew;
        MidiParamAssignment mSlot;
    };
    std::vector<Change> changes;
    for (auto& [key, slot] : mCCAssignments)
    {
        if (!slot.mEditable)
            continue;
        // Splits the slot key into its parts: with 130 controllers per channel, key 267 is
        // controller 7 on channel 2.
        const auto cc = static_cast<int32_t>(key % kNbControllersPerChannel);
        const auto channel = static_cast<int32_t>(key / kNbControllersPerChannel);
        const int32_t before = slot.mParamId;
        const MidiCCAssignment* from = source.FindCC(cc, channel);
        // An editable controller missing from the source is emptied and gets the full range back.
        // The RPN and NRPN loop below differs: there a missing slot keeps its values.
        slot.mParamId = from != nullptr ? from->mParamId : -1;
        slot.mMin = from != nullptr ? from->mMin : 0;
        slot.mMax = from != nullptr ? from->mMax : 127;
        slot.mRelative = (from != nullptr && from->mRelative == 1) ? 1 : 0;
        slot.mIgnore = from != nullptr && from->mIgnore;
        // Changes of range or flags alone do not concern the index, which holds only parameter and
        // slot.
        if (before != slot.mParamId)
            changes.push_back({before, slot.mParamId, {cc, channel, 0}});
    }
    for (const bool isNRPN : {true, false})
    {
        const auto& sourceMap = source.RpnMap(isNRPN);
        for (auto& [key, slot] : RpnMap(isNRPN))
        {
            if (!slot.mEditable)
                continue;
            const auto found = sourceMap.find(key);
            if (found == sourceMap.end())
                continue;
            const int32_t before = slot.mParamId;
            slot.mParamId = found->second.mParamId;
            slot.mMin = found->second.mMin;
            slot.mMax = found->second.mMax;
            if (before != slot.mParamId)
                changes.push_back({before,
                                   slot.mParamId,
                                   {static_cast<int32_t>(key % kNbRpnNumbers),
                                    static_cast<int32_t>(key / kNbRpnNumbers), isNRPN ? 2 : 1}});
        }
    }
    for (const Change& change : changes)
    {
        // The entry is looked up under the old parameter, which the slot no longer holds; that is
        // why each change carries both values.
        RemoveParamEntry(change.mOld, change.mSlot.mKind, change.mSlot.mNumber, change.mSlot.mChannel);
        // Emptied slots are kept out of the index, so -1 does not become a parameter with slots of
        // its own.
        if (change.mNew != -1)
            mParamAssignments.emplace(change.mNew, change.mSlot);
    }
}

std::pair<float, float> MidiAssignmentConfig::GetRPNMinMax(int32_t number, int32_t channel, bool isNRPN) const
{
    if (!IsValidRpnSlot(number, channel))
        return {0.0f, 1.0f};
    // RpnMap picks the NRPN or the RPN table by the flag; the key layout is the same in both.
    const auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    if (found == map.end())
        return {0.0f, 1.0f};
    return {static_cast<float>(found->second.mMin) * kWordStep, static_cast<float>(found->second.mMax) * kWordStep};
}

void MidiAssignmentConfig::SetRPNMinMax(int32_t number, int32_t channel, float min, float max, bool isNRPN)
{
    if (!IsValidRpnSlot(number, channel))
        return;
    auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    if (found == map.end())
        return;
    // NaN becomes 0 for the minimum and 1 for the maximum, so a bad bound widens the range.
    found->second.mMin = BoundToWord(min, 0.0f);
    found->second.mMax = BoundToWord(max, 1.0f);
}

bool MidiAssignmentConfig::SetRPNEditable(int32_t number, int32_t channel, bool editable, bool isNRPN)
{
    if (!IsValidRpnSlot(number, channel))
        return false;
    auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    if (found == map.end())
        return false;
    found->second.mEditable = editable;
    return true;
}

bool MidiAssignmentConfig::IsRPNNonExclusive(int32_t number, int32_t channel, bool isNRPN) const
{
    if (!IsValidRpnSlot(number, channel))
        return false;
    const auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    // A missing slot counts as exclusive.
    return found != map.end() && found->second.mNonExclusive;
}

void MidiAssignmentConfig::SetRPNNonExclusive(int32_t number, int32_t channel, bool nonExclusive, bool isNRPN)
{
    if (!IsValidRpnSlot(number, channel))
        return;
    auto& map = RpnMap(isNRPN);
    const auto found = map.find(RpnKey(number, channel));
    if (found != map.end())
        found->second.mNonExclusive = nonExclusive;
}

// True means the slot exists; the parameter can still be -1 for a slot kept after unassigning. On
// false, outParamId is not written, so the caller's value stays.
bool MidiAssignmentConfig::GetRPNParamId(int32_t number, int32_t channel, int32_t& outParamId) const
{
    if (!IsValidRpnSlot(number, channel))
        return false;
    const auto found = mRPNAssignments.find(RpnKey(number, channel));
    if (found == mRPNAssignments.end())
        return false;
    outParamId = found->second.mParamId;
    return true;
}

bool MidiAssignmentConfig::GetNRPNParamId(int32_t number, int32_t channel, int32_t& outParamId) const
{
    if (!IsValidRpnSlot(number, channel))
        return false;
    // Same contract as the RPN lookup, on the separate NRPN table.
    const auto found = mNRPNAssignments.find(RpnKey(number, channel));
    if (found == mNRPNAssignments.end())
        return false;
    outParamId = found->second.mParamId;
    return true;
}

std::vector<std::pair<int, int>> MidiAssignmentConfig::GetControllersForParam(int32_t paramId,
                                                                              bool nonExclusiveOnly) const
{
    std::vector<std::pair<int, int>> pairs;
    // Reads the reverse index instead of scanning the slots, so the result is only as good as the
    // index upkeep in the edits above.
    auto [first, last] = mParamAssignments.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiParamAssignment& entry = it->second;
        // RPN and NRPN entries share the index but are no controllers, so they are passed over.
        if (entry.mKind != 0)
            continue;
        if (nonExclusiveOnly && !IsNonExclusive(entry.mNumber, entry.mChannel))
            continue;
        pairs.emplace_back(entry.mNumber, entry.mChannel);
    }
    return pairs;
}

bool MidiAssignmentConfig::SameCCSlots(const MidiAssignmentConfig& other) const
{
    // With equal sizes, finding each key of this map in the other proves that both hold the same
    // keys, so one direction is enough.
    if (mCCAssignments.size() != other.mCCAssignments.size())
        return false;
    for (const auto& [key, slot] : mCCAssignments)
    {
        const auto found = other.mCCAssignments.find(key);
        if (found == other.mCCAssignments.end())
            return false;
        const MidiCCAssignment& o = found->second;
        if (slot.mParamId != o.mParamId || slot.mRelative != o.mRelative || slot.mMin != o.mMin ||
            slot.mMax != o.mMax || slot.mTakeOverMode != o.mTakeOverMode || slot.mIgnore != o.mIgnore ||
            slot.mEditable != o.mEditable || slot.mNonExclusive != o.mNonExclusive)
            return false;
    }
    return true;
}

int GetMidiControllerModelIndex(std::string_view name)
{
    for (size_t row = 0; row < kMidiControllerModels.size(); ++row)
        if (name == kMidiControllerModels[row])
            return static_cast<int>(row);
    // An empty name takes the fallback silently; any other unknown name is logged before index 0
    // is returned.
    if (!name.empty())
        CLOG("midi", LogLevel::Error, "Unknown midi controller name required ", name);
    return 0;
}

int GetMidiControllerLayout(std::string_view name)
{
    // Matches part of the name, and the first hit in table order wins: "Marlix mk3" gives 2 and
    // "Quenda 3" gives 1, while "Quenda mkII" contains none of the entries and falls back to 0.
    for (size_t i = 0; i < kMidiConfigLayouts.size(); ++i)
        if (name.find(kMidiConfigLayouts[i]) != std::string_view::npos)
            return static_cast<int>(i);
    return 0;
}
} // namespace JuceVelmoraLib
