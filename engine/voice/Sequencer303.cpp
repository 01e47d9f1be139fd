/*
 * Drives a 64-step pattern core and a vibrato LFO from one set of parameters. Configure fixes the
 * ranges and modes of the two children once, and UpdateParameters then turns changed parameters
 * into core settings, pattern edits and gate lengths. Its order matters: play mode comes before
 * on/off, and the rate type before the gate calculation that reads it back from the clock. Direct
 * notes wait in a fixed ring, and the loading flags suppress edits that a preset would otherwise
 * trigger.
 */
#include "engine/voice/Sequencer303.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/NoteValueTables.h"

#include <algorithm>
#include <cmath>

namespace Processor
{
using namespace dsp::parameters;

namespace
{
using Core = Sequencer303::Core;

std::array<float, 128> BuildNoteFrequencies()
{
    std::array<float, 128> table {};
    // Equal temperament around note 69 at 440 Hz; note 57, twelve lower, gives 220.
    for (uint32_t n = 0; n < 128; ++n)
        table[n] = static_cast<float>(440.0 * std::exp2((static_cast<double>(n) - 69.0) / 12.0));
    return table;
}

const std::array<float, 128> kNoteFrequencies = BuildNoteFrequencies();

// The step families that rotation and duplication move, with the own length parameter of each lane.
struct EditLane
{
    // Index of a lane's first step in the core; the other steps follow it consecutively, so base +
    // k addresses step k.
    uint32_t mBase;
    uint32_t mLengthIndex;
};

// Lane 0 has to stay the pitch lane, because DuplicateLoop takes its length as the common one when
// polymetry is off.
constexpr EditLane kEditLanes[6] = {
    {Core::kPitch1, Sequencer303::kPolyMetrySeqLengthPitch},
    {Core::kOctave1, Sequencer303::kPolyMetrySeqLengthOctave},
    {Core::kSlide1, Sequencer303::kPolyMetrySeqLengthSlide},
    {Core::kVelocity1, Sequencer303::kPolyMetrySeqLengthAccent},
    {Core::kVibrato1, Sequencer303::kPolyMetrySeqLengthVibrato},
    {Core::kState1, Sequencer303::kPolyMetrySeqLengthState},
};
} // namespace

float Sequencer303::NoteFrequency(uint32_t note)
{
    // Notes of 128 and above have no table entry and give 0.
    return note < 128 ? kNoteFrequencies[note] : 0.0f;
}

// The order of the pushes must match the parameter enumeration from kOwnBase on, because own
// parameters are looked up by index minus kOwnBase.
std::vector<dsp::ModuleParameter> Sequencer303::BuildParameters()
{
    std::vector<dsp::ModuleParameter> p;
    p.reserve(kParameterCount - kOwnBase);
    p.push_back(Stepped("IsPlaying", 2));
    p.push_back(Stepped("PlayMode", 2));
    p.push_back(Stepped("ExtMidiAccentVelocityThreshold", 128));
    p.push_back(Stepped("RateControlType", 4));
    p.push_back(Linear("GateLength", -0.5f, 0.5f));
    p.push_back(Stepped("PolyMetryOn", 2));
    p.push_back(Stepped("SeqLength", 64, 1.0f, 1.0f));
    for (const char* name : {"PolyMetrySeqLengthPitch", "PolyMetrySeqLengthOctave", "PolyMetrySeqLengthSlide",
                             "PolyMetrySeqLengthAccent", "PolyMetrySeqLengthVibrato", "PolyMetrySeqLengthState"})
        p.push_back(Stepped(name, 16, 1.0f, 1.0f));
    for (const char* name : {"PolyMetryCurrentStepPitch", "PolyMetryCurrentStepOctave", "PolyMetryCurrentStepSlide",
                             "PolyMetryCurrentStepAccent", "PolyMetryCurrentStepVibrato", "PolyMetryCurrentStepState"})
        p.push_back(Stepped(name, 16));
    p.push_back(Stepped("RotateForward", 2));
    p.push_back(Stepped("RotateBackward", 2));
    p.push_back(Stepped("DuplicateLoop", 2));
    p.push_back(Stepped("VibratoOnFeedback", 2));
    p.push_back(Stepped("RateSynced", 6));
    p.push_back(Identity("RateUnsynced"));
    p.push_back(Stepped("OnOff", 2));
    p.push_back(Identity("DrawSteps"));
    p.push_back(Stepped("ForceSlide", 2));
    p.push_back(Stepped("ForceAccent", 2));
    p.push_back(Stepped("ForceVibrato", 2));
    p.push_back(Stepped("OutputPitch", 13));
    return p;
}

Sequencer303::Sequencer303(std::string name) : Sequencer303(std::move(name), dsp::ClockSeed()) {}

// Both children receive the same seed. Links and mappings are set in the body, once the container
// has constructed the children they refer to.
Sequencer303::Sequencer303(std::string name, uint32_t seed)
    : dsp::ModuleContainer<ArpSeq<64>, dsp::LFO>(std::move(name), 4, 0, BuildParameters(),
                                                 std::make_tuple(std::string("ArpSeq"), seed),
                                                 std::make_tuple(std::string("Vibrato"), seed))
{
    // UpdateParameters has no forwarding code for these three, so the link is what carries them to
    // the core and its clock.
    LinkOwnParameter(kPolyMetryOn - kOwnBase, Core::kPolyRhythm);
    LinkOwnParameter(kRateSynced - kOwnBase, ArpSeqPhaseHelper::kRateSynced);
    LinkOwnParameter(kRateUnsynced - kOwnBase, ArpSeqPhaseHelper::kRateUnSynced);
    mListeners.reserve(4);
    Configure();
}

Sequencer303::~Sequencer303() = default;

void Sequencer303::Configure()
{
    GetCore().Clock().SetSyncRateTable(dsp::SequencerSyncRateNoteValues, {});
    SetParameterMapping(ArpSeqPhaseHelper::kSwing, MappingTools::kMappingLinear, 50.0f, 75.0f, 1.0f, 0.5f, false);
    SetParameterMapping(ArpSeqPhaseHelper::kRateUnSynced, MappingTools::kMappingExp,
                        ArpSeqPhaseHelper::kMinimumFreeRate, ArpSeqPhaseHelper::kMaximumFreeRate, 2.0f, 0.5f, false);
    SetParameterPlain(Core::kPlayMode, 1.0f);
    for (uint32_t k = 0; k < Core::kStepCount; ++k)
    {
        SetParameterDiscreteRange(Core::kPitch1 + k, 13, 0.0f, 1.0f);
        SetParameterDiscreteRange(Core::kOctave1 + k, 4, -0.5f, 0.5f);
        // The range has to contain the 0.01 to 0.98 that UpdateGateLengths writes to each step.
        SetParameterMapping(Core::kGateLength1 + k, MappingTools::kMappingLinear, 0.01f, 1.0f, 1.0f, 0.5f, false);
    }
    SetParameterPlain(Core::kRandomizeRate, 0.0f);
    SetParameterPlain(kVibratoBase + dsp::LFO::kWaveform, 0.0f);
    SetParameterPlain(kVibratoBase + dsp::IGenerator::kMode, 1.0f);
    // Sync is switched off because the vibrato runs on the free rate mapped just below, 0.1 to 50.
    SetParameter(kVibratoBase + dsp::IGenerator::kMidiSync, 0.0f);
    SetParameterMapping(kVibratoBase + dsp::IGenerator::kRateUnSynced, MappingTools::kMappingLinear, 0.1f, 50.0f, 1.0f,
                        0.5f, false);
    SetParameter(kVibratoBase + dsp::LFO::kStereo, 0.0f);
    // The voice reads one vibrato value per block.
    GetVibrato().SetFirstSampleOnly(true);
}

void Sequencer303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // A block size of zero or less counts as one sample, so the glide step and the buffers never
    // get length zero.
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 1u;
    mGlide.SetTime(kGlideTime);
    mGlide.SetSampleRate(sampleRate > 0.0f ? sampleRate : 44100.0f);
    // The glide advances in steps of one maximum-size block; its coefficients are computed last,
    // after time, rate and step size are known.
    mGlide.SetSamplesPerStep(blockSize);
    mGlide.UpdateCoefficients();
    float* buffers[2] = {};
    dsp::AllocateChannelBuffers(blockSize, mVibratoStorage, buffers);
    mVibratoBuffer = buffers[0];
    mVibratoSpare = buffers[1];
}

