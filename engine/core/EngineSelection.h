#pragma once

// The engine the library's processors wrap: the root module of the engine's module tree.
// Replace the placeholder here when the synth engine is in place.
#include "engine/core/PlaceholderEngine.h"

namespace Processor
{
using ActiveEngine = PlaceholderEngine;
} // namespace Processor
