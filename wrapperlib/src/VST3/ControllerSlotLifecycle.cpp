/*
 * Takes a controller slot from one instrument or preset to the next. LoadProcessorDescriptors
 * fills a slot record, in the shadow set or directly in the live one, with parameters,
 * preferences, mappings and a prepared engine; CarryValuesToShadow then keeps values that outlive
 * a load, and CommitSlotLoad swaps shadow and live and works off the flags the preparation left.
 * Afterwards NotifySlotParameters tells the listeners, and SendValuesToEngines or
 * SendValuesBetweenBlocks brings the engines up to date. Slot 0 is the main slot, the higher ones
 * are parts, and several methods take slot 0 to mean the parts as well.
 */
#include "wrapperlib/src/VST3/ControllerSlotLifecycle.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/ISlotGuis.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

namespace WrapperLib
{
namespace
{
// The resource name (with version) of a catalogued instrument; empty for none or an unknown id.
std::string ResourceNameOf(int32_t instrumentId)
{
    using JuceVelmoraLib::InstrumentCatalog;
    // The sign is tested before the cast to unsigned. Valid ids run from 1 to Size - 1, so 0
    // counts as "no instrument" and Size itself is already out of range.
    if (instrumentId <= 0 || static_cast<uint32_t>(instrumentId) >= InstrumentCatalog::Size)
        return {};
    return InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrumentId));
}

// The descriptors are process-wide: two instances may finish the same read at once.
std::mutex gFlagsMutex;

// Changes the shared descriptors, not a copy, so the flag is gone for every slot and instance that
// uses this instrument. ParseParamFile calls it right after a file has been read.
void ClearMidiAssignable(int32_t instrumentId)
{
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gFlagsMutex);
    for (ParamDescriptor& d : desc->mVstParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
    for (ParamDescriptor& d : desc->mInternalParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
}

// The processor of an instrument: the first descriptor whose library path names it; -1 for none.
int32_t ProcessorIndexOf(const std::string& name)
{
    // This has to come before the search: find() with an empty string succeeds at position 0, so
    // an empty name would pick the first descriptor instead of none.
    if (name.empty())
        return -1;
    for (const ProcessorDescriptor& descriptor : *ProcessorDescriptors::GetInstance())
        if (descriptor.mType.find(name) != std::string::npos)
            return descriptor.mId;
    // Asked again at every part's load: told once per name.
    static std::mutex toldLock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> hold(toldLock);
    // insert() reports true only for a name not yet in the set, so the message appears once per
    // name and process, while the fallback processor is returned on each call.
    if (told.insert(name).second)
        CLOG("description", LogLevel::Error, "The processor fullname has not been found in any libpath xml tags for ",
             name);
    return ProcessorDescriptors::GetInstance()->GetFallbackDescriptor().mId;
}

// Whether the entry holds an engine of the processor (-1: holds none).
bool Holds(const PlugInSlot& entry, int32_t processorIndex)
{
    // With index -1 an entry without handler already matches. With index 3 it matches only if it
    // has a handler and that handler's processor is 3. LoadProcessorDescriptors prepares a new
    // engine for a part only when this is false.
    return processorIndex < 0 ? !entry.mHandler : entry.mHandler && entry.mProcessorId == processorIndex;
}

// The parameters as the preference code sees them.
class SlotPreferenceAccess : public ISlotPreferenceHost
{
public:
    // A short-lived adapter, built anew for each preference call. The MIDI channel is held by
    // reference, so SetMidiChannelIndex writes straight into the controller's own variable.
    SlotPreferenceAccess(ControllerParamRegistry& registry, IControllerCore& host, IControllerSlotSteps& steps,
                         IParamManager& params, bool enginesExist, int32_t& inputMidiChannel)
        : mRegistry(registry), mHost(host), mSteps(steps), mParams(params), mEnginesExist(enginesExist),
          mMidiChannelIndex(inputMidiChannel)
    {
    }

    // Must be called before GetSlotPreferences, because it chooses the record which that method
    // hands out. normalRecord forces the live record; otherwise the core decides between live and
    // shadow. For a slot without instrument the result is null, yet the record stays selected, so
    // its preferences can still be reached.
    const InstrumentParamDesc* GetSlotInstrument(uint32_t slot, bool normalRecord) override
    {
        mRecord = nullptr;
        if (slot >= kControllerSlotCount)
            return nullptr;
        // slot * kParamSlotStride is the first parameter id of the slot, used here just to address
        // the slot through the id-based lookup.
        mRecord = normalRecord ? &mRegistry.Slots()[slot] : SlotViewOf(slot * kParamSlotStride).mSlot;
        if (mRecord == nullptr || mRecord->mInstrumentId == 0)
            return nullptr;
        return InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mRecord->mInstrumentId);
    }
    Preferences& GetSlotPreferences(uint32_t slot) override
    {
        // Without a selected record this falls back to the live one. The slot is not range-checked
        // on that path.
        return mRecord != nullptr ? mRecord->mPreferences : mRegistry.Slots()[slot].mPreferences;
    }
    bool IsInitialized() override { return mHost.IsInitialized(); }
    bool SetParamValueFromPreferences(ParamId id, const ParamValue& value) override
    {
        // Looked up in the set the core uses at this moment, so during a shadow load the value
        // lands in the parameter being prepared.
        BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, SlotViewOf(id));
        if (parameter == nullptr)
            return false;
        // Stored without notification. The engine and the hardware state are reached through
        // separate calls, SendPreferenceToEngine and UpdateHardwareStateFromParam.
        parameter->SetValue(ParamValue(value), ParamChangeSource::Silent, NotifyMode::Never);
        return true;
    }
    void SendPreferenceToEngine(ParamId id, const ParamValue& value) override
    {
        // Fixed when the adapter is built, from whether engine hosting existed then. Without
        // hosting the preference stays in the parameter alone.
        if (mEnginesExist)
            mHost.SendParamToProcessor(id, value);
    }
    void UpdateHardwareStateFromParam(ParamId id) override { mSteps.UpdateHardwareStateFromParam(id); }
    ParamId GetMidiChannelParamId() override
    {
        // A missing reserved parameter becomes kNoParamId, so the caller gets a plain id and no
        // optional.
        return mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0).value_or(kNoParamId);
    }
    void SetMidiChannelIndex(int32_t index) override { mMidiChannelIndex = index; }
    float GetParamFloatValue(ParamId id) override { return mRegistry.GetHostFloat(id, mHost.UseShadowSet()); }
    std::optional<ParamValue> GetParamValue(ParamId id) override
    {
        // Reads the live set whatever set the core uses, unlike GetParamFloatValue just above,
        // which follows the core's choice.
        const BaseParameter* parameter = ControllerParamRegistry::FindParameter(
            id, mRegistry.GetTableSlotView(GetParamSlot(id), false));
        if (parameter == nullptr)
            return std::nullopt;
        return parameter->GetValue();
    }

private:
    SlotView SlotViewOf(ParamId id) { return mRegistry.GetSlotView(id, mHost.UseShadowSet()); }

    ControllerParamRegistry& mRegistry;
    IControllerCore& mHost;
    IControllerSlotSteps& mSteps;
    IParamManager& mParams;
    bool mEnginesExist;
    int32_t& mMidiChannelIndex;
    // The record chosen by the latest GetSlotInstrument call; null before the first call and after
    // one with a slot out of range.
    SlotRecord* mRecord = nullptr;
};
} // namespace

// The preset, GUI, MIDI and listener managers may be absent: the methods below test each of them
// for null before use and leave out that part of the work.
void ControllerSlotLifecycle::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mGui, managers.mGui);
    TakeManager(mMidiConfig, managers.mMidiConfig);
    TakeManager(mListener, managers.mListener);
    TakeManager(mPerformance, managers.mPerformance);
}

bool ControllerSlotLifecycle::Initialized() const
{
    return mPeers.mCore.IsInitialized();
}

