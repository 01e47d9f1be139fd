#pragma once
// The controller's one composition root: it owns every part of the controller, in two stages.
// - Made with the controller and kept as long as it: every part hosts and tests reach before initialize (the
//   registry, the parameter manager, undo, the MIDI mapping and NKS faces) and every part made over those,
//   declared in the order they are given to each other, each given its peers (their faces, where they have one)
//   in its constructor. Three parts use peers made after them: the parameter manager MIDI learn's selection, the
//   editor's view hooks and the programs, the peripherals the editor's GUI tasks, the hardware output the
//   hardware duties. The root hands those over in its constructor, before any part is used, and gives the undo
//   recorder and the mapping manager their peers there too.
// - Made in initialize and dropped in terminate: the MIDI configuration and the preset manager the controller
//   makes (its factories may be replaced) and puts here, and the engine hosting, which the root makes with its
//   peers (MakeEngineStage) and drops (DropEngineStage), lending it to the engine slots, the slot lifecycle, the
//   audio path and the programs meanwhile. What the engines hand back comes to the root (its IEngineFeedback),
//   which gives each part its share: the programs the engine's program changes.
// The managers reach both stages through SetManagers whenever one comes or goes.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerAccessibility.h"
#include "wrapperlib/src/VST3/ControllerActionPresets.h"
#include "wrapperlib/src/VST3/ControllerAudioPath.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerFaces.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerMidiMappingFace.h"
#include "wrapperlib/src/VST3/ControllerNks.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/ControllerPrograms.h"
#include "wrapperlib/src/VST3/ControllerSlotLifecycle.h"
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/VST3/PresetVersionConversion.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Steinberg::Vst
{
class Unit;
}

namespace WrapperLib
{
class ParamMappingMgr;

// What the parts read of the controller's own state, and the two calls they make into it.
struct ControllerOwnState
{
    // The state-restore flag the engine slots read.
    const std::atomic<bool>& mApplyingState;
    // The instrument's input MIDI channel, as the host's MIDI mapping answers it and the slots' preferences set it.
    int32_t& mInputMidiChannel;
    // The controller descriptions file, empty when there is none.
    const std::string& mControllersFile;
    std::atomic<bool>& mEngineMultiCore;
    std::array<std::atomic<bool>, kControllerSlotCount>& mSlotGuiVisible;
    // The host renders offline.
    const std::atomic<bool>& mOffline;
    // The controller's own parameter file and the host's name, for the parameter files' reads.
    const std::string& mParamFile;
    const std::string& mHostName;
    // Takes a unit of the NKS exports into the controller's units.
    std::function<bool(Steinberg::Vst::Unit*)> mAddUnit;
    ControllerUndoPresets::RestoreModifiedMark mRestoreModifiedMark;
};

// The listener registered with the reserved parameters: MIDI learn's assign mode and every reaction of the
// hardware duties; nothing leaves it as an exception.
class ReservedListener final : public IParamListener
{
public:
    ReservedListener(ControllerParamManager& params, ControllerMidiLearn& learn, ControllerHardwareDuties& duties)
        : mParams(params), mLearn(learn), mDuties(duties)
    {
    }
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

private:
    ControllerParamManager& mParams;
    ControllerMidiLearn& mLearn;
    ControllerHardwareDuties& mDuties;
};

class ControllerParts final : private IEngineFeedback
{
public:
    ControllerParts(const ControllerFaces& faces, const ControllerOwnState& own);
    ~ControllerParts();
    ControllerParts(const ControllerParts&) = delete;
    ControllerParts& operator=(const ControllerParts&) = delete;

    // Hands the managers of the moment to every part that uses one, in both stages, when they differ from the last.
    void SetManagers(const ControllerManagers& managers);

    // The second stage: the engine hosting, made before the engines start (an earlier one dropped first) and
    // dropped with them.
    ControllerEngineHosting& MakeEngineStage(const ControllerFaces& faces, const ControllerManagers& managers,
                                             ControllerEngineHosting::LibraryResolver resolver);
    void DropEngineStage();
    // Null before initialize and after terminate.
    ControllerEngineHosting* Hosting() const { return mHosting.get(); }

