#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <stdexcept>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
bool IsUnderPresetLoad(const IPresetManagerLink* manager)
{
    return manager != nullptr && manager->IsPresetLoading();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// MIDI learn's selection
JuceVelmoraLib::IMidiAssignmentManager* ControllerParamManager::GetMidiAssignmentManager()
{
    return &mOwner.GetMidiLearn();
}

void ControllerParamManager::SetLastSelectedParameterId(ParamId id, bool clear, bool toggle)
{
    mOwner.mLearn.SetLastSelectedParameterId(id, clear, toggle);
}

void ControllerParamManager::ClearMidiAssignSelection()
{
    mOwner.mLearn.ClearSelection();
}

int32_t ControllerParamManager::MIDICCAssignmentParamChanged()
{
    return mOwner.mLearn.GetCurrentParamIdSelectedForMidiCCAssignment();
}

bool ControllerParamManager::IsReplayingUndo() const
{
    return mOwner.mUndo.GetHistory().IsPerforming();
}

// ---------------------------------------------------------------------------------------------------------
// Lookups and listeners
ParamInterface& ControllerParamManager::GetParamInterface(ParamId id)
{
    if (id != kNoParamId)
        if (ParamInterface* parameter = mOwner.FindParamInterface(id, mOwner.GetSlotView(id)))
            return *parameter;
    CLOG("internal", LogLevel::Error, "paraminterface is null \n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ", IsInternalParam(id) ? 1 : 0, "\n");
    throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
}

const ParamInterface& ControllerParamManager::GetParamInterface(ParamId id) const
{
    return const_cast<ControllerParamManager*>(this)->GetParamInterface(id);
}

ParamInterface& ControllerParamManager::RegisterController(ParamId id, IParamListener* listener)
{
    const SlotView view = mOwner.GetSlotView(id);
    const int mode = mOwner.GetShadowLoadMode();
    if (id != kNoParamId)
        if (ParamInterface* parameter = mOwner.FindParamInterface(id, view))
        {
            mOwner.mNotifier->AddListener(id, listener, mode != 0);
            return *parameter;
        }
    return GetParamInterface(id);
}

int ControllerParamManager::AddParamListener(ParamId id, IParamListener* listener)
{
    if (id != kNoParamId)
        mOwner.mNotifier->AddListener(id, listener, false);
    return mRegistrationCounter++;
}

void ControllerParamManager::UnregisterController(ParamId id, IParamListener* listener)
{
    if (id == kNoParamId || listener == nullptr)
        return;
    if (mOwner.FindParameter(id, mOwner.GetSlotView(id)) != nullptr)
    {
        listener->Unregister(id);
        return;
    }
    CLOG("internal", LogLevel::Error, "\n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", (id & ~kInternalParamBit),
         "\nBaseController:", __LINE__, " [ Velmora::WrapperLib::ControllerParamManager::UnregisterController ] ");
}

void ControllerParamManager::ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId)
{
    if (listener == nullptr)
        return;
    if (oldId != kNoParamId)
    {
        if (mOwner.FindParameter(oldId, mOwner.GetSlotView(oldId)) != nullptr)
            listener->Unregister(oldId);
        else
            CLOG("internal", LogLevel::Error, "\n[LOG] ## inOldParamId = ", oldId,
                 "\n[LOG] ## InternalParamIds::GetParamIndex(inOldParamId) = ", (oldId & ~kInternalParamBit),
                 "\nBaseController:", __LINE__,
                 " [ Velmora::WrapperLib::ControllerParamManager::ChangeRegisteredController ] ");
    }
    if (newId != kNoParamId)
        mOwner.mNotifier->AddListener(newId, listener, false);
}

OptionalParamId ControllerParamManager::GetReservedParamId(int index, int slot) const
{
    return mOwner.mRegistry.GetReservedParamId(index, slot, mOwner.UseShadowSet());
}

