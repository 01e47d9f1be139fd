/*
 * Parameter changes and MIDI packets sent between two process calls collect in the record of the
 * upcoming block. The next process call adds the position and sample fields to that record, writes
 * the output and moves on to the following one. Whatever belongs to a block must therefore be sent
 * before its process call. The overridden process entry points share one routine and differ only
 * in the number they leave in mLastEntry.
 */
#pragma once
// A small processor for the engine hosting tests: its output is exact (input x 2 + block index), and it
// records every call it receives per block in fixed storage (no allocation while processing).
#include "processorsdk/IProcessor.h"
#include "wrapperlib/src/VelmoraProcessor/DenormalMode.h"

#include <array>
#include <cstdint>

namespace enginetest
{
class TestProcessor final : public Processor::IProcessor_V9
{
public:
    static constexpr uint32_t kMaxBlocks = 512;
    // The limit holds per block and separately for parameters and MIDI: a 65th parameter change
    // still updates mValues and returns true, but leaves no record.
    static constexpr uint32_t kMaxRecords = 64;
    static constexpr uint32_t kParameterCount = 16;

    struct ParamSet
    {
        uint32_t mIndex;
        float mValue;
    };

    struct BlockRecord
    {
        uint32_t mParamCount = 0;
        std::array<ParamSet, kMaxRecords> mParams {};
        uint32_t mMidiCount = 0;
        std::array<Processor::MIDIPacket, kMaxRecords> mMidi {};
        uint32_t mSamples = 0;
        float mSongPosition = 0.0f;
        int32_t mPositionOffset = 0;
        float mRebasedPosition = 0.0f;
        bool mFlushing = false;
    };

    // Block size and channel counts are only announced in the info record; Run takes the real ones
    // from the ProcessData it is given.
    explicit TestProcessor(uint32_t blockSize = 44, uint32_t version = 9, uint32_t inputs = 1, uint32_t outputs = 1)
        : IProcessor_V9(new Processor::Info_V6())
    {
        Processor::Info_V6& info = *GetInfoRecord();
        info.mParameterNumber = kParameterCount;
        info.mInputNumber = inputs;
        info.mOutputNumber = outputs;
        info.mBufferSize = blockSize;
        info.mVersion = version;
        info.mMidiOutputInProcessData = true;
    }

    bool SetUpProcessing(const float*) noexcept override { return true; }
    bool Init(Processor::IProcessorHandler*) noexcept override { return true; }
    bool FillParameterInfo(uint32_t, Processor::ParameterInfo*) noexcept override { return true; }
    bool GetParameterValue(uint32_t index, float* value) noexcept override
    {
        if (index >= kParameterCount)
            return false;
        *value = mValues[index];
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) noexcept override
    {
        // An index of 16 or more is not stored, yet the call is still recorded below with that
        // index.
        if (index < kParameterCount)
            mValues[index] = value;
        BlockRecord& block = Current();
        if (block.mParamCount < kMaxRecords)
            block.mParams[block.mParamCount++] = {index, value};
        return true;
    }
    bool PushMidiEvent(const Processor::MIDIPacket* packet) noexcept override
    {
        BlockRecord& block = Current();
        if (block.mMidiCount < kMaxRecords)
            block.mMidi[block.mMidiCount++] = *packet;
        return true;
    }
    bool GetOutputParameterChanges(const Processor::ParameterChange** list, int32_t* count) noexcept override
    {
        *list = mOutputChanges;
        *count = mOutputChangeCount;
        return true;
    }
    bool GetOutputMidiEvents(const Processor::MIDIPacket** list, int32_t* count) noexcept override
    {
        // Counted so that a test can tell whether the MIDI output was asked for at all.
        ++mMidiOutputQueries;
        *list = mMidiOut.data();
        *count = mMidiOutCount;
        return true;
    }

    bool ProcessV2(Processor::ProcessData* data) noexcept override { return Run(data, 2); }
    bool ProcessV3(Processor::ProcessData* data) noexcept override { return Run(data, 3); }
    bool ProcessV4(Processor::ProcessData* data) noexcept override { return Run(data, 4); }
    bool ProcessV6(Processor::ProcessData* data) noexcept override { return Run(data, 6); }
    bool Process(Processor::ProcessData* data) noexcept override { return Run(data, 8); }

    // From block 512 on this stays at index 511: later blocks overwrite its position fields and
    // add to its lists, while mBlockCount keeps counting.
    BlockRecord& Current() { return mBlocks[mBlockCount < kMaxBlocks ? mBlockCount : kMaxBlocks - 1]; }

    std::array<BlockRecord, kMaxBlocks + 1> mBlocks {};
    uint32_t mBlockCount = 0;
    int mLastEntry = 0;
    std::array<float, kParameterCount> mValues {};
    // Borrowed array, set together with mOutputChangeCount; it must outlive the calls that hand it
    // out.
    const Processor::ParameterChange* mOutputChanges = nullptr;
    int32_t mOutputChangeCount = 0;
    std::array<Processor::MIDIPacket, 4> mMidiOut {};
    int32_t mMidiOutCount = 0;
    int mMidiOutputQueries = 0;

private:
    bool Run(Processor::ProcessData* data, int entry) noexcept
    {
        mLastEntry = entry;
        BlockRecord& block = Current();
        block.mSamples = data->mNumSamples;
        block.mSongPosition = data->mSongPosition;
        block.mPositionOffset = data->mPositionOffset;
        block.mRebasedPosition = data->mRebasedPosition;
        // Read inside the process call, because the flush state may differ before and after it.
        block.mFlushing = WrapperLib::ScopedDenormalFlush::IsFlushing();
        for (uint32_t ch = 0; ch < data->mOutputCount; ++ch)
            for (uint32_t i = 0; i < data->mNumSamples; ++i)
            {
                // An output channel without a matching input counts as silence and carries just
                // the block index. With an input, 0.25 in block 3 gives 3.5.
                const float in = ch < data->mInputCount ? data->mInputs[ch][i] : 0.0f;
                data->mOutputs[ch][i] = in * 2.0f + static_cast<float>(mBlockCount);
            }
        // Advances only after the output is written, so the first block adds 0 and its record is
        // index 0.
        ++mBlockCount;
        return true;
    }
};
} // namespace enginetest
