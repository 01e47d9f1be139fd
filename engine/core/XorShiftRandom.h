#pragma once

#include <chrono>
#include <cstdint>

namespace dsp
{
// One step of the 32-bit xorshift generator (13, 17, 5); returns the new state.
inline uint32_t XorShift32(uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// A draw scaled to [0, 1]: the state as a float times 2^-32.
inline float RandomUnit(uint32_t& state) noexcept
{
    return static_cast<float>(XorShift32(state)) * 0x1p-32f;
}

// A draw scaled to [-1, 1].
inline float RandomBipolar(uint32_t& state) noexcept
{
    return static_cast<float>(XorShift32(state)) * 0x1p-32f * 2.0f - 1.0f;
}

// Repeatable renders: when the environment sets ZORVEK_RANDOM_SEED (a decimal number), the random sources
// of a processor are seeded from a fixed sequence that starts again with each processor created on the
// thread (so two processors built the same way draw the same seeds); false when it is not set.
bool NextFixedSeed(uint32_t& seed) noexcept;
// Starts the fixed sequence again for the next processor built on this thread.
void RestartFixedSeeds() noexcept;
// Whether ZORVEK_RANDOM_SEED is in effect.
bool FixedSeedsActive() noexcept;

// The default seed of the random sources: the low 32 bits of the current time in microseconds (or the next
// fixed seed).
inline uint32_t ClockSeed() noexcept
{
    uint32_t fixed = 0;
    if (NextFixedSeed(fixed))
        return fixed;
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks / 10));
}
} // namespace dsp