// Resolves to the live or the shadow set, as the core says at the time of the call. Code that
// needs the live set regardless uses LiveView instead.
SlotView ControllerSlotLifecycle::SlotViewOf(ParamId id)
{
    return mPeers.mRegistry.GetSlotView(id, mPeers.mCore.UseShadowSet());
}

SlotView ControllerSlotLifecycle::LiveView(uint32_t slot)
{
    return mPeers.mRegistry.GetTableSlotView(slot, false);
}

IParamMappingMgr* ControllerSlotLifecycle::GetParamMappingMgr()
{
    return mPeers.mParams.GetMappingManager();
}

// Makes a load current in a fixed order: queued input is dropped, the shadow record swapped in,
// the prepared engine activated, a part marked active, and the mappings switched last. With swap
// false the live record is taken as it stands and only its pending flags are worked off, which
// suits a load that was written directly into the live set.
void ControllerSlotLifecycle::CommitSlotLoad(uint32_t slot, bool swap)
{
    if (slot >= kControllerSlotCount)
        return;
    // Values and messages queued for the engine before the load would reach it after the preset's own: they
    // go. Held-back notes stay only while smooth transitions keep the old engine sounding.
    const bool clearMidi = !mHosting || mHosting->PlugIns().GetSlotCount() == 0 ||
                           mHosting->PlugIns().GetPresetTransitionKind() == 0;
    // The main slot's queues are dealt with before the swap, those of a part further down, after
    // its engine has been activated.
    if (slot == 0 && mHosting)
    {
        // Where the audio side is to take the values, it drops what is queued in the same step.
        if (CanSendValuesBetweenBlocks(0))
        {
            // The drop is put off rather than done here: 2 means drop the held-back notes too, 1
            // means keep them, 0 means nothing is due. SendValuesBetweenBlocks hands it over
            // together with the values, and DropQueuedInputNow is the way out when that does not
            // happen.
            mQueueDropPending = clearMidi ? 2 : 1;
            mHosting->ProcessData().DrainSlotOutput(0);
        }
        else
            mHosting->ProcessData().ClearSlotQueues(0, clearMidi);
    }
    // Must come before the flags are read: a shadow load sets mEngineChangePending and
    // mMappingReload in the shadow record, and the swap brings them into the live one.
    if (swap)
        SwapShadowSlot(slot);
    SlotRecord& live = mPeers.mRegistry.Slots()[slot];
    if (live.mEngineChangePending)
    {
        // Cleared at once, so a second commit without a new preparation does not activate anything
        // again.
        live.mEngineChangePending = false;
        // With audio running the audio side makes the swap at a block boundary.
        if (mHosting && !mPeers.mEngines.HasAudioStarted())
        {
            // Without running audio there is no block boundary to wait for, so the control side
            // makes the exchange itself.
            mHosting->PlugIns().ActivatePreparedEngine(slot);
            if (slot < mHosting->PlugIns().GetSlotCount() && mHosting->PlugIns().GetEngineList()[slot].mHandler)
            {
                // The handler is asked for after the activation, so the buffer count is that of
                // the new engine. The count has to be set before BindStreams, which looks up the
                // slot's streams by number.
                if (PlugInHandler* handler = mHosting->PlugIns().GetSlotHandler(slot); handler && mHosting)
                    mHosting->ProcessData().SetFeedbackStreamCount(slot, handler->GetFeedbackBufferCount(),
                                                                   mHosting->PlugIns().GetSampleRate());
                // BindStreams throws when two parameters claim the same stream number. Catching
                // here lets the rest of the commit, the part's activation and the mapping switch,
                // go on without the streams.
                try
                {
                    BindStreams(live.mInstrumentId, slot);
                }
                catch (const std::exception& error)
                {
                    CLOG("internal", LogLevel::Error, "The streams of slot ", slot, " were not bound: ", error.what());
                }
            }
        }
    }
    if (slot > 0)
    {
        if (mHosting)
            mHosting->ProcessData().ClearSlotQueues(slot, clearMidi);
        // Done for parts only, because SetSlotActive counts its parameters from slot 1. An
        // instrument id of 0 switches the part off.
        SetSlotActive(slot, live.mInstrumentId);
        mPeers.mSteps.OnPartSlotCommitted(slot);
    }
    // LoadProcessorDescriptors sets this flag after preparing new mappings. A load of the same
    // instrument leaves it clear, and the current mappings stay.
    if (live.mMappingReload)
    {
        live.mMappingReload = false;
        if (mPeers.mParams.GetMappingManager() != nullptr)
            mPeers.mParams.GetMappingManager()->SwapSlotMappings(slot);
    }
}

// Exchanges the live and the shadow record member by member. If live holds instrument 12 and
// shadow 30, live ends with 30 and its parameters, while shadow keeps 12 and the outgoing ones.
// What must be done for the outgoing instrument has to happen before the exchanges, while the live
// record still describes it.
void ControllerSlotLifecycle::SwapShadowSlot(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = mPeers.mRegistry.Slots()[slot];
    SlotRecord& shadow = mPeers.mRegistry.Slots(true)[slot];
    // With another instrument the old mappings, preferences and locks have to be wound up. With
    // the same one these steps are left out, so its locks and linked parameters stay in place.
    if (live.mInstrumentId != shadow.mInstrumentId)
    {
        if (mPeers.mParams.GetMappingManager() != nullptr)
            mPeers.mParams.GetMappingManager()->ClearSlot(slot);
        ReleaseSlotInstrument(slot);
    }
    else if (slot > 0 && live.mSamplesManager && shadow.mSamplesManager)
    {
        // The same instrument again: whoever follows the live samples manager follows the prepared one.
        live.mSamplesManager->HandListenersTo(*shadow.mSamplesManager);
    }
    // A part's outgoing objects are destroyed here, not parked: the swaps below then leave the
    // shadow record with empty ones. The listeners were handed on just before, as the live samples
    // manager is gone after the reset.
    if (slot > 0)
    {
        live.mActions.clear();
        live.mSamplesManager.reset();
        live.mEngineCache.reset();
    }
    // The listeners registered while the shadow slot was prepared become the live ones; those of the parameters
    // going out stay with them in the shadow set.
    mPeers.mParams.GetNotifier()->SwapSlotMaps(slot);
    // The reserved ids go along with the parameters they point to; otherwise a reserved lookup in
    // the live set would answer for the instrument that just left.
    mPeers.mRegistry.GetReservedIds(false).SwapSlot(mPeers.mRegistry.GetReservedIds(true), slot);
    std::swap(live.mInternalParameters, shadow.mInternalParameters);
    std::swap(live.mVstParameters, shadow.mVstParameters);
    if (slot > 0)
    {
        std::swap(live.mActions, shadow.mActions);
        std::swap(live.mSamplesManager, shadow.mSamplesManager);
        std::swap(live.mEngineCache, shadow.mEngineCache);
        std::swap(live.mPreferences, shadow.mPreferences);
    }
    // The id and the pending flags move with the record, which is how CommitSlotLoad finds them in
    // the live set right after this call.
    std::swap(live.mInstrumentId, shadow.mInstrumentId);
    std::swap(live.mEngineChangePending, shadow.mEngineChangePending);
    std::swap(live.mMappingReload, shadow.mMappingReload);
    // The main slot also owns the host parameters, which live outside the slot record and have to
    // be swapped separately. For a part, the samples manager has just changed, so the GUIs are
    // attached again.
    if (slot == 0)
    {
        mPeers.mRegistry.HostParameters().Swap(mPeers.mRegistry.ShadowParameters());
    }
    else
        mPeers.mGuis.AttachSamplesManagers();
}

