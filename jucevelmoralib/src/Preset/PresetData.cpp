#include "jucevelmoralib/src/Preset/PresetData.h"

#include <tuple>

namespace JuceVelmoraLib
{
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

const std::vector<std::string>& PresetWords::FactoryAndUser()
{
    static const std::vector<std::string> words {kFactory, kUser};
    return words;
}
} // namespace JuceVelmoraLib
