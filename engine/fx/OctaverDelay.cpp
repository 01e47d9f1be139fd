/*
 * Runs two pitch-shift delays from one set of parameters and mixes their sum with the dry input.
 * UpdateParameters pushes modulated settings into both children and fills per-sample gain buffers;
 * Process reads those gains, so it must follow with the same block size. In modes 1 and 2 the
 * delays form a loop: the second is fed by the first, and its output stays in a member buffer
 * until the first takes it in one block later. In mode 0 the first delay works alone with its own
 * feedback. InitImpl provides the buffers, and a block larger than they hold comes out silent.
 */
#include "engine/fx/OctaverDelay.h"

#include "engine/core/NoteValueTables.h"
#include "engine/core/ParameterNameList.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace dsp
{
namespace
{
using P = PitchShiftDelay;

} // namespace

OctaverDelay::OctaverDelay(std::string name)
    : ModuleContainer(std::move(name), 11, 2, OctaverDelayParameterNames,
                      std::make_tuple(std::string("PitchShiftDelay1")),
                      std::make_tuple(std::string("PitchShiftDelay2")))
{
    const auto linear = MappingTools::kMappingLinear;
    const auto exponential = MappingTools::kMappingExp;
    SetParameterDiscreteRange(kMode, 3, 0.0f, 1.0f);
    SetParameterMapping(kDelayTimeMs, linear, 1.0f, 2000.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kDelayTimeSynced, static_cast<uint32_t>(DelaySyncTimeNoteValues.size()), 0.0f, 1.0f);
    SetParameterMapping(kPitchShift, linear, -24.0f, 24.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kWindow, 3, 0.0f, 1.0f);
    SetParameterMapping(kSpray, exponential, 0.0f, 500.0f, 3.0f, 0.5f, false);
    SetParameterMapping(kHPFreq, exponential, 20.0f, 10000.0f, 6.0f, 0.5f, false);
    SetParameterMapping(kLPFreq, exponential, 250.0f, 20000.0f, 6.0f, 0.5f, false);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    SetParameterMapping(kDelayOffset, linear, -20.0f, 20.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kDetune, linear, -100.0f, 100.0f, 1.0f, 0.5f, false);

    const uint32_t own = kChildParameterCount;
    // These three settings are tied to both children here, which is why UpdateParameters does not
    // copy them. Own indices are counted from 0, child indices from the start of the whole
    // parameter list.
    LinkOwnParameter(kStereo - own, P::kStereo);
    LinkOwnParameter(kStereo - own, kSecondChild + P::kStereo);
    LinkOwnParameter(kMidiSync - own, P::kMidiSync);
    LinkOwnParameter(kMidiSync - own, kSecondChild + P::kMidiSync);
    LinkOwnParameter(kRateSyncedType - own, P::kRateSyncedType);
    LinkOwnParameter(kRateSyncedType - own, kSecondChild + P::kRateSyncedType);

    SetParameter(kStereo, 1.0f);
    // UpdateParameters writes kFeedback on the first child only, so the second delay works with
    // this zero.
    SetParameterPlain(kSecondChild + P::kFeedback, 0.0f);
    // The second delay's pitch is derived from the octaver's and needs more room than -24 to 24: a
    // pitch of -24 gives 12 + 24 = 36 in mode 1, and 24 gives -24 - 12 = -36 in mode 2.
    SetParameterMapping(kSecondChild + P::kPitchShift, linear, -36.0f, 36.0f, 1.0f, 0.5f, false);
    SetParameterPlain(P::kWindow, 1.0f);
    SetParameterPlain(kSecondChild + P::kWindow, 1.0f);
}

OctaverDelay::~OctaverDelay() = default;

// Takes a ParameterIndex value, which counts the children's parameters first, and removes that
// offset: kMode, 32, becomes own parameter 0. A child's index must not be passed, since the
// unsigned subtraction would wrap. Modulation is left out; OwnModulated includes it.
float OctaverDelay::Own(uint32_t index)
{
    ModuleParameter& parameter = OwnParameter(index - kChildParameterCount);
    return ClampToParameterRange(parameter, parameter.GetPlain());
}

float OctaverDelay::OwnModulated(const ProcessContext& context, uint32_t index, uint32_t input)
{
    return ModulatedPlainInRange(OwnParameter(index - kChildParameterCount), context, input);
}

void OctaverDelay::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    const float fs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    for (SmootherInterpLPF* smoother : {&mWetSmoother, &mFeedbackSmoother})
        smoother->Prepare(fs, 1, blockSize);
    // One allocation is divided into twelve channels: three gains, four stereo pairs and the
    // silent input. The offsets below must stay in step with this count.
    float* buffers[12] = {};
    AllocateChannelBuffers(blockSize, mBufferStorage, buffers);
    mWetGain = buffers[0];
    mDryGain = buffers[1];
    mFeedbackGain = buffers[2];
    for (int c = 0; c < 2; ++c)
    {
        mFirstIn[c] = buffers[3 + c];
        mFirstOut[c] = buffers[5 + c];
        mSecondIn[c] = buffers[7 + c];
        mSecondOut[c] = buffers[9 + c];
    }
    mSilence = buffers[11];
    // The capacity counts whole groups of four samples, so a maximum of 30 accepts blocks of up to
    // 32. Without a block size it is 0, and Process then handles no samples.
    mCapacity = blockSize > 0 ? RoundUpToMultipleOf4(blockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mCapacity, 0.0f);
}

