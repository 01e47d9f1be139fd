/*
 * Moves parameter values between preset records, which hold a map of numbers and a map of texts
 * keyed by parameter name, and the live parameters of the controller's slots. A caller first picks
 * a group: it sets a flag mask that selects the parameters and an origin that decides how values
 * are written, and both stay in force for later calls. Saving walks the slot's descriptors and
 * stores, drops or leaves alone each selected entry. Loading first converts old values in the
 * record to the current parameter descriptions, then turns each entry into a checked value and
 * writes it to the parameter. Both directions work on the normal table or the shadow table, whose
 * slot records name the instrument and so the descriptors in use.
 */
#include "wrapperlib/src/Preset/PresetParamWrapper.h"

#include "basictools/CLog.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/VST3/PresetVersionConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace WrapperLib
{
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetParamId;
using JuceVelmoraLib::PresetParamIdList;

namespace
{
constexpr uint32_t kSlotCount = kControllerSlotCount;

bool IsShadow(int table)
{
    return table == JuceVelmoraLib::IPresetParamWrapper::kShadowTable;
}

bool HasFlag(const ParamDescriptor& descriptor, uint32_t flag)
{
    return (descriptor.mFlags & flag) != 0;
}

size_t DataSize(const ParamDescriptor& descriptor)
{
    // Zero for a float descriptor, so only data descriptors have a length to compare with; the
    // length of the default is taken as the expected length of stored data.
    return descriptor.mDefaultValue.IsFloat() ? 0 : static_cast<size_t>(descriptor.mDefaultValue.GetLength());
}

float DefaultFloat(const ParamDescriptor& descriptor)
{
    return descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.0f;
}

// The "optimizesave" compare of a float: bit for bit, so that a -0.0 the record drops cannot load back as 0.0.
bool IsDefaultFloat(const ParamDescriptor& descriptor, float value)
{
    return descriptor.mDefaultValue.IsFloat() &&
           std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(descriptor.mDefaultValue.GetFloat());
}

std::string VersionText(const std::array<int32_t, 3>& version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

// The last versioned description whose version is not above the preset's, or null.
const VersionedValueRecord* ApplyingDescription(const ParamDescriptor& descriptor,
                                                const std::array<int32_t, 3>& version)
{
    // The scan does not stop at the first match, so the list has to be in ascending version order.
    // With descriptions for 1.0.0, 1.2.0 and 2.0.0, a preset of 1.5.0 ends on 1.2.0, and one of
    // 0.9.0 gets null. Arrays compare number by number, so 1.10.0 counts as newer than 1.9.0,
    // which a text compare would get wrong.
    const VersionedValueRecord* found = nullptr;
    for (const VersionedValueRecord& record : descriptor.mVersionedMappings)
        if (!(version < record.mVersion))
            found = &record;
    return found;
}
} // namespace

// All peer pointers come from the same argument, so they are either all set or all null. That is
// why the methods test mSlots alone before they use mTables, mParams, mSteps or mConversion; a
// peer set on its own would break those tests.
PresetParamWrapper::PresetParamWrapper(JuceVelmoraLib::IPresetManager* manager, const PresetPeers* peers)
    : IPresetParamWrapper(manager), mSlots(peers != nullptr ? &peers->mSlots : nullptr),
      mSteps(peers != nullptr ? &peers->mSteps : nullptr), mTables(peers != nullptr ? &peers->mTables : nullptr),
      mParams(peers != nullptr ? &peers->mParams : nullptr),
      mConversion(peers != nullptr ? &peers->mConversion : nullptr)
{
}

// ---------------------------------------------------------------------------------------------------------
// Groups
int PresetParamWrapper::UseNoGroup()
{
    // A zero mask means different things by direction: reading then takes every parameter, while
    // applying writes none. The apply origin keeps its earlier value.
    mGroupMask = 0;
    return 0;
}

void PresetParamWrapper::UseStateGroup()
{
    mApplyOrigin = kApplyDirect;
    mGroupMask = ParamFlags::SavedInState;
}

void PresetParamWrapper::UseLoadPresetGroup()
{
    mApplyOrigin = kApplyPresetLoad;
    mGroupMask = ParamFlags::SavedInPreset;
}

void PresetParamWrapper::UseSavePresetGroup()
{
    // A save selects the same parameters as a load, so what is written to a record is what a load
    // looks for. The origin set along with the mask matters to writes only.
    UseLoadPresetGroup();
}

void PresetParamWrapper::UsePresetGroupThroughManager()
{
    // Same parameters as the load group, but the values go through the parameter manager, where
    // listeners can hear them, instead of straight into the parameter objects.
    mApplyOrigin = kApplyThroughManager;
    mGroupMask = ParamFlags::SavedInPreset;
}

void PresetParamWrapper::UseMidiAssignableGroup()
{
    mApplyOrigin = kApplyThroughManager;
    mGroupMask = ParamFlags::MidiAssignable;
}

// Decides whether a descriptor takes part in the current group; forApply tells writing to
// parameters from reading them.
bool PresetParamWrapper::InGroup(uint32_t flags, bool forApply) const
{
    const uint32_t mask = mGroupMask.load();
    if (mask == 0)
        return !forApply;
    // All bits of the mask are required. ResetOnLoad parameters join any non-empty group even
    // without its flag: on a save they must be visited so that ChooseStore can drop their entry,
    // and on a load so that their reset value is written whatever the record holds.
    return (flags & mask) == mask || (flags & ParamFlags::ResetOnLoad) != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Lookups
InstrumentParamDesc* PresetParamWrapper::SlotDescriptors(uint32_t slot, int table) const
{
    // Slots out of range, slots with instrument id 0 and a wrapper without peers all answer null,
    // which the callers take as a slot to skip.
    if (mSlots == nullptr || slot >= kSlotCount)
        return nullptr;
    // The instrument comes from the chosen table, so the same slot can answer different
    // descriptors for the shadow table while another instrument is being prepared there.
    const int32_t instrument = mTables->GetSlotRecord(slot, IsShadow(table)).mInstrumentId;
    if (instrument == 0)
        return nullptr;
    return InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument);
}

const ParamDescriptor* PresetParamWrapper::FindDescriptor(ParamId id, int table) const
{
    if (id == kNoParamId)
        return nullptr;
    const InstrumentParamDesc* desc = SlotDescriptors(GetParamSlot(id), table);
    if (desc == nullptr)
        return nullptr;
    // The index counts within one of two separate lists, and the internal bit of the id chooses
    // which. An index past the end, as with an id made for another instrument, gives null instead
    // of a wrong descriptor.
    const uint32_t index = GetParamIndex(id);
    const auto& list = IsInternalParam(id) ? desc->mInternalParamDescriptors : desc->mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

BaseParameter* PresetParamWrapper::FindParameter(ParamId id, int table) const
{
    if (mSlots == nullptr || id == kNoParamId)
        return nullptr;
    return mTables->FindParameterIn(id, mTables->GetTableSlotView(GetParamSlot(id), IsShadow(table)));
}

bool PresetParamWrapper::UserChangedMacro() const
{
    // Without peers or a mapping manager the answer is false, so parameters saved only after a
    // macro change are then left out of records.
    IParamMappingMgr* mapping = mSlots != nullptr ? mSlots->GetParamMappingMgr() : nullptr;
    return mapping != nullptr && mapping->HasUserChangedMacro();
}

std::string PresetParamWrapper::GetParamDisplayName(PresetParamId id)
{
    return mSlots != nullptr ? mParams->GetParamDescriptor(id).mDisplayName : std::string();
}

std::string PresetParamWrapper::GetParamName(PresetParamId id)
{
    return mSlots != nullptr ? mParams->GetParamDescriptor(id).mName : std::string();
}

int PresetParamWrapper::GetProcessorInstance(PresetParamId id)
{
    return mSlots != nullptr ? mParams->GetParamDescriptor(id).mProcessorInstance : -1;
}

std::string PresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    // The product's own id has no descriptors to ask and answers the version of the build; an
    // instrument without a description answers an empty text.
    if (instrumentId == kProductInstrumentId)
        return ProductInfo::kVersion;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    return desc != nullptr ? desc->mInstrumentVersionGenerated : std::string();
}

// Part 0 stands for every slot, any other part for that slot alone. The ids come slot by slot,
// internal parameters before VST ones. With no group set, all parameters of the slots are listed.
PresetParamIdList PresetParamWrapper::GetPresetParamIds(unsigned part, int table)
{
    PresetParamIdList ids;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (part != 0 && slot != part)
            continue;
        const InstrumentParamDesc* desc = SlotDescriptors(slot, table);
        if (desc == nullptr)
            continue;
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
            if (InGroup(desc->mInternalParamDescriptors[i].mFlags, false))
                ids.push_back(MakeParamId(slot, static_cast<uint32_t>(i), true));
        for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
            if (InGroup(desc->mVstParamDescriptors[i].mFlags, false))
                ids.push_back(MakeParamId(slot, static_cast<uint32_t>(i), false));
    }
    return ids;
}

// ---------------------------------------------------------------------------------------------------------
// Reading
void PresetParamWrapper::FilterPresetData(PresetData& preset, unsigned slot, int table)
{
    // Without a group there is nothing to filter by, so the record stays whole.
    if (mGroupMask.load() == 0)
        return;
    const InstrumentParamDesc* desc = SlotDescriptors(slot, table);
    if (desc == nullptr)
        return;
    const uint32_t mask = mGroupMask.load();
    // A part's own entries carry its prefix; entries without it belong to the whole preset and stay.
    auto filter = [&](const std::vector<ParamDescriptor>& list) {
        for (const ParamDescriptor& d : list)
        {
            // Stricter than InGroup: ResetOnLoad alone does not keep an entry here. The erase is
            // by key, so entries that belong to no descriptor of this slot's instrument are left
            // in the record.
            if ((d.mFlags & mask) == mask)
                continue;
            const std::string key = InstrumentParamDesc::MakeSlotParamName(slot, d.mName);
            if (d.mDefaultValue.IsFloat())
                preset.mParamValues.erase(key);
            else
                preset.mStringValues.erase(key);
        }
    };
    filter(desc->mInternalParamDescriptors);
    filter(desc->mVstParamDescriptors);
}

// Decides what happens to one parameter's entry without touching the record, so that
// StoreParameter, with a lookup per key, and BuildRecord, with its single walk, follow the same
// rules. kNone leaves an existing entry as it is, whereas the erase kinds remove it.
PresetParamWrapper::StoreChoice PresetParamWrapper::ChooseStore(const ParamDescriptor& d, ParamId id,
                                                                const BaseParameter* parameter,
                                                                bool userChangedMacro) const
{
    StoreChoice choice;
    if (IsInternalParam(id) && parameter != nullptr && parameter->GetValue().IsData())
    {
        // Three reasons to drop the entry: the value equals a default that is not worth saving,
        // the parameter is reset on every load, or it counts only after the user changed a macro.
        // Erasing is needed, not just skipping, because the record may start as a copy of the
        // current preset and would keep the old text. A load that finds no entry takes the
        // default, so the first case loses nothing.
        const ParamValue& value = parameter->GetValue();
        if ((HasFlag(d, ParamFlags::OptimizeSave) && !d.mDefaultValue.IsFloat() && value == d.mDefaultValue) ||
            HasFlag(d, ParamFlags::ResetOnLoad) ||
            (HasFlag(d, ParamFlags::SavedInPresetIfUserChangeMacro) && !userChangedMacro))
        {
            choice.mKind = StoreChoice::kEraseText;
            return choice;
        }
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        choice.mKind = StoreChoice::kText;
        // The text is a view of the bytes held by the parameter, not a copy. It must be copied
        // into the record before the parameter gets another value, as both callers do.
        choice.mText = std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return choice;
    }

    float current = 0.0f;
    if (parameter != nullptr && parameter->GetValue().IsFloat())
        current = parameter->GetValue().GetFloat();
    else if (!IsInternalParam(id))
        return choice; // no VST parameter object to read
    // The same three reasons for a number, with the default compared bit for bit.
    if ((HasFlag(d, ParamFlags::OptimizeSave) && IsDefaultFloat(d, current)) || HasFlag(d, ParamFlags::ResetOnLoad) ||
        (HasFlag(d, ParamFlags::SavedInPresetIfUserChangeMacro) && !userChangedMacro))
    {
        choice.mKind = StoreChoice::kEraseNumber;
        return choice;
    }
    choice.mKind = StoreChoice::kNumber;
    choice.mNumber = current;
    return choice;
}

void PresetParamWrapper::StoreParameter(PresetData& preset, PresetParamId id, int table)
{
    const ParamDescriptor* d = FindDescriptor(id, table);
    if (d == nullptr)
        return;
    const std::string key = InstrumentParamDesc::MakeSlotParamName(GetParamSlot(id), d->mName);
    // The choice names the map as well as the action: data lives in mStringValues and floats in
    // mParamValues, both under the same slot key.
    const StoreChoice choice = ChooseStore(*d, id, FindParameter(id, table), UserChangedMacro());
    switch (choice.mKind)
    {
    case StoreChoice::kNone: break;
    case StoreChoice::kEraseText: preset.mStringValues.erase(key); break;
    case StoreChoice::kText: preset.mStringValues[key] = std::string(choice.mText); break;
    case StoreChoice::kEraseNumber: preset.mParamValues.erase(key); break;
    case StoreChoice::kNumber: preset.mParamValues[key] = choice.mNumber; break;
    }
}

namespace
{
// A position in a record's map that only moves forward: keys visited in ascending order are found, erased or
// added in one walk of the map instead of one lookup each.
template <class Map>
class ForwardCursor
{
public:
    // The map must outlive the cursor and must not lose the entry the cursor stands on by other
    // means while it is in use. Keys have to be given in ascending order of std::string, the order
    // of the map: a smaller key than the last one is not found again, and Set would then give a
    // useless hint.
    explicit ForwardCursor(Map& map) : mMap(map), mAt(map.begin()) {}

    void Erase(const std::string& key)
    {
        // erase returns the following entry, so the cursor stays valid and a Set of the same key
        // right after it inserts at the right place.
        if (Seek(key))
            mAt = mMap.erase(mAt);
    }
    template <class Value>
    void Set(const std::string& key, Value&& value)
    {
        // With entries a and c and the key b, Seek stops on c and reports false; b goes in before
        // c and the cursor stands on b, ready for c next.
        if (Seek(key))
            mAt->second = std::forward<Value>(value);
        else
            mAt = mMap.emplace_hint(mAt, key, std::forward<Value>(value));
    }

private:
    // True when the cursor stands on the key; else it stands on the first greater key.
    bool Seek(const std::string& key)
    {
        // Moves past smaller keys only and stays on a match, so the same key may be visited twice
        // in a row, as BuildRecord does when it filters and then stores.
        for (; mAt != mMap.end(); ++mAt)
            if (const int order = mAt->first.compare(key); order >= 0)
                return order == 0;
        return false;
    }

    Map& mMap;
    typename Map::iterator mAt;
};
} // namespace

PresetData& PresetParamWrapper::BuildRecord(PresetData& out, unsigned part)
{
    // The single walk works only for slot 0, whose keys carry no prefix and so sort like the
    // descriptor names. Any other part, or a slot 0 without an instrument, goes through the base's
    // general way.
    const InstrumentParamDesc* desc = part == 0 ? SlotDescriptors(0, kNormalTable) : nullptr;
    if (desc == nullptr)
        return BuildPresetData(out, part);
    // The record starts as a copy of the current preset, so its identity, its parts and the
    // entries no descriptor covers are carried over.
    if (GetPresetManager() != nullptr)
        out = GetPresetManager()->GetCurrentPreset();
    else
        out = PresetData();

    // Slot 0's keys are its descriptors' names: the filter and the stores in name order, in one walk of each map.
    const uint32_t mask = mGroupMask.load();
    // Asked once for the whole walk, so that slot 0's parameters are all judged by the same
    // answer.
    const bool userChangedMacro = UserChangedMacro();
    const std::shared_ptr<const std::vector<uint32_t>> order = desc->NameOrder();
    // One cursor for each map: a float and a data descriptor alternate freely in the name order,
    // and each cursor still sees only ascending keys.
    ForwardCursor numbers(out.mParamValues);
    ForwardCursor texts(out.mStringValues);
    for (const uint32_t index : *order)
    {
        const ParamDescriptor& d = desc->GetDescriptor(index);
        const std::string& key = d.mName;
        // The filter step of FilterPresetData, done in the same pass. A ResetOnLoad descriptor
        // without the group's flag is erased here and still goes on to the store step, which
        // erases it again without harm.
        if (mask != 0 && (d.mFlags & mask) != mask)
        {
            if (d.mDefaultValue.IsFloat())
                numbers.Erase(key);
            else
                texts.Erase(key);
        }
        if (!InGroup(d.mFlags, false))
            continue;
        // The name order holds both kinds of descriptor in one list of numbers, the internal ones
        // marked by kInternalParamBit. The bit is taken off to get the plain index and passed on
        // as the flag of the id.
        const ParamId id = MakeParamId(0, index & ~kInternalParamBit, (index & kInternalParamBit) != 0);
        const StoreChoice choice = ChooseStore(d, id, FindParameter(id, kNormalTable), userChangedMacro);
        switch (choice.mKind)
        {
        case StoreChoice::kNone: break;
        case StoreChoice::kEraseText: texts.Erase(key); break;
        case StoreChoice::kText: texts.Set(key, std::string(choice.mText)); break;
        case StoreChoice::kEraseNumber: numbers.Erase(key); break;
        case StoreChoice::kNumber: numbers.Set(key, choice.mNumber); break;
        }
    }
    // The other slots' values one by one.
    for (const PresetParamId id : GetPresetParamIds(0, kNormalTable))
        if (GetParamSlot(id) != 0)
            StoreParameter(out, id, kNormalTable);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Writing
void PresetParamWrapper::ApplyParameter(const PresetData& preset, PresetParamId id, int table)
{
    const ParamDescriptor* d = FindDescriptor(id, table);
    if (d == nullptr)
        return;
    const std::string key = InstrumentParamDesc::MakeSlotParamName(GetParamSlot(id), d->mName);
    // Looks the value up by key for this one parameter; ApplyPresetData gets the same result for
    // slot 0 from one walk of the record.
    WriteDescriptorValue(preset, id, *d, key, FindRecordValue(preset, *d, key), table);
}

PresetParamWrapper::RecordValue PresetParamWrapper::FindRecordValue(const PresetData& preset, const ParamDescriptor& d,
                                                                    const std::string& key) const
{
    // The descriptor's kind picks the map, so an entry of the wrong kind counts as absent. The
    // pointers lead into the preset's maps: the record must stay alive and keep these entries
    // while the result is in use.
    RecordValue found;
    if (d.mDefaultValue.IsFloat())
    {
        if (const auto it = preset.mParamValues.find(key); it != preset.mParamValues.end())
            found.mNumber = &it->second;
    }
    else if (const auto it = preset.mStringValues.find(key); it != preset.mStringValues.end())
        found.mText = &it->second;
    return found;
}

// Turns a record entry, or its absence, into the value to write. The record is never changed; bad
// entries are logged and replaced or adjusted, so one damaged value does not stop a load.
ParamValue PresetParamWrapper::DescriptorValue(const PresetData& preset, const ParamDescriptor& d,
                                               const std::string& key, const RecordValue& stored) const
{
    if (d.mDefaultValue.IsFloat())
    {
        // A missing entry takes the default, which is how values dropped by OptimizeSave come
        // back.
        float v = DefaultFloat(d);
        if (HasFlag(d, ParamFlags::ResetOnLoad))
            v = d.mResetValue;
        else if (stored.mNumber != nullptr)
        {
            // A stored value that is not a number takes the default; others stay within the normalised range.
            const float number = *stored.mNumber;
            // A stored 1.7 becomes 1.0 and -0.2 becomes 0.0. The finite test has to come first,
            // since clamp would pass a NaN through.
            v = std::isfinite(number) ? std::clamp(number, 0.0f, 1.0f) : DefaultFloat(d);
            if (!std::isfinite(number))
                CLOG("preset", LogLevel::Warning, "Non-finite value for parameter ", key,
                     " in preset: ", preset.mId.mName, ", default used");
        }
        return ParamValue(v);
    }
    const size_t size = DataSize(d);
    const bool variable = HasFlag(d, ParamFlags::VariableSize);
    // Data has no separate reset value: a ResetOnLoad parameter takes its default and ignores any
    // stored text.
    if (HasFlag(d, ParamFlags::ResetOnLoad) || stored.mText == nullptr)
        return d.mDefaultValue;
    const std::string& text = *stored.mText;
    if (text.empty())
        return ParamValue(nullptr, size);
    // Variable data has no expected length to cut to, so an overlong text is refused as a whole
    // rather than shortened.
    if (variable && text.size() > kMaxVariableDataSize)
    {
        CLOG("preset", LogLevel::Error, "Data too long for parameter ", key, " in preset: ", preset.mId.mName,
             ", in bank: ", preset.mId.mPackName, ", limit:", kMaxVariableDataSize, ", received: ", text.size(),
             "; default used");
        return d.mDefaultValue;
    }
    // Variable data of any length up to the limit and fixed data of the exact length are taken as
    // they are.
    if (text.size() == size || variable)
        return ParamValue(text.data(), text.size());
    CLOG("preset", LogLevel::Error,
         text.size() > size ? "Data size too big for parameter " : "Unexpected data size for parameter ", key,
         " in preset: ", preset.mId.mName, ", in bank: ", preset.mId.mPackName, ", expected:", size,
         ", received: ", text.size());
    // Fixed data of another length is fitted to the expected one: for 8 expected bytes, a text of
    // 5 is followed by 3 zero bytes, and a text of 10 loses its last 2.
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), text.data(), std::min(size, text.size()));
    return ParamValue(bytes.data(), bytes.size());
}

