#pragma once
// Presets side by side for a spreadsheet: one column per preset, rows of identity fields, metadata, parameter
// values and data parameters, pruned to what differs when comparing.

#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
}

namespace JuceVelmoraLib::SoundDesignManager
{
struct ComparisonCell
{
    std::string mText;
    bool mPresent = false;
};
using ComparisonCells = std::vector<ComparisonCell>;

// Parameter rows sort by display name, then by raw name.
struct ComparisonKey
{
    std::string mDisplayName;
    std::string mName;
    bool operator<(const ComparisonKey& other) const
    {
        return mDisplayName != other.mDisplayName ? mDisplayName < other.mDisplayName : mName < other.mName;
    }
};

using ComparisonRows = std::map<std::string, ComparisonCells>;
using ComparisonParamRows = std::map<ComparisonKey, ComparisonCells>;

struct PresetComparisonTable
{
    std::vector<std::string> mColumnNames;
    ComparisonRows mInfo;
    ComparisonRows mMetadata;
    ComparisonParamRows mParameters;
    ComparisonParamRows mDataParameters;
    ComparisonParamRows mAddedParameters;
    ComparisonParamRows mAddedDataParameters;
};

// Creates the row when missing, grows it to column + 1 cells and sets that cell.
void SetComparisonCell(std::size_t column, ComparisonRows& rows, const std::string& key, const std::string& text);
void SetComparisonCell(std::size_t column, ComparisonParamRows& rows, const ComparisonKey& key,
                       const std::string& text);

// Drops rows with no present cell, and rows whose presets all hold the same text.
void RemoveUniformRows(std::size_t presets, ComparisonRows& rows);
void RemoveUniformRows(std::size_t presets, ComparisonParamRows& rows);

// Rows that some preset lacks leave the parameter rows for the added rows (a key already there keeps its row).
void MoveAddedRows(const std::vector<std::string>& names, ComparisonParamRows& rows, ComparisonParamRows& added);

// A present cell quoted with its quotes doubled; an absent cell is an empty field.
std::string FormatCsvCell(const ComparisonCell& cell);
void WriteComparisonSection(std::ostream& out, const ComparisonRows& rows, const std::string& title);
void WriteComparisonSection(std::ostream& out, const ComparisonParamRows& rows, const std::string& title);
void WriteComparisonTable(std::ostream& out, const PresetComparisonTable& table, const std::string& title, bool twoWay);

// The display text of a data parameter's value bytes: mapped parameters by name, samples by path, binary data
// as a hex dump, text with its zero bytes folded.
std::string FormatDataParameterValue(IPresetManager* controller, const std::string& name, const std::string& bytes);

// Fills the tables one preset at a time; the column is the preset's place in the selection.
class PresetComparisonCollector
{
public:
    explicit PresetComparisonCollector(IPresetManager* controller) : mController(controller) {}

    // The record whose values the next AddPreset calls read; a host record (instrument 60 or 1) holds its
    // parts' values under the part prefixes.
    void SetCurrentRecord(const PresetData* record);
    void SetColumn(std::size_t column) { mColumn = column; }
    std::size_t GetColumn() const { return mColumn; }

    // Adds the identity as the next column of the table; part 0 is the record's own level, 1 and 2 its parts.
    void AddPreset(PresetComparisonTable& table, const PresetDataId& identity, int part);

private:
    IPresetManager* mController;
    const PresetData* mRecord = nullptr;
    bool mCurrentHost = false;
    std::size_t mColumn = 0;
};
} // namespace JuceVelmoraLib::SoundDesignManager
