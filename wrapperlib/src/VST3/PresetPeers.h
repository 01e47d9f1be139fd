#pragma once
// What the preset manager, its loader and its parameter wrapper are built with, and how the product makes the
// preset manager the controller owns.
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/VersionnedPresetConverter.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/StateServices.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class PresetBrowserController;
class IHardwareOutputManager;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
class PresetData;
namespace Performance
{
class IPerformanceManager;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
struct ControllerManagers;
class IControllerCore;
class IControllerPeripherals;
class IControllerPrograms;
class IControllerSlots;
class IControllerSlotSteps;
class IEngineSlots;
class IHardwareScreens;
class IParamLookup;
class ISlotGuis;
class ISlotTables;
class PresetVersionConversion;
class ProcessDataManager;

// The preset manager the controller owns: its preset link and the state's services in one object.
class IPluginPresetManager : public IPresetManagerLink, public IStateServices
{
public:
    // The browser controller was made (before its database opens), then started.
    virtual void OnBrowserControllerCreated(JuceVelmoraLib::PresetBrowserController& /*browser*/) {}
    virtual void OnBrowserControllerStarted(JuceVelmoraLib::PresetBrowserController& /*browser*/) {}
    // The managers it uses (the MIDI configuration, the timings' recorder, the queues to the engine), each
    // null while it does not exist; given again whenever one comes or goes.
    virtual void SetManagers(const ControllerManagers& /*managers*/) {}
};

// What the preset manager, its loader and its parameter wrapper are built with: the faces of the peers they
// read (the controller's lifecycle, host and hooks, the registry's lookups in the set the controller uses and
// its slot tables, the slot lifecycle's slot and engine operations, the controller's own steps (a record, a slot's
// parameters, a slot's GUI builder), the parameter manager, the undo recorder, the peripherals' MIDI controller
// choice and sample settings, the engine slots, the editor's slot GUIs, the keyboard's screens), the conversion
// of older presets and the programs (a load that follows the engine's own program switch).
struct PresetPeers
{
    IControllerCore& mCore;
    IParamLookup& mLookup;
    ISlotTables& mTables;
    IControllerSlots& mSlots;
    IControllerSlotSteps& mSteps;
    IParamManager& mParams;
    UndoRecorder& mUndo;
    IControllerPeripherals& mPeripherals;
    IEngineSlots& mEngines;
    ISlotGuis& mGuis;
    IHardwareScreens& mScreens;
    PresetVersionConversion& mConversion;
    IControllerPrograms& mPrograms;
};

// Makes the controller's preset manager; installed by the product module.
using PresetManagerFactory = std::function<std::unique_ptr<IPluginPresetManager>(const PresetPeers& peers)>;
} // namespace WrapperLib
