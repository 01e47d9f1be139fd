/*
 * Carries parameter edits from widgets, the host, controllers and internal code to the stored
 * value, the listeners, the macro mappings, and the host or the processor. An edit made off the
 * message thread is first offered to the poster; otherwise the parameter is looked up and
 * performEdit runs its stages, steered by the EditPath of the edit's source. The lookups and
 * listener methods resolve ids through the registry and need CreateNotifier to have run before a
 * listener is added. mEditedParamId, the two gesture lists and mParamIdAutomation record what is
 * in progress, and decide whether a value sent to the host needs a gesture of its own.
 */
#include "wrapperlib/src/VST3/ControllerParamManager.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerPrograms.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/actions/PolyLimiter.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
// Without a preset manager no load can be in progress, so null answers false.
bool IsUnderPresetLoad(const IPresetManagerLink* manager)
{
    return manager != nullptr && manager->IsPresetLoading();
}
} // namespace

ControllerParamManager::ControllerParamManager(IControllerCore& core, ControllerParamRegistry& registry,
                                               UndoRecorder& undo)
    : mCore(core), mRegistry(registry), mUndo(undo)
{
}

ControllerParamManager::~ControllerParamManager() = default;

// Registration uses mNotifier without a null check, so this comes before RegisterController,
// AddParamListener and ChangeRegisteredController. Calling it again replaces the notifier.
void ControllerParamManager::CreateNotifier()
{
    mNotifier = std::make_unique<ParameterNotifier>();
}

// After this no listener may be added until CreateNotifier has run again.
void ControllerParamManager::ReleaseNotifier()
{
    mNotifier.reset();
}

// The shadow rule is asked on every call, so one id can resolve to different parameters before,
// during and after a load. Take a fresh view for each operation rather than keeping one.
SlotView ControllerParamManager::ViewOf(ParamId id)
{
    return mRegistry.GetSlotView(id, mCore.UseShadowSet());
}

// A snapshot of the controller's state at the time of the call, handed to the undo recorder with
// each change and each gesture boundary.
UndoControllerFlags ControllerParamManager::UndoFlags() const
{
    UndoControllerFlags flags;
    flags.mInitialized = mCore.IsInitialized();
    flags.mTerminating = mCore.IsTerminating();
    flags.mRestoringState = mCore.IsApplyingPresetData();
    return flags;
}

// ---------------------------------------------------------------------------------------------------------
// MIDI learn's selection

void ControllerParamManager::SetLastSelectedParameterId(ParamId id, bool clear, bool toggle)
{
    // mLearn is used unchecked here and in the methods below, so it must be set first. The
    // assignment manager it returns may be null and is tested.
    mLearn->SelectForMidiLearn(id, clear, toggle);
}

int32_t ControllerParamManager::MIDICCAssignmentParamChanged()
{
    JuceVelmoraLib::IMidiAssignmentManager* learn = mLearn->GetMidiAssignmentManager();
    // -1 stands for no selection, and also for no assignment manager; ClearMidiLearnSelection
    // writes the same -1.
    return learn != nullptr ? learn->GetCurrentParamIdSelectedForMidiCCAssignment() : -1;
}

bool ControllerParamManager::IsMidiAssignModeOn()
{
    JuceVelmoraLib::IMidiAssignmentManager* learn = mLearn->GetMidiAssignmentManager();
    return learn != nullptr && learn->IsMidiAssignModeOn();
}

void ControllerParamManager::ClearMidiLearnSelection()
{
    if (JuceVelmoraLib::IMidiAssignmentManager* learn = mLearn->GetMidiAssignmentManager())
        learn->SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
}

bool ControllerParamManager::IsReplayingUndo() const
{
    return mUndo.GetHistory().IsPerforming();
}

// ---------------------------------------------------------------------------------------------------------
// Lookups and listeners
ParamInterface& ControllerParamManager::GetParamInterface(ParamId id)
{
    // kNoParamId and an id without a parameter end alike, in the log entry and std::out_of_range,
    // so the returned reference needs no test. Callers that expect a missing parameter must check
    // before or catch.
    if (id != kNoParamId)
        if (ParamInterface* parameter = ControllerParamRegistry::FindParamInterface(id, ViewOf(id)))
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
    // The listener is added only once the parameter is found, so an unknown id leaves no
    // registration behind. The notifier is also told whether a shadow load mode is active, which
    // AddParamListener does not pass on.
    const SlotView view = ViewOf(id);
    const int mode = mCore.GetShadowLoadMode();
    if (id != kNoParamId)
        if (ParamInterface* parameter = ControllerParamRegistry::FindParamInterface(id, view))
        {
            mNotifier->AddListener(id, listener, mode != 0);
            return *parameter;
        }
    // Reached when the lookup found nothing; GetParamInterface reports the id and throws.
    return GetParamInterface(id);
}