bool PresetParamWrapper::Fits(const ParamDescriptor& d, const ParamValue& value)
{
    // The kind must match the default's. Fixed data may be shorter than the default but not
    // longer; variable data may have any length.
    return value.IsFloat() == d.mDefaultValue.IsFloat() &&
           (value.IsFloat() || HasFlag(d, ParamFlags::VariableSize) || value.GetLength() <= DataSize(d));
}

void PresetParamWrapper::WriteDescriptorValue(const PresetData& preset, ParamId id, const ParamDescriptor& d,
                                              const std::string& key, const RecordValue& stored, int table)
{
    // Only the normal table skips values that are already there. Parameters of the shadow table
    // are written in any case.
    const bool optimizeLoad = !IsShadow(table) && HasFlag(d, ParamFlags::OptimizeLoad);
    BaseParameter* parameter = FindParameter(id, table);
    ParamValue value = DescriptorValue(preset, d, key, stored);
    if (optimizeLoad && value.IsFloat() && parameter != nullptr && parameter->GetValue().IsFloat() &&
        parameter->GetValue().GetFloat() == value.GetFloat())
        return;

    if (mApplyOrigin.load() == kApplyThroughManager)
    {
        // The manager gets the value by id, even when no parameter object was found here, and the
        // Fits test below is not made on this path.
        if (mSlots != nullptr)
            mParams->SetParamValue(2, id, value);
        return;
    }
    // Direct writes need an existing parameter object and a value of its kind and size; otherwise
    // the parameter keeps what it has.
    if (parameter == nullptr || !Fits(d, value))
        return;
    parameter->SetValue(std::move(value), mApplyOrigin.load(), NotifyMode::Never);
}

