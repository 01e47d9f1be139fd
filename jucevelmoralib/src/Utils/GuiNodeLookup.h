#pragma once

// Finds one element of a GUI description by its title: in the "components" or "predefined-styles" section of
// the file and of the files it includes there, the first element whose title (constants substituted, up to
// its first ":") equals the name.

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XMLUtils
{
struct GuiNode
{
    // Null when nothing matched; points into a document of the holder.
    const rapidxml::xml_node<char>* mNode = nullptr;
    // The file where it was found, relative to the folder.
    std::string mFileName;
    // The string constants that applied there.
    std::map<std::string, std::string> mConstants;
};

// Includes nest at most this deep; deeper ones throw CException.
inline constexpr int kMaxGuiIncludeDepth = 16;

// folder ends with a separator or is empty; fileName is relative to it. The parsed files stay in documents.
// An unreadable included file is skipped; malformed XML throws CException.
GuiNode FindGuiNode(const std::string& folder, const std::string& fileName, const std::string& name,
                    const std::string& section, std::vector<std::unique_ptr<xml_tools::XmlDocument>>& documents,
                    const JuceVelmoraLib::BasicShared& context);
} // namespace XMLUtils
