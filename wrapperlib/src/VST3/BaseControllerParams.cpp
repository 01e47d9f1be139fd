// The controller's parameter face: the host's parameter values, the parameter manager operations and the
// parameter edits (the parameter sets and their lookups are ControllerParamRegistry's).
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/Console/PlayedNoteSet.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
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

bool IsUnderPresetLoad(const IPresetManagerLink* manager)
{
    return manager != nullptr && manager->IsPresetLoading();
}

// The value a host reads; -1 for a missing parameter and for an unset one.
float HostFloat(const BaseParameter* parameter)
{
    const float value = parameter == nullptr ? std::numeric_limits<float>::quiet_NaN() : parameter->GetFloatForHost();
    return std::isnan(value) ? -1.0f : value;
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
    return mRegistry.GetSlotView(id, UseShadowSet());
}

SlotView BaseController::GetSlotView(ParamId id) const
{
    return const_cast<BaseController*>(this)->GetSlotView(id);
}

SlotView BaseController::GetLiveSlotView(uint32_t slot)
{
    return mRegistry.GetTableSlotView(slot, false);
}

SlotView BaseController::GetTableSlotView(uint32_t slot, bool shadow)
{
    return mRegistry.GetTableSlotView(slot, shadow);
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
    if (id == kNoParamId)
        return -1.0f;
    // Safe on any thread: the host asks from its own.
    return HostFloat(FindParameter(id, GetSlotView(id)));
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
    if (id == kNoParamId)
        return std::nullopt;
    const BaseParameter* parameter = FindParameter(id, GetSlotView(id));
    if (parameter == nullptr || parameter->GetValue().IsFloat())
        return std::nullopt;
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    parameter->GetValue().GetData(bytes, length);
    return std::make_pair(bytes, static_cast<size_t>(length));
}

std::optional<float> BaseController::GetParamFloat(ParamId id, const SlotView& view) const
{
    const BaseParameter* parameter = FindParameter(id, view);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

bool BaseController::SlotHasInstrument(uint32_t slot) const
{
    return GetSlotInstrumentId(slot) != 0;
}

int32_t BaseController::GetSlotInstrumentId(uint32_t slot) const
{
    return mRegistry.GetSlotInstrumentId(slot, UseShadowSet());
}

IParamAction* BaseController::GetPolyLimiter(uint32_t slot)
{
    return slot < kControllerSlotCount ? static_cast<IParamAction*>(mRegistry.Slots()[slot].mPolyLimiter.get())
                                       : nullptr;
}

bool BaseController::IsSlotGuiVisible(uint32_t slot) const
{
    return slot < kControllerSlotCount && mRegistry.Slots()[slot].mGuiVisible;
}

bool BaseController::CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId)
{
    const bool created = mRegistry.CreateParameters(view, reserved, instrumentId);
    // A console rebuilds the slot's parameter names at its next completion.
    if (created && mConsoleExists.load())
        mConsoleStaleNames->Mark(view.mSlotId);
    if (created && view.mSlotId == 0 && !view.mShadow)
    {
        // Room for one waiting host edit per parameter of slot 0.
        const auto count = static_cast<size_t>(view.mVstParameters->getParameterCount());
        if (mHostEdits.Capacity() != count)
        {
            mHostEdits.Reset(count);
            mHostEditBatch.reserve(count);
        }
    }
    return created;
}

