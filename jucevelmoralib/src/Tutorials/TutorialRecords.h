#pragma once

// The records a tutorial file becomes: a tutorial is a list of screens, each with the preset, parameter values and
// signals it applies and the step it shows (texts, focus zones, tooltips). All records are plain values; the only
// reference is a zone's non-owning, self-clearing pointer to the component it is placed against.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
// Text styles of a step's text blocks; the text display keeps the same names in the same order.
enum TutoTextStyle : std::int32_t
{
    kTutoStyleTitle = 0,
    kTutoStyleHeader = 1,
    kTutoStyleBody = 2,
    kTutoStyleHeader2 = 3,
    kTutoStyleBody2 = 4,
    kTutoStyleHeader3 = 5,
    kTutoStyleBody3 = 6,
    kTutoStyleTips = 7,
    kTutoStyleImage = 8,
    kTutoStyleMainTitle = 9,
    kTutoStyleAboveHeader = 10,
};

inline constexpr std::int32_t kTutoStyleCount = 11;

// How the user goes on from a step: "next" is the next button; a step starts with none.
enum TutoCondition : std::int32_t
{
    kTutoConditionNext = 0,
    kTutoConditionNone = 1,
};

// The style table: index to name and back (exact, case-sensitive names).
inline constexpr std::string_view kTutoStyleNames[kTutoStyleCount] = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header"};

inline std::optional<TutoTextStyle> TutoTextStyleFromName(std::string_view name)
{
    for (std::int32_t i = 0; i < kTutoStyleCount; ++i)
        if (kTutoStyleNames[i] == name)
            return static_cast<TutoTextStyle>(i);
    return std::nullopt;
}

inline std::string_view TutoTextStyleName(TutoTextStyle style)
{
    return (style >= 0 && style < kTutoStyleCount) ? kTutoStyleNames[style] : std::string_view {};
}

// The condition table: "next" and "" (none).
inline std::optional<TutoCondition> TutoConditionFromName(std::string_view name)
{
    if (name == "next")
        return kTutoConditionNext;
    if (name.empty())
        return kTutoConditionNone;
    return std::nullopt;
}

// One file found in the tutorials folder: its name without ".xml" and its full path.
struct TutoFileEntry
{
    std::string name;
    std::string path;
};

struct TutoTextBlock
{
    TutoTextStyle style = kTutoStyleBody;
    std::string text; // the image path for the image style
};

// A focus rectangle of a step.
struct TutoZone
{
    std::string id;
    juce::Rectangle<int> bounds;       // as written, unscaled
    juce::Rectangle<int> scaledBounds; // bounds at the GUI's current scale
    juce::Rectangle<int> placedBounds; // working rectangle of the focus view
    std::int32_t offsetY = 0;
    std::string parent; // name of the component the zone is relative to
    juce::Component::SafePointer<juce::Component> parentComponent;

    // The smallest integer rectangle holding the bounds multiplied by the scale, in 32-bit float.
    void UpdateScaledBounds(float scale)
    {
        const float x = static_cast<float>(bounds.getX()) * scale;
        const float y = static_cast<float>(bounds.getY()) * scale;
        const float w = static_cast<float>(bounds.getWidth()) * scale;
        const float h = static_cast<float>(bounds.getHeight()) * scale;
        const auto left = static_cast<int>(std::floor(x));
        const auto top = static_cast<int>(std::floor(y));
        const auto right = static_cast<int>(std::ceil(x + w));
        const auto bottom = static_cast<int>(std::ceil(y + h));
        scaledBounds = juce::Rectangle<int>(left, top, right - left, bottom - top);
    }
};

// A tooltip of a step: a zone of height 1 (or no position) with its text.
struct TutoTooltip : TutoZone
{
    std::string text;
    bool hasNoCoords = false;
};

struct TutoStep
{
    std::string title;
    std::vector<TutoTextBlock> texts;
    TutoCondition condition = kTutoConditionNone;
    std::string components; // component names separated by ";"
    std::vector<TutoZone> zones;
    std::unordered_map<std::string, std::vector<TutoTooltip>> tooltips;
};

struct TutoParamSetting
{
    std::int32_t paramIndex = -1;
    float value = 0.0f; // normalised, or in the parameter's own units with setToMapped
    bool setToMapped = false;
};

struct TutoSignalSetting
{
    std::string dest;  // component or action owning the slot
    std::string slot;  // slot name
    std::string value; // argument as written, converted to the slot's types when fired
};

struct TutoScreen
{
    std::string preset;
    std::vector<TutoParamSetting> params;
    std::vector<TutoSignalSetting> signals;
    TutoStep step;
};

struct Tutorial
{
    std::string name; // identity: the file name without ".xml"
    std::string category;
    std::string path;
    std::string openingPreset;
    std::vector<TutoScreen> screens;
    TutoScreen closingScreen;
};
} // namespace JuceVelmoraLib
