/*
 * Copies audio straight through, one channel per CopyChannel call, which holds the handling of
 * missing buffers so that both Process methods only choose channels and report success.
 */
#include "engine/distortion/BypassModules.h"

#include "engine/core/ChannelBuffers.h"

#include <cstring>

namespace Processor
{
namespace
{
// Output `channel` = input `channel` over the block; an absent input gives silence, an absent output
// is not written.
void CopyChannel(const dsp::ProcessContext& context, uint32_t channel)
{
    const uint32_t n = context.mBlockSize;
    if (n == 0 || context.mOutputs == nullptr || channel >= context.mOutputCount)
        return;
    float* out = context.mOutputs[channel];
    if (out == nullptr)
        return;
    const float* in = channel < context.mInputCount && context.mInputs != nullptr ? context.mInputs[channel] : nullptr;
    // Silence is written so that the output doesn't keep what the buffer held before.
    if (in == nullptr)
        dsp::FillBlock(out, n, 0.0f);
    else if (in != out)
        std::memmove(out, in, n * sizeof(float));
}
} // namespace

BypassModule::BypassModule() : dsp::UnitModule("", 1, 1, 0u) {}

BypassModule::~BypassModule() = default;

bool BypassModule::Process(const dsp::ProcessContext& context)
{
    CopyChannel(context, 0);
    return true;
}

BypassedModule::BypassedModule() : dsp::UnitModule("", 3, 2, {"BypassUselessParam"}) {}

BypassedModule::~BypassedModule() = default;

bool BypassedModule::Process(const dsp::ProcessContext& context)
{
    CopyChannel(context, 0);
    // Input 2 is declared in the constructor but not copied.
    CopyChannel(context, 1);
    return true;
}
} // namespace Processor
