// Slots of multi presets: queries, conversions between single and multi, macros and variation indices.
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include "basictools/CLog.h"
#include "basictools/Versions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// Key stem of string values whose first four bytes hold a 32-bit id; the conversions below
// renumber those ids for slot 2.
constexpr const char* kHwMapped = "__HW_Mapped__";
// Distance between slot 1 and slot 2 ids: id 3 of a single becomes 23 in slot 2 and 3 again when
// the slot is extracted.
constexpr int kHwSlot2Offset = 20;

// Ids that count as hosts here. ConvertPresetToTonariumSlot, ReplaceTonariumSlotWithPluginSingle
// and AdjustFxSelectors work with kTonariumId alone instead.
bool IsMultiHost(int32_t id)
{
    return id == 1 || id == 50 || id == 60;
}

// A text shorter than the prefix compares unequal, and an empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads four bytes with the lowest first, so 14 01 00 00 (hex) gives 276. The size is not checked
// here: callers must make sure of at least four bytes.
int32_t ReadInt32(const std::string& bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

// Ids wrap at the ends of their 32 bits, so that shifting back restores any id.
int32_t ShiftedId(int32_t id, int32_t offset)
{
    // The sum is taken unsigned because overflow of signed integers is undefined in C++.
    return static_cast<int32_t>(static_cast<uint32_t>(id) + static_cast<uint32_t>(offset));
}

// Counterpart of ReadInt32: lowest byte first and exactly four bytes, so anything after the fourth
// byte of a rewritten value is gone.
std::string WriteInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// count x value truncated, clamped to 0..count-1 (0 without values or for NaN) before it becomes an int.
int VariationIndexOf(int count, float value)
{
    // With 4 variations, 0.5 scales to 2.0 and gives index 2, while 1.0 scales to 4.0 and is held
    // at 3. The test is written as a negated "greater than" so that NaN, which fails every
    // comparison, also ends at 0.
    const float scaled = static_cast<float>(count) * value;
    if (count <= 0 || !(scaled > 0.0f))
        return 0;
    // The inner minimum comes before the cast because converting a float beyond the int range is
    // undefined.
    return std::min(static_cast<int>(std::min(scaled, static_cast<float>(count))), count - 1);
}

// Slot 2 gives "_Slot2_". The closing underscore keeps slot 1 from matching the keys of a slot 10.
std::string SlotPrefix(unsigned slot)
{
    return "_Slot" + std::to_string(slot) + "_";
}

void LogOutOfRange(size_t slot, size_t count)
{
    CLOG("preset", LogLevel::Info, "Cannot get instrument on slot ", slot, " - only ", count, " slots availables");
}

// Any slot other than 1 lands in part 2, so callers must pass 1 or 2 only.
void SetPart(PresetDataId& id, unsigned slot, int32_t instrument, int32_t variation, const std::string& version)
{
    if (slot == 1)
    {
        id.mInstrumentPart1 = instrument;
        id.mVariationIndexPart1 = variation;
        id.mInstrumentVersionPart1 = version;
    }
    else
    {
        id.mInstrumentPart2 = instrument;
        id.mVariationIndexPart2 = variation;
        id.mInstrumentVersionPart2 = version;
    }
}

// The line is located at the operation that stamps the version.
void StampHostVersion(PresetDataId& id, std::string_view operation, int line)
{
    CLOG("preset", LogLevel::Error, LogShortNameView(__FILE__, "/\\"), ':', line, " [", operation, "] ",
         "VERSION_STRING not defined !");
    id.mInstrumentVersion = std::to_string(PresetCatalog::GetVersion(PresetCatalog::kTonariumId));
}
} // namespace

// The do/while wrapper makes the macro a single statement, so it can follow an if without braces.
// It returns false from the calling method and reads mId, so it fits only members that return
// bool. Checks that use it stand before the first change, which leaves a refused record as it was.
#define PRESET_REFUSE(message)                                       \
    do                                                               \
    {                                                                \
        CLOG_AT("preset", LogLevel::Error, message, mId.ToString()); \
        return false;                                                \
    } while (false)

