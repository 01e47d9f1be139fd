#pragma once
// The controller's MIDI output: the output MIDI manager it makes (or the one set from outside), the
// controller descriptions loaded into it, the choice of the hardware controller at start and when the
// standalone host finds or loses a device, and what the manager reads of the plug-in (it is the manager's
// host). It edits and listens through the parameter manager's face, reads the parameters through the
// registry's lookups and slot 0's texts through its slot tables, and hands the display's release and the
// browsing mode to the peripherals; the MIDI configuration, the preset manager's link and the hardware output
// manager come and go (SetManagers).
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/StandaloneLinkFaces.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class IPresetBrowserController;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IControllerCore;
class IControllerPeripherals;
class IMidiOutputPortFactory;
class IOutputHWManager;
class IOutputMidiAudioSide;
class IParamListener;
class IParamLookup;
class IParamManager;
class IPresetManagerLink;
class ISlotTables;
struct ParamDescriptor;

class ControllerOutputMidi final : public IOutputMidiHost, public IOutputMidiDevices
{
public:
    // The controller's own face makes the ports of a new manager (null lets the manager choose the system's)
    // and hands the manager to the audio side.
    ControllerOutputMidi(IParamManager& params, IControllerCore& core, IParamLookup& lookup, ISlotTables& slots,
                         IControllerPeripherals& peripherals);
    void SetManagers(const ControllerManagers& managers);
    ~ControllerOutputMidi() override;
    ControllerOutputMidi(const ControllerOutputMidi&) = delete;
    ControllerOutputMidi& operator=(const ControllerOutputMidi&) = delete;

    IOutputMidiManager* GetManager() const { return mManager; }
    // A manager set from outside stays; CreateManager then keeps it.
    void SetManager(IOutputMidiManager* manager) { mManager = manager; }
    // Replaces the manager this part owns; the audio side lets go of the old one first. Without
    // `startSending` its sender thread waits for StartSending.
    void CreateManager(bool startSending = true);
    // Starts the owned manager's sender thread unless it runs.
    void StartSending();
    // The owned manager goes (a manager set from outside stays).
    void ReleaseManager();
    // Loads the descriptions into the manager and chooses the current controller; a description that cannot
    // be loaded is logged and the plug-in starts without hardware output.
    void LoadControllers(const std::string& descriptionsPath);
    void ChooseConnectedController();
    // The controller the last choice settled on; empty before one was made.
    const std::string& GetChosenControllerName() const { return mChosen; }
    // The standalone host found (or lost) a MIDI input device: the controller for it is selected (or closed)
    // and "MIDI Controller" shows the one chosen.
    void FollowMidiDevice(bool found, const std::string& device) override;
    // The manager as the standalone host's port set-up reads it; null without one.
    const OutputMidiManager* GetPortSetUpManager() const override;

    // ---- what the manager reads of the plug-in ----
    bool IsApplyingAutomation() const override;
    ParamValue GetCurrentValue(ParamId id) const override;
    void RegisterListener(ParamId id, IParamListener& listener) override;
    ParamId ResolveParamName(const std::string& name) const override;
    std::optional<ParamItemInfo> GetParamItems(ParamId id) const override;
    std::string FindSlotValue(const std::string& key) const override;
    void SetPresetBrowsingMode(int mode) override;
    void OnMidiControllerClosing() override;
    void OnCurrentControllerChanged(const std::string& name) override;
    void OnControllerPortOpened(const std::string& name) override;
    std::string GetFallbackConfigName() const override;
    std::vector<JuceVelmoraLib::MidiRpnEntry> GetFallbackRpnEntries(bool nrpn) const override;
    int32_t GetControlAssignment(int32_t control) const override;
    void SetControlTakeOverMode(int32_t control, int32_t code) override;

private:
    // The normalised value of the item of that text in the list of the id's descriptor.
    std::optional<float> ItemValue(ParamId id, const std::string& text) const;
    // The value of the id's parameter by the shadow rule; none without that parameter.
    std::optional<ParamValue> FindValue(ParamId id) const;
    // The descriptor of the id for the normal set's instrument.
    const ParamDescriptor& Descriptor(ParamId id) const;
    // Slot 0's GUI text of the key by the shadow rule; false without one.
    bool FindSlotText(const std::string& key, std::string& out) const;

    IParamManager& mParams;
    IControllerCore& mCore;
    IParamLookup& mLookup;
    ISlotTables& mSlots;
    IControllerPeripherals& mPeripherals;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    IPresetManagerLink* mPresets = nullptr;
    IOutputHWManager* mHardware = nullptr;
    IOutputMidiManager* mManager = nullptr;
    std::unique_ptr<IOutputMidiManager> mOwned;
    std::string mChosen;
};
} // namespace WrapperLib
