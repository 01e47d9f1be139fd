#pragma once
// What the engine hosting reads of the controller's parts (SetParamValue there answers nothing): the
// controller's own face, the parameters, the engine slots, the slots' GUI visibility, MIDI learn and the MIDI
// configuration; a program change, the engines' output values and the audio notices come by callback.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VelmoraProcessor/IPlugInsHost.h"

#include <array>
#include <atomic>
#include <functional>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
}

namespace WrapperLib
{
class BaseParameter;
class ControllerEngineSlots;
class ControllerMidiLearn;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;

class ControllerPlugInsHost : public IPlugInsHost
{
public:
    using ProgramChange = std::function<void(int32_t channel, int32_t program)>;
    using Step = std::function<void()>;

    ControllerPlugInsHost(IControllerCore& core, ControllerParamRegistry& registry, ControllerParamManager& params,
                          const ControllerEngineSlots& engines, const std::array<std::atomic<bool>, 3>& slotGuiVisible,
                          const ControllerMidiLearn& learn, ProgramChange applyProgramChange,
                          Step applyEngineOutputValues, Step drainAudioNotices)
        : mCore(core), mRegistry(registry), mParams(params), mEngines(engines), mSlotGuiVisible(slotGuiVisible),
          mLearn(learn), mApplyProgramChange(std::move(applyProgramChange)),
          mApplyEngineOutputValues(std::move(applyEngineOutputValues)), mDrainAudioNotices(std::move(drainAudioNotices))
    {
    }

    void SetManagers(const ControllerManagers& managers) { mMidiConfig = managers.mMidiConfig; }

    int32_t GetSlotInstrumentId(uint32_t slot) const override;
    const ParamDescriptor& GetParamDescriptor(ParamId id) const override;
    std::optional<ParamId> GetReservedParamId(ReservedParam which, uint32_t slot) const override;
    std::optional<ParamValue> GetParamValue(ParamId id) const override;
    std::optional<float> GetParamFloat(ParamId id) const override;
    bool HasPendingChange(ParamId id) const override;
    std::array<std::optional<std::pair<ParamId, float>>, 3> GetExtraSlotValues(uint32_t) const override { return {}; }
    bool IsProcessing() const override;
    // Read on the audio thread: the copy the GUI thread publishes.
    bool IsSlotGuiVisible(uint32_t slot) const override
    {
        return slot < mSlotGuiVisible.size() && mSlotGuiVisible[slot].load();
    }
    bool IsMidiLearnActive() const override;
    JuceVelmoraLib::MidiAssignment GetAudioMidiAssignment(int32_t cc, int32_t channel) const override;
    bool ApplyAudioControllerValue(int32_t cc, int32_t channel, int32_t code, float x, float& value) override;
    void ResetMidiControllerStates() override;
    void SetParamValue(int changeSource, ParamId id, const ParamValue& value) override;
    // The drain's tick also takes what the audio thread left behind: one timer for both.
    void ApplyMidiProgramChange(int32_t channel, int32_t program) override;
    void ApplyEngineOutputValues() override;

private:
    const BaseParameter* FindParameter(ParamId id) const;

    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    const ControllerEngineSlots& mEngines;
    const std::array<std::atomic<bool>, 3>& mSlotGuiVisible;
    const ControllerMidiLearn& mLearn;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    ProgramChange mApplyProgramChange;
    Step mApplyEngineOutputValues;
    Step mDrainAudioNotices;
};
} // namespace WrapperLib