// Clearing mSecondOut matters most: Process reads it before writing it, so old samples would
// otherwise enter the first delay after a reset. The gain buffers need no clearing because
// UpdateParameters rewrites them.
void OctaverDelay::ResetImpl(bool)
{
    if (mFirstIn[0] != nullptr)
        for (int c = 0; c < 2; ++c)
        {
            FillBlock(mFirstIn[c], mCapacity, 0.0f);
            FillBlock(mFirstOut[c], mCapacity, 0.0f);
            FillBlock(mSecondIn[c], mCapacity, 0.0f);
            FillBlock(mSecondOut[c], mCapacity, 0.0f);
        }
    mFirstBlock = true;
}

bool OctaverDelay::UpdateParameters(const ProcessContext& context)
{
    const uint32_t own = kChildParameterCount;
    PitchShiftDelay& first = First();
    PitchShiftDelay& second = Second();

    // 1. A new mode starts from empty lines.
    if (IsOwnDirty(kMode - own))
    {
        // The mode has to be current before the pitch and feedback steps below, which both branch
        // on it.
        mMode = static_cast<int>(Own(kMode));
        Reset(false);
    }
    // 2. Window.
    if (IsOwnDirty(kWindow - own))
    {
        const float shape = std::trunc(Own(kWindow));
        first.SetParameterPlain(P::kWindow, shape);
        second.SetParameterPlain(P::kWindow, shape);
    }
    // 3. Detune, mirrored on the second delay.
    const float detune = OwnModulated(context, kDetune, kInDetune);
    first.SetParameterPlain(P::kDetune, detune);
    second.SetParameterPlain(P::kDetune, -detune);
    // 4. Pitch: the second delay an octave further in the octave modes.
    const float pitch = OwnModulated(context, kPitchShift, kInPitchShift);
    first.SetParameterPlain(P::kPitchShift, pitch);
    // The two shifts add up to one octave per round trip whatever the pitch is. With a pitch of 7,
    // mode 1 gives the second delay 5, and 7 + 5 = 12; mode 2 gives it -19, and 7 - 19 = -12.
    second.SetParameterPlain(P::kPitchShift, mMode == 1 ? 12.0f - pitch : (mMode == 2 ? -pitch - 12.0f : pitch));
    // 5. Shared settings.
    const float spray = OwnModulated(context, kSpray, kInSpray);
    // One input modulates both forms of the delay time, the synced note value and the
    // milliseconds.
    const float synced = OwnModulated(context, kDelayTimeSynced, kInTime);
    const float timeMs = OwnModulated(context, kDelayTimeMs, kInTime);
    const float offset = OwnModulated(context, kDelayOffset, kInDelayOffset);
    const float highpass = OwnModulated(context, kHPFreq, kInHPFreq);
    const float lowpass = OwnModulated(context, kLPFreq, kInLPFreq);
    // Process hands the children two audio inputs and no modulation inputs, so these flags are how
    // they learn that a modulation is connected.
    const float timeConnected = context.ActiveInput(kInTime) != nullptr ? 1.0f : 0.0f;
    const float offsetConnected = context.ActiveInput(kInDelayOffset) != nullptr ? 1.0f : 0.0f;
    const float pitchConnected = context.ActiveInput(kInPitchShift) != nullptr ? 1.0f : 0.0f;
    for (PitchShiftDelay* child : {&first, &second})
    {
        child->SetParameterPlain(P::kSpray, spray);
        child->SetParameterPlain(P::kDelayTimeSynced, synced);
        child->SetParameterPlain(P::kDelayTimeMs, timeMs);
        child->SetParameterPlain(P::kDelayOffset, offset);
        child->SetParameterPlain(P::kHPFreq, highpass);
        child->SetParameterPlain(P::kLPFreq, lowpass);
        child->SetParameterPlain(P::kModDelayConnected, timeConnected);
        child->SetParameterPlain(P::kModOffsetConnected, offsetConnected);
        child->SetParameterPlain(P::kModPitchShiftConnected, pitchConnected);
    }
    // 6. Feedback: inside the first delay in mode 0, around the loop of the two otherwise.
    const float feedback = OwnModulated(context, kFeedback, kInFeedback);
    // Only one of the two feedback paths is open at a time. Leaving both open in modes 1 and 2
    // would put the first delay's own repeats inside the outer loop.
    first.SetParameterPlain(P::kFeedback, mMode == 0 ? feedback : 0.0f);
    const float loopFeedback = mMode == 0 ? 0.0f : feedback;

    // 7. After initialisation or reset the gains start at their values.
    if (mFirstBlock)
    {
        mWetSmoother.Jump(2.0f * Own(kDryWet));
        mFeedbackSmoother.Jump(loopFeedback);
        mFirstBlock = false;
    }

    // 8. Gains per sample.
    const uint32_t n = context.mBlockSize;
    // Targets are set on every call, even when the block is empty or too long and no gains are
    // written.
    mFeedbackSmoother.SetTarget(loopFeedback);
    mWetSmoother.SetTarget(2.0f * OwnModulated(context, kDryWet, kInDryWet));
    if (n > 0 && n <= mCapacity)
    {
        mFeedbackSmoother.ProcessBlock(mFeedbackGain, n);
        mWetSmoother.ProcessBlock(mWetGain, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The dry gain needs the value before clamping, hence the copy. A "DryWet" of 0.25
            // gives w = 0.5, so wet 0.5 and dry 1; 0.5 gives 1 for both; 0.75 gives w = 1.5, so
            // wet 1 and dry 0.5.
            const float w = mWetGain[i];
            mWetGain[i] = std::min(std::max(w, 0.0f), 1.0f);
            mDryGain[i] = std::min(std::max(2.0f - w, 0.0f), 1.0f);
        }
    }
    return true;
}

