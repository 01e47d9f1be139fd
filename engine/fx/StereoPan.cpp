/*
 * Renders amount, LFO movement and pan into per-sample buffers, then combines them into one gain
 * per channel. InitImpl lays out those buffers and must come before Process, which returns early
 * without them. UpdateParameters latches the switches and the cutoff target, while Process reads
 * amount and pan itself so that modulation counts in each block. The LFO and, in low-mono mode,
 * the splitter run as child modules on adjusted copies of the context.
 */
#include "engine/fx/StereoPan.h"

#include "engine/fx/ModulationFxMath.h"

#include <tuple>

namespace dsp
{
namespace
{
constexpr uint32_t kLFOInput = 2;
constexpr uint32_t kAmountInput = 3;
constexpr uint32_t kPanInput = 4;

// The order must match the enum in the class, because Own looks a parameter up by position:
// kLoMonoCutoff is kAmount + 2 and so must be the third entry.
std::vector<ModuleParameter> OwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.emplace_back("Amount");
    parameters.emplace_back("LoMono");
    parameters.emplace_back("LoMonoCutoff", MappingTools::kMappingLinear, 50.0f, 200.0f, 1.0f);
    parameters.emplace_back("Pan", MappingTools::kMappingLinear, -1.0f, 1.0f, 1.0f);
    parameters.emplace_back("PanMode", 2u, 0.0f, 1.0f);
    parameters.emplace_back("Invert");
    return parameters;
}
} // namespace

StereoPan::StereoPan(std::string name)
    : ModuleContainer<LFO, MultibandSplitter>(std::move(name), 5, 2, OwnParameters(),
                                              std::make_tuple(std::string("LFO")),
                                              std::make_tuple(std::string("MultibandSplitter")))
{
    LFO& lfo = GetLFO();
    lfo.SetParameterPlain(LFO::kWaveform, 0.0f);
    lfo.SetParameter(LFO::kControlRate, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameter(LFO::kStereoSpread, 0.5f);
    lfo.SetParameterPlain(LFO::kPhaseInit, 0.0f);
    MultibandSplitter& splitter = GetSplitter();
    splitter.SetParameter(MultibandSplitter::kLowMidCrossover, 0.0f);
    splitter.SetParameter(MultibandSplitter::kMidHighCrossover, 0.0f);
    splitter.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterPlain(MultibandSplitter::kHighOnOff, 0.0f);
    splitter.SetParameterPlain(MultibandSplitter::kStereo, 1.0f);

    SetParameterPlain(kAmount, 0.0f);
    SetParameterPlain(kLoMono, 0.0f);
    SetParameterPlain(kLoMonoCutoff, 150.0f);
    SetParameterPlain(kPan, 0.0f);
    SetParameterPlain(kPanMode, 0.0f);
    SetParameterPlain(kInvert, 0.0f);
}

StereoPan::~StereoPan() = default;

void StereoPan::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // A size of zero or less leaves the buffer pointers null, which Process detects through
    // mSpare.
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[11] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    mLFOBuffers[0] = allocated ? buffers[0] : nullptr;
    mLFOBuffers[1] = allocated ? buffers[1] : nullptr;
    mAmount = allocated ? buffers[2] : nullptr;
    mPan = allocated ? buffers[3] : nullptr;
    for (uint32_t i = 0; i < 6; ++i)
        mSplit[i] = allocated ? buffers[4 + i] : nullptr;
    mSpare = allocated ? buffers[10] : nullptr;
    if (mSpare != nullptr)
        FillBlock(mSpare, mMaxBlockSize, 0.0f);

    for (SmootherInterpLPF* smoother : {&mLFOSmoothers[0], &mLFOSmoothers[1], &mAmountSmoother, &mPanSmoother})
        smoother->Prepare(sampleRate, 1, mMaxBlockSize);
    // Process steps this smoother once per block, so its step is declared as a whole block, not as
    // one sample.
    mCutoffSmoother.SetSampleRate(sampleRate);
    mCutoffSmoother.SetSamplesPerStep(mMaxBlockSize);
    mCutoffSmoother.UpdateCoefficients();
}

void StereoPan::ResetImpl(bool)
{
    mLFOSmoothers[0].Set(0.0f, 0.0f);
    mLFOSmoothers[1].Set(0.0f, 0.0f);
    mCutoffSmoother.Jump(modfx::PlainInRange(Own(kLoMonoCutoff)));
}

bool StereoPan::UpdateParameters(const ProcessContext& context)
{
    if (mNeedsUpdate)
    {
        mAmountSmoother.Jump(modfx::ModulatedPlainInRange(Own(kAmount), context, kAmountInput));
        mPanSmoother.Jump(modfx::ModulatedPlainInRange(Own(kPan), context, kPanInput));
    }
    if (OwnDirty(kLoMono))
        mLowMono = modfx::NormalizedInRange(Own(kLoMono)) > 0.5f;
    if (OwnDirty(kLoMonoCutoff))
        mCutoffSmoother.SetTarget(modfx::PlainInRange(Own(kLoMonoCutoff)));
    if (OwnDirty(kPanMode))
        mPanMode = static_cast<int>(modfx::PlainInRange(Own(kPanMode)));
    if (OwnDirty(kInvert))
        mInvert = modfx::NormalizedInRange(Own(kInvert)) > 0.5f;
    return true;
}