void Sequencer303::ResetImpl(bool)
{
    ResetVoiceState();
}

void Sequencer303::ClearDirectNotes()
{
    // The old entries stay in the array, but a count of zero makes them unreachable.
    mDirectHead = 0;
    mDirectCount = 0;
}

void Sequencer303::SetPitchBend(float semitones)
{
    // NaN has to be replaced first, since std::clamp would pass it through.
    if (!(semitones == semitones))
        semitones = 0.0f;
    mPitchBend = std::clamp(semitones, -128.0f, 128.0f);
    // Twelve semitones up gives a ratio of 2, twelve down 0.5; the clamp above keeps the ratio
    // finite and above zero.
    mPitchBendRatio = std::exp2(mPitchBend / 12.0f);
}

void Sequencer303::SetVibratoDepth(float depth)
{
    mVibratoDepth = dsp::ClampNormalized(depth);
}

void Sequencer303::SetPresetLoading(bool loading)
{
    mPresetLoading = loading;
    // The core stays in loading mode until both kinds of loading have ended, so the two setters
    // may overlap in either order.
    GetCore().SetLoading(mPresetLoading || mSequenceLoading);
}

void Sequencer303::SetSequenceLoading(bool loading)
{
    mSequenceLoading = loading;
    GetCore().SetLoading(mPresetLoading || mSequenceLoading);
}