// ---------------------------------------------------------------------------------------------------------
// Versions
void PresetParamWrapper::UpdateVersionedValue(PresetData& preset, PresetParamId id, int table)
{
    const ParamDescriptor* d = FindDescriptor(id, table);
    if (d == nullptr || d->mVersionedMappings.empty())
        return;
    const uint32_t slot = GetParamSlot(id);
    // The slot also selects the version the value was saved with, since each part of a multi can
    // come from a different one.
    ConvertVersionedValue(preset, *d, InstrumentParamDesc::MakeSlotParamName(slot, d->mName), slot);
}

void PresetParamWrapper::ConvertVersionedValue(PresetData& preset, const ParamDescriptor& d, const std::string& key,
                                               uint32_t slot) const
{
    if (d.mVersionedMappings.empty())
        return;
    // Only numbers are converted, and an absent entry stays absent, so the load gives it the
    // current default.
    const auto it = preset.mParamValues.find(key);
    if (it == preset.mParamValues.end())
        return;
    float stored = it->second;
    // The conversion then starts from the reset value, not from what the record holds.
    if (HasFlag(d, ParamFlags::ResetOnLoad))
        stored = d.mResetValue;

    const std::array<int32_t, 3> version = preset.GetSlotVersionNumber(slot);
    const VersionedValueRecord* applying = ApplyingDescription(d, version);
    const VersionedValueRecord& current = d.mVersionedMappings.back();
    // The descriptor's own item list goes before that of the newest description.
    const ItemList* currentItems = d.mItemList != nullptr ? d.mItemList : current.mItemList;

    if (currentItems != nullptr && currentItems->Size() > 0)
    {
        // Lists are matched by text, not by position, so an item keeps its meaning when the list
        // grows or is reordered. Without an old list the text stays empty and normally matches
        // nothing, which leads to the default below.
        std::string oldItem;
        if (applying != nullptr && applying->mItemList != nullptr && applying->mItemList->Size() > 0)
        {
            const int count = static_cast<int>(applying->mItemList->Size());
            oldItem = applying->mItemList->mTexts[static_cast<size_t>(DiscreteItemIndex(count, stored))];
        }
        // There is no early exit, so of several items with the same text the last one wins.
        int found = -1;
        for (size_t i = 0; i < currentItems->Size(); ++i)
            if (currentItems->mTexts[i] == oldItem)
                found = static_cast<int>(i);
        if (found < 0)
        {
            CLOG("preset", LogLevel::Error, "This preset [", preset.mId.mName, "] Had value [", oldItem,
                 "] for parameter [", d.mName, "] which does not exist anymore.");
            it->second = d.mDefaultValue.GetFloat();
            return;
        }
        // Spreads the positions evenly over 0 to 1: item 2 of five items gives 2 / 4 = 0.5. A list
        // with one item would divide by zero and takes 0.0 instead.
        const size_t last = currentItems->Size() - 1;
        it->second = last == 0 ? 0.0f : static_cast<float>(found) / static_cast<float>(last);
        return;
    }

    // The preset is older than every description, so the range its number was saved in is unknown
    // and the stored number stays as it is.
    if (applying == nullptr)
    {
        CLOG("preset", LogLevel::Error, "Preset [", preset.mId.mName, "] was saved with version '",
             VersionText(version), "', which is not found in versionned descriptor for param ", d.mName);
        return;
    }
    // The plain value is kept and the normalised one recomputed. With linear mappings, 0.5 in an
    // old range of 0 to 100 means 50, which becomes 0.25 in a new range of 0 to 200. The limits
    // are sorted first because a mapping may run downwards, and clamp needs low not above high.
    float plain = applying->mMapping.NormalizedToMapped(stored);
    const float low = std::min(current.mMapping.GetMin(), current.mMapping.GetMax());
    const float high = std::max(current.mMapping.GetMin(), current.mMapping.GetMax());
    plain = std::clamp(plain, low, high);
    it->second = current.mMapping.ValueToNormalized(plain);
}