int ControllerParamManager::AddParamListener(ParamId id, IParamListener* listener)
{
    // Unlike RegisterController, this does not ask whether the parameter exists, so a listener can
    // be added for an id that has none yet.
    if (id != kNoParamId)
        mNotifier->AddListener(id, listener, false);
    // The number advances on every call, even for kNoParamId, where nothing was registered.
    // Unregistering goes by id and listener, not by this number.
    return mRegistrationCounter++;
}

void ControllerParamManager::UnregisterController(ParamId id, IParamListener* listener)
{
    if (id == kNoParamId || listener == nullptr)
        return;
    // The listener drops its own registration; the notifier is not called here. An unknown id is
    // only logged, where RegisterController would throw.
    if (ControllerParamRegistry::FindParameter(id, ViewOf(id)) != nullptr)
    {
        listener->Unregister(id);
        return;
    }
    CLOG("internal", LogLevel::Error, "\n[LOG] ## inParamId = ", id,
         "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", (id & ~kInternalParamBit),
         "\nBaseController:", __LINE__, " [ Velmora::WrapperLib::BaseController::UnregisterController ] ");
}

void ControllerParamManager::ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId)
{
    if (listener == nullptr)
        return;
    // The old registration goes before the new one is added. An unknown old id is logged and does
    // not stop the move, and kNoParamId on either side turns the call into a plain add or a plain
    // removal.
    if (oldId != kNoParamId)
    {
        if (ControllerParamRegistry::FindParameter(oldId, ViewOf(oldId)) != nullptr)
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

OptionalParamId ControllerParamManager::GetReservedParamId(int index, int slot) const
{
    // An empty result means the slot has no parameter in that reserved role, which is an ordinary
    // case that callers must handle.
    return mRegistry.GetReservedParamId(index, slot, mCore.UseShadowSet());
}

OptionalParamId ControllerParamManager::GetReservedInternalParamId(int internalIndex, int slot) const
{
    return mRegistry.GetReservedInternalParamId(internalIndex, slot, mCore.UseShadowSet());
}

OptionalParamId ControllerParamManager::GetReservedVstParamId(int vstIndex, int slot) const
{
    return mRegistry.GetReservedVstParamId(vstIndex, slot, mCore.UseShadowSet());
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
    // False reports an absent reserved parameter. An id that is reserved but has no parameter
    // still throws from RegisterController.
    if (!id)
        return false;
    RegisterController(*id, listener);
    return true;
}

bool ControllerParamManager::UnregisterListenerAt(std::optional<ParamId> id, IParamListener* listener)
{
    if (!id || listener == nullptr)
        return false;
    // Goes straight to the listener, without the existence test and log entry of
    // UnregisterController.
    listener->Unregister(*id);
    return true;
}

ParamInterface* ControllerParamManager::GetReservedParamInterface(int index, int slot)
{
    const auto id = GetReservedParamId(index, slot);
    // Null covers only an absent reserved id; a reserved id whose parameter cannot be found
    // throws.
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
        // The name serves the message alone. The sign is tested before the cast, since a negative
        // index would become a huge size_t; an index outside the table leaves the name empty.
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
    // Follows the shadow rule, whereas performEdit, BeginParamEdit and EndParamEdit read the
    // normal set's descriptor.
    return mRegistry.GetDescriptor(id, mCore.UseShadowSet());
}

bool ControllerParamManager::IsLoadingInProgress() const
{
    // One slot still building its GUI is enough, whichever it is, and the two preset phases count
    // as loading too.
    for (const SlotRecord& slot : mRegistry.Slots())
        if (slot.mGuiBuilding)
            return true;
    return mCore.IsPresetApplying() || mCore.IsApplyingPresetData();
}

void ControllerParamManager::SetParamDisplayName(ParamId id, const std::string& text)
{
    if (id == kNoParamId)
        return;
    BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, ViewOf(id));
    // An unchanged name returns early, which spares the host a needless restart call.
    if (parameter == nullptr || parameter->GetName() == text)
        return;
    // An empty text brings back the display name of the normal set's descriptor.
    parameter->SetName(text.empty() ? mRegistry.GetDescriptor(id, false).mDisplayName : text);
    // The host is told to read the titles again only for parameters it knows and only outside a
    // preset load, so a load that renames many parameters does not trigger a restart for each of
    // them.
    if (mCore.IsInitialized() && !IsInternalParam(id) && !IsUnderPresetLoad(mPresets) && !mCore.IsApplyingPresetData())
        mCore.HostRestart(Steinberg::Vst::kParamTitlesChanged);
}

void ControllerParamManager::SetParamFloat(ParamId id, double value)
{
    if (id == kNoParamId)
        return;
    // This sets the default value; the current value changes only through the edit methods below.
    if (BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, ViewOf(id)))
        parameter->SetDefaultValue(static_cast<float>(value));
}

