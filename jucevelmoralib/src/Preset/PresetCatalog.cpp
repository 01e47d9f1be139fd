#include "jucevelmoralib/src/Preset/PresetCatalog.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

namespace JuceVelmoraLib::PresetCatalog
{
namespace
{
uint32_t Id(int32_t id)
{
    return id < 0 ? InstrumentCatalog::Size : static_cast<uint32_t>(id);
}
} // namespace

int GetCategory(int32_t id)
{
    return InstrumentCatalog::Get(Id(id)).category;
}

int GetVersion(int32_t id)
{
    return InstrumentCatalog::Get(Id(id)).version;
}

std::string GetName(int32_t id)
{
    return InstrumentCatalog::GetName(Id(id));
}

std::string GetDisplayName(int32_t id, bool withVersion)
{
    return InstrumentCatalog::GetDisplayName(Id(id), withVersion);
}

bool IsEffect(int32_t id)
{
    return UsesFxTaxonomy(Id(id));
}

SlotNaming GetSlotNaming(unsigned slot, int32_t id)
{
    return JuceVelmoraLib::GetSlotNaming(slot, Id(id));
}

unsigned GetSlotCountForInstrument(int32_t id)
{
    return JuceVelmoraLib::GetSlotCountForInstrument(Id(id));
}

std::map<int32_t, VariationSet>& InstrumentVariations()
{
    // Record 0's set only: the published instruments have no variations.
    static std::map<int32_t, VariationSet> table {{0, {"", {"Undefined"}, false}}};
    return table;
}

TypeTable& PresetTypeTable(bool effect)
{
    static TypeTable instruments = InstrumentTypes();
    static TypeTable effects = FxTypes();
    return effect ? effects : instruments;
}

TypeTable& CharacteristicCategoryTable(bool effect)
{
    static TypeTable instruments = InstrumentCharacteristics();
    static TypeTable effects = FxCharacteristics();
    return effect ? effects : instruments;
}
} // namespace JuceVelmoraLib::PresetCatalog
