// Making a prepared shadow slot live, the slot-wide notifications of the controller, the engine-slot calls
// (their work is ControllerEngineSlots's) and the value transfers between parameters and engines.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"

#include "basictools/CException.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

namespace WrapperLib
{
using namespace Steinberg;

// Turns a load prepared in a shadow slot into the live one, tells listeners about its values and
// passes them on to the engines. CommitSlotLoad deals with queued input, exchanges the records
// through SwapShadowSlot and then acts on the flags that came over from the shadow record.
// NotifySlotParameters and PostSlotNotification mark slots, and NotifyMarkedSlots works the marks
// off. SendValuesToEngines and SendValuesBetweenBlocks push values down, while
// ApplyEngineOutputValues and BindStreams bring engine results up. The registry's live and shadow
// records are the shared state; CarryValuesToShadow belongs before the swap, while the old values
// are still live.
void BaseController::CommitSlotLoad(uint32_t slot, bool swap)
{
    if (slot >= kControllerSlotCount)
        return;
    // Values and messages queued for the engine before the load would reach it after the preset's own: they
    // go. Held-back notes stay only while smooth transitions keep the old engine sounding.
    const bool clearMidi = !mParts.Hosting() || mParts.Hosting()->PlugIns().GetSlotCount() == 0 ||
                           mParts.Hosting()->PlugIns().GetPresetTransitionKind() == 0;
    // Decided before the swap, when a wanted engine change may still sit in the shadow record.
    // CanSendValuesBetweenBlocks looks at both sets, so it sees the flag on either side.
    if (slot == 0 && mParts.Hosting())
    {
        // Where the audio side is to take the values, it drops what is queued in the same step.
        if (CanSendValuesBetweenBlocks(0))
        {
            // 2 asks for the MIDI queue to go as well, 1 leaves it. The request waits here until
            // SendValuesBetweenBlocks or DropQueuedInputNow takes it and sets it back to 0.
            mQueueDropPending = clearMidi ? 2 : 1;
            mParts.Hosting()->ProcessData().DrainSlotOutput(0);
        }
        else
            mParts.Hosting()->ProcessData().ClearSlotQueues(0, clearMidi);
    }
    if (swap)
        SwapShadowSlot(slot);
    // Taken after the swap: the records trade contents in place, so this reference now shows the
    // prepared instrument and its flags, not those of the outgoing one.
    SlotRecord& live = mParts.mRegistry.Slots()[slot];
    if (live.mEngineChangePending)
    {
        // Cleared whether or not the engine is activated here. A flag left set would make
        // CanSendValuesBetweenBlocks refuse from then on and would ask for the same swap again in
        // RequestEngineSwap.
        live.mEngineChangePending = false;
        // With audio running the audio side makes the swap at a block boundary.
        if (mParts.Hosting() && !mParts.mEngines.HasAudioStarted())
        {
            mParts.Hosting()->PlugIns().ActivatePreparedEngine(slot);
            if (slot < mParts.Hosting()->PlugIns().GetSlotCount() &&
                mParts.Hosting()->PlugIns().GetEngineList()[slot].mHandler)
            {
                // The stream count has to be set before BindStreams, which looks up its buffers in
                // the slot's feedback streams and passes over stream numbers beyond their count.
                if (PlugInHandler* handler = mParts.Hosting()->PlugIns().GetSlotHandler(slot);
                    handler && mParts.Hosting())
                    mParts.Hosting()->ProcessData().SetFeedbackStreamCount(slot, handler->GetFeedbackBufferCount(),
                                                                           mParts.Hosting()->PlugIns().GetSampleRate());
                // BindStreams throws when two stream parameters share a number. The load goes on
                // without the streams then, so the queues, the slot's activation and the mappings
                // below are still dealt with.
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
    // Slot 0 had its queues handled before the swap; a part's are cleared only now, after its
    // record and engine have changed.
    if (slot > 0)
    {
        if (mParts.Hosting())
            mParts.Hosting()->ProcessData().ClearSlotQueues(slot, clearMidi);
        SetSlotActive(slot, live.mInstrumentId);
    }
    // The flag travels with the record in SwapShadowSlot, so it tells whether the load that has
    // just become live wants its mappings exchanged.
    if (live.mMappingReload)
    {
        live.mMappingReload = false;
        if (mParts.mParams.GetMappingManager() != nullptr)
            mParts.mParams.GetMappingManager()->SwapSlotMappings(slot);
    }
}

// Exchanges the live and shadow contents of one slot. The outgoing instrument is wound up first,
// because preferences, listeners and caches are reached through the live record and would belong
// to the new instrument after the exchange. The pending-notification mark and the poly limiter are
// not exchanged; they stay with the live slot.
void BaseController::SwapShadowSlot(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = mParts.mRegistry.Slots()[slot];
    SlotRecord& shadow = mParts.mRegistry.Slots(true)[slot];
    // Locks, linked parameters and mappings survive when the same instrument is loaded again. With
    // another instrument, or when one side is empty (id 0), they are given up here.
    if (live.mInstrumentId != shadow.mInstrumentId)
    {
        if (mParts.mParams.GetMappingManager() != nullptr)
            mParts.mParams.GetMappingManager()->ClearSlot(slot);
        ReleaseSlotInstrument(slot);
    }
    else if (slot > 0 && live.mSamplesManager && shadow.mSamplesManager)
    {
        // The same instrument again: whoever follows the live samples manager follows the prepared one.
        live.mSamplesManager->HandListenersTo(*shadow.mSamplesManager);
    }
    if (slot > 0)
    {
        // Emptied before the exchange, so the shadow record ends up with nothing in these three
        // and the old samples manager is let go now. HandListenersTo above therefore has to come
        // first.
        live.mActions.clear();
        live.mSamplesManager.reset();
        live.mEngineCache.reset();
    }
    // The listeners registered while the shadow slot was prepared become the live ones; those of the parameters
    // going out stay with them in the shadow set.
    mParts.mParams.GetNotifier()->SwapSlotMaps(slot);
    mParts.mRegistry.GetReservedIds(false).SwapSlot(mParts.mRegistry.GetReservedIds(true), slot);
    // The old parameters are kept in the shadow set and not destroyed, which leaves the listeners
    // that went out with them something to refer to.
    std::swap(live.mInternalParameters, shadow.mInternalParameters);
    std::swap(live.mVstParameters, shadow.mVstParameters);
    if (slot > 0)
    {
        std::swap(live.mActions, shadow.mActions);
        std::swap(live.mSamplesManager, shadow.mSamplesManager);
        std::swap(live.mEngineCache, shadow.mEngineCache);
        // Unlike the actions and caches, the preferences were not emptied beforehand, so the
        // shadow record receives the outgoing ones.
        std::swap(live.mPreferences, shadow.mPreferences);
    }
    std::swap(live.mInstrumentId, shadow.mInstrumentId);
    std::swap(live.mEngineChangePending, shadow.mEngineChangePending);
    std::swap(live.mMappingReload, shadow.mMappingReload);
    // The host parameters belong to slot 0 alone, so they change sides with it. For a part it is
    // the samples manager that has become another object, and the GUI has to be attached to the
    // new one.
    if (slot == 0)
    {
        mParts.mRegistry.HostParameters().Swap(mParts.mRegistry.ShadowParameters());
    }
    else
        AttachSamplesManagersToGui();
}

// Winds up the instrument about to leave a slot. SwapShadowSlot calls it while the live record
// still holds the old instrument id, on which the stored preferences depend.
void BaseController::ReleaseSlotInstrument(uint32_t slot)
{
    SlotRecord& live = mParts.mRegistry.Slots()[slot];
    SlotRecord& shadow = mParts.mRegistry.Slots(true)[slot];
    // An empty slot has no instrument to store preferences for.
    if (live.mInstrumentId != 0)
        StoreSlotPreferences(slot, std::nullopt);
    if (mPresetManager != nullptr)
        mPresetManager->OnSlotChanged(slot);
    if (mGui != nullptr)
        mGui->OnSlotChanged(slot);
    // Cleared first and exchanged afterwards, so the live record gets the locks and links prepared
    // with the new instrument and the shadow record is left with empty ones. As this runs only on
    // a change of instrument, a reload keeps the live ones.
    live.mPresetParamLocks.clear();
    live.mLinkedParams.clear();
    std::swap(live.mPresetParamLocks, shadow.mPresetParamLocks);
    std::swap(live.mLinkedParams, shadow.mLinkedParams);
}

// Looks one parameter up on both sides: first is the live one, second the shadow one, and either
// may be null. Callers have to check both.
std::pair<BaseParameter*, BaseParameter*> BaseController::GetParamPair(uint32_t slot, uint32_t index)
{
    if (slot >= kControllerSlotCount)
        return {nullptr, nullptr};
    // Ids are laid out slot by slot at a fixed stride: index 5 in slot 0 is id 5, in slot 2 it is
    // 5 + 2 * kParamSlotStride. The same id serves both lookups; the view decides which set is
    // searched.
    const ParamId id = index + slot * kParamSlotStride;
    const SlotView liveView {&mParts.mRegistry.Slots()[slot], &mParts.mRegistry.HostParameters(),
                             mParts.mParams.GetNotifier(), slot, false};
    const SlotView shadowView {&mParts.mRegistry.Slots(true)[slot], &mParts.mRegistry.ShadowParameters(),
                               mParts.mParams.GetNotifier(), slot, true};
    return {FindParameter(id, liveView), FindParameter(id, shadowView)};
}

// Copies values that must outlive a load from the live slot into the prepared one. It applies only
// to a reload of the same instrument, as an index names the same parameter in both sets only then.
// After the swap the direction would be wrong: the old values would be on the shadow side.
void BaseController::CarryValuesToShadow(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotRecord& live = mParts.mRegistry.Slots()[slot];
    const SlotRecord& shadow = mParts.mRegistry.Slots(true)[slot];
    if (live.mInstrumentId == 0 || live.mInstrumentId != shadow.mInstrumentId)
        return;
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(live.mInstrumentId);
    if (desc == nullptr)
        return;
    // A prepared value equal to a live one that needs no notification needs none either.
    for (uint32_t index : desc->mOptimizeLoadParams)
    {
        const auto [from, to] = GetParamPair(slot, index);
        // With 0.5 on both sides and nothing pending on the live one, listeners already know 0.5,
        // and NotifySlotParams may pass the parameter over. If the live one is still pending, its
        // listeners have not been told yet, so the shadow's mark stays as it is.
        if (from != nullptr && to != nullptr && !from->HasPendingChange() && to->GetValue() == from->GetValue())
            to->SetPendingChange(false);
    }
    auto carry = [&](const std::set<uint32_t>& indexes) {
        for (uint32_t index : indexes)
        {
            const auto [from, to] = GetParamPair(slot, index);
            if (from == nullptr || to == nullptr)
                continue;
            // Silent and Never keep this from reaching listeners, since the shadow set is not in
            // use yet. The pending mark is copied after the write, so it ends up as the live
            // parameter's whatever SetValue does to it.
            to->SetValue(ParamValue(from->GetValue()), ParamChangeSource::Silent, NotifyMode::Never);
            to->SetPendingChange(from->HasPendingChange());
        }
    };
    // Values kept across a load: the state-only parameters always, the unsaved ones unless a host state
    // is being restored.
    carry(desc->mStateOnlyParams);
    if (!mApplyingPresetData)
        carry(desc->mUnsavedParams);
}

// ---------------------------------------------------------------------------------------------------------
void BaseController::NotifySlotParameters(int slot, int source, const std::function<void()>& callback)
{
    if (slot >= 0 && slot < static_cast<int>(kControllerSlotCount))
        mParts.mRegistry.Slots()[static_cast<size_t>(slot)].mNotifyPending = true;
    if (slot == 0)
    {
        mParts.mRegistry.Slots()[1].mNotifyPending = true;
        mParts.mRegistry.Slots()[2].mNotifyPending = true;
    }
    NotifyMarkedSlots(slot, source, callback);
}

// Notifies the slots that carry a mark, calling the callback after each one. For 0 or -1 it goes
// through the slots in order, and a marked slot without an instrument is passed over with its mark
// left standing. For 1 or 2 it looks at that slot alone. A preset load is then closed for the slot
// asked for.
void BaseController::NotifyMarkedSlots(int slot, int source, const std::function<void()>& callback)
{
    if (slot == 0 || slot == -1)
    {
        for (uint32_t s = 0; s < kControllerSlotCount; ++s)
            if (mParts.mRegistry.Slots()[s].mNotifyPending && mParts.mRegistry.Slots()[s].mInstrumentId != 0)
            {
                // The callback is not passed on, since NotifySlotParams would run it between
                // internal and VST parameters. Here it runs once the slot is finished.
                NotifySlotParams(s, source, nullptr);
                if (callback)
                    callback();
            }
    }
    else if (slot == 1 || slot == 2)
    {
        if (mParts.mRegistry.Slots()[static_cast<size_t>(slot)].mNotifyPending)
        {
            NotifySlotParams(static_cast<uint32_t>(slot), source, nullptr);
            if (callback)
                callback();
        }
    }
    // Done once for the requested slot, even when slot 0 has notified several. It also happens if
    // no slot was marked, but not for -1, which names no slot to close.
    if (EditPathOf(source).mIsPresetLoad && slot >= 0)
    {
        // An exception from the follow-up work is logged here so that EndPresetLoad below is still
        // reached and the preset manager does not stay in its loading state.
        try
        {
            OnSlotPresetLoaded(static_cast<uint32_t>(slot));
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught in OnSlotPresetLoaded :", e.what());
        }
        if (mPresetManager != nullptr)
            mPresetManager->EndPresetLoad(static_cast<uint32_t>(slot));
    }
}

// Tells listeners the current values of one slot: internal parameters, then the callback, then VST
// parameters. Flags in the descriptors decide who is left out. A part's load is bracketed by its
// PresetLoading parameter going to 1 and back to 0, except while preset data is being applied.
void BaseController::NotifySlotParams(uint32_t slot, int source, const std::function<void()>& callback)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& record = mParts.mRegistry.Slots()[slot];
    const EditPath& path = EditPathOf(source);
    std::optional<ParamId> presetLoading;
    if (slot > 0 && !mApplyingPresetData)
    {
        presetLoading = mParts.mParams.GetReservedParamId(ReservedIndex::PresetLoading, static_cast<int>(slot));
        if (presetLoading)
        {
            CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 1");
            mParts.mParams.SetParamValue(ParamChangeSource::Bookkeeping, *presetLoading, ParamValue(1.0f));
        }
    }
    // Cleared before the listeners run, so a mark that one of them sets again is not lost.
    record.mNotifyPending = false;
    InstrumentParamDesc* desc = record.mInstrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
                                          record.mInstrumentId)
                                    : nullptr;
    const SlotView view = GetLiveSlotView(slot);
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mInternalParamDescriptors[i];
            BaseParameter* parameter = FindParameter(MakeParamId(slot, static_cast<uint32_t>(i), true), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            // For internal parameters this shortcut holds for any source. The VST loop below takes
            // it only where the edit path asks for it.
            if ((d.mFlags & ParamFlags::OptimizeLoad) && !parameter->HasPendingChange())
                continue;
            // On a preset load a parameter outside the preset is normally left out, as the load
            // did not bring it. One saved in the state is let through while preset data is applied
            // to an initialized controller, because its value came with that data.
            if (path.mIsPresetLoad && !(d.mFlags & ParamFlags::SavedInPreset) &&
                !((d.mFlags & ParamFlags::SavedInState) && mIsInitialized && mApplyingPresetData))
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    // Runs even when the slot has no descriptor, so a caller can count on it for an empty slot
    // too.
    if (callback)
        callback();
    if (desc != nullptr)
    {
        for (size_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = desc->mVstParamDescriptors[i];
            BaseParameter* parameter = FindParameter(MakeParamId(slot, static_cast<uint32_t>(i), false), view);
            if (parameter == nullptr || (d.mFlags & ParamFlags::IgnoreOnLoad))
                continue;
            // Stricter than the internal loop: there is no exception here for parameters saved
            // only in the state.
            if (path.mIsPresetLoad && !(d.mFlags & ParamFlags::SavedInPreset))
                continue;
            if (path.mSkipsUnchangedOptimized && (d.mFlags & ParamFlags::OptimizeLoad) &&
                !parameter->HasPendingChange())
                continue;
            parameter->NotifyListeners(parameter->GetValue(), source);
        }
    }
    if (presetLoading)
    {
        CLOG("gui", LogLevel::Notice, "[Controller] set param PresetLoading to 0");
        mParts.mParams.SetParamValue(ParamChangeSource::Bookkeeping, *presetLoading, ParamValue(0.0f));
    }
}

// Marks the slots and has them notified on the message thread. Without a message listener, or when
// already on that thread, the notification runs at once in the caller's thread.
void BaseController::PostSlotNotification(int source)
{
    // Marked before posting, so the marks are in place by the time the message is handled. Several
    // posts in a row share them: the first one handled clears the marks of the slots it notifies.
    for (SlotRecord& record : mParts.mRegistry.Slots())
        record.mNotifyPending = true;
    if (mMessageListener && !IsOnMessageThread())
    {
        mMessageListener->Post(BaseControllerMessageListener::kNotifyMarkedSlots, source, 0, ParamValue(0.0f));
        return;
    }
    NotifyMarkedSlots(0, source, nullptr);
}
} // namespace WrapperLib

// ---------------------------------------------------------------------------------------------------------
namespace WrapperLib
{
void BaseController::ApplySlotTransitions()
{
    mParts.mEngines.ApplyTransitions();
}

void BaseController::RequestFades()
{
    mParts.mEngines.RequestFades();
}

void BaseController::AdvanceFades(uint32_t numSamples)
{
    mParts.mEngines.AdvanceFades(numSamples);
}

// Asks for the swap of a single slot. With slot 1 and instrument 42 the request is ids {0, 42, 0},
// and wanted is true at index 1 if that slot has a pending engine change, false elsewhere. The
// shadow argument says which record holds the flag, which depends on whether SwapShadowSlot has
// already run.
void BaseController::RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow)
{
    if (slot >= mParts.mEngines.GetStates().size())
        return;
    std::array<bool, 3> wanted {};
    std::array<int32_t, 3> ids {};
    wanted[slot] = GetSlotRecord(slot, shadow).mEngineChangePending;
    ids[slot] = instrumentId;
    mParts.mEngines.RequestSwaps(wanted, ids);
}

// Puts the three slots into one request instead of three, with each slot's own pending flag
// deciding whether it takes part.
void BaseController::RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow)
{
    std::array<bool, 3> wanted {};
    for (uint32_t slot = 0; slot < 3; ++slot)
        wanted[slot] = GetSlotRecord(slot, shadow).mEngineChangePending;
    mParts.mEngines.RequestSwaps(wanted, instrumentIds);
}

void BaseController::CompleteEngineSwaps()
{
    mParts.mEngines.CompleteSwaps();
}

void BaseController::FadeOutSlot(uint32_t slot)
{
    // Offline the block that asked for the preset waits for its load: no block would run the fade.
    if (mOfflineProcessing.load())
        return;
    mParts.mEngines.FadeOut(slot);
}

void BaseController::SetSlotPlaying(uint32_t slot)
{
    mParts.mEngines.SetPlaying(slot);
}

void BaseController::LockEngineSlots(bool lock, uint32_t slot)
{
    // The switch is read before the slots are released, so the stored value is up to date when
    // processing can go on.
    if (!lock && slot == 0)
        ReadMultiCoreSwitch();
    if (ControllerEngineHosting* hosting = mParts.Hosting())
        hosting->LockSlots(lock, slot);
}

// Copies the multi-core parameter into a member that can be read without a parameter lookup. Above
// 0.5 means on, and 0.5 itself is off. Without such a parameter the last value stays.
void BaseController::ReadMultiCoreSwitch()
{
    if (const auto id = mParts.mParams.GetReservedParamId(ReservedIndex::MultiCore, 0))
        mMultiCore.store(GetParamFloatValue(*id) > 0.5f);
}

// ---------------------------------------------------------------------------------------------------------
void BaseController::SyncIgnoredOnLoadValues(uint32_t slot, PlugInHandler& handler)
{
    // Loads leave these parameters alone, but an engine must still start from their current values (a
    // fresh engine's own pitch-bend default, for one, is not the centre the parameter holds).
    ForEachIgnoredOnLoadValue(slot, handler, [&handler](const ParamDescriptor& descriptor, float engineValue) {
        float current = 0.0f;
        // Written only where the engine differs or cannot tell its value, so an engine that
        // already agrees receives no parameter change.
        if (!handler.GetParameterValue(descriptor.mEngineParamIndex, &current) || current != engineValue)
            handler.SetParameterValue(descriptor, engineValue);
    });
}

// Finds the parameters of the live slot that loads leave alone and hands each one's value, already
// converted for the engine, to the visitor. SyncIgnoredOnLoadValues writes them straight into the
// handler, while SendValuesBetweenBlocks adds them to a prepared set. The record read is the live
// one, so it must not be used for a shadow slot.
void BaseController::ForEachIgnoredOnLoadValue(uint32_t slot, const PlugInHandler& handler,
                                               const EngineValueVisit& visit)
{
    const int32_t instrument = mParts.mRegistry.Slots()[slot].mInstrumentId;
    InstrumentParamDesc* desc = instrument != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument)
                                    : nullptr;
    if (desc == nullptr || !handler.IsInitialized())
        return;
    const SlotView view = GetLiveSlotView(slot);
    auto sync = [&](const std::vector<ParamDescriptor>& list, bool internal) {
        // The position in the descriptor list is the parameter's index, so the loop counts and
        // does not iterate over the elements alone.
        for (uint32_t i = 0; i < list.size(); ++i)
        {
            const ParamDescriptor& descriptor = list[i];
            // The all-sounds-off trigger is a command, not a value: the binding pulses it already.
            if ((descriptor.mFlags & ParamFlags::IgnoreOnLoad) == 0 || descriptor.mEngineParamIndex < 0 ||
                descriptor.mTransmission == Transmission::NotTransmitted ||
                descriptor.mTransmission == Transmission::ToPreProcessor || descriptor.mName == kAllSoundsOffParamName)
                continue;
            const BaseParameter* parameter = FindParameter(MakeParamId(slot, i, internal), view);
            if (parameter == nullptr || !parameter->GetValue().IsFloat())
                continue;
            ParameterPacket packet {};
            // The visitor gets the packet's value, not the parameter's: the two can be on
            // different scales. A parameter for which no packet can be made is passed over.
            if (handler.CreateParameterPacket(descriptor, parameter->GetValue().GetFloat(), packet))
                visit(descriptor, packet.mValue);
        }
    };
    sync(desc->mVstParamDescriptors, false);
    sync(desc->mInternalParamDescriptors, true);
}

