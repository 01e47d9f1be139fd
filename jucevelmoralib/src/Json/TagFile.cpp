/*
 * Keeps one tag and its member presets in step across memory, a JSON file and the preset database.
 * Construction picks the file path, then Init checks the loaded data against the built-in tag
 * table, drops unusable member paths and finds or creates the database row whose key goes into
 * mKey; the later database statements depend on that key. Member edits change the list in memory,
 * and Save writes it out, on request after UpdateDatabase has pruned members whose files are gone
 * and rewritten their rows.
 */
#include "jucevelmoralib/src/Json/TagFile.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace JsonData
{
void to_json(nlohmann::json& json, const TagPreset& preset)
{
    json = nlohmann::json {{"date_added", preset.date_added}, {"name", preset.name}, {"path", preset.path}};
}

void from_json(const nlohmann::json& json, TagPreset& preset)
{
    // Everything is read into a local and moved over at the end, so a missing key or a wrong type
    // throws with the caller's object unchanged.
    TagPreset read;
    read.name = JsonDocument::ReadString(json, "name");
    read.path = JsonDocument::ReadString(json, "path");
    // A JSON true or false is refused before the integer read; at() itself throws when the key is
    // missing.
    if (json.at("date_added").is_boolean())
        throw std::invalid_argument("not a number at date_added");
    read.date_added = JsonDocument::ReadInteger<uint64_t>(json, "date_added");
    preset = std::move(read);
}

void to_json(nlohmann::json& json, const Tag& tag)
{
    // The member list is converted through the TagPreset overload above. The version is written as
    // the constant 1, whatever the struct holds.
    json = nlohmann::json {{"color", tag.color}, {"display_name", tag.display_name}, {"idx", tag.idx},
                           {"name", tag.name},   {"presets", tag.presets},           {"show_in_menu", tag.show_in_menu},
                           {"version", 1}};
}

void from_json(const nlohmann::json& json, Tag& tag)
{
    Tag read;
    read.version = JsonDocument::ReadInteger<int>(json, "version");
    read.idx = JsonDocument::ReadInteger<int>(json, "idx");
    read.name = JsonDocument::ReadString(json, "name");
    read.display_name = JsonDocument::ReadString(json, "display_name");
    read.color = JsonDocument::ReadString(json, "color");
    const auto& shown = json.at("show_in_menu");
    if (!shown.is_boolean())
        throw std::invalid_argument("not a boolean at show_in_menu");
    read.show_in_menu = shown.get<bool>();
    const auto& presets = json.at("presets");
    // nlohmann lets a range loop run over an object or a single value too, so without this test
    // such input would be taken for a member list.
    if (!presets.is_array())
        throw std::invalid_argument("not an array at presets");
    for (const auto& preset : presets)
        read.presets.push_back(preset.get<TagPreset>());
    tag = std::move(read);
}
} // namespace JsonData

namespace
{
// Runs in the constructor's base initializer, before Init has checked the name, so it has to yield
// a path for an unknown name as well: that one gets "_.json". The controller is dereferenced here
// and must not be null.
std::string TagPath(PresetBrowserController* controller, const std::string& name)
{
    // Only a built-in name becomes a file name; Init refuses the others.
    const std::string stem = FindDefaultTag(name) ? name : "_";
    return (controller->GetModel().GetPresetRoot() / "Shared" / "Tags" / (stem + ".json")).string();
}

// Exactly six hex digits without a prefix: "FF8800" passes, "#FF8800" fails because it has seven
// characters.
bool IsColourText(const std::string& text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}
} // namespace

TagFile::TagFile(const std::string& tagName, PresetBrowserController* controller)
    : JsonFile(TagPath(controller, tagName), controller, &controller->GetModel())
{
    mName = tagName;
    Init();
}

void TagFile::Init()
{
    const DefaultTag* row = FindDefaultTag(mName);
    if (!row)
    {
        CLOG_AT("init", LogLevel::Error, " [TagFile::Init] Failed to init tag ", mName);
        THROW_CEXCEPTION("Tag " + mName + " not defined.");
    }
    // Data that was not parsed, carries another name or lacks a display name or colour is replaced
    // as a whole, member list included.
    if (!mParsed || mData.name != mName || mData.display_name.empty() || mData.color.empty())
    {
        mData = {};
        mData.idx = row->idx;
        mData.name = std::string(row->name);
        mData.display_name = std::string(row->name);
        mData.show_in_menu = row->showInMenu;
    }
    if (!IsColourText(mData.color) && mParsed)
        CLOG_AT("preset", LogLevel::Warning, "[TagFile] The colour ", mData.color, " of ", mPath,
                " is not valid; the built-in colour is used");
    mData.version = 1;
    mData.color = std::string(row->color);
    // Paths of members must stay below the preset root.
    std::erase_if(mData.presets, [](const JsonData::TagPreset& member) {
        // The empty test comes first because path[0] is read next. "/a/../b" and "/a/.." are
        // refused, while "/a..b" stays because its dots are not a whole path component.
        const bool bad = member.path.empty() || member.path[0] != '/' ||
                         member.path.find("/../") != std::string::npos || member.path.ends_with("/..") ||
                         member.path.find('\0') != std::string::npos;
        if (bad)
            CLOG_AT("preset", LogLevel::Error, "[TagFile] Member outside the preset root : ", member.path);
        return bad;
    });
    // An empty key means the tag has no row yet. After adding one the key is looked up again,
    // since later updates address the row through mKey.
    mKey = mModel->GetTagKey(mData.name);
    if (!mKey.empty())
        mModel->UpdateTag(mKey, mData.name, mData.display_name, mData.idx, mData.show_in_menu, mData.color);
    else
    {
        mModel->AddTag(mData.name, mData.display_name, mData.idx, mData.show_in_menu, mData.color);
        mKey = mModel->GetTagKey(mData.name);
    }
}

