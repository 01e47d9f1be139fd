#pragma once
// The fixed vocabulary of preset classification: types with their subtypes, characteristics by
// characteristic type, the order of the type filter, the factory pack names and the rename tables of older
// preset files. Two vocabularies: effects (catalogue category 9) and every other instrument.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
using NameTable = std::map<std::string, std::vector<std::string>>;
using RenameTable = std::map<std::string, std::string>;

const NameTable& InstrumentTypes();
const NameTable& FxTypes();
const std::vector<std::string>& InstrumentTypeOrder();
const NameTable& InstrumentCharacteristics();
const NameTable& FxCharacteristics();

inline constexpr const char* FactoryPackName = "Factory";
inline constexpr const char* VintageFactoryPackName = "Vintage Factory";
const std::vector<std::string>& DefaultFactoryPacks();
const std::vector<std::string>& FxFactoryPacks();
// The factory packs of the instrument: FxFactoryPacks for effects, else DefaultFactoryPacks.
const std::vector<std::string>& FactoryPacksFor(uint32_t instrumentId);

const RenameTable& LegacyTypeRenames();
const std::map<std::string, RenameTable>& LegacySubtypeRenames();
// An empty new name drops the characteristic.
const RenameTable& LegacyCharacteristicRenames();
const std::map<std::string, RenameTable>& LegacyCharacteristicSubtypes();

bool UsesFxTaxonomy(uint32_t instrumentId);
const NameTable& TypeTableFor(uint32_t instrumentId);
const NameTable& CharacteristicTableFor(uint32_t instrumentId);
// The first type, in key order, whose subtypes hold the name.
std::optional<std::string> FindTypeOfSubtype(const std::string& subtype, uint32_t instrumentId);
bool IsValidCharacteristic(const std::string& characteristicType, const std::string& name, uint32_t instrumentId);
} // namespace JuceVelmoraLib