// ---------------------------------------------------------------------------------------------------------
bool BaseController::SendValuesToEngines(uint32_t slot)
{
    return SendValuesToEngines(GetLiveSlotView(slot), false);
}

// Tells each limiter its instrument and whether both parts are in use. Parts {7, 0} give 0, parts
// {7, 9} give 1. It reads the live records, so it has to follow the swap to see a new instrument.
void BaseController::UpdatePolyLimiters()
{
    const bool severalParts = mParts.mRegistry.Slots()[1].mInstrumentId != 0 &&
                              mParts.mRegistry.Slots()[2].mInstrumentId != 0;
    for (SlotRecord& record : mParts.mRegistry.Slots())
        if (record.mPolyLimiter)
            record.mPolyLimiter->SetInstrument(record.mInstrumentId, severalParts ? 1 : 0);
}

// True when values can be handed to an audio side that is running on its own: audio has started,
// nothing is offline, no preset data is being applied, there is no transition and no engine change
// is waiting.
bool BaseController::CanSendValuesBetweenBlocks(uint32_t slot) const
{
    if (!mParts.Hosting() || !mParts.mEngines.HasAudioStarted() || mOfflineProcessing.load() || mApplyingPresetData ||
        mParts.Hosting()->PlugIns().GetPresetTransitionKind() != 0 || !mParts.Hosting()->PlugIns().AudioRunsElsewhere())
        return false;
    // Slot 0 covers the parts, so a pending change anywhere rules it out. With a change pending in
    // slot 1 only, slot 2 is still allowed while slots 0 and 1 are not.
    for (uint32_t s = 0; s < kControllerSlotCount; ++s)
        if ((slot == 0 || s == slot) &&
            (mParts.mRegistry.Slots()[s].mEngineChangePending || mParts.mRegistry.Slots(true)[s].mEngineChangePending))
            return false;
    return true;
}

