/*
 * Puts an engine behind the processor interface: it checks and clamps what comes in and turns
 * exceptions from the engine's main calls into false or silence. SetUpProcessing fixes the sample
 * rate and the block size, and until it has succeeded Process delivers only silence; Init
 * publishes the parameter count. Around each block the caller empties the queues with
 * ClearInputEvents, pushes the new events, calls Process and then collects changes through the
 * GetOutput methods. These calls share the MIDI queues, the tool-tip buffer and the info record,
 * so their order matters.
 */
#pragma once

#include "basictools/CLog.h"
#include "engine/core/BoundedString.h"
#include "engine/core/Module.h"
#include "engine/core/ProcessorEngine.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/MidiEventQueue.h"
#include "processorsdk/ReleaseBacklog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Processor
{
// The processor object behind IProcessor_V9: wraps the engine (the root of the module tree) and
// translates the interface's records into the engine's. Engine parameters are 0 .. kEngineParameterCount - 1;
// two pseudo-parameters follow: "ToolTipUpdate" (set it to a parameter index to request that
// parameter's tool-tip) and "ToolTipText" (the data parameter that answers).
//
// Used by one thread at a time; the per-block path (parameter values, MIDI, Process, output lists)
// allocates, locks and throws nothing.
template <ProcessorEngine Engine, int Tag>
class DsplibProcessor final : public IProcessor_V9
{
public:
    static constexpr uint32_t kEngineParameterCount = Engine::kParameterCount;
    static constexpr uint32_t kToolTipUpdateId = kEngineParameterCount;
    static constexpr uint32_t kToolTipTextId = kEngineParameterCount + 1;
    static constexpr uint32_t kParameterCount = kEngineParameterCount + 2;
    static constexpr uint32_t kToolTipTextSize = 256;
    static constexpr uint32_t kNameCapacity = 256;
    static constexpr uint32_t kMidiPacketCapacity = 256;
    static constexpr float kMinSampleRate = 44100.0f;
    static constexpr float kMaxSampleRate = 384000.0f;
    static constexpr uint32_t kInitialBufferSize = 44;

    DsplibProcessor() : IProcessor_V9(MakeRecord())
    {
        (void)CLog::GetInstance(); // the logger exists before the first block
        // MakeRecord ran before mEngine existed and could only enter provisional channel counts;
        // the engine's own counts replace them here.
        Info_V6& record = Record();
        record.mOutputNumber = static_cast<uint32_t>(mEngine.GetOutputCount());
        record.mInputNumber = static_cast<uint32_t>(mEngine.GetInputCount());
        std::memset(&mMidiInput, 0, sizeof(mMidiInput));
        std::memset(&mEngineMidiOutput, 0, sizeof(mEngineMidiOutput));
        std::memset(mMidiPackets, 0, sizeof(mMidiPackets));
        std::memset(mToolTipText, 0, sizeof(mToolTipText));
        // Sized once, from the port number in the record, so that Process never has to grow them.
        // With the 0 that MakeRecord enters, both vectors stay empty and the port loops do
        // nothing.
        mPortQueues.resize(record.mMidiOutputPortNumber);
        mPortPackets.resize(record.mMidiOutputPortNumber);
        for (auto& queue : mPortQueues)
            std::memset(&queue, 0, sizeof(queue));
        for (auto& packets : mPortPackets)
            std::memset(packets.mPackets, 0, sizeof(packets.mPackets));
    }

    ~DsplibProcessor() override = default;

    // Storage aligned as the type demands (its members hold cache-line-aligned rings), and never less than
    // 16 bytes; released inside this library whoever deletes the object.
    static void* operator new(std::size_t size) { return ::operator new(size, Alignment()); }
    static void operator delete(void* pointer) noexcept { ::operator delete(pointer, Alignment()); }

    Engine& GetEngine() { return mEngine; }

    // ---- IProcessor

    const Info* GetInfo() noexcept override { return &Record(); }

    bool SetUpProcessing(const float* sampleRate) noexcept override
    {
        if (sampleRate == nullptr)
            return false;
        // The interface methods are noexcept, so an exception that got past this point would end
        // the host process. The same guard stands around the other engine calls that may throw.
        try
        {
            const float rate = ClampRate(*sampleRate);
            // The rate is clamped first, so the engine and the block size are based on the same
            // value: a request for 22050 Hz prepares 44100 Hz and 44 samples.
            const uint32_t blockSize = GetBufferSizeForSampleRate(rate);
            mEngine.Init(rate, static_cast<int32_t>(blockSize));
            // Stored only after the engine's Init has returned, so a throw leaves the former block
            // size in place. The record's copy feeds GetLatency, and mBlockSize is the limit that
            // Process checks.
            Record().mBufferSize = blockSize;
            mBlockSize = blockSize;
            mPrepared = true;
            return mPrepared;
        }
        catch (...)
        {
            return false;
        }
    }

    bool Init(IProcessorHandler* handler) noexcept override
    {
        // Kept as a plain pointer and used only for logging; it may be null, and the place that
        // logs tests for that.
        mHandler = handler;
        const uint32_t count = GetParameterCount();
        // The records start with a count of 0, so a host sees the parameters only after this call.
        // The records for the older interface versions get the same number and have to stay in
        // step with it.
        Record().mParameterNumber = count;
        mLegacyInfoV3.mInfo.mParameterNumber = count;
        mLegacyInfoV4.mInfo.mParameterNumber = count;
        mLegacyInfoV5.mInfo.mParameterNumber = count;
        return OnInitialized();
    }

    bool Terminate() noexcept override
    {
        try
        {
            mEngine.Terminate();
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    bool GetParameterValue(uint32_t index, float* value) noexcept override
    {
        if (value == nullptr)
            return false;
        if (index < kEngineParameterCount)
        {
            try
            {
                // The value is written even when the call then reports failure; -1 and NaN are the
                // engine's answers that count as no value.
                const float engineValue = mEngine.GetParameter(index);
                *value = engineValue;
                return engineValue != -1.0f && !std::isnan(engineValue);
            }
            catch (...)
            {
                return false;
            }
        }
        if (index == kToolTipUpdateId)
            return true;
        return *value != -1.0f;
    }

    bool SetParameterValue(uint32_t index, float value) noexcept override
    {
        if (index < kEngineParameterCount)
        {
            // Only finite values in 0..1 reach the engine.
            if (!std::isfinite(value))
                return false;
            try
            {
                // NaN would pass both comparisons unchanged, which is why the finite test has to
                // come first. A value of 1.5 arrives as 1 and -0.2 as 0.
                return mEngine.SetParameter(index, value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
            }
            catch (...)
            {
                return false;
            }
        }
        if (index == kToolTipUpdateId)
        {
            // The value is a parameter index carried in a float, cut to a whole number below: 3.7
            // asks for parameter 3. A value out of range starts no request, yet the call still
            // returns true.
            if (std::isfinite(value) && value >= 0.0f && value < static_cast<float>(kParameterCount))
            {
                // Set before the engine is asked, so each valid request gets an answer, if only an
                // empty text. There is one buffer and one flag: a second request before
                // GetOutputParameterData has run replaces the first.
                mToolTipPending = true;
                // The whole buffer is announced as the data, not just the text, so the rest of a
                // longer earlier text must not remain behind the new one.
                std::memset(mToolTipText, 0, sizeof(mToolTipText));
                try
                {
                    mEngine.GetToolTipText(static_cast<uint32_t>(value), mToolTipText, kToolTipTextSize);
                }
                catch (...)
                {
                    mToolTipText[0] = '\0';
                }
                mToolTipText[kToolTipTextSize - 1] = '\0';
            }
            return true;
        }
        return false;
    }

    bool GetParameterData(uint32_t index, void* buffer, uint32_t* size) noexcept override
    {
        if (index >= kEngineParameterCount)
            return index == kToolTipTextId;
        if (size == nullptr)
            return false;
        std::span<const std::byte> bytes;
        try
        {
            bytes = mEngine.GetParameterData(index);
        }
        catch (...)
        {
            return false;
        }
        // Kept in 64 bits so that the comparison with the caller's capacity can't wrap for a very
        // large block.
        const uint64_t length = bytes.size();
        // On entry *size is the capacity of the buffer, on return the length of the data. With
        // 1000 bytes of data and room for 256, the call copies nothing, sets *size to 1000 and
        // returns false, so the caller can try again with enough room. Empty data gives false and
        // a size of 0.
        if (length == 0 || length > *size || buffer == nullptr)
        {
            *size = static_cast<uint32_t>(length);
            return false;
        }
        *size = static_cast<uint32_t>(length);
        std::memcpy(buffer, bytes.data(), bytes.size());
        return true;
    }

    bool SetParameterData(uint32_t index, const void* data, uint32_t* size) noexcept override
    {
        if (index < kEngineParameterCount)
        {
            if (size == nullptr)
                return false;
            try
            {
                return mEngine.SetParameterData(index, data, *size);
            }
            catch (...)
            {
                return false;
            }
        }
        return index == kToolTipTextId;
    }

    bool FillParameterInfo(uint32_t index, ParameterInfo* info) noexcept override
    {
        try
        {
            return FillParameterInfoFromEngine(index, info);
        }
        catch (...)
        {
            return false;
        }
    }

    bool GetParameterInfo(uint32_t index, EngineParameterId* id, ParameterInfo* info) noexcept override
    {
        if (index >= kParameterCount)
            return false;
        if (id != nullptr)
            *id = index;
        return FillParameterInfo(index, info);
    }

private:
    bool FillParameterInfoFromEngine(uint32_t index, ParameterInfo* info)
    {
        if (info == nullptr || index >= kParameterCount)
            return false;
        if (index == kToolTipUpdateId)
        {
            std::memcpy(info->mName, "ToolTipUpdate", 13);
            return true;
        }
        if (index == kToolTipTextId)
        {
            std::memcpy(info->mName, "ToolTipText", 11);
            info->mKind = ParameterInfo::kKindData;
            info->mDataSize = kToolTipTextSize;
            return true;
        }
        info->mName[0] = '\0';
        // The name is written straight into the caller's record, bounded by kNameCapacity.
        dsp::BoundedString name(info->mName, kNameCapacity);
        mEngine.GetParameterName(index, name);
        if (name.Length() == 0)
            return false;
        // The terminator counts too: a name of 255 characters needs 256 and just fits, one of 256
        // needs 257 and is refused.
        const uint32_t counted = name.NeededLength() + 1;
        if (counted > kNameCapacity)
        {
            if (mHandler != nullptr)
            {
                // The 96 extra characters hold the fixed wording and both numbers next to a name
                // of full length; snprintf would cut anything longer and still terminate it.
                char message[kNameCapacity + 96];
                std::snprintf(message, sizeof(message), "Param name too long: (%u chars instead of %u) : %s",
                              static_cast<unsigned>(counted), static_cast<unsigned>(kNameCapacity), info->mName);
                mHandler->Log(message, IProcessorHandler::kLogError);
            }
            return false;
        }
        // A parameter counts as a data parameter when the engine has data for it at this moment.
        // Otherwise mKind and mDataSize keep what the caller had put there.
        const uint64_t dataSize = mEngine.GetParameterData(index).size();
        if (dataSize != 0)
        {
            info->mKind = ParameterInfo::kKindData;
            info->mDataSize = dataSize;
        }
        return true;
    }

public:
    // ---- IProcessor_V2

    uint32_t GetInfoVersion() noexcept override { return Record().mVersion; }
    uint32_t GetParameterCount() noexcept override { return kParameterCount; }

    bool PushMidiEvent(const MIDIPacket* packet) noexcept override
    {
        if (packet == nullptr)
            return false;
        // Data bytes are 7-bit: a packet that says otherwise is malformed and dropped.
        if (packet->mData1 > 127 || packet->mData2 > 127)
            return true;
        // Every event takes effect at the start of the engine block; its place in the block is kept for the
        // engine to read.
        const int32_t offset = packet->mSampleOffset > 0 ? packet->mSampleOffset : 0;
        // A note-on lost to a full queue only drops a note, but a lost release would leave one
        // sounding. Releases therefore go to the backlog, and ClearInputEvents queues them for the
        // next block.
        if (!mMidiInput.PushMessage(offset, packet->mStatus, packet->mData1, packet->mData2) &&
            ReleaseBacklog::IsRelease(packet->mStatus, packet->mData2))
            mReleaseBacklog.Keep(packet->mStatus, packet->mData1);
        return true;
    }

    bool ClearInputEvents() noexcept override
    {
        // Emptying comes first, since the backlog needs the room. Process doesn't empty this queue
        // itself, so without this call between blocks the next block would be handed the same
        // events again.
        mMidiInput.Clear();
        // Releases the last block had no room for come first.
        mReleaseBacklog.HandOn(
            [this](uint8_t status, uint8_t note) { return mMidiInput.PushMessage(0, status, note, 0); });
        // Packets already handed out by Process are not affected, as they were copied into arrays
        // of their own.
        mEngineMidiOutput.Clear();
        for (auto& queue : mPortQueues)
            queue.Clear();
        return true;
    }

    bool GetOutputParameterChanges(const ParameterChange** list, int32_t* count) noexcept override
    {
        if (list == nullptr || count == nullptr)
            return false;
        *count = static_cast<int32_t>(mEngine.GetParameterChangeQueue().Take(list));
        return *count > 0;
    }

    bool GetOutputParameterData(const DataParameterChange** list, int32_t* count) noexcept override
    {
        if (list == nullptr || count == nullptr)
            return false;
        // The tool-tip goes out first and alone. The engine's queue is not touched on this call,
        // so its changes wait for the next one.
        if (mToolTipPending)
        {
            // The record and the text it points to are members, so the pointers outlive the call;
            // the next valid request overwrites the text.
            mToolTipRecord = DataParameterChange {static_cast<int32_t>(kToolTipTextId), 0, kToolTipTextSize,
                                                  mToolTipText};
            mToolTipPending = false;
            *list = &mToolTipRecord;
            *count = 1;
            return true;
        }
        *count = static_cast<int32_t>(mEngine.GetDataChangeQueue().Take(list));
        return *count > 0;
    }

    bool GetOutputMidiEvents(const MIDIPacket**, int32_t*) noexcept override { return false; }

    // ---- IProcessor_V3 .. V6

    // Clamped into the supported range, times 0.0002494331 (11 / 44100), rounded, times 4; at least 4.
    uint32_t GetBufferSizeForSampleRate(float sampleRate) noexcept override
    {
        // For 48000 Hz this gives about 11.97, rounded to 12, so a block of 48; for 96000 Hz about
        // 23.95, so 24 and a block of 96.
        const float scaled = ClampRate(sampleRate) * 0.0002494331f;
        const uint32_t blockSize = static_cast<uint32_t>(std::lround(scaled)) * 4u;
        return blockSize < 4u ? 4u : blockSize;
    }

    uint32_t GetLatency() noexcept override { return Record().mBufferSize + GetEngineLatency(); }
    uint32_t GetEngineLatency() noexcept override { return static_cast<uint32_t>(mEngine.GetEngineLatency()); }
    Info_V6* GetInfoRecordV5() noexcept override { return &Record(); }

    // ---- IProcessor_V8, V9

    bool Process(ProcessData* data) noexcept override
    {
        // Lines logged while rendering go through the logger's fixed audio queue.
        const CLog::ScopedAudioThread audioThread;
        if (data == nullptr)
            return false;
        const uint32_t samples = data->mNumSamples;
        // Silence is laid down before any early exit, so an unprepared processor or a block that
        // is too long leaves zeros in the outputs instead of old memory.
        ZeroChannels(data->mOutputs, data->mOutputCount, samples);
        ZeroChannels(data->mAuxOutputs, data->mAuxOutputCount, samples);
        if (!mPrepared)
            return true;

        // Blocks longer than the prepared block size would overrun the engine's buffers.
        if (samples <= mBlockSize)
        {
            dsp::ProcessContext context;
            context.mInputs = data->mInputs;
            // A null array is passed on with a count of 0, so the engine can rely on the count
            // alone.
            context.mInputCount = data->mInputs != nullptr ? data->mInputCount : 0;
            context.mSideChainInputs = data->mSideChainInputs;
            context.mSideChainInputCount = data->mSideChainInputs != nullptr ? data->mSideChainInputCount : 0;
            context.mOutputs = data->mOutputs;
            context.mOutputCount = data->mOutputs != nullptr ? data->mOutputCount : 0;
            context.mAuxOutputs = data->mAuxOutputs;
            context.mAuxOutputCount = data->mAuxOutputs != nullptr ? data->mAuxOutputCount : 0;
            context.mMidiInput = &mMidiInput;
            context.mMidiOutput = &mEngineMidiOutput;
            context.mBlockSize = samples;
            context.mTempo = data->mTempo;
            context.mSongPosition = data->mSongPosition;
            // Only the low byte decides: 1 means playing, while 0x100 counts as stopped.
            context.mPlaying = (data->mPlaying & 0xFF) != 0;
            context.mOffline = data->mOffline == 1 ? 1 : 0;
            context.mPositionOffset = static_cast<uint32_t>(data->mPositionOffset);
            context.mRebasedPosition = data->mRebasedPosition;
            try
            {
                dsp::RunModule(mEngine, context);
            }
            catch (...)
            {
                // The engine may have written part of the block before it threw, so the outputs
                // are cleared again.
                ZeroChannels(data->mOutputs, data->mOutputCount, samples);
                ZeroChannels(data->mAuxOutputs, data->mAuxOutputCount, samples);
            }
        }

        data->mMidiOutputCount = ConvertMidiOutput(mEngineMidiOutput, mMidiPackets);
        data->mMidiOutput = mMidiPackets;
        if (data->mMidiPortOutputs != nullptr)
        {
            // Bounded by the host's count and by the ports this object has queues for, whichever
            // is smaller.
            for (uint32_t port = 0; port < data->mMidiPortOutputCount && port < mPortQueues.size(); ++port)
            {
                MidiPortOutput* output = data->mMidiPortOutputs[port];
                const uint32_t count = ConvertMidiOutput(mPortQueues[port], mPortPackets[port].mPackets);
                if (output != nullptr)
                {
                    output->mCount = count;
                    output->mPackets = mPortPackets[port].mPackets;
                }
            }
        }
        return true;
    }

    Info_V6* GetInfoRecord() noexcept override { return &Record(); }

private:
    // operator new and operator delete both take the value from here, because aligned storage must
    // be released with the alignment it was requested with. It is a function since alignof needs
    // the complete class, which is available inside a member function's body.
    static constexpr std::align_val_t Alignment() noexcept
    {
        return std::align_val_t(alignof(DsplibProcessor) > 16 ? alignof(DsplibProcessor) : 16);
    }

    struct PortPackets
    {
        MIDIPacket mPackets[kMidiPacketCapacity];
    };

    static Info_V6* MakeRecord()
    {
        Info_V6* record = new Info_V6();
        record->mParameterNumber = 0;
        record->mOutputNumber = 2;
        record->mInputNumber = 0;
        record->mAuxOutputNumber = 0;
        record->mBufferSize = kInitialBufferSize;
        record->mVersion = 9;
        record->mSideChainInputNumber = 0;
        record->mMidiOutputInProcessData = true;
        record->mMidiOutputPortNumber = 0;
        record->mMinSampleRate = kMinSampleRate;
        record->mMaxSampleRate = kMaxSampleRate;
        return record;
    }

    Info_V6& Record() noexcept { return *static_cast<Info_V6*>(mInfoRecord); }

    float ClampRate(float rate) noexcept
    {
        const Info_V6& record = Record();
        // Written as a negated comparison so that NaN, which fails every comparison, also ends at
        // the minimum rate.
        if (!(rate >= record.mMinSampleRate))
            return record.mMinSampleRate;
        if (rate > record.mMaxSampleRate)
            return record.mMaxSampleRate;
        return rate;
    }

    static void ZeroChannels(float** channels, uint32_t count, uint32_t samples) noexcept
    {
        if (channels == nullptr || samples == 0)
            return;
        for (uint32_t c = 0; c < count; ++c)
            if (channels[c] != nullptr)
                std::memset(channels[c], 0, samples * sizeof(float));
    }

    static uint32_t ConvertMidiOutput(const dsp::MIDIEventQueue& queue, MIDIPacket* packets) noexcept
    {
        uint32_t count = 0;
        for (const dsp::MIDIQueueEntry& entry : queue)
        {
            // Packets beyond the 256th are dropped. Entries of other kinds are skipped below
            // without using up a slot.
            if (count >= kMidiPacketCapacity)
                break;
            if (entry.mKind != dsp::MIDIQueueEntry::kKindMidiMessage)
                continue;
            packets[count++] = MIDIPacket {entry.mEvent.mStatus, entry.mEvent.mData1, entry.mEvent.mData2, 0, 0, 3};
        }
        return count;
    }

    Engine mEngine;
    dsp::MIDIEventQueue mMidiInput;
    ReleaseBacklog mReleaseBacklog;
    dsp::MIDIEventQueue mEngineMidiOutput;
    std::vector<dsp::MIDIEventQueue> mPortQueues;
    MIDIPacket mMidiPackets[kMidiPacketCapacity];
    std::vector<PortPackets> mPortPackets;
    DataParameterChange mToolTipRecord = kEmptyDataParameterChange;
    char mToolTipText[kToolTipTextSize];
    bool mToolTipPending = false;
    bool mPrepared = false;
    // The longest block Process passes to the engine; 0 until SetUpProcessing has succeeded.
    uint32_t mBlockSize = 0;
};

// A new processor of that type, or null when building it failed in any way.
template <typename ProcessorType>
IProcessor_V9* CreateProcessorOrNull() noexcept
{
    // Covers a failed allocation as well as a throwing constructor; in the second case the
    // language releases the storage through the class's operator delete.
    try
    {
        return new ProcessorType();
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace Processor
