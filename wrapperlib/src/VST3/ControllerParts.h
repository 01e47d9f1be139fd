#pragma once
// The controller's one composition root: it owns every part of the controller, in two stages.
// - Made with the controller and kept as long as it: every part hosts and tests reach before initialize (the
//   registry, the parameter manager, undo, the MIDI mapping and NKS faces) and every part made over those,
//   declared in dependency order, each given its peers (their faces, where they have one) in its
//   constructor. Four parts use a peer made after them, each pair using the other: the parameter manager MIDI
//   learn's selection and the editor's view hooks, the peripherals the editor's GUI tasks, the hardware output
//   the hardware duties. The root hands those over in its constructor, before any part is used.
// - Made in initialize and dropped in terminate: the MIDI configuration and the preset manager the controller
//   makes, the engine hosting, and its peers (made before the engines start, MakeEngineStage, and dropped
//   after they are gone, DropEngineStage). The controller makes the managers (its factories may be replaced)
//   and puts them here.
// The managers reach both stages through SetManagers whenever one comes or goes.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerAccessibility.h"
#include "wrapperlib/src/VST3/ControllerActionPresets.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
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
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;

// What the parts read of the controller's own state, and the two calls they make into it.
struct ControllerOwnState
{
    // The state-restore flag the engine slots read.
    const std::atomic<bool>& mApplyingState;
    // The instrument's input MIDI channel, as the host's MIDI mapping answers it.
    const int32_t& mInputMidiChannel;
    // The controller descriptions file, empty when there is none.
    const std::string& mControllersFile;
    std::atomic<bool>& mEngineMultiCore;
    std::array<std::atomic<bool>, kControllerSlotCount>& mSlotGuiVisible;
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

class ControllerParts
{
public:
    ControllerParts(const ControllerFaces& faces, const ControllerOwnState& own);
    ~ControllerParts();
    ControllerParts(const ControllerParts&) = delete;
    ControllerParts& operator=(const ControllerParts&) = delete;

    // Hands the managers of the moment to every part that uses one, in both stages.
    void SetManagers(const ControllerManagers& managers);

    // The second stage: made before the engines start, dropped once they are gone.
    void MakeEngineStage(const ControllerFaces& faces, const ControllerManagers& managers);
    void DropEngineStage() { mEngineHosting.reset(); }
    // The faces the engine hosting reads and calls; the stage must exist.
    const EngineHostingPeers& EngineHosting() const { return *mEngineHosting; }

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

    // The second stage, each null before initialize and after terminate. The engine hosting's peers outlive
    // the engine hosting, which holds them.
private:
    std::unique_ptr<const EngineHostingPeers> mEngineHosting;

public:
    // The MIDI configuration and the preset manager initialize made (one set from outside is not owned); the
    // controller's preset link and state services point at that preset manager.
    std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> mOwnedMidiConfig;
    std::unique_ptr<IPluginPresetManager> mOwnedPresetManager;
    // The engine hosting. Destroyed mixer first, then the process data manager, then the plug-ins manager.
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;

private:
    void ShareWithEngineStage(const ControllerManagers& managers);
};
} // namespace WrapperLib
