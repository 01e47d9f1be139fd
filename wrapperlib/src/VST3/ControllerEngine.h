#pragma once
// Slot 0's engine as the controller drives it: the DSP library, one engine handler, the engine's block
// record, the value queue from the GUI thread and the slot's process lock. The audio side neither
// allocates nor waits: it takes the lock with one compare-and-swap and skips the block when it fails.
#include "basictools/DynamicLibrary.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"
#include "wrapperlib/src/VelmoraProcessor/SpscRing.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace WrapperLib
{
class ControllerEngine
{
public:
    static constexpr uint32_t kMaxHostBlock = 4096;
    static constexpr size_t kQueueCapacity = 4096;

    ControllerEngine();
    ~ControllerEngine();
    ControllerEngine(const ControllerEngine&) = delete;
    ControllerEngine& operator=(const ControllerEngine&) = delete;

    // Loads the library at the absolute path and makes slot 0's engine; false (logged) on any failure.
    bool Load(const std::string& libraryPath, PlugInHandler::PerformanceRecorder* recorder);
    bool SetUp(float sampleRate);
    // Binds every descriptor that names an engine parameter to its engine index (once per process: the
    // descriptors are shared); answers how many were bound.
    size_t BindParameters(InstrumentParamDesc& descriptors);
    bool HasHandler() const { return mHandler != nullptr; }
    PlugInHandler* GetHandler() { return mHandler.get(); }
    const Processor::Info_V6* GetInfo() const { return mHandler ? &mHandler->GetInfo() : nullptr; }

    // Control side: queues a value for the engine; false when the queue is full.
    bool PushValue(const ParamDescriptor& descriptor, float value);
    // Control side: takes the process lock (request byte raised, 0 to 2 retried every 1 ms) and releases it.
    void LockForControl();
    void UnlockForControl();

    // Audio side: one host block into the output channels; false when the engine did not run (lock busy,
    // no engine, or a block above the limit). The descriptors translate the host's parameter changes.
    bool Process(Steinberg::Vst::ProcessData& data, InstrumentParamDesc* descriptors);
    // Audio side: a block without audio; the host's parameter changes go to the engine alone.
    void ProcessParametersOnly(Steinberg::Vst::ProcessData& data, InstrumentParamDesc* descriptors);

private:
    void TakeHostParameters(Steinberg::Vst::ProcessData& data, InstrumentParamDesc* descriptors);
    void TakeHostEvents(Steinberg::Vst::ProcessData& data);

    Velmora::DynamicLibrary mLibrary;
    ProcessorFactories mFactories;
    std::unique_ptr<PrePlugInHandler> mPreProcessor;
    std::unique_ptr<PlugInHandler> mHandler;
    ProcessDataWithBuffers mData;
    SpscRing<ParameterPacket, kQueueCapacity> mFromControl;
    std::atomic<int> mProcessLock {0};
    std::atomic<bool> mControlRequest {false};
    float mSampleRate = 44100.0f;
};
} // namespace WrapperLib
