#pragma once
// A round of every effect type that a host sets in an effect slot with each program change: the lines the hosted
// program tests take every slot through.
#include <array>
#include <cstddef>
#include <string>

namespace vst3hosttest
{
// The effect types by their place in the type list (0: none); those that build line memory are the reverb (1),
// delay (2), tape echo (3), octaver delay (4), chorus (5) and flanger (7).
constexpr int kEffectTypeCount = 18;

// Each type is arrived at from a type that builds line memory and left to one, and each of those also from and to
// another; read from any place round and back to it, the round holds every step.
constexpr std::array<int, 30> kEffectTypeRound = {1,  0, 2,  6, 3,  8, 4,  9, 5,  10, 7, 11, 1, 12, 2,
                                                  13, 3, 14, 4, 15, 5, 16, 7, 17, 1,  2, 3,  4, 5,  7};

// Where each of the four slots starts in the round, so that slots moved together hold other types at each change.
constexpr std::array<size_t, 4> kEffectSlotRoundStarts = {0, 8, 15, 23};

// The slot's type at the step of its round.
constexpr int EffectTypeAt(size_t slot, size_t step)
{
    return kEffectTypeRound[(kEffectSlotRoundStarts[slot] + step) % kEffectTypeRound.size()];
}

// The host's titles of the slot's type and mix parameters (slot from 0), and the normalised value of a type.
inline std::string EffectTypeTitle(size_t slot)
{
    return "FX" + std::to_string(slot + 1) + " Effect Type";
}
inline std::string EffectMixTitle(size_t slot)
{
    return "FX" + std::to_string(slot + 1) + " Mix";
}
constexpr double EffectTypeValue(int type)
{
    return type / static_cast<double>(kEffectTypeCount - 1);
}
} // namespace vst3hosttest