void BaseController::DropQueuedInputNow()
{
    // Taking the request and resetting it in one step makes a second call harmless: it finds 0 and
    // does nothing.
    const int32_t pending = std::exchange(mQueueDropPending, 0);
    if (pending != 0 && mParts.Hosting())
        mParts.Hosting()->ProcessData().ClearSlotQueues(0, pending == 2);
}

// Sends the values of one part, or of the three slots for part 0, while audio is running. A slot
// whose values can be prepared gets them as a finished set together with its set-up; otherwise the
// binding is checked under the slot's lock. The result is false if any slot failed.
bool BaseController::SendValuesBetweenBlocks(uint32_t part)
{
    if (!mParts.Hosting() || part >= kControllerSlotCount)
    {
        DropQueuedInputNow();
        return true;
    }
    if (mParts.Hosting())
        mParts.Hosting()->ProcessData().SupersedeHostEditFollowUps();
    UpdatePolyLimiters();
    bool ok = true;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        if (part != 0 && slot != part)
            continue;
        const int32_t instrument = mParts.mRegistry.Slots()[slot].mInstrumentId;
        // An empty slot has no engine to receive values, but its set-up is still brought up to
        // date.
        if (instrument == 0 || slot >= mParts.Hosting()->PlugIns().GetSlotCount())
        {
            if (mParts.Hosting())
                mParts.Hosting()->ProcessData().SetUpSlot(slot);
            continue;
        }
        PlugInSlot& entry = mParts.Hosting()->PlugIns().GetEngineList()[slot];
        const EngineSlotView view {slot, instrument};
        if (mParts.Hosting()->PlugIns().PrepareSlotValues(entry, false, view))
        {
            ForEachIgnoredOnLoadValue(
                slot, *entry.mHandler, [this, slot](const ParamDescriptor& descriptor, float engineValue) {
                    mParts.Hosting()->PlugIns().AddPreparedKeptValue(slot, descriptor, engineValue);
                });
            // The slot's set-up, and for slot 0 the queues' drop, go in with the values, in the same hold.
            ProcessDataManager::SlotSetUp setUp;
            // Slot 0 takes the request out here, so the DropQueuedInputNow at the end does not
            // clear the queues a second time and lose input that arrived after the new values.
            const int32_t drop = slot == 0 ? std::exchange(mQueueDropPending, 0) : 0;
            // The follow-up holds setUp by reference, so it has to run before this scope ends. The
            // drop comes first in it, so old input is gone before the new set-up applies.
            if (mParts.Hosting() && mParts.Hosting()->ProcessData().PrepareSlotSetUp(slot, setUp))
                mParts.Hosting()->PlugIns().SetPreparedFollowUp(slot, [this, &setUp, drop] {
                    if (drop != 0)
                        mParts.Hosting()->ProcessData().DropQueuedInput(0, drop == 2);
                    mParts.Hosting()->ProcessData().ApplySlotSetUp(setUp);
                });
            // The call stands before ok in the expression: written the other way round, one failed
            // slot would keep the following ones from being sent.
            ok = mParts.Hosting()->PlugIns().SendPreparedSlotValues(entry, view) && ok;
            continue;
        }
        // A new binding first: the values go in as before, the slot held meanwhile.
        if (slot == 0)
            DropQueuedInputNow();
        // The lock spans binding, kept values and set-up, so the audio side does not meet a slot
        // that has only part of them.
        mParts.Hosting()->PlugIns().LockSlotForControl(true, slot);
        ok = mParts.Hosting()->PlugIns().CheckSlotBinding(entry, false, view, ProgressCallback {}) && ok;
        if (entry.mHandler)
            SyncIgnoredOnLoadValues(slot, *entry.mHandler);
        if (mParts.Hosting())
            mParts.Hosting()->ProcessData().SetUpSlot(slot);
        mParts.Hosting()->PlugIns().LockSlotForControl(false, slot);
    }
    // Catches a request that the loop did not take, as when slot 0 holds no instrument.
    DropQueuedInputNow();
    if (part == 0)
        ReadMultiCoreSwitch();
    return ok;
}