void ControllerParamManager::SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : ControllerParamRegistry::FindParameter(id, ViewOf(id));
    if (parameter == nullptr)
        return;
    // Addresses are compared, not contents: the caller may pass the very mapping this parameter
    // holds, and that needs no copy onto itself.
    if (auto* vst = dynamic_cast<VstParam*>(parameter))
        if (&vst->GetMapping() != &mapper)
            vst->SetMapping(mapper);
    // The id carries its slot. The slot leads to the instrument, and the id without it finds the
    // descriptor in that instrument's array, which is shared by everything that reads the
    // instrument's descriptors.
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mRegistry.Slots()[slot].mInstrumentId))
    {
        ParamDescriptor& descriptor = desc->GetDescriptor(RemoveParamSlot(id));
        if (&descriptor.mMapping != &mapper)
            descriptor.mMapping = mapper;
    }
}

void ControllerParamManager::SetParamTextField(ParamId id, const std::string& text)
{
    BaseParameter* parameter = id == kNoParamId ? nullptr : ControllerParamRegistry::FindParameter(id, ViewOf(id));
    if (parameter == nullptr)
        return;
    // The unit is written twice, to the live parameter and to the instrument's shared descriptor,
    // so that both give the same text.
    parameter->SetUnit(text);
    const uint32_t slot = GetParamSlot(id);
    if (InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mRegistry.Slots()[slot].mInstrumentId))
        desc->GetDescriptor(RemoveParamSlot(id)).mUnit = text;
}

// ---------------------------------------------------------------------------------------------------------
// Edits
bool ControllerParamManager::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    // True here means that the poster took the edit, not that it was applied; a later refusal by
    // ValidateEdit does not reach this caller.
    if (PostEdit(false, source, id, value))
        return true;
    return SetParamValueHere(source, id, value);
}

bool ControllerParamManager::PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value)
{
    // False tells the caller to run the edit itself on its own thread. That happens on the message
    // thread, without a poster, or when the poster declines.
    if (mCore.IsOnMessageThread() || mPoster == nullptr)
        return false;
    return mPoster->PostEdit(*this, fromAnyThread, source, id, value);
}

void ControllerParamManager::ReleaseOnScreenKeys()
{
    // Covers the MIDI note range 0 to 127, since no record is kept here of which keys are down.
    if (mGui != nullptr)
        for (int note = 0; note < 128; ++note)
            mGui->SetNoteKeyState(note, false);
}

bool ControllerParamManager::SetParamValueHere(int source, ParamId id, const ParamValue& value)
{
    uint32_t slot = 0;
    if (!mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    // The false picks the normal set, so edits go there even while the shadow rule points lookups
    // at the other set.
    const SlotView view = mRegistry.GetTableSlotView(slot, false);
    // A lookup that finds nothing stays null through the cast, and performEdit refuses it.
    auto* parameter = static_cast<BaseParameter*>(ControllerParamRegistry::FindParamInterface(id, view));
    return performEdit(EditSource::Of(source), id, value, parameter, slot);
}

bool ControllerParamManager::SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value)
{
    if (PostEdit(true, source, id, value))
        return true;
    uint32_t slot = 0;
    if (!mRegistry.DescProxy().GetSlotIdFromParamId(id, slot))
        return false;
    const SlotView view = mRegistry.GetTableSlotView(slot, false);
    BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, view);
    if (parameter == nullptr)
        return false;
    // Compares only float against non-float; lengths are left to ValidateEdit.
    if (parameter->GetValue().IsFloat() != value.IsFloat())
        return false;
    // An equal value counts as done, without listeners, undo or forwarding. SetParamValueHere has
    // no such shortcut, so there a repeated value runs through all the stages.
    if (parameter->GetValue() == value)
        return true;
    return performEdit(EditSource::Of(source), id, value, parameter, slot);
}

