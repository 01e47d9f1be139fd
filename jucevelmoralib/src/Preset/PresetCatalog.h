#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The catalogue lookups the preset files need. The preset database's catalogue and vocabulary hold the
// tables (one copy); the type and characteristic tables here start as copies of its vocabulary and stay
// replaceable.
namespace PresetCatalog
{
inline constexpr int32_t kProductId = 87;
inline constexpr int32_t kTonariumId = 60;

struct SlotNaming
{
    std::string prefix;
    std::string label;
};

struct VariationSet
{
    std::string name;
    std::vector<std::string> values;
    // When false the instrument occupies a single variation slot.
    bool enabled = false;
};

using TypeTable = std::map<std::string, std::vector<std::string>>;

// Category of the instrument record (9: effect); 0 for unknown ids.
int GetCategory(int32_t id);
// Major version of the record; 0 for unknown ids.
int GetVersion(int32_t id);
std::string GetName(int32_t id);
std::string GetDisplayName(int32_t id, bool withVersion);
bool IsEffect(int32_t id);

SlotNaming GetSlotNaming(unsigned slot, int32_t id);
unsigned GetSlotCountForInstrument(int32_t id);

std::map<int32_t, VariationSet>& InstrumentVariations();
// Types to subtypes and categories to characteristics, instrument or effect variant.
TypeTable& PresetTypeTable(bool effect);
TypeTable& CharacteristicCategoryTable(bool effect);
} // namespace PresetCatalog
} // namespace JuceVelmoraLib