// Sends the values of a live or shadow view through the binding check. A view of slot 0 covers the
// parts as well, any other view its own slot. Queued input is dropped first, so it cannot arrive
// after the values and overwrite them.
bool BaseController::SendValuesToEngines(const SlotView& view, bool presetVariant)
{
    DropQueuedInputNow();
    if (!mParts.Hosting())
        return true;
    if (mParts.Hosting())
        mParts.Hosting()->ProcessData().SupersedeHostEditFollowUps();
    UpdatePolyLimiters();

    auto sendSlot = [this, presetVariant](uint32_t slot, const SlotView& slotView) {
        bool ok = true;
        const int32_t instrument = slotView.IsValid() ? slotView.mSlot->mInstrumentId : 0;
        if (instrument != 0 && slot < mParts.Hosting()->PlugIns().GetSlotCount())
        {
            PlugInSlot& entry = mParts.Hosting()->PlugIns().GetEngineList()[slot];
            ok = mParts.Hosting()->PlugIns().CheckSlotBinding(entry, presetVariant, EngineSlotView {slot, instrument},
                                                              ProgressCallback {});
            // Left out for a shadow view: SyncIgnoredOnLoadValues reads the live record, whose
            // instrument and values may be different ones.
            if (entry.mHandler && !slotView.mShadow)
                SyncIgnoredOnLoadValues(slot, *entry.mHandler);
        }
        if (mParts.Hosting())
            mParts.Hosting()->ProcessData().SetUpSlot(slot);
        return ok;
    };
    // Reached after the drop and the limiter update, so these happen even when the view has no
    // slot to send.
    if (!view.IsValid())
        return true;
    if (view.mSlotId != 0)
        return sendSlot(view.mSlotId, view);
    bool ok = true;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        SlotView slotView = view;
        // The given view describes slot 0, so the parts need views of their own from the same set.
        // A shadow part gets no host parameters, which belong to slot 0.
        if (slot != 0)
            slotView = view.mShadow ? SlotView {&mParts.mRegistry.Slots(true)[slot], nullptr,
                                                mParts.mParams.GetNotifier(), slot, true}
                                    : GetLiveSlotView(slot);
        ok = sendSlot(slot, slotView) && ok;
    }
    return ok;
}

