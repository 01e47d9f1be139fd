#pragma once
// What the preset manager, its loader and its parameter wrapper read and drive of the controller's parts: the
// engine slots, the editor's GUIs, the MIDI configuration, the peripherals and the hardware output.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IPresetHost.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace WrapperLib
{
class ControllerEditor;
class ControllerEngineSlots;
class ControllerHardwareOutput;
class ControllerPeripherals;

class ControllerPresetHost : public IPresetHost
{
public:
    ControllerPresetHost(const ControllerEngineSlots& engines, ControllerEditor& editor,
                         ControllerHardwareOutput& hardware, ControllerPeripherals& peripherals)
        : mEngines(engines), mEditor(editor), mHardware(hardware), mPeripherals(peripherals)
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        mProcessData = managers.mProcessData;
        mMidiConfig = managers.mMidiConfig;
        mPerformance = managers.mPerformance;
    }

    JuceVelmoraLib::IHardwareOutputManager* GetHardwareOutputManager() override;

    ProcessDataManager* GetEngineProcessData() override;
    bool AreEnginesPlaying() const override;

    JuceVelmoraLib::IMidiConfigManager* GetMidiConfigManager() const override { return mMidiConfig; }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const override { return mPerformance; }

    void RebuildSlotGui(uint32_t slot) override;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() const override;
    void WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                            const std::function<void(const SampleSettings&)>& callback) override;
    VersionnedPresetConverter& GetVersionnedPresetConverter(const JuceVelmoraLib::PresetData& record, uint32_t slot,
                                                            int32_t instrumentId) override;
    // The product's own converter (not owned; null gives back the plain one).
    void SetVersionnedPresetConverter(VersionnedPresetConverter* converter) { mConverter = converter; }
    // Told of each preset a whole load made current.
    void SetPresetMadeCurrent(std::function<void(const std::filesystem::path&)> callback)
    {
        mPresetMadeCurrent = std::move(callback);
    }
    void OnPresetMadeCurrent(const std::filesystem::path& path) override
    {
        if (mPresetMadeCurrent)
            mPresetMadeCurrent(path);
    }

private:
    const ControllerEngineSlots& mEngines;
    ProcessDataManager* mProcessData = nullptr;
    ControllerEditor& mEditor;
    ControllerHardwareOutput& mHardware;
    ControllerPeripherals& mPeripherals;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    VersionnedPresetConverter* mConverter = nullptr;
    std::function<void(const std::filesystem::path&)> mPresetMadeCurrent;
};
} // namespace WrapperLib
