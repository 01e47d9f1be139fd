/*
 * Fills the inherited text buffers at construction and creates processors over the synth engine,
 * restarting the fixed seeds ahead of each one.
 */
#include "engine/synth/Zorvek3ProcessorFactory.h"

#include "engine/core/XorShiftRandom.h"

#include <cstdio>

namespace Processor
{
Zorvek3ProcessorFactory::Zorvek3ProcessorFactory()
{
    // snprintf cuts a text longer than its buffer and still terminates it.
    std::snprintf(mVersion, sizeof(mVersion), "%s", kVersion);
    std::snprintf(mVendor, sizeof(mVendor), "%s", kVendor);
    std::snprintf(mProductName, sizeof(mProductName), "%s", kProductName);
}

Zorvek3ProcessorFactory::~Zorvek3ProcessorFactory() = default;

IProcessor_V9* Zorvek3ProcessorFactory::CreateProcessor() noexcept
{
    dsp::RestartFixedSeeds();
    return CreateProcessorOrNull<Zorvek3Processor>();
}
} // namespace Processor