// Repeats the current values of a live slot to whoever is registered for them. Unlike
// NotifySlotParams it looks at no load flags or pending marks and changes no marks, so parameters
// that a load would leave out are told too.
void BaseController::RefreshSlotListeners(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const SlotRecord& record = mParts.mRegistry.Slots()[slot];
    InstrumentParamDesc* desc = record.mInstrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
                                          record.mInstrumentId)
                                    : nullptr;
    if (desc == nullptr)
        return;
    auto refresh = [this](ParamId id) {
        // Parameters without a listener drop out before the parameter lookup. The false selects
        // the live listeners, not those of the shadow slot.
        const ParameterNotifier::ListenerSet* listeners = mParts.mParams.GetNotifier()->FindListeners(id, false);
        if (listeners == nullptr || listeners->empty())
            return;
        const BaseParameter* parameter = FindParameter(id, GetSlotView(id));
        if (parameter == nullptr)
            return;
        // Data parameters are told their bytes, not a number; a copy, as a listener may write the parameter.
        const ParamValue value = parameter->GetValue();
        mParts.mParams.GetNotifier()->NotifyListeners(id, value, ParamChangeSource::PresetLoad);
    };
    for (uint32_t i = 0; i < desc->mVstParamDescriptors.size(); ++i)
        refresh(MakeParamId(slot, i, false));
    for (uint32_t i = 0; i < desc->mInternalParamDescriptors.size(); ++i)
        refresh(MakeParamId(slot, i, true));
}

