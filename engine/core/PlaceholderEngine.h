#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/core/ProcessorEngine.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Processor
{
// Stands in for the synth engine until the module tree is built: no parameters, no inputs, two
// silent outputs, empty output queues.
class PlaceholderEngine : public dsp::ModuleContainer<>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount;

    PlaceholderEngine();

    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    std::span<const std::byte> GetParameterData(uint32_t index);
    bool SetParameterData(uint32_t index, const void* data, uint32_t size);
    void GetToolTipText(uint32_t index, char* buffer, uint32_t capacity);
    uint32_t GetEngineLatency() const { return 0; }

    ParameterChangeQueue& GetParameterChangeQueue() { return mParameterChanges; }
    DataChangeQueue& GetDataChangeQueue() { return mDataChanges; }

private:
    ParameterChangeQueue mParameterChanges;
    DataChangeQueue mDataChanges;
};

static_assert(ProcessorEngine<PlaceholderEngine>);
} // namespace Processor
