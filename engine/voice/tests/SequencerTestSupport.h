/*
 * Supplies the sequencer tests with input buffers, a block context, a listener that records and a
 * readable form of MIDI lists. A test fills a Block, passes its context to RunBlock, then reads
 * the output list through Messages or the calls gathered by RecordingListener. Nothing is cleared
 * between blocks, so the caller empties the MIDI lists and the listener when it wants a fresh
 * start.
 */
#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ProcessContext.h"
#include "engine/voice/Sequencer303.h"
#include "engine/voice/SequencerListener.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace seqtest
{
// Input buffers with the active flag stored just before each buffer, one value per block.
class InputBank
{
public:
    // Each input takes four floats ahead of its samples, and the last of these is the flag. With
    // blocks of 64, input 1 starts at float 72 and its flag is float 71. The zero fill leaves the
    // inputs inactive until Set is called.
    InputBank(uint32_t count, uint32_t blockSize) : mBlockSize(blockSize), mStride(blockSize + 4)
    {
        mStorage.assign(static_cast<std::size_t>(count) * mStride, 0.0f);
        // The pointers refer into mStorage, so it gets its full size first and must not grow
        // afterwards.
        for (uint32_t i = 0; i < count; ++i)
            mPointers.push_back(mStorage.data() + i * mStride + 4);
    }
    void Set(uint32_t input, float value)
    {
        mPointers[input][-1] = 1.0f;
        for (uint32_t i = 0; i < mBlockSize; ++i)
            mPointers[input][i] = value;
    }
    // Lowers only the flag; the old samples stay, so a module that ignores the flag would still
    // read them.
    void Disconnect(uint32_t input) { mPointers[input][-1] = 0.0f; }
    float* const* Pointers() const { return mPointers.data(); }
    uint32_t Count() const { return static_cast<uint32_t>(mPointers.size()); }

private:
    uint32_t mBlockSize;
    uint32_t mStride;
    dsp::AlignedFloatVector mStorage;
    std::vector<float*> mPointers;
};

// One block's context with its own MIDI lists and transport.
struct Block
{
    // The context points at members of this same object. A copied Block would still refer to the
    // lists and inputs of the first, so pass it by reference.
    explicit Block(uint32_t blockSize, uint32_t inputs = 4) : mInputs(inputs, blockSize)
    {
        mMidiIn.Clear();
        mMidiOut.Clear();
        mContext.mBlockSize = blockSize;
        mContext.mInputs = mInputs.Pointers();
        mContext.mInputCount = mInputs.Count();
        mContext.mMidiInput = &mMidiIn;
        mContext.mMidiOutput = &mMidiOut;
        mContext.mTempo = 120.0f;
    }
    // The channel goes into the low four bits of the status, so channel 2 gives 0x92; it must be 0
    // to 15. The message is placed at the start of the block.
    void NoteOn(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0)
    {
        mMidiIn.PushMessage(0, static_cast<uint8_t>(0x90 | channel), note, velocity);
    }
    void NoteOff(uint8_t note, uint8_t channel = 0)
    {
        mMidiIn.PushMessage(0, static_cast<uint8_t>(0x80 | channel), note, 0);
    }

    InputBank mInputs;
    dsp::MIDIEventQueue mMidiIn {};
    dsp::MIDIEventQueue mMidiOut {};
    dsp::ProcessContext mContext;
};

// Records every listener call as text, in order.
class RecordingListener : public Processor::Sequencer303::Listener, public Processor::SequencerListener
{
public:
    void GateChanged(bool v) override { Add("Gate", v); }
    void AccentChanged(bool v) override { Add("Accent", v); }
    void NoteStarted(bool v) override { Add("NoteStarted", v); }
    void NoteTriggered(bool v) override { Add("NoteTriggered", v); }
    void EnvelopeRetriggered(bool v) override { Add("EnvelopeRetriggered", v); }
    void SequenceRestarted(bool v) override { Add("SequenceRestarted", v); }
    void AccentedNoteStarted(bool v) override { Add("AccentedNoteStarted", v); }
    // Steps and parameter changes go into lists of their own, so their order relative to the calls
    // in mCalls is not kept.
    void StepChanged(uint32_t step, uint32_t base) override { mSteps.emplace_back(step, base); }
    void ParameterChanged(uint32_t index) override { mParameters.push_back(index); }

    // Calls with a true argument only.
    std::vector<std::string> Raised() const
    {
        std::vector<std::string> raised;
        for (const auto& [name, value] : mCalls)
            if (value)
                raised.push_back(name);
        return raised;
    }
    bool Any(const std::string& name, bool value) const
    {
        for (const auto& call : mCalls)
            if (call.first == name && call.second == value)
                return true;
        return false;
    }
    void Clear()
    {
        mCalls.clear();
        mSteps.clear();
        mParameters.clear();
    }

    std::vector<std::pair<std::string, bool>> mCalls;
    std::vector<std::pair<uint32_t, uint32_t>> mSteps;
    std::vector<uint32_t> mParameters;

private:
    void Add(const char* name, bool value) { mCalls.emplace_back(name, value); }
};

// The messages of a MIDI list as {status, data1, data2}.
struct Message
{
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    bool operator==(const Message&) const = default;
};

// Copies only the three bytes, so a comparison ignores where in the block a message lies.
inline std::vector<Message> Messages(const dsp::MIDIEventQueue& queue)
{
    std::vector<Message> messages;
    for (const dsp::MIDIQueueEntry& entry : queue)
        messages.push_back({entry.mEvent.mStatus, entry.mEvent.mData1, entry.mEvent.mData2});
    return messages;
}

// Runs one block the way the engine does.
inline bool RunBlock(dsp::Module& module, const dsp::ProcessContext& context)
{
    return dsp::RunModule(module, context);
}
} // namespace seqtest
