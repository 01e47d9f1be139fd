/*
 * Drives the voice by a smoothed gain, folds it through Clip and scales it by a smoothed
 * compensation that falls as the gain rises. UpdateParameters fills both curves into block-sized
 * buffers and Process reads them back, so InitImpl has to allocate them first and the update has
 * to run before the block it serves. The on switch and the output gain take effect without
 * smoothing.
 */
#include "engine/voice/OutputMixer.h"

#include "engine/voice/ParameterRange.h"

#include "engine/core/FastMath.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Processor
{
OutputMixer::OutputMixer(std::string name) : dsp::UnitModule(std::move(name), 1, 1, kParameterCount)
{
    AddParameter(dsp::ModuleParameter("MixerOnOff", 2, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("MixerInputGain", MappingTools::kMappingLinear, 0.0f, 24.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("ConfMixerOutputGain", MappingTools::kMappingLinear, -50.0f, 50.0f, 1.0f));
    SetParameterPlain(kConfMixerOutputGain, 0.0f);
}

OutputMixer::~OutputMixer() = default;

void OutputMixer::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    // A maximum of 30 gives ramps of 32 samples; a zero or negative maximum falls back to 4.
    mBlockSize = dsp::RoundUpToMultipleOf4(blockSize);
    dsp::AllocateChannelBuffers(blockSize, mStorage, mBuffers);

    mInputGain.SetSampleRate(sampleRate);
    mInputGain.SetTime(0.01);
    mInputGain.SetSamplesPerStep(1);
    mInputGain.SetRampLength(mBlockSize);
    mInputGain.UpdateCoefficients();
    mCompensation.SetSampleRate(sampleRate);
    mCompensation.SetRampLength(mBlockSize);
    mBuffersSettled = false;
}

void OutputMixer::ResetImpl(bool)
{
    const float g = PlainInRange(*this, kMixerInputGain);
    mInputGain.Jump(std::pow(10.0f, g / 20.0f));
    // In effect a gain of -g - 6 dB.
    const float q = (((6.6613384e-17f * g - 1.5980273e-15f) * g + 1.4970664e-16f) * g - 0.05f) * g - 0.3f;
    // For g = 12 the tiny higher-order terms vanish and q is -0.9, a factor of about 0.126 or -18
    // dB.
    mCompensation.Jump(std::pow(10.0f, q));
    mBuffersSettled = false;
}

bool OutputMixer::UpdateParameters(const dsp::ProcessContext&)
{
    if (IsDirty(kMixerOnOff))
        mOn = GetParameterPlain(kMixerOnOff) > 0.5f;
    if (IsDirty(kMixerInputGain))
    {
        const float target = dsp::FastDbToGain(PlainInRange(*this, kMixerInputGain));
        if (target != static_cast<float>(mInputGain.GetRampValue()))
            mInputGain.SetTarget(target);
    }
    if (IsDirty(kConfMixerOutputGain))
        mOutputGain = std::pow(10.0f, PlainInRange(*this, kConfMixerOutputGain) / 20.0f);

    // Both smoothers resting where the buffers were last filled: this block would fill the same values.
    const bool fast = dsp::cpu::UseFastArithmetic();
    // Targets are compared by bits, so only an exact match skips the fill. Init and reset clear
    // mBuffersSettled because equal targets alone would not show that the buffers are stale.
    if (fast && mBuffersSettled && mInputGain.IsSettled() && mCompensation.IsSettled() &&
        std::bit_cast<uint64_t>(mInputGain.GetTarget()) == mSettledGain &&
        std::bit_cast<uint32_t>(mCompensation.GetTarget()) == mSettledCompensation)
        return true;

    float* gain = mBuffers[kGain];
    // Read before ProcessBlock: a ramp that comes to rest during this block still leaves moving
    // values in the buffer, which must not be reused.
    const bool gainFilled = mInputGain.IsSettled();
    mInputGain.ProcessBlock(gain, mBlockSize);
    // Compensation follows the smoothed gain at the block's end, not its target. A gain of 2 is
    // 6.02 dB, so p is about -12.02 dB and the compensation about 0.25.
    const float gdb = 6.0206003f * dsp::FastLog2(gain[mBlockSize - 1]);
    const float p = (((1.3322676e-15f * gdb - 3.1960545e-14f) * gdb + 2.9941327e-15f) * gdb - 1.0f) * gdb - 6.0f;
    const float compensation = dsp::FastDbToGain(p);
    if (compensation != mCompensation.GetTarget())
        mCompensation.SetTarget(compensation);
    const bool compensationFilled = mCompensation.IsSettled();
    mCompensation.ProcessBlock(mBuffers[kCompensation], mBlockSize);
    mBuffersSettled = gainFilled && compensationFilled;
    mSettledGain = std::bit_cast<uint64_t>(mInputGain.GetTarget());
    mSettledCompensation = std::bit_cast<uint32_t>(mCompensation.GetTarget());
    return true;
}

bool OutputMixer::Process(const dsp::ProcessContext& context)
{
    if (context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    const float* in = context.mInputs != nullptr && context.mInputCount > 0 ? context.mInputs[0] : nullptr;
    const uint32_t blockSize = std::min(context.mBlockSize, mBlockSize);
    if (in == nullptr)
    {
        for (uint32_t i = 0; i < context.mBlockSize; ++i)
            out[i] = 0.0f;
        return true;
    }
    if (!mOn)
    {
        // Bypass reads neither buffer, so it copies the full block length; in-place buffers
        // already hold the result.
        if (out != in)
            std::copy(in, in + context.mBlockSize, out);
        return true;
    }
    const float* gain = mBuffers[kGain];
    const float* compensation = mBuffers[kCompensation];
    const float go = mOutputGain;
    for (uint32_t i = 0; i < blockSize; ++i)
    {
        // The negative factor sends positive peaks into Clip's folding side: at gain 1 an input of
        // 1.5 becomes -3, folded to about -2.77. The compensation's -6 dB offsets the factor of 2.
        const float x = Clip(-2.0f * gain[i] * in[i]);
        out[i] = compensation[i] * go * x;
    }
    // The curves cover only mBlockSize samples, so any excess is silenced.
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}
} // namespace Processor
