#pragma once

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
// A text kept in a fixed 256-byte buffer: the characters, a terminating zero and zeroes after it, with
// the length of the text (0 to 255) kept beside it.
struct FixedString
{
    static constexpr std::size_t kCapacity = 256;

    char mText[kCapacity] = {};
    uint64_t mLength = 0;

    // Zeroes the buffer and stores at most the first 255 bytes of text (up to an embedded zero).
    void Assign(const std::string& text);

    std::string ToString() const { return std::string(mText, static_cast<std::size_t>(mLength)); }
    const char* c_str() const { return mText; }
};
} // namespace JuceVelmoraLib
