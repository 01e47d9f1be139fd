#pragma once

#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/ProcessorTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace enginetest
{
inline constexpr uint32_t kSequencerBase = 3186;
inline constexpr uint32_t kSequencerOnOff = kSequencerBase + Processor::Sequencer303::kOnOff;
inline constexpr uint32_t kMasterVolume = 4933;
inline constexpr uint32_t kMasterTune = 4938;
inline constexpr uint32_t kPitchBend = 4862;
inline constexpr uint32_t kSubOscVolume = 4363 + Processor::SubOsc::kVolume;
inline constexpr uint32_t kOscCoarse = 4363 + Processor::Osc303::kCoarse;
inline constexpr uint32_t kOscFine = 4363 + Processor::Osc303::kFine;
inline constexpr uint32_t kSequencerIsPlaying = kSequencerBase + Processor::Sequencer303::kIsPlaying;

struct ProcessorDeleter
{
    void operator()(Processor::IProcessor_V9* processor) const { delete processor; }
};
using ProcessorPtr = std::unique_ptr<Processor::IProcessor_V9, ProcessorDeleter>;

// One host block of stereo output.
struct Block
{
    explicit Block(uint32_t samples) : mLeft(samples, 0.0f), mRight(samples, 0.0f)
    {
        mData.mOutputs = mOutputs;
        mData.mOutputCount = 2;
        mData.mNumSamples = samples;
        mData.mTempo = 120.0f;
        mData.mSampleRate = 44100.0f;
    }
    std::vector<float> mLeft, mRight;
    float* mOutputs[2] = {mLeft.data(), mRight.data()};
    Processor::ProcessData mData{};
};

// A processor from the in-process factory, set up at `rate`, with the values a plug-in session starts
// from: 0 dB engine volume, master tune 1, bend centred, no transposition or detune (the oscillator
// itself starts at -12 semitones and -99 cents until the plug-in applies its values), direct play.
inline ProcessorPtr MakePlayingProcessor(float rate = 44100.0f)
{
    Processor::Zorvek3ProcessorFactory factory;
    ProcessorPtr processor(factory.CreateProcessor());
    if (!processor || !processor->Init(nullptr) || !processor->SetUpProcessing(&rate))
        return nullptr;
    processor->SetParameterValue(kMasterVolume, 1.0f);
    processor->SetParameterValue(kMasterTune, 0.5f);
    processor->SetParameterValue(kPitchBend, 0.5f);
    processor->SetParameterValue(kOscCoarse, 0.5f);
    processor->SetParameterValue(kOscFine, 0.5f);
    processor->SetParameterValue(kSequencerOnOff, 0.0f);
    processor->EndParameterChanges();
    return processor;
}

inline void Send(Processor::IProcessor_V9& processor, uint8_t status, uint8_t note, uint8_t velocity)
{
    const Processor::MIDIPacket packet{status, note, velocity, 0, 0, 3};
    processor.PushMidiEvent(&packet);
}

// Renders `samples` samples (left channel) in host blocks of the prepared size. With `playing` the
// transport runs at `tempo` and the song position advances block by block, as a host reports it.
inline std::vector<float> Render(Processor::IProcessor_V9& processor, uint32_t samples, bool playing = false,
                                 float rate = 44100.0f, float tempo = 120.0f)
{
    const uint32_t blockSize = processor.GetInfo()->mBufferSize;
    std::vector<float> out;
    out.reserve(samples + blockSize);
    Block block(blockSize);
    block.mData.mSampleRate = rate;
    block.mData.mTempo = tempo;
    block.mData.mPlaying = playing ? 1 : 0;
    double songPosition = 0.0;
    while (out.size() < samples)
    {
        block.mData.mSongPosition = static_cast<float>(songPosition);
        processor.Process(&block.mData);
        processor.ClearInputEvents();
        out.insert(out.end(), block.mLeft.begin(), block.mLeft.end());
        if (playing)
            songPosition += blockSize * static_cast<double>(block.mData.mTempo) / 60.0 / rate;
    }
    out.resize(samples);
    return out;
}
} // namespace enginetest
