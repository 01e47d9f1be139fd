#pragma once
// What the preset manager, its loader and its parameter wrapper ask of the controller, and how the
// product makes the preset manager the controller owns.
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
class IControllerCore;
class IControllerPeripherals;
class IControllerSlots;
class IParamLookup;
class ISlotTables;
class ProcessDataManager;

class IPresetHost
{
public:
    virtual ~IPresetHost() = default;

    // The keyboards' display, which the preset browser tells what it browses; null when there is none.
    virtual JuceVelmoraLib::IHardwareOutputManager* GetHardwareOutputManager() { return nullptr; }

    // A whole preset's load has made the file current, before the host is told the values changed.
    virtual void OnPresetMadeCurrent(const std::filesystem::path& /*path*/) {}

    // ---- engine slots ----
    // The queues to the engine once the engine exists; null before.
    virtual ProcessDataManager* GetEngineProcessData() = 0;
    // The engines exist and the audio has started.
    virtual bool AreEnginesPlaying() const = 0;

    // ---- MIDI and performance ----
    virtual JuceVelmoraLib::IMidiConfigManager* GetMidiConfigManager() const = 0;
    virtual JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const = 0;

    // ---- part GUIs ----
    // Rebuilds the GUI of the part slot (1 or 2) when its instrument changed.
    virtual void RebuildSlotGui(uint32_t /*slot*/) {}
    // The builder of the editor's GUI, none while no editor is open.
    virtual JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() const { return nullptr; }

    // ---- preset conversion ----
    // The converter for a part of the record: one shared converter that changes nothing, unless the product
    // hands its own.
    virtual VersionnedPresetConverter& GetVersionnedPresetConverter(const JuceVelmoraLib::PresetData& record,
                                                                    uint32_t slot, int32_t instrumentId);
    // Runs the converter on the slot's part of the record with the instrument's parameter description; its answer.
    virtual bool ConvertPresetVersion(JuceVelmoraLib::PresetData& record, uint32_t slot, int32_t instrumentId);

    // ---- sample files ----
    // Calls back with the sample settings of the preset's instrument; nothing when it has none.
    virtual void WithSampleSettings(JuceVelmoraLib::PresetData& /*preset*/,
                                    const std::function<void(const SampleSettings&)>& /*callback*/)
    {
    }
};

// The preset manager the controller owns: its preset link and the state's services in one object.
class IPluginPresetManager : public IPresetManagerLink, public IStateServices
{
public:
    // The browser controller was made (before its database opens), then started.
    virtual void OnBrowserControllerCreated(JuceVelmoraLib::PresetBrowserController& /*browser*/) {}
    virtual void OnBrowserControllerStarted(JuceVelmoraLib::PresetBrowserController& /*browser*/) {}
};

// What the preset manager and its loader are built with: their host, and the faces of the peers they read
// directly (the controller's lifecycle and host, the registry's lookups in the set the controller uses and its
// slot tables, the controller's slot and engine operations, the parameter manager, the undo recorder and the
// choice of the MIDI controller).
struct PresetPeers
{
    IPresetHost& mHost;
    IControllerCore& mCore;
    IParamLookup& mLookup;
    ISlotTables& mTables;
    IControllerSlots& mSlots;
    IParamManager& mParams;
    UndoRecorder& mUndo;
    IControllerPeripherals& mPeripherals;
};

// Makes the controller's preset manager; installed by the product module.
using PresetManagerFactory = std::function<std::unique_ptr<IPluginPresetManager>(const PresetPeers& peers)>;
} // namespace WrapperLib