// The stages depend on their order: validate, record undo, mark the preset, store and notify, pass
// on to mappings, forward. The undo record and the preset mark need the old value, and forwarding
// reads the newly stored one. False means refused, without a parameter, or a notification only.
bool ControllerParamManager::performEdit(EditSource source, ParamId id, const ParamValue& value,
                                         BaseParameter* parameter, uint32_t slot)
{
    if (parameter == nullptr)
        return false;
    const EditPath& path = EditPathOf(source);
    // Internal parameters and those of higher slots get no host gesture, because ForwardEdit sends
    // them to the processor instead of the host.
    const bool ownGesture = path.mOwnGesture && !IsInternalParam(id) && id < kParamSlotStride;
    if (ownGesture)
        mCore.HostBeginEdit(id);

    // Validation comes before the undo hand-off: a refused value leaves no undo step.
    const ParamDescriptor& descriptor = mRegistry.GetDescriptor(id, false);
    if (!ValidateEdit(path, source, value, descriptor))
    {
        // The gesture was begun before validation, so a refusal has to end it.
        if (ownGesture)
            mCore.HostEndEdit(id);
        return false;
    }
    RecordEditUndo(path, source, id, parameter->GetValue(), value);

    if (path.mStopsAtProToolsProgramChange && mCore.GetHostFamily() == HostFamily::ProTools &&
        (descriptor.mVstFlags & VstFlags::ProgramChange))
    {
        if (mPrograms != nullptr)
            mPrograms->ApplyProgramChangeValue(id, value.IsFloat() ? value.GetFloat() : 0.0f);
        return true;
    }

    // Only the first host edit takes the mark. If the host moves 12 and a listener then sets 40,
    // the mark stays at 12 during the edit of 40, and ForwardEdit can tell that 40 merely follows.
    if (path.mIsHostAutomation && !IsInternalParam(id) && mParamIdAutomation == kNoParamId)
    {
        CLOG("parameters", LogLevel::Info, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = id;
    }
    // Clears the mark on every way out, an exception or the notify-only return included. The id
    // test keeps a nested edit of 40 from clearing the mark that belongs to 12.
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

    // Has to come before NotifyEdit: it compares the stored value with the new one, and after
    // storing they would be equal.
    MarkEditModified(path, id, value, *parameter, slot, descriptor);
    NotifyEdit(path, source, id, value, *parameter, slot);
    // A notification only ends here, after the follow-ups and before the mappings.
    if (path.mNotifyOnly)
        return false;
    // Read once, so that the mappings and the forwarding decide on the same roles even if those
    // change in between.
    const uint32_t roles = descriptor.mMappingRoles.Load();
    PropagateEditMappings(path, source, id, value, descriptor, roles);
    ForwardEdit(path, source, id, *parameter, slot, descriptor, roles);
    if (ownGesture)
        mCore.HostEndEdit(id);
    return true;
}

bool ControllerParamManager::ValidateEdit(const EditPath& path, EditSource source, const ParamValue& value,
                                          const ParamDescriptor& descriptor) const
{
    // The default value sets the accepted kind and size. With a default of length 4, a value of
    // length 4 or less passes and one of length 5 is refused, unless the parameter has
    // VariableSize.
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
        RecordUndoableChange(source.Number(), id, oldValue, value, false);
}

void ControllerParamManager::RecordForcedUndo(int source, ParamId id, float value)
{
    // Only float parameters are recorded. The step runs from the present value to the given one,
    // and this method does not set that value itself.
    const BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, ViewOf(id));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return;
    RecordUndoableChange(source, id, parameter->GetValue(), ParamValue(value), true);
}

void ControllerParamManager::RecordUndoableChange(int source, ParamId id, const ParamValue& oldValue,
                                                  const ParamValue& newValue, bool force)
{
    // For host automation of a mapped parameter the undo step also carries the mapping's target;
    // in the other cases the mark stays kNoParamId.
    ParamId mark = kNoParamId;
    if (EditPathOf(source).mIsHostAutomation && mMappingMgr != nullptr)
    {
        // A failing mapping lookup costs only the mark; the undo step is still recorded below.
        try
        {
            ParamId target = kNoParamId;
            if (mMappingMgr->GetParamMapping(id, target))
                mark = target;
        }
        catch (const std::exception& error)
        {
            CLOG("internal", LogLevel::Error, "exception caught in RecordUndoableChange :", error.what());
        }
    }
    mUndo.AddParameterUndoableChange(source, id, oldValue, newValue, UndoFlags(), force, mark);
}

void ControllerParamManager::MarkEditModified(const EditPath& path, ParamId id, const ParamValue& value,
                                              const BaseParameter& parameter, uint32_t slot,
                                              const ParamDescriptor& descriptor)
{
    if (mPresets == nullptr || path.mMarksModified == EditPath::Modified::Never ||
        (path.mMarksModified == EditPath::Modified::WhenDescriptorAsks && !descriptor.mUpdatePresetChangeFromEngine))
        return;
    // Only a parameter that is saved somewhere can make the preset differ from its stored form.
    const uint32_t saved = ParamFlags::SavedInState | ParamFlags::SavedInPreset | ParamFlags::SavedInPrefFile;
    bool building = false;
    // One slot building its GUI holds the mark back for all slots, since values set during the
    // build are not the user's changes.
    for (const SlotRecord& record : mRegistry.Slots())
        building = building || record.mGuiBuilding;
    const bool mappingEdit = mMappingMgr != nullptr && mMappingMgr->IsEditingMapping();
    // NotSetModified, a preset load and a mapping edit suppress the mark too. An unchanged value
    // marks the preset only when the path has mMarksUnchanged.
    if ((descriptor.mFlags & saved) && !(descriptor.mFlags & ParamFlags::NotSetModified) &&
        !mPresets->IsPresetLoading() && !building && !mappingEdit &&
        (parameter.GetValue() != value || path.mMarksUnchanged))
        mPresets->MarkPresetModified(id, slot, descriptor.mSingleId);
}

