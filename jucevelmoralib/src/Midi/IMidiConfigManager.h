#pragma once
// What the plug-in controller asks of the MIDI configuration manager (MIDI learn and configurations).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager
{
public:
    virtual ~IMidiConfigManager() = default;

    virtual bool LoadMIDIConfigs(const std::string& path, bool factory) = 0;
    virtual void SetReady(bool ready) = 0;
    virtual void SelectConfigForController(const std::string& controllerName) = 0;
    // (controller, channel) pairs assigned to the parameter in the current configuration.
    virtual std::vector<std::pair<int, int>> GetControllersForParam(uint32_t paramId) = 0;
    // The current configuration as "midiconfig" XML text, and applying one (false when refused).
    virtual std::string ExportCurrentConfig() const = 0;
    virtual bool ApplyConfig(const std::string& xmlText) = 0;
};
} // namespace JuceVelmoraLib
