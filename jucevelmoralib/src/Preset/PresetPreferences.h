#pragma once
// Named numbers among a slot's preferences (the browser's result-list choices), kept with the preset
// manager's slot values.
#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
class IPresetManager;

// Saved at once only with saveNow.
void SetPreferenceValue(IPresetManager& manager, const std::string& key, float value, bool saveNow, uint32_t slot);
// False when the preference is not stored or is no number.
bool GetPreferenceValue(IPresetManager& manager, const std::string& key, float& value, uint32_t slot);
} // namespace JuceVelmoraLib
