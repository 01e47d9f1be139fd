#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModulationsManager.h"
#include "engine/core/MultiPointEnvelope.h"
#include "engine/core/Oversampler.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SequenceExport.h"
#include "engine/core/Smoother.h"
#include "engine/core/SynthProcessor.h"
#include "engine/core/VoiceManager.h"
#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/FX9Container.h"
#include "engine/voice/BandpassTriBank.h"
#include "engine/voice/Filter303.h"
#include "engine/voice/FilterEnv303.h"
#include "engine/voice/Osc303.h"
#include "engine/voice/OutputMixer.h"
#include "engine/voice/OutputNoise.h"
#include "engine/voice/Sequencer303.h"
#include "engine/voice/SequencerListener.h"
#include "engine/voice/VCA303.h"
#include "engine/voice/VCAEnv303.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Processor
{
namespace detail
{
using Zorvek3Synth =
    SynthProcessor<1024, 20, 1, dsp::MultiPointEnvelope, dsp::MultiPointEnvelope, dsp::MultiPointEnvelope, FX9Container,
                   Sequencer303, VCAEnv303, Osc303, Filter303, FilterEnv303, OutputNoise, VCA303, VCA303, OutputMixer,
                   DistortionModule, ModulationsManager, dsp::BandpassTriBank>;
} // namespace detail

// The sound engine: a monophonic 303 voice played by the step sequencer, run four times oversampled
// below 88.2 kHz (twice below 176.4 kHz), through the distortion section and the four-slot effect
// chain, with three function generators feeding the modulation matrix.
class Zorvek3 final : public detail::Zorvek3Synth,
                      public engine::IVoiceManager<1>,
                      public Sequencer303::Listener,
                      public SequencerListener
{
public:
    // Child positions in declaration order.
    enum ChildPosition : uint32_t
    {
        kFunction1 = 0,
        kFunction2,
        kFunction3,
        kEffects,
        kSequencer,
        kVcaEnv,
        kOsc,
        kFilter,
        kFilterEnv,
        kNoise,
        kVca,
        kSubVca,
        kMixer,
        kDistortion,
        kModulations,
        kAnalyzer,
    };

    // The engine's own parameters, as positions in the synth's own list.
    enum EngineOwn : uint32_t
    {
        kFunction1RateType = SynthOwn::kCount,
        kFunction2RateType,
        kFunction3RateType,
        kFunction1TrigSource,
        kFunction2TrigSource,
        kFunction3TrigSource,
        kMasterVolumeOwn,
        kFeedbackChunk,
        kExportSequence,
        kExportedSequenceData,
        kSequenceLoading,
        kMasterTune,
        kPitchBendRange,
        kEngineOwnEnd
    };
    static constexpr uint32_t kEngineOwnCount = kEngineOwnEnd - SynthOwn::kCount;
    static constexpr uint32_t kParameterCount = kOwnParameterBase + SynthOwn::kCount + kEngineOwnCount;
    static_assert(kOwnParameterBase == 4862 && kParameterCount == 4940, "the plug-in binds to this numbering");
    static_assert(kChildOffsets[kEffects] == 1053 && kChildOffsets[kSequencer] == 3186 &&
                  kChildOffsets[kVcaEnv] == 4358 && kChildOffsets[kOsc] == 4363 && kChildOffsets[kDistortion] == 4404 &&
                  kChildOffsets[kModulations] == 4527 && kChildOffsets[kAnalyzer] == 4854);

    static constexpr uint32_t Index(EngineOwn position) { return kOwnParameterBase + position; }
    static constexpr uint32_t kFeedbackChunkTracks = 30;
    static constexpr uint32_t kFeedbackChunkPoints = 8;
    static constexpr uint32_t kFeedbackChunkSize = kFeedbackChunkTracks * kFeedbackChunkPoints;

    Zorvek3();
    ~Zorvek3() override;

    using ExportList = dsp::ExportEventList;
    using ParameterChangeBuffer = OutputPacketManager<ParameterChange, 1024>;
    static constexpr uint32_t kHeldNoteCapacity = 256;

    // ---- module framework
    // While an export runs, values for the engine's parameters are kept and applied after it, in index
    // order; "ExportSequence" is then ignored.
    bool SetParameter(uint32_t index, float normalizedValue) override;
    // While an export runs, values of the module tree read back as they were when it was requested
    // (or as set since), since the worker is changing them.
    float GetParameter(uint32_t index) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    // A running export is cut short and completed first: the worker must not play modules that are
    // being prepared again.
    void Init(float sampleRate, int32_t maximumBlockSize) override;
    // Stops the worker before the modules are terminated.
    void Terminate() override;
    // Stops and joins the resource worker.
    void OnTerminate() override;

    // Seeds the random sources of the sequencer (its pattern generator and the vibrato's
    // sample-and-hold), which otherwise start from the clock. Called on the rendering thread; during an
    // export it takes effect when the export completes.
    void SetRandomSeed(uint32_t seed);

    // ---- sequence export
    // Worker thread: plays the pattern offline and posts the list to OnSequenceExported.
    void RenderSequenceExport(float tempo);
    // Rendering thread: publishes the list as "ExportedSequenceData" and ends the export.
    void OnSequenceExported(std::shared_ptr<ExportList> list);
    bool IsExportRunning() const { return mExportRunning; }
    dsp::EngineResourceManager& GetResourceManager() { return mResources; }

    // ---- synth operations
    void PrepareEngine(float sampleRate, int32_t blockSize) override;
    void ResetEngine(bool resetParameters) override;
    bool ProcessEngine(const dsp::ProcessContext& context) override;
    bool UpdateEngineParameters(const dsp::ProcessContext& context) override;
    void OnPresetLoading(bool loading) override;

    // ---- voice manager hooks
    void OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool legato) override;
    bool IsVoiceFinished(uint32_t voice) override;
    void OnVoiceRelease(uint32_t voice) override;
    const IMicrotuningClient* GetTuningClient() const override { return GetMicrotuningClient(); }
    void OnVoiceKill(uint32_t) override {}
    void OnVoiceFreed(uint32_t voice) override;

    // ---- sequencer events
    void GateChanged(bool gate) override;
    void AccentChanged(bool accent) override;
    void NoteStarted(bool started) override;
    void NoteTriggered(bool triggered) override;
    void EnvelopeRetriggered(bool retriggered) override;
    void SequenceRestarted(bool restarted) override;
    void AccentedNoteStarted(bool started) override;
    void StepChanged(uint32_t step, uint32_t base) override;
    void ParameterChanged(uint32_t index) override;

    // ---- what tests and tools read
    uint32_t GetBaseBlockSize() const { return mBlockSize; }
    uint32_t GetIntermediateBlockSize() const { return mBlockSize2; }
    uint32_t GetFullBlockSize() const { return mBlockSize4; }
    Sequencer303& Sequencer() { return Child<kSequencer>(); }
    Osc303& Oscillator() { return Child<kOsc>(); }
    VCAEnv303& AmpEnvelope() { return Child<kVcaEnv>(); }

    // 10 ^ (dB x 0.05 + 0.5): the "MasterVolume" setting plus 10 dB.
    static float EngineGainOf(float decibels);

private:
    enum MidBuffer : uint32_t
    {
        kFilteredVoice = 0,
        kAmpOut,
        kAmpEnvelope,
        kFilterEnvelope,
        kFilterEnvelope2,
        kNoiseOut,
        kVoiceBus,
        kVoiceOut,
        kEffectsLeft,
        kEffectsRight,
        kEngineGain,
        kMidBufferCount
    };
    enum FullBuffer : uint32_t
    {
        kOscMain = 0,
        kOscSub,
        kFilterOut,
        kFullBufferCount
    };

    static std::vector<dsp::ModuleParameter> MakeEngineParameters();
    void ConfigureGenerator(dsp::MultiPointEnvelope& generator);
    dsp::MultiPointEnvelope& Generator(uint32_t i);
    float OwnPlain(uint32_t position) { return OwnParameter(position).GetPlain(); }
    float OwnNormalized(uint32_t position) { return OwnParameter(position).GetNormalized(); }
    bool MpeEnabled() { return OwnNormalized(SynthOwn::kMpeEnabled) > 0.5f; }
    void UpdatePitchBend(uint32_t channel);
    void SetGeneratorGates(uint32_t trigSource, bool on);
    void ClearSubDelay();
    void DelaySub(float* samples, uint32_t count);
    void RecordFeedback(const dsp::ProcessContext& context);
    // The output meter's left readings at their floor.
    void FloorMeterReadings();
    float DestinationBaseValue(uint32_t destination);
    float* Destination(uint32_t destination)
    {
        return Child<kModulations>().Matrix().GetDestinationBuffer(destination);
    }

    // UpdateEngineParameters apart from the export request.
    void UpdateOwnControls();
    // Export helpers.
    void ResetForExport();
    void PushSequencerChange(int32_t index, float normalizedValue);
    void HoldNoteMessages(const dsp::MIDIEventQueue* input);
    void ReplayHeldNotes();
    void ApplyDeferredParameters();
    void RemarkOwnParameters();
    void ReleasePublishedList();
    void ApplyRandomSeed(uint32_t seed);
    // Cuts a running export short and runs its completion on the calling thread.
    void FinishRunningExport();

    // Runs a module on a copy of the context with the given wiring.
    static void Run(dsp::Module& module, const dsp::ProcessContext& context, float* const* inputs, uint32_t inputCount,
                    float* const* outputs, uint32_t outputCount, uint32_t blockSize);
    // Run in two halves, for modules whose samples are rendered by the caller: the parameters (false when the
    // module would not run), then the block's end.
    static bool Prepare(dsp::Module& module, const dsp::ProcessContext& context, float* const* inputs,
                        uint32_t inputCount, float* const* outputs, uint32_t outputCount, uint32_t blockSize);
    static void Finish(dsp::Module& module);
    // The amplitude envelope, the output noise added to the filtered voice and the amplifier, in one loop so
    // that their serial chains overlap; the same operations as each module's own block.
    void RenderAmplifier(const dsp::ProcessContext& context, uint32_t blockSize);

    dsp::AlignedFloatVector mMidStorage;
    dsp::AlignedFloatVector mFullStorage;
    dsp::AlignedFloatVector mGeneratorStorage;
    float* mMid[kMidBufferCount] = {};
    float* mFull[kFullBufferCount] = {};
    float* mGeneratorOut[3] = {};

    // Wiring lists, filled by PrepareEngine.
    std::array<float*, 4> mSequencerInputs {};
    std::array<std::array<float*, 2>, 3> mGeneratorInputs {};
    std::array<float*, 2> mOscInputs {};
    std::array<float*, 2> mOscOutputs {};
    std::array<float*, 2> mVcaEnvInputs {};
    std::array<float*, 5> mFilterEnvInputs {};
    std::array<float*, 2> mFilterEnvOutputs {};
    std::array<float*, 3> mFilterInputs {};
    std::array<float*, 2> mVcaInputs {};
    std::array<float*, 3> mDistortionInputs {};
    std::array<float*, 2> mAnalyzerInputs {};
    std::array<float*, 10> mEffectInputs {};
    std::array<float*, 2> mEffectOutputs {};

    std::array<std::vector<uint32_t>, SynthOwn::kChannelCount> mChannelVoices;
    dsp::SmootherLPF mEngineVolume {0.01, 1};
    dsp::Oversampler mStage1 {2};
    dsp::Oversampler mStage2 {2};
    std::vector<float> mSubDelayLine;
    uint32_t mSubDelayWrite = 0;
    uint32_t mSubDelay = 0;

    // The output passes a delay of less than one block, so that a retriggered note played from silence is heard
    // from its own sample instead of from the start of the engine block that holds it. The delay changes only
    // while the output is silent.
    void AlignToNoteFromSilence(const dsp::MIDIEventQueue* midi, uint32_t blockSize);
    void ClearAlignment();
    std::array<std::vector<float>, 2> mAlignLines;
    uint32_t mAlignWrite = 0;
    uint32_t mAlignDelay = 0;
    float mLastBlockPeak = 0.0f;

    uint32_t mBlockSize = 0;
    uint32_t mBlockSize2 = 0;
    uint32_t mBlockSize4 = 0;
    bool mStage1Active = false;
    bool mStage2Active = false;
    // No view showed the meter in the last block: it rested, its state cleared.
    bool mMeterResting = false;
    // The amplitude envelope took its parameters this block (RenderAmplifier renders it).
    bool mAmpEnvelopeReady = false;

    bool mSequenceLoadingPending = false;
    uint32_t mPendingTarget = 0;
    uint32_t mUpdateCalls = 0;

    std::array<std::array<float, kFeedbackChunkSize>, 3> mFeedbackChunks {};
    uint32_t mFeedbackChunk = 0;
    uint32_t mFeedbackCounter = 0;

    float mSampleRate = 0.0f;

    // Export state of the rendering thread.
    bool mExportRunning = false;
    std::shared_ptr<ExportList> mPublishedList;
    uint64_t mPublishedTake = 0;
    std::vector<float> mDeferredValues;
    std::vector<uint8_t> mDeferredSet;
    std::vector<float> mExportSnapshot;
    bool mSeedPending = false;
    uint32_t mPendingSeed = 0;
    std::vector<uint8_t> mRemarkOwn;
    bool mRemarkPending = false;
    std::array<dsp::MIDIEvent, kHeldNoteCapacity> mHeldNotes {};
    uint32_t mHeldNoteCount = 0;

    // The keys held when a preset load silenced and reset the voice, pressed again at the block after the load
    // so that they sound with the new preset (oldest first).
    void KeepHeldKeys();
    void ForgetKeptKey(uint8_t note);
    std::array<engine::NoteInfo, kNoteCount> mKeysAtReset {};
    uint32_t mKeysAtResetCount = 0;
    bool mReplayKeys = false;
    dsp::MIDIEventQueue mReplayInput {};
    // The block's MIDI input with the keys to press again in front; the block itself otherwise.
    const dsp::ProcessContext& WithReplayedKeys(const dsp::ProcessContext& context, dsp::ProcessContext& merged);
    bool RenderBlock(const dsp::ProcessContext& context);

    // The threads that rendered blocks in real time (a host may render on any thread of a pool): a preset load
    // that ends on one of them leaves the effect types that wait for their memory to the worker instead of
    // building it.
    static constexpr uint32_t kRealtimeThreadCount = 32;
    bool IsRealtimeThread(std::thread::id thread) const;
    void NoteRealtimeThread(std::thread::id thread);
    std::array<std::atomic<std::thread::id>, kRealtimeThreadCount> mRealtimeThreads {};
    std::atomic<uint32_t> mNextRealtimeThread {0};

    // Written by the export job on the worker; handed over by the completion.
    bool mExportOnWorker = false;
    ParameterChangeBuffer mExportChanges;
    // Set by FinishRunningExport; the job ends at its next pass.
    std::atomic<bool> mExportCancel {false};

    // Declared last: the worker stops before any other member goes.
    dsp::EngineResourceManager mResources;
};

static_assert(ProcessorEngine<Zorvek3>);
} // namespace Processor
