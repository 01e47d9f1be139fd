#pragma once

// Values kept from one run of the host to the next: parameter values (numbers or data blocks) and GUI numbers
// and texts, stored in one XML file per object. Used on the GUI thread only.

#include "basictools/Base64.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace WrapperLib
{
class Preferences
{
public:
    struct ParamEntry
    {
        std::string mName;
        float mValue = 0.0f;
    };
    struct DataEntry
    {
        std::string mName;
        std::vector<uint8_t> mBytes;
    };

    // The file lies in the "tmp" folder beside the given path's folder part: "<folder>/tmp/plugin.pref.xml".
    // When that folder cannot be written, the file goes to "Velmora/tmp" under the ProgramData stand-in.
    void SetPrefFilePath(const std::string& path);
    // The file "plugin.pref.xml" in the given folder.
    void SetPrefFileFolder(const std::string& folder);
    const std::string& GetPrefFilePath() const { return mFilePath; }

    // Replaces the value of the entry with exactly that name, or appends one.
    void SetParamValue(const std::string& name, float value);
    void SetDataValue(const std::string& name, const void* bytes, size_t length);

    // Replaces the whole content from the file. A missing, empty or malformed file is logged and answered
    // false; the content then stays as it was.
    bool Load();
    // Loads the file again: its parameter and data entries replace those held; the GUI numbers and texts held
    // stay (they may not be saved yet) and the file's others join them. False, with nothing changed, as Load.
    bool Reload();
    // Writes the whole content to the file atomically; on failure the old file stays and the answer is false.
    bool Save() const;

    std::vector<ParamEntry> mParamValues;
    std::vector<DataEntry> mDataValues;
    std::map<std::string, float> mGuiValues;
    std::map<std::string, std::string> mGuiTexts;
    std::string mFilePath;
};

using Velmora::DecodeBase64;
using Velmora::EncodeBase64;
} // namespace WrapperLib
