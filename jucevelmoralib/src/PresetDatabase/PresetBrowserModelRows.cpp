// The result list and the rows of presets: identity to Preset_Id, Preset_Metadata and
// Preset_Characteristics, lookups and changes by path and key, favourites, comparable paths.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <cstdlib>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
using DatabaseLog::Log;

struct KeyAndHidden
{
    // Stays empty if the query returned no row, which is how AddOrUpdatePreset decides between
    // insert and update.
    std::string key;
    bool hidden = false;
};

int ReadKeyAndHiddenRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount != 2)
        return 0;
    auto* out = static_cast<KeyAndHidden*>(user);
    out->key = values[0] ? values[0] : "";
    // Only a stored "0" counts as visible; NULL or any other value reads as hidden.
    out->hidden = !(values[1] && std::string(values[1]) == "0");
    return 0;
}

// Both paths comparable; whether the path lies under the root, component by component.
bool LiesUnder(const fs::path& path, const fs::path& root)
{
    // Compares whole components instead of characters, so "/presets-old/a" does not lie under
    // "/presets" although the text starts the same. The root counts as lying under itself.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
    {
        if (r->empty())
            continue; // a trailing separator
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}
} // namespace

std::string MakeComparablePath(const fs::path& path, bool canonical)
{
    // The error_code overloads keep a missing file from throwing. With canonical set the file must
    // exist, as std::filesystem::canonical fails otherwise; without it only the existing front
    // part is resolved.
    std::error_code ec;
    const fs::path resolved = canonical ? fs::canonical(path, ec) : fs::weakly_canonical(path, ec);
    // If resolving fails, for example because the file is gone, the given path is used as it
    // stands, with links and ".." left in. A lookup for a deleted file therefore matches only if
    // the caller passes the path in the form it was stored.
    std::string text = ec ? path.generic_string() : resolved.generic_string();
    // Drive letters are made upper case because the paths are compared as exact text:
    // "c:/Presets/a" and "C:/Presets/a" must give the same row.
    if (text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/'))
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

int AppendPresetRecordRow(void* user, int columnCount, char** values, char**)
{
    if (!user)
        return 0;
    auto* records = static_cast<std::vector<PresetDataId>*>(user);
    // The record is created in the vector first and filled in place, so each accepted row adds one
    // entry.
    records->emplace_back();
    records->back().ReadFromRow(columnCount, values);
    return 0;
}

bool PresetBrowserModel::Key(const std::string& key, const std::string& sql, SqlValue& out) const
{
    // Gate for keys that arrive as text: only a parsed number is bound. On failure the statement
    // goes to the log, out stays unchanged and the caller must not run the query.
    int64_t value = 0;
    if (!ParseKey(key, value))
    {
        Log(LogLevel::Error, "[execute] query failed with error code 1 (not a key): ", sql);
        return false;
    }
    out = value;
    return true;
}

std::string PresetBrowserModel::LookupText(const SqlText& query)
{
    return mDatabase.ExecuteText(query);
}

// ---- Result list. ----

void PresetListEntry::Assign(const std::string& packName, const std::string& name, const std::string& type,
                             const std::string& soundDesigner, int32_t mode, int32_t instrumentKey,
                             int32_t part1InstrumentKey, int32_t part2InstrumentKey, int32_t part1VariationIndex,
                             int32_t part2VariationIndex, const std::string& instrumentVersion,
                             const std::string& part1Version, const std::string& part2Version, bool favourite,
                             bool factory, bool hostFactory, int32_t variationIndex, int64_t key,
                             const std::string& filePath, const std::string& subtype, bool featured,
                             const std::string& artist)
{
    // Six int32_t arguments follow each other, from mode to part2VariationIndex, so a swapped pair
    // compiles without a warning; check the order against the declaration. The key, the file path
    // and the host factory and featured flags belong to the row, everything else to the preset
    // identity in mId.
    mId.mPackName = packName;
    mId.mName = name;
    mId.mType = type;
    mId.mSoundDesigner = soundDesigner;
    mId.mMode = mode;
    mId.mInstrumentId = instrumentKey;
    mId.mInstrumentPart1 = part1InstrumentKey;
    mId.mInstrumentPart2 = part2InstrumentKey;
    mId.mVariationIndexPart1 = part1VariationIndex;
    mId.mVariationIndexPart2 = part2VariationIndex;
    mId.mInstrumentVersion = instrumentVersion;
    mId.mInstrumentVersionPart1 = part1Version;
    mId.mInstrumentVersionPart2 = part2Version;
    mId.mFavorite = favourite;
    mId.mIsFactory = factory;
    mHostFactory = hostFactory;
    mId.mVariationIndex = variationIndex;
    mKey = key;
    mFilePath = filePath;
    mId.mSubtype = subtype;
    mFeatured = featured;
    mId.mArtist = artist;
}

int32_t PresetBrowserModel::FindFeaturedRow(const std::string& path) const
{
    // Exact text comparison, so path must have the same form as the paths in the featured list.
    // Returns -1 if there is no match.
    for (size_t i = 0; i < mFeaturedList.size(); ++i)
        if (mFeaturedList[i].filePath == path)
            return static_cast<int32_t>(i);
    return -1;
}

void PresetBrowserModel::SetCurrentPreset(const PresetListEntry& row, const std::string& path, int index)
{
    // An empty path means "no preset" and clears the selection, whatever the row holds.
    if (path.empty())
    {
        ClearCurrentPreset();
        return;
    }
    // A row without an instrument cannot become current; the previous preset, path and index all
    // stay.
    if (row.mId.mInstrumentId == 0)
        return;
    mCurrentPreset = row.mId;
    mCurrentPath = path;
    mCurrentIndex = index;
    // Choosing a preset settles any highlight, so ApplyPendingIndex will not later replace it with
    // an older one.
    mHighlightedIndex = -1;
}

void PresetBrowserModel::ClearCurrentPreset()
{
    // The highlight is left alone here; only the current preset is forgotten.
    mCurrentPreset = PresetDataId();
    mCurrentPath.clear();
    mCurrentIndex = -1;
}

void PresetBrowserModel::ClearPresetList()
{
    // The highlight refers to a position in the list and would point at another row after a
    // reload. The current preset is a copy and survives, but its index still belongs to the old
    // list; FindPresetIndex can find the new position.
    mResultList.clear();
    mHighlightedIndex = -1;
}

int PresetBrowserModel::ApplyPendingIndex()
{
    // Turns the highlighted row into the current one. Without a highlight the current index is
    // returned, and a highlight outside the list gives -1. In each case the highlight is used up,
    // so a second call reports the current index.
    const int highlighted = mHighlightedIndex;
    mHighlightedIndex = -1;
    if (highlighted == -1)
        return mCurrentIndex;
    if (highlighted < 0 || highlighted >= static_cast<int>(mResultList.size()))
        return -1;
    const PresetListEntry row = mResultList[static_cast<size_t>(highlighted)];
    SetCurrentPreset(row, row.mFilePath, highlighted);
    mHighlightedIndex = -1;
    return highlighted;
}

std::vector<std::string> PresetBrowserModel::GetFilePathsAt(const std::vector<int>& indices) const
{
    std::vector<std::string> paths;
    // Indices outside the list are dropped, so the result can be shorter than the input and its
    // positions need not line up with it.
    for (const int index : indices)
        if (index >= 0 && index < static_cast<int>(mResultList.size()))
            paths.push_back(mResultList[static_cast<size_t>(index)].mFilePath);
    return paths;
}

int PresetBrowserModel::FindPresetIndex(const PresetDataId& id, int hint) const
{
    // Pack and name decide; the instrument is not compared, so equal names in one pack count as
    // the same preset.
    const auto matches = [&](const PresetListEntry& row) {
        return row.mId.mPackName == id.mPackName && row.mId.mName == id.mName;
    };
    // The hint is tried first. It saves the scan when the row has not moved, and among several
    // matching rows it keeps the one the caller had instead of jumping to the first.
    if (hint >= 0 && hint < static_cast<int>(mResultList.size()) && matches(mResultList[static_cast<size_t>(hint)]))
        return hint;
    for (size_t i = 0; i < mResultList.size(); ++i)
        if (matches(mResultList[i]))
            return static_cast<int>(i);
    return -1;
}

void PresetBrowserModel::SelectNextFrom(int index)
{
    if (index < 0)
        return;
    // The search includes index itself, so a caller that wants to move on passes the position
    // after the current one. Rows without a file path are stepped over, and an index past the end
    // selects nothing.
    for (size_t i = static_cast<size_t>(index); i < mResultList.size(); ++i)
        if (!mResultList[i].mFilePath.empty())
        {
            // The first row with a path ends the search even if it has no instrument; the
            // selection then stays as it was.
            if (mResultList[i].mId.mInstrumentId != 0)
                SetCurrentPreset(mResultList[i], mResultList[i].mFilePath, static_cast<int>(i));
            return;
        }
}

void PresetBrowserModel::SelectPreviousFrom(int index)
{
    // Unlike in SelectNextFrom, the upper bound must be checked here, because the loop reads the
    // row at index straight away.
    if (index < 0 || index >= static_cast<int>(mResultList.size()))
        return;
    for (int i = index; i >= 0; --i)
    {
        const PresetListEntry& row = mResultList[static_cast<size_t>(i)];
        if (!row.mFilePath.empty())
        {
            if (row.mId.mInstrumentId != 0)
                SetCurrentPreset(row, row.mFilePath, i);
            return;
        }
    }
}

// ---- Preset rows. ----

int PresetBrowserModel::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t fileTime)
{
    // The rows a preset refers to are created first, since its own row stores their keys and the
    // inner joins of ListJoins hide a preset that lacks one of them. Instrument ids of 0 or below
    // get no row.
    for (const int32_t instrument : {id.mInstrumentId, id.mInstrumentPart1, id.mInstrumentPart2})
        if (instrument > 0)
            AddInstrument(static_cast<uint32_t>(instrument));
    PresetKeys keys;
    keys.pack = GetOrAddPack(id.mPackName, id.mIsFactory);
    keys.designer = GetOrAddSoundDesigner(id.mSoundDesigner);
    keys.artist = GetOrAddArtist(id.mArtist);
    keys.type = GetOrAddType(id.mType);
    keys.subtype = GetOrAddSubtype(id.mSubtype, id.mType);
    keys.instrument = id.mInstrumentId;
    keys.part1Instrument = id.mInstrumentPart1;
    keys.part2Instrument = id.mInstrumentPart2;
    // A negative instrument id has no variation and gets key 0; the check also keeps it from being
    // cast to a huge unsigned number.
    const auto variation = [this](int32_t index, int32_t instrument) {
        return instrument < 0 ? 0 : GetOrAddVariation(index, static_cast<uint32_t>(instrument), false);
    };
    keys.variation = variation(id.mVariationIndex, id.mInstrumentId);
    keys.part1Variation = variation(id.mVariationIndexPart1, id.mInstrumentPart1);
    keys.part2Variation = variation(id.mVariationIndexPart2, id.mInstrumentPart2);

    // One path form: the row is found under the comparable path it was stored with.
    const std::string comparable = MakeComparablePath(path, true);
    KeyAndHidden found;
    mDatabase.Execute(SqlText("SELECT key_id, hide_in_browser FROM Preset_Id WHERE file_path=?", {comparable}),
                      ReadKeyAndHiddenRow, &found);
    int result = 0;
    if (!found.key.empty())
    {
        // An existing row is updated instead of replaced, so its key_id stays the same and the tag
        // and playlist entries that point to it remain valid.
        result = std::atoi(found.key.c_str());
        PresetUpdate update;
        update.designerKey = std::to_string(keys.designer);
        update.typeKey = std::to_string(keys.type);
        update.subtypeKey = std::to_string(keys.subtype);
        update.packKey = std::to_string(keys.pack);
        update.artistKey = std::to_string(keys.artist);
        update.variationKey = std::to_string(keys.variation);
        update.modeText = std::to_string(id.mMode);
        update.writeComment = true;
        update.writeFavorite = true;
        update.writeMetadata = true;
        // UpdatePreset always writes the hidden flag, so the stored state is passed back in;
        // otherwise a hidden preset would reappear after a rescan. A new row takes the flag from
        // mPlaylistPreset instead.
        update.hideInBrowser = found.hidden;
        update.part1Variation = keys.part1Variation;
        update.part2Variation = keys.part2Variation;
        UpdatePreset(found.key, id, comparable, fileTime, update);
    }
    else
        result = InsertPreset(id, keys, comparable, fileTime, id.mPlaylistPreset != 0);
    // The call gets no preset key, so it cannot tie the characteristics to this preset.
    // LinkPresetToCharacteristics writes those links.
    AddCharacteristics(id.mCharacteristics);
    return result;
}

int PresetBrowserModel::InsertPreset(const PresetDataId& id, const PresetKeys& keys, const std::string& path,
                                     uint64_t fileTime, bool hideInBrowser)
{
    // AddOrUpdatePreset already passes a comparable path, and converting it again gives the same
    // text. The conversion keeps the key lookup below right for callers that pass a raw path.
    const std::string comparable = MakeComparablePath(path, true);
    // In SQLite, OR REPLACE deletes a row that conflicts on a unique column and adds a new one,
    // which can change its key_id. The 22 values must stay in the order of the column list.
    mDatabase.Execute(SqlText(
        "INSERT OR REPLACE INTO Preset_Id (name, type, type_v2, subtype_v2, instrument_key, sound_designer, artist, "
        "pack, instrument_variation_key_id, file_path, time_last_save, comment, mode, instrument_key_part1, "
        "instrument_key_part2, instrument_variation_part1_key_id, instrument_variation_part2_key_id, "
        "instrument_version, instrument_version_part1, instrument_version_part2, favorite, hide_in_browser) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {id.mName,
         keys.legacyType,
         keys.type,
         keys.subtype,
         keys.instrument,
         keys.designer,
         keys.artist,
         keys.pack,
         keys.variation,
         comparable,
         std::to_string(fileTime),
         id.mComment,
         int64_t(id.mMode),
         keys.part1Instrument,
         keys.part2Instrument,
         keys.part1Variation,
         keys.part2Variation,
         id.mInstrumentVersion,
         id.mInstrumentVersionPart1,
         id.mInstrumentVersionPart2,
         int64_t(id.mFavorite ? 1 : 0),
         int64_t(hideInBrowser ? 1 : 0)}));
    // The key is read back by path, the same value that was just stored. 0 means there is no such
    // row; the metadata is then skipped and the caller gets 0.
    const int key = mDatabase.ExecuteInt(SqlText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {comparable}));
    if (key != 0)
        ReplacePresetMetadata(std::to_string(key), id.mMetadata);
    return key;
}