// Answers the instrument together with the slot it sits in, and the macro name methods use that
// slot to choose their key prefix. Slot 0 stands for the record itself, as for an instrument that
// is no host or a two-part multi. The part fields take precedence over the children: with part 1
// at 0 and part 2 at 12 the answer is {12, 2}.
std::pair<int32_t, int> PresetData::GetEffectiveInstrument() const
{
    if (!IsMultiHost(mId.mInstrumentId) || mId.IsTwoPartMulti())
        return {mId.mInstrumentId, 0};
    if (mId.mInstrumentPart1 != 0)
        return {mId.mInstrumentPart1, 1};
    if (mId.mInstrumentPart2 != 0)
        return {mId.mInstrumentPart2, 2};
    // Children count only when both part fields are 0 and at least two children exist.
    if (mChildren.size() >= 2)
    {
        if (mChildren[0].mInstrumentId != 0)
            return {mChildren[0].mInstrumentId, 1};
        if (mChildren[1].mInstrumentId != 0)
            return {mChildren[1].mInstrumentId, 2};
    }
    return {0, 0};
}

// A host outside eMode_Multi answers with its first child's instrument, or 0 with fewer than two
// children; everything else answers with its own id.
int32_t PresetData::GetMainInstrumentId() const
{
    if (!IsMultiHost(mId.mInstrumentId) || mId.mMode == PresetDataId::eMode_Multi)
        return mId.mInstrumentId;
    return mChildren.size() < 2 ? 0 : mChildren[0].mInstrumentId;
}

// Slot numbers are one above child indices: slot 0 is the record itself and slot 1 is
// mChildren[0]. The other slot getters count the same way. A slot past the last child is logged
// and gives 0.
int32_t PresetData::GetSlotInstrumentId(size_t slot) const
{
    if (slot == 0)
        return mId.mInstrumentId;
    if (slot > mChildren.size())
    {
        LogOutOfRange(slot, mChildren.size());
        return 0;
    }
    return mChildren[slot - 1].mInstrumentId;
}

// The record's own id comes first, then the children in slot order, so position n is slot n. Zeros
// and duplicates stay in, which keeps that mapping intact.
std::vector<int32_t> PresetData::GetAllInstrumentIds() const
{
    std::vector<int32_t> ids {mId.mInstrumentId};
    for (const PresetDataId& child : mChildren)
        ids.push_back(child.mInstrumentId);
    return ids;
}

// A missing child gives -1, whereas a child with a negative index gives 0, so callers can tell the
// two apart. Slot 0 hands out the stored index without this clamp.
int32_t PresetData::GetSlotVariationIndex(size_t slot) const
{
    if (slot == 0)
        return mId.mVariationIndex;
    if (slot > mChildren.size())
    {
        LogOutOfRange(slot, mChildren.size());
        return -1;
    }
    return std::max(mChildren[slot - 1].mVariationIndex, 0);
}

std::string PresetData::GetSlotVersion(size_t slot) const
{
    if (slot == 0)
        return mId.mInstrumentVersion;
    if (slot > mChildren.size())
    {
        LogOutOfRange(slot, mChildren.size());
        return {};
    }
    return mChildren[slot - 1].mInstrumentVersion;
}

// An empty version, which is also what a missing slot gives, becomes 0, 0, 0.
std::array<int32_t, 3> PresetData::GetSlotVersionNumber(size_t slot) const
{
    std::string text = GetSlotVersion(slot);
    if (text.empty())
        return {0, 0, 0};
    while (std::count(text.begin(), text.end(), '.') > 2)
        text.erase(text.rfind('.'));
    return ParseVersion(text);
}

// Copies from the children to the part fields, never the other way, so call it after the children
// have changed. A missing child leaves its part with instrument 0, index -1 and an empty version.
bool PresetData::SyncPartInstruments()
{
    if (!IsMultiHost(mId.mInstrumentId))
        return false;
    SetPart(mId, 1, GetSlotInstrumentId(1), GetSlotVariationIndex(1), GetSlotVersion(1));
    SetPart(mId, 2, GetSlotInstrumentId(2), GetSlotVariationIndex(2), GetSlotVersion(2));
    return true;
}

