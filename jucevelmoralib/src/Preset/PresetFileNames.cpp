/*
 * Cleans a name byte by byte, so its length stays the same unless it was empty.
 */
#include "jucevelmoralib/src/Preset/PresetFileNames.h"

namespace JuceVelmoraLib
{
std::string SanitizePathComponent(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
    {
        // Where char is signed, UTF-8 bytes would be negative, count as below 0x20 and be
        // replaced.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    for (char& c : result)
    {
        if (c != '.')
            break;
        c = '_';
    }
    if (result.empty())
        result = "_";
    return result;
}
} // namespace JuceVelmoraLib
