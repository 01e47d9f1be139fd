/*
 * Copies the product texts into the inherited buffers once, at construction, then builds
 * processors on request, restarting the fixed seeds each time.
 */
#include "engine/synth/Zorvek3Factory.h"

#include "engine/core/XorShiftRandom.h"

#include <cstdio>

namespace Processor
{
Zorvek3Factory::Zorvek3Factory()
{
    std::snprintf(mVersion, sizeof(mVersion), "%s", kVersion);
    std::snprintf(mVendor, sizeof(mVendor), "%s", kVendor);
    std::snprintf(mProductName, sizeof(mProductName), "%s", kProductName);
}

Zorvek3Factory::~Zorvek3Factory() = default;

IProcessor_V9* Zorvek3Factory::CreateProcessor() noexcept
{
    // Comes first, so construction starts from restarted seeds.
    dsp::RestartFixedSeeds();
    return CreateProcessorOrNull<Zorvek3SynthProcessor>();
}
} // namespace Processor