OptionalParamId ControllerParamManager::GetReservedInternalParamId(int internalIndex, int slot) const
{
    return mOwner.mRegistry.GetReservedInternalParamId(internalIndex, slot, mOwner.UseShadowSet());
}

OptionalParamId ControllerParamManager::GetReservedVstParamId(int vstIndex, int slot) const
{
    return mOwner.mRegistry.GetReservedVstParamId(vstIndex, slot, mOwner.UseShadowSet());
}

bool ControllerParamManager::HasReservedVstParam(int vstIndex, int slot) const
{
    return GetReservedVstParamId(vstIndex, slot).has_value();
}

bool ControllerParamManager::HasReservedInternalParam(int internalIndex, int slot) const
{
    return GetReservedInternalParamId(internalIndex, slot).has_value();
}

bool ControllerParamManager::RegisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener)
{
    return RegisterListenerAt(GetReservedInternalParamId(internalIndex, slot), listener);
}

bool ControllerParamManager::UnregisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener)
{
    return UnregisterListenerAt(GetReservedInternalParamId(internalIndex, slot), listener);
}

bool ControllerParamManager::RegisterReservedListener(int index, int slot, IParamListener* listener)
{
    return RegisterListenerAt(GetReservedParamId(index, slot), listener);
}

bool ControllerParamManager::UnregisterReservedListener(int index, int slot, IParamListener* listener)
{
    return UnregisterListenerAt(GetReservedParamId(index, slot), listener);
}

bool ControllerParamManager::RegisterListenerAt(std::optional<ParamId> id, IParamListener* listener)
{
    if (!id)
        return false;
    RegisterController(*id, listener);
    return true;
}

bool ControllerParamManager::UnregisterListenerAt(std::optional<ParamId> id, IParamListener* listener)
{
    if (!id || listener == nullptr)
        return false;
    listener->Unregister(*id);
    return true;
}

ParamInterface* ControllerParamManager::GetReservedParamInterface(int index, int slot)
{
    const auto id = GetReservedParamId(index, slot);
    return id ? &GetParamInterface(*id) : nullptr;
}

const ParamInterface* ControllerParamManager::GetReservedParamInterface(int index, int slot) const
{
    return const_cast<ControllerParamManager*>(this)->GetReservedParamInterface(index, slot);
}

ParamInterface& ControllerParamManager::GetReservedVstParamInterface(int vstIndex, int slot)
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

ParamInterface& ControllerParamManager::GetReservedInternalParamInterface(int internalIndex, int slot)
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

const ParamInterface& ControllerParamManager::GetReservedVstParamInterface(int vstIndex, int slot) const
{
    return const_cast<ControllerParamManager*>(this)->GetReservedVstParamInterface(vstIndex, slot);
}

const ParamInterface& ControllerParamManager::GetReservedInternalParamInterface(int internalIndex, int slot) const
{
    return const_cast<ControllerParamManager*>(this)->GetReservedInternalParamInterface(internalIndex, slot);
}

const ParamDescriptor& ControllerParamManager::GetParamDescriptor(ParamId id)
{
    return mOwner.mRegistry.GetDescriptor(id, mOwner.UseShadowSet());
}

bool ControllerParamManager::IsLoadingInProgress() const
{
    for (const SlotRecord& slot : mOwner.mRegistry.Slots())
        if (slot.mGuiBuilding)
            return true;
    return mOwner.mPresetApplying || mOwner.mApplyingPresetData;
}

void ControllerParamManager::ForwardViewHook(int, int, int) {}
void ControllerParamManager::ForwardViewHook2(int, int, int) {}
void ControllerParamManager::ForwardViewHook3(int, int, int) {}