void ControllerParamManager::NotifyEdit(const EditPath& path, EditSource source, ParamId id, const ParamValue& value,
                                        BaseParameter& parameter, uint32_t slot)
{
    // A notify-only edit tells the listeners the new value but leaves the stored one alone. On the
    // other branch the value is stored, and a path may still keep the listeners quiet.
    if (path.mNotifyOnly)
        parameter.NotifyListeners(value, source.Number());
    else
        parameter.SetValue(ParamValue(value), source.Number(),
                           path.mNotifiesListeners ? NotifyMode::Always : NotifyMode::Never);

    // Flag 0 of the slot skips both follow-ups. Flag 1 or 2 only shows the value on the display;
    // with none of them, or without a mapping manager, linked parameters are set as well.
    if (mMappingMgr == nullptr || !mMappingMgr->SlotMappingFlag(slot, 0))
    {
        if (mMappingMgr != nullptr && (mMappingMgr->SlotMappingFlag(slot, 1) || mMappingMgr->SlotMappingFlag(slot, 2)))
        {
            if (parameter.GetValue().IsFloat())
                mCore.ShowParameterEditOnDisplay(id, parameter.GetValue().GetFloat());
        }
        else if (parameter.GetValue().IsFloat())
        {
            // Each linked value goes through SetParamValue with the same source, so it runs a full
            // edit of its own inside this one, before this edit's mappings and forwarding.
            std::vector<std::pair<ParamId, float>> linked;
            mCore.GetLinkedValues(slot, id, parameter.GetValue().GetFloat(), linked);
            for (const auto& [other, otherValue] : linked)
                SetParamValue(source.Number(), other, ParamValue(otherValue));
        }
    }

    // A new MIDI channel from the GUI silences the engine and releases the on-screen keys.
    if (path.mIsGuiEdit)
    {
        const auto channel = GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0);
        if (channel && *channel == id)
        {
            // The channel parameter is looked up by the shadow rule, but the sounds-off parameter
            // belongs to the normal set's instrument in slot 0; an instrument without it still has
            // its keys released.
            if (const auto allSoundsOff = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
                    mRegistry.Slots()[0].mInstrumentId, kAllSoundsOffParamName))
            {
                // Set to 1 and back to 0 at once, so that the next channel change again produces a
                // step from 0 to 1.
                SetParamValue(ParamChangeSource::Internal, *allSoundsOff, ParamValue(1.0f));
                SetParamValue(ParamChangeSource::Internal, *allSoundsOff, ParamValue(0.0f));
            }
            ReleaseOnScreenKeys();
        }
    }
}

void ControllerParamManager::PropagateEditMappings(const EditPath& path, EditSource source, ParamId id,
                                                   const ParamValue& value, const ParamDescriptor& descriptor,
                                                   uint32_t roles)
{
    // Nothing is passed on for a parameter without a mapping role or for a path that excludes it.
    if (roles == 0 || mMappingMgr == nullptr || !path.mPropagatesMappings)
        return;
    if (roles & MappingRole::Mappable)
    {
        if (descriptor.mMappingCount == 1)
            mMappingMgr->ForwardProxyEdit(source.Number(), id, value);
        else
            mMappingMgr->SetMacroValue(id, value);
    }
    if (roles & (MappingRole::MappingAmount | MappingRole::MappingAmountEnv | MappingRole::MappingMinValue |
                 MappingRole::MappingMaxValue))
        mMappingMgr->OnCompanionEdited(source.Number(), id);
    // The entry is looked up among the sources mapped in slot 0, whatever the edited slot.
    if (roles & (MappingRole::MappingBaseValue | MappingRole::MappingTotalValue))
        if (const auto entry = mMappingMgr->GetParamMappingByName(descriptor.mMappableParamName,
                                                                  descriptor.mMappingIndex, 0))
        {
            // The two roles are tested apart: a base value is applied through the mapping manager,
            // while a total value becomes a full edit of the mapped source itself, with its own
            // validation and forwarding.
            if (roles & MappingRole::MappingBaseValue)
                mMappingMgr->ApplyBaseValue(source.Number(), *entry, value);
            if (roles & MappingRole::MappingTotalValue)
                SetParamValue(source.Number(), *entry, ParamValue(value));
        }
    if (roles & MappingRole::MacroName)
        mMappingMgr->OnMacroNameChanged(id);
}