// Derives the index from the parameter that the catalogue names for this instrument. The index is
// reset first, so an instrument without variations or a missing parameter ends at 0.
void PresetData::UpdateVariationIndex()
{
    mId.mVariationIndex = 0;
    const auto& variations = PresetCatalog::InstrumentVariations();
    const auto entry = variations.find(mId.mInstrumentId);
    if (entry != variations.end())
    {
        const auto value = mParamValues.find(entry->second.name);
        if (value != mParamValues.end())
        {
            mId.mVariationIndex = VariationIndexOf(static_cast<int>(entry->second.values.size()), value->second);
        }
    }
    // Instrument 7 ties its mode to the index: 0 is single and anything else is multi. A missing
    // parameter therefore also makes it single.
    if (mId.mInstrumentId == 7)
        mId.mMode = mId.mVariationIndex != 0 ? PresetDataId::eMode_Multi : PresetDataId::eMode_Single;
}

// Does for one slot what UpdateVariationIndex does for the record, but keeps the old index and
// returns false when the parameter is missing. An instrument without variations has nothing to
// update and counts as success. Slots 1 and 2 take their instrument from the part fields, so these
// must be in step with the children beforehand.
bool PresetData::UpdateSlotVariationIndex(int slot)
{
    const int32_t instrument = slot == 1 ? mId.mInstrumentPart1 : slot == 2 ? mId.mInstrumentPart2 : mId.mInstrumentId;
    const auto& variations = PresetCatalog::InstrumentVariations();
    const auto entry = variations.find(instrument);
    if (entry == variations.end())
        return true;
    // Slot parameters carry the slot prefix, so slot 2 looks for "_Slot2_" followed by the
    // catalogue's name.
    const std::string name = (slot == 1 || slot == 2 ? SlotPrefix(static_cast<unsigned>(slot)) : "") +
                             entry->second.name;
    const auto value = mParamValues.find(name);
    if (value == mParamValues.end())
        return false;
    const int index = VariationIndexOf(static_cast<int>(entry->second.values.size()), value->second);
    if (slot == 0)
        mId.mVariationIndex = index;
    else if (slot == 1 || slot == 2)
    {
        (slot == 1 ? mId.mVariationIndexPart1 : mId.mVariationIndexPart2) = index;
        // A record without that child keeps its part index only.
        if (mChildren.size() >= static_cast<size_t>(slot))
            mChildren[static_cast<size_t>(slot - 1)].mVariationIndex = index;
    }
    return true;
}

void SetTonariumVersionStamps(int32_t instrumentId, PresetDataId& id, bool stampLast)
{
    if (instrumentId != PresetCatalog::kTonariumId)
        return;
    static const std::string version = ProductInfo::kVersion;
    // The first stamp is written once, and only on factory records; the last stamp is overwritten
    // on each call that asks for it.
    if (id.mIsFactory && id.mHostVersionFirst.empty())
        id.mHostVersionFirst = version;
    if (stampLast)
        id.mHostVersionLast = version;
}

