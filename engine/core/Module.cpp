/*
 * Provides the base lifecycle of a module and the block protocol around it. Init and Reset request
 * an update, which RunModule clears once Process has returned, whatever its result.
 */
#include "engine/core/Module.h"

#include <utility>

namespace dsp
{
Module::Module(std::string name, int32_t inputCount, int32_t outputCount)
    : mName(std::move(name)), mInputCount(inputCount), mOutputCount(outputCount)
{
}

Module::~Module() = default;

void Module::Init(float sampleRate, int32_t maximumBlockSize)
{
    InitImpl(sampleRate, maximumBlockSize);
    ResetImpl(true);
    mNeedsUpdate = true;
}

void Module::Terminate() {}

void Module::Reset(bool resetParameters)
{
    ResetImpl(resetParameters);
    mNeedsUpdate = true;
}

void Module::SetAllParametersDirty(bool) {}

bool RunModule(Module& module, const ProcessContext& context)
{
    // The channel check comes second, so a module it refuses has already applied its parameters;
    // they stay dirty and are applied again in the next block.
    if (!module.UpdateParameters(context) || !module.CanRun(context))
        return false;
    const bool result = module.Process(context);
    module.SetNeedsUpdate(false);
    module.SetAllParametersDirty(false);
    return result;
}

void AppendChildParameterName(std::string_view prefix, const Module& child, uint32_t childIndex, BoundedString& out)
{
    if (!prefix.empty())
    {
        out.Append(prefix);
        out.AppendSeparator();
    }
    child.GetParameterName(childIndex, out);
}
} // namespace dsp
