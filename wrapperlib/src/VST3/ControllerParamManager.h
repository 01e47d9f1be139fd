#pragma once
// The controller's parameter manager: every edit of a parameter (performEdit and its steps, each read from
// the source's named path), the host gestures it opens, the listeners' registrations and their notifier, and
// the lookups of reserved parameters. Actions, macros, widgets, MIDI learn, the hardware managers and the
// undo history hold it, not the controller; what it reaches of the controller is its host face.
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ParamManagerFaces.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/StandaloneLinkFaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class BaseParameter;
class ControllerParamRegistry;
class IControllerCore;
class IControllerPrograms;
class IParamMappingMgr;
class ParameterNotifier;
class UndoRecorder;
struct UndoControllerFlags;

class ControllerParamManager : public IParamManager, public IStandaloneTempo
{
public:
    // The core takes the edits the host hears of and answers the controller's state; the registry holds the
    // parameters the edits reach; the recorder takes the gestures' undo steps.
    ControllerParamManager(IControllerCore& core, ControllerParamRegistry& registry, UndoRecorder& undo);
    // MIDI learn takes the selection, the editor the view hooks: both use this part too, so they come once
    // made, before the first edit.
    void SetSelectionAndViews(IMidiLearnSelection& learn, IViewHooks& views)
    {
        mLearn = &learn;
        mViews = &views;
    }
    // The programs take a program parameter's value the engine reads back; they use this part too, so they come
    // once made, before the first edit.
    void SetPrograms(IControllerPrograms& programs) { mPrograms = &programs; }
    // The preset manager's link and the GUI half, each null while it does not exist.
    void SetManagers(const ControllerManagers& managers)
    {
        TakeManager(mPresets, managers.mPresets);
        TakeManager(mGui, managers.mGui);
    }
    // Where edits made off the message thread go (the message listener; null: none, they are made here).
    void SetEditPoster(IEditPoster* poster) { TakeManager(mPoster, poster); }
    ~ControllerParamManager() override;
    ControllerParamManager(const ControllerParamManager&) = delete;
    ControllerParamManager& operator=(const ControllerParamManager&) = delete;

    // ---- IParamManager ----
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override
    {
        return mLearn->GetMidiAssignmentManager();
    }
    void SetLastSelectedParameterId(ParamId id, bool clear, bool toggle) override;
    bool IsMidiAssignModeOn() override;
    int32_t MIDICCAssignmentParamChanged() override;
    void ClearMidiLearnSelection() override;
    void BeginParamEdit(int source, ParamId id) override;
    void EndParamEdit(int source, ParamId id) override;
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    void ForwardViewHookValueChanged(int source, ParamId id, void* data) override
    {
        mViews->ForwardViewHook(3, source, id, data);
    }
    void ForwardViewHookGestureBegin(int source, ParamId id, void* data) override
    {
        mViews->ForwardViewHook(2, source, id, data);
    }
    void ForwardViewHookGestureEnd(int source, ParamId id, void* data) override
    {
        mViews->ForwardViewHook(1, source, id, data);
    }
    void SetParamDisplayName(ParamId id, const std::string& text) override;
    void SetParamFloat(ParamId id, double value) override;
    void SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper) override;
    void SetParamTextField(ParamId id, const std::string& text) override;
    int AddParamListener(ParamId id, IParamListener* listener) override;
    void UnregisterController(ParamId id, IParamListener* listener) override;
    void ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId) override;
    ParamInterface& GetParamInterface(ParamId id) override;
    const ParamInterface& GetParamInterface(ParamId id) const override;
    ParamInterface& RegisterController(ParamId id, IParamListener* listener) override;
    bool RegisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) override;
    bool UnregisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) override;
    bool RegisterReservedListener(int index, int slot, IParamListener* listener) override;
    bool UnregisterReservedListener(int index, int slot, IParamListener* listener) override;
    ParamInterface* GetReservedParamInterface(int index, int slot) override;
    const ParamInterface* GetReservedParamInterface(int index, int slot) const override;
    ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) override;
    ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) override;
    const ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) const override;
    const ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) const override;
    OptionalParamId GetReservedParamId(int index, int slot) const override;
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot) const override;
    OptionalParamId GetReservedVstParamId(int vstIndex, int slot) const override;
    bool HasReservedVstParam(int vstIndex, int slot) const override;
    bool HasReservedInternalParam(int internalIndex, int slot) const override;
    const ParamDescriptor& GetParamDescriptor(ParamId id) override;
    bool IsLoadingInProgress() const override;
    bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) override;
    bool IsReplayingUndo() const override;
    int TakeNextChangeSource() override { return mNextChangeSource++; }

    // ---- the edit itself ----
    // The edit of a parameter found by the caller; false for a refused value, a missing parameter and a
    // notification.
    bool performEdit(EditSource source, ParamId id, const ParamValue& value, BaseParameter* parameter, uint32_t slot);
    // SetParamValue's work, on the thread that calls it.
    bool SetParamValueHere(int source, ParamId id, const ParamValue& value);
    // The parameter a host gesture holds (kNoParamId for none), and whether host automation runs.
    ParamId GetEditedParamId() const { return mEditedParamId; }
    // The id whose edit is being handed to the host right now (kNoParamId: none).
    ParamId GetParamIdSentToHost() const { return mParamIdSentToHost; }
    bool IsApplyingAutomation() const override { return mParamIdAutomation != kNoParamId; }
    // The hand-off of an applied edit to the undo recorder (force records even where the edit's path records
    // none): a host change of a hardware-mapped parameter marks the mapped change it causes, which makes no step
    // of its own.
    void RecordUndoableChange(int source, ParamId id, const ParamValue& oldValue, const ParamValue& newValue,
                              bool force);
    void RecordForcedUndo(int source, ParamId id, float value) override;
    // Sends the parameter's value to the host, in a gesture of its own unless the host edits it already.
    bool SendValueToHost(ParamId id, float value);
    // A hardware controller's value: a run of them to one parameter is one host gesture, begun by the first
    // and ended once the controller has been quiet for kControllerQuietMs (EndControllerGestures).
    bool SendControllerValueToHost(ParamId id, float value);
    void EndControllerGestures();
    bool HoldsControllerGesture(ParamId id) const;
    static constexpr int kControllerQuietMs = 300;

    // ---- the listeners' notifier and the mapping manager's link ----
    // Made when the controller is constructed, released when it goes; the parameters hold it.
    void CreateNotifier();
    void ReleaseNotifier();
    ParameterNotifier* GetNotifier() const { return mNotifier.get(); }
    void SetMappingManager(IParamMappingMgr* manager) { mMappingMgr = manager; }
    IParamMappingMgr* GetMappingManager() const { return mMappingMgr; }

    // ---- reserved parameters the GUI side sets (slot 0, as the controller's own edits) ----
    // "Mono" (both mono), "MonoInput" and "MonoOutput", each where it exists; false when none exists.
    bool SetMonoLayout(bool monoInput, bool monoOutput);
    // "MIDI Controller" back to its first entry, where it exists.
    void ResetMidiControllerParam();
    // The standalone host's tempo and external sync, as the host's edits.
    void SetStandaloneTempo(float tempo, bool externalSync) override;

