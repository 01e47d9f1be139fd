#pragma once
// What the plug-in controller asks of the MIDI configuration manager (MIDI learn and configurations), and
// what the manager asks back of its host, the controller.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// The assignment of one (controller, channel) pair in the current configuration.
struct MidiAssignment
{
    int32_t mParamId = 0;
    bool mFound = false;
    float mMin = 0.0f;
    float mMax = 1.0f;
    int32_t mTakeOverMode = 0;
    bool mRelative = false;
    bool mIgnore = false;
    bool mOnlyIfChanged = false;

    bool operator==(const MidiAssignment&) const = default;
};

class IMidiAssignmentManager;

// One RPN or NRPN slot of a configuration: its parameter number, whether it sends by action, its parameter.
struct MidiRpnEntry
{
    int32_t mNumber = 0;
    bool mEnabled = false;
    int32_t mParamId = -1;

    bool operator==(const MidiRpnEntry&) const = default;
};

// The grid of assignable controllers: 16 channels of 130 controllers (128 CCs, pitch bend, aftertouch).
inline constexpr int32_t kMidiConfigChannels = 16;
inline constexpr int32_t kMidiConfigControllersPerChannel = 130;

class IMidiConfigManager
{
public:
    virtual ~IMidiConfigManager() = default;

    // Whether the configurations are laid out on the caller's grid of channels and controllers per channel.
    virtual bool IsConfigLinked(int32_t channels, int32_t controllersPerChannel) const
    {
        return channels == kMidiConfigChannels && controllersPerChannel == kMidiConfigControllersPerChannel;
    }

    virtual bool LoadMIDIConfigs(const std::string& path, bool factory) = 0;
    virtual void SetReady(bool ready) = 0;
    virtual void SelectConfigForController(const std::string& controllerName) = 0;
    // The current configuration follows the MIDI controller (it is chosen again when the controller changes);
    // none does here.
    virtual bool FollowsController() const { return false; }
    // (controller, channel) pairs assigned to the parameter in the current configuration.
    virtual std::vector<std::pair<int, int>> GetControllersForParam(uint32_t paramId) = 0;
    // The current configuration as "midiconfig" XML text, and applying one (false when refused).
    virtual std::string ExportCurrentConfig() const = 0;
    virtual bool ApplyConfig(const std::string& xmlText) = 0;

    // ---- lookups ----
    // The assignment of the pair; with the fallback, the default configuration's when the current has none.
    virtual MidiAssignment GetAssignment(int32_t /*controller*/, int32_t /*channel*/, bool /*defaultFallback*/)
    {
        return {};
    }
    // The parameter assigned to the pair in the part's configuration, -1 for none.
    virtual int32_t GetAssignedParamId(int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/) { return -1; }
    // The parameter assigned to an NRPN (nrpn true) or RPN number on a channel.
    virtual bool FindRpnParam(int32_t /*number*/, int32_t /*channel*/, bool /*nrpn*/, int32_t& /*outId*/)
    {
        return false;
    }
    // Decides by the take-over mode whether a controller value is applied; inOutValue starts as the
    // parameter's current value and holds the value to apply.
    virtual bool ApplyControllerValue(int32_t /*part*/, int32_t /*controller*/, int32_t /*channel*/,
                                      int32_t /*takeOverMode*/, float scaled, float& inOutValue)
    {
        inOutValue = scaled;
        return true;
    }
    // A copy of the assignments of the configuration chosen for a controller model, by assignment key
    // (controller number + 130 × channel) -> parameter id; empty when the manager has none for the model.
    virtual std::map<int32_t, int32_t> GetControllerConfigAssignments(const std::string& /*controllerName*/) const
    {
        return {};
    }
    virtual std::string GetCurrentConfigName() const { return {}; }
    // The RPN (nrpn false) or NRPN slots of the current controller-side configuration, in key order.
    virtual std::vector<MidiRpnEntry> GetFallbackRpnEntries(bool /*nrpn*/) const { return {}; }
    // Makes the controller-side configuration of that name current when there is one; false otherwise.
    virtual bool SelectFallbackConfig(const std::string& /*name*/) { return false; }
    // Whether the current configuration was edited or installed from a state since it was stored.
    virtual bool IsCurrentConfigModified() const { return false; }
    virtual std::string GetCurrentControllerName() const { return {}; }
    // The assignment's type byte (1: relative) and range in the part's configuration.
    virtual uint8_t GetAssignmentType(int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/) { return 0; }
    virtual std::pair<float, float> GetAssignmentRange(int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/)
    {
        return {0.0f, 1.0f};
    }

