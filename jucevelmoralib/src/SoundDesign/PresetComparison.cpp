// The preset comparison table: collecting presets into columns, pruning, and the CSV text; the export task
// that runs it over the browser's selection.
#include "jucevelmoralib/src/SoundDesign/PresetComparison.h"

#include "basictools/CLog.h"
#include "basictools/Versions.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
// Both prefixes are built on first use and live until the program ends, so the returned reference
// stays valid. Each part other than 1 gives the second prefix; AddPreset therefore asks only for
// part 1 or 2.
const std::string& PartPrefix(int part)
{
    static const std::string part1 = "_Slot" + std::to_string(1) + "_";
    static const std::string part2 = GetSlotNaming(2, InstrumentCatalog::MultiHostId).prefix;
    return part == 1 ? part1 : part2;
}

// An empty prefix matches nothing. Otherwise every name would seem to belong to a part whose
// prefix is empty.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// An override wins over the catalog name. An id that is negative or beyond the catalog and has no
// override gives an empty text instead of reading outside the catalog.
std::string InstrumentName(int32_t id)
{
    const auto& overrides = InstrumentNameOverrides();
    const auto found = overrides.find(static_cast<uint32_t>(id));
    if (found != overrides.end())
        return found->second;
    return id >= 0 && static_cast<uint32_t>(id) < InstrumentCatalog::Size ? InstrumentCatalog::GetName(id) : "";
}

std::string VariationName(const PresetDataId& identity)
{
    const auto& table = InstrumentVariations();
    const auto found = table.find(identity.mInstrumentId);
    // The negative test comes before the cast, which would turn -1 into a huge index. With three
    // names, indices 0 to 2 are valid; others give an empty name.
    if (found == table.end() || identity.mVariationIndex < 0 ||
        static_cast<size_t>(identity.mVariationIndex) >= found->second.values.size())
        return {};
    return found->second.values[static_cast<size_t>(identity.mVariationIndex)];
}

