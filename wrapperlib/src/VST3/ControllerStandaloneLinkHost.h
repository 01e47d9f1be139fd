#pragma once
// What the standalone host application's link (ControllerStandaloneLink) reaches of the controller's parts:
// the MIDI output, the peripherals, the parameters, the editor and the supported sample rates.
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"

namespace WrapperLib
{
class ControllerEditor;
class ControllerOutputMidi;
class ControllerParamRegistry;
class ControllerPeripherals;
class IControllerCore;
class IParamManager;

class ControllerStandaloneLinkHost : public IStandaloneLinkHost
{
public:
    ControllerStandaloneLinkHost(IControllerCore& core, ControllerParamRegistry& registry, IParamManager& params,
                                 ControllerOutputMidi& outputMidi, ControllerPeripherals& peripherals,
                                 const ControllerEditor& editor, const float& minSampleRate, const float& maxSampleRate)
        : mCore(core), mRegistry(registry), mParams(params), mOutputMidi(outputMidi), mPeripherals(peripherals),
          mEditor(editor), mMinSampleRate(minSampleRate), mMaxSampleRate(maxSampleRate)
    {
    }

    const OutputMidiManager* GetOutputMidiManager() const override;
    std::pair<int32_t, int32_t> GetSampleRateRange() const override;
    void OnMidiDeviceFound(const std::string& name) override;
    void OnMidiDeviceRemoved(const std::string& name) override;
    void CreateConsole() override;
    void SetTempo(float tempo, bool externalSync) override;
    void FocusFirstStartMessage() override;

private:
    // Sets the reserved parameter of slot 0 to the value when it exists and holds another.
    void SetReservedFloat(int index, float value, bool normalize);

    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    IParamManager& mParams;
    ControllerOutputMidi& mOutputMidi;
    ControllerPeripherals& mPeripherals;
    const ControllerEditor& mEditor;
    const float& mMinSampleRate;
    const float& mMaxSampleRate;
};
} // namespace WrapperLib