void PresetBrowserModel::UpdatePreset(const std::string& key, const PresetDataId& id, const std::string& path,
                                      uint64_t fileTime, const PresetUpdate& update)
{
    // The statement grows piece by piece, text and values together, so each placeholder meets its
    // value. The save time is always written, which lets every later piece start with a comma.
    SqlText sql("UPDATE Preset_Id SET time_last_save=?", {std::to_string(fileTime)});
    // An empty text or one that is not a number leaves the column out, so the stored value stays.
    // A packKey of "12" adds ", pack=?" with the value 12.
    const auto keyColumn = [&](const char* column, const std::string& text) {
        int64_t value = 0;
        if (!text.empty() && ParseKey(text, value))
            sql += SqlText(std::string(", ") + column + "=?", {value});
    };
    keyColumn("sound_designer", update.designerKey);
    keyColumn("artist", update.artistKey);
    if (update.writeFavorite)
        sql += SqlText(", favorite=?", {int64_t(id.mFavorite ? 1 : 0)});
    // The flag decides here, not the content, so an empty comment does erase the stored one. For
    // the name, path and version texts below, empty means "keep what is stored".
    if (update.writeComment)
        sql += SqlText(", comment=?", {id.mComment});
    keyColumn("type_v2", update.typeKey);
    keyColumn("subtype_v2", update.subtypeKey);
    keyColumn("pack", update.packKey);
    keyColumn("instrument_variation_key_id", update.variationKey);
    if (!id.mName.empty())
        sql += SqlText(", name=?", {id.mName});
    if (!path.empty())
        sql += SqlText(", file_path=?", {MakeComparablePath(path, true)});
    keyColumn("mode", update.modeText);
    // These columns are written on every call. A caller that leaves the part variations or
    // hideInBrowser at their defaults overwrites the stored values with them.
    sql += SqlText(", instrument_key=?, instrument_key_part1=?, instrument_key_part2=?, "
                   "instrument_variation_part1_key_id=?, instrument_variation_part2_key_id=?, hide_in_browser=?",
                   {int64_t(id.mInstrumentId), int64_t(id.mInstrumentPart1), int64_t(id.mInstrumentPart2),
                    update.part1Variation, update.part2Variation, int64_t(update.hideInBrowser ? 1 : 0)});
    if (!id.mInstrumentVersion.empty())
        sql += SqlText(", instrument_version=?", {id.mInstrumentVersion});
    if (!id.mInstrumentVersionPart1.empty())
        sql += SqlText(", instrument_version_part1=?", {id.mInstrumentVersionPart1});
    if (!id.mInstrumentVersionPart2.empty())
        sql += SqlText(", instrument_version_part2=?", {id.mInstrumentVersionPart2});
    SqlValue bound;
    sql += " WHERE key_id = ?";
    // Checked after the text is complete so that the log shows the whole statement. The key
    // belongs to the last placeholder, so it must be added after all other values.
    if (!Key(key, sql.sql, bound))
        return;
    sql.values.push_back(bound);
    mDatabase.Execute(sql);
    if (update.writeMetadata)
        ReplacePresetMetadata(key, id.mMetadata);
}