void ControllerParamManager::SetParamDisplayName(ParamId id, const std::string& text)
{
    if (id == kNoParamId)
        return;
    BaseParameter* parameter = mOwner.FindParameter(id, mOwner.GetSlotView(id));
    if (parameter == nullptr || parameter->GetName() == text)
        return;
    parameter->SetName(text.empty() ? mOwner.LiveDescriptor(id).mDisplayName : text);
    if (mOwner.componentHandler != nullptr && mOwner.mIsInitialized && !IsInternalParam(id) &&
        !IsUnderPresetLoad(mOwner.mPresetManager) && !mOwner.mApplyingPresetData)
        mOwner.componentHandler->restartComponent(Vst::kParamTitlesChanged);
}

void ControllerParamManager::SetParamFloat(ParamId id, double value)
{
    if (id == kNoParamId)
        return;
    if (BaseParameter* parameter = mOwner.FindParameter(id, mOwner.GetSlotView(id)))
        parameter->SetDefaultValue(static_cast<float>(value));
}

void ControllerParamManager::SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : mOwner.FindParameter(id, mOwner.GetSlotView(id));
    if (parameter == nullptr)
        return;
    if (auto* vst = dynamic_cast<VstParam*>(parameter))
        if (&vst->GetMapping() != &mapper)
            vst->SetMapping(mapper);
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mOwner.mRegistry.Slots()[slot].mInstrumentId))
    {
        ParamDescriptor& descriptor = desc->GetDescriptor(RemoveParamSlot(id));
        if (&descriptor.mMapping != &mapper)
            descriptor.mMapping = mapper;
    }
}

void ControllerParamManager::SetParamTextField(ParamId id, const std::string& text)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : mOwner.FindParameter(id, mOwner.GetSlotView(id));
    if (parameter == nullptr)
        return;
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mOwner.mRegistry.Slots()[slot].mInstrumentId))
        desc->GetDescriptor(RemoveParamSlot(id)).mUnit = text;
    // The parameter's own unit text has no setter; its descriptor holds the text for new parameters.
}

// ---------------------------------------------------------------------------------------------------------
// Edits
bool ControllerParamManager::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    if (!mOwner.IsOnMessageThread() && mOwner.mMessageListener)
    {
        ParamValue copy(value);
        mOwner.mMessageListener->Post(BaseControllerMessageListener::kSetParamValue, source, static_cast<int32_t>(id),
                                      std::move(copy));
        return true;
    }
    return SetParamValueHere(source, id, value);
}