const ParamDescriptor& BaseController::LiveDescriptor(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false);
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

        const int32_t first = FirstControllerProxy();
        if (first >= 0 && id >= static_cast<Vst::ParamID>(first) &&
            id < static_cast<Vst::ParamID>(first) + InstrumentParamDesc::kMidiCcHelperCount)
        {
            if (mMidi.ProxiesFromProcess())
            {
                // The audio thread already delivered this host's controllers; keep the value only.
                if (VstParam* proxy = FindVstParam(id, GetLiveSlotView(0)))
                {
                    proxy->setNormalized(value);
                    proxy->SetValue(ParamValue(static_cast<float>(value)), ChangeSource::Silent, NotifyMode::Never);
                }
                return kResultOk;
            }
            return HandleControllerProxy(id, value);
        }

        // Slot 0's parameter of the id, found once for the program-change test, the equal-value check and the edit.
        Vst::Parameter* parameter = id < static_cast<Vst::ParamID>(parameters.getParameterCount())
                                        ? mRegistry.FindHostParameter(id)
                                        : nullptr;
        if (ApplyProgramChange(id, static_cast<float>(value), mInputMidiChannel, parameter))
            return kResultOk;
        if (mMidiConfig != nullptr && first >= 0)
            for (const auto& [controller, channel] : mMidiConfig->GetControllersForParam(id))
            {
                CLOG("midi", LogLevel::Info, "Velmora::WrapperLib::BaseController::setParamNormalized[", __LINE__,
                     "] Unassigned param id ", id, " cc ", controller, " chan ", channel);
                const auto proxy = static_cast<ParamId>(
                    first + channel * InstrumentParamDesc::kMidiCcHelpersPerChannel + controller);
                SetParamValue(ChangeSource::Host, proxy, ParamValue(-1.0f));
            }
        // The preset loader's thread reads the shadow set: only its lookup answers there.
        const BaseParameter* shown = parameter != nullptr && !UseShadowSet() ? static_cast<VstParam*>(parameter)
                                                                             : nullptr;
        const auto isEqual = [&] {
            return static_cast<double>(shown != nullptr ? HostFloat(shown) : GetParamFloatValue(id)) == value;
        };
        const bool onMessageThread = IsOnMessageThread();
        // Off the message thread only the latest value of each parameter waits for it, with one drain
        // posted. An edit made while an older one still waits is kept even when equal: it comes after the
        // host's other edits made meanwhile.
        if (!onMessageThread && mMessageListener && parameter != nullptr && id != mEditedParamId)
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
            SetParamValue(ChangeSource::Host, id, ParamValue(static_cast<float>(value)));
            return kResultOk;
        }
        const std::optional<double> waiting = mHostEdits.Pending(id);
        if (!waiting && isEqual())
        {
            CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
            return kResultOk;
        }
        if (id == mEditedParamId)
        {
            CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (param under edition) ", value);
            return kResultOk;
        }
        if (parameter == nullptr)
            return kResultFalse;
        // An edit made on the message thread while an older one waits joins it, so the two keep their order.
        if (waiting && mMessageListener)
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
        SetParamValue(ChangeSource::Host, id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : ", SourceFileName(__FILE__), ':', __LINE__,
             "\n", error.what());
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : ", SourceFileName(__FILE__), ':', __LINE__,
             "\n");
    }
    return kResultFalse;
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    // A host reads back what it set, even while the edit waits for the message thread.
    if (const std::optional<double> waiting = mHostEdits.Pending(id))
        return *waiting;
    // Hosts expect normalised values: an unset controller proxy (-1), a data value and an unknown id read as 0.
    return std::max(0.0, static_cast<double>(GetParamFloatValue(id)));
}

// ---------------------------------------------------------------------------------------------------------
// Parameter manager
ParamInterface& BaseController::GetParamInterface(ParamId id)
{
    if (id != kNoParamId)
        if (ParamInterface* parameter = FindParamInterface(id, GetSlotView(id)))
            return *parameter;
    CLOG("internal", LogLevel::Error, "paraminterface is null \n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ", IsInternalParam(id) ? 1 : 0, "\n");
    throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
}

const ParamInterface& BaseController::GetParamInterface(ParamId id) const
{
    return const_cast<BaseController*>(this)->GetParamInterface(id);
}

ParamInterface& BaseController::RegisterController(ParamId id, IParamListener* listener)
{
    const SlotView view = GetSlotView(id);
    const int mode = GetShadowLoadMode();
    if (id != kNoParamId)
        if (ParamInterface* parameter = FindParamInterface(id, view))
        {
            mNotifier->AddListener(id, listener, mode != 0);
            return *parameter;
        }
    return GetParamInterface(id);
}

int BaseController::AddParamListener(ParamId id, IParamListener* listener)
{
    if (id != kNoParamId)
        mNotifier->AddListener(id, listener, false);
    return mRegistrationCounter++;
}

void BaseController::UnregisterController(ParamId id, IParamListener* listener)
{
    if (id == kNoParamId || listener == nullptr)
        return;
    if (FindParameter(id, GetSlotView(id)) != nullptr)
    {
        listener->Unregister(id);
        return;
    }
    CLOG("internal", LogLevel::Error, "\n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", (id & ~kInternalParamBit),
         "\nBaseController:", __LINE__, " [ Velmora::WrapperLib::BaseController::UnregisterController ] ");
}

void BaseController::ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId)
{
    if (listener == nullptr)
        return;
    if (oldId != kNoParamId)
    {
        if (FindParameter(oldId, GetSlotView(oldId)) != nullptr)
            listener->Unregister(oldId);
        else
            CLOG("internal", LogLevel::Error, "\n[LOG] ## inOldParamId = ", oldId,
                 "\n[LOG] ## InternalParamIds::GetParamIndex(inOldParamId) = ", (oldId & ~kInternalParamBit),
                 "\nBaseController:", __LINE__,
                 " [ Velmora::WrapperLib::BaseController::ChangeRegisteredController ] ");
    }
    if (newId != kNoParamId)
        mNotifier->AddListener(newId, listener, false);
}