void PresetBrowserModel::ReplacePresetMetadata(const std::string& key,
                                               const std::map<std::string, std::string>& metadata)
{
    SqlValue bound;
    if (!Key(key, "DELETE FROM Preset_Metadata WHERE preset_key = ?", bound))
        return;
    // Everything stored for the preset is deleted and written anew, so names missing from the map
    // disappear and an empty map leaves none. One transaction around both steps keeps other
    // connections from seeing the preset between them.
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    mDatabase.Execute(SqlText("DELETE FROM Preset_Metadata WHERE preset_key = ?", {bound}));
    for (const auto& [name, value] : metadata)
        mDatabase.Execute(SqlText("INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES (?, ?, ?)",
                                  {bound, name, value}));
    transaction.Commit();
}

void PresetBrowserModel::ReplacePresetProductIds(const std::string& key, const std::vector<int32_t>& productIds)
{
    SqlValue bound;
    if (!Key(key, "DELETE FROM Preset_ProductIds WHERE preset_key = ?", bound))
        return;
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    mDatabase.Execute(SqlText("DELETE FROM Preset_ProductIds WHERE preset_key = ?", {bound}));
    // Repeated ids do no harm where the table has a uniqueness rule: for {4, 4} the second insert
    // is ignored.
    for (const int32_t product : productIds)
        mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Preset_ProductIds (preset_key, product_id) VALUES (?, ?)",
                                  {bound, int64_t(product)}));
    transaction.Commit();
}

