/*
 * Gives the browser views small stateless helpers for naming categories, counting folders,
 * grouping query rows and matching a row by name and type. The matcher keeps its own copies of the
 * strings, so it can outlive its arguments.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserUtils.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include "basictools/CLog.h"

#include <array>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
std::string FilterCategoryName(unsigned category)
{
    static const std::array<const char*, 7> names {"Instrument", "Type",     "Subtype", "Style",
                                                   "Bank",       "Designer", "Artist"};
    if (category >= names.size())
        throw std::runtime_error("Invalid filter type conversion.");
    return names[category];
}

int64_t CountSubfolders(const std::filesystem::path& folder)
{
    int64_t count = 0;
    // With an error code the iterator does not throw: a folder that cannot be opened ends the loop
    // before its first pass. An entry whose kind cannot be read is not counted, and the next step
    // resets the code.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            ++count;
    return count;
}

int CollectCharacteristicRow(std::map<std::string, std::vector<std::string>>& byType, int columnCount, char** texts)
{
    if (columnCount < 2 || texts == nullptr || texts[0] == nullptr || texts[1] == nullptr)
        return 0;
    byType[texts[1]].emplace_back(texts[0]);
    return 0;
}

FavoriteRowMatcher::FavoriteRowMatcher(std::string name, std::string subtype, std::string type)
    : mName(std::move(name)), mSubtype(std::move(subtype)), mType(std::move(type))
{
}

bool FavoriteRowMatcher::operator()(const std::string& rowName, const std::string& rowTypeText) const
{
    if (rowName != mName)
        return false;
    // For "Bass > Analog" a subtype is compared with "Analog" and a type with "Bass"; a text
    // without the separator is compared whole.
    if (!mSubtype.empty())
    {
        const size_t at = rowTypeText.find("> ");
        return (at == std::string::npos ? rowTypeText : rowTypeText.substr(at + 2)) == mSubtype;
    }
    const size_t at = rowTypeText.find(" >");
    return (at == std::string::npos ? rowTypeText : rowTypeText.substr(0, at)) == mType;
}
} // namespace JuceVelmoraLib
