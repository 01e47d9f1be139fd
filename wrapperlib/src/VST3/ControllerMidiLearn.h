#pragma once
// The controller's MIDI learn: the assign mode, the parameter selected for learning, learning a controller for
// it, the assignments' type, range and options, and the MPE settings read from the reserved parameters. It is
// the MIDI configuration manager's assignment host. It is given the controller's own face, the parameters'
// lookups and edits, the MIDI output and the MIDI mapping; the MIDI configuration and the message listener
// come and go (SetManagers).
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ParamManagerFaces.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
class BaseControllerMessageListener;
class ControllerMidiMapping;
class ControllerOutputMidi;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;
class IOutputMidiManager;
class IParamMappingMgr;
struct ParamDescriptor;

// The layout of the controller-proxy parameters: per channel the 128 controllers, then channel aftertouch and
// pitch bend.
namespace MidiProxyLayout
{
inline constexpr int32_t kChannels = 16;
inline constexpr int32_t kControllersPerChannel = 130;
inline constexpr int32_t kAfterTouch = 128;
inline constexpr int32_t kPitchBend = 129;
} // namespace MidiProxyLayout

class ControllerMidiLearn : public JuceVelmoraLib::IMidiAssignmentManager, public IMidiLearnSelection
{
public:
    ControllerMidiLearn(IControllerCore& core, ControllerParamRegistry& registry, ControllerParamManager& params,
                        const ControllerOutputMidi& outputMidi, ControllerMidiMapping& mapping)
        : mCore(core), mRegistry(registry), mParams(params), mOutputMidi(outputMidi), mMapping(mapping)
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        TakeManager(mMidiConfig, managers.mMidiConfig);
        TakeManager(mListener, managers.mListener);
    }
    ControllerMidiLearn(const ControllerMidiLearn&) = delete;
    ControllerMidiLearn& operator=(const ControllerMidiLearn&) = delete;

    // Read by the audio side.
    bool IsAssignModeOn() const { return mAssignModeOn.load(); }
    // The assign mode, the MPE settings and the global take-over code follow their reserved parameters.
    void OnReservedParamChanged(ParamId id, const ParamValue& value);
    // The global take-over code from the current value of "MIDITakeOverMode".
    void SyncTakeOverMode();

    void SetLastSelectedParameterId(ParamId id, bool clear, bool toggle);
    // ---- the parameter manager's view ----
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return this; }
    void SelectForMidiLearn(ParamId id, bool clear, bool toggle) override
    {
        SetLastSelectedParameterId(id, clear, toggle);
    }
    void ClearSelection();
    // The parameter selected for learning, -1 when none.
    int32_t GetCurrentParamIdSelectedForMidiCCAssignment() override;
    void LearnController(int32_t controller, int32_t channel);
    bool AssignController(int32_t paramId, int32_t controller, int32_t channel, int32_t part, bool notifyHost);
    void DeleteConfig(const std::string& name);
    void SetAssignmentType(uint8_t type, int32_t controller, int32_t channel, int32_t part);
    void SetAssignmentRange(float min, float max, int32_t controller, int32_t channel, int32_t part);
    bool SetAssignmentOption(uint8_t value, int32_t controller, int32_t channel, int32_t part);

    void SetAssignMode(bool on);
    void SetCurrentParamIdSelectedForMidiCCAssignment(int32_t paramId, bool flag) override;
    int32_t GetAssignParamId();
    int32_t GetMidiAssignmentChangedParamId() override;
    void OnAssignmentsReloaded();
    void OnParamAssignmentChanged(const std::array<int32_t, 6>& values);

    // ---- what the MIDI configuration manager asks ----
    bool IsAfterTouchController(int32_t controller) override { return controller == MidiProxyLayout::kAfterTouch; }
    bool IsPitchBendController(int32_t controller) override { return controller == MidiProxyLayout::kPitchBend; }
    bool CheckMidiAssignmentSizes(int32_t channels, int32_t controllersPerChannel) override
    {
        return channels == MidiProxyLayout::kChannels &&
               controllersPerChannel == MidiProxyLayout::kControllersPerChannel;
    }
    // Any thread: learned assignments are held back from the audio path while suspended.
    bool IsMidiAssignmentSuspended() override { return mAssignmentSuspended.load(); }
    void SetMidiAssignmentSuspended(bool suspended) { mAssignmentSuspended.store(suspended); }
    bool IsMidiAssignModeOn() override { return IsAssignModeOn(); }
    void SetMidiAssignMode(bool on) override { SetAssignMode(on); }
    int32_t GetMidiAssignParamId() override { return GetAssignParamId(); }
    std::string GetParamName(int32_t paramId) override { return AssignableName(static_cast<ParamId>(paramId)); }
    void OnMidiAssignmentsReloaded() override { OnAssignmentsReloaded(); }
    void OnMidiParamAssignmentChanged(const std::array<int32_t, 6>& values) override
    {
        OnParamAssignmentChanged(values);
    }
    void OnMidiCCAssigned(int32_t paramId, int32_t controller, int32_t channel, int32_t part, bool notifyHost) override;

private:
    // The assignment record and the host's notice of an assignment made or cleared.
    void PublishAssignment(int32_t paramId, int32_t controller, int32_t channel, int32_t part, bool notifyHost);

    // The name a MIDI assignment shows for the parameter.
    std::string AssignableName(ParamId id) const;
    // The parameter's current value; nullptr when it does not exist.
    const ParamValue* FindValue(ParamId id) const;
    IOutputMidiManager* OutputMidi() const;
    // Off the GUI thread: hands the learning of the controller to the GUI thread and answers true.
    bool PostLearnToGuiThread(int32_t controller, int32_t channel);
    // Tells the host that the MIDI controller assignments changed, where the host wants to hear it.
    void NotifyHostAssignmentsChanged();

    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    const ControllerOutputMidi& mOutputMidi;
    ControllerMidiMapping& mMapping;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    BaseControllerMessageListener* mListener = nullptr;
    std::atomic<bool> mAssignModeOn {false};
    std::atomic<bool> mAssignmentSuspended {false};
    // Inside AssignController, which publishes the assignment itself.
    bool mAssigning = false;
};
} // namespace WrapperLib
