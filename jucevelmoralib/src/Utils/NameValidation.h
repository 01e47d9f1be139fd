#pragma once
// Checks of names typed for banks, playlists, songs, tags and presets, their messages, the order and
// equality of names without regard to letter case, and the web addresses of the product information.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace juce
{
class URL;
}

namespace JuceVelmoraLib
{
class IPresetManager;

// 0 valid, 1 empty, 2 starts or ends with a blank, 3 starts or ends with a dot, 4 reserved by the system,
// 6 holds a path separator or a control character. (5, "already exists", is the callers'.)
int ValidateName(const std::string& name);
// The message of a code for the kind of name ("bank", "playlist"); empty for 0.
std::string GetNameErrorMessage(int code, const std::string& kind);

// The http(s) address under the key ("ResourcesUrl", "FAQUrl", "OverviewUrl") of the product information;
// none for a missing, empty or non-text member, and (with a warning) for any other kind of address.
std::optional<std::string> GetUrlFromResources(const nlohmann::json& productInformation, const std::string& key);
// The same address read from the preset manager's product information of the instrument; none when the
// manager has no information for it. Defined with the preset manager (Preset/IPresetManager.cpp).
std::optional<juce::URL> GetUrlFromResources(IPresetManager& presetManager, int instrumentId, const std::string& key);

// Byte-wise, a to z folded to upper case, bytes compared as signed chars; a proper prefix sorts first.
bool CaseInsensitiveLess(const std::string& a, const std::string& b);
void SortNamesCaseInsensitive(std::vector<std::string>& names);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
} // namespace JuceVelmoraLib