bool ControllerParamManager::SetParamValueHere(int source, ParamId id, const ParamValue& value)
{
    uint32_t slot = 0;
    if (!mOwner.mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    const SlotView view = mOwner.GetLiveSlotView(slot);
    auto* parameter = static_cast<BaseParameter*>(mOwner.FindParamInterface(id, view));
    return performEdit(EditSource::Of(source), id, value, parameter, slot);
}

bool ControllerParamManager::SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value)
{
    if (!mOwner.IsOnMessageThread() && mOwner.mMessageListener)
    {
        ParamValue copy(value);
        mOwner.mMessageListener->Post(BaseControllerMessageListener::kSetParamValueFromAnyThread, source,
                                      static_cast<int32_t>(id), std::move(copy));
        return true;
    }
    uint32_t slot = 0;
    if (!mOwner.mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    const SlotView view = mOwner.GetLiveSlotView(slot);
    BaseParameter* parameter = mOwner.FindParameter(id, view);
    if (parameter == nullptr)
        return false;
    if (parameter->GetValue().IsFloat() != value.IsFloat())
        return false;
    if (parameter->GetValue() == value)
        return true;
    return performEdit(EditSource::Of(source), id, value, parameter, slot);
}

bool ControllerParamManager::performEdit(EditSource source, ParamId id, const ParamValue& value,
                                         BaseParameter* parameter, uint32_t slot)
{
    if (parameter == nullptr)
        return false;
    const EditPath& path = EditPathOf(source);
    const bool ownGesture = path.mOwnGesture && !IsInternalParam(id) && id < kParamSlotStride;
    if (ownGesture)
        mOwner.beginEdit(id);

    // Validation comes before the undo hand-off: a refused value leaves no undo step.
    const ParamDescriptor& descriptor = mOwner.LiveDescriptor(id);
    if (!ValidateEdit(path, source, value, descriptor))
    {
        if (ownGesture)
            mOwner.endEdit(id);
        return false;
    }
    RecordEditUndo(path, source, id, parameter->GetValue(), value);

    if (path.mStopsAtProToolsProgramChange && mOwner.mHostFamily == HostFamily::ProTools &&
        (descriptor.mVstFlags & VstFlags::ProgramChange))
        return true;

    if (path.mIsHostAutomation && !IsInternalParam(id) && mParamIdAutomation == kNoParamId)
    {
        CLOG("parameters", LogLevel::Info, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = id;
    }
    struct AutomationGuard
    {
        ControllerParamManager& controller;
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
        mOwner.endEdit(id);
    return true;
}

bool ControllerParamManager::ValidateEdit(const EditPath& path, EditSource source, const ParamValue& value,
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
        CLOG("parameters", LogLevel::Error, "stream parameter ", descriptor.mName, " refused from source ",
             source.Number());
        return false;
    }
    return true;
}

void ControllerParamManager::RecordEditUndo(const EditPath& path, EditSource source, ParamId id,
                                            const ParamValue& oldValue, const ParamValue& value)
{
    if (path.mRecordsUndo)
        mOwner.AddParameterUndoableChange(source.Number(), id, oldValue, value, false);
}

void ControllerParamManager::MarkEditModified(const EditPath& path, ParamId id, const ParamValue& value,
                                              const BaseParameter& parameter, uint32_t slot,
                                              const ParamDescriptor& descriptor)
{
    if (mOwner.mPresetManager == nullptr || path.mMarksModified == EditPath::Modified::Never ||
        (path.mMarksModified == EditPath::Modified::WhenDescriptorAsks && !descriptor.mUpdatePresetChangeFromEngine))
        return;
    const uint32_t saved = ParamFlags::SavedInState | ParamFlags::SavedInPreset | ParamFlags::SavedInPrefFile;
    bool building = false;
    for (const SlotRecord& record : mOwner.mRegistry.Slots())
        building = building || record.mGuiBuilding;
    const bool mappingEdit = mOwner.mMappingMgr != nullptr && mOwner.mMappingMgr->IsEditingMapping();
    if ((descriptor.mFlags & saved) && !(descriptor.mFlags & ParamFlags::NotSetModified) &&
        !mOwner.mPresetManager->IsPresetLoading() && !building && !mappingEdit &&
        (parameter.GetValue() != value || path.mMarksUnchanged))
        mOwner.mPresetManager->MarkPresetModified(id, slot, descriptor.mSingleId);
}

void ControllerParamManager::NotifyEdit(const EditPath& path, EditSource source, ParamId id, const ParamValue& value,
                                        BaseParameter& parameter, uint32_t slot)
{
    if (path.mNotifyOnly)
        parameter.NotifyListeners(value, source.Number());
    else
        parameter.SetValue(ParamValue(value), source.Number(),
                           path.mNotifiesListeners ? NotifyMode::Always : NotifyMode::Never);

    if (mOwner.mMappingMgr == nullptr || !mOwner.mMappingMgr->SlotMappingFlag(slot, 0))
    {
        if (mOwner.mMappingMgr != nullptr &&
            (mOwner.mMappingMgr->SlotMappingFlag(slot, 1) || mOwner.mMappingMgr->SlotMappingFlag(slot, 2)))
        {
            if (parameter.GetValue().IsFloat())
                mOwner.ShowParameterEditOnDisplay(id, parameter.GetValue().GetFloat());
        }
    }

    // A new MIDI channel from the GUI silences the engine and releases the on-screen keys.
    if (path.mIsGuiEdit)
    {
        const auto channel = GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0);
        if (channel && *channel == id)
        {
            if (const auto allSoundsOff = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
                    mOwner.mRegistry.Slots()[0].mInstrumentId, kAllSoundsOffParamName))
            {
                SetParamValue(ChangeSource::Internal, *allSoundsOff, ParamValue(1.0f));
                SetParamValue(ChangeSource::Internal, *allSoundsOff, ParamValue(0.0f));
            }
            if (mOwner.mGui != nullptr)
                for (int note = 0; note < 128; ++note)
                    mOwner.mGui->SetNoteKeyState(note, false);
        }
    }
}

