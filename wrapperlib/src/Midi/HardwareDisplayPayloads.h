#pragma once
// Byte layouts of the display payloads of the keyboards without a screen tree, and the tables they use.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace WrapperLib
{
// One field of a payload: its key and its text (a single-byte text carries exactly that byte).
using DisplayField = std::pair<uint8_t, std::string>;

// Fields in ascending key order: key, text, 0. The texts of keys 1 and 2 are cut to 16 bytes.
std::string BuildFieldList(std::vector<DisplayField> fields);
// A header byte, then each field whole: key, text, 0.
std::string BuildHeadedFieldList(uint8_t header, std::vector<DisplayField> fields);
// 1, 1, icon, 0, 2, text, 0.
std::string BuildTitleLine(uint8_t icon, const std::string& text);
// A field text holding the one byte.
inline std::string ByteText(uint8_t byte)
{
    return std::string(1, static_cast<char>(byte));
}

// Cut to width bytes, then (width - length) / 2 spaces in front and one behind when the rest is odd.
std::string CenterText(const std::string& text, size_t width);

// The first or second icon code of a preset category, 0 for a name not in the table.
uint16_t GetCategoryCode(const std::string& name, bool first);

// "C-2" for note 0 to "G8" for 127; empty from 128 on.
std::string MidiNoteName(int note);

// value * scale cut toward zero and limited to lo..hi; NaN gives lo when 0 is outside, else 0.
int ScaleToInt(float value, float scale, int lo, int hi);
} // namespace WrapperLib
