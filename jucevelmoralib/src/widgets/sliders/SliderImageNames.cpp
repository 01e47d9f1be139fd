/*
 * Judges an image name by its text alone, treating both kinds of slash as separators on every
 * platform.
 */
#include "jucevelmoralib/src/widgets/sliders/SliderImageNames.h"

#include "basictools/CLog.h"

#include <cctype>

namespace JuceVelmoraLib
{
bool IsRunTimeImageNameAllowed(const std::string& name, const std::string& componentName)
{
    bool refused = !name.empty() && (name.front() == '/' || name.front() == '\\');
    // Catches a drive prefix such as "C:" even without a slash after it. The cast matters because
    // isalpha is undefined for negative char values.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        refused = true;
    // A ".." between separators (or at either end).
    size_t start = 0;
    // "a/../b" is refused at its second part, while "a..b" is a single part and passes.
    while (!refused && start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            refused = true;
        start = end + 1;
    }
    if (refused)
        CLOG("gui", LogLevel::Warning, "(", componentName, ") image name refused: '", name, "'");
    return !refused;
}
} // namespace JuceVelmoraLib
