#pragma once

#include "engine/core/DsplibProcessor.h"
#include "engine/synth/Zorvek3.h"
#include "processorsdk/IProcessorFactory.h"

namespace Processor
{
using Zorvek3SynthProcessor = DsplibProcessor<Zorvek3, 1>;

// The factory of the library's processors over the synth engine: interface version 9 and the
// product texts. Nothing thrown while creating a processor leaves CreateProcessor.
class Zorvek3Factory final : public IProcessorFactory
{
public:
    static constexpr const char* kVersion = "1.1.5.6367";
    static constexpr const char* kVendor = "Velmora";
    static constexpr const char* kProductName = "Zorvek";

    Zorvek3Factory();
    ~Zorvek3Factory() override;

    IProcessor_V9* CreateProcessor() noexcept override;
};
} // namespace Processor
