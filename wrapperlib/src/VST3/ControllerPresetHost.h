#pragma once
// What the preset manager, its loader and its parameter wrapper read and drive of the controller's parts: the
// controller's own face and its slot operations, the parameter sets and manager, the engine slots, the editor's
// GUIs, the undo recorder, the MIDI configuration, the peripherals and the hardware output.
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
class ControllerParamManager;
class ControllerParamRegistry;
class ControllerPeripherals;
class IControllerCore;
class IControllerSlots;

class ControllerPresetHost : public IPresetHost
{
public:
    ControllerPresetHost(IControllerCore& core, IControllerSlots& slots, ControllerParamRegistry& registry,
                         ControllerParamManager& params, const ControllerEngineSlots& engines, ControllerEditor& editor,
                         ControllerHardwareOutput& hardware, ControllerPeripherals& peripherals, UndoRecorder& undo)
        : mCore(core), mSlots(slots), mRegistry(registry), mParams(params), mEngines(engines), mEditor(editor),
          mHardware(hardware), mPeripherals(peripherals), mUndo(undo)
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        mPlugIns = managers.mPlugIns;
        mProcessData = managers.mProcessData;
        mMidiConfig = managers.mMidiConfig;
        mPerformance = managers.mPerformance;
    }

    bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) override;
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override;
    void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) override;
    JuceVelmoraLib::IHardwareOutputManager* GetHardwareOutputManager() override;

    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    const ParamDescriptor& GetParamDescriptor(ParamId id) override;
    OptionalParamId GetReservedParamId(int index, int slot) const override;
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot) const override;
    ReservedParamIds& GetReservedIds(bool shadow) override;
    SlotView GetTableSlotView(uint32_t slot, bool shadow) override;
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) override;
    BaseParameter* FindParameter(ParamId id, const SlotView& view) const override;
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId) override;
    void LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow) override;
    void NotifySlotParameters(int slot, int source, const std::function<void()>& callback) override;

    PlugInsManager* GetPlugInsManager() override { return mPlugIns; }
    ProcessDataManager* GetEngineProcessData() override;
    bool HasAudioStarted() const override;
    void FadeOutSlot(uint32_t slot) override;
    void SetSlotPlaying(uint32_t slot) override;
    void LockEngineSlots(bool lock, uint32_t slot) override;
    void RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow) override;
    void RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow) override;
    void CommitSlotLoad(uint32_t slot, bool swap) override;
    bool SendValuesToEngines(uint32_t slot) override;
    bool CanSendValuesBetweenBlocks(uint32_t slot) const override;
    bool SendValuesBetweenBlocks(uint32_t slot) override;

    UndoRecorder& GetUndoRecorder() override { return mUndo; }
    IParamMappingMgr* GetParamMappingMgr() override;
    JuceVelmoraLib::IMidiConfigManager* GetMidiConfigManager() const override { return mMidiConfig; }
    void SelectMidiControllerByName(const std::string& name) override;
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const override { return mPerformance; }

    void RebuildSlotGui(uint32_t slot) override;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() const override;
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override;
    bool LoadInstrumentParams(int32_t instrumentId) override;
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
    IControllerCore& mCore;
    IControllerSlots& mSlots;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    const ControllerEngineSlots& mEngines;
    PlugInsManager* mPlugIns = nullptr;
    ProcessDataManager* mProcessData = nullptr;
    ControllerEditor& mEditor;
    ControllerHardwareOutput& mHardware;
    ControllerPeripherals& mPeripherals;
    UndoRecorder& mUndo;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    VersionnedPresetConverter* mConverter = nullptr;
    std::function<void(const std::filesystem::path&)> mPresetMadeCurrent;
};
} // namespace WrapperLib