// Writes the values read back from an engine into the parameters. The caller must have checked
// that hosting exists, as ApplyEngineOutputValues does. List B is the one for display and is used
// only while the slot's GUI is visible.
void BaseController::ApplyReadBackItems(uint32_t slot, bool displayList)
{
    const ReadBackLists& lists = mParts.Hosting()->PlugIns().GetControlReadBackLists(slot);
    for (const ReadBackItem& item : displayList ? lists.mListB : lists.mListA)
    {
        // The index carries its kind in one bit: kInternalParamBit | 7 is internal parameter 7, a
        // plain 7 is VST parameter 7. The bit has to be taken off before the id is made.
        const bool internal = (item.mParamIndex & kInternalParamBit) != 0;
        const ParamId id = MakeParamId(slot, item.mParamIndex & ~kInternalParamBit, internal);
        const BaseParameter* parameter = FindParameter(id, GetLiveSlotView(slot));
        // A value the engine did not give would undo what it published another way, such as an export's data.
        if (parameter == nullptr || !item.mRead)
            continue;
        if (item.mIsFloat)
        {
            const float value = PlugInHandler::ScaleIProcessorValueToParam(LiveDescriptor(id), item.mFloat,
                                                                           item.mValueCount);
            // Compared after scaling, so both sides are on the parameter's scale. An unchanged
            // value is not written, which keeps a steady engine output from causing a parameter
            // change on each pass.
            if (!parameter->GetValue().IsFloat() || parameter->GetValue().GetFloat() != value)
                mParts.mParams.SetParamValue(ParamChangeSource::Engine, id, ParamValue(value));
        }
        else
        {
            ParamValue value(item.mData.data(), item.mDataLength);
            if (!(parameter->GetValue() == value))
                mParts.mParams.SetParamValue(ParamChangeSource::Engine, id, value);
        }
    }
}

