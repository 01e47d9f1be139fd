// The controller's parameter face: the host's parameter values, the parameter manager operations and the
// parameter edits (the parameter sets and their lookups are ControllerParamRegistry's).
#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
thread_local bool tPresetLoaderThread = false;

// The value a host reads; -1 for a missing parameter and for an unset one.
float HostFloat(const BaseParameter* parameter)
{
    const float value = parameter == nullptr ? std::numeric_limits<float>::quiet_NaN() : parameter->GetFloatForHost();
    return std::isnan(value) ? -1.0f : value;
}

// The descriptor a name gives in an instrument ("_Slot<n>_<base>" gives the base name's), null when it gives none;
// a float default goes to outDefault.
const ParamDescriptor* NamedDescriptor(const std::string& name, int32_t instrumentId, float* outDefault)
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const std::optional<ParamId> id = array->ResolveParamName(instrumentId, name);
    const InstrumentParamDesc* instrument = array->FindInstrumentParamDesc(instrumentId);
    if (!id || instrument == nullptr)
        return nullptr;
    const ParamDescriptor& descriptor = instrument->GetDescriptor(RemoveParamSlot(*id));
    if (outDefault != nullptr && descriptor.mDefaultValue.IsFloat())
        *outDefault = descriptor.mDefaultValue.GetFloat();
    return &descriptor;
}

bool NamedFlag(const std::string& name, int32_t instrumentId, float* outDefault, uint32_t flag)
{
    const ParamDescriptor* descriptor = NamedDescriptor(name, instrumentId, outDefault);
    return descriptor != nullptr && (descriptor->mFlags & flag) != 0;
}
} // namespace

bool IsPresetLoaderThread()
{
    return tPresetLoaderThread;
}

void SetPresetLoaderThread(bool isLoader)
{
    tPresetLoaderThread = isLoader;
}

// ---------------------------------------------------------------------------------------------------------
// Registry
bool BaseController::UseShadowSet() const
{
    return mPresetManager != nullptr && tPresetLoaderThread && mPresetManager->GetLoaderMode() == 1;
}

int BaseController::GetShadowLoadMode() const
{
    if (mPresetManager == nullptr || !tPresetLoaderThread)
        return 0;
    return mPresetManager->GetLoaderMode();
}

SlotView BaseController::GetSlotView(ParamId id)
{
    return mParts.mRegistry.GetSlotView(id, UseShadowSet());
}

SlotView BaseController::GetSlotView(ParamId id) const
{
    return const_cast<BaseController*>(this)->GetSlotView(id);
}

SlotView BaseController::GetLiveSlotView(uint32_t slot)
{
    return mParts.mRegistry.GetTableSlotView(slot, false);
}

SlotView BaseController::GetTableSlotView(uint32_t slot, bool shadow)
{
    return mParts.mRegistry.GetTableSlotView(slot, shadow);
}

VstParam* BaseController::FindVstParam(ParamId id, const SlotView& view) const
{
    return ControllerParamRegistry::FindVstParam(id, view);
}

BaseParameter* BaseController::FindParameter(ParamId id, const SlotView& view) const
{
    return ControllerParamRegistry::FindParameter(id, view);
}

ParamInterface* BaseController::FindParamInterface(ParamId id, const SlotView& view) const
{
    return ControllerParamRegistry::FindParamInterface(id, view);
}

InternalParam* BaseController::FindInternalParam(ParamId id)
{
    if (!IsInternalParam(id))
        return nullptr;
    return static_cast<InternalParam*>(FindParameter(id, GetSlotView(id)));
}

float BaseController::GetParamFloatValue(ParamId id) const
{
    // Safe on any thread: the host asks from its own.
    return mParts.mRegistry.GetHostFloat(id, UseShadowSet());
}

float BaseController::GetParamFloatValue(ParamId id, bool& outPending) const
{
    if (id == kNoParamId)
        return -1.0f;
    const BaseParameter* parameter = FindParameter(id, GetSlotView(id));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return -1.0f;
    outPending = parameter->HasPendingChange();
    return parameter->GetValue().GetFloat();
}

