#pragma once

// The steady clock of the animated slider features, in nanoseconds; tests replace it.

#include <cstdint>
#include <functional>

namespace JuceVelmoraLib
{
std::function<std::int64_t()>& SliderClock();
inline std::int64_t SliderClockNow()
{
    return SliderClock()();
}
} // namespace JuceVelmoraLib