void BaseController::ApplyEngineOutputValues()
{
    // While a preset loads asynchronously the engine may still report the old sound, and writing
    // that back would spoil the values being loaded.
    if (!mParts.Hosting() || (mPresetManager != nullptr && mPresetManager->IsAsyncLoading()))
        return;
    // Only fresh values: a stale read-back would undo edits the engine has not seen yet.
    if (!mParts.Hosting()->PlugIns().SwapReadBackSetsIfDone())
        return;
    // Held to the smaller of the two counts, as the index is used both for the engines' slots and
    // for the registry's records.
    const uint32_t slots = std::min<uint32_t>(mParts.Hosting()->PlugIns().GetSlotCount(), kControllerSlotCount);
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        if (mParts.mRegistry.Slots()[slot].mInstrumentId == 0)
            continue;
        ApplyReadBackItems(slot, false);
        if (IsSlotGuiVisible(slot))
            ApplyReadBackItems(slot, true);
    }
}

// ---------------------------------------------------------------------------------------------------------
void BaseController::BindStreams(int32_t instrumentId, uint32_t slot)
{
    InstrumentParamDesc* desc = instrumentId != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId)
                                    : nullptr;
    if (desc == nullptr || !mParts.Hosting() || slot >= kControllerSlotCount)
        return;
    std::set<int32_t> numbers;
    // Numbers are checked in a pass of their own before anything is written, so a duplicate leaves
    // the parameters as they were. With numbers 0, 1, 1 the third insert reports false and the
    // exception is thrown.
    for (uint32_t index : desc->mStreamParams)
        if (!numbers.insert(desc->GetDescriptor(index).mStreamSize).second)
            throw Velmora::CException("Multiple streams define the same id for their \"stream\" attribute.", __FILE__,
                                      __LINE__);
    const auto* streams = mParts.Hosting()->ProcessData().GetFeedbackStreams(slot);
    for (uint32_t index : desc->mStreamParams)
    {
        const bool internal = (index & kInternalParamBit) != 0;
        const uint32_t plain = index & ~kInternalParamBit;
        const ParamId id = MakeParamId(slot, plain, internal);
        const size_t count = internal ? desc->mInternalParamDescriptors.size() : desc->mVstParamDescriptors.size();
        if (plain >= count)
        {
            CLOG("parameters", LogLevel::Error, "Can't send engine value to controller: param ", id,
                 " doesn't exist in slot ", slot);
            return;
        }
        const int32_t number = desc->GetDescriptor(index).mStreamSize;
        if (streams == nullptr || number < 0 || static_cast<size_t>(number) >= streams->size())
            continue;
        // The value is the buffer's key in the stream registry, never its address.
        const JuceVelmoraLib::StreamRegistry::Key key = mParts.Hosting()->ProcessData().GetFeedbackStreamKey(
            slot, static_cast<size_t>(number));
        // The key is stored as its raw bytes, so a reader has to take back exactly sizeof key
        // bytes as the same key type.
        mParts.mParams.SetParamValue(ParamChangeSource::Engine, id, ParamValue(&key, sizeof key));
    }
}

