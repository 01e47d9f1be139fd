/*
 * Builds the controller's parts over one another, closes the loops between those that need each
 * other, and keeps them supplied while managers and engines come and go. The constructor wires the
 * long-lived parts. After it, SetManagers passes each changed set of managers on, and
 * MakeEngineStage and DropEngineStage lend the engine hosting to four parts and take it back. What
 * the engines report arrives through the three IEngineFeedback overrides at the end, which pass it
 * to the programs and the slot lifecycle. The borrowed pointers to the hosting have to be cleared
 * before it is destroyed, so every replacement goes through DropEngineStage.
 */
#include "wrapperlib/src/VST3/ControllerParts.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Macros/IMappingPresets.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/IControllerViews.h"

namespace WrapperLib
{
// MIDI learn hears of the assign mode before the hardware duties do. A source marked notify-only
// skips learn, yet the duties still get the change, as they do for every parameter reported here.
void ReservedListener::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // MIDI learn keeps its own view of the assign mode.
    if (const auto assign = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0);
        assign && *assign == id && !EditPathOf(source).mNotifyOnly)
        mLearn.OnReservedParamChanged(id, value);
    mDuties.ParamChangedNotification(id, value, source);
}

// Members are built in the order the header declares them, whatever the order written here, so a
// part may only be given peers declared above it. Moving a declaration can hand a constructor a
// reference to a part that is not built yet.
ControllerParts::ControllerParts(const ControllerFaces& faces, const ControllerOwnState& own)
    : mEngines(own.mApplyingState), mParams(faces.mCore, mRegistry, mUndo),
      mPrograms(ProgramPeers {faces.mCore, mRegistry, mParams, mEngines, own.mInputMidiChannel}),
      mAudio(AudioPathPeers {mEngines, mMidi, mParams, own.mApplyingState, own.mEngineMultiCore, own.mInputMidiChannel,
                             mPrograms}),
      mPeripherals(mParams, faces.mCore, mRegistry, mRegistry, mEngines),
      mOutputMidi(mParams, faces.mCore, mRegistry, mRegistry, mPeripherals),
      mLearn(faces.mCore, mRegistry, mParams, mOutputMidi, mMidi),
      mNks(faces.mIdentity, mRegistry, faces.mCore, mParams, own.mAddUnit),
      mHardware(faces.mCore, mRegistry, mParams, faces.mHardware, mPeripherals, mUndo.GetHistory(),
                own.mControllersFile),
      mEditor(EditorPeers {faces.mIdentity, faces.mEditController, faces.mCore, faces.mViews, mRegistry, mParams,
                           mLearn, mPeripherals, mNks, mHardware, mUndo.GetHistory(), own.mSlotGuiVisible}),
      mSlots(SlotLifecyclePeers {faces.mCore, faces.mSlotSteps, mRegistry, mParams, mEngines, mEditor,
                                 own.mApplyingState, own.mOffline, own.mEngineMultiCore, own.mSlotGuiVisible,
                                 own.mInputMidiChannel, own.mParamFile, own.mHostName}),
      mDuties(faces.mCore, faces.mHardware, mRegistry, mParams, mHardware, mPeripherals, mUndo.GetHistory(),
              mAccessibility, mNks, mEditor, own.mEngineMultiCore),
      mMidiMappingFace(faces.mIdentity, mMidi, own.mInputMidiChannel, mRegistry, mLearn),
      mReservedListener(mParams, mLearn, mDuties), mActionPeers {faces.mCore, mRegistry, mActionPresets, nullptr, {}},
      mPresetPeers {faces.mCore,  mRegistry, mRegistry, mSlots,    faces.mSlotSteps,  mParams,  mUndo,
                    mPeripherals, mEngines,  mEditor,   mHardware, mPresetConversion, mPrograms},
      mUndoPresets(own.mRestoreModifiedMark), mCore(faces.mCore), mSteps(faces.mSlotSteps)
{
    // The pairs that use each other: the part made first takes its later peer now.
    mParams.SetSelectionAndViews(mLearn, mEditor);
    mParams.SetPrograms(mPrograms);
    mPeripherals.SetGuiTasks(mEditor);
    mHardware.SetDuties(mDuties);

    mParams.CreateNotifier();
    // The recorder is built before the parameter manager, which takes it by reference, so its way
    // back can only be set now.
    mUndo.SetParamManager(&mParams);
    mMappingMgr = std::make_unique<ParamMappingMgr>(mParams, &mUndo.GetHistory());
    // The mapping manager gets its listener before the parameter manager learns of it, so it is
    // complete when first reachable from there.
    mMappingMgr->SetControlledPartListener(&mHardware);
    mParams.SetMappingManager(mMappingMgr.get());
}