// Winds up the outgoing instrument. It has to run before the parameters are swapped, because
// storing the preferences needs the old instrument's id and values.
void ControllerSlotLifecycle::ReleaseSlotInstrument(uint32_t slot)
{
    SlotRecord& live = mPeers.mRegistry.Slots()[slot];
    SlotRecord& shadow = mPeers.mRegistry.Slots(true)[slot];
    if (live.mInstrumentId != 0)
        StoreSlotPreferences(slot, std::nullopt);
    if (mPresets != nullptr)
        mPresets->OnSlotChanged(slot);
    if (mGui != nullptr)
        mGui->OnSlotChanged(slot);
    // Clearing first means the swap gives the live record the prepared locks and links and leaves
    // the shadow record with empty lists, ready for the next load.
    live.mPresetParamLocks.clear();
    live.mLinkedParams.clear();
    std::swap(live.mPresetParamLocks, shadow.mPresetParamLocks);
    std::swap(live.mLinkedParams, shadow.mLinkedParams);
}

// Returns the live parameter first and the shadow one second. Either may be null if its set has no
// such parameter, so callers have to test both.
std::pair<BaseParameter*, BaseParameter*> ControllerSlotLifecycle::GetParamPair(uint32_t slot, uint32_t index)
{
    if (slot >= kControllerSlotCount)
        return {nullptr, nullptr};
    // Index 5 in slot 2 becomes id 5 + 2 * kParamSlotStride.
    const ParamId id = index + slot * kParamSlotStride;
    // The views are built by hand because the usual lookup yields one set or the other, and here
    // both are needed at the same time.
    const SlotView liveView {&mPeers.mRegistry.Slots()[slot], &mPeers.mRegistry.HostParameters(),
                             mPeers.mParams.GetNotifier(), slot, false};
    const SlotView shadowView {&mPeers.mRegistry.Slots(true)[slot], &mPeers.mRegistry.ShadowParameters(),
                               mPeers.mParams.GetNotifier(), slot, true};
    return {ControllerParamRegistry::FindParameter(id, liveView),
            ControllerParamRegistry::FindParameter(id, shadowView)};
}

// Has to run after the shadow slot is filled and before the swap, since it reads the live
// parameters and writes the shadow ones. It works only when both sides hold the same instrument:
// the indexes come from one descriptor and would mean other parameters in another instrument.
void ControllerSlotLifecycle::CarryValuesToShadow(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotRecord& live = mPeers.mRegistry.Slots()[slot];
    const SlotRecord& shadow = mPeers.mRegistry.Slots(true)[slot];
    if (live.mInstrumentId == 0 || live.mInstrumentId != shadow.mInstrumentId)
        return;
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(live.mInstrumentId);
    if (desc == nullptr)
        return;
    // A prepared value equal to a live one that needs no notification needs none either.
    for (uint32_t index : desc->mOptimizeLoadParams)
    {
        // Example: live 0.5 with nothing pending and prepared 0.5 clears the mark, so
        // NotifySlotParams can skip the parameter. Prepared 0.7 keeps it, and so does a live 0.5
        // whose own change is still pending.
        const auto [from, to] = GetParamPair(slot, index);
        if (from != nullptr && to != nullptr && !from->HasPendingChange() && to->GetValue() == from->GetValue())
            to->SetPendingChange(false);
    }
    auto carry = [&](const std::set<uint32_t>& indexes) {
        for (uint32_t index : indexes)
        {
            const auto [from, to] = GetParamPair(slot, index);
            if (from == nullptr || to == nullptr)
                continue;
            // The value is written silently, then the live parameter's pending mark is copied. In
            // this order the copied mark stands whatever setting the value did to it.
            to->SetValue(ParamValue(from->GetValue()), ParamChangeSource::Silent, NotifyMode::Never);
            to->SetPendingChange(from->HasPendingChange());
        }
    };
    // Values kept across a load: the state-only parameters always, the unsaved ones unless a host state
    // is being restored.
    carry(desc->mStateOnlyParams);
    // While a host state is being restored the unsaved parameters keep what the preparation gave
    // them, so the restored state is not mixed with values from before it.
    if (!ApplyingState())
        carry(desc->mUnsavedParams);
}

// Marks the slot and then has the marked slots told. Slot 0 marks the two parts as well, since a
// main load concerns them too. Slot -1 marks nothing and just works off the marks already set.
void ControllerSlotLifecycle::NotifySlotParameters(int slot, int source, const std::function<void()>& callback)
{
    if (slot >= 0 && slot < static_cast<int>(kControllerSlotCount))
        mPeers.mRegistry.Slots()[static_cast<size_t>(slot)].mNotifyPending = true;
    if (slot == 0)
    {
        mPeers.mRegistry.Slots()[1].mNotifyPending = true;
        mPeers.mRegistry.Slots()[2].mNotifyPending = true;
    }
    NotifyMarkedSlots(slot, source, callback);
}

// Slot 0 or -1 goes through all slots, 1 or 2 just through that one, and an unmarked slot is
// passed over. In the full pass a slot without instrument is skipped too and keeps its mark.
void ControllerSlotLifecycle::NotifyMarkedSlots(int slot, int source, const std::function<void()>& callback)
{
    if (slot == 0 || slot == -1)
    {
        for (uint32_t s = 0; s < kControllerSlotCount; ++s)
            if (mPeers.mRegistry.Slots()[s].mNotifyPending && mPeers.mRegistry.Slots()[s].mInstrumentId != 0)
            {
                // The callback is withheld from NotifySlotParams and called afterwards, so it runs
                // once per slot told and after all of that slot's parameters. With slots 0 and 2
                // marked and filled, it runs twice.
                NotifySlotParams(s, source, nullptr);
                if (callback)
                    callback();
            }
    }
    else if (slot == 1 || slot == 2)
    {
        if (mPeers.mRegistry.Slots()[static_cast<size_t>(slot)].mNotifyPending)
        {
            NotifySlotParams(static_cast<uint32_t>(slot), source, nullptr);
            if (callback)
                callback();
        }
    }
    // The end of a preset load is handled after the listeners have the new values. Slot -1 stands
    // for no particular slot and is left out.
    if (EditPathOf(source).mIsPresetLoad && slot >= 0)
    {
        try
        {
            OnSlotPresetLoaded(static_cast<uint32_t>(slot));
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught in OnSlotPresetLoaded :", e.what());
        }
        // Placed after the catch, so the browser's load is closed even when the step before it
        // threw.
        if (mPresets != nullptr)
            mPresets->EndPresetLoad(static_cast<uint32_t>(slot));
    }
}