// Picks the receiver of the stored value. Internal parameters and those of higher slots go to the
// processor, and slot 0's go to the host as an edit, except during another parameter's automation
// under Pro Tools. A slot 0 source with a single mapping and mMappedSlot -1 is not sent from here.
void ControllerParamManager::ForwardEdit(const EditPath& path, EditSource source, ParamId id, BaseParameter& parameter,
                                         uint32_t slot, const ParamDescriptor& descriptor, uint32_t roles)
{
    bool forwardWanted = path.mForwards;
    if (mCore.GetHostFamily() == HostFamily::FlStudio)
    {
        // FL Studio has its own setting for each path, which replaces the general one.
        forwardWanted = path.mForwardsUnderFlStudio;
        // A parameter the host cannot automate is still forwarded when it is one of slot 0's pitch
        // bend or mod wheel proxies.
        if (path.mIsHostAutomation && !(descriptor.mVstFlags & VstFlags::CanAutomate))
            for (size_t entry = 0; entry < kProxyEntriesPerName; ++entry)
            {
                const ReservedParamIds& ids = mRegistry.GetReservedIds(false);
                // Proxies are numbered after the ordinary reserved VST parameters, so subtracting
                // their count gives a proxy index that starts at 0.
                const auto bend = ids.Proxy(ReservedVstIndex::PitchBendProxy - kReservedVstParamCount, entry, 0);
                const auto wheel = ids.Proxy(ReservedVstIndex::ModWheelProxy - kReservedVstParamCount, entry, 0);
                if ((bend && *bend == id) || (wheel && *wheel == id))
                    forwardWanted = true;
            }
    }
    // A sample path is forwarded whatever the path and the controller's state say; other
    // parameters need an initialised controller that is not terminating.
    const bool forward = (mCore.IsInitialized() && !mCore.IsTerminating() && forwardWanted) ||
                         (descriptor.mFlags & ParamFlags::AudioSamplePath);

    // Done before the returns below, so a preference is stored even when the engine slot is not
    // ready or the path only stores and does not forward.
    if ((forward || path.mStoresPreferences) && (descriptor.mFlags & ParamFlags::SavedInPrefFile) &&
        mCore.IsInitialized())
        mCore.StoreSlotPreference(slot, id);
    if (!forward)
        return;

    if (IsInternalParam(id) || slot != 0)
    {
        // A controller's edit of a part's parameter that a mapping takes elsewhere stays off that engine.
        if (slot != 0 && source.Number() > 10 && mMappingMgr != nullptr &&
            !mMappingMgr->GetMappedDestinations(id).empty())
            return;
        // The value is already stored in the parameter; only the send is dropped while the slot's
        // engine cannot take it.
        if (!mCore.IsEngineSlotReady(slot))
            return;
        const PolyLimiter* limiter = slot < mRegistry.Slots().size() ? mRegistry.Slots()[slot].mPolyLimiter.get()
                                                                     : nullptr;
        // The poly limiter may put its own value in place of the stored one. Only the engine gets
        // it, so the parameter and its listeners keep the value that was set.
        const std::optional<float> forced = limiter != nullptr ? limiter->FindEngineOverride(id) : std::nullopt;
        mCore.SendParamToProcessor(id, forced ? ParamValue(*forced) : parameter.GetValue());
    }
    else if (mCore.GetHostFamily() == HostFamily::ProTools && mParamIdAutomation != kNoParamId &&
             mParamIdAutomation != id)
    {
        CLOG("parameters", LogLevel::Warning, "dont performEdit ", id, " (", descriptor.mName, ") during parameter ",
             mParamIdAutomation, " automation. Send directly to the processor.");
        // The processor gets the value without a host edit, so the host does not record it as part
        // of the automation being played.
        mCore.SendParamToProcessor(id, parameter.GetValue());
    }
    else if (!((roles & MappingRole::Mappable) && descriptor.mMappedSlot == -1 && descriptor.mMappingCount == 1))
    {
        // An edit that follows the one the user's gesture holds, or the host's edit being applied (an effect
        // type setting its slot's mix and switches), is a gesture of its own for the host, inside that one.
        const bool followsGesture = path.mIsGuiEdit && mEditedParamId != kNoParamId && mEditedParamId != id;
        const bool followsHostEdit = mParamIdAutomation != kNoParamId && mParamIdAutomation != id;
        // An id the host already holds open is not begun again. With a widget holding 12 and its
        // edit setting 40, the host sees begin 12, begin 40, the value of 40, end 40, and later
        // end 12.
        const bool nestedGesture = (followsGesture || followsHostEdit) &&
                                   std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), id) ==
                                       mOpenHostGestures.end();
        if (nestedGesture)
            mCore.HostBeginEdit(id);
        CLOG("parameters", LogLevel::Notice, "[performEdit] ", id, " ", descriptor.mName);
        // A host edit carries one float, so a parameter of another kind is reported as 0.
        const float stored = parameter.GetValue().IsFloat() ? parameter.GetValue().GetFloat() : 0.0f;
        const bool answered = PerformHostEdit(id, stored);
        if (nestedGesture)
            mCore.HostEndEdit(id);
        if (!answered)
            CLOG("message", LogLevel::Warning, "could not send vst param perform edit : id ", id, " name ",
                 descriptor.mName, " value ", stored);
    }
}

