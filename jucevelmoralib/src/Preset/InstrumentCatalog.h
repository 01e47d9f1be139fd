#pragma once
// The built-in instrument catalogue: ids (indices into a table of 105 records) to names, versions and
// categories and back, the tables keyed by id (name overrides, variations, replacements, renamed display
// names), variation slots and the naming of the parts of multi-part instruments.
#include "jucevelmoralib/src/Preset/PresetCatalog.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
enum class InstrumentCategory : int32_t
{
    NoCategory = 0,
    AnalogSynthesizers = 1,
    DigitalSynthesizers = 2,
    Pianos = 3,
    Organs = 4,
    Vocals = 5,
    Strings = 6,
    Samplers = 7,
    Other = 8,
    Effects = 9,
    Companion = 10,
};

// The category's name ("No Category" ... "Companion"); empty for other values.
std::string GetCategoryName(int32_t category);

struct InstrumentRecord
{
    std::string name;
    int32_t version = 0;
    std::string codeName;
    int32_t category = 0;
    std::string suffix;
    std::string slug;
    bool noVersionInDisplayName = false;
    std::string componentFolder;
    std::string samplesFolder;
};

using VariationSet = PresetCatalog::VariationSet;
using SlotNaming = PresetCatalog::SlotNaming;

class InstrumentCatalog
{
public:
    static constexpr uint32_t Size = 105;
    static constexpr uint32_t ProductId = 87;
    static constexpr uint32_t MultiHostId = 60;

    // The record of the id; the empty record 0 for ids of 105 and above.
    static const InstrumentRecord& Get(uint32_t id);
    static std::string GetName(uint32_t id);
    // The stem of the instrument's resource files: its name, with its version from the second on.
    static std::string GetResourceName(uint32_t id);
    static std::string GetNameWithOverride(uint32_t id);
    // The name of the instrument's splash image: the first value of its variations when it has some, else its
    // name.
    static std::string GetSplashName(uint32_t id);
    static std::string ResolveOverrideName(const std::string& text);
    static uint32_t FindIdByName(const std::string& name);
    static uint32_t FindIdByDisplayName(const std::string& displayName);
    static std::string GetDisplayName(uint32_t id, bool withVersion);
    static std::vector<std::string> GetEffectIds();
    // Whether the catalogue files the instrument under the effects; false for an id outside it.
    static bool IsEffect(uint32_t id);
    static std::string ProductDisplayName() { return "Zorvek"; }
};

const std::map<uint32_t, std::string>& InstrumentNameOverrides();
// Variation sets by instrument id; the table the preset records read.
const std::map<int32_t, VariationSet>& InstrumentVariations();
const std::map<uint32_t, uint32_t>& InstrumentReplacements();
const std::map<std::string, std::string>& RenamedInstruments();

// The number of variation slots a set of instruments (decimal ids, id 0 always included) occupies. Throws
// std::invalid_argument "invalid stoi argument" or std::out_of_range "stoi argument out of range".
int32_t CountVariationSlots(const std::vector<std::string>& ids);
struct VariationSlot
{
    int32_t offset = 0;
    std::string name;
};
VariationSlot FindVariationSlot(const std::vector<std::string>& ids, uint32_t id);

uint32_t GetSlotCountForInstrument(uint32_t id);
SlotNaming GetSlotNaming(unsigned part, uint32_t id);

// "file:line [function] Preset converted coming from instrument NAME" at error level.
void LogPresetConverted(std::string_view category, std::string_view file, char separator, int line,
                        std::string_view function, uint32_t instrument);
} // namespace JuceVelmoraLib