std::string TagFile::FullPath(const std::string& relative) const
{
    // Plain concatenation relies on the leading slash of the member path: root "/p" and member
    // "/a/b" give "/p/a/b". The path operator/ would drop the root on POSIX, where such a
    // right-hand side is absolute.
    return mModel->GetPresetRoot().generic_string() + relative;
}

bool TagFile::Save(bool withDatabase)
{
    // The database step comes first because it prunes mData.presets, so the file gets the pruned
    // list. When it fails, the file is not written.
    if (withDatabase && !UpdateDatabase())
        return false;
    return SerializeJsonFile(mPath, mData);
}

std::map<std::string, std::string> TagFile::CheckPresets()
{
    // Maps relative path to preset key. A key can be empty when the file exists but the model has
    // no key for it; UpdateDatabase skips those, yet they stay in the member list.
    std::map<std::string, std::string> keys;
    std::vector<JsonData::TagPreset> kept;
    for (const auto& member : mData.presets)
    {
        const std::string full = FullPath(member.path);
        const std::string key = mModel->GetPresetKey(full);
        std::error_code error;
        if (fs::exists(full, error))
        {
            keys[member.path] = key;
            kept.push_back(member);
            continue;
        }
        CLOG_AT("GUI", LogLevel::Error, "[TagFile::CheckPresets] Couldn't find preset key or file : ", member.path);
        if (!key.empty())
            mModel->DeletePresetRows(key, true);
    }
    mData.presets = std::move(kept);
    return keys;
}

bool TagFile::UpdateDatabase()
{
    const auto keys = CheckPresets();
    Database& db = mModel->GetDatabase();
    // The early return below leaves this scope without reaching Commit.
    ScopedTransaction transaction(db);
    int64_t tagKey = 0;
    std::from_chars(mKey.data(), mKey.data() + mKey.size(), tagKey);
    // The tag's rows are all deleted and inserted afresh, so a removed member needs no separate
    // delete.
    db.Execute(SqlText("DELETE FROM Preset_Tags_V2 WHERE tag_key = ?", {tagKey}));
    for (const auto& member : mData.presets)
    {
        const auto found = keys.find(member.path);
        if (found == keys.end() || found->second.empty())
            continue;
        int64_t presetKey = 0;
        std::from_chars(found->second.data(), found->second.data() + found->second.size(), presetKey);
        if (db.Execute(SqlText("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (?, ?, ?)",
                               {presetKey, tagKey, std::to_string(member.date_added)})) != 0)
            return false;
    }
    return transaction.Commit();
}

void TagFile::AddPreset(const std::string& absolutePath)
{
    const std::string relative = mModel->GetRelativePresetPath(absolutePath);
    if (relative.empty() || relative[0] != '/' || fs::path(absolutePath).is_relative())
    {
        CLOG_AT("preset", LogLevel::Error, "[TagFile] Preset outside the preset root : ", absolutePath);
        return;
    }
    const std::string root = mModel->GetPresetRoot().generic_string();
    // The slash after the root makes the prefix end at a folder boundary: with root "/p", "/p2/x"
    // is refused although it begins with "/p". Calling rfind with position 0 tests the start of
    // the string only.
    if (MakeComparablePath(absolutePath, true).rfind(MakeComparablePath(root, true) + "/", 0) != 0)
    {
        CLOG_AT("preset", LogLevel::Error, "[TagFile] Preset outside the preset root : ", absolutePath);
        return;
    }
    // A preset already listed keeps its entry and its first date.
    if (std::any_of(mData.presets.begin(), mData.presets.end(),
                    [&](const JsonData::TagPreset& member) { return member.path == relative; }))
        return;
    const bool wasEmpty = mData.presets.empty();
    // A negative time is raised to 0 before the cast, which would otherwise wrap it to a huge
    // unsigned value.
    mData.presets.push_back({fs::path(absolutePath).filename().string(), relative,
                             static_cast<uint64_t>(std::max<int64_t>(0, mModel->Now()))});
    // Only the step from empty to one member shows the tag; adding to a hidden tag that already
    // has members leaves it hidden.
    if (wasEmpty && !mData.show_in_menu)
    {
        mData.show_in_menu = true;
        mModel->SetTagShownInMenu(mKey, true);
    }
}

void TagFile::RemovePreset(const std::string& absolutePath)
{
    const std::string relative = mModel->GetRelativePresetPath(absolutePath);
    std::erase_if(mData.presets, [&](const JsonData::TagPreset& member) { return member.path == relative; });
}

void TagFile::ReplacePresetPath(const std::string& oldPath, const std::string& newPath)
{
    const std::string oldRelative = mModel->GetRelativePresetPath(oldPath);
    const std::string newRelative = mModel->GetRelativePresetPath(newPath);
    // When the new path is already a member, renaming would list it twice, so the old entry is
    // dropped instead.
    if (std::any_of(mData.presets.begin(), mData.presets.end(),
                    [&](const JsonData::TagPreset& member) { return member.path == newRelative; }))
    {
        RemovePreset(oldPath);
        return;
    }
    for (auto& member : mData.presets)
        if (member.path == oldRelative)
            member.path = newRelative;
}

void TagFile::SetDisplayName(const std::string& displayName)
{
    int64_t tagKey = 0;
    std::from_chars(mKey.data(), mKey.data() + mKey.size(), tagKey);
    // The row changes at once, but this method does not write the JSON file; that takes a Save.
    mModel->GetDatabase().Execute(
        SqlText("UPDATE Tags_V2 SET display_name = ? WHERE key_id = ?", {displayName, tagKey}));
    mData.display_name = displayName;
}
} // namespace JuceVelmoraLib
