#pragma once
// What the hardware output part (ControllerHardwareOutput) reaches of the controller's parts: the controller's
// own face, the parameters, the MIDI output, the preset managers, the undo recorder and the peripherals; an
// encoder's nudge and the hardware duties come by callback.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

#include <functional>

namespace WrapperLib
{
class ControllerOutputMidi;
class ControllerParamManager;
class ControllerParamRegistry;
class ControllerPeripherals;
class IControllerCore;
class IPluginPresetManager;
class UndoRecorder;

class ControllerHardwarePartHost : public IHardwareOutputPartHost
{
public:
    using Nudge = std::function<void(ParamId id, int steps, float fraction)>;
    using Duties = std::function<ControllerHardwareDuties&()>;

    ControllerHardwarePartHost(IControllerCore& core, ControllerParamRegistry& registry, ControllerParamManager& params,
                               const ControllerOutputMidi& outputMidi, const std::string& controllersFile,
                               UndoRecorder& undo, ControllerPeripherals& peripherals, Nudge nudge, Duties duties)
        : mCore(core), mRegistry(registry), mParams(params), mOutputMidi(outputMidi), mControllersFile(controllersFile),
          mUndo(undo), mPeripherals(peripherals), mNudge(std::move(nudge)), mDuties(std::move(duties))
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        mOwnedPresets = managers.mOwnedPresets;
        mPresets = managers.mPresets;
    }

    std::optional<ParamId> GetReservedInternalId(int index) const override;
    std::optional<ParamId> GetReservedInstrumentId(int index) const override;
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    float GetParamFloatValue(ParamId id) const override;
    void NudgeParam(ParamId id, int steps, float fraction) override { mNudge(id, steps, fraction); }
    void RegisterParamListener(ParamId id, IParamListener* listener) override;
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const override;
    const ParamDescriptor* FindDescriptor(ParamId id) const override;
    int32_t GetLoadedInstrumentId(uint32_t slot) const override;
    IOutputMidiManager* GetOutputMidi() const override;
    bool IsStandaloneHost() const override;
    const std::string& GetControllersFile() const override { return mControllersFile; }
    JuceVelmoraLib::IPresetManager* GetPresetManager() const override;
    IPresetManagerLink* GetPresetManagerLink() const override { return mPresets; }
    IParamMappingMgr* GetMappingMgr() const override;
    JuceVelmoraLib::IUndoSystem& GetUndoHistory() override;
    ControllerHardwareDuties& GetHardwareDuties() override { return mDuties(); }
    void TriggerPresetBrowserUpdate() override;

private:
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    const ControllerOutputMidi& mOutputMidi;
    const std::string& mControllersFile;
    IPluginPresetManager* mOwnedPresets = nullptr;
    IPresetManagerLink* mPresets = nullptr;
    UndoRecorder& mUndo;
    ControllerPeripherals& mPeripherals;
    Nudge mNudge;
    Duties mDuties;
};
} // namespace WrapperLib
