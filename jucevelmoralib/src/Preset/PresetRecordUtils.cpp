// Paths, descriptions and comparison of preset records.
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"

#include "basictools/CLog.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <sstream>

namespace JuceVelmoraLib
{
std::string PresetDataId::ToString() const
{
    std::ostringstream out;
    // Any mode other than single is shown as "Multi".
    out << "p : " << mName << " sd : "
        << " pk : " << mPackName << " i : " << PresetCatalog::GetName(mInstrumentId) << " " << mVariationIndex
        << " t : " << mType << " st : " << mSubtype << " m : " << (mMode != eMode_Single ? "Multi" : "Single")
        << " c : [";
    for (const auto& [category, texts] : mCharacteristics)
    {
        out << " [" << category << ", ";
        for (size_t i = 0; i < texts.size(); ++i)
            out << (i ? ", " : "") << texts[i];
        out << "] ";
    }
    out << "] (" << (mIsFactory ? PresetWords::kFactory : PresetWords::kUser) << ")";
    return out.str();
}

void AddMetadataValue(const std::string& value, const std::string& key,
                      std::map<std::string, std::vector<std::string>>& metadata)
{
    // The first value for a key creates its list; later ones are appended in order, duplicates
    // included.
    metadata[key].push_back(value);
}

bool PresetDataId::IsTwoPartMulti() const
{
    // Part ids of 0 mean no second part here; the migration's macro removal relies on this test.
    return mMode == eMode_Multi && (mInstrumentId == 1 || mInstrumentId == 60) && mInstrumentPart1 != 0 &&
           mInstrumentPart2 != 0;
}

// The folder follows the factory argument rather than mIsFactory, so a caller can ask for either
// place. No file extension is added.
std::filesystem::path PresetDataId::GetFilePath(const std::filesystem::path& root, bool factory) const
{
    std::filesystem::path path = root;
    path /= factory ? PresetWords::kFactory : PresetWords::kUser;
    // Pack and name are cleaned separately, each as one component. Appending an absolute path with
    // /= would replace root instead of extending it.
    path /= SanitizePathComponent(mPackName);
    path /= SanitizePathComponent(mName);
    return path;
}

std::filesystem::path PresetDataId::GetRelativePath() const
{
    const std::string display = PresetCatalog::GetDisplayName(mInstrumentId, true);
    // An empty root makes the result relative.
    const std::filesystem::path tail = GetFilePath({}, mIsFactory);
    return display.empty() ? tail : std::filesystem::path(display) / tail;
}

nlohmann::json PresetDataId::ToJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["path"] = GetRelativePath().string();
    // Factory records are described by their path alone.
    if (!mIsFactory)
    {
        object["preset_name"] = mName;
        object["type_name"] = mType;
        object["instrument_name"] = PresetCatalog::GetName(mInstrumentId);
    }
    return object;
}

bool PresetData::IsDifferent(const PresetData& other) const
{
    if (mId != other.mId)
        return true;
    // Must come before the loop, which checks only the first iterator against its end.
    if (mParamValues.size() != other.mParamValues.size())
        return true;
    for (auto a = mParamValues.begin(), b = other.mParamValues.begin(); a != mParamValues.end(); ++a, ++b)
    {
        // Values closer than 0.00001 count as equal: 0.5 and 0.500005 match, 0.5 and 0.50002 do
        // not. The negated form makes a NaN count as different, even against another NaN.
        if (a->first != b->first || !(std::fabs(a->second - b->second) < 0.00001f))
        {
            // The preset file's read-back check relies on this line to name the value that did not survive.
            CLOG("preset", LogLevel::Info, "Preset are different ", a->first, " : ", a->second, " =/= ", b->first,
                 " : ", b->second);
            return true;
        }
    }
    // Texts and children are compared exactly, and a difference in them is not logged.
    if (mStringValues != other.mStringValues)
        return true;
    if (mChildren != other.mChildren)
        return true;
    return mChildrenOfChildren != other.mChildrenOfChildren;
}

bool PresetData::RemoveReservedStateKeys()
{
    bool erased = false;
    for (auto it = mStringValues.begin(); it != mStringValues.end();)
    {
        // Matches the marker anywhere in the key, so keys with a slot prefix go too.
        if (it->first.find("__STATE__RESERVED__") != std::string::npos)
        {
            // erase returns the following element, so the iterator advances only in the other
            // branch; doing both would skip a key.
            it = mStringValues.erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}

void PresetData::SaveToStream(std::ostream& stream)
{
    stream << PresetArchive::Write(*this);
}

void PresetData::LoadFromStream(std::istream& stream)
{
    // Takes all bytes from the current position to the end, whitespace included; an exhausted
    // stream hands an empty text to the archive reader.
    const std::string text {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    PresetArchive::ReadOrThrow(text, *this);
}
} // namespace JuceVelmoraLib