bool PresetParamWrapper::RunPresetConverter(PresetData& preset, unsigned part, int table)
{
    if (mSlots == nullptr || part >= kSlotCount)
        return false;
    // The instrument is the one in the table's slot, not the one the preset names.
    return mConversion->ConvertPresetVersion(preset, part, mTables->GetSlotRecord(part, IsShadow(table)).mInstrumentId);
}

bool PresetParamWrapper::ConvertToCurrentParameterSet(PresetData& preset)
{
    bool known = false;
    // Slot 0 is the preset itself and slot n its child n - 1, hence the limit that includes the
    // number of children. The instruments come from the record here, so a preset can be converted
    // whatever the slots hold.
    for (uint32_t slot = 0; slot < kSlotCount && slot <= preset.mChildren.size(); ++slot)
    {
        const int32_t instrument = preset.GetSlotInstrumentId(slot);
        if (instrument == 0)
            continue;
        const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument);
        if (desc == nullptr)
            continue;
        known = true;
        for (const ParamDescriptor* d : desc->mVersionedParams)
            ConvertVersionedValue(preset, *d, InstrumentParamDesc::MakeSlotParamName(slot, d->mName), slot);
    }
    // No slot had a known instrument: nothing has been changed, and the versions must not be
    // updated for values that were not converted.
    if (!known)
        return false;
    // The versions are updated last, because the conversion of each value picks its description by
    // the version still in the record.
    RunPresetConverter(preset, 0, kNormalTable);
    UpdatePresetVersions(preset);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Applying a record
