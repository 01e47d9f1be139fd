#pragma once
// The engine hosting from initialize to terminate: the plug-ins manager, the process data manager (with its
// 20 ms drain timer) and the mixer over both, with the faces of their peers. Made by the composition root's
// engine stage and dropped by it; declared in the order they are made, so the mixer goes first and the
// plug-ins manager, which unloads the engine library, last.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Steinberg::Vst
{
class IParameterChanges;
}

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;
}

namespace WrapperLib
{
class EngineCache;
class HostEditFollowUps;
class IOutputMidiAudioSide;
class MappingViewPublisher;
class PlugInHandler;

class ControllerEngineHosting
{
public:
    using LibraryResolver = PlugInsManager::LibraryResolver;

    // What the engines start with; every pointer may be null.
    struct StartSettings
    {
        JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
        // Slot 0's engine cache: the counts per processor, the transition kind and the wait for async loads.
        const EngineCache* mCache = nullptr;
        // The parameter mappings as the audio side reads them.
        MappingViewPublisher* mMappingView = nullptr;
        // What slot 0's actions set in answer to a host edit, set by the engine side in the host's own block.
        std::unique_ptr<HostEditFollowUps> mFollowUps;
        // The parameter the mixer reports its load to.
        ParamId mLoadReportId = kNoParamId;
        // Slot 0's instrument, whose parameters slot 0's engine is bound to.
        int32_t mInstrumentId = 0;
    };

    ControllerEngineHosting(const EngineHostingPeers& peers, LibraryResolver resolver);
    // The engine's record (buses, sample-rate range) for its library file: the one kept for the same file, else
    // read from an engine made for it alone and let go at once (then kept); empty, logged, when none can be made.
    static std::optional<Processor::Info_V6> ReadEngineRecord(const std::string& library);
    // Keeps the record a started engine gave for its library file, for later buses-only starts.
    static void RememberEngineRecord(const std::string& library, const Processor::Info_V6& record);
    ~ControllerEngineHosting();
    ControllerEngineHosting(const ControllerEngineHosting&) = delete;
    ControllerEngineHosting& operator=(const ControllerEngineHosting&) = delete;

    // Loads the engine factories and slot 0's engine, sets the audio side up for it and binds its parameters;
    // onSlotZero runs with slot 0's handler while the slot is still held for the control side. False (logged)
    // when the engines could not be made; the hosting then plays nothing.
    bool Start(StartSettings settings, const std::function<void(PlugInHandler&)>& onSlotZero);

    PlugInsManager& PlugIns() { return mPlugIns; }
    const PlugInsManager& PlugIns() const { return mPlugIns; }
    ProcessDataManager& ProcessData() { return mProcessData; }
    PlugInsMixer& Mixer() { return mMixer; }
    const EngineHostingPeers& Peers() const { return mPeers; }

    // Control side: takes (or gives back) the slot's process lock; slot 0 takes every slot.
    void LockSlots(bool lock, uint32_t slot);
    // The same for that slot alone.
    void LockSlot(bool lock, uint32_t slot) { mPlugIns.LockSlotForControl(lock, slot); }
    // Hands the output MIDI manager to the audio side; clearing waits for every slot's control lock.
    void SetOutputMidi(IOutputMidiAudioSide* manager);
    // Slot 0's engine's latency; 0 without an engine.
    uint32_t LatencySamples();
    // The engines at the working rate (a fixed block for a host that always gives one), every slot held
    // meanwhile; the feedback streams follow the rate.
    void SetUpProcessing(float rate, std::optional<uint32_t> fixedBlock);
    // Audio thread, a block without samples: each free slot's engine takes the host's changes.
    void FlushParameters(Steinberg::Vst::IParameterChanges* changes);

private:
    const EngineHostingPeers mPeers;
    PlugInsManager mPlugIns;
    ProcessDataManager mProcessData {true};
    PlugInsMixer mMixer {mPlugIns, mProcessData};
};
} // namespace WrapperLib
