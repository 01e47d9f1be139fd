// zorvek3_vstpresets: wraps every factory preset of a bank folder into a VST3 preset file, the form hosts list in
// their preset menus.
//
//   zorvek3_vstpresets <bank folder> <output folder>
#include "tools/presets/VstPresetFile.h"
#include "wrapperlib/src/VST3/PluginClasses.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zorvek3_vstpresets <bank folder> <output folder>\n");
        return 2;
    }
    std::array<uint8_t, 16> classId {};
    std::copy(std::begin(WrapperLib::kInstrumentClassId), std::end(WrapperLib::kInstrumentClassId), classId.begin());
    return presets::WriteVstPresets(classId, argv[1], argv[2]) ? 0 : 1;
}
