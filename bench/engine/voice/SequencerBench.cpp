/*
 * Times the step clock on its own and then the whole sequencer module, each rendering about one
 * second of audio per iteration. Both are configured once before the timed loop and keep their
 * state and process context from one iteration to the next, so the loop measures steady running
 * and not the setup. The clock is stepped by hand, with parameter update, processing and flag
 * clearing in that order, while the sequencer gets its blocks through dsp::RunModule. The
 * benchmark argument picks the variant in both.
 */
#include "engine/core/NoteValueTables.h"
#include "engine/voice/ArpSeqPhaseHelper.h"
#include "engine/voice/Sequencer303.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr uint32_t SampleRate = 44100;
constexpr uint32_t Block = 44; // the engine's block at 44.1 kHz

// One second of the step clock in engine-sized blocks: 0 free-running, 1 tempo-synced with swing.
void BM_SequencerClockPerSecond(benchmark::State& state)
{
    Processor::ArpSeqPhaseHelper clock;
    clock.SetSyncRateTable(dsp::SequencerSyncRateNoteValues, {});
    clock.Init(static_cast<float>(SampleRate), Block);
    if (state.range(0) == 1)
    {
        clock.SetParameterPlain(dsp::IGenerator::kMidiSync, 1.0f);
        clock.SetParameterPlain(dsp::IGenerator::kRateSynced, 4.0f);
        clock.SetParameter(dsp::IGenerator::kSwing, 0.5f);
    }
    else
    {
        clock.SetParameter(dsp::IGenerator::kRateUnSynced, 0.7f);
    }
    dsp::ProcessContext context;
    context.mBlockSize = Block;
    context.mTempo = 128.0f;
    context.mPlaying = true;
    for (auto _ : state)
    {
        // Runs whole blocks only: 1002 of them, 44088 samples, because one more would pass 44100.
        for (uint32_t done = 0; done + Block <= SampleRate; done += Block)
        {
            clock.UpdateParameters(context);
            clock.Process(context);
            clock.SetAllParametersDirty(false);
            // At 128 BPM a block is worth 44 * 128 / 60 / 44100, about 0.00213 beats. The position
            // is not reset between iterations, so the synced clock never sees it jump back.
            context.mSongPosition += static_cast<float>(Block * 128.0 / 60.0 / SampleRate);
        }
        benchmark::DoNotOptimize(clock.GetPhaseBuffer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SequencerClockPerSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One second of the step sequencer module playing a 16-step pattern (argument 0) or arpeggiating
// a four-key chord over two octaves (argument 1), with the engine's block protocol.
void BM_Sequencer303PerSecond(benchmark::State& state)
{
    Processor::Sequencer303 seq("Sequencer", 17);
    using Core = Processor::Sequencer303::Core;
    seq.Init(static_cast<float>(SampleRate), Block);
    seq.SetParameterPlain(Processor::Sequencer303::kOnOff, 1.0f);
    seq.SetParameterPlain(Processor::Sequencer303::kPlayMode, static_cast<float>(state.range(0)));
    seq.SetParameterPlain(Processor::Sequencer303::kRateControlType, 1.0f);
    seq.SetParameterPlain(Processor::Sequencer303::kRateSynced, 4.0f);
    seq.SetParameterPlain(Processor::Sequencer303::kSeqLength, 16.0f);
    seq.SetParameterPlain(Core::kOctaveRepeat, 2.0f);
    seq.SetParameterPlain(Core::kArpMode, 4.0f);
    for (uint32_t k = 0; k < 16; ++k)
    {
        // The moduli mix the cases: steps 2, 5, 8, 11 and 14 get state 0, slides fall on 1, 5, 9
        // and 13, and velocity 127 on every fourth step. The parameter ids of a group have to be
        // consecutive for the + k to work.
        seq.SetParameterPlain(Core::kState1 + k, k % 3 == 2 ? 0.0f : 1.0f);
        seq.SetParameterPlain(Core::kPitch1 + k, static_cast<float>((k * 5) % 12));
        seq.SetParameterPlain(Core::kSlide1 + k, k % 4 == 1 ? 1.0f : 0.0f);
        seq.SetParameterPlain(Core::kVelocity1 + k, k % 4 == 0 ? 127.0f : 1.0f);
    }
    // Each row is 48 floats, 192 bytes, and the pointers start four floats in, so all four stay
    // 16-byte aligned with four zeros in front of them.
    alignas(16) static float inputs[4][Block + 4] = {};
    float* inputPointers[4] = {inputs[0] + 4, inputs[1] + 4, inputs[2] + 4, inputs[3] + 4};
    dsp::MIDIEventQueue midiIn {};
    dsp::MIDIEventQueue midiOut {};
    midiIn.Clear();
    dsp::ProcessContext context;
    context.mBlockSize = Block;
    context.mTempo = 128.0f;
    context.mInputs = inputPointers;
    context.mInputCount = 4;
    context.mMidiInput = &midiIn;
    context.mMidiOutput = &midiOut;
    dsp::RunModule(seq, context);
    // The chord is sent in one untimed block and the queue is cleared afterwards. No note-off
    // follows, so the keys are still down in the timed loop without being struck again.
    for (uint8_t note : {36, 43, 48, 51})
        midiIn.PushMessage(0, 0x90, note, 100);
    dsp::RunModule(seq, context);
    midiIn.Clear();
    for (auto _ : state)
    {
        for (uint32_t done = 0; done + Block <= SampleRate; done += Block)
            dsp::RunModule(seq, context);
        benchmark::DoNotOptimize(seq.GetVoiceFrequency());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Sequencer303PerSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
