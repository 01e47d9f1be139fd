/*
 * Reads the shared switches into flags and decides per block whether the derived oscillator
 * renders or the output is silent. UpdateParameters refreshes the flags first, then calls the
 * derived class's hook, and resets last, so a reset starts from the new values. Two helpers at the
 * end size and zero the scratch buffers.
 */
#include "engine/voice/PolyBlepOscillator.h"

#include "engine/core/ProcessContext.h"

#include <utility>

namespace dsp
{
PolyBlepOscillator::PolyBlepOscillator(std::string name, int32_t inputCount, uint32_t parameterCount,
                                       const char* onName, bool aaChangeResets)
    : UnitModule(std::move(name), inputCount, 1, parameterCount), mFMIndex(parameterCount - 1),
      mAAChangeResets(aaChangeResets)
{
    // The order has to match CommonParameterIndex, since the switches are read by index.
    AddParameter(ModuleParameter(onName));
    AddParameter(ModuleParameter("HSSlave"));
    AddParameter(ModuleParameter("HSPhase0"));
    AddParameter(ModuleParameter("AAOn"));
}

bool PolyBlepOscillator::UpdateParameters(const ProcessContext&)
{
    if (!mAnyDirty)
        return true;
    const bool reset = UpdateSwitches();
    UpdateOwnParameters();
    if (reset)
        ResetImpl(false);
    return true;
}

bool PolyBlepOscillator::UpdateSwitches()
{
    bool reset = false;
    const auto update = [&](uint32_t index, bool& flag, bool changeResets) {
        if (!IsDirty(index))
            return;
        const bool on = mParameters[index].GetPlain() >= 0.5f;
        // Compared before flag is overwritten: a dirty switch that still reads the same, say 0.7
        // after 1, causes no reset.
        reset = reset || (changeResets && on != flag);
        flag = on;
    };
    update(kOn, mOn, true);
    update(kHSSlave, mSlave, true);
    update(kAAOn, mAA, mAAChangeResets);
    update(mFMIndex, mFM, false);
    return reset;
}

bool PolyBlepOscillator::Process(const ProcessContext& context)
{
    float* const out = OutputOrNull(context, 0);
    if (out == nullptr)
        return false;
    const float* const phase = InputOrNull(context, 0);
    if (mOn && phase != nullptr)
    {
        Render(context, phase, out);
        return true;
    }
    for (uint32_t i = 0; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}

void PolyBlepScratch::Allocate(int32_t maximumBlockSize)
{
    // A negative size becomes 0 instead of wrapping to a huge unsigned count.
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    AllocateChannelBuffers(mBlockSize, mStorage, mBuffers);
}

void PolyBlepScratch::Clear()
{
    if (!mStorage.empty())
        FillBlock(mStorage.data(), static_cast<uint32_t>(mStorage.size()), 0.0f);
}
} // namespace dsp
