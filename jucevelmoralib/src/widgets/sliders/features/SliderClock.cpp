/*
 * Holds one replaceable function that answers steady-clock nanoseconds; it is handed out by
 * reference, so an assignment affects every later reading.
 */
#include "jucevelmoralib/src/widgets/sliders/features/SliderClock.h"

#include <chrono>

namespace JuceVelmoraLib
{
std::function<std::int64_t()>& SliderClock()
{
    static std::function<std::int64_t()> clock = [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    return clock;
}
} // namespace JuceVelmoraLib