// Wraps the current record into a host: the old identity becomes the child of the slot, its
// children move one level down, and each key gets the slot prefix.
// ConvertTonariumSlotToPluginSingle is the way back.
bool PresetData::ConvertPresetToTonariumSlot(unsigned slot, int mode)
{
    if (slot == 0)
    {
        CLOG("preset", LogLevel::Info, "Cannot load a preset on slot 0 ", mId.ToString());
        return false;
    }
    if (slot > 2)
        PRESET_REFUSE("Cannot convert on slot bigger than 2 (tonarium slots nb)");
    // Identity and children are copied first because both are overwritten below and still needed
    // for the child and its part fields.
    const PresetDataId old = mId;
    const std::vector<PresetDataId> oldChildren = mChildren;
    mChildren.clear();
    mChildrenOfChildren.clear();
    // Both slots exist from here on; the one not asked for holds a default record.
    mChildren.resize(2);
    mChildrenOfChildren.resize(2);
    mChildren.at(slot - 1) = old;
    mChildrenOfChildren.at(slot - 1) = oldChildren;
    SetPart(mId, slot, old.mInstrumentId, old.mVariationIndex, old.mInstrumentVersion);
    mId.mInstrumentId = PresetCatalog::kTonariumId;
    mId.mMode = mode;
    StampHostVersion(mId, __func__, __LINE__);

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> params;
    for (const auto& [name, value] : mParamValues)
        params.emplace(prefix + name, value);
    std::map<std::string, std::string> strings;
    for (const auto& [key, value] : mStringValues)
    {
        // The ids of slot 2 are shifted by 20 on the way in. A value too short to hold an id is
        // dropped, not copied.
        if (slot == 2 && StartsWith(key, kHwMapped))
        {
            if (value.size() >= 4)
                strings.emplace(prefix + key, WriteInt32(ShiftedId(ReadInt32(value), kHwSlot2Offset)));
            continue;
        }
        strings.emplace(prefix + key, value);
    }
    mParamValues = std::move(params);
    mStringValues = std::move(strings);
    return true;
}

// Chooses both effect selectors from the instrument of the first child alone; the second child has
// no influence. An empty first slot sets both to 0.
bool PresetData::AdjustFxSelectors()
{
    if (mChildren.empty() || mId.mInstrumentId != PresetCatalog::kTonariumId)
        return false;
    const int32_t first = mChildren[0].mInstrumentId;
    auto in = [first](std::initializer_list<int32_t> ids) {
        return std::find(ids.begin(), ids.end(), first) != ids.end();
    };
    // Defaults for a first instrument found in none of the lists below.
    int a = 7;
    float x = 0.4166667f;
    if (first == 0)
    {
        a = 0;
        x = 0.0f;
    }
    else if (in({9, 12, 23, 88}))
    {
        a = 4;
        x = 0.5f;
    }
    else if (in({11, 14, 18, 38, 57, 87, 98, 103}))
        x = 0.33333334f;
    else if (in({13, 27, 36}))
        a = 4;
    else if (in({17, 59}))
        a = 6;
    mParamValues["FX1_SELECTOR"] = x;
    // Selector values are steps of one twelfth: a = 4 gives 0.3333 and a = 7 gives 0.5833. The x
    // values lie on the same grid, so a first instrument 9 yields 6/12 for FX1 and 4/12 for FX2.
    mParamValues["FX2_SELECTOR"] = static_cast<float>(a) * 0.083333336f;
    return true;
}

// Turns the child of a slot into the whole record. Its own children come up from
// mChildrenOfChildren, its keys lose the slot prefix, and keys of the host or of the other slot
// are dropped.
bool PresetData::ConvertTonariumSlotToPluginSingle(unsigned slot, bool keepIdentity)
{
    if (slot == 0)
    {
        CLOG("preset", LogLevel::Info, "Cannot convert slot 0 (Not supported) - ", mId.ToString());
        return false;
    }
    if (!IsMultiHost(mId.mInstrumentId))
        PRESET_REFUSE("Can convert ONLY tonarium - ");
    // A host in single mode can only give out slot 1.
    if (mId.mMode == PresetDataId::eMode_Single && slot != 1)
        PRESET_REFUSE("Cannot convert slot " + std::to_string(slot) + " as the current slot is a Single - ");
    if (mChildren.size() < slot)
        PRESET_REFUSE("Trying to extract slot " + std::to_string(slot) + " to single when preset only has " +
                      std::to_string(mChildren.size()) + " children - ");
    // Name and pack are saved before mId is replaced. For a two-part multi they are not carried
    // over, so the child keeps its own; empty ones do not overwrite the child's either.
    std::string name;
    std::string pack;
    if (keepIdentity && !mId.IsTwoPartMulti())
    {
        name = mId.mName;
        pack = mId.mPackName;
    }
    const std::vector<PresetDataId> children = slot <= mChildrenOfChildren.size() ? mChildrenOfChildren[slot - 1]
                                                                                  : std::vector<PresetDataId> {};
    // The child must be read before mChildren is replaced on the next line, since that assignment
    // destroys it.
    mId = mChildren[slot - 1];
    mChildren = children;
    mChildrenOfChildren.resize(mChildren.size());
    if (!name.empty())
        mId.mName = name;
    if (!pack.empty())
        mId.mPackName = pack;

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> params;
    for (const auto& [key, value] : mParamValues)
        if (StartsWith(key, prefix))
            params.emplace(key.substr(prefix.size()), value);
    std::map<std::string, std::string> strings;
    for (const auto& [key, value] : mStringValues)
    {
        if (!StartsWith(key, prefix))
            continue;
        std::string rest = key.substr(prefix.size());
        // Undoes the shift of slot 2, so 23 becomes 3. An id of -1 and values shorter than four
        // bytes pass through unchanged.
        if (slot == 2 && StartsWith(rest, kHwMapped) && value.size() >= 4 && ReadInt32(value) != -1)
            strings.emplace(std::move(rest), WriteInt32(ShiftedId(ReadInt32(value), -kHwSlot2Offset)));
        else
            strings.emplace(std::move(rest), value);
    }
    mParamValues = std::move(params);
    mStringValues = std::move(strings);
    return true;
}

