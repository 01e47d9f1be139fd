#pragma once
// The editable information of one preset, or the common information of several: what the save popup, the
// info panel and the bank rename hand to the controller, read back from the database by key.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Database;
class PresetBrowserController;

struct PresetSaveInfo
{
    // The fields that several presets may disagree on, by their bit in mixedFields.
    enum Field
    {
        eName = 0,
        eTypeKey = 1,
        eTypeName = 2,
        eSubtypeKey = 3,
        eSubtypeName = 4,
        ePackKey = 5,
        eBank = 6,
        eSoundDesigner = 7,
        eArtist = 8,
        eInstrumentKey = 9,
        eFavorite = 10,
        eFilePath = 11,
        eComment = 12,
    };

    std::string name {};
    // The key_id texts of the described presets.
    std::vector<std::string> presetKeys {};
    // The pack name.
    std::string bank {};
    // The instrument id as decimal text; empty: 0.
    std::string instrumentKey {};
    // Any described preset lies in a factory pack.
    bool isFactory = false;
    // Characteristic type name to its names.
    std::map<std::string, std::vector<std::string>> characteristics {};
    std::string comment {};
    std::string packKey {};
    // The variation key text; empty leaves the row's variation alone.
    std::string variationKey {};
    std::string soundDesigner {};
    std::string artist {};
    std::string typeKey {};
    std::string typeName {};
    std::string subtypeKey {};
    std::string subtypeName {};
    // "1" or "0".
    std::string favorite {};
    std::string filePath {};
    // The hide_in_browser value a key lookup asks for.
    bool hidden = false;
    // The user emptied the artist box.
    bool artistCleared = false;
    // Bit n: field n differs between the described presets (its text is then empty).
    uint32_t mixedFields = 0;

    void Clear();
    bool IsMixed(int field) const { return field >= 0 && field < 32 && (mixedFields >> field & 1u) != 0; }
    // Takes the value into the field: the common value of the rows so far, or empty and mixed once two
    // rows disagree. Indices above 12 are ignored.
    void MergeField(int field, const std::string& value);
    // Clears the record and merges the rows of the given presets (nothing for an empty list).
    void LoadFromKeys(const std::vector<int64_t>& keys, Database& database);

private:
    std::string* FieldText(int field);
};
} // namespace JuceVelmoraLib