void ControllerParamManager::PropagateEditMappings(const EditPath& path, EditSource source, ParamId id,
                                                   const ParamValue& value, const ParamDescriptor& descriptor,
                                                   uint32_t roles)
{
    if (roles == 0 || mOwner.mMappingMgr == nullptr || !path.mPropagatesMappings)
        return;
    if (roles & MappingRole::Mappable)
    {
        if (descriptor.mMappingCount == 1)
            mOwner.mMappingMgr->ForwardProxyEdit(source.Number(), id, value);
        else
            mOwner.mMappingMgr->SetMacroValue(id, value);
    }
    if (roles & (MappingRole::MappingAmount | MappingRole::MappingAmountEnv | MappingRole::MappingMinValue |
                 MappingRole::MappingMaxValue))
        mOwner.mMappingMgr->OnCompanionEdited(source.Number(), id);
    if (roles & (MappingRole::MappingBaseValue | MappingRole::MappingTotalValue))
        if (const auto entry = mOwner.mMappingMgr->GetParamMappingByName(
                descriptor.mMappableParamName, descriptor.mMappingIndex, static_cast<int32_t>(GetParamSlot(id))))
        {
            if (roles & MappingRole::MappingBaseValue)
                mOwner.mMappingMgr->ApplyBaseValue(source.Number(), *entry, value);
            if (roles & MappingRole::MappingTotalValue)
                SetParamValue(source.Number(), *entry, ParamValue(value));
        }
    if (roles & MappingRole::MacroName)
        mOwner.mMappingMgr->OnMacroNameChanged(id);
}

void ControllerParamManager::ForwardEdit(const EditPath& path, ParamId id, BaseParameter& parameter, uint32_t slot,
                                         const ParamDescriptor& descriptor, uint32_t roles)
{
    bool forwardWanted = path.mForwards;
    if (mOwner.mHostFamily == HostFamily::FlStudio)
    {
        forwardWanted = path.mForwardsUnderFlStudio;
        if (path.mIsHostAutomation && !(descriptor.mVstFlags & VstFlags::CanAutomate))
            for (size_t entry = 0; entry < kProxyEntriesPerName; ++entry)
            {
                const ReservedParamIds& ids = mOwner.mRegistry.GetReservedIds(false);
                const auto bend = ids.Proxy(ReservedVstIndex::PitchBendProxy - kReservedVstParamCount, entry, 0);
                const auto wheel = ids.Proxy(ReservedVstIndex::ModWheelProxy - kReservedVstParamCount, entry, 0);
                if ((bend && *bend == id) || (wheel && *wheel == id))
                    forwardWanted = true;
            }
    }
    const bool forward = (mOwner.mIsInitialized && !mOwner.mIsTerminating.load() && forwardWanted) ||
                         (descriptor.mFlags & ParamFlags::AudioSamplePath);

    if ((forward || path.mStoresPreferences) && (descriptor.mFlags & ParamFlags::SavedInPrefFile) &&
        mOwner.mIsInitialized)
        mOwner.StoreSlotPreferences(slot, id);
    if (!forward)
        return;

    if (IsInternalParam(id) || slot != 0)
    {
        mOwner.SendParamToProcessor(id, parameter.GetValue());
    }
    else if (mOwner.mHostFamily == HostFamily::ProTools && mParamIdAutomation != kNoParamId && mParamIdAutomation != id)
    {
        CLOG("parameters", LogLevel::Warning, "dont performEdit ", id, " (", descriptor.mName, ") during parameter ",
             mParamIdAutomation, " automation. Send directly to the processor.");
        mOwner.SendParamToProcessor(id, parameter.GetValue());
    }
    else if (!((roles & MappingRole::Mappable) && descriptor.mMappedSlot == -1 && descriptor.mMappingCount == 1))
    {
        // An edit that follows the one the user's gesture holds (an effect type setting its slot's mix and
        // switches) is a gesture of its own for the host, inside the held one.
        const bool nestedGesture = path.mIsGuiEdit && mEditedParamId != kNoParamId && mEditedParamId != id &&
                                   std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), id) ==
                                       mOpenHostGestures.end();
        if (nestedGesture)
            mOwner.EditControllerEx1::beginEdit(id);
        mParamIdSentToHost = id;
        CLOG("parameters", LogLevel::Notice, "[performEdit] ", id, " ", descriptor.mName);
        const float stored = parameter.GetValue().IsFloat() ? parameter.GetValue().GetFloat() : 0.0f;
        const tresult answer = mOwner.EditControllerEx1::performEdit(id, stored);
        mParamIdSentToHost = kNoParamId;
        if (nestedGesture)
            mOwner.EditControllerEx1::endEdit(id);
        if (answer != kResultOk)
            CLOG("message", LogLevel::Warning, "could not send vst param perform edit : id ", id, " name ",
                 descriptor.mName, " value ", stored);
    }
}

