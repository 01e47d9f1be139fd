/*
 * Declares the plain structs that mirror the JSON layout, their converters, and the class that
 * edits them. Member edits touch memory first, while SetDisplayName also updates its database row
 * directly.
 */
#pragma once
// One user tag's JSON file ("<root>/Shared/Tags/<name>.json") and its Tags_V2 and Preset_Tags_V2 rows.
#include "jucevelmoralib/src/Json/JsonFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib::JsonData
{
struct TagPreset
{
    std::string name;
    // Relative to the preset root, with a leading slash; it identifies the member when adding,
    // removing and renaming.
    std::string path;
    uint64_t date_added = 0;
    bool operator==(const TagPreset&) const = default;
};

struct Tag
{
    int version = 1;
    int idx = 0;
    std::string name;
    std::string display_name;
    std::string color;
    bool show_in_menu = false;
    std::vector<TagPreset> presets;
    bool operator==(const Tag&) const = default;
};

void to_json(nlohmann::json& json, const TagPreset& preset);
void from_json(const nlohmann::json& json, TagPreset& preset);
void to_json(nlohmann::json& json, const Tag& tag);
void from_json(const nlohmann::json& json, Tag& tag);
} // namespace JuceVelmoraLib::JsonData

namespace JuceVelmoraLib
{
class TagFile : public JsonFile<JsonData::Tag>
{
public:
    // Throws CException when the name is not one of the built-in tags.
    TagFile(const std::string& tagName, PresetBrowserController* controller);

    bool Save() override { return Save(false); }
    // Returns false without writing the file when the requested database update fails.
    bool Save(bool withDatabase);
    bool UpdateDatabase() override;
    void Init();
    void AddPreset(const std::string& absolutePath);
    void RemovePreset(const std::string& absolutePath);
    void ReplacePresetPath(const std::string& oldPath, const std::string& newPath);
    void SetDisplayName(const std::string& displayName);
    // Also edits the tag: members whose files are not found leave the list, and their known preset
    // rows are deleted.
    std::map<std::string, std::string> CheckPresets();

    // Key of the tag's database row as decimal text, set by Init.
    std::string mKey;

private:
    std::string FullPath(const std::string& relative) const;
};
} // namespace JuceVelmoraLib