OptionalParamId BaseController::GetReservedParamId(int index, int slot) const
{
    return mRegistry.GetReservedParamId(index, slot, UseShadowSet());
}

OptionalParamId BaseController::GetReservedInternalParamId(int internalIndex, int slot) const
{
    return mRegistry.GetReservedInternalParamId(internalIndex, slot, UseShadowSet());
}

OptionalParamId BaseController::GetReservedVstParamId(int vstIndex, int slot) const
{
    return mRegistry.GetReservedVstParamId(vstIndex, slot, UseShadowSet());
}

bool BaseController::HasReservedVstParam(int vstIndex, int slot) const
{
    return GetReservedVstParamId(vstIndex, slot).has_value();
}

bool BaseController::HasReservedInternalParam(int internalIndex, int slot) const
{
    return GetReservedInternalParamId(internalIndex, slot).has_value();
}

bool BaseController::RegisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener)
{
    const auto id = GetReservedInternalParamId(internalIndex, slot);
    if (!id)
        return false;
    RegisterController(*id, listener);
    return true;
}

bool BaseController::UnregisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener)
{
    const auto id = GetReservedInternalParamId(internalIndex, slot);
    if (!id || listener == nullptr)
        return false;
    listener->Unregister(*id);
    return true;
}

bool BaseController::RegisterReservedListener(int index, int slot, IParamListener* listener)
{
    const auto id = GetReservedParamId(index, slot);
    if (!id)
        return false;
    RegisterController(*id, listener);
    return true;
}

bool BaseController::UnregisterReservedListener(int index, int slot, IParamListener* listener)
{
    const auto id = GetReservedParamId(index, slot);
    if (!id || listener == nullptr)
        return false;
    listener->Unregister(*id);
    return true;
}

ParamInterface* BaseController::GetReservedParamInterface(int index, int slot)
{
    const auto id = GetReservedParamId(index, slot);
    return id ? &GetParamInterface(*id) : nullptr;
}

const ParamInterface* BaseController::GetReservedParamInterface(int index, int slot) const
{
    return const_cast<BaseController*>(this)->GetReservedParamInterface(index, slot);
}

ParamInterface& BaseController::GetReservedVstParamInterface(int vstIndex, int slot)
{
    const auto id = GetReservedVstParamId(vstIndex, slot);
    if (!id)
    {
        const std::string name = vstIndex >= 0 && static_cast<size_t>(vstIndex) < ReservedVstParamNames.size()
                                     ? std::string(ReservedVstParamNames[static_cast<size_t>(vstIndex)])
                                     : std::string();
        throw std::out_of_range("ParamInterface for reserved vst " + name + " not found");
    }
    return GetParamInterface(*id);
}

ParamInterface& BaseController::GetReservedInternalParamInterface(int internalIndex, int slot)
{
    const auto id = GetReservedInternalParamId(internalIndex, slot);
    if (!id)
    {
        const std::string name = internalIndex >= 0 &&
                                         static_cast<size_t>(internalIndex) < ReservedInternalParamNames.size()
                                     ? std::string(ReservedInternalParamNames[static_cast<size_t>(internalIndex)])
                                     : std::string();
        throw std::out_of_range("ParamInterface for reserved internal " + name + " not found");
    }
    return GetParamInterface(*id);
}

const ParamInterface& BaseController::GetReservedVstParamInterface(int vstIndex, int slot) const
{
    return const_cast<BaseController*>(this)->GetReservedVstParamInterface(vstIndex, slot);
}

const ParamInterface& BaseController::GetReservedInternalParamInterface(int internalIndex, int slot) const
{
    return const_cast<BaseController*>(this)->GetReservedInternalParamInterface(internalIndex, slot);
}

const ParamDescriptor& BaseController::GetParamDescriptor(ParamId id)
{
    return mRegistry.GetDescriptor(id, UseShadowSet());
}

bool BaseController::IsLoadingInProgress() const
{
    for (const SlotRecord& slot : mRegistry.Slots())
        if (slot.mGuiBuilding)
            return true;
    return mPresetApplying || mApplyingPresetData;
}

void BaseController::ForwardViewHook(int, int, int) {}
void BaseController::ForwardViewHook2(int, int, int) {}
void BaseController::ForwardViewHook3(int, int, int) {}

