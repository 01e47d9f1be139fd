#pragma once
// The per-host-block front end and the per-engine-block call through which a plug-in handler drives a
// processor of interface version 2 or later.
#include "processorsdk/IProcessor.h"
#include "wrapperlib/src/VelmoraProcessor/Rebufferizer.h"

#include <cstdint>

namespace WrapperLib
{
// The processor's process entry point, by interface version group.
enum class EngineEntryPoint
{
    ProcessV2, // version 2
    ProcessV3, // version 3
    ProcessV4, // versions 4 and 5
    ProcessV6, // versions 6 and 7
    Process,   // versions 8 and 9
};

// The entry point of an interface version; empty for versions that are not rebuffered (0, 1) or unknown.
bool EngineEntryPointForVersion(uint32_t version, EngineEntryPoint& outEntry);

// One engine block: sends the block's parameter values and MIDI events, calls the entry point with
// denormals flushed, and collects the output parameter changes. Engine ids in the records are the
// handler's; the processor sees id minus the offset.
class EngineBlockCall final : public Rebufferizer::IEngine
{
public:
    EngineBlockCall(Processor::IProcessor_V9& processor, EngineEntryPoint entry, int32_t parameterIdOffset);

    bool RunBlock(Processor::ProcessData& engineRecord) override;
    float ReadEngineValue(int32_t engineId) override;

private:
    bool CallEntryPoint(Processor::ProcessData& engineRecord);

    Processor::IProcessor_V9& mProcessor;
    EngineEntryPoint mEntry;
    int32_t mOffset;
};

// One host block: passes the data parameters, runs the rebufferizer with the block call of the entry
// point and collects the data and MIDI outputs into the host record. False without a processor, when
// the host block breaks the fixed block size, or when the rebufferizer refuses the block.
bool ProcessEngineBlocks(EngineEntryPoint entry, Rebufferizer& rebufferizer, Processor::ProcessData& host,
                         Processor::IProcessor_V9* processor);
} // namespace WrapperLib