// Tells the listeners the live values of one slot: the internal parameters first, then the
// callback, then the VST parameters. For a part outside a state restore, the whole run is enclosed
// by the PresetLoading parameter going to 1 and back to 0.
void ControllerSlotLifecycle::NotifySlotParams(uint32_t slot, int source, const std::function<void()>& callback)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& record = mPeers.mRegistry.Slots()[slot];
    const EditPath& path = EditPathOf(source);
    std::optional<ParamId> presetLoading;
    if (slot > 0 && !ApplyingState())
    {
        presetLoading = mPeers.mParams.GetReservedParamId(ReservedIndex::PresetLoading, static_cast<int>(slot));
        if (presetLoading)
        {
            CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 1");
            mPeers.mParams.SetParamValue(ParamChangeSource::Bookkeeping, *presetLoading, ParamValue(1.0f));
        }
    }
    // Cleared before any listener runs, so a mark set again during the notifications is not lost.
    record.mNotifyPending = false;
    InstrumentParamDesc* desc = record.mInstrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
                                          record.mInstrumentId)
                                    : nullptr;
    const SlotView view = LiveView(slot);
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            BaseParameter* parameter = ControllerParamRegistry::FindParameter(
                MakeParamId(slot, static_cast<uint32_t>(i), true), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            // For internal parameters this skip applies to every source. For the VST parameters
            // below it depends on the edit path.
            if ((d.mFlags & ParamFlags::OptimizeLoad) && !parameter->HasPendingChange())
                continue;
            // In a preset load a parameter that presets do not save has no new value to tell. The
            // exception is one saved in the host state while such a state is being applied to an
            // initialized controller, since the state may have changed it.
            if (path.mIsPresetLoad && !(d.mFlags & ParamFlags::SavedInPreset) &&
                !((d.mFlags & ParamFlags::SavedInState) && Initialized() && ApplyingState()))
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    if (callback)
        callback();
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            BaseParameter* parameter = ControllerParamRegistry::FindParameter(
                MakeParamId(slot, static_cast<uint32_t>(i), false), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            // The VST parameters have no exception for a state restore here: in a preset load,
            // those not saved in presets are passed over.
            if (path.mIsPresetLoad && !(d.mFlags & ParamFlags::SavedInPreset))
                continue;
            if (path.mSkipsUnchangedOptimized && (d.mFlags & ParamFlags::OptimizeLoad) &&
                !parameter->HasPendingChange())
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    // The optional holds an id only if the parameter was set to 1 above, so the 0 is sent exactly
    // when it is needed, even if the slot had no descriptor.
    if (presetLoading)
    {
        CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 0");
        mPeers.mParams.SetParamValue(ParamChangeSource::Bookkeeping, *presetLoading, ParamValue(0.0f));
    }
}

// May be called from any thread as far as the notification goes: off the message thread it posts a
// message, and the marks set here stay until that message is handled. Without a listener to post
// to, the notification runs on the calling thread.
void ControllerSlotLifecycle::PostSlotNotification(int source)
{
    for (SlotRecord& record : mPeers.mRegistry.Slots())
        record.mNotifyPending = true;
    if (mListener && !mPeers.mCore.IsOnMessageThread())
    {
        mListener->Post(BaseControllerMessageListener::kNotifyMarkedSlots, source, 0, ParamValue(0.0f));
        return;
    }
    NotifyMarkedSlots(0, source, nullptr);
}

// Asks for one slot while the others stay untouched. Slot 1 with instrument 42 gives the ids {0,
// 42, 0}, and only entry 1 can be wanted. The shadow argument says in which record the pending
// flag sits: in the shadow one before the swap, in the live one after it.
void ControllerSlotLifecycle::RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow)
{
    if (slot >= mPeers.mEngines.GetStates().size())
        return;
    std::array<bool, 3> wanted {};
    std::array<int32_t, 3> ids {};
    wanted[slot] = mPeers.mRegistry.GetSlotRecord(slot, shadow).mEngineChangePending;
    ids[slot] = instrumentId;
    mPeers.mEngines.RequestSwaps(wanted, ids);
}

// Passes the ids of all three slots, but a slot is wanted only if its own record has an engine
// change pending, so an unchanged part keeps its engine.
void ControllerSlotLifecycle::RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow)
{
    std::array<bool, 3> wanted {};
    for (uint32_t slot = 0; slot < 3; ++slot)
        wanted[slot] = mPeers.mRegistry.GetSlotRecord(slot, shadow).mEngineChangePending;
    mPeers.mEngines.RequestSwaps(wanted, instrumentIds);
}

void ControllerSlotLifecycle::FadeOutSlot(uint32_t slot)
{
    // Offline the block that asked for the preset waits for its load: no block would run the fade.
    if (mPeers.mOffline.load())
        return;
    mPeers.mEngines.FadeOut(slot);
}

void ControllerSlotLifecycle::SetSlotPlaying(uint32_t slot)
{
    mPeers.mEngines.SetPlaying(slot);
}

void ControllerSlotLifecycle::LockEngineSlots(bool lock, uint32_t slot)
{
    // The multi-core setting is read before slot 0 is released, so it is already in place when the
    // lock goes.
    if (!lock && slot == 0)
        ReadMultiCoreSwitch();
    // The pointer is read once into a local, so the test and the call use the same value.
    if (ControllerEngineHosting* hosting = mHosting)
        hosting->LockSlots(lock, slot);
}

void ControllerSlotLifecycle::ReadMultiCoreSwitch()
{
    // Exactly 0.5 counts as off. If the instrument has no such parameter, the stored setting stays
    // as it was.
    if (const auto id = mPeers.mParams.GetReservedParamId(ReservedIndex::MultiCore, 0))
        mPeers.mMultiCore.store(mPeers.mRegistry.GetHostFloat(*id, mPeers.mCore.UseShadowSet()) > 0.5f);
}

// Writes just what differs, so an engine already in step receives nothing.
void ControllerSlotLifecycle::SyncIgnoredOnLoadValues(uint32_t slot, PlugInHandler& handler)
{
    // Loads leave these parameters alone, but an engine must still start from their current values (a
    // fresh engine's own pitch-bend default, for one, is not the centre the parameter holds).
    ForEachIgnoredOnLoadValue(slot, handler, [&handler](const ParamDescriptor& descriptor, float engineValue) {
        // A parameter the engine cannot report counts as different and is written. The exact
        // comparison works because engineValue has already been converted to the engine's scale:
        // an engine at 0.5 with a wanted 0.5 is left alone, one at 0.0 is set.
        float current = 0.0f;
        if (!handler.GetParameterValue(descriptor.mEngineParamIndex, &current) || current != engineValue)
            handler.SetParameterValue(descriptor, engineValue);
    });
}

// Calls the visitor for each live parameter that loads ignore but the engine still takes, with the
// value as the engine expects it. It does nothing for a slot without instrument or a handler that
// is not initialized. SyncIgnoredOnLoadValues writes the values directly, SendValuesBetweenBlocks
// collects them for a later hold.
void ControllerSlotLifecycle::ForEachIgnoredOnLoadValue(uint32_t slot, const PlugInHandler& handler,
                                                        const EngineValueVisit& visit)
{
    const int32_t instrument = mPeers.mRegistry.Slots()[slot].mInstrumentId;
    InstrumentParamDesc* desc = instrument != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument)
                                    : nullptr;
    if (desc == nullptr || !handler.IsInitialized())
        return;
    const SlotView view = LiveView(slot);
    auto sync = [&](const std::vector<ParamDescriptor>& list, bool internal) {
        // The position in the list is the parameter's index, from which its id is made, so the
        // list must be walked in its own order and without dropping entries.
        for (uint32_t i = 0; i < list.size(); ++i)
        {
            const ParamDescriptor& descriptor = list[i];
            // The all-sounds-off trigger is a command, not a value: the binding pulses it already.
            if ((descriptor.mFlags & ParamFlags::IgnoreOnLoad) == 0 || descriptor.mEngineParamIndex < 0 ||
                descriptor.mTransmission == Transmission::NotTransmitted ||
                descriptor.mTransmission == Transmission::ToPreProcessor || descriptor.mName == kAllSoundsOffParamName)
                continue;
            const BaseParameter* parameter = ControllerParamRegistry::FindParameter(MakeParamId(slot, i, internal),
                                                                                    view);
            if (parameter == nullptr || !parameter->GetValue().IsFloat())
                continue;
            // The packet serves only for the conversion: its value is used and the packet is then
            // discarded. A parameter for which no packet can be made is skipped.
            ParameterPacket packet {};
            if (handler.CreateParameterPacket(descriptor, parameter->GetValue().GetFloat(), packet))
                visit(descriptor, packet.mValue);
        }
    };
    sync(desc->mVstParamDescriptors, false);
    sync(desc->mInternalParamDescriptors, true);
}

bool ControllerSlotLifecycle::SendValuesToEngines(uint32_t slot)
{
    return SendValuesToEngines(LiveView(slot), false);
}

// Every limiter is set again, not just that of the slot that changed, because filling or emptying
// one part changes the situation of the other. Parts {12, 30} give 1 for all limiters, parts {12,
// 0} give 0.
void ControllerSlotLifecycle::UpdatePolyLimiters()
{
    const bool severalParts = mPeers.mRegistry.Slots()[1].mInstrumentId != 0 &&
                              mPeers.mRegistry.Slots()[2].mInstrumentId != 0;
    for (SlotRecord& record : mPeers.mRegistry.Slots())
        if (record.mPolyLimiter)
            record.mPolyLimiter->SetInstrument(record.mInstrumentId, severalParts ? 1 : 0);
}

