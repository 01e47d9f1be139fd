#pragma once

#include <cstdint>

namespace Processor
{
// Told when the step sequencer rewrites its own parameters, so that the plug-in's view follows.
// Implemented by the engine; called on the engine's processing thread.
class SequencerListener
{
public:
    virtual ~SequencerListener() = default;

    // Step `step` (0..63) of the step family starting at `base` (pattern core numbering) changed.
    virtual void StepChanged(uint32_t step, uint32_t base) = 0;
    // The sequencer module's parameter `index` changed.
    virtual void ParameterChanged(uint32_t index) = 0;
};
} // namespace Processor
