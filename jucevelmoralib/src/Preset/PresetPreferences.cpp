/*
 * Keeps float preferences as text in the preset manager's slot values: one function writes fixed
 * text, the other looks it up, normalises the decimal sign and parses it.
 */
#include "jucevelmoralib/src/Preset/PresetPreferences.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <optional>

namespace JuceVelmoraLib
{
namespace
{
std::optional<float> WholeFloat(const std::string& text)
{
    char* end = nullptr;
    const float parsed = ReadLeadingFloat(text.c_str(), &end);
    // Refuses text without a leading number as well as text with anything after it, so "0.5x" is
    // no value.
    if (end == text.c_str() || *end != '\0')
        return std::nullopt;
    return parsed;
}
} // namespace

void SetPreferenceValue(IPresetManager& manager, const std::string& key, float value, bool saveNow, uint32_t slot)
{
    const std::string text = XMLUtils::FixedText(static_cast<double>(value));
    manager.SetSlotValue(key, text, saveNow, slot);
}

// On false, value keeps what the caller put there, so a default can be set beforehand.
bool GetPreferenceValue(IPresetManager& manager, const std::string& key, float& value, uint32_t slot)
{
    std::string text;
    if (!manager.FindSlotValue(key, text, slot))
        return false;
    // Texts written earlier under a host with a decimal comma read as well.
    const std::optional<float> parsed = WholeFloat(WithDecimalPoint(text));
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}
} // namespace JuceVelmoraLib