// Puts a single into one slot of an existing multi and leaves the other slot and the unprefixed
// keys alone.
bool PresetData::ReplaceTonariumSlotWithPluginSingle(const PresetData& source, unsigned slot)
{
    if (slot == 0)
    {
        CLOG("preset", LogLevel::Info, "Cannot load a preset on slot 0 ", mId.ToString());
        return false;
    }
    if (slot > 2)
        PRESET_REFUSE("Cannot convert on slot bigger than 2 (tonarium slots nb)");
    if (mId.mInstrumentId != PresetCatalog::kTonariumId)
        PRESET_REFUSE("Cannot replace a slot in a preset that is not an tonarium preset.");
    // Since this record must be a Tonarium one and the source must not, the source cannot be this
    // same object, whose keys are erased below.
    if (source.mId.mInstrumentId == PresetCatalog::kTonariumId)
        PRESET_REFUSE("Must replace an tonarium slot with a single instrument preset data source.");
    if (mId.mMode != PresetDataId::eMode_Multi)
        PRESET_REFUSE("Tonarium presets must have eMode_Multi.");
    if (mChildren.size() < 2)
        mChildren.resize(2);
    if (mChildrenOfChildren.size() < 2)
        mChildrenOfChildren.resize(2);
    mChildren[slot - 1] = source.mId;
    mChildrenOfChildren[slot - 1] = source.mChildren;
    SetPart(mId, slot, source.mId.mInstrumentId, source.mId.mVariationIndex, source.mId.mInstrumentVersion);
    StampHostVersion(mId, __func__, __LINE__);
    const std::string prefix = SlotPrefix(slot);
    // The slot's old keys go first; otherwise a key that the source lacks would survive from the
    // previous instrument.
    std::erase_if(mParamValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(mStringValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    for (const auto& [name, value] : source.mParamValues)
        mParamValues[prefix + name] = value;
    for (const auto& [key, value] : source.mStringValues)
        mStringValues[prefix + key] = value;
    return true;
}

// Empties the slot but keeps its place in mChildren, so the numbers of the other slots and their
// key prefixes stay valid.
bool PresetData::RemoveSlot(unsigned slot)
{
    if (slot == 0)
        PRESET_REFUSE("This preset is a Single - cannot remove slot - ");
    if (!IsMultiHost(mId.mInstrumentId))
        PRESET_REFUSE("Can remove slot ONLY on tonarium - ");
    if (mChildren.size() < slot)
        PRESET_REFUSE("Trying to remove slot " + std::to_string(slot) + " when preset only has " +
                      std::to_string(mChildren.size()) + " children - ");
    // Only slots 1 and 2 have part fields; a higher slot has just its child record and keys.
    if (slot == 1 || slot == 2)
        SetPart(mId, slot, 0, -1, "");
    mChildren[slot - 1] = PresetDataId();
    if (slot <= mChildrenOfChildren.size())
        mChildrenOfChildren[slot - 1].clear();
    const std::string prefix = SlotPrefix(slot);
    std::erase_if(mParamValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(mStringValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    return true;
}

// Moves the keys of child x to child y, both counted from 0, hence the + 1 to get slot numbers.
// Only the keys of x survive, under the prefix of y; the others are dropped. The child records
// themselves are not touched.
bool PresetData::ConvertPresetChildXToChildY(int x, int y)
{
    if (x == y)
    {
        CLOG("preset", LogLevel::Info, "Do not convert when src and dest are identical");
        return false;
    }
    if (PresetCatalog::GetSlotNaming(0, mId.mInstrumentId).prefix.empty())
        PRESET_REFUSE("Cannot convert slot when no instrument specified - ");
    const std::string from = PresetCatalog::GetSlotNaming(static_cast<unsigned>(x + 1), mId.mInstrumentId).prefix;
    const std::string to = PresetCatalog::GetSlotNaming(static_cast<unsigned>(y + 1), mId.mInstrumentId).prefix;
    std::map<std::string, float> params;
    for (const auto& [key, value] : mParamValues)
        if (StartsWith(key, from))
            params.emplace(to + key.substr(from.size()), value);
    std::map<std::string, std::string> strings;
    for (const auto& [key, value] : mStringValues)
        if (StartsWith(key, from))
            strings.emplace(to + key.substr(from.size()), value);
    mParamValues = std::move(params);
    mStringValues = std::move(strings);
    return true;
}

// Copies the source, values and children included, and then puts the new identity in. With a slot
// above 0, id becomes the child of that slot; with slot 0 it becomes the record itself under
// instrumentId.
PresetData::PresetData(const PresetDataId& id, const PresetData& source, unsigned slot, int32_t instrumentId)
    : PresetData(source)
{
    if (slot > 0)
    {
        // A single source has no host identity to keep, so one is built around id: id's instrument
        // and version go to part 1 and the record takes the host's id. For any other mode the
        // source's own identity stays.
        if (source.mId.mMode == PresetDataId::eMode_Single)
        {
            mId = id;
            mId.mInstrumentPart1 = id.mInstrumentId;
            mId.mInstrumentVersionPart1 = id.mInstrumentVersion;
            mId.mInstrumentId = PresetCatalog::kTonariumId;
            mId.mInstrumentVersion = id.mHostVersionLast;
            mId.mMode = PresetDataId::eMode_Single;
        }
        // Grows the list only when needed, so children in higher slots are kept.
        if (mChildren.size() < slot)
            mChildren.resize(slot);
        mChildren[slot - 1] = id;
    }
    else
    {
        mId = id;
        mId.mInstrumentId = instrumentId;
        // Instrument 26 is multi whatever mode id brings along.
        if (instrumentId == 26)
            mId.mMode = PresetDataId::eMode_Multi;
        const unsigned count = PresetCatalog::GetSlotCountForInstrument(instrumentId);
        if (count != 0 && mId.mMode == PresetDataId::eMode_Multi)
        {
            mChildren.resize(count);
            // Outside Tonarium all slots of a multi hold the same instrument, so each child
            // becomes a single of instrumentId.
            if (instrumentId != PresetCatalog::kTonariumId)
                for (PresetDataId& child : mChildren)
                {
                    child.mMode = PresetDataId::eMode_Single;
                    child.mInstrumentId = instrumentId;
                }
        }
    }
    // Cleared for both branches, so neither id nor the source passes these two flags on.
    mId.mRuntimeFlag2 = false;
    mId.mRuntimeFlag3 = false;
}

// Missing keys are skipped; the result is true once at least one key was erased.
bool PresetData::RemoveKeys(const std::vector<std::string>& params, const std::vector<std::string>& strings)
{
    bool erased = false;
    for (const std::string& name : params)
        erased |= mParamValues.erase(name) > 0;
    for (const std::string& key : strings)
        erased |= mStringValues.erase(key) > 0;
    return erased;
}

// Collects every possible macro key and erases those present, so the result tells whether
// something was removed. The index counts from 0 while the keys count from 1: index 2 removes
// "Macro3", and no index removes all four.
bool PresetData::RemoveMacrosParameters(unsigned slot, std::optional<unsigned> index)
{
    const std::string p = slot > 0 ? PresetCatalog::GetSlotNaming(slot, mId.mInstrumentId).prefix : std::string();
    if (index && *index > 3)
    {
        CLOG_AT("preset", LogLevel::Error, "Cannot remove macro at index ", *index, " ", mId.ToString());
        return false;
    }
    std::vector<std::string> params;
    std::vector<std::string> strings;
    const unsigned first = index ? *index + 1 : 1;
    const unsigned last = index ? *index + 1 : 4;
    for (unsigned n = first; n <= last; ++n)
    {
        const std::string macro = p + "Macro" + std::to_string(n);
        params.push_back(p + "__Macro" + std::to_string(n));
        strings.push_back(p + "__Macro" + std::to_string(n) + "_Name");
        // For one macro this loop lists 36 x 70 = 2520 parameter names: five fields, one last
        // active point and 32 X/Y pairs for each number.
        for (int i = 1; i <= 36; ++i)
        {
            const std::string t = std::to_string(i);
            for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
                params.push_back(macro + field + t);
            params.push_back(macro + "_Env" + t + "_LastActivePointIndex");
            for (int j = 1; j <= 32; ++j)
            {
                params.push_back(macro + "_Env" + t + "_PointX" + std::to_string(j));
                params.push_back(macro + "_Env" + t + "_PointY" + std::to_string(j));
            }
            strings.push_back(macro + "_Mapped" + t);
        }
    }
    // These entries carry no macro number, so they go only when all macros are removed.
    if (!index)
        for (int k = 0; k <= 19; ++k)
        {
            strings.push_back(p + kHwMapped + std::to_string(k));
            strings.push_back(p + "__Mapped__" + std::to_string(k));
        }
    return RemoveKeys(params, strings);
}

// Overwrites the names in the slot that GetEffectiveInstrument reports. An index above 3 matches
// none of them and still returns true.
bool PresetData::SetDefaultMacroNames(std::optional<unsigned> index)
{
    static const char* const names[] = {"Brightness", "Timbre", "Time", "Movement"};
    const std::string p =
        PresetCatalog::GetSlotNaming(static_cast<unsigned>(GetEffectiveInstrument().second), mId.mInstrumentId).prefix;
    for (unsigned n = 0; n < 4; ++n)
        if (!index || *index == n)
            mStringValues[p + "__Macro" + std::to_string(n + 1) + "_Name"] = names[n];
    return true;
}

// Lowers the whole name and raises its first letter, so "BRIGHTNESS" becomes "Brightness"; "fx" in
// any case becomes "FX". Names that are absent are not created.
bool PresetData::NormalizeMacroNames()
{
    const std::string p =
        PresetCatalog::GetSlotNaming(static_cast<unsigned>(GetEffectiveInstrument().second), mId.mInstrumentId).prefix;
    for (int n = 1; n <= 4; ++n)
    {
        const auto it = mStringValues.find(p + "__Macro" + std::to_string(n) + "_Name");
        if (it == mStringValues.end())
            continue;
        std::string& text = it->second;
        // The character is taken as unsigned because std::tolower is undefined for negative
        // values, which bytes above 127 can be as plain char.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        if (text == "fx")
            text = "FX";
        else if (!text.empty())
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return true;
}

// Covers the 4 x 36 keys without a slot prefix; the same keys of a slot stay.
bool PresetData::RemoveMacroMappedKeys()
{
    bool erased = false;
    for (int n = 1; n <= 4; ++n)
        for (int i = 1; i <= 36; ++i)
            erased |= mStringValues.erase("Macro" + std::to_string(n) + "_Mapped" + std::to_string(i)) > 0;
    return erased;
}
} // namespace JuceVelmoraLib
