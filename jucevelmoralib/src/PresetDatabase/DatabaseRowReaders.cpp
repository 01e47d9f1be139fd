// The row callbacks of the browser's queries.
#include "jucevelmoralib/src/PresetDatabase/DatabaseRowReaders.h"

#include "jucevelmoralib/src/PresetDatabase/RowValues.h"

#include <cstdlib>

namespace JuceVelmoraLib
{
// Each callback takes one result row as text columns and adds it to the container behind the
// untyped context pointer. The cast is unchecked, so a query must pass exactly the container type
// that its callback casts to. Column counts are tested before a value is read, because a narrower
// row has no such element. Values are copied into strings during the call, so no container keeps a
// pointer into the row.
int StoreDescriptionRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount >= 2 && values[0] && values[1])
        (*static_cast<std::map<std::string, std::string>*>(user))[values[0]] = values[1];
    return 0;
}

int AppendItemNameRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount > 0 && values[0])
        static_cast<std::vector<std::string>*>(user)->emplace_back(values[0]);
    return 0;
}

int AppendSingleColumnRow(void* user, int columnCount, char** values, char**)
{
    // A non-zero result ends the statement, so a query of the wrong shape fails instead of filling
    // the list with partial data.
    if (columnCount != 1)
        return 1;
    // A string cannot be built from a null pointer. NULL becomes an empty entry here, so the list
    // keeps one element per row, unlike AppendItemNameRow, which drops the row.
    static_cast<std::vector<std::string>*>(user)->emplace_back(values[0] ? values[0] : "");
    return 0;
}

int AppendCharacteristicRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount < 1 || !values[0])
        return 0;
    auto* target = static_cast<CharacteristicItems*>(user);
    target->items->emplace_back(values[0]);
    // A name without a type still stays in the flat list; it just joins no group.
    if (columnCount >= 2 && values[1])
        (*target->namesByType)[values[1]].emplace_back(values[0]);
    return 0;
}

int AppendNameCountRow(void* user, int columnCount, char** values, char**)
{
    // atoi does not throw: text that is no number counts as 0.
    if (columnCount >= 2 && values[0] && values[1])
        static_cast<std::vector<NameCount>*>(user)->push_back({values[0], std::atoi(values[1])});
    return 0;
}

int AppendTagRow(void* user, int columnCount, char** values, char**)
{
    using RowValues::Text;
    static_cast<std::vector<TagRecord>*>(user)->push_back(
        {Text(columnCount, values, 0), Text(columnCount, values, 1), Text(columnCount, values, 2)});
    return 0;
}

int InsertColumn0Row(void* user, int columnCount, char** values, char**)
{
    if (columnCount >= 1 && values[0])
        static_cast<std::set<std::string>*>(user)->insert(values[0]);
    return 0;
}

int GroupByColumn1Row(void* user, int columnCount, char** values, char**)
{
    // The row ("a", "b") puts "a" into the list under "b".
    if (columnCount >= 2 && values[0] && values[1])
        (*static_cast<std::map<std::string, std::vector<std::string>>*>(user))[values[1]].emplace_back(values[0]);
    return 0;
}

int AppendTextPairRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount == 2 && values[0] && values[1])
        static_cast<std::vector<std::pair<std::string, std::string>>*>(user)->emplace_back(values[0], values[1]);
    return 0;
}

int FillPresetRecordRow(void* user, int columnCount, char** values, char**)
{
    // The identity is reset before each read, so nothing of an earlier row survives in it.
    auto* target = static_cast<PresetRecordTarget*>(user);
    *target->id = PresetDataId();
    target->id->ReadFromRow(columnCount, values);
    *target->key = columnCount > 0 && values[0] ? values[0] : "";
    return 0;
}

int StoreNewPairRow(void* user, int columnCount, char** values, char**)
{
    // emplace leaves an existing entry alone, so the first row of a name wins, while in
    // StoreDescriptionRow the last one does.
    if (columnCount == 2 && values[0])
        static_cast<std::map<std::string, std::string>*>(user)->emplace(values[0], values[1] ? values[1] : "");
    return 0;
}

int AppendPathKeyRow(void* user, int columnCount, char** values, char**)
{
    // A row without an instrument key is skipped; one that is not a number ends the statement.
    if (columnCount >= 2 && values[0] && values[1])
        static_cast<std::vector<std::pair<std::string, int>>*>(user)->emplace_back(values[0], std::stoi(values[1]));
    return 0;
}

int AppendPresetFlagRow(void* user, int columnCount, char** values, char**)
{
    // Only the exact text "1" means hidden.
    if (columnCount > 2 && values[0] && values[1] && values[2])
        static_cast<std::vector<PresetFlagRow>*>(user)->push_back(
            {values[0], values[1], std::string(values[2]) == "1", {}, false});
    return 0;
}
} // namespace JuceVelmoraLib
