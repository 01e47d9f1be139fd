#pragma once

// What the build context knows of the sample memories it owns ("multi_sample_memory",
// "swappable_sample_memory", made in Samples/): their name and "memory-index", and their signals. The context
// destroys them through this face.

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class ISampleMemory : public Signals
{
public:
    ~ISampleMemory() override = default;

    virtual const std::string& GetName() const = 0;
    virtual std::int32_t GetMemoryIndex() const = 0;
};
} // namespace JuceVelmoraLib::DeclarativeUI
