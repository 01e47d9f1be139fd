#pragma once

// The engine of engine_core's own processor factory (Zorvek3ProcessorFactory), which the core's tests
// drive. The shared library's entry point (core/entry/ProcessorEntry.cpp) selects the synth engine of
// engine/synth instead, so that engine_core never depends on the modules above it.
#include "engine/core/PlaceholderEngine.h"

namespace Processor
{
using ActiveEngine = PlaceholderEngine;
} // namespace Processor