size_t BaseController::GetParamData(ParamId id, const uint8_t*& outBytes, bool& outPending) const
{
    outBytes = nullptr;
    outPending = false;
    if (id == kNoParamId)
        return 0;
    const BaseParameter* parameter = FindParameter(id, GetSlotView(id));
    if (parameter == nullptr)
        return 0;
    outPending = parameter->HasPendingChange();
    uint64_t length = 0;
    parameter->GetValue().GetData(outBytes, length);
    if (parameter->GetValue().IsFloat())
        return 4;
    if (length == 0)
        outBytes = nullptr;
    return static_cast<size_t>(length);
}

std::optional<std::pair<const uint8_t*, size_t>> BaseController::GetParamDataView(ParamId id) const
{
    return mParts.mRegistry.GetDataView(id, UseShadowSet());
}

int32_t BaseController::GetSlotInstrumentId(uint32_t slot) const
{
    return mParts.mRegistry.GetSlotInstrumentId(slot, UseShadowSet());
}

bool BaseController::SlotHasInstrument(uint32_t slot) const
{
    return GetSlotInstrumentId(slot) != 0;
}

bool BaseController::GetVstParamDisplayInfo(ParamId id, bool& outDiscrete, size_t& outItemCount,
                                            std::string& outName) const
{
    const VstParam* parameter = id == kNoParamId ? nullptr : FindVstParam(id, GetSlotView(id));
    if (parameter == nullptr)
        return false;
    outDiscrete = parameter->IsList();
    outItemCount = parameter->GetItemCount();
    outName = parameter->GetName();
    return true;
}

bool BaseController::HasNamedParam(const std::string& name, int32_t instrumentId) const
{
    return NamedDescriptor(name, instrumentId, nullptr) != nullptr;
}

bool BaseController::IsNamedParamOptimizeSave(const std::string& name, float& outDefault, int32_t instrumentId) const
{
    return NamedFlag(name, instrumentId, &outDefault, ParamFlags::OptimizeSave);
}

bool BaseController::IsNamedParamSavedInState(const std::string& name, float& outDefault, int32_t instrumentId) const
{
    return NamedFlag(name, instrumentId, &outDefault, ParamFlags::SavedInState);
}

bool BaseController::IsNamedParamSavedInPreset(const std::string& name, float& outDefault, int32_t instrumentId) const
{
    const ParamDescriptor* descriptor = NamedDescriptor(name, instrumentId, &outDefault);
    return descriptor != nullptr && (descriptor->mFlags & ParamFlags::SavedInPresetIfUserChangeMacro) == 0 &&
           (descriptor->mFlags & ParamFlags::SavedInPreset) != 0;
}

bool BaseController::IsNamedParamResetOnLoad(const std::string& name, int32_t instrumentId) const
{
    return NamedFlag(name, instrumentId, nullptr, ParamFlags::ResetOnLoad);
}

bool BaseController::IsSlotGuiVisible(uint32_t slot) const
{
    return slot < kControllerSlotCount && mParts.mRegistry.Slots()[slot].mGuiVisible;
}

bool BaseController::CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId)
{
    const bool created = mParts.mRegistry.CreateParameters(view, reserved, instrumentId);
    // A console rebuilds the slot's parameter names at its next completion.
    if (created)
        mParts.mPeripherals.MarkParamNamesStale(view.mSlotId);
    if (created && view.mSlotId == 0 && !view.mShadow)
    {
        // Room for one waiting host edit per parameter of slot 0.
        const auto count = static_cast<size_t>(view.mVstParameters->Count());
        if (mHostEdits.Capacity() != count)
        {
            mHostEdits.Reset(count);
            mHostEditBatch.reserve(count);
        }
    }
    return created;
}

std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(int32_t instrumentId, int32_t option,
                                                                   const std::vector<std::string>& names)
{
    return std::make_unique<ContentLoader>(instrumentId, option != 0, names);
}

const ParamDescriptor& BaseController::LiveDescriptor(ParamId id) const
{
    return mParts.mRegistry.GetDescriptor(id, false);
}

