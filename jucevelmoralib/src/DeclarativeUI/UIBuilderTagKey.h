#pragma once

// The key of an element tag for the builder's factories: the djb2 hash of the tag exactly as written (no case
// folding), bytes taken as signed, wrapping modulo 2^64. Factories switch on it, so two tags with one key fail
// to compile.

#include <cstdint>
#include <string_view>

namespace JuceVelmoraLib::DeclarativeUI
{
constexpr std::uint64_t TagKey(std::string_view tag) noexcept
{
    std::uint64_t h = 5381;
    for (const char c : tag)
        h = h * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return h;
}
} // namespace JuceVelmoraLib::DeclarativeUI
