#pragma once
// Moves preset loads off the GUI thread: queued requests wait in a small ring, a worker takes them in
// batches (the newest request per part) and runs step 1; synchronous requests run at once on the caller.
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "wrapperlib/src/Params/WorkerThread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;
}

namespace WrapperLib
{
struct ControllerManagers;
class IControllerCore;
class IControllerSlots;
class IEngineSlots;
struct PresetPeers;

class AsyncPresetLoader : public JuceVelmoraLib::PresetLoader, public WorkerThread<AsyncPresetLoader>
{
public:
    // One entry stays free: at most kRingSize - 1 requests are queued.
    static constexpr size_t kRingSize = 11;
    static constexpr const char* kThreadName = "AsyncPresetLoader";

    // Starts the worker; throws std::system_error when the thread cannot be created.
    AsyncPresetLoader(JuceVelmoraLib::IPresetManager* manager, const PresetPeers* peers);
    // The timings' recorder (null while none exists), read on the worker.
    void SetManagers(const ControllerManagers& managers);
    ~AsyncPresetLoader() override;

    // Queues a request (load mode not 0; a full ring drops it) or runs it at once (load mode 0).
    void Load(const JuceVelmoraLib::PresetLoadRequest& request) override;
    // Step 1: 0 applied, 1 failed, 2 nothing to apply (stopped, flushed or superseded).
    int PrepareLoad(JuceVelmoraLib::PresetData& preset, const JuceVelmoraLib::PresetLoadRequest& request,
                    JuceVelmoraLib::IPresetParamWrapper* wrapper) override;
    // Stops and joins the worker; from the worker itself it throws std::system_error.
    void Stop() override;
    bool IsBusy() const override { return mBusy.load(); }
    bool HasPendingWork() const override;
    bool IsFlushRequested() const override { return mFlushRequested.load(); }

    size_t GetQueuedCount() const;

private:
    friend class WorkerThread<AsyncPresetLoader>;
    // Where results go: the manager's browser view, on the message thread. Outlives the loader in posted
    // messages; the loader detaches it when it goes.
    struct ReportSink
    {
        std::mutex mMutex;
        JuceVelmoraLib::IPresetManager* mManager = nullptr;
        void Deliver(int result);
    };

    void Run();
    void Process();
    void LoadOne(const JuceVelmoraLib::PresetLoadRequest& request);
    void Report(int result);
    // The oldest queued request is for the whole preset or for this part.
    bool IsSuperseded(uint32_t part) const;
    bool ShouldGiveUp() const;
    void PrepareInstruments(const JuceVelmoraLib::PresetData& preset, uint32_t part, bool shadow);

    std::atomic<bool> mBusy {false};
    // Raised before a batch leaves the ring and lowered once its loads have ended.
    std::atomic<bool> mBatchRunning {false};
    std::atomic<bool> mFlushRequested {false};
    IControllerCore* mCore = nullptr;
    IControllerSlots* mSlots = nullptr;
    IEngineSlots* mEngines = nullptr;
    std::atomic<JuceVelmoraLib::Performance::IPerformanceManager*> mPerformance {nullptr};
    // Serialises producers and the readers of queued entries off the worker.
    mutable std::mutex mProducerMutex;
    alignas(64) std::atomic<uint64_t> mWriteIndex {0};
    alignas(64) std::atomic<uint64_t> mReadIndex {0};
    alignas(64) std::array<JuceVelmoraLib::PresetLoadRequest, kRingSize> mRing;
    std::shared_ptr<ReportSink> mReportSink;
};
} // namespace WrapperLib