void BaseController::SetParamDisplayName(ParamId id, const std::string& text)
{
    if (id == kNoParamId)
        return;
    BaseParameter* parameter = FindParameter(id, GetSlotView(id));
    if (parameter == nullptr || parameter->GetName() == text)
        return;
    parameter->SetName(text.empty() ? LiveDescriptor(id).mDisplayName : text);
    if (componentHandler != nullptr && mIsInitialized && !IsInternalParam(id) && !IsUnderPresetLoad(mPresetManager) &&
        !mApplyingPresetData)
        componentHandler->restartComponent(Vst::kParamTitlesChanged);
}

void BaseController::SetParamFloat(ParamId id, double value)
{
    if (id == kNoParamId)
        return;
    if (BaseParameter* parameter = FindParameter(id, GetSlotView(id)))
        parameter->SetDefaultValue(static_cast<float>(value));
}

void BaseController::SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : FindParameter(id, GetSlotView(id));
    if (parameter == nullptr)
        return;
    if (auto* vst = dynamic_cast<VstParam*>(parameter))
        if (&vst->GetMapping() != &mapper)
            vst->SetMapping(mapper);
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mRegistry.Slots()[slot].mInstrumentId))
    {
        ParamDescriptor& descriptor = desc->GetDescriptor(RemoveParamSlot(id));
        if (&descriptor.mMapping != &mapper)
            descriptor.mMapping = mapper;
    }
}

void BaseController::SetParamTextField(ParamId id, const std::string& text)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : FindParameter(id, GetSlotView(id));
    if (parameter == nullptr)
        return;
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mRegistry.Slots()[slot].mInstrumentId))
        desc->GetDescriptor(RemoveParamSlot(id)).mUnit = text;
    // The parameter's own unit text has no setter; its descriptor holds the text for new parameters.
}

bool BaseController::GetVstParamDisplayInfo(ParamId id, bool& outDiscrete, size_t& outItemCount, std::string& outText)
{
    if (id == kNoParamId)
        return false;
    VstParam* parameter = FindVstParam(id, GetSlotView(id));
    if (parameter == nullptr)
        return false;
    outDiscrete = parameter->IsList();
    outItemCount = parameter->GetItemCount();
    outText = parameter->GetName();
    return true;
}

namespace
{
const ParamDescriptor* FindNamedDescriptor(const std::string& name, int32_t instrumentId)
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const auto resolved = array->ResolveParamName(instrumentId, name);
    if (!resolved)
        return nullptr;
    InstrumentParamDesc* desc = array->FindInstrumentParamDesc(instrumentId);
    return desc ? &desc->GetDescriptor(RemoveParamSlot(*resolved)) : nullptr;
}

bool NamedFlag(const std::string& name, float* outDefault, int32_t instrumentId, uint32_t flag)
{
    const ParamDescriptor* descriptor = FindNamedDescriptor(name, instrumentId);
    if (descriptor == nullptr)
        return false;
    if (outDefault != nullptr && descriptor->mDefaultValue.IsFloat())
        *outDefault = descriptor->mDefaultValue.GetFloat();
    return (descriptor->mFlags & flag) != 0;
}
} // namespace

bool BaseController::HasNamedParam(const std::string& name, int32_t instrumentId)
{
    return InstrumentParamDescArray::GetInstance()->ResolveParamName(instrumentId, name).has_value();
}

bool BaseController::IsNamedParamOptimizeSave(const std::string& name, float& outDefault, int32_t instrumentId)
{
    return NamedFlag(name, &outDefault, instrumentId, ParamFlags::OptimizeSave);
}

bool BaseController::IsNamedParamSavedInState(const std::string& name, float& outDefault, int32_t instrumentId)
{
    return NamedFlag(name, &outDefault, instrumentId, ParamFlags::SavedInState);
}

bool BaseController::IsNamedParamSavedInPreset(const std::string& name, float& outDefault, int32_t instrumentId)
{
    if (NamedFlag(name, &outDefault, instrumentId, ParamFlags::SavedInPresetIfUserChangeMacro))
        return false;
    return NamedFlag(name, &outDefault, instrumentId, ParamFlags::SavedInPreset);
}

bool BaseController::IsNamedParamResetOnLoad(const std::string& name, int32_t instrumentId)
{
    return NamedFlag(name, nullptr, instrumentId, ParamFlags::ResetOnLoad);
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

bool BaseController::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    if (!IsOnMessageThread() && mMessageListener)
    {
        ParamValue copy(value);
        mMessageListener->Post(BaseControllerMessageListener::kSetParamValue, source, static_cast<int32_t>(id),
                               std::move(copy));
        return true;
    }
    return SetParamValueHere(source, id, value);
}

