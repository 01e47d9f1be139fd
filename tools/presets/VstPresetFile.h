#pragma once
// The VST3 preset file (".vstpreset") hosts list in their preset menus: a header with the plug-in's class id, the
// component's state as one chunk, and the chunk list.
#include <array>
#include <cstdint>
#include <string>

namespace presets
{
// The class id as the file writes it: the 16 bytes in order, as upper-case hexadecimal digits.
std::string VstPresetClassIdText(const std::array<uint8_t, 16>& classId);

// A preset file whose component state is `componentState`.
std::string BuildVstPreset(const std::array<uint8_t, 16>& classId, const std::string& componentState);

// Every factory preset file of `bankFolder` as "<name>.vstpreset" in `outFolder`; files of `outFolder` the bank no
// longer holds are removed. False (with a message on standard error) on any failure.
bool WriteVstPresets(const std::array<uint8_t, 16>& classId, const std::string& bankFolder,
                     const std::string& outFolder);
} // namespace presets
