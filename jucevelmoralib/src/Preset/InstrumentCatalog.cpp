#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include "basictools/CLog.h"

#include <array>
#include <cctype>
#include <climits>
#include <set>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Only the product's own record, the multi-instrument host and the empty record are published here;
// every other id stays empty, so "no instrument" for every lookup.
const std::array<InstrumentRecord, InstrumentCatalog::Size>& Records()
{
    static const std::array<InstrumentRecord, InstrumentCatalog::Size> records = [] {
        std::array<InstrumentRecord, InstrumentCatalog::Size> r {};
        r[InstrumentCatalog::MultiHostId] = {"Tonarium", 5,     "Tonarium", 8,         " ",
                                             "tonarium", false, "Tonarium", "Tonarium"};
        r[InstrumentCatalog::ProductId] = {"Zorvek", 1, "Zorvek", 1, "", "zorvek", false, "Zorvek", "Zorvek"};
        return r;
    }();
    return records;
}

enum class PartLayout
{
    None,
    Parts,
    Patches,
    Programs,
    Voices,
};

PartLayout LayoutOf(uint32_t id)
{
    switch (id)
    {
    case 1:
    case 50:
    case 60: return PartLayout::Parts;
    case 4: return PartLayout::Patches;
    case 7: return PartLayout::Programs;
    case 13:
    case 26: return PartLayout::Voices;
    default: return PartLayout::None;
    }
}

// std::stoi's reading: leading blanks, an optional sign, then digits up to the first other character.
int32_t ParseId(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        throw std::invalid_argument("invalid stoi argument");
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            throw std::out_of_range("stoi argument out of range");
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

std::set<int32_t> IdSet(const std::vector<std::string>& ids)
{
    std::set<int32_t> set {0};
    for (const auto& text : ids)
        set.insert(ParseId(text));
    return set;
}

int32_t SlotsOf(int32_t id)
{
    const auto& variations = InstrumentVariations();
    const auto it = variations.find(id);
    return (it != variations.end() && it->second.enabled) ? static_cast<int32_t>(it->second.values.size()) : 1;
}
} // namespace

std::string GetCategoryName(int32_t category)
{
    static const char* const names[] = {"No Category",
                                        "Analog Synthesizers",
                                        "Digital Synthesizers",
                                        "Pianos",
                                        "Organs",
                                        "Vocals",
                                        "Strings",
                                        "Samplers",
                                        "Other",
                                        "Effects",
                                        "Companion"};
    return category >= 0 && category <= 10 ? names[category] : "";
}

const InstrumentRecord& InstrumentCatalog::Get(uint32_t id)
{
    return Records()[id < Size ? id : 0];
}

std::string InstrumentCatalog::GetName(uint32_t id)
{
    return id < Size ? Records()[id].name : "";
}

std::string InstrumentCatalog::GetNameWithOverride(uint32_t id)
{
    const auto& overrides = InstrumentNameOverrides();
    const auto it = overrides.find(id);
    return it != overrides.end() ? it->second : GetName(id);
}

std::string InstrumentCatalog::GetSplashName(uint32_t id)
{
    const auto& variations = InstrumentVariations();
    const auto it = variations.find(static_cast<int32_t>(id));
    if (it != variations.end() && !it->second.values.empty())
        return it->second.values.front();
    return GetName(id);
}

std::string InstrumentCatalog::ResolveOverrideName(const std::string& text)
{
    for (const auto& [id, name] : InstrumentNameOverrides())
        if (name == text)
            return GetName(id);
    return text;
}

uint32_t InstrumentCatalog::FindIdByName(const std::string& name)
{
    for (uint32_t id = 0; id < Size; ++id)
        if (Records()[id].name == name)
            return id;
    return 0;
}

uint32_t InstrumentCatalog::FindIdByDisplayName(const std::string& displayName)
{
    for (uint32_t id = 0; id < Size; ++id)
        if (GetDisplayName(id, true) == displayName)
            return id;
    return 0;
}

