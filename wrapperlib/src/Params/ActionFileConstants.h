#pragma once

// The "constants" of an action file: numeric and string constants, and included files of more constants, read
// into the shared context of the declarative UI.

#include "basictools/xml_tools.h"

#include <string>

namespace JuceVelmoraLib
{
struct BasicShared;
}

namespace WrapperLib
{
class ActionFileParsingHelper
{
public:
    // Included files nest at most this deep.
    static constexpr int kMaxIncludeDepth = 32;

    // Reads the first "constants" child of element (the file's root) into shared. Includes are looked up in
    // baseFolder, the folder of the top-level file. False after an unsupported child (the rest is not read);
    // every other error throws CException.
    static bool ParseActionConstants(const xml_tools::Node& element, JuceVelmoraLib::BasicShared& shared,
                                     const std::string& baseFolder);

private:
    static bool ParseActionConstants(const xml_tools::Node& element, JuceVelmoraLib::BasicShared& shared,
                                     const std::string& baseFolder, int depth);
};
} // namespace WrapperLib