bool BaseController::SetParamValueHere(int source, ParamId id, const ParamValue& value)
{
    uint32_t slot = 0;
    if (!mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    const SlotView view = GetLiveSlotView(slot);
    auto* parameter = static_cast<BaseParameter*>(FindParamInterface(id, view));
    return performEdit(source, id, value, parameter, slot);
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
                SetParamValueHere(ChangeSource::Host, id, ParamValue(value));
        }
        else if (HostFloat(parameter) != value)
            performEdit(ChangeSource::Host, id, ParamValue(value), parameter, slot);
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

bool BaseController::SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value)
{
    if (!IsOnMessageThread() && mMessageListener)
    {
        ParamValue copy(value);
        mMessageListener->Post(BaseControllerMessageListener::kSetParamValueFromAnyThread, source,
                               static_cast<int32_t>(id), std::move(copy));
        return true;
    }
    uint32_t slot = 0;
    if (!mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    const SlotView view = GetLiveSlotView(slot);
    BaseParameter* parameter = FindParameter(id, view);
    if (parameter == nullptr)
        return false;
    if (parameter->GetValue().IsFloat() != value.IsFloat())
        return false;
    if (parameter->GetValue() == value)
        return true;
    return performEdit(source, id, value, parameter, slot);
}

void BaseController::PostControllerMessage(int32_t kind, int32_t argument, float value)
{
    if (kind == BaseControllerMessageListener::kNotifyMarkedSlots)
    {
        PostSlotNotification(argument);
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

void BaseController::AddParameterUndoableChange(int source, ParamId id, const ParamValue& oldValue,
                                                const ParamValue& newValue, bool force)
{
    // A host change of a hardware-mapped parameter: the mapped change it causes is no step of its own.
    ParamId mark = kNoParamId;
    if (EditPathOf(source).mIsHostAutomation && mMappingMgr != nullptr)
    {
        try
        {
            ParamId target = kNoParamId;
            if (mMappingMgr->GetParamMapping(id, target))
                mark = target;
        }
        catch (const std::exception& error)
        {
            CLOG("internal", LogLevel::Error, "exception caught in AddParameterUndoableChange :", error.what());
        }
    }
    mUndo.AddParameterUndoableChange(source, id, oldValue, newValue, GetUndoFlags(), force, mark);
}

bool BaseController::ApplyUndoNamingRules(int source, ParamId id, const std::string& name, const ParamValue& newValue)
{
    const uint32_t slot = (id & 0x7FFFFFFFu) / kParamSlotStride;
    if (!mUndo.IsUndoActive() || slot >= kControllerSlotCount)
        return true;
    return mUndo.ApplyUndoNamingRules(GetSlotInstrumentId(slot), name, source, newValue);
}

bool BaseController::ActionHost::IsPresetLoading() const
{
    return mOwner.mPresetApplying || IsUnderPresetLoad(mOwner.mPresetManager);
}

bool BaseController::ActionHost::IsAnySlotBusy() const
{
    for (const SlotRecord& record : mOwner.mRegistry.Slots())
        if (record.mGuiBuilding)
            return true;
    return false;
}

void BaseController::SendParamToProcessor(ParamId id, const ParamValue& value)
{
    const ParamDescriptor& descriptor = LiveDescriptor(id);
    if (!mPlugInsManager || !mProcessDataManager)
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
        pushed = mProcessDataManager->PushParamDataToProcessorFromUIThread(id, &f, sizeof f);
    }
    else
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        pushed = mProcessDataManager->PushParamDataToProcessorFromUIThread(id, bytes, static_cast<uint32_t>(length));
    }
    if (!pushed)
        CLOG("parameters", LogLevel::Error, "Processor: could not process internal paramdata (id:", id,
             ", name:", descriptor.mName, ")");
}

bool BaseController::performEdit(int source, ParamId id, const ParamValue& value, BaseParameter* parameter,
                                 uint32_t slot)
{
    if (parameter == nullptr)
        return false;
    const EditPath& path = EditPathOf(source);
    const bool ownGesture = path.mOwnGesture && !IsInternalParam(id) && id < kParamSlotStride;
    if (ownGesture)
        beginEdit(id);

    // Validation comes before the undo hand-off: a refused value leaves no undo step.
    const ParamDescriptor& descriptor = LiveDescriptor(id);
    if (!ValidateEdit(path, source, value, descriptor))
    {
        if (ownGesture)
            endEdit(id);
        return false;
    }
    RecordEditUndo(path, source, id, parameter->GetValue(), value);

    if (path.mStopsAtProToolsProgramChange && mHostFamily == HostFamily::ProTools &&
        (descriptor.mVstFlags & VstFlags::ProgramChange))
        return true;

    if (path.mIsHostAutomation && !IsInternalParam(id) && mParamIdAutomation == kNoParamId)
    {
        CLOG("parameters", LogLevel::Info, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = id;
    }
    struct AutomationGuard
    {
        BaseController& controller;
        const EditPath& path;
        ParamId id;
        ~AutomationGuard()
        {
            if (path.mIsHostAutomation && id == controller.mParamIdAutomation)
            {
                CLOG("parameters", LogLevel::Info, "Reset mParamIdAutomation to -1");
                controller.mParamIdAutomation = kNoParamId;
            }
        }
    } guard {*this, path, id};

    MarkEditModified(path, id, value, *parameter, slot, descriptor);
    NotifyEdit(path, source, id, value, *parameter, slot);
    // A notification only ends here, after the follow-ups and before the mappings.
    if (path.mNotifyOnly)
        return false;
    const uint32_t roles = descriptor.mMappingRoles.Load();
    PropagateEditMappings(path, source, id, value, descriptor, roles);
    ForwardEdit(path, id, *parameter, slot, descriptor, roles);
    if (ownGesture)
        endEdit(id);
    return true;
}

bool BaseController::ValidateEdit(const EditPath& path, int source, const ParamValue& value,
                                  const ParamDescriptor& descriptor) const
{
    const ParamValue& reference = descriptor.mDefaultValue;
    const bool sameKind = reference.IsFloat() == value.IsFloat();
    const bool tooLong = !(descriptor.mFlags & ParamFlags::VariableSize) && value.GetLength() > reference.GetLength();
    if (!sameKind || tooLong)
    {
        if (sameKind)
            CLOG("parameters", LogLevel::Error, "parameter value size set (", value.GetLength(),
                 ") is bigger than the param data descriptor size (", reference.GetLength(), ")", descriptor.mName);
        else
            CLOG("parameters", LogLevel::Error, "Invalid parameter type", descriptor.mName);
        return false;
    }
    // Stream parameters carry an engine buffer address; only the stream binding may write them.
    if (descriptor.mIsStream && !path.mWritesStreams)
    {
        CLOG("parameters", LogLevel::Error, "stream parameter ", descriptor.mName, " refused from source ", source);
        return false;
    }
    return true;
}

void BaseController::RecordEditUndo(const EditPath& path, int source, ParamId id, const ParamValue& oldValue,
                                    const ParamValue& value)
{
    if (path.mRecordsUndo)
        AddParameterUndoableChange(source, id, oldValue, value, false);
}

void BaseController::MarkEditModified(const EditPath& path, ParamId id, const ParamValue& value,
                                      const BaseParameter& parameter, uint32_t slot, const ParamDescriptor& descriptor)
{
    if (mPresetManager == nullptr || path.mMarksModified == EditPath::Modified::Never ||
        (path.mMarksModified == EditPath::Modified::WhenDescriptorAsks && !descriptor.mUpdatePresetChangeFromEngine))
        return;
    const uint32_t saved = ParamFlags::SavedInState | ParamFlags::SavedInPreset | ParamFlags::SavedInPrefFile;
    bool building = false;
    for (const SlotRecord& record : mRegistry.Slots())
        building = building || record.mGuiBuilding;
    const bool mappingEdit = mMappingMgr != nullptr && mMappingMgr->IsEditingMapping();
    if ((descriptor.mFlags & saved) && !(descriptor.mFlags & ParamFlags::NotSetModified) &&
        !mPresetManager->IsPresetLoading() && !building && !mappingEdit &&
        (parameter.GetValue() != value || path.mMarksUnchanged))
        mPresetManager->MarkPresetModified(id, slot, descriptor.mSingleId);
}

void BaseController::NotifyEdit(const EditPath& path, int source, ParamId id, const ParamValue& value,
                                BaseParameter& parameter, uint32_t slot)
{
    if (path.mNotifyOnly)
        parameter.NotifyListeners(value, source);
    else
        parameter.SetValue(ParamValue(value), source, path.mNotifiesListeners ? NotifyMode::Always : NotifyMode::Never);

    if (mMappingMgr == nullptr || !mMappingMgr->SlotMappingFlag(slot, 0))
    {
        if (mMappingMgr != nullptr && (mMappingMgr->SlotMappingFlag(slot, 1) || mMappingMgr->SlotMappingFlag(slot, 2)))
        {
            if (parameter.GetValue().IsFloat())
                ShowParameterEditOnDisplay(id, parameter.GetValue().GetFloat());
        }
    }

    // A new MIDI channel from the GUI silences the engine and releases the on-screen keys.
    if (path.mIsGuiEdit)
    {
        const auto channel = GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0);
        if (channel && *channel == id)
        {
            if (const auto allSoundsOff = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
                    mRegistry.Slots()[0].mInstrumentId, kAllSoundsOffParamName))
            {
                SetParamValue(ChangeSource::Internal, *allSoundsOff, ParamValue(1.0f));
                SetParamValue(ChangeSource::Internal, *allSoundsOff, ParamValue(0.0f));
            }
            if (mGui != nullptr)
                for (int note = 0; note < 128; ++note)
                    mGui->SetNoteKeyState(note, false);
        }
    }
}

