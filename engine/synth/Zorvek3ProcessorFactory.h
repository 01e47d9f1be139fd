#pragma once

#include "engine/core/DsplibProcessor.h"
#include "engine/synth/Zorvek3.h"
#include "generated/ProductInfo.h"
#include "processorsdk/IProcessorFactory.h"

namespace Processor
{
using Zorvek3Processor = DsplibProcessor<Zorvek3, 1>;

// The library's factory: interface version 9, the product texts, and processors over the synth engine
// in storage aligned as their type demands. Nothing thrown while creating a processor leaves CreateProcessor.
class Zorvek3ProcessorFactory final : public IProcessorFactory
{
public:
    static constexpr const char* kVersion = ProductInfo::kVersion;
    static constexpr const char* kVendor = ProductInfo::kVendor;
    static constexpr const char* kProductName = ProductInfo::kProductName;

    Zorvek3ProcessorFactory();
    ~Zorvek3ProcessorFactory() override;

    IProcessor_V9* CreateProcessor() noexcept override;
};
} // namespace Processor