namespace
{
// The record's key of a descriptor: its name in slot 0 (no copy), the prefixed name in the parts.
const std::string& SlotKey(uint32_t slot, const ParamDescriptor& d, std::string& prefixed)
{
    if (slot == 0)
        return d.mName;
    // The caller's buffer saves a new string per parameter, but the returned reference is good
    // only until the next call with the same buffer and another name.
    prefixed = InstrumentParamDesc::MakeSlotParamName(slot, d.mName);
    return prefixed;
}

// Walks a record's map and the descriptors in name order side by side, handing each descriptor of the kind
// that the map holds its entry under the descriptor's own name.
template <class Map, class Found>
void WalkInNameOrder(const Map& values, const InstrumentParamDesc& desc, const std::vector<uint32_t>& order,
                     bool numbers, Found&& found)
{
    // Both sides must be sorted by name. With record entries a and c and descriptors b and c, the
    // entry moves from a to c at b, finds no match, and then matches at c. Entries without a
    // descriptor, such as the prefixed ones of the parts, are stepped over.
    auto entry = values.begin();
    for (const uint32_t index : order)
    {
        if (entry == values.end())
            return;
        const ParamDescriptor& d = desc.GetDescriptor(index);
        if (d.mDefaultValue.IsFloat() != numbers)
            continue;
        int compared = entry->first.compare(d.mName);
        while (compared < 0 && ++entry != values.end())
            compared = entry->first.compare(d.mName);
        if (compared == 0)
            found(index, entry->second);
    }
}
} // namespace