// Defaulted here and not in the header, because unique_ptr needs the full ParamMappingMgr type to
// destroy it and the header only declares that class.
ControllerParts::~ControllerParts() = default;

void ControllerParts::SetManagers(const ControllerManagers& managers)
{
    // Taken once per change. Most changes come on the message thread; an editor that closes on the host's thread
    // takes the GUI half away there, and the parts let go of it then and there, before it is destroyed. A part
    // writes only the members whose manager changed, so what the message thread reads of the others stays.
    if (managers == mManagers)
        return;
    // Stored before it is handed round, so a nested call with the same managers returns at the
    // test above.
    mManagers = managers;
    mRegistry.SetNotifier(managers.mNotifier);
    mParams.SetManagers(managers);
    mParams.SetEditPoster(managers.mListener);
    mPeripherals.SetManagers(managers);
    mOutputMidi.SetManagers(managers);
    mHardware.SetManagers(managers);
    mEditor.SetManagers(managers);
    mEngines.SetManagers(managers);
    mSlots.SetManagers(managers);
    mPrograms.SetManagers(managers);
    mMidiMappingFace.SetManagers(managers);
    mLearn.SetManagers(managers);
    mNks.SetManagers(managers);
    if (managers.mOwnedPresets != nullptr)
        managers.mOwnedPresets->SetManagers(managers);
    // Without an engine stage there is nothing to share; MakeEngineStage does it for a new one.
    if (mHosting)
        ShareWithEngineStage(managers);
    if (mMappingMgr)
    {
        mMappingMgr->SetMidiConfig(managers.mMidiConfig);
        // The cast gives null both for no owned manager and for one that does not implement
        // IMappingPresets.
        mMappingMgr->SetPresets(dynamic_cast<IMappingPresets*>(managers.mOwnedPresets), managers.mPresets);
    }
    if (mActionPeers.mPresetLink != managers.mPresets)
        mActionPeers.mPresetLink = managers.mPresets;
    mUndoPresets.SetPresets(dynamic_cast<JuceVelmoraLib::IPresetManager*>(managers.mOwnedPresets), managers.mPresets);
    mDuties.SetManagers(managers);
}

// The managers come as an argument because a new stage needs the MIDI configuration even when
// nothing changed since the last SetManagers, which would then return early. The returned
// reference holds until the next MakeEngineStage or DropEngineStage.
ControllerEngineHosting& ControllerParts::MakeEngineStage(const ControllerFaces& faces,
                                                          const ControllerManagers& managers,
                                                          ControllerEngineHosting::LibraryResolver resolver)
{
    DropEngineStage();
    mHosting = std::make_unique<ControllerEngineHosting>(
        EngineHostingPeers {faces.mCore, mRegistry, mParams, mEngines, *this, &mLearn}, std::move(resolver));
    mEngines.SetEngines(&mHosting->PlugIns(), &mHosting->ProcessData());
    mSlots.SetHosting(mHosting.get());
    mAudio.SetHosting(mHosting.get());
    mPrograms.SetHosting(mHosting.get());
    ShareWithEngineStage(managers);
    return *mHosting;
}

void ControllerParts::DropEngineStage()
{
    // A second drop, or one before any stage was made, does nothing.
    if (!mHosting)
        return;
    // The mixer stops first; then the engine slots, the slot lifecycle, the audio path and the programs let go of
    // the engines before they go.
    mHosting->Mixer().SetActive(false);
    mEngines.SetEngines(nullptr, nullptr);
    mSlots.SetHosting(nullptr);
    mAudio.SetHosting(nullptr);
    mPrograms.SetHosting(nullptr);
    mHosting.reset();
}

// Needs a live mHosting: SetManagers tests for it and MakeEngineStage has just made it.
void ControllerParts::ShareWithEngineStage(const ControllerManagers& managers)
{
    // The audio side reads the learned controllers' assignments of the MIDI configuration.
    mHosting->ProcessData().SetMidiConfig(managers.mMidiConfig);
}

bool ControllerParts::ReadsBackSlotGuiValues(uint32_t slot) const
{
    return mSlots.ReadsBackSlotGuiValues(slot);
}

void ControllerParts::ApplyEngineProgramChange(int32_t channel, int32_t program, bool taken)
{
    mPrograms.FollowEngineProgramChange(channel, program, taken);
}

// The programs follow first, then the slots take the output values. The audio notices are drained
// only between the end of initialize and the start of terminate, while the other two steps run
// regardless.
void ControllerParts::ApplyEngineOutputs()
{
    mPrograms.FollowEnginePrograms();
    mSlots.ApplyEngineOutputValues();
    if (mCore.IsInitialized() && !mCore.IsTerminating())
        mSteps.DrainAudioNotices();
}
} // namespace WrapperLib
