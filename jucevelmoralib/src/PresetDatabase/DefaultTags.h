#pragma once
// The seven built-in colour tags: the only tags that can exist.
#include <array>
#include <string_view>

namespace JuceVelmoraLib
{
struct DefaultTag
{
    int idx;
    std::string_view name;  // also the display name it starts with
    std::string_view color; // RRGGBB
    bool showInMenu;
};

inline constexpr std::array<DefaultTag, 7> kDefaultTags {{
    {0, "Red", "E41D1D", true},
    {1, "Orange", "CE6300", true},
    {2, "Yellow", "FFB628", true},
    {3, "Green", "2C8F06", false},
    {4, "Blue", "0087CC", false},
    {5, "Purple", "A751FF", false},
    {6, "Gray", "888888", false},
}};

// The row of the tag name; null when it is not one of the seven.
inline const DefaultTag* FindDefaultTag(std::string_view name)
{
    for (const auto& tag : kDefaultTags)
        if (tag.name == name)
            return &tag;
    return nullptr;
}
} // namespace JuceVelmoraLib
