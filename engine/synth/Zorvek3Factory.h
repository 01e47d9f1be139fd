#pragma once

#include "engine/core/DsplibProcessor.h"
#include "engine/synth/Zorvek3.h"
#include "generated/ProductInfo.h"
#include "processorsdk/IProcessorFactory.h"

namespace Processor
{
using Zorvek3SynthProcessor = DsplibProcessor<Zorvek3, 1>;

// The factory of the library's processors over the synth engine: interface version 9 and the
// product texts. Nothing thrown while creating a processor leaves CreateProcessor.
class Zorvek3Factory final : public IProcessorFactory
{
public:
    static constexpr const char* kVersion = ProductInfo::kVersion;
    static constexpr const char* kVendor = ProductInfo::kVendor;
    static constexpr const char* kProductName = ProductInfo::kProductName;

    Zorvek3Factory();
    ~Zorvek3Factory() override;

    IProcessor_V9* CreateProcessor() noexcept override;
};
} // namespace Processor
