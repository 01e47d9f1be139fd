// The information of presets: read by key, looked up, its characteristics loaded and saved, and an edited
// record applied to a preset's file and row; the preset counts.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
using CharacteristicsMap = std::map<std::string, std::vector<std::string>>;

// Whether the lexically normal, absolute form of path lies strictly inside root.
bool IsInside(const fs::path& path, const fs::path& root)
{
    // The comparison works on the path text alone and never asks the disk, so a target that does
    // not exist yet can be tested too.
    const fs::path normalPath = fs::absolute(path).lexically_normal();
    const fs::path normalRoot = fs::absolute(root).lexically_normal();
    // Whole components are compared, not characters. With the root /p/u, the path /p/u/a uses up
    // the root and still has "a" left, so it is inside. /p/user differs at the last component, and
    // /p/u itself leaves nothing over; both give false.
    const auto [rootEnd, pathAt] = std::mismatch(normalRoot.begin(), normalRoot.end(), normalPath.begin(),
                                                 normalPath.end());
    return rootEnd == normalRoot.end() && pathAt != normalPath.end();
}

// Texts that do not parse are dropped, so positions in the result need not match those in the
// input: {"12", "x", "7"} gives {12, 7}.
std::vector<int64_t> ParsedKeys(const std::vector<std::string>& texts)
{
    std::vector<int64_t> keys;
    for (const std::string& text : texts)
    {
        int64_t key = 0;
        if (ParseKey(text, key))
            keys.push_back(key);
    }
    return keys;
}
} // namespace

// Without a model the default record comes back. ApplyPresetInfo takes an empty filePath in the
// result as the sign that no row was found.
PresetSaveInfo PresetBrowserController::MakePresetSaveInfo(int64_t key)
{
    PresetSaveInfo info;
    if (mModel)
        info.LoadFromKeys({key}, mModel->GetDatabase());
    return info;
}

// The return value does not tell whether a preset was found: it is true in every case. A hit shows
// only as a key appended to info.presetKeys, and keys already held there stay in front of it.
bool PresetBrowserController::FindPresetKey(PresetSaveInfo& info)
{
    if (!mModel)
        return true;
    SqlText query("SELECT pi.key_id FROM Preset_Id pi ");
    // With a file path, path and name must both match. Without one, the preset is looked up by
    // bank, instrument, name, factory flag and hidden flag together.
    if (!info.filePath.empty())
    {
        query += SqlText("WHERE pi.file_path = ?   AND pi.name = ? ", {info.filePath, info.name});
    }
    else
    {
        int64_t instrument = 0;
        // A key text that does not parse still needs a number to bind. The same number is bound
        // three times, because an instrument can be the preset's own or either of its two parts.
        if (!ParseKey(info.instrumentKey, instrument))
            instrument = -1;
        query += SqlText("INNER JOIN Packs p ON p.key_id = pi.pack INNER JOIN Instruments i ON i.key_id = "
                         "pi.instrument_key WHERE p.name=? AND (i.key_id=?  OR pi.instrument_key_part1=?  OR "
                         "pi.instrument_key_part2 = ?) AND pi.name = ? AND p.factory = ? AND pi.hide_in_browser = ?",
                         {info.bank, instrument, instrument, instrument, info.name, int64_t(info.isFactory ? 1 : 0),
                          int64_t(info.hidden ? 1 : 0)});
    }
    const std::string key = mModel->GetDatabase().ExecuteText(query);
    if (!key.empty())
        info.presetKeys.push_back(key);
    return true;
}

// An index within info.presetKeys loads that one preset; any other value, such as -1, loads the
// union over all of them. The target is not emptied here, so a caller that wants one preset's set
// passes a fresh map, as SaveCharacteristics does.
void PresetBrowserController::LoadCharacteristics(const PresetSaveInfo& info, CharacteristicsMap& target, int index)
{
    if (!mModel)
        return;
    std::vector<int64_t> keys = ParsedKeys(info.presetKeys);
    // The index counts in presetKeys, not in the parsed list, where dropped texts shift the
    // positions. For {"12", "x", "7"}, index 2 selects 7, while index 1 leaves no key and no query
    // runs.
    if (index >= 0 && static_cast<size_t>(index) < info.presetKeys.size())
    {
        int64_t key = 0;
        keys.clear();
        if (ParseKey(info.presetKeys[static_cast<size_t>(index)], key))
            keys.push_back(key);
    }
    // The keys go out in batches because a statement takes a limited number of values. If the
    // limit were 500, 1200 keys would make batches of 500, 500 and 200. DISTINCT and ORDER BY hold
    // within one batch only.
    for (size_t first = 0; first < keys.size(); first += Database::kMaxValuesPerStatement)
    {
        const size_t last = std::min(keys.size(), first + Database::kMaxValuesPerStatement);
        const std::vector<SqlValue> values(keys.begin() + static_cast<std::ptrdiff_t>(first),
                                           keys.begin() + static_cast<std::ptrdiff_t>(last));
        mModel->GetDatabase().Execute(
            SqlText("SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                    "ct.key_id = c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
                    "WHERE pc.preset_key IN ") +
                SqlValueList(values) + " ORDER BY c.name ASC",
            GroupByColumn1Row, &target);
    }
}

