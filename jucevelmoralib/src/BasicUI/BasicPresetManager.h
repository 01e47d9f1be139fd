#pragma once

// The preset manager of a GUI built without a plug-in controller, and its parameter wrapper, which moves
// values between a preset record and the basic parameter table. Everything else is the base manager's own
// behaviour.

#include "basictools/CSingleton.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <string>

namespace JuceVelmoraLib
{
class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    explicit BasicPresetParamWrapper(IPresetManager* manager) : IPresetParamWrapper(manager) {}

    // String values go to the entry's bytes, float values to its value; no view is told.
    void ApplyParameter(const PresetData& preset, PresetParamId id, int table) override;
    // The entry's bytes as a string value, else its value as a float value, under the parameter's name.
    void StoreParameter(PresetData& preset, PresetParamId id, int table) override;
    std::string GetParamDisplayName(PresetParamId id) override;
    std::string GetParamName(PresetParamId id) override;
    // The descriptor's single id.
    int GetProcessorInstance(PresetParamId id) override;
    // Every id of the table in ascending order, whatever the arguments.
    PresetParamIdList GetPresetParamIds(unsigned part, int table) override;
    std::string GetInstrumentVersion(int32_t instrumentId) override;
};

class BasicPresetManager : public IPresetManager, public CSingleton<BasicPresetManager>
{
public:
    ~BasicPresetManager() override;
    bool IsSoundDesignModeActive() override { return mSoundDesignerMode; }

private:
    friend class CSingleton<BasicPresetManager>;
    // Made with a loader of its own and a new basic wrapper.
    BasicPresetManager();

    bool mSoundDesignerMode = false;
};
} // namespace JuceVelmoraLib
