#pragma once

// The tutorial catalogue: finding the tutorial files under the tutorials folder and reading them into
// `Tutorial` records. A file with an error is rejected with one log line per error and the rest is read on;
// errors of the description itself (a missing required attribute, a bad boolean or number, an unknown
// constant) end the read with an exception.

#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// What one read of the tutorials folder gives.
struct TutoCatalogue
{
    std::vector<Tutorial> tutorials;
    bool hasCategories = false;
    // Every parameter a set names, in reading order, with repeats.
    std::vector<std::int32_t> paramIndices;
    // Overwritten by a screen marked as the news tutorial; never cleared by a read.
    std::string newsTutoName;
};

// Appends one entry per path under the folder (sub-folders included, folder links not followed) that ends
// with ".xml"; a path already listed is not listed twice. A missing folder lists nothing.
void ListTutorialFiles(const std::string& folder, std::vector<TutoFileEntry>& entries);

// Sorts the entries by name, then path, and reads each file into the catalogue. A screen's preset must name a
// file or folder inside presetsRoot.
void ReadTutorialCatalogue(std::vector<TutoFileEntry>& entries, TutoCatalogue& catalogue,
                           DeclarativeUI::SShared& context, const std::string& presetsRoot);

// The preset path a screen's value names: presetsRoot followed directly by the value, or the value itself,
// when that exists and lies inside the root. Empty when neither does.
std::optional<std::string> ResolveTutoPresetPath(const std::string& presetsRoot, const std::string& value);

// The name shown for a tutorial name: the second "_" piece when the first reads as an integer, else the first.
std::string TutoTitleFromName(const std::string& name);
} // namespace JuceVelmoraLib
