#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdlib>
#include <tuple>

namespace JuceVelmoraLib
{
namespace
{
const char* RowColumn(int columnCount, char** values, int column)
{
    return values != nullptr && column >= 0 && column < columnCount ? values[column] : nullptr;
}
} // namespace

void PresetDataId::ReadFromRow(int columnCount, char** values)
{
    const auto text = [&](int column) {
        const char* value = RowColumn(columnCount, values, column);
        return std::string(value ? value : "");
    };
    const auto number = [&](int column) {
        const char* value = RowColumn(columnCount, values, column);
        return value ? std::atoi(value) : 0;
    };
    const auto longNumber = [&](int column) {
        const char* value = RowColumn(columnCount, values, column);
        return value ? std::strtoll(value, nullptr, 10) : 0LL;
    };
    const auto isOne = [&](int column) {
        const char* value = RowColumn(columnCount, values, column);
        return value && value[0] == '1' && value[1] == '\0';
    };
    mName = text(1);
    mInstrumentId = number(2);
    mInstrumentVersion = text(3);
    mSoundDesigner = text(4);
    mType = text(5);
    mPackName = text(6);
    mFavorite = isOne(7);
    mIsFactory = isOne(8);
    mComment = text(9);
    mMode = static_cast<int32_t>(longNumber(10));
    mSaveTime = static_cast<uint64_t>(longNumber(11));
    mVariationIndex = static_cast<int32_t>(longNumber(12));
    mHiddenInBrowser = static_cast<int32_t>(longNumber(13));
    mSubtype = text(14);
    mArtist = text(15);
    mInstrumentPart1 = number(16);
    mInstrumentPart2 = number(17);
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    auto key = [](const PresetDataId& id) {
        return std::tie(id.mName, id.mSoundDesigner, id.mPackName, id.mArtist, id.mType, id.mSubtype, id.mInstrumentId,
                        id.mFavorite, id.mCharacteristics, id.mComment, id.mIsFactory, id.mSaveTime,
                        id.mInstrumentVersion, id.mFlag1, id.mFlag2, id.mFlag3, id.mMode);
    };
    return key(*this) == key(other);
}

PresetData& PresetData::operator=(const PresetData& other)
{
    if (this == &other)
        return *this;
    mParamValues = other.mParamValues;
    mStringValues = other.mStringValues;
    mId = other.mId;
    mChildren = other.mChildren;
    mChildrenOfChildren = other.mChildrenOfChildren;
    return *this;
}
} // namespace JuceVelmoraLib