bool StereoPan::Process(const ProcessContext& context)
{
    // Rounded down to a multiple of four: with room for 512, a block of 130 is handled as 128.
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if (mSpare == nullptr || n == 0)
        return true;

    // 1. Amount.
    mAmountSmoother.SetTarget(modfx::ModulatedPlainInRange(Own(kAmount), context, kAmountInput));
    mAmountSmoother.ProcessBlock(mAmount, n);

    // 2. The LFO, once per block.
    {
        float* lfoInputs[2] = {modfx::InputPointer(context, kLFOInput), nullptr};
        ProcessContext lfoContext = context;
        lfoContext.mInputs = lfoInputs;
        lfoContext.mInputCount = 2;
        lfoContext.mOutputs = mLFOBuffers;
        lfoContext.mOutputCount = 2;
        lfoContext.mBlockSize = n;
        lfoContext.mSideChainInputs = nullptr;
        lfoContext.mSideChainInputCount = 0;
        // Sample 0 is the one value read back from the LFO, so if the run writes nothing, the
        // movement settles to zero instead of following the previous block's ramp.
        mLFOBuffers[0][0] = 0.0f;
        mLFOBuffers[1][0] = 0.0f;
        RunModule(GetLFO(), lfoContext);
    }

    // 3. Follow the LFO at block rate.
    for (uint32_t c = 0; c < 2; ++c)
    {
        // The target has to be read before ProcessBlock overwrites the same buffer with the
        // smoothed ramp.
        mLFOSmoothers[c].SetTarget(modfx::ClampBipolar(mLFOBuffers[c][0]));
        mLFOSmoothers[c].ProcessBlock(mLFOBuffers[c], n);
    }

    // 4. Low-mono split.
    const float cutoff = mCutoffSmoother.Next();
    const float* inputs[2] = {modfx::InputBuffer(context, 0), modfx::InputBuffer(context, 1)};
    const float* panned[2] = {inputs[0] != nullptr ? inputs[0] : mSpare, inputs[1] != nullptr ? inputs[1] : mSpare};
    if (mLowMono)
    {
        MultibandSplitter& splitter = GetSplitter();
        // The cutoff smoother advances above even with low-mono off, so switching the mode on does
        // not start from an outdated cutoff.
        splitter.SetParameterPlain(MultibandSplitter::kLowMidCrossover, cutoff);
        float* splitInputs[2] = {const_cast<float*>(panned[0]), const_cast<float*>(panned[1])};
        ProcessContext splitContext = context;
        splitContext.mInputs = splitInputs;
        splitContext.mInputCount = 2;
        splitContext.mOutputs = mSplit;
        splitContext.mOutputCount = 6;
        splitContext.mBlockSize = n;
        if (RunModule(splitter, splitContext))
        {
            panned[0] = mSplit[2];
            panned[1] = mSplit[3];
        }
        else
        {
            // Without a split, panned still points at the full input, so the low band must be
            // silent or the last step would add stale samples.
            FillBlock(mSplit[0], n, 0.0f);
            FillBlock(mSplit[1], n, 0.0f);
        }
    }

    // 6. Pan.
    mPanSmoother.SetTarget(modfx::ModulatedPlainInRange(Own(kPan), context, kPanInput));
    // Tested before ProcessBlock, since a ramp that reaches zero during this block still leaves
    // nonzero values in mPan. With pan resting at 0 the room below would be 1, so the loop can be
    // skipped.
    const bool panSettled = mPanSmoother.IsSettled() && mPanSmoother.GetCurrent() == 0.0 &&
                            context.ActiveInput(kPanInput) == nullptr;
    mPanSmoother.ProcessBlock(mPan, n);

    // 7. Keep pan and movement together within -1 to 1.
    if (!panSettled)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float p = mPan[i];
            // The distance from the pan to the nearer end. With p = 0.5 and an amount of 1, room
            // is 0.5 and the amount becomes 0.5: the left gain then swings between 0 and 1, the
            // right between 1 and 2.
            const float room = (1.0f - p) < (1.0f + p) ? (1.0f - p) : (1.0f + p);
            mAmount[i] *= room;
        }
    }

    // 5, 8. Gains and output.
    const float s = mInvert ? -1.0f : 1.0f;
    float* outputs[2] = {modfx::OutputBuffer(context, 0), modfx::OutputBuffer(context, 1)};
    const float* lfoL = mLFOBuffers[0];
    const float* lfoR = mLFOBuffers[1];
    for (uint32_t i = 0; i < n; ++i)
    {
        const float a = mAmount[i];
        const float p = mPan[i];
        float gainL = 1.0f - p + s * a * lfoL[i];
        float gainR = 1.0f + p + s * a * lfoR[i];
        if (mPanMode == 1)
        {
            const float magnitude = p < 0.0f ? -p : p;
            // Brings the louder side's peak to 1. With p = 0 and a = 1 the angle is pi/2 and norm
            // is 1; with a = 0 it is pi/4, and norm, about 1.414, cancels the 0.707 of both gains.
            // The room step holds a + magnitude to 1, which keeps the angle within pi/2.
            const float norm = 1.0f / modfx::PolySin((1.0f + a + magnitude) * modfx::kQuarterPi);
            gainL = modfx::PolySin(gainL * modfx::kQuarterPi) * norm;
            gainR = modfx::PolySin(gainR * modfx::kQuarterPi) * norm;
        }
        if (outputs[0] != nullptr)
            outputs[0][i] = panned[0][i] * gainL;
        if (outputs[1] != nullptr)
            outputs[1][i] = panned[1][i] * gainR;
    }

    // 9. The low band, centred.
    if (mLowMono)
    {
        for (float* out : outputs)
        {
            if (out == nullptr)
                continue;
            // Half the sum keeps the level of a low band that is equal in both channels. It is
            // added, so the gain loop must have written the outputs first.
            for (uint32_t i = 0; i < n; ++i)
                out[i] += (mSplit[0][i] + mSplit[1][i]) * 0.5f;
        }
    }
    return true;
}
} // namespace dsp
