// Byte layouts of the display payloads of the keyboards without a screen tree, and the tables they use.
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace WrapperLib
{
namespace
{
struct CategoryCodes
{
    std::string_view name;
    uint16_t first;
    uint16_t second;
};

constexpr std::array<CategoryCodes, 15> kCategoryCodes {{
    {"Bass", 3, 4},
    {"Brass & Winds", 5, 6},
    {"Drums", 11, 12},
    {"Electric Piano", 13, 14},
    {"Keys", 24, 25},
    {"Lead", 26, 27},
    {"Organ", 31, 32},
    {"Pad", 33, 34},
    {"Piano", 40, 41},
    {"Sequence", 45, 46},
    {"Sound Effects", 47, 48},
    {"Strings", 49, 50},
    {"Template", 51, 0},
    {"Custom", 53, 54},
    {"Vocal", 55, 56},
}};

// Indexed by note modulo 12, so the order must start at C.
constexpr std::array<std::string_view, 12> kPitchClasses {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};

// Sorted by key; a NUL inside a text would end its field early, so texts of more than one byte lose them.
void PrepareFields(std::vector<DisplayField>& fields)
{
    // The sort is stable: fields that share a key keep the order in which the caller listed them.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const DisplayField& a, const DisplayField& b) { return a.first < b.first; });
    // Single-byte texts are left alone because they may carry a code, and a code of 0 would
    // otherwise vanish from its field.
    for (auto& field : fields)
        if (field.second.size() > 1)
            field.second.erase(std::remove(field.second.begin(), field.second.end(), '\0'), field.second.end());
}
} // namespace

std::string BuildFieldList(std::vector<DisplayField> fields)
{
    PrepareFields(fields);
    std::string out;
    for (const auto& [key, text] : fields)
    {
        out.push_back(static_cast<char>(key));
        // The cut comes after the zero bytes are removed, so these do not use up any of the 16
        // bytes.
        out += (key == 1 || key == 2) ? text.substr(0, 16) : text;
        out.push_back('\0');
    }
    return out;
}

std::string BuildHeadedFieldList(uint8_t header, std::vector<DisplayField> fields)
{
    PrepareFields(fields);
    std::string out(1, static_cast<char>(header));
    for (const auto& [key, text] : fields)
    {
        out.push_back(static_cast<char>(key));
        out += text;
        out.push_back('\0');
    }
    return out;
}

std::string BuildTitleLine(uint8_t icon, const std::string& text)
{
    // Icon 5 with the text "Ab" gives the bytes 1, 1, 5, 0, 2, 'A', 'b', 0.
    return BuildHeadedFieldList(1, {{1, ByteText(icon)}, {2, text}});
}

std::string CenterText(const std::string& text, size_t width)
{
    const std::string cut = text.substr(0, width);
    // This cannot wrap below zero, since the cut text is at most width long. For "abc" in width 8
    // the rest is 5: two spaces in front and one behind, 6 bytes in all, so the result is not
    // padded to the full width.
    const size_t rest = width - cut.size();
    std::string out(rest / 2, ' ');
    out += cut;
    if (rest % 2 == 1)
        out.push_back(' ');
    return out;
}

uint16_t GetCategoryCode(const std::string& name, bool first)
{
    // The match is exact, including case.
    for (const CategoryCodes& row : kCategoryCodes)
        if (row.name == name)
            return first ? row.first : row.second;
    return 0;
}

std::string MidiNoteName(int note)
{
    if (note < 0 || note > 127)
        return {};
    // Note 60 has remainder 0 and quotient 5, which gives "C3".
    return std::string(kPitchClasses[static_cast<size_t>(note % 12)]) + std::to_string(note / 12 - 2);
}

int ScaleToInt(float value, float scale, int lo, int hi)
{
    const double scaled = static_cast<double>(value) * static_cast<double>(scale);
    // NaN has to be caught first, because it would pass through the clamp and its conversion to
    // int is undefined.
    if (std::isnan(scaled))
        return std::clamp(0, lo, hi);
    // Limiting happens while the value is still a double, so huge or infinite products land on a
    // bound before the conversion. With scale 127, 0.5 becomes 63.5 and then 63. Requires lo <=
    // hi.
    return static_cast<int>(std::clamp(std::trunc(scaled), static_cast<double>(lo), static_cast<double>(hi)));
}
} // namespace WrapperLib
