#pragma once

// Small routines the preset browser views share: search category names, the sub-folder count of the
// toolbar's image folders, the row collector of the characteristics query, the row matcher of a changed
// favourite mark and the log line of a preset converted from another instrument.

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
// "Instrument", "Type", "Subtype", "Style", "Bank", "Designer", "Artist" for 0 to 6; throws
// std::runtime_error "Invalid filter type conversion." past the last.
std::string FilterCategoryName(unsigned category);

// The entries of the folder that are folders; 0 for a folder that cannot be read.
int64_t CountSubfolders(const std::filesystem::path& folder);

// The row callback of a (characteristic name, type name) query into a map of type to names; rows missing
// either text are skipped. Always 0.
int CollectCharacteristicRow(std::map<std::string, std::vector<std::string>>& byType, int columnCount, char** texts);

// Finds the result row of a preset by its name and, in the row's type text ("Type", "Subtype" or
// "Type > Subtype"), its subtype or, without one, its type.
class FavoriteRowMatcher
{
public:
    FavoriteRowMatcher(std::string name, std::string subtype, std::string type);
    bool operator()(const std::string& rowName, const std::string& rowTypeText) const;

private:
    std::string mName;
    std::string mSubtype;
    std::string mType;
};
} // namespace JuceVelmoraLib