// Tells whether values can be handed to running engines in one step instead of under a longer
// lock. That needs running online audio on another thread, no state restore, no smooth transition
// and no engine about to be replaced.
bool ControllerSlotLifecycle::CanSendValuesBetweenBlocks(uint32_t slot) const
{
    if (!mHosting || !mPeers.mEngines.HasAudioStarted() || mPeers.mOffline.load() || ApplyingState() ||
        mHosting->PlugIns().GetPresetTransitionKind() != 0 || !mHosting->PlugIns().AudioRunsElsewhere())
        return false;
    // Slot 0 looks at all slots, a part just at itself. Both records are checked because
    // CommitSlotLoad asks before the swap, when a pending change still sits in the shadow record,
    // while after the swap it is in the live one.
    for (uint32_t s = 0; s < kControllerSlotCount; ++s)
        if ((slot == 0 || s == slot) &&
            (mPeers.mRegistry.Slots()[s].mEngineChangePending || mPeers.mRegistry.Slots(true)[s].mEngineChangePending))
            return false;
    return true;
}

void ControllerSlotLifecycle::DropQueuedInputNow()
{
    // Taking the value and resetting it in one go makes the drop happen at most once, however many
    // of the send paths end up here.
    const int32_t pending = std::exchange(mQueueDropPending, 0);
    if (pending != 0 && mHosting)
        mHosting->ProcessData().ClearSlotQueues(0, pending == 2);
}

// Sends the live values, part 0 meaning all slots. For each slot it first tries to prepare
// everything beforehand, so the engine is held just for the hand-over; only an engine that needs a
// new binding is locked for the whole job. The result is false as soon as one slot failed, but the
// others are still served.
bool ControllerSlotLifecycle::SendValuesBetweenBlocks(uint32_t part)
{
    if (!mHosting || part >= kControllerSlotCount)
    {
        // A drop put off by CommitSlotLoad must not be left behind, even when there are no values
        // to send.
        DropQueuedInputNow();
        return true;
    }
    if (mHosting)
        mHosting->ProcessData().SupersedeHostEditFollowUps();
    UpdatePolyLimiters();
    bool ok = true;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        if (part != 0 && slot != part)
            continue;
        const int32_t instrument = mPeers.mRegistry.Slots()[slot].mInstrumentId;
        // A slot without instrument or engine has no values to take, but its processing data still
        // has to be set up for that situation.
        if (instrument == 0 || slot >= mHosting->PlugIns().GetSlotCount())
        {
            if (mHosting)
                mHosting->ProcessData().SetUpSlot(slot);
            continue;
        }
        PlugInSlot& entry = mHosting->PlugIns().GetEngineList()[slot];
        const EngineSlotView view {slot, instrument};
        // True means the values could be prepared for the engine as it is bound now; false leads
        // to the slower way below.
        if (mHosting->PlugIns().PrepareSlotValues(entry, false, view))
        {
            ForEachIgnoredOnLoadValue(slot, *entry.mHandler,
                                      [this, slot](const ParamDescriptor& descriptor, float engineValue) {
                                          // These values join the prepared ones, so the engine
                                          // gets them in the same hold as the rest and never runs
                                          // a block with just one of the two groups.
                                          mHosting->PlugIns().AddPreparedKeptValue(slot, descriptor, engineValue);
                                      });
            // The slot's set-up, and for slot 0 the queues' drop, go in with the values, in the same hold.
            ProcessDataManager::SlotSetUp setUp;
            const int32_t drop = slot == 0 ? std::exchange(mQueueDropPending, 0) : 0;
            if (mHosting && mHosting->ProcessData().PrepareSlotSetUp(slot, setUp))
                mHosting->PlugIns().SetPreparedFollowUp(slot, [this, &setUp, drop] {
                    if (drop != 0)
                        mHosting->ProcessData().DropQueuedInput(0, drop == 2);
                    mHosting->ProcessData().ApplySlotSetUp(setUp);
                });
            // The call stands on the left of &&, so it is made even after an earlier slot has
            // failed.
            ok = mHosting->PlugIns().SendPreparedSlotValues(entry, view) && ok;
            continue;
        }
        // A new binding first: the values go in as before, the slot held meanwhile.
        if (slot == 0)
            DropQueuedInputNow();
        // The lock spans the binding, the kept values and the set-up, so the audio side does not
        // meet an engine with just part of them.
        mHosting->PlugIns().LockSlotForControl(true, slot);
        ok = mHosting->PlugIns().CheckSlotBinding(entry, false, view, ProgressCallback {}) && ok;
        // Tested after the binding, and needed because an entry can be without a handler.
        if (entry.mHandler)
            SyncIgnoredOnLoadValues(slot, *entry.mHandler);
        if (mHosting)
            mHosting->ProcessData().SetUpSlot(slot);
        mHosting->PlugIns().LockSlotForControl(false, slot);
    }
    // Covers the cases where slot 0 did not take the drop with it, for instance when just one part
    // was sent or the main slot holds no instrument. Otherwise nothing is pending any more and the
    // call does nothing.
    DropQueuedInputNow();
    if (part == 0)
        ReadMultiCoreSwitch();
    return ok;
}

// Sends the values directly, without preparing them first. A view of slot 0 serves all slots of
// the same set, live or shadow; a view of a part serves that part alone. Without hosting there is
// nothing to do, and the result is true.
bool ControllerSlotLifecycle::SendValuesToEngines(const SlotView& view, bool presetVariant)
{
    DropQueuedInputNow();
    if (!mHosting)
        return true;
    if (mHosting)
        mHosting->ProcessData().SupersedeHostEditFollowUps();
    UpdatePolyLimiters();

    auto sendSlot = [this, presetVariant](uint32_t slot, const SlotView& slotView) {
        bool ok = true;
        const int32_t instrument = slotView.IsValid() ? slotView.mSlot->mInstrumentId : 0;
        if (instrument != 0 && slot < mHosting->PlugIns().GetSlotCount())
        {
            PlugInSlot& entry = mHosting->PlugIns().GetEngineList()[slot];
            ok = mHosting->PlugIns().CheckSlotBinding(entry, presetVariant, EngineSlotView {slot, instrument},
                                                      ProgressCallback {});
            // Only for live views: the kept values are read from the live slot and could belong to
            // another instrument than the one in a shadow view.
            if (entry.mHandler && !slotView.mShadow)
                SyncIgnoredOnLoadValues(slot, *entry.mHandler);
        }
        if (mHosting)
            mHosting->ProcessData().SetUpSlot(slot);
        return ok;
    };
    // Checked after the queue drop and the limiter update, which are due even if the view leads to
    // no slot.
    if (!view.IsValid())
        return true;
    if (view.mSlotId != 0)
        return sendSlot(view.mSlotId, view);
    bool ok = true;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        SlotView slotView = view;
        // The view passed in stands for slot 0 itself. The parts get views of their own from the
        // same set, in the shadow case without a host parameter table.
        if (slot != 0)
            slotView = view.mShadow ? SlotView {&mPeers.mRegistry.Slots(true)[slot], nullptr,
                                                mPeers.mParams.GetNotifier(), slot, true}
                                    : LiveView(slot);
        ok = sendSlot(slot, slotView) && ok;
    }
    return ok;
}