    // ---- base edits (the controller wraps them) ----
    // Assigns (controller -1: removes) under the configuration rules.
    virtual bool SetMIDICCAssigned(int32_t /*paramId*/, int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/,
                                   bool /*flag*/)
    {
        return false;
    }
    // Marks the current configuration modified, first turning a factory configuration into a user copy.
    virtual void OnCurrentConfigModified(int32_t /*part*/) {}
    virtual void SetAssignmentType(uint8_t /*type*/, int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/) {}
    virtual void SetAssignmentRange(float /*min*/, float /*max*/, int32_t /*controller*/, int32_t /*channel*/,
                                    int32_t /*part*/)
    {
    }
    virtual bool SetAssignmentOption(uint8_t /*value*/, int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/)
    {
        return false;
    }
    virtual void DeleteConfig(const std::string& /*name*/) {}

    // ---- the configuration listeners ----
    virtual void NotifySelectionChanged(int32_t /*paramId*/, bool /*flag*/) {}
    virtual void NotifyTypeChanged(int32_t /*controller*/, int32_t /*part*/) {}
    virtual void NotifyRangeChanged(int32_t /*controller*/, int32_t /*channel*/, float /*min*/, float /*max*/,
                                    int32_t /*part*/)
    {
    }
    virtual void NotifyReloaded() {}
    virtual void NotifyAssignmentChanged(const std::array<int32_t, 6>& /*values*/) {}

    // ---- start-up and the audio side ----
    // The plug-in the manager reports to (null: listeners only).
    virtual void SetAssignmentHost(IMidiAssignmentManager* /*host*/) {}
    virtual IMidiAssignmentManager* GetAssignmentHost() const { return nullptr; }
    // The factory (when asked) and the user plugin-side files; false when a load that ran failed.
    virtual bool LoadAllMIDIConfigs(bool /*loadFactory*/) { return true; }
    // Controller-side configurations from a controller description (isUpdate false) or the user's edits of them.
    virtual bool LoadFallbackMIDIConfigs(const std::string& /*path*/,
                                         const std::function<int32_t(const std::string&)>& /*resolver*/,
                                         bool /*isUpdate*/)
    {
        return true;
    }
    virtual std::string GetUserControllersMIDIConfigFile() const { return {}; }
    // The take-over code of slots whose own code is 0 or "global".
    virtual void SetGlobalTakeOverMode(int32_t /*code*/) {}
    // GUI thread, on every tick: publishes a pending change to the audio side's view.
    virtual void PublishAudioView() {}
    // Any thread, never blocking: every take-over record of both tables is reset before its next use.
    virtual void ResetTakeOverStates() {}
    // Any thread, never blocking: the published answer of GetAssignment(controller, channel, true), not found
    // before the first publication. A manager without a published view answers the lookup itself.
    virtual MidiAssignment GetPublishedAssignment(int32_t controller, int32_t channel)
    {
        return GetAssignment(controller, channel, true);
    }
};

// What the configuration manager asks of the plug-in it serves.
class IMidiAssignmentManager
{
public:
    virtual ~IMidiAssignmentManager() = default;

    virtual bool IsAfterTouchController(int32_t controller) = 0;
    virtual bool IsPitchBendController(int32_t controller) = 0;
    virtual bool CheckMidiAssignmentSizes(int32_t channels, int32_t controllersPerChannel) = 0;
    // While true the audio path does not apply learned assignments.
    virtual bool IsMidiAssignmentSuspended() = 0;
    virtual bool IsMidiAssignModeOn() = 0;
    virtual void SetMidiAssignMode(bool on) = 0;
    virtual int32_t GetCurrentParamIdSelectedForMidiCCAssignment() = 0;
    virtual void SetCurrentParamIdSelectedForMidiCCAssignment(int32_t paramId, bool flag) = 0;
    // -1 when the plug-in has no "MIDI Assign" parameter.
    virtual int32_t GetMidiAssignParamId() = 0;
    // Throws std::out_of_range when the plug-in has no "ParamIdMidiAssignmentChanged" parameter.
    virtual int32_t GetMidiAssignmentChangedParamId() = 0;
    virtual std::string GetParamName(int32_t paramId) = 0;

    // The manager's change notifications.
    virtual void OnMidiAssignmentsReloaded() = 0;
    virtual void OnMidiParamAssignmentChanged(const std::array<int32_t, 6>& values) = 0;
    // An assignment made or cleared by the manager's own learn operation (the assignment list and its
    // selectors call it directly): the plug-in publishes it as it publishes a controller learnt from MIDI.
    virtual void OnMidiCCAssigned(int32_t /*paramId*/, int32_t /*controller*/, int32_t /*channel*/, int32_t /*part*/,
                                  bool /*notifyHost*/)
    {
    }
};
} // namespace JuceVelmoraLib