void BaseController::PropagateEditMappings(const EditPath& path, int source, ParamId id, const ParamValue& value,
                                           const ParamDescriptor& descriptor, uint32_t roles)
{
    if (roles == 0 || mMappingMgr == nullptr || !path.mPropagatesMappings)
        return;
    if (roles & MappingRole::Mappable)
    {
        if (descriptor.mMappingCount == 1)
            mMappingMgr->ForwardProxyEdit(source, id, value);
        else
            mMappingMgr->SetMacroValue(id, value);
    }
    if (roles & (MappingRole::MappingAmount | MappingRole::MappingAmountEnv | MappingRole::MappingMinValue |
                 MappingRole::MappingMaxValue))
        mMappingMgr->OnCompanionEdited(source, id);
    if (roles & (MappingRole::MappingBaseValue | MappingRole::MappingTotalValue))
        if (const auto entry = mMappingMgr->GetParamMappingByName(
                descriptor.mMappableParamName, descriptor.mMappingIndex, static_cast<int32_t>(GetParamSlot(id))))
        {
            if (roles & MappingRole::MappingBaseValue)
                mMappingMgr->ApplyBaseValue(source, *entry, value);
            if (roles & MappingRole::MappingTotalValue)
                SetParamValue(source, *entry, ParamValue(value));
        }
    if (roles & MappingRole::MacroName)
        mMappingMgr->OnMacroNameChanged(id);
}

