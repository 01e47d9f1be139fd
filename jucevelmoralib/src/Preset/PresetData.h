#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
    bool mRuntimeFlag1 = false;
    std::string mRuntimeText;
    bool mRuntimeFlag2 = false;
    bool mRuntimeFlag3 = false;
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

    // Equality of the fields that identify a preset (name, designer, pack, artist, type, subtype,
    // instrument, favourite, characteristics, comment, factory, save time, instrument version, flags, mode).
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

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

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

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
// "Factory", "User", in that order.
const std::vector<std::string>& FactoryAndUser();
} // namespace PresetWords
} // namespace JuceVelmoraLib