// Finds the parameter the host should see held when a widget moves id. c is a target found through
// mappings and wins over b, which starts as id itself; the result can be kNoParamId.
ParamId ControllerParamManager::ResolveHostEditId(const ParamDescriptor& descriptor, ParamId id)
{
    ParamId c = kNoParamId;
    const ParamDescriptor& own = GetParamDescriptor(id);
    const uint32_t ownRoles = own.mMappingRoles.Load();
    // A source with one mapping leads to its target. c is reset when the lookup fails, whatever
    // the call may have left in it.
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
        // An envelope amount, minimum or maximum stands for the mapped source it belongs to.
        // Without an entry both ids are cleared, so the result does not fall back to id.
        b = c = entry.value_or(kNoParamId);
    }
    // A parameter of a higher slot is represented by a destination of its mapping with mRange -1;
    // if several qualify, the last one wins.
    if (mMappingMgr != nullptr && b != kNoParamId && GetParamSlot(b) > 0)
        for (const auto& destination : mMappingMgr->GetMappedDestinations(b))
            if (destination.mId != kNoParamId && destination.mRange == -1)
                c = destination.mId;
    return c != kNoParamId ? c : b;
}

void ControllerParamManager::BeginEdit(ParamId hostId)
{
    // Internal parameters, ids above 999999 and a repeated begin of the edited parameter have no
    // effect.
    if (IsInternalParam(hostId) || hostId > 999999 || hostId == mEditedParamId)
        return;
    // A widget taking hold of a parameter a controller moves: the controller's gesture ends first.
    if (const auto held = std::find(mControllerGestures.begin(), mControllerGestures.end(), hostId);
        held != mControllerGestures.end())
    {
        // Taken off the list before the host is called, so a call back into this class cannot end
        // the same gesture twice.
        mControllerGestures.erase(held);
        mCore.HostEndEdit(hostId);
    }
    if (mEditedParamId != kNoParamId)
        CLOG("parameters", LogLevel::Error, "[BeginEdit] Currently editing param ", mEditedParamId,
             " while receiving another param ", hostId);
    // A second begin takes over as the edited parameter; the first stays in mOpenHostGestures
    // until its own EndEdit.
    mEditedParamId = hostId;
    // A gesture the host already holds open is not begun twice.
    if (std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), hostId) != mOpenHostGestures.end())
        return;
    CLOG("parameters", LogLevel::Notice, "[BeginEdit] ", hostId);
    // Listed before the host is told, so that an edit arriving from within the host call finds the
    // gesture open.
    mOpenHostGestures.push_back(hostId);
    mCore.HostBeginEdit(hostId);
}

void ControllerParamManager::EndEdit(ParamId hostId)
{
    if (IsInternalParam(hostId) || hostId > 999999)
        return;
    // The gestures of a two-parameter widget overlap: each one the host holds open is ended by its own end,
    // whichever of them is the edited one.
    const auto open = std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), hostId);
    // Both conditions are needed. After begin 5, begin 6 and end 5, no parameter counts as edited
    // any more, yet 6 is still in the list, and its own end must reach the host.
    if (mEditedParamId == kNoParamId && open == mOpenHostGestures.end())
        return;
    if (mEditedParamId != kNoParamId && hostId != mEditedParamId)
        CLOG("parameters", LogLevel::Error, "[EndEdit] Trying to end parameter ", hostId,
             " while the edited parameter is ", mEditedParamId);
    CLOG("parameters", LogLevel::Notice, "[EndEdit] ", hostId);
    if (open != mOpenHostGestures.end())
    {
        mOpenHostGestures.erase(open);
        mCore.HostEndEdit(hostId);
    }
    mEditedParamId = kNoParamId;
}

void ControllerParamManager::BeginParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = mRegistry.GetDescriptor(id, false);
    // The host is told of the resolved parameter, while the undo recorder gets the id the widget
    // named; the two can differ for mapped parameters.
    BeginEdit(ResolveHostEditId(descriptor, id));
    mUndo.BeginParamEdit(source, id, UndoFlags());
}

void ControllerParamManager::EndParamEdit(int source, ParamId id)
{
    const ParamDescriptor& descriptor = mRegistry.GetDescriptor(id, false);
    EndEdit(ResolveHostEditId(descriptor, id));
    mUndo.EndParamEdit(source, id, UndoFlags());
}

