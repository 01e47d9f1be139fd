#include "jucevelmoralib/src/Preset/PresetCatalog.h"

namespace JuceVelmoraLib::PresetCatalog
{
namespace
{
struct Record
{
    const char* name;
    const char* displayName;
    int version;
    int category;
};

const std::map<int32_t, Record>& Records()
{
    static const std::map<int32_t, Record> records {
        {0, {"", "", 0, 0}},
        {kTonariumId, {"Tonarium", "Tonarium", 5, 0}},
        {kProductId, {"Zorvek", "Zorvek", 1, 1}},
    };
    return records;
}

const Record* Find(int32_t id)
{
    const auto it = Records().find(id);
    return it == Records().end() ? nullptr : &it->second;
}

std::string Join(std::string_view a, const std::string& b, std::string_view c = {})
{
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

bool IsMultiHost(int32_t id)
{
    return id == 1 || id == 50 || id == 60;
}
} // namespace

int GetCategory(int32_t id)
{
    const Record* record = Find(id);
    return record ? record->category : 0;
}

int GetVersion(int32_t id)
{
    const Record* record = Find(id);
    return record ? record->version : 0;
}

std::string GetName(int32_t id)
{
    const Record* record = Find(id);
    return record ? record->name : "";
}

std::string GetDisplayName(int32_t id, bool withVersion)
{
    const Record* record = Find(id);
    if (!record || id == 0)
        return "";
    std::string text = record->displayName;
    if (withVersion && record->version > 1)
        text.append(" ").append(std::to_string(record->version));
    return text;
}

bool IsEffect(int32_t id)
{
    return id < 105 && GetCategory(id) == 9;
}

SlotNaming GetSlotNaming(unsigned slot, int32_t id)
{
    const std::string n = std::to_string(slot);
    const std::string next = std::to_string(slot + 1);
    if (IsMultiHost(id))
        return slot > 0 ? SlotNaming {Join("_Slot", n, "_"), Join("Part ", n)} : SlotNaming {};
    if (id == 4)
        return {Join("Patch", n, "_"), Join("Patch ", next)};
    if (id == 7)
        return {Join("PROG", n, "_"), slot > 0 ? "Lower" : "Upper"};
    if (id == 13 || id == 26)
        return {Join("Voice", n, "_"), Join("Voice ", next)};
    return {};
}

unsigned GetSlotCountForInstrument(int32_t id)
{
    if (id == 1 || id == 7 || id == 50 || id == 60)
        return 2;
    if (id == 13)
        return 12;
    if (id == 26)
        return 10;
    return 0;
}

std::map<int32_t, VariationSet>& InstrumentVariations()
{
    static std::map<int32_t, VariationSet> table;
    return table;
}

TypeTable& PresetTypeTable(bool effect)
{
    static TypeTable instruments;
    static TypeTable effects;
    return effect ? effects : instruments;
}

TypeTable& CharacteristicCategoryTable(bool effect)
{
    static TypeTable instruments;
    static TypeTable effects;
    return effect ? effects : instruments;
}
} // namespace JuceVelmoraLib::PresetCatalog
