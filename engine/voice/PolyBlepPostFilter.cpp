/*
 * Convolves the input with nine symmetric taps, keeping the last eight inputs in a ring, or copies
 * it while switched off. Process checks the buffers and hands over to ProcessBlock, which can also
 * be called directly. The ring and its position persist between blocks, so the block size does not
 * affect the result.
 */
#include "engine/voice/PolyBlepPostFilter.h"

namespace dsp
{
PolyBlepPostFilter::PolyBlepPostFilter(std::string name) : UnitModule(std::move(name), 1, 1, kParameterCount)
{
    AddParameter(ModuleParameter("On"));
}

void PolyBlepPostFilter::InitImpl(float, int32_t) {}

void PolyBlepPostFilter::ResetImpl(bool)
{
    for (float& x : mHistory)
        x = 0.0f;
    mWritePosition = 0;
}

bool PolyBlepPostFilter::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kOn))
    {
        const bool on = mParameters[kOn].GetPlain() >= 0.5f;
        // The ring is not fed while off, so without this reset old samples would sound at
        // switch-on.
        if (on && !mOn)
            ResetImpl(false);
        mOn = on;
    }
    return true;
}

bool PolyBlepPostFilter::Process(const ProcessContext& context)
{
    if (context.mInputCount < 1 || context.mOutputCount < 1 || context.mInputs == nullptr ||
        context.mOutputs == nullptr || context.mInputs[0] == nullptr || context.mOutputs[0] == nullptr)
        return false;
    ProcessBlock(context.mInputs[0], context.mOutputs[0], context.mBlockSize);
    return true;
}

void PolyBlepPostFilter::ProcessBlock(const float* in, float* out, uint32_t count) noexcept
{
    if (!mOn)
    {
        if (in != out)
            for (uint32_t i = 0; i < count; ++i)
                out[i] = in[i];
        return;
    }
    // mHistory[(mWritePosition - k) & 7] is x[n - k] for k = 1 .. 8.
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x0 = in[i];
        // Unsigned wraparound makes the mask work: position 0 with k = 1 gives slot 7. For k = 8
        // it is the slot about to be overwritten, so the sum must come before the store.
        const auto past = [&](uint32_t k) { return mHistory[(mWritePosition - k) & 7u]; };
        const float y = 0.014249048f * (x0 + past(8)) - 0.059806786f * (past(1) + past(7)) +
                        0.25977209f * (past(2) + past(6)) - 0.82539731f * (past(3) + past(5)) + 2.2223659f * past(4);
        mHistory[mWritePosition & 7u] = x0;
        mWritePosition = (mWritePosition + 1) & 7u;
        out[i] = y;
    }
}
} // namespace dsp