// Repeats the current values to whoever listens to the slot's parameters, without changing a value
// or a pending mark. Unlike NotifySlotParams it leaves out no parameter because of its flags, and
// it sends everything as a preset load.
void ControllerSlotLifecycle::RefreshSlotListeners(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotRecord& record = mPeers.mRegistry.Slots()[slot];
    InstrumentParamDesc* desc = record.mInstrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
                                          record.mInstrumentId)
                                    : nullptr;
    if (desc == nullptr)
        return;
    auto refresh = [this](ParamId id) {
        const ParameterNotifier::ListenerSet* listeners = mPeers.mParams.GetNotifier()->FindListeners(id, false);
        // Parameters nobody listens to are passed over before their value is looked up and copied.
        if (listeners == nullptr || listeners->empty())
            return;
        const BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, SlotViewOf(id));
        if (parameter == nullptr)
            return;
        // Data parameters are told their bytes, not a number; a copy, as a listener may write the parameter.
        const ParamValue value = parameter->GetValue();
        mPeers.mParams.GetNotifier()->NotifyListeners(id, value, ParamChangeSource::PresetLoad);
    };
    for (uint32_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        refresh(MakeParamId(slot, i, false));
    for (uint32_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        refresh(MakeParamId(slot, i, true));
}

// Brings values read back from the engine into the live parameters, from one of the slot's two
// lists. The caller must have made sure that hosting exists and that the lists are fresh, as
// ApplyEngineOutputValues does.
void ControllerSlotLifecycle::ApplyReadBackItems(uint32_t slot, bool displayList)
{
    const ReadBackLists& lists = mHosting->PlugIns().GetControlReadBackLists(slot);
    for (const ReadBackItem& item : displayList ? lists.mListB : lists.mListA)
    {
        // One number holds both the index and the kind: 7 with kInternalParamBit set is internal
        // parameter 7, without the bit it is VST parameter 7.
        const bool internal = (item.mParamIndex & kInternalParamBit) != 0;
        const ParamId id = MakeParamId(slot, item.mParamIndex & ~kInternalParamBit, internal);
        const BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, LiveView(slot));
        // A value the engine did not give would undo what it published another way, such as an export's data.
        if (parameter == nullptr || !item.mRead)
            continue;
        if (item.mIsFloat)
        {
            const float value = PlugInHandler::ScaleIProcessorValueToParam(mPeers.mRegistry.GetDescriptor(id, false),
                                                                           item.mFloat, item.mValueCount);
            // Equal values are not set again, which spares the listeners an update at each
            // read-back. A parameter that holds something other than a number is overwritten in
            // any case.
            if (!parameter->GetValue().IsFloat() || parameter->GetValue().GetFloat() != value)
                mPeers.mParams.SetParamValue(ParamChangeSource::Engine, id, ParamValue(value));
        }
        else
        {
            // Data is compared as a whole, and the parameter is set only if the content differs.
            ParamValue value(item.mData.data(), item.mDataLength);
            if (!(parameter->GetValue() == value))
                mPeers.mParams.SetParamValue(ParamChangeSource::Engine, id, value);
        }
    }
}

// Does nothing while a preset is loading asynchronously, since the values read back could belong
// to the sound that is being replaced.
void ControllerSlotLifecycle::ApplyEngineOutputValues()
{
    if (!mHosting || (mPresets != nullptr && mPresets->IsAsyncLoading()))
        return;
    // Only fresh values: a stale read-back would undo edits the engine has not seen yet.
    if (!mHosting->PlugIns().SwapReadBackSetsIfDone())
        return;
    // Engine slots and controller slots are counted separately, so the smaller count keeps both
    // lookups within range.
    const uint32_t slots = std::min<uint32_t>(mHosting->PlugIns().GetSlotCount(), kControllerSlotCount);
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        if (mPeers.mRegistry.Slots()[slot].mInstrumentId == 0)
            continue;
        ApplyReadBackItems(slot, false);
        // The display list is applied only while the slot's GUI is shown.
        if (mPeers.mRegistry.Slots()[slot].mGuiVisible)
            ApplyReadBackItems(slot, true);
    }
}

// Gives each stream parameter the key of its feedback buffer, so that whoever reads the parameter
// can find the stream. The slot's stream count must have been set before, as CommitSlotLoad does;
// a number with no buffer behind it is skipped.
void ControllerSlotLifecycle::BindStreams(int32_t instrumentId, uint32_t slot)
{
    InstrumentParamDesc* desc = instrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                                    : nullptr;
    if (desc == nullptr || !mHosting || slot >= kControllerSlotCount)
        return;
    std::set<int32_t> numbers;
    // All numbers are checked before the first parameter is written: two parameters with number 3
    // throw here, and no parameter has been changed yet.
    for (uint32_t index : desc->mStreamParams)
        if (!numbers.insert(desc->GetDescriptor(index).mStreamSize).second)
            throw Velmora::CException("Multiple streams define the same id for their \"stream\" attribute.", __FILE__,
                                      __LINE__);
    const auto* streams = mHosting->ProcessData().GetFeedbackStreams(slot);
    for (uint32_t index : desc->mStreamParams)
    {
        const bool internal = (index & kInternalParamBit) != 0;
        const uint32_t plain = index & ~kInternalParamBit;
        const ParamId id = MakeParamId(slot, plain, internal);
        const size_t count = internal ? desc->mInternalParamDescriptors.size() : desc->mVstParamDescriptors.size();
        // An index beyond its list ends the binding for the whole slot. Parameters handled before
        // it keep the keys they were given.
        if (plain >= count)
        {
            CLOG("parameters", LogLevel::Error, "Can't send engine value to controller: param ", id,
                 " doesn't exist in slot ", slot);
            return;
        }
        const int32_t number = desc->GetDescriptor(index).mStreamSize;
        // The stream number is an index: with four streams, 0 to 3 are bound and 4 is passed over.
        if (streams == nullptr || number < 0 || static_cast<size_t>(number) >= streams->size())
            continue;
        // The value is the buffer's key in the stream registry, never its address.
        const JuceVelmoraLib::StreamRegistry::Key key = mHosting->ProcessData().GetFeedbackStreamKey(
            slot, static_cast<size_t>(number));
        // The parameter receives the bytes of the key as data, so a reader has to copy sizeof(key)
        // bytes back into a key.
        mPeers.mParams.SetParamValue(ParamChangeSource::Engine, id, ParamValue(&key, sizeof key));
    }
}

// Replaces the keys written by BindStreams with kNoStream, so no reader goes on asking for a
// buffer of the old engine. It does not touch the hosting and so works without one.
void ControllerSlotLifecycle::UnbindStreams(int32_t instrumentId, uint32_t slot)
{
    InstrumentParamDesc* desc = instrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                                    : nullptr;
    if (desc == nullptr || slot >= kControllerSlotCount)
        return;
    for (uint32_t index : desc->mStreamParams)
    {
        const uint32_t plain = index & ~kInternalParamBit;
        if (plain >= desc->mInternalParamDescriptors.size())
            continue;
        const JuceVelmoraLib::StreamRegistry::Key none = JuceVelmoraLib::StreamRegistry::kNoStream;
        mPeers.mParams.SetParamValue(ParamChangeSource::Engine, MakeParamId(slot, plain, true),
                                     ParamValue(&none, sizeof none));
    }
}

// Runs the follow-up work of a finished preset load. NotifyMarkedSlots calls it after the
// listeners have been told and catches what it throws.
void ControllerSlotLifecycle::OnSlotPresetLoaded(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const std::vector<int32_t> parts = mPresets != nullptr ? mPresets->GetPartInstrumentIds() : std::vector<int32_t>();
    if (slot == 0)
    {
        if (mMidiConfig != nullptr)
            mMidiConfig->ResetTakeOverStates();
        mPeers.mSteps.OnMainPresetLoaded();
        // Set only for a load into a running controller. Restoring a host state, or loading before
        // initialization has finished, does not count as one.
        if (Initialized() && !ApplyingState())
            mPresetLoadedMark = true;
    }
    if (mPresets == nullptr)
        return;
    // The list of parts starts at slot 1, so slot 2 is parts[1]. With ids {12, 0} a load into slot
    // 2 counts as empty, as does a slot the list does not reach.
    if (slot != 0 && (slot > parts.size() || parts[slot - 1] == 0))
        mPeers.mSteps.OnEmptyPartPresetLoaded(slot);
    // The part shown is one that holds an instrument.
    const unsigned current = mPresets->GetCurrentPartIndex();
    // With ids {12, 0} and part 2 shown, the view moves to part 1; with {0, 30} it moves to part
    // 2. If both parts are filled or both empty, the current choice stays. Index 0 shows no part
    // and is left alone.
    if (current != 0 && parts.size() >= 2)
    {
        unsigned part = current;
        if (parts[0] != 0 && parts[1] == 0)
            part = 1;
        else if (parts[0] == 0 && parts[1] != 0)
            part = 2;
        mPresets->SetCurrentPartIndex(part);
    }
    RequireBrowserOf(mPresets).OnPresetLoadedInSlot(slot);
}