bool ControllerParamManager::SetMonoLayout(bool monoInput, bool monoOutput)
{
    // True once at least one of the three parameters exists, whether or not its value changed.
    bool set = false;
    const auto apply = [this, &set](int index, bool on) {
        if (const auto id = GetReservedParamId(index, 0))
        {
            SetParamValue(ParamChangeSource::Internal, *id, ParamValue(on ? 1.0f : 0.0f));
            set = true;
        }
    };
    // Mono needs both sides. A mono input with a stereo output sets the three parameters to 0, 1
    // and 0.
    apply(ReservedIndex::Mono, monoInput && monoOutput);
    apply(ReservedIndex::MonoInput, monoInput);
    apply(ReservedIndex::MonoOutput, monoOutput);
    return set;
}

void ControllerParamManager::ResetMidiControllerParam()
{
    // Value 0 is the first item of the controller list.
    if (const auto id = GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0))
        SetParamValue(ParamChangeSource::Internal, *id, ParamValue(0.0f));
}

void ControllerParamManager::SetReservedFloat(int index, float value, bool normalize)
{
    const auto id = GetReservedParamId(index, 0);
    const bool shadow = mCore.UseShadowSet();
    if (!id || ControllerParamRegistry::FindParameter(*id, mRegistry.GetSlotView(*id, shadow)) == nullptr)
        return;
    // The stored host value is normalised, so a value in the parameter's own unit is converted
    // before the comparison below.
    if (normalize)
        value = mRegistry.GetDescriptor(*id, false).mMapping.ValueToNormalized(value);
    // Skipping an equal value matters for a caller that reports the same tempo again and again: no
    // edit, listener call or forwarding follows.
    if (value != mRegistry.GetHostFloat(*id, shadow))
        SetParamValue(ParamChangeSource::Host, *id, ParamValue(value));
}

void ControllerParamManager::SetStandaloneTempo(float tempo, bool externalSync)
{
    // The tempo arrives in its own unit and needs normalising; the sync switch is already 0 or 1.
    SetReservedFloat(ReservedIndex::StandaloneTempo, tempo, true);
    SetReservedFloat(ReservedIndex::StandaloneTempoExternalSync, externalSync ? 1.0f : 0.0f, false);
}

bool ControllerParamManager::SendControllerValueToHost(ParamId id, float value)
{
    // Inside a gesture the host holds already (a widget's), the value needs none of its own.
    if (mEditedParamId == id ||
        std::find(mOpenHostGestures.begin(), mOpenHostGestures.end(), id) != mOpenHostGestures.end())
    {
        // Sent within the gesture that is already open, and without starting the quiet timer,
        // because that gesture is ended by its own EndEdit.
        return PerformHostEdit(id, value);
    }
    if (!HoldsControllerGesture(id))
    {
        // A run of values shares one gesture: three values close together give one begin, three
        // edits and one end after kControllerQuietMs without a new value.
        mControllerGestures.push_back(id);
        mCore.HostBeginEdit(id);
    }
    const bool answered = PerformHostEdit(id, value);
    // Each value starts the quiet over; without a timer to end it later the gesture ends now.
    if (mPoster == nullptr || !mPoster->StartControllerGestureTimer(kControllerQuietMs))
        EndControllerGestures();
    return answered;
}

void ControllerParamManager::EndControllerGestures()
{
    // Taken first: an end may bring the host back here.
    const std::vector<ParamId> held = std::move(mControllerGestures);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the host
    // calls, which may add new gestures to it.
    mControllerGestures.clear();
    for (const ParamId id : held)
        mCore.HostEndEdit(id);
}

bool ControllerParamManager::HoldsControllerGesture(ParamId id) const
{
    return std::find(mControllerGestures.begin(), mControllerGestures.end(), id) != mControllerGestures.end();
}

bool ControllerParamManager::SendValueToHost(ParamId id, float value)
{
    // The value gets a begin and an end of its own unless a widget is editing this very parameter.
    // Unlike SendControllerValueToHost, the gesture does not stay open for a following value.
    const bool ownGesture = mEditedParamId != id;
    if (ownGesture)
        mCore.HostBeginEdit(id);
    const bool answered = PerformHostEdit(id, value);
    if (ownGesture)
        mCore.HostEndEdit(id);
    return answered;
}

bool ControllerParamManager::PerformHostEdit(ParamId id, float value)
{
    // Names the parameter only while the host call runs, during which the host may call back into
    // the controller; afterwards it is kNoParamId again.
    mParamIdSentToHost = id;
    const bool answered = mCore.HostPerformEdit(id, value);
    mParamIdSentToHost = kNoParamId;
    return answered;
}
} // namespace WrapperLib