// ---------------------------------------------------------------------------------------------------------
// Host values
tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    if (mPresetManager != nullptr && mPresetManager->IsAsyncLoading())
    {
        CLOG("parameters", LogLevel::Info, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    CLOG("parameters", LogLevel::Info, "Controller::setParamNormalized(cc:", id, ") ", value);
    try
    {
        // NaN fails both range tests; like -1.0 it changes nothing.
        if (std::isnan(value))
            return kResultOk;
        if (value < 0.0)
            return value == -1.0 ? kResultOk : kResultFalse;
        if (value > 1.0)
            return kResultFalse;
        // A host that answers the plug-in's own edit by setting that value back (the toolkit's host does when
        // its last setting of the parameter still waits) changes nothing: the plug-in holds the value already.
        // The id sent is the message thread's own: read only there.
        if (IsOnMessageThread() && id == mParts.mParams.GetParamIdSentToHost())
            return kResultOk;

        const int32_t first = FirstControllerProxy();
        if (first >= 0 && id >= static_cast<Vst::ParamID>(first) &&
            id < static_cast<Vst::ParamID>(first) + InstrumentParamDesc::kMidiCcHelperCount)
        {
            if (mParts.mMidi.ProxiesFromProcess())
            {
                // The audio thread already delivered this host's controllers; keep the value only. Off the
                // message thread (a host that calls from its audio thread) their drain keeps it there.
                VstParam* proxy = IsOnMessageThread() ? FindVstParam(id, GetLiveSlotView(0)) : nullptr;
                if (proxy != nullptr)
                {
                    proxy->setNormalized(value);
                    proxy->SetValue(ParamValue(static_cast<float>(value)), ParamChangeSource::Silent,
                                    NotifyMode::Never);
                }
                return kResultOk;
            }
            return HandleControllerProxy(id, value);
        }

        // Slot 0's parameter of the id, found once for the program-change test, the equal-value check and the edit.
        VstParam* parameter = id < static_cast<Vst::ParamID>(mParts.mRegistry.HostParameters().Count())
                                  ? mParts.mRegistry.FindHostParameter(id)
                                  : nullptr;
        if (mParts.mPrograms.ApplyProgramChange(id, static_cast<float>(value), mMidiChannelIndex, parameter, true))
            return kResultOk;
        if (mMidiConfig != nullptr && first >= 0)
            for (const auto& [controller, channel] : mMidiConfig->GetControllersForParam(id))
            {
                CLOG("midi", LogLevel::Info, "Velmora::WrapperLib::BaseController::setParamNormalized[", __LINE__,
                     "] Unassigned param id ", id, " cc ", controller, " chan ", channel);
                const auto proxy = static_cast<ParamId>(
                    first + channel * InstrumentParamDesc::kMidiCcHelpersPerChannel + controller);
                mParts.mParams.SetParamValue(ParamChangeSource::Host, proxy, ParamValue(-1.0f));
            }
        // The preset loader's thread reads the shadow set: only its lookup answers there.
        const BaseParameter* shown = parameter != nullptr && !UseShadowSet() ? parameter : nullptr;
        const auto isEqual = [&] {
            return static_cast<double>(shown != nullptr ? HostFloat(shown) : GetParamFloatValue(id)) == value;
        };
        const bool onMessageThread = IsOnMessageThread();
        // Off the message thread only the latest value of each parameter waits for it, with one drain
        // posted. An edit made while others wait is kept even when equal: it comes after them, and they
        // may change this parameter.
        if (!onMessageThread && mMessageListener && parameter != nullptr && id != mParts.mParams.GetEditedParamId())
        {
            bool postDrain = false;
            switch (mHostEdits.StoreUnlessEqual(id, value, isEqual, postDrain))
            {
            case HostEditQueue::Outcome::kEqual:
                CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
                return kResultOk;
            case HostEditQueue::Outcome::kStored:
                if (postDrain)
                    mMessageListener->Post(BaseControllerMessageListener::kApplyHostEdits, 0, 0, ParamValue(0.0f));
                return kResultOk;
            case HostEditQueue::Outcome::kRefused: break;
            }
            mParts.mParams.SetParamValue(ParamChangeSource::Host, id, ParamValue(static_cast<float>(value)));
            return kResultOk;
        }
        // An edit made on the message thread while host edits wait joins them, so that it comes after them.
        const bool queued = !mHostEdits.Idle();
        if (!queued && isEqual())
        {
            CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
            return kResultOk;
        }
        if (id == mParts.mParams.GetEditedParamId())
        {
            CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (param under edition) ", value);
            return kResultOk;
        }
        if (parameter == nullptr)
            return kResultFalse;
        if (queued && mMessageListener)
        {
            bool postDrain = false;
            if (mHostEdits.Store(id, value, postDrain))
            {
                if (postDrain)
                    mMessageListener->Post(BaseControllerMessageListener::kApplyHostEdits, 0, 0, ParamValue(0.0f));
                return kResultOk;
            }
        }
        if (onMessageThread)
            parameter->setNormalized(value);
        mParts.mParams.SetParamValue(ParamChangeSource::Host, id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__, error.what());
    }
    catch (...)
    {
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__);
    }
    return kResultFalse;
}

