// The editable information of presets, merged from their rows.
#include "jucevelmoralib/src/PresetDatabase/PresetSaveInfo.h"

#include "jucevelmoralib/src/PresetDatabase/Database.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
// The inner joins leave out a preset whose type, subtype, instrument, sound designer or pack has
// no row. The artist comes through a LEFT JOIN, so a preset without one is still returned, with an
// empty artist. The order of the 15 columns has to match kColumnFields, and the text ends with IN
// because LoadFromKeys appends the list of keys.
const char* const kInfoQuery =
    "SELECT pi.key_id AS pID, pi.comment, pi.name AS pName, pack AS pack_id, i.key_id AS iName, sd.name AS sdName, "
    "COALESCE(a.name, '') AS artist, pi.type_v2 AS type_id, t.name AS typeName, p.name AS pkName, pi.favorite AS "
    "pFav, pi.file_path AS pPath, pi.subtype_v2 AS subtype_id, st.name AS subtype_name, p.factory FROM Preset_Id pi "
    "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER "
    "JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
    "pi.key_id IN ";

// The field each column of the info query merges into (column 0 is the key, column 14 the factory flag).
constexpr int kColumnFields[] = {-1,
                                 PresetSaveInfo::eComment,
                                 PresetSaveInfo::eName,
                                 PresetSaveInfo::ePackKey,
                                 PresetSaveInfo::eInstrumentKey,
                                 PresetSaveInfo::eSoundDesigner,
                                 PresetSaveInfo::eArtist,
                                 PresetSaveInfo::eTypeKey,
                                 PresetSaveInfo::eTypeName,
                                 PresetSaveInfo::eBank,
                                 PresetSaveInfo::eFavorite,
                                 PresetSaveInfo::eFilePath,
                                 PresetSaveInfo::eSubtypeKey,
                                 PresetSaveInfo::eSubtypeName};
} // namespace

void PresetSaveInfo::Clear()
{
    // FieldText must know each index from eName to eComment, as its result is used here without a
    // null check.
    for (int field = eName; field <= eComment; ++field)
        FieldText(field)->clear();
    presetKeys.clear();
    variationKey.clear();
    characteristics.clear();
    mixedFields = 0;
    isFactory = false;
    hidden = false;
}

std::string* PresetSaveInfo::FieldText(int field)
{
    switch (field)
    {
    case eName: return &name;
    case eTypeKey: return &typeKey;
    case eTypeName: return &typeName;
    case eSubtypeKey: return &subtypeKey;
    case eSubtypeName: return &subtypeName;
    case ePackKey: return &packKey;
    case eBank: return &bank;
    case eSoundDesigner: return &soundDesigner;
    case eArtist: return &artist;
    case eInstrumentKey: return &instrumentKey;
    case eFavorite: return &favorite;
    case eFilePath: return &filePath;
    case eComment: return &comment;
    default: return nullptr;
    }
}

// Rows are folded in one at a time. Lead followed by Lead stays Lead; a following Bass empties the
// text and, for eTypeName, sets the bit 1u << 2, which is 4.
void PresetSaveInfo::MergeField(int field, const std::string& value)
{
    std::string* text = FieldText(field);
    // A mixed field must stay closed: its text is empty, and without this test the next row would
    // fill it again as if it were the first.
    if (text == nullptr || IsMixed(field) || *text == value)
        return;
    if (!text->empty())
    {
        text->clear();
        mixedFields |= 1u << field;
        return;
    }
    *text = value;
}

// presetKeys is filled from the rows found, so a key without a row is missing there.
void PresetSaveInfo::LoadFromKeys(const std::vector<int64_t>& keys, Database& database)
{
    Clear();
    // A long list is split over several statements. Clear runs once before the loop, so the merge
    // goes on from one part to the next.
    for (size_t first = 0; first < keys.size(); first += Database::kMaxValuesPerStatement)
    {
        const size_t last = std::min(keys.size(), first + Database::kMaxValuesPerStatement);
        const std::vector<SqlValue> values(keys.begin() + static_cast<std::ptrdiff_t>(first),
                                           keys.begin() + static_cast<std::ptrdiff_t>(last));
        database.Execute(SqlText(kInfoQuery) + SqlValueList(values), [this](int columns, char** row, char**) {
            // Columns up to index 14 are read below, hence at least 15.
            if (columns < 15 || row[0] == nullptr)
                return 0;
            presetKeys.emplace_back(row[0]);
            for (int column = 1; column < 14; ++column)
                MergeField(kColumnFields[column], row[column] ? row[column] : "");
            if (row[14] != nullptr && std::string(row[14]) == "1")
                isFactory = true;
            return 0;
        });
    }
}
} // namespace JuceVelmoraLib