std::string InstrumentCatalog::GetResourceName(uint32_t id)
{
    const InstrumentRecord& record = Get(id);
    return record.version > 1 ? record.name + std::to_string(record.version) : record.name;
}

std::string InstrumentCatalog::GetDisplayName(uint32_t id, bool withVersion)
{
    if (id == 0 || id >= Size)
        return "";
    const InstrumentRecord& record = Records()[id];
    std::string text = record.name + record.suffix;
    if (!record.noVersionInDisplayName && withVersion && record.version > 1)
        text += std::to_string(record.version);
    return text;
}

bool InstrumentCatalog::IsEffect(uint32_t id)
{
    return id < Size && Records()[id].category == static_cast<int32_t>(InstrumentCategory::Effects);
}

std::vector<std::string> InstrumentCatalog::GetEffectIds()
{
    std::vector<std::string> ids;
    ids.reserve(50);
    for (uint32_t id = 0; id < Size; ++id)
        if (IsEffect(id))
            ids.push_back(std::to_string(id));
    return ids;
}

const std::map<uint32_t, std::string>& InstrumentNameOverrides()
{
    static const std::map<uint32_t, std::string> table;
    return table;
}

const std::map<int32_t, VariationSet>& InstrumentVariations()
{
    return PresetCatalog::InstrumentVariations();
}

const std::map<uint32_t, uint32_t>& InstrumentReplacements()
{
    static const std::map<uint32_t, uint32_t> table {{1, 60}, {3, 94},  {4, 72},  {6, 68},  {7, 58}, {8, 103},
                                                     {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73}};
    return table;
}

const std::map<std::string, std::string>& RenamedInstruments()
{
    static const std::map<std::string, std::string> table;
    return table;
}

int32_t CountVariationSlots(const std::vector<std::string>& ids)
{
    int32_t count = 0;
    for (const int32_t id : IdSet(ids))
        count += SlotsOf(id);
    return count;
}

VariationSlot FindVariationSlot(const std::vector<std::string>& ids, uint32_t id)
{
    int32_t offset = 0;
    for (const int32_t member : IdSet(ids))
    {
        if (member == static_cast<int32_t>(id))
        {
            const auto& variations = InstrumentVariations();
            const auto it = variations.find(member);
            if (it != variations.end() && it->second.enabled && !it->second.values.empty())
                return {offset, it->second.values.front()};
            return {offset, InstrumentCatalog::GetName(id)};
        }
        offset += SlotsOf(member);
    }
    return {};
}

uint32_t GetSlotCountForInstrument(uint32_t id)
{
    switch (LayoutOf(id))
    {
    case PartLayout::Parts:
    case PartLayout::Programs: return 2;
    case PartLayout::Voices: return id == 13 ? 12 : 10;
    default: return 0;
    }
}

SlotNaming GetSlotNaming(unsigned part, uint32_t id)
{
    const std::string n = std::to_string(part);
    switch (LayoutOf(id))
    {
    case PartLayout::Parts: return part > 0 ? SlotNaming {"_Slot" + n + "_", "Part " + n} : SlotNaming {};
    case PartLayout::Patches: return {"Patch" + n + "_", "Patch " + std::to_string(part + 1)};
    case PartLayout::Programs: return {"PROG" + n + "_", part == 0 ? "Upper" : "Lower"};
    case PartLayout::Voices: return {"Voice" + n + "_", "Voice " + std::to_string(part + 1)};
    default: return {};
    }
}

void LogPresetConverted(std::string_view category, std::string_view file, char separator, int line,
                        std::string_view function, uint32_t instrument)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, LogLevel::Error))
        return;
    const std::string& name = InstrumentCatalog::Get(instrument).name;
    log->Log(category, LogLevel::Error, file, separator, line, " [", function, "] ",
             "Preset converted coming from instrument ", name);
}
} // namespace JuceVelmoraLib
