#pragma once

#include "processorsdk/IProcessorHandler.h"
#include "processorsdk/ProcessorInfo.h"
#include "processorsdk/ProcessorTypes.h"

#include <cstdint>

// The versioned processor interface. Each version extends the previous one; the declaration order is
// the slot order both libraries rely on, so operations are only ever appended in a new version.
// Every operation is noexcept: nothing thrown inside the DSP library crosses the boundary.
namespace Processor
{
class IProcessor
{
public:
    IProcessor() = default;
    IProcessor(const IProcessor&) = delete;
    IProcessor& operator=(const IProcessor&) = delete;

    // The description body (parameter count first).
    virtual const Info* GetInfo() noexcept = 0;
    virtual bool ProcessV1(ProcessData*) noexcept { return false; }
    // sampleRate points at the float sample rate of the set-up.
    virtual bool SetUpProcessing(const float* sampleRate) noexcept = 0;
    virtual bool Init(IProcessorHandler* handler) noexcept = 0;
    virtual bool Terminate() noexcept { return true; }
    virtual bool Reserved6() noexcept { return true; }
    virtual bool Reserved7() noexcept { return true; }
    virtual bool GetParameterValue(uint32_t index, float* value) noexcept = 0;
    virtual bool SetParameterValue(uint32_t index, float value) noexcept = 0;
    virtual bool GetParameterData(uint32_t, void*, uint32_t*) noexcept { return false; }
    virtual bool SetParameterData(uint32_t, const void*, uint32_t*) noexcept { return false; }
    virtual bool FillParameterInfo(uint32_t index, ParameterInfo* info) noexcept = 0;
    virtual bool GetParameterInfo(uint32_t index, EngineParameterId* id, ParameterInfo* info) noexcept
    {
        if (!FillParameterInfo(index, info))
            return false;
        if (id != nullptr)
            *id = index;
        return true;
    }
    virtual ~IProcessor() = default;
};

class IProcessor_V2 : public IProcessor
{
public:
    virtual uint32_t GetInfoVersion() noexcept
    {
        const Info* info = GetInfo();
        return info != nullptr ? info->mVersion : 0;
    }
    virtual uint32_t GetParameterCount() noexcept
    {
        const Info* info = GetInfo();
        return info != nullptr ? info->mParameterNumber : 0;
    }
    virtual bool ProcessV2(ProcessData*) noexcept { return false; }
    virtual bool PushMidiEvent(const MIDIPacket*) noexcept { return false; }
    virtual bool OnInitialized() noexcept { return true; }
    virtual bool OnTerminated() noexcept { return true; }
    virtual bool Reserved21() noexcept { return false; }
    virtual bool ClearInputEvents() noexcept { return true; }
    virtual bool EndParameterChanges() noexcept { return true; }
    // The list stays the processor's until its next block.
    virtual bool GetOutputParameterChanges(const ParameterChange** list, int32_t* count) noexcept
    {
        return EmptyList(list, count);
    }
    virtual bool GetOutputParameterData(const DataParameterChange** list, int32_t* count) noexcept
    {
        return EmptyList(list, count);
    }
    virtual bool GetOutputMidiEvents(const MIDIPacket** list, int32_t* count) noexcept
    {
        return EmptyList(list, count);
    }

    bool Terminate() noexcept override { return OnTerminated(); }

protected:
    template <typename T>
    static bool EmptyList(const T** list, int32_t* count) noexcept
    {
        if (list != nullptr)
            *list = nullptr;
        if (count != nullptr)
            *count = 0;
        return true;
    }
};

class IProcessor_V3 : public IProcessor_V2
{
public:
    static constexpr uint32_t kLegacyBufferSize = 44;

    virtual uint32_t GetBufferSizeForSampleRate(float) noexcept { return kLegacyBufferSize; }
    virtual bool ProcessV3(ProcessData*) noexcept { return false; }
};

class IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool ProcessV4(ProcessData*) noexcept { return false; }
};

class IProcessor_V5 : public IProcessor_V4
{
public:
    virtual uint32_t GetLatency() noexcept
    {
        const Info* info = GetInfo();
        return (info != nullptr ? info->mBufferSize : 0) + GetEngineLatency();
    }
    virtual uint32_t GetEngineLatency() noexcept { return 0; }
};

class IProcessor_V6 : public IProcessor_V5
{
public:
    virtual bool ProcessV6(ProcessData*) noexcept { return false; }
    // Called when the plug-in puts the engine into its engine cache or takes it out.
    virtual void OnEnterCache() noexcept {}
    virtual void OnLeaveCache() noexcept {}
    // The description record as hosts of versions 6 to 8 read it.
    virtual Info_V5* GetInfoRecordV5() noexcept { return nullptr; }
};

// Adds the state every implementation shares: the legacy description blocks, the handler and the
// owned description record.
class IProcessor_V7 : public IProcessor_V6
{
public:
    // Takes ownership of record; without one, an Info_V5 of version 7 is created.
    explicit IProcessor_V7(Info_V5* record = nullptr) : mInfoRecord(record != nullptr ? record : MakeDefaultRecord())
    {
        mLegacyInfoV3.mInfo.mVersion = 3;
        mLegacyInfoV4.mInfo.mVersion = 4;
        mLegacyInfoV5.mInfo.mVersion = 5;
        mLegacyInfoV3.mInfo.mBufferSize = kLegacyBufferSize;
        mLegacyInfoV4.mInfo.mBufferSize = kLegacyBufferSize;
        mLegacyInfoV5.mInfo.mBufferSize = kLegacyBufferSize;
    }
    ~IProcessor_V7() override { delete mInfoRecord; }

    virtual bool IsLoadingAsync() noexcept { return false; }

    const Info* GetInfo() noexcept override { return mInfoRecord; }
    uint32_t GetInfoVersion() noexcept override { return mInfoRecord->mVersion; }
    uint32_t GetBufferSizeForSampleRate(float) noexcept override { return mLegacyInfoV3.mInfo.mBufferSize; }
    Info_V5* GetInfoRecordV5() noexcept override { return mInfoRecord; }

    LegacyInfoV3 mLegacyInfoV3;
    LegacyInfoV4 mLegacyInfoV4;
    LegacyInfoV5 mLegacyInfoV5;

protected:
    static Info_V5* MakeDefaultRecord()
    {
        Info_V5* record = new Info_V5();
        record->mVersion = 7;
        return record;
    }

    IProcessorHandler* mHandler = nullptr;
    Info_V5* mInfoRecord;
};

class IProcessor_V8 : public IProcessor_V7
{
public:
    using IProcessor_V7::IProcessor_V7;

    virtual void Reserved37() noexcept {}
    virtual bool Process(ProcessData*) noexcept { return false; }
};

class IProcessor_V9 : public IProcessor_V8
{
public:
    using IProcessor_V8::IProcessor_V8;

    // The whole description record, sample-rate range included.
    virtual Info_V6* GetInfoRecord() noexcept { return dynamic_cast<Info_V6*>(mInfoRecord); }
};
} // namespace Processor