void Sequencer303::AddListener(Listener* listener)
{
    // Null and repeated registrations are ignored, so a single RemoveListener undoes any number of
    // calls. The pointers are not owned; a listener has to be removed before it is destroyed.
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void Sequencer303::RemoveListener(Listener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void Sequencer303::SetSequencerListener(SequencerListener* listener)
{
    mSequencerListener = listener;
    // Kept here as well as in the core because RotateLanes and DuplicateLoop report their edits
    // themselves; null means nobody is told.
    GetCore().SetSequencerListener(listener);
}

void Sequencer303::QueueDirectNote(uint8_t note, uint8_t velocity)
{
    if (note > 127 && note != kNoNote)
        return;
    // The leading 1 marks an entry that carries kNoNote, 0 an ordinary note.
    const DirectNote entry = note == kNoNote ? DirectNote {1, kNoNote, velocity} : DirectNote {0, note, velocity};
    // A full queue keeps the newest entry in its last place: what the keys did last, a release included,
    // is never lost.
    if (mDirectCount >= kDirectQueueCapacity)
        --mDirectCount;
    // The free place lies count entries after the head, wrapped around the ring. After the
    // decrement for a full queue, that is the place of the newest entry.
    mDirectQueue[(mDirectHead + mDirectCount) % kDirectQueueCapacity] = entry;
    ++mDirectCount;
}

float Sequencer303::StepValue(uint32_t base, uint32_t step)
{
    // Steps past the end read the last step and never run into the parameters that follow the
    // lane.
    return GetCore().GetStepValue(base + (step < Core::kStepCount ? step : Core::kStepCount - 1));
}

uint32_t Sequencer303::CoreStep(uint32_t lane)
{
    const float v = GetCore().GetParameterPlain(Core::kCurrentStep1 + lane);
    // The negated test sends NaN, as well as zero and negative values, to step 0 before the cast.
    if (!(v > 0.0f))
        return 0;
    return v < static_cast<float>(Core::kStepCount - 1) ? static_cast<uint32_t>(v) : Core::kStepCount - 1;
}

int32_t Sequencer303::OwnInt(uint32_t index, int32_t low, int32_t high)
{
    const float v = Plain(index);
    // Limits are applied before the cast, which would be undefined for NaN or values outside the
    // integer range; NaN gives low. Values in between lose their fraction, so 3.7 becomes 3.
    if (!(v >= static_cast<float>(low)))
        return low;
    if (v >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(v);
}

// Writes all eight core lane lengths. The offsets are the core's lane order, which differs from
// kEditLanes; lanes 3 and 4 have no length parameter of their own and follow the pitch lane.
void Sequencer303::ApplyPolyMetryLengths()
{
    Core& core = GetCore();
    const float pitch = Plain(kPolyMetrySeqLengthPitch);
    core.SetParameterPlain(Core::kSeqLength1, pitch);
    core.SetParameterPlain(Core::kSeqLength1 + 2, Plain(kPolyMetrySeqLengthAccent));
    core.SetParameterPlain(Core::kSeqLength1 + 1, Plain(kPolyMetrySeqLengthOctave));
    core.SetParameterPlain(Core::kSeqLength1 + 5, Plain(kPolyMetrySeqLengthSlide));
    core.SetParameterPlain(Core::kSeqLength1 + 6, Plain(kPolyMetrySeqLengthVibrato));
    core.SetParameterPlain(Core::kSeqLength1 + 4, pitch);
    core.SetParameterPlain(Core::kSeqLength1 + 3, pitch);
    core.SetParameterPlain(Core::kSeqLength1 + 7, Plain(kPolyMetrySeqLengthState));
}

uint32_t Sequencer303::LaneLengthForEdit(uint32_t lane)
{
    // Without polymetry all lanes share kSeqLength, so edits treat them as equally long.
    const uint32_t index = PolyMetry() ? kEditLanes[lane].mLengthIndex : kSeqLength;
    return static_cast<uint32_t>(OwnInt(index, 0, static_cast<int32_t>(Core::kStepCount)));
}

void Sequencer303::RotateLanes(bool forward)
{
    Core& core = GetCore();
    for (uint32_t lane = 0; lane < 6; ++lane)
    {
        const uint32_t n = LaneLengthForEdit(lane);
        if (n <= 1)
            continue;
        const uint32_t base = kEditLanes[lane].mBase;
        std::array<float, Core::kStepCount> old {};
        // The lane is copied before writing, because writing in place would overwrite steps that
        // are still needed as sources.
        for (uint32_t k = 0; k < n; ++k)
            old[k] = core.GetParameter(base + k);
        for (uint32_t k = 0; k < n; ++k)
        {
            // For n = 4, forward gives step 0 the old step 3 and backward gives step 3 the old
            // step 0. Adding n before subtracting 1 keeps the unsigned value from wrapping below
            // zero.
            const uint32_t source = forward ? (k + n - 1) % n : (k + 1) % n;
            core.SetParameter(base + k, old[source]);
            if (mSequencerListener != nullptr)
                mSequencerListener->StepChanged(k, base);
        }
    }
}

void Sequencer303::DuplicateLoop()
{
    Core& core = GetCore();
    const bool poly = PolyMetry();
    uint32_t lengths[6] = {};
    for (uint32_t lane = 0; lane < 6; ++lane)
    {
        const uint32_t n = LaneLengthForEdit(lane);
        // Lengths are remembered here because the doubling below must start from the values before
        // the edit.
        lengths[lane] = n;
        if (n == 0)
            continue;
        const uint32_t base = kEditLanes[lane].mBase;
        const uint32_t copies = std::min(n, 32u);
        // Copies land directly behind the loop and stop at the end of the pattern: length 16 fills
        // steps 16 to 31, while length 48 has room for only 16 more. Sources lie below n and
        // targets at or above it, so no copy is read back.
        for (uint32_t i = 0; i < copies && n + i < Core::kStepCount; ++i)
        {
            core.SetParameter(base + n + i, core.GetParameter(base + i));
            if (mSequencerListener != nullptr)
                mSequencerListener->StepChanged(n + i, base);
        }
    }
    if (poly)
    {
        for (uint32_t lane = 0; lane < 6; ++lane)
        {
            const uint32_t index = kEditLanes[lane].mLengthIndex;
            // Polymetric lengths stop at 16: a length of 12 copies 12 steps but becomes 16, so 4
            // of the copies fall inside the loop. A length of 0 counts as 1 and becomes 2.
            SetParameterPlain(index, static_cast<float>(std::min(2 * std::max(lengths[lane], 1u), 16u)));
            if (mSequencerListener != nullptr)
                mSequencerListener->ParameterChanged(index);
        }
        // The length checks in UpdateParameters have already run for this call, so the new values
        // are handed to the core directly.
        ApplyPolyMetryLengths();
    }
    else
    {
        SetParameterPlain(kSeqLength, static_cast<float>(std::min(2 * std::max(lengths[0], 1u), 64u)));
        if (mSequencerListener != nullptr)
            mSequencerListener->ParameterChanged(kSeqLength);
        core.SetParameterPlain(Core::kSeqLength1, Plain(kSeqLength));
    }
}

void Sequencer303::UpdateGateLengths(const dsp::ProcessContext& context)
{
    const bool inputActive = context.ActiveInput(0) != nullptr;
    // A missing or non-finite tempo becomes 0, which leads to the constant gate below when the
    // clock is synced.
    const float tempo = (context.mTempo > 0.0f && std::isfinite(context.mTempo)) ? context.mTempo : 0.0f;
    // A new rate control type changes the step length as much as a new rate does, so it recomputes too.
    const bool recompute = dsp::ValuesDiffer(tempo, mLastGateTempo) || inputActive || mGateInputWasActive ||
                           OwnDirty(kGateLength) || OwnDirty(kRateSynced) || OwnDirty(kRateUnsynced) ||
                           OwnDirty(kRateControlType);
    // Stored before the early return, so the first call after the modulation input goes silent
    // still recomputes once and drops the last modulated value.
    mGateInputWasActive = inputActive;
    if (!recompute)
        return;

    ArpSeqPhaseHelper& clock = GetCore().Clock();
    float stepsPerSecond = 0.0f;
    if (clock.Parameter(ArpSeqPhaseHelper::kMidiSync).GetNormalized() >= 0.5f)
    {
        const std::vector<float>& rates = clock.GetSyncRates();
        float lengthInWholeNotes = 0.25f;
        if (!rates.empty())
        {
            const float index = clock.GetParameterPlain(ArpSeqPhaseHelper::kRateSynced);
            // The index is limited to the table, so a rate parameter beyond its end uses the last
            // entry.
            const std::size_t i = index > 0.0f
                                      ? std::min<std::size_t>(static_cast<std::size_t>(index), rates.size() - 1)
                                      : 0u;
            lengthInWholeNotes = rates[i];
        }
        const float type = clock.GetParameterPlain(ArpSeqPhaseHelper::kRateSyncedType);
        const std::size_t t = type > 0.0f ? std::min<std::size_t>(static_cast<std::size_t>(type), 2u) : 0u;
        lengthInWholeNotes *= dsp::IGenerator::kRateTypeFactors[t];
        // A whole note lasts 240 / tempo seconds, so at tempo 120 a length of 0.25 gives 2 steps
        // per second and 0.0625 gives 8.
        stepsPerSecond = tempo / (240.0f * lengthInWholeNotes);
    }
    else
    {
        stepsPerSecond = clock.GetParameterPlain(ArpSeqPhaseHelper::kRateUnSynced);
    }

    // Tempo-dependent gate fraction: longer steps get relatively shorter gates.
    float gate = 0.5096938f;
    if (stepsPerSecond > 0.0f && std::isfinite(stepsPerSecond))
    {
        const float period = 1.0f / stepsPerSecond;
        // At 8 steps per second the period is 0.125 and the gate about 0.544; at 2 steps per
        // second it is about 0.512.
        gate = 0.5096938f * std::pow(period, -0.003913146f / period);
    }
    gate = std::clamp(gate, 0.5f, 0.9f);
    const uint32_t own = kGateLength - kOwnBase;
    // The offset is added after the first clamp, so the user can leave the 0.5 to 0.9 range; the
    // second clamp sets the final limits. With 0.544, an offset of 0.5 ends at 0.98.
    gate += mOwnParameters[own].GetModulatedPlain(context, 0);
    gate = std::clamp(gate, 0.01f, 0.98f);
    Core& core = GetCore();
    // All steps get the same length, replacing whatever single steps held before.
    for (uint32_t k = 0; k < Core::kStepCount; ++k)
        core.SetParameterPlain(Core::kGateLength1 + k, gate);
    mLastGateTempo = tempo;
}

bool Sequencer303::UpdateParameters(const dsp::ProcessContext& context)
{
    Core& core = GetCore();
    // The state lane has no independent length: it is overwritten with the pitch length on each
    // call, before anything below reads it.
    SetParameterPlain(kPolyMetrySeqLengthState, Plain(kPolyMetrySeqLengthPitch));

    if (OwnDirty(kPlayMode))
    {
        // The reset precedes the mode change, so the new mode does not start with the old one's
        // running state.
        Reset(false);
        const bool arpeggiator = Plain(kPlayMode) >= 0.5f;
        SetParameter(kDrawSteps, arpeggiator ? 0.0f : 1.0f);
        core.SetParameterPlain(Core::kArpSeqMode, arpeggiator ? 1.0f : 2.0f);
        // Remembered so that switching on later can restore the arpeggiator (1) or the sequencer
        // (2); the core's mode 0 is off.
        mRememberedMode = arpeggiator ? 1 : 2;
    }
    if (OwnDirty(kOnOff))
    {
        Reset(false);
        // Placed after the play mode block, so a call that changes both uses the new remembered
        // mode.
        core.SetParameterPlain(Core::kArpSeqMode,
                               Normalized(kOnOff) > 0.5f ? static_cast<float>(mRememberedMode) : 0.0f);
    }
    if (OwnDirty(kRateControlType))
    {
        const int32_t type = OwnInt(kRateControlType, 0, 3);
        if (type == 0)
        {
            core.SetParameterPlain(ArpSeqPhaseHelper::kMidiSync, 0.0f);
        }
        else
        {
            core.SetParameterPlain(ArpSeqPhaseHelper::kMidiSync, 1.0f);
            // Types 1 to 3 become 0 to 2, the index into the rate factors used by
            // UpdateGateLengths; type 0 runs freely on the unsynced rate.
            core.SetParameterPlain(ArpSeqPhaseHelper::kRateSyncedType, static_cast<float>(type - 1));
        }
    }

    const bool poly = Normalized(kPolyMetryOn) >= 0.5f;
    if (poly)
    {
        if (OwnDirty(kPolyMetrySeqLengthPitch))
            core.SetParameterPlain(Core::kSeqLength1, Plain(kPolyMetrySeqLengthPitch));
        if (OwnDirty(kPolyMetrySeqLengthAccent))
            core.SetParameterPlain(Core::kSeqLength1 + 2, Plain(kPolyMetrySeqLengthAccent));
        if (OwnDirty(kPolyMetrySeqLengthOctave))
            core.SetParameterPlain(Core::kSeqLength1 + 1, Plain(kPolyMetrySeqLengthOctave));
        if (OwnDirty(kPolyMetrySeqLengthSlide))
            core.SetParameterPlain(Core::kSeqLength1 + 5, Plain(kPolyMetrySeqLengthSlide));
        if (OwnDirty(kPolyMetrySeqLengthVibrato))
            core.SetParameterPlain(Core::kSeqLength1 + 6, Plain(kPolyMetrySeqLengthVibrato));
    }
    else if (OwnDirty(kSeqLength))
    {
        core.SetParameterPlain(Core::kSeqLength1, Plain(kSeqLength));
    }
    // Changes made to the inactive kind of length were not forwarded, so a switch reloads the
    // lengths now in use and clears the voice state.
    if (OwnDirty(kPolyMetryOn))
    {
        if (poly)
            ApplyPolyMetryLengths();
        else
            core.SetParameterPlain(Core::kSeqLength1, Plain(kSeqLength));
        ResetVoiceState();
    }

    // Pattern edits are actions; a value arriving with a preset is not a press (the preset's pattern would
    // load rotated or doubled).
    const bool loading = mPresetLoading || mSequenceLoading;
    if (!loading && (OwnDirty(kRotateForward) || OwnDirty(kRotateBackward)))
    {
        // If both directions are pressed, forward wins. Testing the value as well as the change
        // means that releasing a button does nothing.
        if (Normalized(kRotateForward) > 0.5f)
            RotateLanes(true);
        else if (Normalized(kRotateBackward) > 0.5f)
            RotateLanes(false);
    }
    // Runs after rotation, so pressing both in one call duplicates the rotated pattern.
    if (!loading && OwnDirty(kDuplicateLoop) && Normalized(kDuplicateLoop) > 0.5f)
        DuplicateLoop();

    // Has to follow the rate type handling, since it reads the sync mode and rate type back from
    // the clock.
    UpdateGateLengths(context);

    if (OwnDirty(kForceAccent))
        mForceAccent = Normalized(kForceAccent) > 0.5f;
    if (OwnDirty(kForceSlide))
        mForceSlide = Normalized(kForceSlide) > 0.5f;
    if (OwnDirty(kForceVibrato))
        mForceVibrato = Normalized(kForceVibrato) > 0.5f;
    return true;
}
} // namespace Processor