bool OctaverDelay::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* outL = OutputOrNull(context, 0);
    float* outR = OutputOrNull(context, 1);
    if (n == 0 || n > mCapacity)
    {
        // Not prepared for this block: silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    // Absent inputs are pointed at the silent buffer, so the loops below need no null checks.
    const float* in[2] = {InputOrNull(context, kInLeft), InputOrNull(context, kInRight)};
    for (const float*& i : in)
        if (i == nullptr)
            i = mSilence;

    ProcessContext childContext = context;
    // The children see just the stereo pair; their modulation has already been applied through
    // parameters.
    childContext.mInputCount = 2;
    childContext.mOutputCount = 2;
    childContext.mAuxOutputs = nullptr;
    childContext.mAuxOutputCount = 0;

    // A delay that processes one channel leaves its right output unwritten: it carries the left one.
    auto run = [&](PitchShiftDelay& child, float* const* inputs, float* const* outputs) {
        childContext.mInputs = inputs;
        childContext.mOutputs = outputs;
        // A child that fails must not leave the previous block in its output, because that would
        // be mixed again and could feed the loop.
        if (!RunModule(child, childContext))
        {
            FillBlock(outputs[0], n, 0.0f);
            FillBlock(outputs[1], n, 0.0f);
            return;
        }
        if (child.GetChannelCount() < 2)
            std::copy(outputs[0], outputs[0] + n, outputs[1]);
    };

    // 1. The first delay hears the input and the second delay's previous block.
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < n; ++i)
            mFirstIn[c][i] = in[c][i] + mFeedbackGain[i] * mSecondOut[c][i];
    // 2.
    run(First(), mFirstIn, mFirstOut);
    // 3. The octave voice.
    if (mMode == 1 || mMode == 2)
    {
        // Feedback scales this leg as well as the return into the first delay, so a gain of 0.5
        // weighs a full round trip by 0.25.
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < n; ++i)
                mSecondIn[c][i] = mFirstOut[c][i] * mFeedbackGain[i];
        run(Second(), mSecondIn, mSecondOut);
    }
    else
    {
        // With the second delay idle, zeros here keep it out of both the mix and the next block's
        // input to the first delay.
        FillBlock(mSecondOut[0], n, 0.0f);
        FillBlock(mSecondOut[1], n, 0.0f);
    }
    // 4. Mix.
    for (uint32_t i = 0; i < n; ++i)
    {
        const float wet = mWetGain[i];
        const float dry = mDryGain[i];
        // Both sides are computed before either is written, so an output that shares its buffer
        // with an input still mixes the original dry samples.
        const float left = (mFirstOut[0][i] + mSecondOut[0][i]) * wet + in[0][i] * dry;
        const float right = (mFirstOut[1][i] + mSecondOut[1][i]) * wet + in[1][i] * dry;
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    return true;
}
} // namespace dsp
