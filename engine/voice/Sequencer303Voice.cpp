// The per-block note and voice control of the step sequencer: direct play or pattern playback,
// gate, accent, slide, voice frequency, vibrato, MIDI output and display feedback.
#include "engine/voice/Sequencer303.h"

#include <algorithm>
#include <cmath>

namespace Processor
{
namespace
{
using Core = Sequencer303::Core;

// Lane numbers for CoreStep and GetLanePreviousPosition. The feedback code at the end of Process
// uses the same numbering as literals: 0 pitch, 1 octave, 2 accent, 5 slide, 6 vibrato, 7 state.
constexpr uint32_t kAccentLane = 2;
constexpr uint32_t kSlideLane = 5;
constexpr uint32_t kVibratoLane = 6;

// Integer part of a float kept in a small range; NaN gives 0.
int32_t SmallTrunc(float value)
{
    if (!(value == value))
        return 0;
    // Clamping before the cast keeps the conversion in range even for infinities. Truncation goes
    // toward zero, so -1.5 becomes -1.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -64.0f, 64.0f));
}

// Bounds an LFO sample before it is used as an exponent: 96 semitones is 8 octaves, so the pitch
// factor stays between 1/256 and 256.
float SafeSample(float v)
{
    if (!(v == v))
        return 0.0f;
    return std::clamp(v, -96.0f, 96.0f);
}
} // namespace

float Sequencer303::TunedFrequency(uint8_t note) const
{
    // Also catches the wrapped values that arise from subtracting 12 from a small uint8_t: note 5
    // becomes 249, and kNoNote (255) becomes 243. Both yield 0 Hz.
    if (note >= 128)
        return 0.0f;
    double ratio = mTuning != nullptr ? mTuning->GetNoteRatio(note, mMidiChannel) : 1.0;
    // Written as a negated comparison so that NaN fails it too; a ratio that is unusable falls
    // back to equal temperament.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        ratio = 1.0;
    return static_cast<float>(static_cast<double>(NoteFrequency(note)) * ratio);
}

bool Sequencer303::SlideAt(uint32_t step)
{
    return StepValue(Core::kSlide1, step) > 0.5f;
}

int32_t Sequencer303::OctaveOffsetAt(uint32_t step)
{
    // The lane value counts half octaves of range, so 0.5 gives 1 octave and 1.0 gives 2;
    // fractions of an octave are dropped.
    return SmallTrunc(2.0f * StepValue(Core::kOctave1, step));
}

void Sequencer303::WriteNoteOn(dsp::MIDIEventQueue* out, uint8_t note, bool accented)
{
    if (out != nullptr && note < 128)
        out->PushMessage(0, static_cast<uint8_t>(0x90 | (mOutputChannel & 0x0F)), note, accented ? 127 : 64);
}

// The channel is a parameter because mOutputChannel may have moved on since the note began.
void Sequencer303::WriteNoteOff(dsp::MIDIEventQueue* out, uint8_t note, uint8_t channel)
{
    if (out != nullptr && note < 128)
        out->PushMessage(0, static_cast<uint8_t>(0x80 | (channel & 0x0F)), note, 1);
}

void Sequencer303::SetAccent(bool accent)
{
    if (accent == mAccent)
        return;
    mAccent = accent;
    ForEachListener([&](Listener& l) { l.AccentChanged(mAccent); });
}

void Sequencer303::SetGate(bool on, dsp::MIDIEventQueue* out)
{
    // Unlike SetAccent, this informs the listeners on every call, even when the gate does not
    // change.
    mGate = on;
    ForEachListener([&](Listener& l) { l.GateChanged(on); });
    if (!on && mHeldOutputNote != kNoNote)
    {
        WriteNoteOff(out, mHeldOutputNote, mHeldOutputChannel);
        // Forgetting the note here makes a repeated close harmless: the second call finds nothing
        // held and writes no further note-off. A pending note is not touched.
        mHeldOutputNote = kNoNote;
    }
}

// The accented-note signal is derived from mAccent, so the accent has to be settled before this is
// called.
void Sequencer303::NotifyTriggers()
{
    ForEachListener([&](Listener& l) {
        l.EnvelopeRetriggered(mEnvelopeRetriggered);
        l.NoteTriggered(mNoteTriggered);
        l.NoteStarted(mNoteStarted);
        l.AccentedNoteStarted(mAccent && mNoteStarted);
    });
}

// Moves the MIDI output to the current note with an overlap, so that a receiver can play it
// legato. With 48 held and 50 arriving, the note-on for 50 goes out now, while 48 is parked and
// gets its note-off at the start of the next pattern block.
void Sequencer303::SendSlideNote(dsp::MIDIEventQueue* out)
{
    if (mHeldOutputNote == kNoNote)
        return;
    const uint8_t note = static_cast<uint8_t>(mCurrentNote + 12);
    auto park = [&]() {
        // A note still waiting for its note-off gets it now rather than being lost.
        if (mPendingOutputNote != kNoNote && mPendingOutputNote != mHeldOutputNote)
            WriteNoteOff(out, mPendingOutputNote, mPendingOutputChannel);
        mPendingOutputNote = mHeldOutputNote;
        mPendingOutputChannel = mHeldOutputChannel;
        mPendingOutputAccent = mHeldOutputAccent;
    };
    if (note != mHeldOutputNote)
    {
        WriteNoteOn(out, note, mAccent);
        park();
    }
    else
    {
        const uint32_t slideStep = CoreStep(kSlideLane);
        // At an unchanged pitch the held note simply carries on, unless this step brings an accent
        // the held note lacked or the slide lane stands at its first position.
        if ((!mAccent || mHeldOutputAccent) && slideStep != 0)
            return;
        WriteNoteOn(out, note, mAccent);
        if (slideStep == 0)
            park();
    }
    mHeldOutputNote = note;
    mHeldOutputChannel = mOutputChannel;
    mHeldOutputAccent = mAccent;
}

void Sequencer303::HandleNoteOn(uint8_t note, uint8_t velocity, dsp::MIDIEventQueue* out)
{
    const bool poly = PolyMetry();
    // The display pitch runs from 1 to 12, leaving 0 for "no note": note 60 shows 1, note 71 shows
    // 12.
    SetParameterPlain(kOutputPitch, static_cast<float>(note % 12 + 1));
    // The voice sounds an octave below the MIDI note, and code that writes to the MIDI output adds
    // the 12 back. Both steps wrap in uint8_t, so the output note is restored exactly even for
    // notes below 12.
    mCurrentNote = static_cast<uint8_t>(note - 12);
    // Remembered so that a later tick without note events can shift the note by the change in
    // octave only. Without polymetry the octave follows the pitch lane's position.
    mOctaveOffset = OctaveOffsetAt(CoreStep(poly ? 1u : 0u));
    const float frequency = TunedFrequency(mCurrentNote);

    const float onOff = Normalized(kOnOff);
    const bool pattern = onOff > 0.5f;
    // The slide flag belongs to the step being left, hence the previous position, and a slide
    // needs a gate that is still open. Both conditions are evaluated here because the SetGate
    // calls below overwrite mGate.
    const bool slide = pattern && !mFirstNoteAfterReset &&
                       (SlideAt(GetCore().GetLanePreviousPosition(kSlideLane)) || mForceSlide) && mGate;
    const bool legato = onOff < 0.5f && mGate;

    if (!pattern)
    {
        SetAccent(static_cast<float>(velocity) >= Plain(kExtMidiAccentVelocityThreshold));
        SetGate(true, out);
        if (slide || legato)
        {
            // Legato playing glides to the new pitch and leaves the envelopes running; a detached
            // note jumps and retriggers them. Direct play writes no note-on to the MIDI output.
            mGlide.SetTarget(frequency);
        }
        else
        {
            mGlide.Jump(frequency);
            mEnvelopeRetriggered = true;
            mNoteStarted = true;
        }
    }
    else if (slide)
    {
        SendSlideNote(out);
        SetGate(true, out);
        mGlide.SetTarget(frequency);
    }
    else
    {
        // In pattern play the event's velocity is ignored and the accent lane decides. mAccentStep
        // must therefore be refreshed before the core's events are handled, as Process does.
        const bool accented = StepValue(Core::kVelocity1, mAccentStep) > 64.0f || mForceAccent;
        if (accented)
        {
            if (!mAccent)
            {
                mAccent = true;
                // Tells the tick check in Process that this accent has been delivered, so it is
                // not raised a second time while the note sounds.
                mAccentApplied = true;
                ForEachListener([](Listener& l) { l.AccentChanged(true); });
            }
        }
        else
        {
            if (mAccent)
            {
                mAccent = false;
                ForEachListener([](Listener& l) { l.AccentChanged(false); });
            }
            mAccentApplied = false;
        }
        // Closing first ends the previous output note and shows the listeners a closed gate
        // between adjoining notes. It must come before the held-note fields are filled, since it
        // clears mHeldOutputNote.
        SetGate(false, out);
        const uint8_t outputNote = static_cast<uint8_t>(mCurrentNote + 12);
        WriteNoteOn(out, outputNote, mAccent);
        mHeldOutputNote = outputNote;
        mHeldOutputChannel = mOutputChannel;
        mHeldOutputAccent = mAccent;
        SetGate(true, out);
        mGlide.Jump(frequency);
        mEnvelopeRetriggered = true;
        mNoteStarted = true;
    }
    // Set for slid and legato notes as well, whereas mNoteStarted and mEnvelopeRetriggered are
    // raised only for notes that jump to their pitch.
    mNoteTriggered = true;
    NotifyTriggers();
}

void Sequencer303::HandleNoteOff(dsp::MIDIEventQueue* out)
{
    SetParameterPlain(kOutputPitch, 0.0f);
    if (!(Normalized(kOnOff) > 0.5f))
    {
        SetGate(false, out);
        return;
    }
    // A sliding step keeps its gate open past the note-off; HandleNoteOn slides only if it still
    // finds the gate open.
    if (SlideAt(CoreStep(kSlideLane)) || mForceSlide)
        return;
    // Closing the gate ends the held output note; the gate length may have ended it already, and a note that
    // is not held has had its note-off.
    SetGate(false, out);
}

void Sequencer303::ResetVoiceState()
{
    mGlide.Jump(TunedFrequency(mCurrentNote) * mPitchBendRatio);
    mEnvelopeRetriggered = false;
    mNoteTriggered = false;
    mNoteStarted = false;
    // Set directly instead of through SetGate, because there is no output queue here to take a
    // note-off.
    mGate = false;
    mAccent = false;
    ForEachListener([&](Listener& l) {
        l.GateChanged(mGate);
        l.AccentChanged(mAccent);
        l.NoteStarted(mNoteStarted);
        l.NoteTriggered(mNoteTriggered);
        l.EnvelopeRetriggered(mEnvelopeRetriggered);
        l.SequenceRestarted(false);
        l.AccentedNoteStarted(false);
    });
    Core& core = GetCore();
    // Turns a lane length into its last step index: 16 gives 15. Lengths below 1 and NaN give 0,
    // and kStepCount or more gives kStepCount - 1.
    auto lastStep = [](float length) -> uint32_t {
        if (!(length >= 1.0f))
            return 0;
        return length < static_cast<float>(Core::kStepCount) ? static_cast<uint32_t>(length) - 1 : Core::kStepCount - 1;
    };
    if (PolyMetry())
    {
        mAccentStep = lastStep(Plain(kPolyMetrySeqLengthAccent));
        mVibratoStep = lastStep(Plain(kPolyMetrySeqLengthVibrato));
    }
    else
    {
        mAccentStep = mVibratoStep = lastStep(core.GetParameterPlain(Core::kSeqLength1));
    }
    // Any value other than 0 works here: it makes Process see position 0 as newly reached and
    // report a restart.
    mLastPitchStep = 64;
    mHeldOutputNote = kNoNote;
    mPendingOutputNote = kNoNote;
    mHeldOutputAccent = false;
    mFirstNoteAfterReset = true;
}

bool Sequencer303::Process(const dsp::ProcessContext& context)
{
    dsp::MIDIEventQueue* out = context.mMidiOutput;
    if (out != nullptr)
        out->Clear();
    mInputEvents.Clear();
    if (context.mMidiInput != nullptr)
        for (const dsp::MIDIQueueEntry& entry : *context.mMidiInput)
            if (!mInputEvents.Push(entry))
                break;

    auto input = [&](uint32_t index) -> float* {
        return (context.mInputs != nullptr && index < context.mInputCount) ? context.mInputs[index] : nullptr;
    };

    // Pattern core.
    Core& core = GetCore();
    // The core's input 0 is this module's input 1. Its events go to mCoreEvents rather than to the
    // MIDI output, so that the handlers below can turn them into gates, slides and overlapping
    // notes.
    float* coreInputs[2] = {input(1), nullptr};
    dsp::ProcessContext coreContext = context;
    coreContext.mInputs = coreInputs;
    coreContext.mInputCount = 2;
    coreContext.mOutputs = nullptr;
    coreContext.mOutputCount = 0;
    coreContext.mMidiInput = &mInputEvents;
    mCoreEvents.Clear();
    coreContext.mMidiOutput = &mCoreEvents;
    dsp::RunModule(core, coreContext);

    // Vibrato LFO.
    float vibrato = 0.0f;
    if (mVibratoBuffer != nullptr)
    {
        float* lfoInputs[3] = {input(2), input(3), nullptr};
        float* lfoOutputs[2] = {mVibratoBuffer, mVibratoSpare};
        dsp::ProcessContext lfoContext = context;
        lfoContext.mInputs = lfoInputs;
        lfoContext.mInputCount = 3;
        lfoContext.mOutputs = lfoOutputs;
        lfoContext.mOutputCount = 1;
        // Only the first sample is used, giving one vibrato value per block. Zeroing it beforehand
        // means an LFO run that writes nothing yields no vibrato instead of the last block's
        // value.
        mVibratoBuffer[0] = 0.0f;
        dsp::RunModule(GetVibrato(), lfoContext);
        vibrato = SafeSample(mVibratoBuffer[0]);
    }

    const bool poly = PolyMetry();
    // Triggers last a single block, so they are withdrawn before this block's notes can raise them
    // again.
    mEnvelopeRetriggered = false;
    mNoteTriggered = false;
    mNoteStarted = false;
    ForEachListener([](Listener& l) {
        l.EnvelopeRetriggered(false);
        l.NoteTriggered(false);
        l.NoteStarted(false);
        l.AccentedNoteStarted(false);
        l.SequenceRestarted(false);
    });

    const bool pattern = Normalized(kOnOff) > 0.5f;
    if (!pattern)
    {
        if (mDirectCount == 0)
        {
            mCurrentNote = static_cast<uint8_t>(mLastDirectNote - 12);
            // Setting the target again each idle block lets a change of tuning reach a note that
            // is already sounding.
            mGlide.SetTarget(TunedFrequency(mCurrentNote));
        }
        else
        {
            // Every note of the block plays in this block, so that a burst of notes never falls behind; only
            // a release that would end a note begun in this block waits for the next one, so that the note
            // sounds for at least one block.
            bool noteStarted = false;
            while (mDirectCount > 0)
            {
                const DirectNote entry = mDirectQueue[mDirectHead];
                // For on, off, on, the release is handled at once because another entry follows
                // it. For on, off, the release stays queued, and the next block takes it since
                // noteStarted begins as false there.
                if (entry.mKind != 0 && noteStarted && mDirectCount == 1)
                    break;
                mDirectHead = (mDirectHead + 1) % kDirectQueueCapacity;
                --mDirectCount;
                if (entry.mKind == 0)
                {
                    mLastDirectNote = entry.mNote;
                    HandleNoteOn(entry.mNote, entry.mVelocity, out);
                    noteStarted = true;
                }
                else
                {
                    HandleNoteOff(out);
                }
            }
        }
    }
    else
    {
        // Parked notes end before any new note-on is written, so a note of the same number
        // starting in this block is not cut off.
        if (mPendingOutputNote != kNoNote)
        {
            WriteNoteOff(out, mPendingOutputNote, mPendingOutputChannel);
            mPendingOutputNote = kNoNote;
        }
        mAccentStep = CoreStep(kAccentLane);
        mVibratoStep = CoreStep(kVibratoLane);
        const bool ticked = core.GetTicksInBlock() > 0;

        // Catches an accent that arrives while a note is already sounding, such as on a slid step,
        // which HandleNoteOn does not check. It runs before the events so that SendSlideNote picks
        // its velocity from the new accent.
        if (ticked && ((StepValue(Core::kVelocity1, mAccentStep) > 64.0f && mGate && !mAccentApplied) || mForceAccent))
        {
            mAccent = true;
            mNoteTriggered = true;
            ForEachListener([](Listener& l) {
                l.AccentChanged(true);
                l.NoteTriggered(true);
            });
            mAccentApplied = true;
        }

        for (const dsp::MIDIQueueEntry& entry : mCoreEvents)
        {
            const uint8_t status = entry.mEvent.mStatus;
            const uint8_t kind = static_cast<uint8_t>(status & 0xF0);
            // In MIDI a note-on with velocity 0 counts as a note-off.
            if (kind == 0x80 || (kind == 0x90 && entry.mEvent.mData2 == 0))
            {
                HandleNoteOff(out);
            }
            else if (kind == 0x90)
            {
                mOutputChannel = static_cast<uint8_t>(status & 0x0F);
                HandleNoteOn(entry.mEvent.mData1, entry.mEvent.mData2, out);
            }
        }

        const uint32_t pitchStep = CoreStep(0);
        // Reports only the arrival at position 0; further blocks spent on that step stay silent.
        if (pitchStep != mLastPitchStep && pitchStep == 0)
            ForEachListener([](Listener& l) { l.SequenceRestarted(true); });
        mLastPitchStep = pitchStep;

        if (ticked)
        {
            // The clock moved on but the core sent no note. An open gate survives only if the step
            // just left slides, and a closed gate is never opened here.
            if (mCoreEvents.mCount == 0)
            {
                const bool slide = !mFirstNoteAfterReset &&
                                   (SlideAt(core.GetLanePreviousPosition(kSlideLane)) || mForceSlide);
                SetGate(mGate && slide, out);
                const float octave = StepValue(Core::kOctave1, CoreStep(poly ? 1u : 0u));
                const int32_t offset = SmallTrunc(2.0f * octave);
                // Applies just the difference in octaves: with an old offset of 1 and a lane value
                // of 1.0, 2 - 1 moves the note up by 12. This precedes SendSlideNote, which
                // derives its note from mCurrentNote.
                mCurrentNote = static_cast<uint8_t>(mCurrentNote +
                                                    12 * SmallTrunc(2.0f * octave - static_cast<float>(mOctaveOffset)));
                mOctaveOffset = offset;
                mGlide.SetTarget(TunedFrequency(mCurrentNote));
                if (slide)
                    SendSlideNote(out);
            }
            const bool vibratoStep = StepValue(Core::kVibrato1, mVibratoStep) > 0.5f || mForceVibrato;
            if (out != nullptr)
                out->PushMessage(0, static_cast<uint8_t>(0xB0 | (mOutputChannel & 0x0F)), 1, vibratoStep ? 127 : 0);
        }

        // Ends the note once the clock phase reaches the gate length, except on sliding steps,
        // which hold over into the next one.
        if (mGate && core.GetPhase() >= core.GetLastGate() && !SlideAt(CoreStep(kSlideLane)) && !mForceSlide)
            SetGate(false, out);
    }

    // The glide advances once per block. Bend is multiplied in after the smoothing, so it takes
    // effect without gliding.
    float frequency = mGlide.Next() * mPitchBendRatio;

    const bool playing = core.HasSoundingNotes() || (core.GetMode() != 0 && core.GetLatchedCount() > 0);
    SetParameter(kIsPlaying, playing ? 1.0f : 0.0f);

    // Pattern notes may sound only while the core is playing; direct play is exempt. The mask
    // comes after all note handling so that it also covers triggers raised in this block.
    const bool allowed = Normalized(kIsPlaying) > 0.5f || Normalized(kOnOff) < 0.5f;
    SetGate(mGate && allowed, out);
    mEnvelopeRetriggered = mEnvelopeRetriggered && allowed;
    mNoteTriggered = mNoteTriggered && allowed;
    ForEachListener([&](Listener& l) {
        l.EnvelopeRetriggered(mEnvelopeRetriggered);
        l.NoteTriggered(mNoteTriggered);
    });

    bool vibratoOn = false;
    if (pattern && (StepValue(Core::kVibrato1, mVibratoStep) > 0.5f || mForceVibrato))
    {
        // A vibrato step applies the LFO at full depth: a sample of 1.0 raises the pitch by one
        // semitone, a factor of about 1.059. Otherwise mVibratoDepth scales it, so a depth of 0.5
        // gives half a semitone.
        frequency *= std::exp2(vibrato / 12.0f);
        vibratoOn = true;
    }
    else
    {
        frequency *= std::exp2(mVibratoDepth * vibrato / 12.0f);
        vibratoOn = mVibratoDepth != 0.0f && mGate;
    }
    SetParameter(kVibratoOnFeedback, vibratoOn ? 1.0f : 0.0f);
    mVoiceFrequency = std::isfinite(frequency) ? frequency : 0.0f;

    const float pitchStep = static_cast<float>(std::min<uint32_t>(CoreStep(0), 15));
    SetParameterPlain(kPolyMetryCurrentStepPitch, pitchStep);
    if (!poly)
    {
        // Without polymetry all lanes display the pitch position. The loop relies on the octave to
        // state parameters having consecutive indices.
        for (uint32_t index = kPolyMetryCurrentStepOctave; index <= kPolyMetryCurrentStepState; ++index)
            SetParameterPlain(index, pitchStep);
    }
    else
    {
        SetParameterPlain(kPolyMetryCurrentStepOctave, static_cast<float>(CoreStep(1)));
        SetParameterPlain(kPolyMetryCurrentStepSlide, static_cast<float>(CoreStep(5)));
        SetParameterPlain(kPolyMetryCurrentStepAccent, static_cast<float>(CoreStep(2)));
        SetParameterPlain(kPolyMetryCurrentStepVibrato, static_cast<float>(CoreStep(6)));
        SetParameterPlain(kPolyMetryCurrentStepState, static_cast<float>(CoreStep(7)));
    }
    // Cleared after every block, with or without a note, so a reset suppresses slides for the
    // following block only.
    mFirstNoteAfterReset = false;
    return true;
}
} // namespace Processor
