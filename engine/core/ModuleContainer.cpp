/*
 * Reports a parameter name request that lies past the own parameters of a container.
 */
#include "engine/core/ModuleContainer.h"

#include "basictools/CLog.h"

namespace dsp::detail
{
void LogParameterNameOutOfBounds(uint32_t index, uint32_t childParameterCount, uint32_t ownParameterCount)
{
    // With 10 child parameters, index 12 reports 3 additional parameters.
    CLOG("audio_engine", LogLevel::Error, "ModuleContainer::GetParameterName: paramId ", index, " out of bounds. ",
         "Accessing ", index - childParameterCount + 1, " additional parameters but only ", ownParameterCount,
         " ModuleParam are initialized");
}
} // namespace dsp::detail
