#pragma once
// Runs the engine slots for one host block: takes each slot's lock without waiting, has the process data
// manager fill and empty each engine's process data, runs the engines through their handlers, routes the
// part slots into slot 0, applies fade-out ramps and publishes its own load as the "CPU" parameter.
#include "basictools/PerfLogger.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/SlotTransitionState.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;
}

namespace WrapperLib
{
class PlugInHandler;
class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer
{
public:
    static constexpr uint32_t kMaxBlock = 4096;
    static constexpr uint32_t kRecordCount = 4;

    // Monotonic nanoseconds; replaceable for tests.
    using Clock = int64_t (*)();

    PlugInsMixer(PlugInsManager& plugInsManager, ProcessDataManager& processDataManager);
    ~PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    // Control thread, not while processing. Also makes the buffers of the part slots (records 1 and 2, their
    // output pairs, the silence and the parameter scratch record) once the manager has more than one slot;
    // until then only slot 0 and its second engine run.
    void SetUpProcessing(float sampleRate, std::optional<uint32_t> maxBlockSize);
    void SetActive(bool active);
    bool IsRunning() const { return mRunning; }

    // Audio thread: one host block; false when no engine ran (the caller fills its outputs itself).
    bool Process(Steinberg::Vst::ProcessData& host, SlotTransitionState& state);
    // Audio thread: applies host and queued parameter changes to one engine without audio; 1 when one of
    // them triggers a transition, else the last answer of the handler.
    int FlushSlotParameters(Steinberg::Vst::IParameterChanges* changes, uint32_t slot, PlugInHandler* handler,
                            SlotTransitionState* state = nullptr);

    // Set by the controller after construction: the id of slot 0's reserved "CPU" parameter, and the
    // performance recorder each block's statistics go to while it records (null: none).
    ParamId mLoadReportId = kNoParamId;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;

    // The performance logger's columns of the mixer, in order.
    enum MeasureColumn : unsigned
    {
        kProcessColumn = 0,
        kFirstSlotColumn = 1,       // "slot0" to "slot2"
        kFirstSecondSlotColumn = 4, // "slot0'" to "slot2'"
        kAudioWaitColumn = 7,
        kCallbackColumn = 8,
    };
    static const std::vector<std::string>& MeasureColumnNames();
    Velmora::PerfLogger::MeasureSet* GetMeasureSet() const { return mMeasures; }

    float GetSampleRate() const { return mSampleRate; }
    int32_t GetReadBackPeriod() const { return mReadBackPeriod; }
    bool IsRecordActive(uint32_t record) const { return record < kRecordCount && mRecords[record].mActive; }
    // Whether the worker of record 2 runs at real-time priority (known once SetActive(true) has returned).
    bool IsWorkerRealTime() const { return mWorkerRealTime.load(); }
    void SetClock(Clock clock) { mClock = clock; }

private:
    struct Record
    {
        uint32_t mSlot = 0;
        bool mSecond = false;
        std::atomic<int32_t> mWaiting {1};
        bool mActive = false;
        std::unique_ptr<ProcessDataWithBuffers> mData;
        PlugInHandler* mHandler = nullptr;
        int64_t mCost = 0;
        float mWorkerLoad = 0.0f;
        std::array<float*, 2> mOutputs {};
        std::array<float*, 4> mInputs {};
        std::array<uint8_t, 16> mAux {};
    };
    struct Pair
    {
        std::vector<float> mLeft;
        std::vector<float> mRight;
    };

    void MakePartSlotBuffers();
    bool ProcessSlots(Steinberg::Vst::ProcessData& host, SlotTransitionState& state, uint32_t n);
    bool TakeSlot(uint32_t slot, Record& record, SlotTransitionState& state);
    bool TakeSecondEngine(uint32_t slot, Record& record);
    void PrepareSlotParameters(uint32_t slot, Steinberg::Vst::ProcessData& host, SlotTransitionState& state);
    int32_t PrepareRecord(Record& record, Steinberg::Vst::ProcessData& host, SlotTransitionState& state, uint32_t n);
    int32_t SetUpRecord(Record& record, Steinberg::Vst::ProcessData& host, SlotTransitionState& state, uint32_t n);
    void SetUpRecordEvents(Record& record, int32_t phase, Steinberg::Vst::ProcessData& host,
                           SlotTransitionState& state);
    void RouteMasterInputs(Record& record, const SlotTransitionState& state, uint32_t count);
    int64_t RunRecord(Record& record);
    void TearDownRecord(Record& record, Steinberg::Vst::ProcessData& host, const SlotTransitionState& state,
                        uint32_t n);
    void SumTransitionPairs(const SlotTransitionState& state, uint32_t n);
    bool AllSlotsAvailable(const SlotTransitionState& state, uint32_t count);
    void ReleaseAudioLocks();
    void WorkerLoop();
    void WakeWorker();
    void WaitForWorker();
    void PushStatistics(const Steinberg::Vst::ProcessData& host, int64_t elapsed, uint32_t n);
    static void StartFastFade(SlotTransitionState& state, uint32_t slot);
    static void StartSlowFade(SlotTransitionState& state, uint32_t slot);
    static void ApplyRamp(float* channel, uint32_t n, float gain, float step);

    PlugInsManager& mPlugInsManager;
    ProcessDataManager& mProcessDataManager;
    std::unique_ptr<ProcessDataWithBuffers> mScratch;
    std::array<Pair, 3> mPairs;
    std::vector<float> mSilence;
    bool mPartSlotBuffers = false;
    // The mixer's entry in the performance logger, and the start of the callback being timed (0: none).
    Velmora::PerfLogger::MeasureSet* mMeasures = nullptr;
    int64_t mCallbackStart = 0;
    float mSmoothedLoad = 0.0f;
    float mHalfSecondAccumulator = 0.0f;
    float mWorkerLoad = 0.0f;
    float mSampleRate = 44100.0f;
    int32_t mReadBackPeriod = 1320;
    int32_t mReadBackAccumulator = 0;
    std::array<bool, 3> mReadBackFlags {};
    bool mRunning = false;
    bool mMidiStatesReset = false;
    uint32_t mLastBlockSize = 0;
    std::array<int32_t, 3> mSlotPhases {};
    std::atomic<bool> mStop {false};
    std::atomic<bool> mPriorityRefusalLogged {false};
    std::atomic<bool> mWorkerRealTime {false};
    std::thread mWorker;
    std::array<Record, kRecordCount> mRecords;
    Clock mClock;
};
} // namespace WrapperLib
