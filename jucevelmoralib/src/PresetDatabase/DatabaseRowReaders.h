#pragma once
// Row callbacks of the browser's queries: each turns the rows of one query into the container its context
// points to. They have Database::Execute's row-callback shape and return 0 to let the statement go on.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
struct TagRecord
{
    std::string name;
    std::string displayName;
    std::string color;
};

struct NameCount
{
    std::string name;
    int32_t count = 0;
};

// The names of a characteristics list and the same names kept under their type name.
struct CharacteristicItems
{
    std::vector<std::string>* items = nullptr;
    std::map<std::string, std::vector<std::string>>* namesByType = nullptr;
};

// A preset row to fix up: its key, file path and hidden flag, and the identity read from its file later.
struct PresetFlagRow
{
    std::string key;
    std::string path;
    bool hidden = false;
    PresetDataId id;
    bool read = false;
};

// The identity of one preset row and that row's key.
struct PresetRecordTarget
{
    PresetDataId* id = nullptr;
    std::string* key = nullptr;
};

// std::map<std::string, std::string>: sets the entry of column 0 to column 1 (rows with both).
int StoreDescriptionRow(void* user, int columnCount, char** values, char**);
// std::vector<std::string>: appends column 0 when it is not null.
int AppendItemNameRow(void* user, int columnCount, char** values, char**);
// std::vector<std::string>: appends column 0 (empty for NULL); a row of any other width than one column stops
// the statement.
int AppendSingleColumnRow(void* user, int columnCount, char** values, char**);
// CharacteristicItems: appends column 0 to the items and, with a type name in column 1, to that type's names.
int AppendCharacteristicRow(void* user, int columnCount, char** values, char**);
// std::vector<NameCount>: appends (column 0, atoi of column 1) for rows with both.
int AppendNameCountRow(void* user, int columnCount, char** values, char**);
// std::vector<TagRecord>: appends (name, display name, colour) from columns 0 to 2; NULL reads as empty.
int AppendTagRow(void* user, int columnCount, char** values, char**);
// std::set<std::string>: inserts column 0 when it is not null.
int InsertColumn0Row(void* user, int columnCount, char** values, char**);
// std::map<std::string, std::vector<std::string>>: adds column 0 to the list under column 1 (rows with both).
int GroupByColumn1Row(void* user, int columnCount, char** values, char**);
// std::vector<std::pair<std::string, std::string>>: appends (column 0, column 1) from two-column rows with both.
int AppendTextPairRow(void* user, int columnCount, char** values, char**);
// PresetRecordTarget: the identity is refilled from the row and the key set to column 0; the last row wins.
int FillPresetRecordRow(void* user, int columnCount, char** values, char**);
// std::map<std::string, std::string>: inserts (column 0, column 1) of two-column rows when the name is new; NULL values
// read as empty.
int StoreNewPairRow(void* user, int columnCount, char** values, char**);
// std::vector<std::pair<std::string, int>>: appends (column 0, std::stoi of column 1) for rows with both; a
// key that is not a number throws and so ends the statement.
int AppendPathKeyRow(void* user, int columnCount, char** values, char**);
// std::vector<PresetFlagRow>: appends (key, path, hidden when column 2 is "1") from rows with all three.
int AppendPresetFlagRow(void* user, int columnCount, char** values, char**);
} // namespace JuceVelmoraLib
