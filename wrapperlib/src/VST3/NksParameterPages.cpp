/*
 * Turns parameter descriptors into what an NKS host shows, and keyboard-layout values into key
 * colours. BuildGroupTree walks the descriptors through the lookup and sorts shortened names into
 * sections and groups; BuildMetadata takes such a tree, shortens the names once more and adds an
 * attribute for each parameter ClassifyAttribute recognises. Both loops filter with
 * IsExportedParam, so they cover the same parameters when given the same lookup and count.
 * ComputeKeyColours is a separate path that needs only the layout values. No function here keeps
 * state between calls.
 */
#include "wrapperlib/src/VST3/NksParameterPages.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace WrapperLib::NksPages
{
namespace
{
constexpr const char* kMasterSection = "Master";
constexpr const char* kMainGroup = "Main";

// Works byte by byte, so the result is as long as the input; MetadataParamName relies on that when
// it applies an offset found in the lowered text to the original.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can give for UTF-8 bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Text made of blanks only gives an empty string, since both loops stop where begin and end meet.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Item index of a discrete value: clamp(floor(N × v), 0, N − 1).
int32_t ItemIndex(size_t items, float value)
{
    // Catches the empty list before items - 1 can wrap, and keeps NaN out of the integer cast.
    if (items <= 1 || !std::isfinite(value))
        return 0;
    // With 5 items, 0.5 gives floor(2.5) = 2, while 1.0 gives 5 and is clamped to the last index,
    // 4.
    const double index = std::floor(static_cast<double>(items) * value);
    return static_cast<int32_t>(std::clamp(index, 0.0, static_cast<double>(items - 1)));
}

// round(k × v) with halves away from zero, limited to the given range.
int32_t ScaledRound(double k, float value, int32_t lowest, int32_t highest)
{
    // NaN would pass through std::clamp and make the cast undefined, so a non-finite value takes
    // the lowest result.
    if (!std::isfinite(value))
        return lowest;
    return static_cast<int32_t>(
        std::clamp(std::round(k * value), static_cast<double>(lowest), static_cast<double>(highest)));
}

// floor(k × v), limited to the given range.
int32_t ScaledFloor(double k, float value, int32_t lowest, int32_t highest)
{
    if (!std::isfinite(value))
        return lowest;
    return static_cast<int32_t>(
        std::clamp(std::floor(k * value), static_cast<double>(lowest), static_cast<double>(highest)));
}

// Colours the half-open range from..to, clipped to the 128 keys; nothing is written when from is
// not below to. A later call overwrites an earlier one, which ComputeKeyColours uses to layer
// zones.
void Fill(KeyColours& colours, int32_t from, int32_t to, uint8_t code)
{
    from = std::max(from, 0);
    to = std::min(to, static_cast<int32_t>(kKeyCount));
    for (int32_t key = from; key < to; ++key)
        colours[static_cast<size_t>(key)] = code;
}

bool Is(const std::optional<KeyLayoutParam>& param, ParamId id)
{
    return param && param->mId == id;
}
bool IsOn(const std::optional<KeyLayoutParam>& param)
{
    return param && param->mValue != 0.0f;
}
} // namespace

bool IsExportedParam(const ParamDescriptor& descriptor)
{
    return descriptor.mVstFlags != kMidiCcHelperType &&
           (descriptor.mFlags & (ParamFlags::SavedInState | ParamFlags::SavedInPreset)) != 0;
}

// "Filter Cutoff" without "Filter" becomes "Cutoff", but "Osc 1" without "Osc" would leave a bare
// number and so stays whole.
void StripNamePrefix(std::string& name, const std::string& prefix)
{
    if (prefix.size() > name.size() || name.compare(0, prefix.size(), prefix) != 0)
        return;
    std::string rest = Trim(name.substr(prefix.size()));
    if (rest.empty() || std::isdigit(static_cast<unsigned char>(rest.front())))
        return;
    name = std::move(rest);
}

// "Osc 1 Mod" gives "Osc 1". "Osc 1" alone gives nothing, because the prefix would be the whole
// section text, which BuildGroupTree strips anyway.
std::optional<std::string> SectionPrefix(const std::string& section)
{
    const auto digit = std::find_if(section.begin(), section.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    if (digit == section.end() || digit + 1 == section.end())
        return std::nullopt;
    return std::string(section.begin(), digit + 1);
}

std::vector<nks::Section> BuildGroupTree(size_t paramCount, const DescriptorLookup& lookup)
{
    std::vector<nks::Section> sections;
    for (uint32_t i = 0; i < paramCount; ++i)
    {
        const ParamDescriptor* descriptor = lookup(i);
        if (descriptor == nullptr || !IsExportedParam(*descriptor))
            continue;
        const std::string section = descriptor->mParentGroupName.empty() ? std::string(kMasterSection)
                                                                         : descriptor->mParentGroupName;
        std::string group = descriptor->mGroupName.empty() ? std::string(kMainGroup) : descriptor->mGroupName;
        std::string name = descriptor->mDisplayName;
        const std::optional<std::string> prefix = SectionPrefix(section);

        // The longest prefix goes first: "Filter Envelope Attack" in section "Filter", group
        // "Envelope" becomes "Attack" here, whereas stripping the section first would leave
        // "Envelope Attack". Each later call works on what the earlier ones left.
        StripNamePrefix(name, section + " " + group);
        if (prefix)
            StripNamePrefix(name, *prefix + " " + group);
        StripNamePrefix(name, group);
        StripNamePrefix(name, section);
        if (prefix)
            StripNamePrefix(name, *prefix);
        // Done after the names, which are matched against the full group text. A group equal to
        // its section keeps its name, as nothing would remain.
        StripNamePrefix(group, section);

        auto sectionIt = std::find_if(sections.begin(), sections.end(),
                                      [&](const nks::Section& s) { return s.mName == section; });
        // Sections keep the order in which their first parameter appears, except that the master
        // section goes to the front. The iterator is taken from insert because the old one may no
        // longer be valid.
        if (sectionIt == sections.end())
            sectionIt = sections.insert(section == kMasterSection ? sections.begin() : sections.end(),
                                        nks::Section {section, {}});
        // Bound only after the section insert, which may move the sections in memory.
        std::vector<nks::Group>& groups = sectionIt->mGroups;
        auto groupIt = std::find_if(groups.begin(), groups.end(),
                                    [&](const nks::Group& g) { return g.mName == group; });
        if (groupIt == groups.end())
            groupIt = groups.insert(group == kMainGroup ? groups.begin() : groups.end(), nks::Group {group, {}});
        groupIt->mEntries.push_back({static_cast<int32_t>(i), std::move(name)});
    }
    return sections;
}

// The first match wins, so the order of the tests matters: "Random S&H" is "Rand", not "S&H". A
// saw that names neither direction gets a class of its own.
std::string ClassifyWaveformItem(const std::string& itemText)
{
    const std::string text = Lower(itemText);
    if (Contains(text, "rand"))
        return "Rand";
    if (Contains(text, "noise"))
        return std::string(stlutils::WaveformNoise);
    if (Contains(text, "square"))
        return std::string(stlutils::WaveformSquare);
    if (Contains(text, "saw"))
    {
        if (Contains(text, "up"))
            return std::string(stlutils::WaveformSaw);
        if (Contains(text, "down"))
            return std::string(stlutils::WaveformSaw2);
        return std::string(stlutils::WaveformSaw3);
    }
    if (Contains(text, "sine"))
        return std::string(stlutils::WaveformSine);
    if (Contains(text, "tri"))
        return std::string(stlutils::WaveformTriangle);
    if (Contains(text, "s & h") || Contains(text, "s&h") || Contains(text, "snh"))
        return "S&H";
    return "default";
}

// The tests run in order and a parameter gets at most one attribute, so a symmetric range makes
// even a waveform parameter bipolar.
std::optional<nks::Attribute> ClassifyAttribute(uint32_t index, const ParamDescriptor& descriptor)
{
    const auto id = static_cast<int32_t>(index);
    const float minimum = descriptor.mMapping.GetMin();
    const float maximum = descriptor.mMapping.GetMax();
    // Needs exact symmetry around zero: -12 to 12 qualifies, -12 to 24 does not.
    if (minimum < 0.0f && maximum == -minimum)
        return nks::Attribute {id, nks::kAttributeBipolar, 0, 0, {}};
    if (Contains(Lower(descriptor.mDisplayName), "on/off") && !descriptor.mIsDiscrete)
        return nks::Attribute {id, nks::kAttributeOnOff, 0, 2, {"Off", "On"}};
    const ItemList& items = descriptor.GetItemList();
    const std::string name = Lower(descriptor.mName);
    // This test reads mName, while the on/off test above reads the display name. Lists of one or
    // two items are not treated as waveforms.
    if (descriptor.mIsDiscrete && items.Size() >= 3 && (Contains(name, "wave") || Contains(name, "shape")))
    {
        // The count is the full size of the item list, while mValues leaves out items that read
        // just "off" or "on": Off, Sine, Square gives count 3 and two values.
        nks::Attribute attribute {id, nks::kAttributeWaveform, 6, static_cast<int32_t>(items.Size()), {}};
        for (const std::string& text : items.mTexts)
        {
            const std::string lower = Lower(text);
            if (lower == "off" || lower == "on")
                continue;
            attribute.mValues.push_back(ClassifyWaveformItem(text));
        }
        return attribute;
    }
    return std::nullopt;
}

std::string MetadataParamName(const std::string& name)
{
    const size_t at = Lower(name).find("on/off");
    if (at == std::string::npos)
        return name;
    std::string cut = Trim(name.substr(0, at));
    // "Filter On/Off" becomes "Filter"; a name that is only "On/Off" would end up empty and is
    // kept.
    return cut.empty() ? name : cut;
}

nks::Metadata BuildMetadata(const std::vector<nks::PerformanceEntry>& performance,
                            const std::vector<nks::Section>& sections, size_t paramCount,
                            const DescriptorLookup& lookup)
{
    nks::Metadata metadata;
    // The reference stays valid because no second page is added to the vector.
    nks::PerformancePage& page = metadata.mPerformance.emplace_back();
    page.mName = "Main";
    for (const nks::PerformanceEntry& entry : performance)
    {
        CLOG("parameters", LogLevel::Info, "[NKS] Performance: ", entry.mName);
        page.mEntries.push_back(entry);
    }
    // A copy, so the renaming below leaves the caller's tree with its longer names.
    metadata.mSections = sections;
    for (nks::Section& section : metadata.mSections)
        for (nks::Group& group : section.mGroups)
            for (nks::GroupEntry& entry : group.mEntries)
            {
                entry.mName = MetadataParamName(entry.mName);
                CLOG("parameters", LogLevel::Info, "[NKS] Group: ", section.mName, " Section:", group.mName,
                     " Parameter:", entry.mName);
            }
    for (uint32_t i = 0; i < paramCount; ++i)
    {
        const ParamDescriptor* descriptor = lookup(i);
        if (descriptor == nullptr || !IsExportedParam(*descriptor))
            continue;
        if (auto attribute = ClassifyAttribute(i, *descriptor))
            metadata.mAttributes.push_back(std::move(*attribute));
    }
    return metadata;
}

// The branches are tried in order and the first that applies decides the result. Keys it does not
// fill stay empty, and a parameter that concerns no branch gives an entirely empty result.
KeyColours ComputeKeyColours(const KeyLayout& layout, ParamId id, float idValue)
{
    KeyColours colours {};
    const bool refresh = id == kNoParamId;

    // On a refresh this branch wins whenever the layout has the parameter, so no split colours are
    // computed then. Index 36 gives keys 0 to 35 code 17 and leaves the rest empty.
    if (layout.mFirstPlayableNote && (refresh || id == layout.mFirstPlayableNote->mId))
    {
        const KeyLayoutParam& first = *layout.mFirstPlayableNote;
        Fill(colours, 0, ItemIndex(first.mItemCount, first.mValue), 17);
        return colours;
    }
    // The 128 ids from mNoteColor1 on stand for one key each: base id + 60 colours key 60 alone.
    // The id is compared with the base before the subtraction so that the difference cannot be
    // negative or wrap.
    if (layout.mNoteColor1 && !refresh && id >= layout.mNoteColor1->mId && id - layout.mNoteColor1->mId < kKeyCount)
    {
        const int32_t code = std::isfinite(idValue) ? static_cast<int32_t>(std::clamp(idValue, 0.0f, 255.0f)) : 0;
        colours[id - layout.mNoteColor1->mId] = static_cast<uint8_t>(code);
        return colours;
    }
    // A refresh that gets this far ends here, even without split parameters: the whole keyboard
    // then takes code 16.
    if (refresh || Is(layout.mSplitPoint, id) || Is(layout.mSplitMode, id))
    {
        if (layout.mSplitPoint && IsOn(layout.mSplitMode))
        {
            // A value of 0.5 gives 64, so keys 0 to 63 get code 1 and 64 to 127 code 6. At 1.0 the
            // split is 128 and the upper zone is empty.
            const int32_t split = ScaledFloor(128.0, layout.mSplitPoint->mValue, 0, 128);
            Fill(colours, 0, split, 1);
            Fill(colours, split, 128, 6);
        }
        else
        {
            Fill(colours, 0, 128, 16);
        }
        return colours;
    }
    if (Is(layout.mGreyKeys, id) || Is(layout.mBassOnOff, id))
    {
        Fill(colours, 0, 21, 17);
        if (IsOn(layout.mBassOnOff))
        {
            // The first key of the upper zone: keys 21 to 59 get code 1 with grey keys on, 21 to
            // 47 with them off.
            const int32_t bass = IsOn(layout.mGreyKeys) ? 60 : 48;
            Fill(colours, 21, bass, 1);
            Fill(colours, bass, 109, 6);
        }
        else
        {
            Fill(colours, 21, 109, 16);
        }
        Fill(colours, 109, 128, 17);
        return colours;
    }
    if (layout.mUpperSplit && layout.mLowerSplit && layout.mMidiMode &&
        (Is(layout.mUpperSplit, id) || Is(layout.mLowerSplit, id) || Is(layout.mMidiMode, id)))
    {
        // Values 0, 0.25, 0.5, 0.75 and 1 give modes 0 to 4. The wide limits let a value outside
        // that range, or a non-finite one, miss those modes instead of being clamped into one.
        const int32_t mode = ScaledRound(4.0, layout.mMidiMode->mValue, -1000, 1000);
        if (mode == 1)
        {
            Fill(colours, 0, 128, 17);
            // Both limited to a byte's range; a split at 0 stays at the bottom rather than wrapping.
            int32_t lower = std::clamp(ScaledRound(129.0, layout.mLowerSplit->mValue, 0, 256) - 1, 0, 255);
            // 0.5 gives 64.5, rounded to 65, less one: key 64.
            const int32_t upper = std::clamp(ScaledRound(129.0, layout.mUpperSplit->mValue, 0, 256) - 1, 0, 255);
            // Keys from 36 up to the lower split get code 10, but none above 48. With a lower
            // split of 35 or less this zone vanishes and the next one starts at 36.
            if (lower > 35)
                Fill(colours, 36, std::min(lower, 49), 10);
            else
                lower = 36;
            // With lower at 38 and upper at 64, keys 36 and 37 have code 10, 38 to 63 get 1 and 64
            // to 84 get 6. If the upper split lies below the lower one, the code 1 zone is empty.
            const int32_t split = std::clamp(upper, 36, 85);
            Fill(colours, lower, split, 1);
            Fill(colours, split, 85, 6);
        }
        else if (Is(layout.mMidiMode, id))
        {
            // Outside mode 1 only a change of the mode itself recolours; moving a split then
            // returns no colours.
            Fill(colours, 0, 128, 17);
            if (mode == 0 || mode == 4)
                Fill(colours, 36, 85, 6);
            else if (mode == 2)
                Fill(colours, 36, 49, 10);
            else if (mode == 3)
                Fill(colours, 36, 85, 1);
            else
                Fill(colours, 0, 128, 16);
        }
    }
    return colours;
}
} // namespace WrapperLib::NksPages
