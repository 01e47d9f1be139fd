#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dsp
{
// A text built into a caller's fixed buffer. Appending truncates silently but keeps counting:
// NeededLength() is the length the text would have without truncation, so a caller detects
// truncation by comparing NeededLength() + 1 with Capacity(). The text is always zero-terminated.
class BoundedString
{
public:
    // capacity counts the terminating zero.
    BoundedString(char* buffer, uint32_t capacity) noexcept;

    void Append(const char* text, std::size_t count) noexcept;
    void Append(std::string_view text) noexcept { Append(text.data(), text.size()); }
    // Appends "_" when there is room; the needed length always grows by 1.
    void AppendSeparator() noexcept;
    // Appends an unsigned number in decimal.
    void AppendNumber(uint64_t value) noexcept;

    uint32_t Capacity() const noexcept { return mCapacity; }
    const char* Data() const noexcept { return mBuffer; }
    uint32_t Length() const noexcept { return mLength; }
    uint32_t NeededLength() const noexcept { return mNeededLength; }
    std::string_view View() const noexcept { return {mBuffer, mLength}; }

private:
    uint32_t mCapacity;
    char* mBuffer;
    uint32_t mLength = 0;
    uint32_t mNeededLength = 0;
};

namespace detail
{
template <uint32_t N>
struct BoundedStorage
{
    char mStorage[N];
};
} // namespace detail

// A BoundedString with its own storage of N bytes.
template <uint32_t N>
class BoundedStringBuffer : private detail::BoundedStorage<N>, public BoundedString
{
public:
    BoundedStringBuffer() noexcept : BoundedString(this->mStorage, N) {}
    BoundedStringBuffer(const BoundedStringBuffer&) = delete;
    BoundedStringBuffer& operator=(const BoundedStringBuffer&) = delete;
};

// Appends prefix, "_" when the prefix is not empty, then name.
void AppendQualifiedName(std::string_view prefix, std::string_view name, BoundedString& out) noexcept;
} // namespace dsp