ParamId ControllerParamManager::ResolveHostEditId(const ParamDescriptor& descriptor, ParamId id)
{
    ParamId c = kNoParamId;
    const ParamDescriptor& own = GetParamDescriptor(id);
    const uint32_t ownRoles = own.mMappingRoles.Load();
    if (mOwner.mMappingMgr != nullptr && (ownRoles & MappingRole::Mappable) && own.mMappedSlot == -1 &&
        own.mMappingCount == 1)
        if (!mOwner.mMappingMgr->GetParamMapping(id, c))
            c = kNoParamId;
    ParamId b = id;
    const uint32_t roles = descriptor.mMappingRoles.Load();
    if (mOwner.mMappingMgr != nullptr &&
        (roles & (MappingRole::MappingAmountEnv | MappingRole::MappingMinValue | MappingRole::MappingMaxValue)))
    {
        const auto entry = mOwner.mMappingMgr->GetParamMappingByName(
            descriptor.mMappableParamName, descriptor.mMappingIndex, static_cast<int32_t>(GetParamSlot(id)));
        b = c = entry.value_or(kNoParamId);
    }
    if (mOwner.mMappingMgr != nullptr && b != kNoParamId && GetParamSlot(b) > 0)
        for (const auto& destination : mOwner.mMappingMgr->GetMappedDestinations(b))
            if (destination.mId != kNoParamId && destination.mRange == -1)
                c = destination.mId;
    return c != kNoParamId ? c : b;
}

void ControllerParamManager::BeginEdit(ParamId hostId)
{
    if (IsInternalParam(hostId) || hostId > 999999 || hostId == mEditedParamId)
        return;
    // A widget taking hold of a parameter a controller moves: the controller's gesture ends first.
    if (const auto held = std::find(mControllerGestures.begin(), mControllerGestures.end(), hostId);
        held != mControllerGestures.end())
    {
        mControllerGestures.erase(held);
        mOwner.EditControllerEx1::endEdit(hostId);
    }
    if (mEditedParamId != kNoParamId)
        CLOG("parameters", LogLevel::Error, "[BeginEdit] Currently editing param ", mEditedParamId,
             " while receiving another param ", hostId);
    mEditedParamId = hostId;
    // A gesture the host already holds open is not begun twice.
    if (std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), hostId) != mOpenHostGestures.end())
        return;
    CLOG("parameters", LogLevel::Notice, "[BeginEdit] ", hostId);
    mOpenHostGestures.push_back(hostId);
    mOwner.beginEdit(hostId);
}