    // The parts of the first stage, in the order they are made; each is destroyed before what it uses.
    // The screen-reader switch and its state file.
    ControllerAccessibility mAccessibility;
    // The preset face of the actions; made before the slot records, whose actions it outlives.
    ControllerActionPresets mActionPresets;
    PresetVersionConversion mPresetConversion;
    // The normal and the shadow parameter sets and their lookups.
    ControllerParamRegistry mRegistry;
    // The undo history and what records into it.
    UndoRecorder mUndo;
    // Controller proxies between the threads, MPE, RPN and the encoders.
    ControllerMidiMapping mMidi;
    // Swap and fade states, the mix context and the work on them.
    ControllerEngineSlots mEngines;
    // Every edit and the lookups of the parameter manager.
    ControllerParamManager mParams;
    // The factory programs, the program changes and what follows the engine's own program switches.
    ControllerPrograms mPrograms;
    // The host's audio blocks, the block's program changes and what the audio thread leaves behind.
    ControllerAudioPath mAudio;
    // The browser's glue, the hardware controller's ports and display, the console, the sample settings and
    // the engines' preset transition.
    ControllerPeripherals mPeripherals;
    // The output MIDI manager (the one initialize made or one set from outside), its descriptions and the
    // choice of the hardware controller.
    ControllerOutputMidi mOutputMidi;
    // The assign mode, the selected parameter and learning.
    ControllerMidiLearn mLearn;
    // The NKS faces, the metadata, the key light guide and the parameter exports.
    ControllerNks mNks;
    // The hardware output manager (the one initialize made or one set from outside), the host of it and of the
    // keyboard screens.
    ControllerHardwareOutput mHardware;
    // The editor views, the main and the part GUIs and the editor's answers. Made after the parameter sets:
    // the GUIs' widgets listen to them and go first.
    ControllerEditor mEditor;
    // A slot's set-up, a prepared slot made live, the slot notifications, the engines' locks, swaps and fades, the
    // value transfers and what the engines hand back; lent the engine hosting while it lives.
    ControllerSlotLifecycle mSlots;
    // The reserved-parameter reactions.
    ControllerHardwareDuties mDuties;
    // The host's MIDI mapping: a host controller as the instrument's channel parameter or as a controller proxy.
    ControllerMidiMappingFace mMidiMappingFace;
    // Made after what it reaches: it unregisters from the reserved parameters first.
    ReservedListener mReservedListener;
    // What the parameter actions read beside the parameter manager (the preset link follows the managers).
    ActionPeers mActionPeers;
    // What the preset manager, its loader and its parameter wrapper are built with.
    PresetPeers mPresetPeers;
    // The presets as the undo history reloads them and the mappings read them.
    ControllerUndoPresets mUndoPresets;
    // The controller's own parameter mappings. Made last of the first stage: it unregisters from the
    // parameters before they go.
    std::unique_ptr<ParamMappingMgr> mMappingMgr;

    // The second stage, each null before initialize and after terminate.
    // The MIDI configuration and the preset manager initialize made (one set from outside is not owned); the
    // controller's preset link and state services point at that preset manager.
    std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> mOwnedMidiConfig;
    std::unique_ptr<IPluginPresetManager> mOwnedPresetManager;

private:
    void ShareWithEngineStage(const ControllerManagers& managers);

    // ---- IEngineFeedback: the drain's hand-back, each share to its part ----
    bool ReadsBackSlotGuiValues(uint32_t slot) const override;
    void ApplyEngineProgramChange(int32_t channel, int32_t program, bool taken) override;
    void ApplyEngineOutputs() override;

    IControllerCore& mCore;
    IControllerSlotSteps& mSteps;
    // The managers as the parts took them last.
    ControllerManagers mManagers;
    std::unique_ptr<ControllerEngineHosting> mHosting;
};
} // namespace WrapperLib
