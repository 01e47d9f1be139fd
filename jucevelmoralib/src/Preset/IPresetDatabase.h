#pragma once
// What the preset manager asks of the preset database: the rows of saved presets and the name tests of
// imports. The database itself is a later subsystem; the manager skips every call while it has none.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace JuceVelmoraLib
{
class IPresetDatabase
{
public:
    virtual ~IPresetDatabase() = default;

    // The folder of the database file; it is the preset root.
    virtual std::filesystem::path GetDatabaseFolder() const = 0;
    // The file of the visible preset with the identity's name, instrument, pack and factory flag; empty when
    // there is none.
    virtual std::string GetPresetFilePath(const PresetDataId& id) = 0;
    // A visible preset with the identity's name, instrument and pack exists (withFactory: whose pack also
    // has the identity's factory flag).
    virtual bool PresetExists(const PresetDataId& id, bool withFactory) = 0;
    // Any preset of that name, in any pack and instrument.
    virtual bool PresetNameExists(const std::string& name) = 0;
    virtual bool PackNameExists(const std::string& name) = 0;
};
} // namespace JuceVelmoraLib