int32 PLUGIN_API BaseController::getParameterCount()
{
    return mParts.mRegistry.HostParameters().Count();
}

tresult PLUGIN_API BaseController::getParameterInfo(int32 index, Vst::ParameterInfo& info)
{
    const VstParam* parameter = mParts.mRegistry.HostParameters().At(index);
    if (parameter == nullptr)
        return kResultFalse;
    parameter->GetHostInfo(info);
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text)
{
    const VstParam* parameter = mParts.mRegistry.FindHostParameter(id);
    if (parameter == nullptr || text == nullptr)
        return kResultFalse;
    parameter->toString(value, text);
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getParamValueByString(Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value)
{
    const VstParam* parameter = mParts.mRegistry.FindHostParameter(id);
    return parameter != nullptr && parameter->fromString(text, value) ? kResultTrue : kResultFalse;
}

Vst::ParamValue PLUGIN_API BaseController::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value)
{
    const VstParam* parameter = mParts.mRegistry.FindHostParameter(id);
    return parameter != nullptr ? parameter->toPlain(value) : value;
}

Vst::ParamValue PLUGIN_API BaseController::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain)
{
    const VstParam* parameter = mParts.mRegistry.FindHostParameter(id);
    return parameter != nullptr ? parameter->toNormalized(plain) : plain;
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    // A host reads back what it set, even while the edit waits for the message thread.
    if (const std::optional<double> waiting = mHostEdits.Pending(id))
        return *waiting;
    // Once slot 0's engine switched programs at a change's sample, the host reads what it plays until the
    // controller follows: a host that sends the values back with its next change sends no older program.
    if (const std::optional<float> engine = mParts.mPrograms.EngineValueWhileAhead(id))
        return static_cast<double>(*engine);
    // Hosts expect normalised values: an unset controller proxy (-1), a data value and an unknown id read as 0.
    return std::max(0.0, static_cast<double>(GetParamFloatValue(id)));
}

// ---------------------------------------------------------------------------------------------------------
// Edits
bool BaseController::PostToMessageThread(int32_t kind, int32_t first, int32_t second, ParamValue&& value)
{
    if (IsOnMessageThread() || !mMessageListener)
        return false;
    mMessageListener->Post(kind, first, second, std::move(value));
    return true;
}

void BaseController::ApplyHostEditFollowUps()
{
    if (!mParts.Hosting())
        return;
    const bool locked = !IsOnMessageThread();
    if (locked)
        mLockedEditThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const Velmora::ScopeExit finish([this, locked] {
        if (locked)
            mLockedEditThread.store(std::thread::id(), std::memory_order_relaxed);
    });
    mParts.Hosting()->ProcessData().DrainHostEditFollowUps(true);
}

size_t BaseController::ApplyHostEdits(size_t max)
{
    const size_t waiting = mHostEdits.Take(mHostEditBatch, max);
    if (mHostEditBatch.empty())
        return waiting;
    const bool locked = !IsOnMessageThread();
    if (locked)
        mLockedEditThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Taken edits read as waiting until they are applied, even when one of them fails.
    const Velmora::ScopeExit finish([this, locked] {
        mHostEdits.Finish(mHostEditBatch);
        if (locked)
            mLockedEditThread.store(std::thread::id(), std::memory_order_relaxed);
    });
    const bool shadow = UseShadowSet();
    for (const HostEditQueue::Edit& edit : mHostEditBatch)
    {
        const ParamId id = static_cast<ParamId>(edit.mId);
        const auto value = static_cast<float>(edit.mValue);
        // The live parameter serves the compare and the edit; the loader's thread compares with the shadow set.
        const uint32_t slot = GetParamSlot(id);
        BaseParameter* parameter = shadow ? nullptr : FindParameter(id, GetLiveSlotView(slot));
        if (parameter == nullptr)
        {
            if (GetParamFloatValue(id) != value)
                mParts.mParams.SetParamValueHere(ParamChangeSource::Host, id, ParamValue(value));
        }
        else if (HostFloat(parameter) != value)
            mParts.mParams.performEdit({EditKind::Host}, id, ParamValue(value), parameter, slot);
    }
    return waiting;
}

