#pragma once

#include "engine/voice/Sequencer303.h"
#include "engine/voice/tests/SequencerTestSupport.h"

#include <cstdint>
#include <vector>

namespace seqtest
{
using Processor::Sequencer303;
using Core = Sequencer303::Core;

// What one block of the sequencer module produced.
struct BlockRecord
{
    int64_t mStart = 0; // first sample of the block
    int64_t mTick = -1; // sample of the clock's tick in this block, -1 without one
    std::vector<Message> mMidi;
    std::vector<std::pair<std::string, bool>> mCalls;
    bool mGate = false;
    float mFrequency = 0.0f;

    bool Raised(const std::string& name) const
    {
        for (const auto& call : mCalls)
            if (call.first == name && call.second)
                return true;
        return false;
    }
    std::vector<Message> NoteMessages() const
    {
        std::vector<Message> notes;
        for (const Message& m : mMidi)
            if ((m.mStatus & 0xE0) == 0x80)
                notes.push_back(m);
        return notes;
    }
};

// The sequencer module driven the way the engine drives it, with a deterministic seed.
struct SequencerRig
{
    explicit SequencerRig(uint32_t blockSize = 64, float sampleRate = 44100.0f, uint32_t seed = 9)
        : seq("Sequencer", seed), block(blockSize), mBlockSize(blockSize), mSampleRate(sampleRate)
    {
        seq.AddListener(&listener);
        seq.SetSequencerListener(&listener);
        seq.Init(sampleRate, static_cast<int32_t>(blockSize));
    }

    void StartTransport(double songPosition)
    {
        mSongPosition = songPosition;
        block.mContext.mPlaying = true;
        block.mContext.mSongPosition = static_cast<float>(songPosition);
    }

    void Set(uint32_t index, float plain) { seq.SetParameterPlain(index, plain); }
    void SetNormalized(uint32_t index, float value) { seq.SetParameter(index, value); }
    float Plain(uint32_t index) { return seq.GetParameterPlain(index); }

    // A step pattern: pitch, velocity, slide and state of each step; octave 0.
    struct Step
    {
        float pitch;
        float velocity;
        float slide;
        float state;
    };
    void Pattern(const std::vector<Step>& steps)
    {
        Set(Sequencer303::kPlayMode, 0.0f);
        Set(Sequencer303::kOnOff, 1.0f);
        Set(Sequencer303::kSeqLength, static_cast<float>(steps.size()));
        for (uint32_t k = 0; k < 64; ++k)
            Set(Core::kOctave1 + k, 0.0f);
        for (uint32_t k = 0; k < steps.size(); ++k)
        {
            Set(Core::kPitch1 + k, steps[k].pitch);
            Set(Core::kVelocity1 + k, steps[k].velocity);
            Set(Core::kSlide1 + k, steps[k].slide);
            Set(Core::kState1 + k, steps[k].state);
        }
    }

    // A key pressed as the engine reports it: a restart when no other key is down, the direct-play
    // queue while the pattern is off, and the event in the block's list.
    void KeyDown(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0)
    {
        if (mKeysDown++ == 0)
            seq.ResetVoiceState();
        if (Plain(Sequencer303::kOnOff) < 0.5f)
            seq.QueueDirectNote(note, velocity);
        block.NoteOn(note, velocity, channel);
    }
    void KeyUp(uint8_t note, uint8_t channel = 0)
    {
        if (mKeysDown > 0 && --mKeysDown == 0 && Plain(Sequencer303::kOnOff) < 0.5f)
            seq.QueueDirectNote(Sequencer303::kNoNote, 0);
        block.NoteOff(note, channel);
    }

    BlockRecord Run()
    {
        BlockRecord record;
        record.mStart = mSample;
        block.mMidiOut.Clear();
        listener.Clear();
        RunBlock(seq, block.mContext);
        const Processor::ArpSeqPhaseHelper& clock = seq.GetCore().Clock();
        if (seq.GetCore().GetTicksInBlock() > 0)
            for (uint32_t i = 0; i < clock.GetComputedSteps(); ++i)
                if (clock.GetTickBuffer()[i] > 0.5f)
                {
                    record.mTick = mSample + i;
                    break;
                }
        record.mMidi = Messages(block.mMidiOut);
        record.mCalls = listener.mCalls;
        record.mGate = seq.GetGate();
        record.mFrequency = seq.GetVoiceFrequency();
        block.mMidiIn.Clear();
        mSample += mBlockSize;
        // A host reports the position of each block from its own sample count.
        if (block.mContext.mPlaying)
        {
            mSongPosition += mBlockSize * static_cast<double>(block.mContext.mTempo) / 60.0 / mSampleRate;
            block.mContext.mSongPosition = static_cast<float>(mSongPosition);
        }
        return record;
    }

    std::vector<BlockRecord> Run(uint32_t blocks)
    {
        std::vector<BlockRecord> records;
        for (uint32_t b = 0; b < blocks; ++b)
            records.push_back(Run());
        return records;
    }

    RecordingListener listener;
    Sequencer303 seq;
    Block block;
    uint32_t mBlockSize;
    float mSampleRate;
    int64_t mSample = 0;
    double mSongPosition = 0.0;
    int mKeysDown = 0;
};
} // namespace seqtest