// Makes sure the instrument's parameter description has been read and returns whether that worked,
// together with the file's path. The path is empty if the id is unknown or no file is found, but
// it is filled when the file was found and could not be parsed.
std::pair<bool, std::string> ControllerSlotLifecycle::ParseParamFile(int32_t instrumentId)
{
    const std::string name = ResourceNameOf(instrumentId);
    if (name.empty())
        return {false, {}};
    std::string path;
    if (instrumentId == kProductInstrumentId && !mPeers.mParamFile.empty())
    {
        // The controller's own instrument is described by the controller's own file.
        path = mPeers.mParamFile;
    }
    else
    {
        const std::string file = name + ".xml";
        std::string folder;
        if (!Velmora::Resources::GetInstance()->FindFile(file, folder, true))
            return {false, {}};
        // Adds a slash only where one is missing: "/a/b" and "/a/b/" both lead to "/a/b/x.xml",
        // and an empty folder leaves just the file name.
        path = folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
    }

    // Read already, by this instance or another.
    if (Velmora::MultiThreadLoader::GetLoadStatus(path) == Velmora::MultiThreadLoader::Loaded)
        return {true, path};

    bool parsed = false;
    {
        // The file's own folder is the resources folder while it is being read. The inner block
        // ends that before the method returns.
        const Velmora::ScopedResourcesFolder scope(stlutils::GetParentFolder(path));
        std::unique_ptr<ContentLoader> loader = mPeers.mSteps.CreateContentLoader(instrumentId, 0, {});
        // A missing loader is treated like a failed read: it is logged, and the slot ends up
        // without instrument.
        if (loader != nullptr && loader->Load(path, mPeers.mHostName) == Velmora::MultiThreadLoader::Loaded)
        {
            ClearMidiAssignable(loader->GetInstrumentId());
            parsed = true;
        }
        else
        {
            CLOG("param", LogLevel::Error, "The parameter file '", path, "' has not been parsed correctly");
        }
    }
    return {parsed, path};
}

// Empties the live slot for a load that writes straight into the live set. The preferences are
// stored first, while the record still holds the old instrument and its parameters. For shadow
// loads SwapShadowSlot and ReleaseSlotInstrument do the comparable work.
void ControllerSlotLifecycle::ReleaseSlotObjects(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = mPeers.mRegistry.GetSlotRecord(slot, false);
    SlotRecord& shadow = mPeers.mRegistry.GetSlotRecord(slot, true);
    if (live.mInstrumentId != 0)
        StoreSlotPreferences(slot, std::nullopt);
    if (mPresets != nullptr)
        mPresets->RemovePartFromCurrentPreset(slot);
    mPeers.mGuis.UnloadSlotGui(slot, false);
    // The objects prepared in the shadow slot become the slot's.
    live.mActions.clear();
    live.mPresetParamLocks.clear();
    std::swap(live.mActions, shadow.mActions);
    std::swap(live.mPresetParamLocks, shadow.mPresetParamLocks);
}

// Puts an engine into the prepared list, not into the playing one, so what sounds now is
// unaffected until the engine is activated. Index -1 asks for no engine and serves to empty the
// prepared slot. The result tells whether the instance was placed; a failed binding does not
// change it.
bool ControllerSlotLifecycle::PrepareSlotEngine(uint32_t slot, int32_t processorIndex, int32_t instrumentId)
{
    if (!mHosting || slot >= mHosting->PlugIns().GetPreparedEngineList().size())
        return false;
    PlugInsManager& manager = mHosting->PlugIns();
    PlugInSlot& prepared = manager.GetPreparedEngineList()[slot];
    if (!manager.PutProcessorInstanceInSlot(prepared, processorIndex, PlugInsManager::kProductId))
        return false;
    if (prepared.mHandler)
        manager.CheckSlotBinding(prepared, false, EngineSlotView {slot, instrumentId}, {});
    return true;
}