void PresetParamWrapper::MatchRecordValues(const PresetData& preset, const InstrumentParamDesc& desc,
                                           std::vector<RecordValue>& internalValues,
                                           std::vector<RecordValue>& vstValues) const
{
    // Both vectors are emptied and sized like the descriptor lists, so a position is a parameter
    // index and values of an earlier slot or preset cannot remain. A position without an entry
    // keeps null pointers.
    internalValues.assign(desc.mInternalParamDescriptors.size(), RecordValue {});
    vstValues.assign(desc.mVstParamDescriptors.size(), RecordValue {});
    const std::shared_ptr<const std::vector<uint32_t>> order = desc.NameOrder();
    const auto slotOf = [&](uint32_t index) -> RecordValue& {
        return (index & kInternalParamBit) != 0 ? internalValues[index & ~kInternalParamBit] : vstValues[index];
    };
    WalkInNameOrder(preset.mParamValues, desc, *order, true,
                    [&](uint32_t index, const float& number) { slotOf(index).mNumber = &number; });
    WalkInNameOrder(preset.mStringValues, desc, *order, false,
                    [&](uint32_t index, const std::string& text) { slotOf(index).mText = &text; });
}

// Brings the preset to the current versions in place and answers the slots of the part that hold
// an instrument. The slots are answered even when the conversion is skipped.
std::vector<uint32_t> PresetParamWrapper::ConvertForApply(PresetData& preset, unsigned part, int table)
{
    std::vector<uint32_t> slots;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if ((part == 0 || slot == part) && SlotDescriptors(slot, table) != nullptr)
            slots.push_back(slot);

    // A part is left unconverted only when its child exists but lacks a name or a pack. With one
    // child, part 2 is converted, while part 1 is converted only if that child has both.
    const bool convert = part == 0 || part > preset.mChildren.size() ||
                         (!preset.mChildren[part - 1].mName.empty() && !preset.mChildren[part - 1].mPackName.empty());
    if (convert)
    {
        for (const uint32_t slot : slots)
            for (const ParamDescriptor* d : SlotDescriptors(slot, table)->mVersionedParams)
                ConvertVersionedValue(preset, *d, InstrumentParamDesc::MakeSlotParamName(slot, d->mName), slot);
        RunPresetConverter(preset, part, table);
        UpdatePresetVersions(preset);
    }
    return slots;
}

