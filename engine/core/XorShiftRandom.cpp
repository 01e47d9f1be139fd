/*
 * Derives repeatable seeds from an environment variable, parsed once per process, and a counter
 * kept per thread. Each draw advances the counter, so resetting it replays the same seeds on that
 * thread only.
 */
#include "engine/core/XorShiftRandom.h"

#include <cstdlib>
#include <optional>

namespace dsp
{
namespace
{
thread_local uint32_t tFixedSeedsDrawn = 0;

std::optional<uint32_t> ReadFixedSeedBase()
{
    const char* text = std::getenv("ZORVEK_RANDOM_SEED");
    if (text == nullptr || *text == 0)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Text without digits, or with anything after them, counts as unset: "12x" gives no base.
    if (end == text || *end != 0)
        return std::nullopt;
    // Where long has 64 bits, 4294967297 keeps its low 32 bits and becomes 1.
    return static_cast<uint32_t>(value);
}

const std::optional<uint32_t>& FixedSeedBase()
{
    static const std::optional<uint32_t> base = ReadFixedSeedBase();
    return base;
}
} // namespace

bool FixedSeedsActive() noexcept
{
    return FixedSeedBase().has_value();
}

bool NextFixedSeed(uint32_t& seed) noexcept
{
    const std::optional<uint32_t>& base = FixedSeedBase();
    if (!base)
        return false;
    // Distinct odd multiples of the golden ratio keep the sources apart; never 0 (xorshift's fixed point).
    seed = *base + 0x9E3779B9u * ++tFixedSeedsDrawn;
    if (seed == 0)
        seed = 1;
    return true;
}

void RestartFixedSeeds() noexcept
{
    tFixedSeedsDrawn = 0;
}
} // namespace dsp