// Fills a slot record for an instrument. For a part the order is: clear the prepared engine, read
// the parameter file, create the parameters, set the preference path, prepare mappings and
// actions, build the new engine, and apply the preferences last. With shadow set the live slot
// goes on as before until CommitSlotLoad.
void ControllerSlotLifecycle::LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotView view = mPeers.mRegistry.GetTableSlotView(slot, shadow);
    if (!view.IsValid())
        return;
    SlotRecord& record = *view.mSlot;
    // The live instrument, whichever record is being filled. It decides whether engine and
    // mappings change, while the id in the record itself decides whether its parameters must be
    // rebuilt.
    const int32_t previous = mPeers.mRegistry.GetSlotRecord(slot, false).mInstrumentId;
    const bool cacheMode = mHosting && mHosting->PlugIns().IsEngineCacheInUse();
    // With the engine cache in use even the same instrument asks for a change; without it, going
    // from 12 to 12 does not.
    const bool changeRequested = cacheMode || instrumentId != previous;

    if (slot == 0)
    {
        // The preset loader's table needs the slot's parameters whatever the engine does.
        mPeers.mSteps.CreateParameters(view, mPeers.mRegistry.GetReservedIds(shadow), record.mInstrumentId);
        // Without the cache the main engine stays as it is, and a load of slot 0 ends with its
        // parameters.
        if (!cacheMode)
            return;
        if (shadow)
        {
            record.mPreferences.Load();
            ApplySlotPreferences(0);
        }
        const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
        const ProcessorDescriptor* main = descriptors.FindMainProcessor();
        if (main == nullptr)
            CLOG("description", LogLevel::Error, "ProcessorDescriptors: main processor not found.");
        const ProcessorDescriptor& chosen = main != nullptr ? *main : descriptors.GetFallbackDescriptor();
        // A new engine of the slot's instrument takes over from the playing one when the load is made live.
        record.mEngineChangePending = PrepareSlotEngine(0, chosen.mId, record.mInstrumentId) && changeRequested;
        return;
    }

    const std::string name = ResourceNameOf(instrumentId);
    const int32_t processorIndex = ProcessorIndexOf(name);
    const int32_t current = record.mInstrumentId;
    // A part needs a new engine only if its playing entry does not already hold the right
    // processor. Changing between two instruments that run on the same processor therefore keeps
    // the engine.
    const bool engineChange = mHosting && changeRequested && slot < mHosting->PlugIns().GetSlotCount() &&
                              !Holds(mHosting->PlugIns().GetEngineList()[slot], processorIndex);
    // A live slot that already holds the instrument keeps its parameters. A shadow slot is always
    // rebuilt when there is a name, because its record does not share the live slot's parameters.
    const bool reload = !name.empty() && (current != instrumentId || shadow);

    // A slot without instrument keeps none of its objects.
    if (name.empty())
    {
        record.mActions.clear();
        record.mPresetParamLocks.clear();
        record.mLinkedParams.clear();
        record.mSamplesManager.reset();
    }
    if (engineChange)
        PrepareSlotEngine(slot, -1, 0);

    const Velmora::ScopedResourcesFolder folderScope;
    int32_t effective = current;
    if (instrumentId != current || reload)
    {
        JuceVelmoraLib::Performance::ScopedTimer timer(("Reload params " + name).c_str(), mPerformance, LogLevel::Info);
        // A live load drops the old mappings here; for a shadow load SwapShadowSlot does so when
        // the new instrument takes over.
        if (!shadow && mPeers.mParams.GetMappingManager() != nullptr)
            mPeers.mParams.GetMappingManager()->ClearSlot(slot);

        bool parsed = false;
        std::string paramFile;
        if (instrumentId != 0)
            std::tie(parsed, paramFile) = ParseParamFile(instrumentId);
        // A file that could not be read leaves the slot empty rather than half described: from
        // here on the load goes on with id 0.
        effective = parsed ? instrumentId : 0;

        if (!shadow && effective != previous)
        {
            JuceVelmoraLib::PresetDataId* current = mPresets != nullptr ? mPresets->GetCurrentPresetIdentity()
                                                                        : nullptr;
            // A single preset made a two-part multi after the host's state restored it keeps nothing.
            const bool keep = instrumentId != 0 && parsed &&
                              !(current != nullptr && current->IsRestoredFromState() &&
                                (current->mInstrumentId == 1 || current->mInstrumentId == 60) &&
                                current->mRuntimeFlag2 && current->mRuntimeFlag3);
            ReleaseSlotObjects(slot);
            if (current != nullptr)
                current->mKeepFlag = keep;
        }
        mPeers.mSteps.CreateParameters(view, mPeers.mRegistry.GetReservedIds(shadow), effective);
        record.mInstrumentId = effective;

        if (!name.empty())
        {
            // The main instrument is read from the same set as the part, so a multi prepared in
            // the shadow slots does not refer to the live one.
            mPeers.mSteps.FillPartControllerProxies(mPeers.mRegistry.GetSlotRecord(0, shadow).mInstrumentId, effective,
                                                    mPeers.mRegistry.GetReservedIds(shadow), slot, name);
            const std::string programData = platform::ProgramDataFolder();
            const std::string ownFolder = programData + "/" + ProductInfo::kVendor + "/" + name;
            std::error_code error;
            // The instrument's preferences are written under the user's data folder, in a folder of its own,
            // never into the bundle.
            if (!programData.empty())
                std::filesystem::create_directories(std::filesystem::path(ownFolder) / Velmora::GetTmpFolderName(),
                                                    error);
            // Creating the folder reports failure through the error code and does not throw. That
            // code is not looked at; whether the folder exists now decides between it and the
            // place beside the parameter file.
            if (!std::filesystem::is_directory(ownFolder, error))
            {
                // The instrument's writable files sit next to its resources folder.
                const std::string paramFolder = stlutils::GetParentFolder(paramFile);
                const std::string base = stlutils::GetParentFolder(paramFolder);
                if (!base.empty())
                    std::filesystem::create_directories(std::filesystem::path(base) / Velmora::GetTmpFolderName(),
                                                        error);
                record.mPreferences.SetPrefFilePath(paramFolder);
            }
            else
            {
                record.mPreferences.SetPrefFilePath(
                    (std::filesystem::path(ownFolder) / Velmora::GetTmpFolderName()).string());
            }
        }
        // The controller holds no per-slot set beside the record's lists: nothing else to empty.
    }

    // The mappings prepared here become the slot's when the load is made live.
    if (instrumentId != previous && mPeers.mParams.GetMappingManager() != nullptr)
    {
        // Initialized with the effective id, so an instrument whose file could not be read gets
        // the mappings of an empty slot.
        mPeers.mParams.GetMappingManager()->InitializeSlot(slot, effective);
        record.mMappingReload = true;
    }

    if (reload)
        mPeers.mSteps.LoadActions(slot, shadow, name);

    if (engineChange)
    {
        JuceVelmoraLib::Performance::ScopedTimer timer(("Preload engine " + name).c_str(), mPerformance,
                                                       LogLevel::Info);
        // Without a usable instrument an empty engine slot is prepared, and the change is still
        // marked as pending, so that the engine now playing goes away with the commit.
        PrepareSlotEngine(slot, effective != 0 ? processorIndex : -1, effective);
        record.mEngineChangePending = true;
    }

    // The id compared here was taken at the start, so the test still gives the answer it gave
    // above although the record has changed. The preferences come last because they write into the
    // new parameters and are read from the path set above.
    if (instrumentId != current || reload)
    {
        record.mPreferences.Load();
        ApplySlotPreferences(slot);
    }
}

bool ControllerSlotLifecycle::ApplySlotPreferences(uint32_t slot)
{
    SlotPreferenceAccess access(mPeers.mRegistry, mPeers.mCore, mPeers.mSteps, mPeers.mParams, mHosting != nullptr,
                                mPeers.mInputMidiChannel);
    // The qualification is needed: inside this method the member of the same name hides the free
    // function that does the work.
    return WrapperLib::ApplySlotPreferences(access, slot);
}

bool ControllerSlotLifecycle::StoreSlotPreferences(uint32_t slot, std::optional<ParamId> id)
{
    SlotPreferenceAccess access(mPeers.mRegistry, mPeers.mCore, mPeers.mSteps, mPeers.mParams, mHosting != nullptr,
                                mPeers.mInputMidiChannel);
    return WrapperLib::StoreParamsInPreferences(access, slot, id);
}

// Looks in the record the core uses at the moment, so during a shadow load the answer comes from
// the slot being prepared. If the view has no record, the live one is used.
bool ControllerSlotLifecycle::FindSlotValue(const std::string& name, std::string& out, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return false;
    const SlotView view = SlotViewOf(slot * kParamSlotStride);
    const SlotRecord& record = view.mSlot != nullptr ? *view.mSlot : mPeers.mRegistry.Slots()[slot];
    return WrapperLib::FindSlotValue(record.mPreferences, name, out);
}

// With store false the text is kept in the record only. A caller that sets several can pass true
// with the last one, as storing covers the slot and not just this name.
void ControllerSlotLifecycle::SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotView view = SlotViewOf(slot * kParamSlotStride);
    SlotRecord& record = view.mSlot != nullptr ? *view.mSlot : mPeers.mRegistry.Slots()[slot];
    record.mPreferences.mGuiTexts[name] = text;
    if (store)
        StoreSlotPreferences(slot, std::nullopt);
}

// When the name is unknown the result is false and out keeps the value the caller gave it.
bool ControllerSlotLifecycle::FindSlotFloatValue(const std::string& name, float& out, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return false;
    const SlotView view = SlotViewOf(slot * kParamSlotStride);
    const SlotRecord& record = view.mSlot != nullptr ? *view.mSlot : mPeers.mRegistry.Slots()[slot];
    const auto found = record.mPreferences.mGuiValues.find(name);
    if (found == record.mPreferences.mGuiValues.end())
        return false;
    out = found->second;
    return true;
}

// The numbers are kept apart from the texts of SetSlotValue, so the same name can stand in both
// without one replacing the other.
void ControllerSlotLifecycle::SetSlotFloatValue(const std::string& name, float value, bool store, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotView view = SlotViewOf(slot * kParamSlotStride);
    SlotRecord& record = view.mSlot != nullptr ? *view.mSlot : mPeers.mRegistry.Slots()[slot];
    record.mPreferences.mGuiValues[name] = value;
    if (store)
        StoreSlotPreferences(slot, std::nullopt);
}

// Call this for parts only: the ids follow one another from SlotActive1, so slot 1 gets that id
// and slot 2 the next one. The value is an instrument id, of which only zero or not matters: 12
// becomes 1.0 and 0 becomes 0.0.
void ControllerSlotLifecycle::SetSlotActive(uint32_t slot, int32_t value)
{
    const auto first = mPeers.mParams.GetReservedParamId(ReservedIndex::SlotActive1, 0);
    if (!first)
        return;
    CLOG("audio_engine", LogLevel::Notice, "[Controller] set param SlotActive to ", value, " on slot ", slot);
    mPeers.mParams.SetParamValue(ParamChangeSource::Internal, *first + (slot - 1),
                                 ParamValue(value != 0 ? 1.0f : 0.0f));
}
} // namespace WrapperLib
