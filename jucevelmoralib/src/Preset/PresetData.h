#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace JuceVelmoraLib
{
// Identity and metadata of one preset. Fields 25 and later are the typed form of metadata entries: the
// archive mirrors them into mMetadata when it writes and back when it reads.
class PresetDataId
{
public:
    enum
    {
        eMode_Single = 0,
        eMode_Multi = 1
    };

    std::string mName;
    std::string mPackName;
    int32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    std::string mLegacyLabel = "Custom";
    std::vector<std::string> mLegacyCharacteristics;
    bool mIsFactory = false;
    bool mFavorite = false;
    std::string mComment;
    uint64_t mSaveTime = 0;
    std::string mInstrumentVersion;
    int32_t mVariationIndex = -1;
    // Three legacy bytes, carried unchanged (0 or 1 in every file written so far).
    uint8_t mFlag1 = 0;
    uint8_t mFlag2 = 0;
    uint8_t mFlag3 = 0;
    int32_t mMode = eMode_Single;
    // Raised on the identity that came back with the host's saved state (MarkRestoredFromState); never saved.
    bool mRuntimeFlag1 = false;
    std::string mRuntimeText;
    bool mRuntimeFlag2 = false;
    bool mRuntimeFlag3 = false;
    // Run-time, never saved: whether the last instrument set up for a slot under this preset was read and kept.
    bool mKeepFlag = false;
    std::vector<int32_t> mProductIds;
    std::string mExtraText;
    std::map<std::string, std::string> mMetadata;
    int32_t mPlaylistPreset = 0;
    int32_t mHardwareVersion = -1;
    int32_t mIsInitPreset = -1;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    bool mOriginalFactory = false;
    int32_t mInstrumentPart1 = 0;
    int32_t mInstrumentPart2 = 0;
    int32_t mVariationIndexPart1 = -1;
    int32_t mVariationIndexPart2 = -1;
    std::string mHostVersionFirst;
    std::string mHostVersionLast;
    std::string mInstrumentVersionPart1;
    std::string mInstrumentVersionPart2;
    std::string mArtist;
    std::string mSubtype;
    std::string mType;
    std::map<std::string, std::vector<std::string>> mCharacteristics;
    // The database row's hide_in_browser value (non-zero: hidden); filled by ReadFromRow, never saved.
    int32_t mHiddenInBrowser = 0;

    // Equality of the fields that identify a preset (name, designer, pack, artist, type, subtype,
    // instrument, favourite, characteristics, comment, factory, save time, instrument version, flags, mode).
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    // One-line description for log lines.
    std::string ToString() const;
    // Mode multi, instrument 1 or 60, and both part instruments set.
    bool IsTwoPartMulti() const;
    // The identity was read back from the host's saved state rather than loaded from its file.
    void MarkRestoredFromState() { mRuntimeFlag1 = true; }
    bool IsRestoredFromState() const { return mRuntimeFlag1; }

    // root / ("Factory" or "User") / pack / name; pack and name are sanitised path components.
    std::filesystem::path GetFilePath(const std::filesystem::path& root, bool factory) const;
    // Instrument display name / GetFilePath of the empty root with the own factory flag.
    std::filesystem::path GetRelativePath() const;
    nlohmann::json ToJson() const;

    // Taxonomy of older identities: legacy type and characteristics to type, subtype and categories.
    bool ConvertLegacyTaxonomy();
    bool FilterCharacteristics();
    bool DeriveTypeFromSubtype();

    // Fills the record from a row of the preset record query (columns 1 to 17; column 0, the key, is not
    // read). NULL values and columns past the row's count read as empty text or 0.
    void ReadFromRow(int columnCount, char** values);

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Appends the value to the key's list (the key is added with a one-value list when missing); a value already
// there is appended again.
void AddMetadataValue(const std::string& value, const std::string& key,
                      std::map<std::string, std::vector<std::string>>& metadata);

class PresetValidationReport;

// One preset: parameter values and text values by name, its identity and, for a multi preset, the
// identities of its parts and of their own parts.
class PresetData
{
public:
    std::map<std::string, float> mParamValues;
    std::map<std::string, std::string> mStringValues;
    PresetDataId mId;
    std::vector<PresetDataId> mChildren;
    std::vector<std::vector<PresetDataId>> mChildrenOfChildren;

    PresetData() = default;
    PresetData(const PresetData&) = default;
    PresetData(PresetData&&) noexcept = default;
    PresetData& operator=(const PresetData& other);
    PresetData& operator=(PresetData&&) noexcept = default;
    // A record holding the given identity in a slot (slot > 0) or as its own (slot 0).
    PresetData(const PresetDataId& id, const PresetData& source, unsigned slot, int32_t instrumentId);

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);

    // ---- Preset files. ----
    enum ReadFlags : unsigned
    {
        eRead_CheckFileSystem = 1,
        eRead_Convert = 2
    };
    static bool ReadPresetId(const std::filesystem::path& path, PresetDataId& id, unsigned flags);
    // ---- Validation. ----
    // The variation parameter of the slot (0 own, 1 and 2 the parts) agrees with the stored variation index.
    bool IsVariationConsistent(int slot) const;
    // Length, file-name and character limits of the name, and the characters of the file name on disk.
    void CheckNameLimits(PresetValidationReport& report, const std::string& fileNameOnDisk) const;
    // All or nothing: on failure the record keeps what it held.
    static bool ReadPresetFile(const std::filesystem::path& path, PresetData& record, unsigned flags);
    // Atomic: the old file stays intact unless the new content was written and checked.
    static bool WritePresetFile(const std::filesystem::path& path, PresetData& record);
    // What tests put in place of the archive writer and of the read-back of its text (empty: the archive's).
    struct WriteSeams
    {
        std::function<std::string(PresetData&)> write;
        std::function<void(const std::string&, PresetData&)> readBack;
    };
    static bool WritePresetFile(const std::filesystem::path& path, PresetData& record, const WriteSeams& seams);
    bool SaveToFileFromFullPath(const std::string& path);
    bool SaveToFile(const std::string& root);
    static void CheckPresetDataAgainstFileSystem(const std::filesystem::path& path, PresetDataId& id);
    static std::filesystem::path GetFactoryModifiedPath(const std::filesystem::path& path);
    static bool ReadFactoryModified(const std::filesystem::path& path, PresetDataId& id);
    static bool WriteFactoryModified(const std::filesystem::path& path, const PresetDataId& id);

    // ---- Record utilities. ----
    bool IsDifferent(const PresetData& other) const;
    bool RemoveReservedStateKeys();
    void SaveToStream(std::ostream& stream);
    // Throws on any archive error; the record is unchanged then.
    void LoadFromStream(std::istream& stream);

    // ---- Migration. ----
    bool Migrate();
    bool MigrateSlotParameters(int slot);
    void RebaseMappedIds(uint32_t lower, uint32_t upper);
    void RemapMacroMappedIds(const std::string& macro, std::vector<uint32_t> ids, uint32_t base,
                             const std::string& prefix = {});
    void ShiftMacroMappedIds(const std::string& macro, const std::vector<uint32_t>& thresholds,
                             const std::vector<uint32_t>& offsets, const std::string& prefix = {});

    // ---- Slots. ----
    std::pair<int32_t, int> GetEffectiveInstrument() const;
    int32_t GetMainInstrumentId() const;
    int32_t GetSlotInstrumentId(size_t slot) const;
    std::vector<int32_t> GetAllInstrumentIds() const;
    int32_t GetSlotVariationIndex(size_t slot) const;
    std::string GetSlotVersion(size_t slot) const;
    std::array<int32_t, 3> GetSlotVersionNumber(size_t slot) const;
    bool SyncPartInstruments();
    void UpdateVariationIndex();
    bool UpdateSlotVariationIndex(int slot);
    bool ConvertPresetToTonariumSlot(unsigned slot, int mode);
    bool AdjustFxSelectors();
    bool ConvertTonariumSlotToPluginSingle(unsigned slot, bool keepIdentity);
    bool ReplaceTonariumSlotWithPluginSingle(const PresetData& source, unsigned slot);
    bool RemoveSlot(unsigned slot);
    bool ConvertPresetChildXToChildY(int x, int y);
    bool RemoveKeys(const std::vector<std::string>& params, const std::vector<std::string>& strings);
    bool RemoveMacrosParameters(unsigned slot, std::optional<unsigned> index = std::nullopt);
    bool SetDefaultMacroNames(std::optional<unsigned> index = std::nullopt);
    bool NormalizeMacroNames();
    bool RemoveMacroMappedKeys();

private:
    // Corrections of factory presets of older instruments, by the slot's instrument id.
    void ApplyFactoryCorrections(int32_t slotInstrumentId);
};

// The presets root, created when missing.
std::string GetPresetsFolder();
std::string GetDefaultPresetPath(const std::string& suffix);
// Compares (major, minor) of two dotted texts.
bool VersionAStrictlyGreaterThanVersionB(const std::string& a, const std::string& b);
// Version stamps of the multi-instrument host (instrument 60).
void SetTonariumVersionStamps(int32_t instrumentId, PresetDataId& id, bool stampLast);

// The favourite flag of a factory preset, kept in a side file.
class PresetDataFactoryModified
{
public:
    bool mFavorite = false;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Reads only the head and the identity of a preset archive, for fast scans; the maps and part lists stay
// empty.
class PresetDataParseHelper : public PresetData
{
public:
    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Words shared by the preset code.
namespace PresetWords
{
inline constexpr const char* kFactory = "Factory";
inline constexpr const char* kUser = "User";
inline constexpr const char* kFactoryEdit = "FactoryEdit";
inline constexpr const char* kShared = "Shared";
inline constexpr const char* kTmp = "tmp";
inline constexpr const char* kTags = "Tags";
inline constexpr const char* kPlaylists = "Playlists";
inline constexpr const char* kModifiedMark = "*";
inline constexpr char kCharacteristicsEntrySeparator = ';';
inline constexpr char kCharacteristicsKeySeparator = ',';
inline constexpr char kCharacteristicsValueSeparator = '|';
} // namespace PresetWords
} // namespace JuceVelmoraLib
