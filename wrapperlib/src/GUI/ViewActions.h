#pragma once
// The named actions of the plug-in's root view component, registered in its slot table at construction.
#include <cstdint>

namespace JuceVelmoraLib::DeclarativeUI
{
class Slots;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
class IViewActionTarget;

namespace ViewActions
{
// "OpenAudioSettings": the standalone host's notification that opens its audio settings.
inline constexpr int32_t kOpenAudioSettingsNotification = 0;
// "FocusSearchBar": the key press Ctrl+F.
inline constexpr int kSearchKeyCode = 102;
inline constexpr int kSearchModifierFlags = 2;
inline constexpr char32_t kSearchTextCharacter = 102;
// "Automap": the mapping reload of the current slot.
inline constexpr int32_t kAutomapChangeSource = 2;
} // namespace ViewActions

// Registers "OpenAudioSettings", "OpenAbout", "OptimizeSize", "Automap", "FocusSearchBar", "ZoomIn" and
// "ZoomOut". Each action looks at the target's views when it runs; an action whose view is missing does
// nothing. The target must outlive the slots.
void RegisterViewActions(JuceVelmoraLib::DeclarativeUI::Slots& slots, IViewActionTarget& target);
} // namespace WrapperLib