void BaseController::ForwardEdit(const EditPath& path, ParamId id, BaseParameter& parameter, uint32_t slot,
                                 const ParamDescriptor& descriptor, uint32_t roles)
{
    bool forwardWanted = path.mForwards;
    if (mHostFamily == HostFamily::FlStudio)
    {
        forwardWanted = path.mForwardsUnderFlStudio;
        if (path.mIsHostAutomation && !(descriptor.mVstFlags & VstFlags::CanAutomate))
            for (size_t entry = 0; entry < kProxyEntriesPerName; ++entry)
            {
                const ReservedParamIds& ids = mRegistry.GetReservedIds(false);
                const auto bend = ids.Proxy(ReservedVstIndex::PitchBendProxy - kReservedVstParamCount, entry, 0);
                const auto wheel = ids.Proxy(ReservedVstIndex::ModWheelProxy - kReservedVstParamCount, entry, 0);
                if ((bend && *bend == id) || (wheel && *wheel == id))
                    forwardWanted = true;
            }
    }
    const bool forward = (mIsInitialized && !mIsTerminating.load() && forwardWanted) ||
                         (descriptor.mFlags & ParamFlags::AudioSamplePath);

    if ((forward || path.mStoresPreferences) && (descriptor.mFlags & ParamFlags::SavedInPrefFile) && mIsInitialized)
        StoreSlotPreferences(slot, id);
    if (!forward)
        return;

    if (IsInternalParam(id) || slot != 0)
    {
        SendParamToProcessor(id, parameter.GetValue());
    }
    else if (mHostFamily == HostFamily::ProTools && mParamIdAutomation != kNoParamId && mParamIdAutomation != id)
    {
        CLOG("parameters", LogLevel::Warning, "dont performEdit ", id, " (", descriptor.mName, ") during parameter ",
             mParamIdAutomation, " automation. Send directly to the processor.");
        SendParamToProcessor(id, parameter.GetValue());
    }
    else if (!((roles & MappingRole::Mappable) && descriptor.mMappedSlot == -1 && descriptor.mMappingCount == 1))
    {
        // An edit that follows the one the user's gesture holds (an effect type setting its slot's mix and
        // switches) is a gesture of its own for the host, inside the held one.
        const bool nestedGesture = path.mIsGuiEdit && mEditedParamId != kNoParamId && mEditedParamId != id &&
                                   std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), id) ==
                                       mOpenHostGestures.end();
        if (nestedGesture)
            EditControllerEx1::beginEdit(id);
        mParamIdSentToHost = id;
        CLOG("parameters", LogLevel::Notice, "[performEdit] ", id, " ", descriptor.mName);
        const float stored = parameter.GetValue().IsFloat() ? parameter.GetValue().GetFloat() : 0.0f;
        const tresult answer = EditControllerEx1::performEdit(id, stored);
        mParamIdSentToHost = kNoParamId;
        if (nestedGesture)
            EditControllerEx1::endEdit(id);
        if (answer != kResultOk)
            CLOG("message", LogLevel::Warning, "could not send vst param perform edit : id ", id, " name ",
                 descriptor.mName, " value ", stored);
    }
}

