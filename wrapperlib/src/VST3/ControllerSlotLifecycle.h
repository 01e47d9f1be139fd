#pragma once
// The slots' lifecycle: a slot's set-up for an instrument (parameter file, parameters, mappings, actions,
// preferences, the engine prepared for it), a prepared shadow slot made live, the slot-wide notifications,
// the engines' locks, swaps and fades, the value transfers between parameters and engines and what the engines
// hand back. A part of the composition root, given its peers' faces; the engine hosting is lent to it while it
// lives (SetHosting).
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace WrapperLib
{
class BaseParameter;
class ControllerEngineHosting;
class ControllerEngineSlots;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;
class IControllerSlotSteps;
class ISlotGuis;
class PlugInHandler;
struct ParamDescriptor;

// What the slot lifecycle is built with: its peers' faces and the controller's state it reads.
struct SlotLifecyclePeers
{
    IControllerCore& mCore;
    IControllerSlotSteps& mSteps;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    ControllerEngineSlots& mEngines;
    ISlotGuis& mGuis;
    // A whole state is being applied.
    const std::atomic<bool>& mApplyingState;
    // The host renders offline.
    const std::atomic<bool>& mOffline;
    // The multi-core switch as the audio side reads it.
    std::atomic<bool>& mMultiCore;
    // Per slot, whether its GUI shows (the copy the audio side reads).
    const std::array<std::atomic<bool>, kControllerSlotCount>& mSlotGuiVisible;
    // The instrument's input MIDI channel, which the preferences set.
    int32_t& mInputMidiChannel;
    // The controller's own parameter file and the host's name, for the parameter files' reads.
    const std::string& mParamFile;
    const std::string& mHostName;
};

class ControllerSlotLifecycle final : public IControllerSlots
{
public:
    explicit ControllerSlotLifecycle(const SlotLifecyclePeers& peers) : mPeers(peers) {}
    ControllerSlotLifecycle(const ControllerSlotLifecycle&) = delete;
    ControllerSlotLifecycle& operator=(const ControllerSlotLifecycle&) = delete;

    // The preset link, the GUI half, the MIDI configuration, the message listener and the timings' recorder.
    void SetManagers(const ControllerManagers& managers);
    // The engine hosting while it lives; null before initialize and after terminate.
    void SetHosting(ControllerEngineHosting* hosting) { mHosting = hosting; }

    // ---- stored texts and preferences ----
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override;
    // Writes the text under the name in the slot's preferences; with store the slot is then stored and saved.
    void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) override;
    bool FindSlotFloatValue(const std::string& name, float& out, uint32_t slot) override;
    void SetSlotFloatValue(const std::string& name, float value, bool store, uint32_t slot) override;
    bool ApplySlotPreferences(uint32_t slot);
    // One parameter, or every preference parameter of the slot, then the file is saved.
    bool StoreSlotPreferences(uint32_t slot, std::optional<ParamId> id);

    // ---- a slot's set-up ----
    // Reads the instrument's parameter file once per process: (read, the file's path; empty when not found).
    std::pair<bool, std::string> ParseParamFile(int32_t instrumentId) override;
    // Sets the slot of the normal or shadow set up for the instrument (0: none): parameter file, parameters,
    // mappings, actions and preferences. An unreadable file leaves the slot without instrument.
    void LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow) override;
    // Saves the slot's preferences, takes the part out of the current preset, unloads its GUI and makes the
    // actions prepared in the shadow slot the slot's.
    void ReleaseSlotObjects(uint32_t slot);
    IParamMappingMgr* GetParamMappingMgr() override;

    // ---- a prepared slot made live ----
    void CommitSlotLoad(uint32_t slot, bool swap) override;
    void SwapShadowSlot(uint32_t slot);
    // The live and the prepared parameter of a slot at an index of the instrument's lists (bit 31: internal).
    std::pair<BaseParameter*, BaseParameter*> GetParamPair(uint32_t slot, uint32_t index);
    void CarryValuesToShadow(uint32_t slot);

    // ---- slot notifications ----
    void NotifySlotParameters(int slot, int source, const std::function<void()>& callback) override;
    void NotifyMarkedSlots(int slot, int source, const std::function<void()>& callback);
    // Marks every slot and notifies them here on the message thread, else posts the notification there.
    void PostSlotNotification(int source);
    void RefreshSlotListeners(uint32_t slot);
    // After a preset was loaded into the slot: into slot 0 the MIDI controllers' take-over states start again
    // and the preset-loaded mark rises; the part holding an instrument becomes current and the browser
    // controller is told. Throws std::runtime_error without a browser controller.
    void OnSlotPresetLoaded(uint32_t slot);
    // The part slot's (1 or 2) "SlotActive" parameter, raised for an instrument.
    void SetSlotActive(uint32_t slot, int32_t value);
    // Raised when a preset was loaded into slot 0 of the initialised controller outside a state restore.
    bool IsPresetLoadedMarked() const { return mPresetLoadedMark; }

    // ---- the engines ----
    // GUI thread: puts the prepared engine of the slot (of every slot wanting one) live, at once before the
    // audio starts, else at the next block boundary (waiting at most 0.5 s).
    void RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow) override;
    void RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow) override;
    // GUI thread: fades the slot out before presets values are applied (waits at most 100 ms).
    void FadeOutSlot(uint32_t slot) override;
    // The preset loader puts the slot back to playing after applying the values.
    void SetSlotPlaying(uint32_t slot) override;
    // Control side: takes (or releases) the slot's process lock; slot 0 takes every slot.
    void LockEngineSlots(bool lock, uint32_t slot) override;
    // The multi-core switch as the audio side reads it.
    void ReadMultiCoreSwitch();

    // ---- value transfers ----
    // The live view of the slot (slot 0: every slot in turn) to the engines; true when all accepted.
    bool SendValuesToEngines(uint32_t slot) override;
    bool SendValuesToEngines(const SlotView& view, bool presetVariant);
    // Real time, with blocks on another thread: the live view's values go in between two blocks (a slot held
    // only while they do); a slot that needs a new binding first takes the way above.
    bool CanSendValuesBetweenBlocks(uint32_t slot) const override;
    bool SendValuesBetweenBlocks(uint32_t slot) override;
    // The parameters loads leave alone, as the slot holds them now, into its engine.
    void SyncIgnoredOnLoadValues(uint32_t slot, PlugInHandler& handler);
    void BindStreams(int32_t instrumentId, uint32_t slot);
    void UnbindStreams(int32_t instrumentId, uint32_t slot);
    // GUI thread, every drain tick: the engines' read-back values to the parameters.
    void ApplyEngineOutputValues();

    // Whether a slot's GUI values are read back from its engine; read on the audio thread: the copy the GUI
    // thread publishes.
    bool ReadsBackSlotGuiValues(uint32_t slot) const
    {
        return slot < mPeers.mSlotGuiVisible.size() && mPeers.mSlotGuiVisible[slot].load();
    }