void ControllerParamManager::EndEdit(ParamId hostId)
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
        mOwner.endEdit(hostId);
    }
    mEditedParamId = kNoParamId;
}

void ControllerParamManager::BeginParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = mOwner.LiveDescriptor(id);
    BeginEdit(ResolveHostEditId(descriptor, id));
    mOwner.mUndo.BeginParamEdit(source, id, mOwner.GetUndoFlags());
}

void ControllerParamManager::EndParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = mOwner.LiveDescriptor(id);
    EndEdit(ResolveHostEditId(descriptor, id));
    mOwner.mUndo.EndParamEdit(source, id, mOwner.GetUndoFlags());
}

bool ControllerParamManager::SetMonoLayout(bool monoInput, bool monoOutput)
{
    bool set = false;
    const auto apply = [this, &set](int index, bool on) {
        if (const auto id = GetReservedParamId(index, 0))
        {
            SetParamValue(ChangeSource::Internal, *id, ParamValue(on ? 1.0f : 0.0f));
            set = true;
        }
    };
    apply(ReservedIndex::Mono, monoInput && monoOutput);
    apply(ReservedIndex::MonoInput, monoInput);
    apply(ReservedIndex::MonoOutput, monoOutput);
    return set;
}

void ControllerParamManager::ResetMidiControllerParam()
{
    if (const auto id = GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0))
        SetParamValue(ChangeSource::Internal, *id, ParamValue(0.0f));
}

bool ControllerParamManager::SendControllerValueToHost(ParamId id, float value)
{
    // Inside a gesture the host holds already (a widget's), the value needs none of its own.
    if (mEditedParamId == id ||
        std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), id) != mOpenHostGestures.end())
    {
        mParamIdSentToHost = id;
        const tresult answer = mOwner.EditControllerEx1::performEdit(id, value);
        mParamIdSentToHost = kNoParamId;
        return answer == kResultOk;
    }
    if (!HoldsControllerGesture(id))
    {
        mControllerGestures.push_back(id);
        mOwner.EditControllerEx1::beginEdit(id);
    }
    mParamIdSentToHost = id;
    const tresult answer = mOwner.EditControllerEx1::performEdit(id, value);
    mParamIdSentToHost = kNoParamId;
    // Each value starts the quiet over; without a timer to end it later the gesture ends now.
    if (BaseControllerMessageListener* listener = mOwner.GetMessageListener())
        listener->startTimer(BaseControllerMessageListener::kControllerGestureTimer, kControllerQuietMs);
    else
        EndControllerGestures();
    return answer == kResultOk;
}

void ControllerParamManager::EndControllerGestures()
{
    // Taken first: an end may bring the host back here.
    const std::vector<ParamId> held = std::move(mControllerGestures);
    mControllerGestures.clear();
    for (const ParamId id : held)
        mOwner.EditControllerEx1::endEdit(id);
}

bool ControllerParamManager::HoldsControllerGesture(ParamId id) const
{
    return std::find(mControllerGestures.begin(), mControllerGestures.end(), id) != mControllerGestures.end();
}

bool ControllerParamManager::SendValueToHost(ParamId id, float value)
{
    const bool ownGesture = mEditedParamId != id;
    if (ownGesture)
        mOwner.EditControllerEx1::beginEdit(id);
    mParamIdSentToHost = id;
    const tresult answer = mOwner.EditControllerEx1::performEdit(id, value);
    mParamIdSentToHost = kNoParamId;
    if (ownGesture)
        mOwner.EditControllerEx1::endEdit(id);
    return answer == kResultOk;
}
} // namespace WrapperLib