// Works out the values a load would write to slot 0 without writing them. The record is converted
// in place and the load group stays selected afterwards. False means that no values were produced.
bool PresetParamWrapper::ReadSlotValues(PresetData& preset, int table, SlotPresetValues& values)
{
    UseLoadPresetGroup();
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        CLOG("preset", LogLevel::Error,
             "can not read a preset that has no bank nor preset name : ", preset.mId.ToString());
        return false;
    }
    const InstrumentParamDesc* desc = SlotDescriptors(0, table);
    if (desc == nullptr || mSlots == nullptr)
        return false;
    ConvertForApply(preset, 0, table);
    std::vector<RecordValue> internalValues;
    std::vector<RecordValue> vstValues;
    MatchRecordValues(preset, *desc, internalValues, vstValues);
    const auto read = [&](const std::vector<ParamDescriptor>& descriptors, const std::vector<RecordValue>& stored,
                          std::vector<std::optional<ParamValue>>& out) {
        out.resize(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i)
        {
            const ParamDescriptor& d = descriptors[i];
            // The caller may pass a result used before, and resize keeps its old entries. An empty
            // position means that the parameter is not in the group or its value does not fit, not
            // that it has its default.
            out[i].reset();
            if (!InGroup(d.mFlags, true))
                continue;
            ParamValue value = DescriptorValue(preset, d, d.mName, stored[i]);
            if (Fits(d, value))
                out[i] = std::move(value);
        }
    };
    read(desc->mInternalParamDescriptors, internalValues, values.mInternal);
    read(desc->mVstParamDescriptors, vstValues, values.mVst);
    return true;
}