// Works from the descriptor alone, so unlike BindStreams it does not depend on hosting still being
// there.
void BaseController::UnbindStreams(int32_t instrumentId, uint32_t slot)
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
        // The absent stream is written in the same form as a real key, so a reader handles one
        // format and compares it with kNoStream.
        const JuceVelmoraLib::StreamRegistry::Key none = JuceVelmoraLib::StreamRegistry::kNoStream;
        mParts.mParams.SetParamValue(ParamChangeSource::Engine, MakeParamId(slot, plain, true),
                                     ParamValue(&none, sizeof none));
    }
}

void BaseController::ReloadSlotMappings(uint32_t slot, bool defaults, bool macros, bool hardwareDefaults,
                                        std::optional<int32_t> macro)
{
    if (IParamMappingMgr* mapping = GetParamMappingMgr())
        mapping->LoadCurrentSlot(ParamChangeSource::Internal, defaults, macros, hardwareDefaults,
                                 static_cast<int32_t>(slot), macro);
}

// False also when there is no mapping manager, so a caller cannot tell that case from a macro that
// could not be generated.
bool BaseController::GenerateMacro(uint32_t slot, std::optional<int32_t> macro)
{
    IParamMappingMgr* mapping = GetParamMappingMgr();
    return mapping != nullptr && mapping->GenerateMacro(static_cast<int32_t>(slot), macro);
}

bool BaseController::HasAssignedMacro() const
{
    return mParts.mParams.GetMappingManager() != nullptr && mParts.mParams.GetMappingManager()->HasAssignedMacro();
}

bool BaseController::HasMacroWithNegativeTarget() const
{
    // What is asked is whether a macro is mapped to an internal parameter; no macro amount or
    // direction is looked at.
    return mParts.mParams.GetMappingManager() != nullptr &&
           mParts.mParams.GetMappingManager()->HasMacroMappedToInternalParam();
}

// Does the follow-up work once a slot's listeners know the new preset. NotifyMarkedSlots calls it
// inside a try block and ends the preset load afterwards, so the manager still counts the load as
// running here.
void BaseController::OnSlotPresetLoaded(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    const std::vector<int32_t> parts = mPresetManager != nullptr ? mPresetManager->GetPartInstrumentIds()
                                                                 : std::vector<int32_t>();
    if (slot == 0)
    {
        if (mMidiConfig != nullptr)
            mMidiConfig->ResetTakeOverStates();
        OnMainPresetLoaded();
        // A load during start-up or while a state is being restored does not set the mark; one
        // made later does.
        if (IsInitialized() && !IsRestoringState())
            mPresetLoadedMark = true;
    }
    else if (slot - 1 >= parts.size() || parts[slot - 1] == 0)
        OnPartPresetLoaded(slot);
    if (mPresetManager == nullptr)
        return;
    // The part shown is one that holds an instrument.
    const unsigned current = mPresetManager->GetCurrentPartIndex();
    // With {7, 0} and part 2 shown, the view moves to part 1; with {0, 7} it moves to part 2. If
    // both or neither hold an instrument the choice stays, and 0, where no part is shown, is left
    // alone.
    if (current != 0 && parts.size() >= 2)
    {
        unsigned part = current;
        if (parts[0] != 0 && parts[1] == 0)
            part = 1;
        else if (parts[0] == 0 && parts[1] != 0)
            part = 2;
        mPresetManager->SetCurrentPartIndex(part);
    }
    RequireBrowserController().OnPresetLoadedInSlot(slot);
}
} // namespace WrapperLib
