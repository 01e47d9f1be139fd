/*
 * Builds bounded text through one Append, which the separator, number and name helpers all use, so
 * truncation and termination are handled in a single place.
 */
#include "engine/core/BoundedString.h"

#include <cstring>

namespace dsp
{
BoundedString::BoundedString(char* buffer, uint32_t capacity) noexcept
    : mCapacity(buffer ? capacity : 0), mBuffer(buffer)
{
    if (mCapacity > 0)
        mBuffer[0] = '\0';
}

void BoundedString::Append(const char* text, std::size_t count) noexcept
{
    // Counted before the early return, so a string without a buffer still measures its text.
    mNeededLength += static_cast<uint32_t>(count);
    if (mCapacity == 0 || text == nullptr)
        return;
    // Cannot underflow, as mLength stays below a nonzero capacity: capacity 8 and length 5 leave
    // room for 2.
    const std::size_t room = mCapacity - mLength - 1;
    const std::size_t copied = count < room ? count : room;
    if (copied > 0)
        std::memcpy(mBuffer + mLength, text, copied);
    mLength += static_cast<uint32_t>(copied);
    mBuffer[mLength] = '\0';
}

void BoundedString::AppendSeparator() noexcept
{
    Append("_", 1);
}

void BoundedString::AppendNumber(uint64_t value) noexcept
{
    char digits[24];
    std::size_t count = 0;
    // Fills from the end backwards; running at least once turns 0 into "0".
    do
    {
        digits[sizeof(digits) - 1 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    Append(digits + sizeof(digits) - count, count);
}

void AppendQualifiedName(std::string_view prefix, std::string_view name, BoundedString& out) noexcept
{
    if (!prefix.empty())
    {
        out.Append(prefix);
        out.AppendSeparator();
    }
    out.Append(name);
}
} // namespace dsp