// A single preset is linked to the given map as it stands. With several, each keeps its own stored
// set and only the toggled names change, so presets that differ are not levelled. With no keys the
// characteristics are still added to the model, and the result is true.
bool PresetBrowserController::SaveCharacteristics(const PresetSaveInfo& info, const CharacteristicsMap& characteristics,
                                                  const CharacteristicToggles& toggles)
{
    if (!mModel)
        return true;
    // The additions come before the list is read, so that names new in this call can be in the
    // list the linking works with.
    mModel->AddCharacteristics(characteristics);
    const auto known = mModel->GetCharacteristics();
    const auto link = [&](const CharacteristicsMap& map, const std::string& key) {
        // Each preset gets a transaction of its own, so three presets mean three commits. While
        // mIsPopulating is set, none is opened here.
        std::optional<ScopedTransaction> transaction;
        if (!mIsPopulating)
            transaction.emplace(mModel->GetDatabase());
        mModel->LinkPresetToCharacteristics(map, key, known);
        if (transaction)
            transaction->Commit();
    };
    if (info.presetKeys.size() == 1)
    {
        link(characteristics, info.presetKeys.front());
        return true;
    }
    for (size_t i = 0; i < info.presetKeys.size(); ++i)
    {
        // Example for one type: stored {Bright, Warm} with the toggles Warm off and Pad on. The
        // first loop keeps Bright, the second adds Pad, and {Bright, Pad} is linked.
        CharacteristicsMap current;
        LoadCharacteristics(info, current, static_cast<int>(i));
        CharacteristicsMap merged;
        for (const auto& [type, names] : current)
        {
            const auto typeToggles = toggles.find(type);
            for (const std::string& name : names)
            {
                // Only an explicit "off" removes a name. A name or type that the toggles do not
                // mention is kept.
                const bool switchedOff = typeToggles != toggles.end() &&
                                         std::any_of(typeToggles->second.begin(), typeToggles->second.end(),
                                                     [&name](const auto& toggle) {
                                                         return toggle.first == name && !toggle.second;
                                                     });
                if (!switchedOff)
                    merged[type].push_back(name);
            }
        }
        for (const auto& [type, typeToggles] : toggles)
        {
            std::vector<std::string>& names = merged[type];
            // The search keeps a name that is switched on and already stored from being listed
            // twice.
            for (const auto& [name, on] : typeToggles)
                if (on && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
        }
        link(merged, info.presetKeys[i]);
    }
    return true;
}

unsigned PresetBrowserController::CountAllPresets()
{
    if (!mModel)
        return 0;
    const int64_t count = mModel->GetDatabase().ExecuteInt64("SELECT COUNT(key_id) FROM Preset_Id");
    // Zero and negative results both become 0, as a negative number cast to unsigned would turn
    // into a huge count.
    return count > 0 ? static_cast<unsigned>(count) : 0u;
}

unsigned PresetBrowserController::CountScopePresets()
{
    if (!mModel)
        return 0;
    // Prefix and condition come as a pair from one call and must be used together: the prefix
    // stands before SELECT, the condition after WHERE. The join also leaves out presets whose pack
    // has no row.
    const auto [prefix, condition] = PresetBrowserModel::BuildInstrumentCondition(mModel->GetInstrumentKeys(), false);
    const int64_t count = mModel->GetDatabase().ExecuteInt64(
        prefix + "SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE " +
        condition);
    return count > 0 ? static_cast<unsigned>(count) : 0u;
}

// The steps run from checks to the file, then the current entry, then the database row, so a
// failed write returns before the old file or the row is touched. For name, bank, sound designer,
// type and subtype, an empty field in the edited record leaves the file's value as it is.
bool PresetBrowserController::ApplyPresetInfo(const PresetSaveInfo& edited, const std::string& keyText,
                                              bool replaceCharacteristics)
{
    int64_t key = 0;
    if (!ParseKey(keyText, key))
    {
        CLOG("Preset", LogLevel::Error, "Failed to convert '", keyText, "' to an int. ", "not a decimal key");
        return false;
    }
    if (!mModel)
        return false;
    const PresetSaveInfo current = MakePresetSaveInfo(key);
    if (current.filePath.empty())
    {
        CLOG("Preset", LogLevel::Error, "Error Can't read preset File, no row for the key ", keyText);
        return false;
    }
    const fs::path oldPath = fs::absolute(fs::path(current.filePath));
    const fs::path root = mModel->GetPresetRoot();
    // Tested before the file is opened, since the same path may later be overwritten or deleted.
    if (!IsInside(oldPath, root))
    {
        CLOG("preset", LogLevel::Error, "Preset file outside the presets folder left alone: ", oldPath.string());
        return false;
    }

    PresetData record;
    // The whole record is read because the whole record is written back; fields the edit does not
    // touch survive that way.
    if (!IsPresetFileToOpen(oldPath) || !PresetData::ReadPresetFile(oldPath, record, PresetData::eRead_CheckFileSystem))
    {
        CLOG("Preset", LogLevel::Error, "Error Can't read preset File ", oldPath.string());
        return false;
    }

    // Names become path components: a name the sanitising helper would change is refused, never rewritten.
    const bool renamed = !edited.name.empty() && edited.name != current.name;
    // The new name is compared with the database row, but the new bank with the pack name stored
    // in the file.
    const bool moved = !edited.bank.empty() && edited.bank != record.mId.mPackName;
    if ((renamed && SanitizePathComponent(edited.name) != edited.name) ||
        (moved && SanitizePathComponent(edited.bank) != edited.bank))
    {
        CLOG("preset", LogLevel::Error, "Preset or bank name refused, it cannot be a file name: \"", edited.name,
             "\" \"", edited.bank, "\"");
        return false;
    }

    const std::string designer = edited.soundDesigner.empty() ? current.soundDesigner : edited.soundDesigner;
    const int designerKey = mModel->GetOrAddSoundDesigner(designer);

    // These characteristics come from the database, not from the edited record. When
    // replaceCharacteristics is set the file receives what the links hold at this moment, so
    // changed links have to be saved before this call.
    CharacteristicsMap stored;
    mModel->GetDatabase().Execute(
        SqlText("SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                "ct.key_id = c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id INNER "
                "JOIN Preset_Id pi ON pi.key_id = pc.preset_key INNER JOIN Instruments i ON i.key_id = "
                "pi.instrument_key  WHERE pc.preset_key = ?",
                {key}),
        GroupByColumn1Row, &stored);

    // This must precede the choice of folder below, where the factory flag decides between
    // "Factory" and "User".
    const bool soundDesign = mPresetManager && mPresetManager->IsSoundDesignModeActive();
    if (soundDesign)
        record.mId.mIsFactory = true;

    const bool playlistPreset = GetPlaylistNumber(record.mId) != 0;
    // Decided while the old path is still valid, because the file may have moved by the time the
    // answer is used. A playlist preset is compared with the playlist's current item, any other
    // with the model's current path.
    bool loaded = false;
    if (playlistPreset)
        loaded = IsPlaylistMode() && MakeComparablePath(mPlaylistController->GetCurrentItemPath(), false) ==
                                         MakeComparablePath(oldPath, false);
    else
        loaded = !mModel->GetCurrentPath().empty() && MakeComparablePath(fs::absolute(mModel->GetCurrentPath()),
                                                                         false) == MakeComparablePath(oldPath, false);

    fs::path currentPath = oldPath;
    if (renamed)
    {
        // The name is the complete file name, with nothing appended: renaming Old to New turns
        // Bank/Old into Bank/New.
        currentPath = oldPath.parent_path() / edited.name;
        record.mId.mName = edited.name;
    }
    if (!edited.soundDesigner.empty())
        record.mId.mSoundDesigner = edited.soundDesigner;

    const int selected = mBrowser ? mBrowser->GetSelectedRowCount() : 0;
    // There are three cases. Cleared: no artist and key 0. Empty field with several rows selected,
    // or with no artist stored: the file's artist stays and the key follows the row. Otherwise the
    // field is written, so emptying it for a single preset removes the artist.
    int artistKey = 0;
    if (edited.artistCleared)
    {
        record.mId.mArtist.clear();
    }
    else if (edited.artist.empty() && (selected > 1 || current.artist.empty()))
    {
        artistKey = current.artist.empty() ? 0 : mModel->GetOrAddArtist(current.artist);
    }
    else
    {
        record.mId.mArtist = edited.artist;
        artistKey = edited.artist.empty() ? 0 : mModel->GetOrAddArtist(edited.artist);
    }

    if (!edited.typeName.empty())
        record.mId.mType = edited.typeName;
    if (!edited.subtypeName.empty())
        record.mId.mSubtype = edited.subtypeName;
    if (replaceCharacteristics)
        record.mId.mCharacteristics = stored;
    record.mId.mSaveTime = static_cast<uint64_t>(mModel->Now());
    // An empty comment clears the comment of a single preset, but leaves those of a multiple
    // selection alone. The same flag governs the database row below.
    const bool writeComment = selected <= 1 || !edited.comment.empty();
    if (writeComment)
        record.mId.mComment = edited.comment;
    if (moved)
        record.mId.mPackName = edited.bank;

    fs::path target;
    // Only a change of bank rebuilds the folder from instrument, Factory or User, and pack. A
    // playlist preset stays in its folder even if its pack name changes.
    if (moved && !playlistPreset)
    {
        const fs::path folder = root /
                                InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(record.mId.mInstrumentId),
                                                                  true) /
                                (record.mId.mIsFactory ? "Factory" : "User") / record.mId.mPackName;
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            CLOG("preset", LogLevel::Error, "Could not create the bank folder ", folder.string(), ": ",
                 error.message());
        target = folder / (record.mId.mName.empty() ? oldPath.filename() : fs::path(record.mId.mName));
    }
    else
    {
        target = fs::weakly_canonical(currentPath);
    }

    // Never onto another preset: the target is free or is the edited file itself.
    std::error_code error;
    // The status of the link itself is asked for, so a link that leads nowhere also counts as an
    // occupied target.
    const bool targetExists = fs::exists(fs::symlink_status(target, error));
    // Where the file system ignores case, renaming Bass to bass finds an existing target that is
    // the edited file itself, and the edit may go on.
    const bool sameFile = targetExists && fs::equivalent(target, oldPath, error) && !error;
    if (targetExists && !sameFile)
    {
        CLOG("preset", LogLevel::Error, "A preset already exists at ", target.string(), ", nothing changed");
        return false;
    }
    if (!IsInside(target, root))
    {
        CLOG("preset", LogLevel::Error, "Preset target outside the presets folder refused: ", target.string());
        return false;
    }
    // The new file first; the old one goes only once the new one is written.
    const std::vector<std::string> tags = mModel->GetPresetTagNames(oldPath.string());
    if (!(mSeams.writePresetFile ? mSeams.writePresetFile(target, record)
                                 : PresetData::WritePresetFile(target, record)))
    {
        CLOG("preset", LogLevel::Error, "Could not write the preset file ", target.string(), ", nothing changed");
        return false;
    }
    // Without the sameFile test, a target that is the old file under another spelling would be
    // deleted right after it was written.
    if (!sameFile && target != oldPath)
    {
        fs::remove(oldPath, error);
        if (error)
            CLOG("preset", LogLevel::Error, "Could not delete the old preset file ", oldPath.string(), ": ",
                 error.message());
    }

    // The model's entry and the preset manager's identity are updated together, so both name the
    // preset by its new path and data. The row index is passed as -1.
    if (loaded)
    {
        PresetListEntry entry;
        entry.mId = record.mId;
        entry.mKey = key;
        entry.mFilePath = target.generic_string();
        mModel->SetCurrentPreset(entry, target.generic_string(), -1);
        if (mPresetManager)
            mPresetManager->GetCurrentPresetForEdit().mId = record.mId;
    }

    const int64_t fileSeconds = FileSeconds(target.string());
    const uint64_t fileTime = fileSeconds >= 0 ? static_cast<uint64_t>(fileSeconds) : record.mId.mSaveTime;
    const auto variation = [this](int32_t index, int32_t instrument) {
        // A negative instrument means variation 0 and no lookup; cast to unsigned, -1 would become
        // 4294967295.
        return instrument < 0 ? 0 : mModel->GetOrAddVariation(index, static_cast<uint32_t>(instrument), false);
    };
    PresetBrowserModel::PresetUpdate update;
    update.designerKey = std::to_string(designerKey);
    update.artistKey = std::to_string(artistKey);
    // The favourite flag, like an empty comment, is not spread over a multiple selection.
    update.writeFavorite = selected <= 1;
    update.writeComment = writeComment;
    update.modeText = std::to_string(record.mId.mMode);
    update.typeKey = edited.typeKey;
    update.subtypeKey = edited.subtypeKey;
    update.packKey = edited.packKey;
    update.variationKey = edited.variationKey;
    update.hideInBrowser = playlistPreset;
    update.part1Variation = variation(record.mId.mVariationIndexPart1, record.mId.mInstrumentPart1);
    update.part2Variation = variation(record.mId.mVariationIndexPart2, record.mId.mInstrumentPart2);
    PresetDataId rowId = record.mId;
    rowId.mName = edited.name;
    rowId.mFavorite = edited.favorite == "1";
    mModel->UpdatePreset(keyText, rowId, target.string(), fileTime, update);

    // The tag names were collected under the old path before the file moved, and are handed over
    // once the row carries the new path.
    if (target != oldPath)
        MoveTaggedPreset(oldPath.string(), target.string(), tags);
    return true;
}
} // namespace JuceVelmoraLib