private:
    using EngineValueVisit = std::function<void(const ParamDescriptor& descriptor, float engineValue)>;
    // The engine values of the parameters loads leave alone, as the slot holds them now.
    void ForEachIgnoredOnLoadValue(uint32_t slot, const PlugInHandler& handler, const EngineValueVisit& visit);
    void NotifySlotParams(uint32_t slot, int source, const std::function<void()>& callback);
    // The live slot's instrument goes: its preferences are stored, the preset manager and the GUI hear of the
    // change, and its preset locks and linked parameters give way to the prepared ones.
    void ReleaseSlotInstrument(uint32_t slot);
    // The slots' polyphony limits for their instruments, before values are sent.
    void UpdatePolyLimiters();
    // A load's drop of slot 0's queues, left by CommitSlotLoad for the audio side: done here, the slot held.
    void DropQueuedInputNow();
    // Puts an engine of the processor (-1: none) into the slot's prepared position, bound to its parameters.
    bool PrepareSlotEngine(uint32_t slot, int32_t processorIndex, int32_t instrumentId);
    void ApplyReadBackItems(uint32_t slot, bool displayList);
    // The slot view of the id's slot by the shadow rule.
    SlotView SlotViewOf(ParamId id);
    SlotView LiveView(uint32_t slot);
    bool Initialized() const;
    bool ApplyingState() const { return mPeers.mApplyingState.load(); }

    const SlotLifecyclePeers mPeers;
    ControllerEngineHosting* mHosting = nullptr;
    IPresetManagerLink* mPresets = nullptr;
    IControllerGui* mGui = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    BaseControllerMessageListener* mListener = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    // Slot 0's queued input, to be dropped with a real-time load's values: 0 none, 1 without the notes, 2 with.
    int32_t mQueueDropPending = 0;
    bool mPresetLoadedMark = false;
};
} // namespace WrapperLib