private:
    // Sets the reserved parameter of slot 0 to the value (a plain one normalised first) when it exists and
    // holds another.
    void SetReservedFloat(int index, float value, bool normalize);
    bool RegisterListenerAt(std::optional<ParamId> id, IParamListener* listener);
    bool UnregisterListenerAt(std::optional<ParamId> id, IParamListener* listener);
    // The steps of performEdit, in their order; the source's path says which of them apply.
    bool ValidateEdit(const EditPath& path, EditSource source, const ParamValue& value,
                      const ParamDescriptor& descriptor) const;
    void RecordEditUndo(const EditPath& path, EditSource source, ParamId id, const ParamValue& oldValue,
                        const ParamValue& value);
    void MarkEditModified(const EditPath& path, ParamId id, const ParamValue& value, const BaseParameter& parameter,
                          uint32_t slot, const ParamDescriptor& descriptor);
    void NotifyEdit(const EditPath& path, EditSource source, ParamId id, const ParamValue& value,
                    BaseParameter& parameter, uint32_t slot);
    void PropagateEditMappings(const EditPath& path, EditSource source, ParamId id, const ParamValue& value,
                               const ParamDescriptor& descriptor, uint32_t roles);
    void ForwardEdit(const EditPath& path, EditSource source, ParamId id, BaseParameter& parameter, uint32_t slot,
                     const ParamDescriptor& descriptor, uint32_t roles);
    void BeginEdit(ParamId hostId);
    void EndEdit(ParamId hostId);
    ParamId ResolveHostEditId(const ParamDescriptor& descriptor, ParamId id);
    // The view of the id's slot in the set lookups use now.
    SlotView ViewOf(ParamId id);
    UndoControllerFlags UndoFlags() const;
    // The host's edit of a value under the sent-to-host mark.
    bool PerformHostEdit(ParamId id, float value);

    // Off the message thread: the edit is posted there (true), unless there is nowhere to post it.
    bool PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value);
    // The on-screen keyboard lets every key go.
    void ReleaseOnScreenKeys();

    IControllerCore& mCore;
    IMidiLearnSelection* mLearn = nullptr;
    IViewHooks* mViews = nullptr;
    IControllerPrograms* mPrograms = nullptr;
    IEditPoster* mPoster = nullptr;
    IPresetManagerLink* mPresets = nullptr;
    IControllerGui* mGui = nullptr;
    ControllerParamRegistry& mRegistry;
    UndoRecorder& mUndo;
    std::unique_ptr<ParameterNotifier> mNotifier;
    IParamMappingMgr* mMappingMgr = nullptr;
    ParamId mParamIdAutomation = kNoParamId;
    ParamId mParamIdSentToHost = kNoParamId;
    ParamId mEditedParamId = kNoParamId;
    // Every gesture begun on the host and not yet ended; a widget editing two parameters holds two.
    std::vector<ParamId> mOpenHostGestures;
    // The gestures hardware controllers hold open, each until the controller's next quiet.
    std::vector<ParamId> mControllerGestures;
    // The numbers the actions and the widgets' listeners take for their own edits (EditKind::Taken).
    int mNextChangeSource = ParamChangeSource::kFirstActionSource;
    ListenerToken mRegistrationCounter = ParamChangeSource::kFirstListenerToken;
};
} // namespace WrapperLib