bool PresetParamWrapper::ApplyPresetData(PresetData& preset, unsigned part, int table)
{
    // A multi-instrument preset in single mode is applied as a whole, whichever part was asked
    // for.
    if (JuceVelmoraLib::IsMultiInstrumentId(preset.mId.mInstrumentId) &&
        preset.mId.mMode == JuceVelmoraLib::PresetDataId::eMode_Single)
        part = 0;

    const std::vector<uint32_t> slots = ConvertForApply(preset, part, table);

    // The conversion above has run even when no group is set, so the record is up to date although
    // no parameter is written.
    if (mGroupMask.load() == 0 || mSlots == nullptr)
        return true;
    std::string slotKey;
    std::vector<RecordValue> internalValues;
    std::vector<RecordValue> vstValues;
    for (const uint32_t slot : slots)
    {
        InstrumentParamDesc* desc = SlotDescriptors(slot, table);
        if (slot == 0)
        {
            const bool shadow = IsShadow(table);
            // Slot 0's parameter objects must exist for its instrument before any value is
            // written: a direct write without an object is dropped.
            mSteps->CreateParameters(mTables->GetTableSlotView(0, shadow), mTables->GetReservedIds(shadow),
                                     mTables->GetSlotRecord(0, shadow).mInstrumentId);
        }
        // Slot 0's keys are the descriptors' names: one walk of the record finds them all. Values written
        // through the manager reach listeners, which may change records: those are looked up one by one.
        const bool walked = slot == 0 && mApplyOrigin.load() != kApplyThroughManager;
        // Must come after ConvertForApply, because the pointers it collects lead to entries that a
        // converter may replace.
        if (walked)
            MatchRecordValues(preset, *desc, internalValues, vstValues);
        const auto stored = [&](std::vector<RecordValue>& values, size_t i, const ParamDescriptor& d) {
            return walked ? values[i] : FindRecordValue(preset, d, SlotKey(slot, d, slotKey));
        };
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            // Both SlotKey calls of one write fill slotKey with the same text, so the key is right
            // whichever argument is evaluated first.
            if (InGroup(d.mFlags, true))
                WriteDescriptorValue(preset, MakeParamId(slot, static_cast<uint32_t>(i), true), d,
                                     SlotKey(slot, d, slotKey), stored(internalValues, i, d), table);
        }
        for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            if (InGroup(d.mFlags, true))
                WriteDescriptorValue(preset, MakeParamId(slot, static_cast<uint32_t>(i), false), d,
                                     SlotKey(slot, d, slotKey), stored(vstValues, i, d), table);
        }
    }
    return true;
}
} // namespace WrapperLib