void BaseController::DrainHostEdits()
{
    // Small batches: a host call waiting for the toolkit's lock waits for one batch, not for the burst.
    constexpr size_t kBatch = 64;
    if (ApplyHostEdits(kBatch) > 0 && mMessageListener)
        mMessageListener->Post(BaseControllerMessageListener::kApplyHostEdits, 0, 0, ParamValue(0.0f));
}

void BaseController::PostControllerMessage(int32_t kind, int32_t argument, float value)
{
    if (kind == BaseControllerMessageListener::kNotifyMarkedSlots)
    {
        mParts.mSlots.PostSlotNotification(argument);
        return;
    }
    if (PostToMessageThread(kind, argument, -1, ParamValue(value)))
        return;
    if (mMessageListener)
    {
        BaseControllerMessageListener::PostMessageToMessageQueue message(kind, argument, -1, ParamValue(value));
        mMessageListener->handleMessage(message);
    }
}

UndoControllerFlags BaseController::GetUndoFlags() const
{
    UndoControllerFlags flags;
    flags.mInitialized = mIsInitialized;
    flags.mTerminating = mIsTerminating.load();
    flags.mRestoringState = mApplyingPresetData;
    return flags;
}

bool BaseController::ApplyUndoNamingRules(int source, ParamId id, const std::string& name, const ParamValue& newValue)
{
    const uint32_t slot = (id & 0x7FFFFFFFu) / kParamSlotStride;
    if (!mParts.mUndo.IsUndoActive() || slot >= kControllerSlotCount)
        return true;
    return mParts.mUndo.ApplyUndoNamingRules(GetSlotInstrumentId(slot), name, source, newValue);
}

bool BaseController::IsEngineSlotReady(uint32_t slot) const
{
    // The engine list is sized once, when the engines are made; the audio side exchanges its records, so the
    // message thread reads only its length.
    return !mParts.Hosting() || slot < mParts.Hosting()->PlugIns().GetSlotCount();
}

void BaseController::SendParamToProcessor(ParamId id, const ParamValue& value)
{
    const ParamDescriptor& descriptor = LiveDescriptor(id);
    if (!mParts.Hosting())
    {
        CLOG("parameters", LogLevel::Error, "Processor: could not process internal paramdata (id:", id,
             ", name:", descriptor.mName, ") PluginManager or ProcessDataMgr not initialized");
        return;
    }
    // Unbound parameters have no engine value; untransmitted ones may still be keyboard notes.
    if (descriptor.mEngineParamIndex < 0 && descriptor.mTransmission != Transmission::NotTransmitted)
        return;
    bool pushed = false;
    if (value.IsFloat())
    {
        const float f = value.GetFloat();
        pushed = mParts.Hosting()->ProcessData().PushParamDataToProcessorFromUIThread(id, &f, sizeof f);
    }
    else
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        pushed = mParts.Hosting()->ProcessData().PushParamDataToProcessorFromUIThread(id, bytes,
                                                                                      static_cast<uint32_t>(length));
    }
    if (!pushed)
        CLOG("parameters", LogLevel::Error, "Processor: could not process internal paramdata (id:", id,
             ", name:", descriptor.mName, ")");
}

// ---------------------------------------------------------------------------------------------------------
// The host's edit calls and restarts, for the parts.
bool BaseController::HostPerformEdit(ParamId id, double normalized)
{
    return EditControllerEx1::performEdit(id, normalized) == kResultOk;
}

void BaseController::HostBeginEdit(ParamId id)
{
    EditControllerEx1::beginEdit(id);
}

void BaseController::HostEndEdit(ParamId id)
{
    EditControllerEx1::endEdit(id);
}

void BaseController::HostRestart(int32_t flags)
{
    if (componentHandler != nullptr)
        componentHandler->restartComponent(flags);
}

Vst::IComponentHandler* BaseController::GetComponentHandler() const
{
    return componentHandler;
}
} // namespace WrapperLib
