#pragma once

#include "engine/core/LFO.h"
#include "engine/core/MicrotuningClient.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/voice/ArpSeq.h"
#include "engine/voice/SequencerListener.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Processor
{
// The step sequencer and arpeggiator of the bass-line voice. It routes the block's notes either
// straight to the voice (direct play) or through its pattern core, and turns the result into one
// voice frequency per block (with slide, pitch bend, microtuning and vibrato), gate, accent and
// trigger signals for the envelopes, notes on the engine's MIDI output, and display feedback.
//
// Children: the pattern core "ArpSeq" (parameters 0..1115) and the vibrato LFO "Vibrato"
// (1116..1140); own parameters from 1141. Inputs: 0 modulates "GateLength", 1 the clock rate,
// 2 and 3 are the vibrato LFO's rate and amount inputs. No outputs.
class Sequencer303 : public dsp::ModuleContainer<ArpSeq<64>, dsp::LFO>
{
public:
    using Core = ArpSeq<64>;

    // Receives gate, accent and trigger changes; calls carry one bool each, in slot order.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void GateChanged(bool gate) = 0;
        virtual void AccentChanged(bool accent) = 0;
        virtual void NoteStarted(bool started) = 0;
        virtual void NoteTriggered(bool triggered) = 0;
        virtual void EnvelopeRetriggered(bool retriggered) = 0;
        virtual void SequenceRestarted(bool restarted) = 0;
        virtual void AccentedNoteStarted(bool started) = 0;
    };

    static constexpr uint32_t kVibratoBase = Core::kParameterCount;                // 1116
    static constexpr uint32_t kOwnBase = kVibratoBase + dsp::LFO::kParameterCount; // 1141

    // Own parameters in the module's numbering.
    static constexpr uint32_t kIsPlaying = kOwnBase;
    static constexpr uint32_t kPlayMode = kOwnBase + 1;
    static constexpr uint32_t kExtMidiAccentVelocityThreshold = kOwnBase + 2;
    static constexpr uint32_t kRateControlType = kOwnBase + 3;
    static constexpr uint32_t kGateLength = kOwnBase + 4;
    static constexpr uint32_t kPolyMetryOn = kOwnBase + 5;
    static constexpr uint32_t kSeqLength = kOwnBase + 6;
    static constexpr uint32_t kPolyMetrySeqLengthPitch = kOwnBase + 7;
    static constexpr uint32_t kPolyMetrySeqLengthOctave = kOwnBase + 8;
    static constexpr uint32_t kPolyMetrySeqLengthSlide = kOwnBase + 9;
    static constexpr uint32_t kPolyMetrySeqLengthAccent = kOwnBase + 10;
    static constexpr uint32_t kPolyMetrySeqLengthVibrato = kOwnBase + 11;
    static constexpr uint32_t kPolyMetrySeqLengthState = kOwnBase + 12;
    static constexpr uint32_t kPolyMetryCurrentStepPitch = kOwnBase + 13;
    static constexpr uint32_t kPolyMetryCurrentStepOctave = kOwnBase + 14;
    static constexpr uint32_t kPolyMetryCurrentStepSlide = kOwnBase + 15;
    static constexpr uint32_t kPolyMetryCurrentStepAccent = kOwnBase + 16;
    static constexpr uint32_t kPolyMetryCurrentStepVibrato = kOwnBase + 17;
    static constexpr uint32_t kPolyMetryCurrentStepState = kOwnBase + 18;
    static constexpr uint32_t kRotateForward = kOwnBase + 19;
    static constexpr uint32_t kRotateBackward = kOwnBase + 20;
    static constexpr uint32_t kDuplicateLoop = kOwnBase + 21;
    static constexpr uint32_t kVibratoOnFeedback = kOwnBase + 22;
    static constexpr uint32_t kRateSynced = kOwnBase + 23;
    static constexpr uint32_t kRateUnsynced = kOwnBase + 24;
    static constexpr uint32_t kOnOff = kOwnBase + 25;
    static constexpr uint32_t kDrawSteps = kOwnBase + 26;
    static constexpr uint32_t kForceSlide = kOwnBase + 27;
    static constexpr uint32_t kForceAccent = kOwnBase + 28;
    static constexpr uint32_t kForceVibrato = kOwnBase + 29;
    static constexpr uint32_t kOutputPitch = kOwnBase + 30;
    static constexpr uint32_t kParameterCount = kOwnBase + 31; // 1172
    static_assert(kVibratoBase == 1116 && kOwnBase == 1141 && kParameterCount == 1172,
                  "the engine addresses the sequencer by these indices");

    static constexpr uint8_t kNoNote = 255;
    static constexpr uint32_t kDirectQueueCapacity = 128;
    static constexpr double kGlideTime = 0.111;

    // Seeds the core's random source and the LFO from the microsecond clock.
    explicit Sequencer303(std::string name);
    // A fixed seed, for reproducible patterns.
    Sequencer303(std::string name, uint32_t seed);
    ~Sequencer303() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // Engine calls between blocks.
    // Queues a played key for direct play; note 255 means every key was released.
    void QueueDirectNote(uint8_t note, uint8_t velocity);
    // Forgets the queued notes: the engine's keys were reset (a panic, the end of a preset load).
    void ClearDirectNotes();
    // Restart of the voice state: pitch jump, gate, accent and triggers off, the pattern's next step
    // counts as a restart, MIDI-output notes forgotten.
    void ResetVoiceState();
    void SetPitchBend(float semitones);
    void SetVibratoDepth(float depth);
    void SetMidiChannel(uint8_t channel) { mMidiChannel = static_cast<uint8_t>(channel & 0x0F); }
    // Null restores twelve-tone equal temperament.
    void SetMicrotuningClient(const IMicrotuningClient* client) { mTuning = client; }
    void SetLastPitchStep(uint32_t step) { mLastPitchStep = step; }
    // The engine's preset and sequence loading flags; while either is set no step is rewritten.
    void SetPresetLoading(bool loading);
    void SetSequenceLoading(bool loading);

    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    // Also handed to the pattern core.
    void SetSequencerListener(SequencerListener* listener);

    // What the engine reads after a block.
    float GetVoiceFrequency() const { return mVoiceFrequency; }
    uint8_t GetHeldOutputNote() const { return mHeldOutputNote; }
    uint8_t GetOutputChannel() const { return mOutputChannel; }
    // The channel the held output note began on.
    uint8_t GetHeldOutputChannel() const { return mHeldOutputChannel; }
    bool GetGate() const { return mGate; }
    bool GetAccent() const { return mAccent; }
    uint8_t GetCurrentNote() const { return mCurrentNote; }

    Core& GetCore() { return Child<0>(); }
    const Core& GetCore() const { return Child<0>(); }
    dsp::LFO& GetVibrato() { return Child<1>(); }
    const float* GetVibratoBuffer() const { return mVibratoBuffer; }

    // Twelve-tone equal-tempered frequency of MIDI note n (A4 = 440 Hz); 0 from 128 on.
    static float NoteFrequency(uint32_t note);

private:
    struct DirectNote
    {
        uint8_t mKind; // 0 note-on, 1 note-off
        uint8_t mNote;
        uint8_t mVelocity;
    };

    static std::vector<dsp::ModuleParameter> BuildParameters();
    void Configure();

    float Plain(uint32_t index) { return GetParameterPlain(index); }
    float Normalized(uint32_t index) { return GetParameter(index); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kOwnBase); }
    // A core step value as the core plays it (plain after clamping the normalised value).
    float StepValue(uint32_t base, uint32_t step);
    uint32_t CoreStep(uint32_t currentStepLane);
    int32_t OwnInt(uint32_t index, int32_t low, int32_t high);
    bool PolyMetry() { return Normalized(kPolyMetryOn) > 0.5f; }

    // Parameter handling.
    void ApplyPolyMetryLengths();
    uint32_t LaneLengthForEdit(uint32_t lane);
    void RotateLanes(bool forward);
    void DuplicateLoop();
    void UpdateGateLengths(const dsp::ProcessContext& context);

    // Note and voice control.
    float TunedFrequency(uint8_t note) const;
    void HandleNoteOn(uint8_t note, uint8_t velocity, dsp::MIDIEventQueue* out);
    void HandleNoteOff(dsp::MIDIEventQueue* out);
    void SetGate(bool on, dsp::MIDIEventQueue* out);
    void SendSlideNote(dsp::MIDIEventQueue* out);
    void SetAccent(bool accent);
    void WriteNoteOn(dsp::MIDIEventQueue* out, uint8_t note, bool accented);
    void WriteNoteOff(dsp::MIDIEventQueue* out, uint8_t note, uint8_t channel);
    void NotifyTriggers();
    bool SlideAt(uint32_t step);
    int32_t OctaveOffsetAt(uint32_t step);

    template <typename F>
    void ForEachListener(F&& f)
    {
        for (Listener* listener : mListeners)
            f(*listener);
    }

    // Voice state.
    uint8_t mCurrentNote = kNoNote;
    int32_t mOctaveOffset = 0;
    float mVoiceFrequency = 20.0f;
    float mPitchBend = 0.0f;
    float mPitchBendRatio = 1.0f; // 2^(bend / 12), formed when the bend is set
    float mVibratoDepth = 0.0f;
    uint8_t mMidiChannel = 0;
    const IMicrotuningClient* mTuning = nullptr;
    dsp::SmootherLPF mGlide {kGlideTime};
    dsp::AlignedFloatVector mVibratoStorage;
    float* mVibratoBuffer = nullptr;
    float* mVibratoSpare = nullptr;

    bool mGate = false;
    bool mAccent = false;
    bool mNoteTriggered = false;
    bool mEnvelopeRetriggered = false;
    bool mNoteStarted = false;
    bool mFirstNoteAfterReset = false;
    bool mAccentApplied = false;
    bool mForceSlide = false;
    bool mForceAccent = false;
    bool mForceVibrato = false;
    int mRememberedMode = 2;
    bool mPresetLoading = false;
    bool mSequenceLoading = false;

    uint8_t mOutputChannel = 1;
    // Each output note ends on the channel it began on.
    uint8_t mHeldOutputNote = kNoNote;
    uint8_t mHeldOutputChannel = 0;
    bool mHeldOutputAccent = false;
    uint8_t mPendingOutputNote = kNoNote;
    uint8_t mPendingOutputChannel = 0;
    bool mPendingOutputAccent = false;

    uint32_t mLastPitchStep = 64;
    float mLastGateTempo = -1.0f;
    bool mGateInputWasActive = false;
    uint32_t mAccentStep = 0;
    uint32_t mVibratoStep = 0;

    uint8_t mLastDirectNote = kNoNote;
    std::array<DirectNote, kDirectQueueCapacity> mDirectQueue {};
    uint32_t mDirectHead = 0;
    uint32_t mDirectCount = 0;

    dsp::MIDIEventQueue mInputEvents {};
    dsp::MIDIEventQueue mCoreEvents {};

    std::vector<Listener*> mListeners;
    SequencerListener* mSequencerListener = nullptr;
};
} // namespace Processor