ParamId BaseController::ResolveHostEditId(const ParamDescriptor& descriptor, ParamId id)
{
    ParamId c = kNoParamId;
    const ParamDescriptor& own = GetParamDescriptor(id);
    const uint32_t ownRoles = own.mMappingRoles.Load();
    if (mMappingMgr != nullptr && (ownRoles & MappingRole::Mappable) && own.mMappedSlot == -1 && own.mMappingCount == 1)
        if (!mMappingMgr->GetParamMapping(id, c))
            c = kNoParamId;
    ParamId b = id;
    const uint32_t roles = descriptor.mMappingRoles.Load();
    if (mMappingMgr != nullptr &&
        (roles & (MappingRole::MappingAmountEnv | MappingRole::MappingMinValue | MappingRole::MappingMaxValue)))
    {
        const auto entry = mMappingMgr->GetParamMappingByName(descriptor.mMappableParamName, descriptor.mMappingIndex,
                                                              static_cast<int32_t>(GetParamSlot(id)));
        b = c = entry.value_or(kNoParamId);
    }
    if (mMappingMgr != nullptr && b != kNoParamId && GetParamSlot(b) > 0)
        for (const auto& destination : mMappingMgr->GetMappedDestinations(b))
            if (destination.mId != kNoParamId && destination.mRange == -1)
                c = destination.mId;
    return c != kNoParamId ? c : b;
}

void BaseController::BeginEdit(ParamId hostId)
{
    if (IsInternalParam(hostId) || hostId > 999999 || hostId == mEditedParamId)
        return;
    if (mEditedParamId != kNoParamId)
        CLOG("parameters", LogLevel::Error, "[BeginEdit] Currently editing param ", mEditedParamId,
             " while receiving another param ", hostId);
    mEditedParamId = hostId;
    // A gesture the host already holds open is not begun twice.
    if (std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), hostId) != mOpenHostGestures.end())
        return;
    CLOG("parameters", LogLevel::Notice, "[BeginEdit] ", hostId);
    mOpenHostGestures.push_back(hostId);
    beginEdit(hostId);
}

void BaseController::EndEdit(ParamId hostId)
{
    if (IsInternalParam(hostId) || hostId > 999999)
        return;
    // The gestures of a two-parameter widget overlap: each one the host holds open is ended by its own end,
    // whichever of them is the edited one.
    const auto open = std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), hostId);
    if (mEditedParamId == kNoParamId && open == mOpenHostGestures.end())
        return;
    if (mEditedParamId != kNoParamId && hostId != mEditedParamId)
        CLOG("parameters", LogLevel::Error, "[EndEdit] Trying to end parameter ", hostId,
             " while the edited parameter is ", mEditedParamId);
    CLOG("parameters", LogLevel::Notice, "[EndEdit] ", hostId);
    if (open != mOpenHostGestures.end())
    {
        mOpenHostGestures.erase(open);
        endEdit(hostId);
    }
    mEditedParamId = kNoParamId;
}

void BaseController::BeginParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = LiveDescriptor(id);
    BeginEdit(ResolveHostEditId(descriptor, id));
    mUndo.BeginParamEdit(source, id, GetUndoFlags());
}

void BaseController::EndParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = LiveDescriptor(id);
    EndEdit(ResolveHostEditId(descriptor, id));
    mUndo.EndParamEdit(source, id, GetUndoFlags());
}

void BaseController::SetSlotActive(uint32_t slot, int32_t value)
{
    const auto first = GetReservedParamId(ReservedIndex::SlotActive1, 0);
    if (!first)
        return;
    CLOG("audio_engine", LogLevel::Notice, "[Controller] set param SlotActive to ", value, " on slot ", slot);
    SetParamValue(ChangeSource::Internal, *first + (slot - 1), ParamValue(value != 0 ? 1.0f : 0.0f));
}

} // namespace WrapperLib