void PresetBrowserModel::LinkPresetToCharacteristics(
    const std::map<std::string, std::vector<std::string>>& characteristics, const std::string& key,
    const std::map<std::pair<std::string, std::string>, int32_t>& known)
{
    SqlValue bound;
    if (!Key(key, "DELETE FROM Preset_Characteristics WHERE preset_key = ?", bound))
        return;
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    // Old links go first, so a preset whose characteristics are empty ends up with none.
    mDatabase.Execute(SqlText("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {bound}));
    for (const auto& [type, names] : characteristics)
    {
        if (names.empty())
            continue;
        // Keys are collected before the first insert of a type, so a type is linked with all its
        // names or not at all.
        std::vector<int64_t> keys;
        for (const auto& name : names)
        {
            // The known map is keyed by name and then type, the reverse of the nesting in
            // characteristics.
            const auto it = known.find({name, type});
            if (it == known.end() || it->second == 0)
            {
                Log(LogLevel::Error, "Some characteristics are missing in the database");
                // An unknown name ends the work, but what was done so far is committed. With types
                // A, B and C and an unknown name in B, the links of A are kept, B and C get none,
                // and the old links are gone.
                transaction.Commit();
                return;
            }
            keys.push_back(it->second);
        }
        for (const int64_t characteristic : keys)
            mDatabase.Execute(
                SqlText("INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?)",
                        {bound, characteristic}));
    }
    transaction.Commit();
}

bool PresetBrowserModel::DeletePresetRows(const std::string& key, bool inOwnTransaction)
{
    SqlValue bound;
    // A key that is not a number matches no preset, so there is nothing to delete and the call
    // counts as successful.
    if (!Key(key, "DELETE FROM Preset_Id WHERE key_id =?", bound))
        return true;
    // Held in an optional because a caller that already has a transaction open passes false and
    // commits the deletes itself.
    std::optional<ScopedTransaction> transaction;
    if (inOwnTransaction)
        transaction.emplace(mDatabase, ScopedTransaction::Mode::Immediate);
    bool deleted = true;
    // The dependent rows go before the preset row. The first failing statement sets deleted to
    // false, and the short circuit then skips the rest.
    for (const char* sql :
         {"DELETE FROM Preset_Characteristics WHERE preset_key =?", "DELETE FROM Preset_Metadata WHERE preset_key =?",
          "DELETE FROM Preset_ProductIds WHERE preset_key = ?", "DELETE FROM Preset_Tags_V2 WHERE preset_key = ?",
          "DELETE FROM Preset_Id WHERE key_id =?"})
        deleted = deleted && mDatabase.Execute(SqlText(sql, {bound})) == 0;
    // The commit runs only if every delete worked, and a failed commit also makes the result
    // false.
    if (transaction && transaction->IsActive())
        deleted = deleted && transaction->Commit();
    return deleted;
}

std::string PresetBrowserModel::GetPresetKey(const std::string& path)
{
    return LookupText(SqlText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {MakeComparablePath(path, true)}));
}

std::string PresetBrowserModel::GetPresetFilePath(const PresetDataId& id, bool matchFactory)
{
    // A preset that belongs to a playlist has no file to look up by name, so the answer is empty
    // without a query.
    if (id.mPlaylistPreset != 0)
        return "";
    // Hidden presets are left out. Without matchFactory, a factory pack and a user pack of the
    // same name both match and the first row found decides.
    SqlText sql("SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack  WHERE pi.name = ?  AND "
                "pi.instrument_key = ? AND p.name = ?  AND pi.hide_in_browser = 0",
                {id.mName, int64_t(id.mInstrumentId), id.mPackName});
    if (matchFactory)
        sql += SqlText(" AND p.factory = ?", {int64_t(id.mIsFactory ? 1 : 0)});
    return LookupText(sql);
}

bool PresetBrowserModel::IsPresetNameTaken(const PresetDataId& id, bool matchFactory)
{
    // Uses the same conditions as GetPresetFilePath but counts rows, so it also reports a preset
    // whose stored path is empty, and it does not treat playlist presets differently.
    SqlText sql("SELECT count(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ?  AND "
                "pi.instrument_key = ?  AND pi.hide_in_browser = 0  AND p.name = ?",
                {id.mName, int64_t(id.mInstrumentId), id.mPackName});
    if (matchFactory)
        sql += SqlText(" AND p.factory = ?", {int64_t(id.mIsFactory ? 1 : 0)});
    return mDatabase.ExecuteInt64(sql) != 0;
}

void PresetBrowserModel::UpdatePresetFilePath(const std::string& oldPath, const std::string& newPath)
{
    // Around a file move usually only one of the two paths exists; the other cannot be resolved
    // and is used as given. The row is found only if the old path then equals the stored text, so
    // pass it in the form that was stored.
    mDatabase.Execute(SqlText("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?",
                              {MakeComparablePath(newPath, true), MakeComparablePath(oldPath, true)}));
}

void PresetBrowserModel::RenamePreset(const std::string& oldPath, const std::string& newName,
                                      const std::string& newPath)
{
    // Name and path change in one statement, so no reader sees the new name with the old path. The
    // old path has to match the stored text here as well.
    mDatabase.Execute(SqlText("UPDATE Preset_Id SET name = ?, file_path = ? WHERE file_path = ?",
                              {newName, MakeComparablePath(newPath, true), MakeComparablePath(oldPath, true)}));
}

void PresetBrowserModel::SetFavoriteInDatabase(const std::string& key, bool on)
{
    // No key means the preset is not in the database, which is not logged, unlike a key that is
    // not a number.
    if (key.empty())
        return;
    const std::string sql = "UPDATE Preset_Id SET favorite = ? WHERE key_id = ?";
    SqlValue bound;
    if (Key(key, sql, bound))
        mDatabase.Execute(SqlText(sql, {int64_t(on ? 1 : 0), bound}));
}

void PresetBrowserModel::SetFavoriteForKeys(const std::vector<std::string>& keys, bool on)
{
    if (keys.empty())
        return;
    std::vector<SqlValue> bound;
    // All keys are checked before the transaction opens, so one bad key leaves every favourite as
    // it was.
    for (const auto& key : keys)
    {
        SqlValue value;
        if (!Key(key, "UPDATE Preset_Id SET favorite = ? WHERE key_id IN ( ... )", value))
            return;
        bound.push_back(value);
    }
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate);
    // The keys are split to stay within the number of values a statement may bind, and one
    // transaction spans the parts so that they take effect together.
    for (size_t start = 0; start < bound.size(); start += Database::kMaxValuesPerStatement)
    {
        const size_t end = std::min(bound.size(), start + Database::kMaxValuesPerStatement);
        SqlText sql("UPDATE Preset_Id SET favorite = ? WHERE key_id IN ", {int64_t(on ? 1 : 0)});
        sql += SqlValueList(
            {bound.begin() + static_cast<std::ptrdiff_t>(start), bound.begin() + static_cast<std::ptrdiff_t>(end)});
        mDatabase.Execute(sql);
    }
    transaction.Commit();
}

