#pragma once
// The schema of "db.db3": table and index statements in creation order, and the version they make.
#include <string>
#include <vector>

namespace JuceVelmoraLib::PresetDatabaseSchema
{
inline constexpr int kVersion = 50;

struct TableStatement
{
    const char* label; // as logged while creating
    const char* sql;
};

const std::vector<TableStatement>& Tables();
const std::vector<const char*>& Indexes();
// The name of the table or index a statement of the schema creates.
std::string CreatedName(const char* sql);
// Whether the name is a table or a column of the schema (checked before it is pasted into a statement).
bool IsSchemaIdentifier(const char* name);
} // namespace JuceVelmoraLib::PresetDatabaseSchema
