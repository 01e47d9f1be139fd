/*
 * Answers the peripherals part's questions by passing each one to the controller part that holds
 * the answer. The parts given to the constructor are held as references and must outlive this
 * object. The managers arrive later through SetManagers, so the getters that hand them out give
 * null until then. Apart from those pointers it keeps no state of its own: values, slot records
 * and the sample-rate range are read afresh at each call.
 */
#pragma once
// What the peripherals part (ControllerPeripherals) reaches of the controller's parts beside the parameter
// manager's face: the controller's own face, the parameter sets, the
// preset managers, the MIDI and hardware outputs, the GUI half and the editor's queued tasks, the sample-rate
// range and the engines' manager.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"

namespace WrapperLib
{
class ControllerEditor;
class ControllerHardwareOutput;
class ControllerOutputMidi;
class ControllerParamRegistry;
class IControllerCore;
class IPluginPresetManager;
class PlugInsManager;

class ControllerPeripheralsHost : public IPeripheralsHost
{
public:
    ControllerPeripheralsHost(IControllerCore& core, ControllerParamRegistry& registry,
                              const ControllerOutputMidi& outputMidi, const ControllerHardwareOutput& hardware,
                              ControllerEditor& editor, const float& minSampleRate, const float& maxSampleRate)
        : mCore(core), mRegistry(registry), mOutputMidi(outputMidi), mHardware(hardware), mEditor(editor),
          mMinSampleRate(minSampleRate), mMaxSampleRate(maxSampleRate)
    {
    }
    // Replaces all four pointers together, nulls included, so a manager that goes away must be
    // followed by another call here before this object is used again.
    void SetManagers(const ControllerManagers& managers)
    {
        mPresets = managers.mPresets;
        mOwnedPresets = managers.mOwnedPresets;
        mGui = managers.mGui;
        mPlugIns = managers.mPlugIns;
    }

    const ParamDescriptor& GetDescriptor(ParamId id) const override;
    float GetParamFloatValue(ParamId id) const override;
    IPresetManagerLink* GetPresetManagerLink() const override { return mPresets; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override;
    JuceVelmoraLib::IPresetParamWrapper* GetPresetParamWrapper() const override;
    IOutputMidiManager* GetOutputMidi() const override;
    IOutputHWManager* GetHardwareOutput() const override;
    IControllerGui* GetGui() const override { return mGui; }
    void QueueGuiTask(std::function<void()> task) override;
    // Read through the references at each call, so a range changed after construction is seen
    // without telling this object.
    std::pair<float, float> GetSampleRateRange() const override { return {mMinSampleRate, mMaxSampleRate}; }
    int32_t GetLoadedInstrumentId(uint32_t slot) const override;
    std::optional<SampleSettings> GetSlotSampleSettings(uint32_t slot) const override;
    const EngineCache* GetMainEngineCache() const override;
    bool SetPresetTransition(int32_t kind, bool waitForAsyncLoad) override;

private:
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    IPresetManagerLink* mPresets = nullptr;
    // Not owned by this class in spite of the name: it is a plain pointer that nothing here
    // deletes.
    IPluginPresetManager* mOwnedPresets = nullptr;
    const ControllerOutputMidi& mOutputMidi;
    const ControllerHardwareOutput& mHardware;
    IControllerGui* mGui = nullptr;
    ControllerEditor& mEditor;
    // Both bounds must be bound to float variables that live as long as this object. Passing a
    // literal or a double to the constructor would compile, but bind a temporary that is gone once
    // the construction ends.
    const float& mMinSampleRate;
    const float& mMaxSampleRate;
    // Null until SetManagers gives one; SetPresetTransition then returns false.
    PlugInsManager* mPlugIns = nullptr;
};
} // namespace WrapperLib
