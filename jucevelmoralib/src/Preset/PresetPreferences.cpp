#include "jucevelmoralib/src/Preset/PresetPreferences.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <cstdlib>

namespace JuceVelmoraLib
{
void SetPreferenceValue(IPresetManager& manager, const std::string& key, float value, bool saveNow, uint32_t slot)
{
    const std::string text = std::to_string(value);
    manager.SetSlotValue(key, text, saveNow, slot);
}

bool GetPreferenceValue(IPresetManager& manager, const std::string& key, float& value, uint32_t slot)
{
    std::string text;
    if (!manager.FindSlotValue(key, text, slot))
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return false;
    value = parsed;
    return true;
}
} // namespace JuceVelmoraLib