std::string PresetBrowserModel::GetRelativePresetPath(const std::string& path) const
{
    // The preset file need not exist yet, so its path is resolved only as far as it goes. The root
    // is resolved in full; both must have links resolved, or the comparison below would fail for a
    // linked folder.
    const std::string comparable = MakeComparablePath(path, false);
    const std::string root = MakeComparablePath(mPresetRoot, true);
    if (!LiesUnder(fs::path(comparable), fs::path(root)))
    {
        Log(LogLevel::Warning, "Preset path outside the preset root kept whole: ", comparable);
        // A path outside the root comes back absolute, so callers cannot assume that the result is
        // relative.
        return comparable;
    }
    // With root "/p" the path "/p/Bass/a" becomes "/Bass/a", and the root itself becomes an empty
    // text. The leading '/' is put back if the root's own text ended with it.
    std::string relative = comparable.substr(root.size());
    if (!relative.empty() && relative.front() != '/')
        relative.insert(relative.begin(), '/');
    return relative;
}

// ---- IPresetDatabase. ----

std::filesystem::path PresetBrowserModel::GetDatabaseFolder() const
{
    return mPresetRoot;
}

std::string PresetBrowserModel::GetPresetFilePath(const PresetDataId& id)
{
    // The interface version always includes the factory flag, so a user preset never resolves to a
    // factory preset of the same name and pack.
    return GetPresetFilePath(id, true);
}

bool PresetBrowserModel::PresetExists(const PresetDataId& id, bool withFactory)
{
    return IsPresetNameTaken(id, withFactory);
}

// A name is taken when its first row holds a file (a pack: a name that is not empty).
bool PresetBrowserModel::PresetNameExists(const std::string& name)
{
    // Looks at the name alone, across all packs and instruments and including hidden presets, so
    // it is broader than PresetExists.
    return !mDatabase.ExecuteText(SqlText("SELECT file_path FROM Preset_Id WHERE name = ? LIMIT 1", {name})).empty();
}

bool PresetBrowserModel::PackNameExists(const std::string& name)
{
    return !mDatabase.ExecuteText(SqlText("SELECT name FROM Packs WHERE name = ? LIMIT 1", {name})).empty();
}
} // namespace JuceVelmoraLib
