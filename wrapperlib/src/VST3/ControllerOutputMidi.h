#pragma once
// The controller's MIDI output: the output MIDI manager it makes (or the one set from outside), the
// controller descriptions loaded into it, the choice of the hardware controller at start and when the
// standalone host finds or loses a device, and what the manager reads of the plug-in (it is the manager's
// host). It edits and listens through the parameter manager's face and takes the MIDI configuration and the
// preset manager's link as ShareManagers hands them; the rest goes through the host face below (tests fake it).
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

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
class IMidiOutputPortFactory;
class IOutputHWManager;
class IOutputMidiAudioSide;
class IParamListener;
class IControllerCore;
class IParamManager;
struct ParamDescriptor;

class IOutputMidiPartHost
{
public:
    virtual ~IOutputMidiPartHost() = default;
    // Hands the manager to the audio side; clearing waits for every slot's control lock.
    virtual void SetAudioOutputMidi(IOutputMidiAudioSide* manager) = 0;

    // The value of the id's parameter by the shadow rule; none without that parameter.
    virtual std::optional<ParamValue> FindValue(ParamId id) const = 0;
    // The live descriptor of an id that has a parameter.
    virtual const ParamDescriptor& GetDescriptor(ParamId id) const = 0;
    virtual int32_t GetMainInstrumentId() const = 0;

    // Slot 0's preferences: a stored text, and a GUI text kept in the state.
    virtual bool FindSlotValue(const std::string& key, std::string& out) = 0;
    virtual void SetGuiText(const std::string& key, const std::string& text) = 0;

    virtual IOutputHWManager* GetHardwareOutput() const = 0;
    // The browser controller is asked for only while a preset manager exists; it throws when that manager
    // has none.
    virtual bool HasPresetManager() const = 0;
    virtual JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() = 0;
    virtual void SetPresetBrowsingMode(int mode) = 0;
    virtual void ReleaseHardwareDisplay() = 0;
};

class ControllerOutputMidi final : public IOutputMidiHost
{
public:
    // The controller's own face makes the ports of a new manager (null lets the manager choose the system's).
    ControllerOutputMidi(IOutputMidiPartHost& host, IParamManager& params, IControllerCore& core);
    void SetManagers(const ControllerManagers& managers) { mMidiConfig = managers.mMidiConfig; }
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
    void FollowMidiDevice(bool found, const std::string& device);

    // ---- what the manager reads of the plug-in ----
    bool IsApplyingAutomation() const override;
    ParamValue GetCurrentValue(ParamId id) const override;
    void RegisterListener(ParamId id, IParamListener& listener) override;
    ParamId ResolveParamName(const std::string& name) const override;
    std::optional<ParamItemInfo> GetParamItems(ParamId id) const override;
    std::string FindSlotValue(const std::string& key) const override;
    void SetPresetBrowsingMode(int mode) override { mHost.SetPresetBrowsingMode(mode); }
    void OnMidiControllerClosing() override { mHost.ReleaseHardwareDisplay(); }
    void OnCurrentControllerChanged(const std::string& name) override;
    void OnControllerPortOpened(const std::string& name) override;
    std::string GetFallbackConfigName() const override;
    std::vector<JuceVelmoraLib::MidiRpnEntry> GetFallbackRpnEntries(bool nrpn) const override;
    int32_t GetControlAssignment(int32_t control) const override;
    void SetControlTakeOverMode(int32_t control, int32_t code) override;

private:
    // The normalised value of the item of that text in the list of the id's descriptor.
    std::optional<float> ItemValue(ParamId id, const std::string& text) const;

    IOutputMidiPartHost& mHost;
    IParamManager& mParams;
    IControllerCore& mCore;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    IOutputMidiManager* mManager = nullptr;
    std::unique_ptr<IOutputMidiManager> mOwned;
    std::string mChosen;
};
} // namespace WrapperLib