std::string HexDump(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text = "(hexdump) ";
    for (const char c : bytes)
    {
        // char may be signed, and a byte such as 0xff would then give a negative index into the
        // digits. As unsigned it gives 15 and 15, written "ff".
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// Printable or white space in the C locale; every byte from 0x80 up is not.
bool IsTextByte(unsigned char byte)
{
    // Zero bytes count as text because FormatDataParameterValue turns them into separators.
    return byte == 0 || (byte >= 0x20 && byte < 0x7f) || (byte >= '\t' && byte <= '\r');
}

// Drops the rows that show no difference: those present in no preset, and those present in all
// with the same text. For three presets, "A", "A", "A" is dropped, while "A", "A" and an absent
// cell is kept.
template <class Rows>
void RemoveUniform(std::size_t presets, Rows& rows)
{
    for (auto it = rows.begin(); it != rows.end();)
    {
        const ComparisonCells& cells = it->second;
        bool anyPresent = false;
        bool allPresentAndEqual = !cells.empty();
        for (const ComparisonCell& cell : cells)
        {
            anyPresent = anyPresent || cell.mPresent;
            allPresentAndEqual = allPresentAndEqual && cell.mPresent && cell.mText == cells.front().mText;
        }
        // A row is only as long as its last filled column, so the size is compared too. Two equal
        // cells out of three presets mean that the third lacks the row, which is a difference.
        if (!anyPresent || (allPresentAndEqual && cells.size() == presets))
            it = rows.erase(it);
        else
            ++it;
    }
}

// Creates the row on first use and lengthens it up to the column. Columns skipped on the way get
// default cells, which the pruning relies on reading as not present. A second text for the same
// row and column replaces the first.
template <class Rows, class Key>
void SetCell(std::size_t column, Rows& rows, const Key& key, const std::string& text)
{
    ComparisonCells& cells = rows[key];
    if (cells.size() < column + 1)
        cells.resize(column + 1);
    cells[column] = {text, true};
}

void WriteCells(std::ostream& out, const ComparisonCells& cells)
{
    // Only the cells the row has are written; a row that ends early is not padded with commas for
    // the later presets.
    for (size_t i = 0; i < cells.size(); ++i)
        out << (i == 0 ? "" : ",") << FormatCsvCell(cells[i]);
}
} // namespace

void SetComparisonCell(std::size_t column, ComparisonRows& rows, const std::string& key, const std::string& text)
{
    SetCell(column, rows, key, text);
}

void SetComparisonCell(std::size_t column, ComparisonParamRows& rows, const ComparisonKey& key, const std::string& text)
{
    SetCell(column, rows, key, text);
}

void RemoveUniformRows(std::size_t presets, ComparisonRows& rows)
{
    RemoveUniform(presets, rows);
}

void RemoveUniformRows(std::size_t presets, ComparisonParamRows& rows)
{
    RemoveUniform(presets, rows);
}

// Moves out the rows that at least one preset lacks, leaving those all presets have. The names
// serve only to count the presets.
void MoveAddedRows(const std::vector<std::string>& names, ComparisonParamRows& rows, ComparisonParamRows& added)
{
    for (auto it = rows.begin(); it != rows.end();)
    {
        // With two presets, a parameter found only in the first has one cell, and the size tells.
        // Found only in the second, it has two cells, the first not present, and the loop below
        // tells.
        bool lacking = it->second.size() < names.size();
        for (const ComparisonCell& cell : it->second)
            lacking = lacking || !cell.mPresent;
        if (!lacking)
        {
            ++it;
            continue;
        }
        // The cells are moved before the row is erased, since the erase ends the life of what the
        // iterator points to.
        added.emplace(it->first, std::move(it->second));
        it = rows.erase(it);
    }
}

std::string FormatCsvCell(const ComparisonCell& cell)
{
    // An absent cell leaves the field empty, while a present but empty text gives a pair of
    // quotes, so the two can be told apart in the CSV text.
    if (!cell.mPresent)
        return {};
    std::string text = "\"";
    for (const char c : cell.mText)
    {
        // A quote inside quoted text is doubled: a"b becomes "a""b". Commas and line breaks need
        // no change within the quotes.
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

// The title is written even when there are no rows, so the sections of a table stay the same
// whatever the pruning removed.
void WriteComparisonSection(std::ostream& out, const ComparisonRows& rows, const std::string& title)
{
    out << "\n" << title << "\n";
    for (const auto& [name, cells] : rows)
    {
        out << name << ",";
        WriteCells(out, cells);
        out << "\n";
    }
}

void WriteComparisonSection(std::ostream& out, const ComparisonParamRows& rows, const std::string& title)
{
    out << "\n" << title << "\n";
    for (const auto& [key, cells] : rows)
    {
        out << key.mDisplayName << ",";
        WriteCells(out, cells);
        out << "\n";
    }
}

// The added sections appear only for a comparison of two presets. In other exports no rows are
// moved to them, so leaving them out loses nothing.
void WriteComparisonTable(std::ostream& out, const PresetComparisonTable& table, const std::string& title, bool twoWay)
{
    out << title << ",";
    for (size_t i = 0; i < table.mColumnNames.size(); ++i)
        out << (i == 0 ? "" : ",") << FormatCsvCell({table.mColumnNames[i], true});
    out << "\n";
    WriteComparisonSection(out, table.mInfo, "Info");
    WriteComparisonSection(out, table.mMetadata, "Metadata");
    WriteComparisonSection(out, table.mParameters, twoWay ? "Modified Parameters" : "Parameters");
    if (twoWay)
        WriteComparisonSection(out, table.mAddedParameters, "Added Parameters");
    WriteComparisonSection(out, table.mDataParameters, twoWay ? "Modified Data Parameters" : "Data Parameters");
    if (twoWay)
        WriteComparisonSection(out, table.mAddedDataParameters, "Added Data Parameters");
}

// The parameter name chooses how the bytes are read: as the index of a mapped parameter, as a
// serialized audio sample, or else as text if every byte allows it and as hexadecimal if one does
// not.
std::string FormatDataParameterValue(IPresetManager* controller, const std::string& name, const std::string& bytes)
{
    // rfind with position 0 tests only the start of the name. "Macro1Mapped" counts as mapped,
    // while "MyMacroMapped" does not.
    const bool mapped = name.rfind("__Mapped", 0) == 0 || name.rfind("__HW_Mapped", 0) == 0 ||
                        (name.rfind("Macro", 0) == 0 && name.find("Mapped") != std::string::npos);
    if (mapped)
    {
        // A mapped value too short to hold an index is shown as it is.
        if (bytes.size() < 4)
            return HexDump(bytes);
        uint32_t raw = 0;
        // Builds the index from the lowest byte up, whatever the byte order of the machine: 05 01
        // 00 00 gives 0x105, or 261. Bytes after the fourth are ignored.
        for (int i = 3; i >= 0; --i)
            raw = (raw << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
        // Four 0xff bytes stand for -1, meaning no parameter is mapped.
        if (static_cast<int32_t>(raw) == -1)
            return "None";
        const std::string parameter = controller != nullptr ? controller->GetParamNameById(raw) : std::string();
        // An index for which no name is found is shown as its number, so the cell is never blank.
        return parameter.empty() ? std::to_string(raw) : parameter;
    }
    if (name.find("SampleObject") != std::string::npos)
    {
        const ISamplesManager::AudioSample sample = ISamplesManager::DeserializeAudioSample(bytes);
        const std::string path = sample.mPath.ToString();
        if (path.empty())
            return "AudioSample()";
        return "AudioSample(\"" + path + "\", " + std::to_string(sample.mKind) + ", " +
               std::to_string(sample.mFolderIndex) + ")";
    }
    for (const char c : bytes)
        if (!IsTextByte(static_cast<unsigned char>(c)))
            return HexDump(bytes);
    std::string text;
    size_t zeros = 0;
    for (const char c : bytes)
    {
        // A run of zero bytes becomes one space, and only between two pieces of text: "A", two
        // zeros, "B" and a zero give "A B". Zeros at the start or end leave nothing.
        if (c == '\0')
        {
            ++zeros;
            continue;
        }
        if (zeros != 0 && !text.empty())
            text += ' ';
        zeros = 0;
        text += c;
    }
    return text;
}

// Only the pointer is kept, so the record must live until the last AddPreset call that uses it.
// Records of instrument 60 or 1 are hosts, whose values carry part prefixes; ExportPresetsCsv
// tests the same two ids, and the two places must agree.
void PresetComparisonCollector::SetCurrentRecord(const PresetData* record)
{
    mRecord = record;
    mCurrentHost = record != nullptr && (record->mId.mInstrumentId == 60 || record->mId.mInstrumentId == 1);
}

// Fills one column of a table. The identity gives the info and metadata rows, the current record
// the parameter rows; for a part, the identity is the child's but the values come from the host
// record. Part 0 stands for the preset itself, 1 and 2 for the parts of a host. SetColumn and
// SetCurrentRecord must be called first.
void PresetComparisonCollector::AddPreset(PresetComparisonTable& table, const PresetDataId& identity, int part)
{
    const size_t k = mColumn;
    table.mColumnNames.push_back(identity.mName);

    ComparisonRows& info = table.mInfo;
    SetComparisonCell(k, info, "Bank", identity.mPackName);
    SetComparisonCell(k, info, "Instrument", InstrumentName(identity.mInstrumentId));
    SetComparisonCell(k, info, "Version", identity.mInstrumentVersion);
    SetComparisonCell(k, info, "Variation", VariationName(identity));
    SetComparisonCell(k, info, "Sound Designer", identity.mSoundDesigner);
    SetComparisonCell(k, info, "Factory", identity.mIsFactory ? "Yes" : "No");
    SetComparisonCell(k, info, "Favorite", identity.mFavorite ? "Yes" : "No");
    SetComparisonCell(k, info, "Mode", identity.mMode != 0 ? "Multi" : "Single");
    SetComparisonCell(k, info, "Comment", identity.mComment);
    SetComparisonCell(k, info, "Timestamp", std::to_string(identity.mSaveTime));
    std::string products;
    for (const int32_t product : identity.mProductIds)
        products += (products.empty() ? "" : ", ") + std::to_string(product);
    SetComparisonCell(k, info, "Store Product Id", products);

    for (const auto& [key, value] : identity.mMetadata)
    {
        // This entry packs several values, split here into a row each: "Bright;Type,Pad" gives a
        // row "Bright" with an empty text and a row "Type" with "Pad".
        if (key != "Characteristics")
        {
            SetComparisonCell(k, table.mMetadata, key, value);
            continue;
        }
        std::stringstream items(value);
        std::string item;
        while (std::getline(items, item, ';'))
        {
            if (item.empty())
                continue;
            // Only the first comma separates name from value; later ones stay in the value.
            const size_t comma = item.find(',');
            if (comma == std::string::npos)
                SetComparisonCell(k, table.mMetadata, item, "");
            else
                SetComparisonCell(k, table.mMetadata, item.substr(0, comma), item.substr(comma + 1));
        }
    }

    // Without a record there are no values to show, and the column keeps just its identity rows.
    if (mRecord == nullptr)
        return;
    const VersionNumbers version = ParseVersion(identity.mInstrumentVersion);
    // The name as this table's level sees it; empty when the value belongs to another level.
    const auto ownName = [&](const std::string& name) -> std::string {
        if (part == 1 || part == 2)
        {
            const std::string& prefix = PartPrefix(part);
            // For part 1 of a host, "_Slot1_Cutoff" becomes "Cutoff", so the same parameter of two
            // instruments can share a row. A record that is not a host has no part values, and
            // each name is refused.
            return mCurrentHost && StartsWith(name, prefix) ? name.substr(prefix.size()) : std::string();
        }
        // A host's own table leaves out the names with a part prefix, which go to the part tables.
        // In a record that is not a host the prefixes mean nothing, and each name is kept.
        if (!mCurrentHost || (!StartsWith(name, PartPrefix(1)) && !StartsWith(name, PartPrefix(2))))
            return name;
        return {};
    };
    for (const auto& [name, value] : mRecord->mParamValues)
    {
        const std::string own = ownName(name);
        if (own.empty())
            continue;
        // The manager gives a display name and a value text that fit the instrument and its
        // version. Without a manager, the raw name and the plain number stand in.
        std::pair<std::string, std::string> texts = mController != nullptr
                                                        ? mController->GetParamValueTexts(identity.mInstrumentId, own,
                                                                                          value, version)
                                                        : std::pair<std::string, std::string> {
                                                              own, XMLUtils::FixedText(static_cast<double>(value))};
        SetComparisonCell(k, table.mParameters, {texts.first, own}, texts.second);
    }
    for (const auto& [name, bytes] : mRecord->mStringValues)
    {
        const std::string own = ownName(name);
        if (own.empty())
            continue;
        const std::string display = mController != nullptr
                                        ? mController->GetParamDisplayName(identity.mInstrumentId, own)
                                        : own;
        SetComparisonCell(k, table.mDataParameters, {display, own}, FormatDataParameterValue(mController, own, bytes));
    }
}

// Reads the selected files into up to three tables, one column per preset, prunes them for a
// comparison, and writes the text in one go at the end. An error on the way returns before
// anything is written.
void SoundDesignerModeController::ExportPresetsCsv(const std::string& path, bool comparison)
{
    namespace fs = std::filesystem;
    SetStatus(Busy, "Exporting to CSV...");
    std::vector<std::string> paths;
    {
        // Held only while the selection is turned into paths; the files are read and the text
        // built after its release, so the message thread is not held up.
        std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
        if (!LockMessageManager(held))
            return;
        PresetBrowserController& browser = Browser();
        if (browser.GetBrowserView() == nullptr)
        {
            SetStatus(Error, "Unable to get presets from the result list selection");
            return;
        }
        paths = browser.GetModel().GetFilePathsAt(browser.GetBrowserView()->GetSelectedRows());
    }
    // Tested before the empty selection, so a comparison with nothing selected asks for two
    // presets, not one.
    if (comparison && paths.size() < 2)
    {
        SetStatus(Error, "Need to select at least 2 presets in the result list.");
        return;
    }
    if (paths.empty())
    {
        SetStatus(Error, "Need to select at least 1 preset in the result list.");
        return;
    }

    PresetComparisonTable host;
    PresetComparisonTable part1;
    PresetComparisonTable part2;
    PresetComparisonCollector collector(mPresetManager);
    std::vector<std::string> names;
    std::vector<std::string> failures;
    bool anyHost = false;
    for (size_t column = 0; column < paths.size(); ++column)
    {
        PresetData record;
        if (!PresetData::ReadPresetFile(fs::u8path(paths[column]), record, PresetData::eRead_Convert))
        {
            // Reading goes on after a failure so that the status can name all unreadable files at
            // once. Any failure then ends the export, so the column gap left here never reaches
            // the output.
            failures.push_back(paths[column]);
            continue;
        }
        names.push_back(record.mId.mName);
        collector.SetColumn(column);
        collector.SetCurrentRecord(&record);
        const bool isHost = record.mId.mInstrumentId == 60 || record.mId.mInstrumentId == 1;
        if (!isHost)
        {
            // A preset that is not a host goes to the first part's table even when hosts are
            // selected too, which puts it beside the first part of those hosts.
            collector.AddPreset(part1, record.mId, 0);
            continue;
        }
        anyHost = true;
        // The parameters of the child instruments are loaded before AddPreset asks the manager for
        // their names and value texts. A child with instrument id 0 is skipped here and gets no
        // part column below.
        if (mPresetManager != nullptr)
            for (const PresetDataId& child : record.mChildren)
                if (child.mInstrumentId != 0)
                    mPresetManager->LoadInstrumentParams(child.mInstrumentId);
        collector.AddPreset(host, record.mId, 0);
        if (record.mChildren.size() > 0 && record.mChildren[0].mInstrumentId != 0)
            collector.AddPreset(part1, record.mChildren[0], 1);
        if (record.mChildren.size() > 1 && record.mChildren[1].mInstrumentId != 0)
            collector.AddPreset(part2, record.mChildren[1], 2);
    }
    if (!failures.empty())
    {
        std::string text = "Failed to read ";
        for (size_t i = 0; i < failures.size(); ++i)
            text += (i == 0 ? "" : ", ") + failures[i];
        SetStatus(Error, text);
        return;
    }

    const size_t presets = names.size();
    // Modified and added parameters are told apart only for exactly two presets; with three or
    // more, a row some presets lack stays among the others.
    const bool twoWay = comparison && presets == 2;
    if (comparison)
    {
        // Without a host among the presets, only this table was filled; the other two are empty
        // and need no pruning.
        std::vector<PresetComparisonTable*> used {&part1};
        if (anyHost)
            used = {&host, &part1, &part2};
        for (PresetComparisonTable* table : used)
        {
            RemoveUniformRows(presets, table->mInfo);
            RemoveUniformRows(presets, table->mMetadata);
            RemoveUniformRows(presets, table->mParameters);
            RemoveUniformRows(presets, table->mDataParameters);
            // After the pruning, rows that both presets have differ in text. Moving out those that
            // one preset lacks leaves only changed values in the main tables.
            if (twoWay)
            {
                MoveAddedRows(names, table->mParameters, table->mAddedParameters);
                MoveAddedRows(names, table->mDataParameters, table->mAddedDataParameters);
            }
        }
    }

    std::ostringstream out;
    if (anyHost)
    {
        // With a host, the text opens with a line of all preset names, then the host table and the
        // part tables, divided by dashed lines.
        out << "Preset,";
        for (size_t i = 0; i < names.size(); ++i)
            out << (i == 0 ? "" : ",") << FormatCsvCell({names[i], true});
        out << "\n";
        out << "\n----------------\n";
        WriteComparisonTable(out, host, "Tonarium Preset", twoWay);
        // A part table is written only if at least one of its columns has a name, so hosts without
        // that child do not add an empty table.
        const auto anyName = [](const PresetComparisonTable& table) {
            for (const std::string& name : table.mColumnNames)
                if (!name.empty())
                    return true;
            return false;
        };
        if (anyName(part1))
        {
            out << "\n----------------\n";
            WriteComparisonTable(out, part1, "Part 1 Preset", twoWay);
        }
        if (anyName(part2))
        {
            out << "\n----------------\n";
            WriteComparisonTable(out, part2, "Part 2 Preset", twoWay);
        }
    }
    else
        WriteComparisonTable(out, part1, "Preset", twoWay);

    // A file that could not be written says so rather than "Export done".
    if (WriteExport(path, out.str()))
        SetStatus(Success, "Export done");
}
} // namespace JuceVelmoraLib::SoundDesignManager
