/*
 * Stores either a float or a block of bytes in one fixed payload, with mKind telling how to read
 * it. Short data lies in the payload itself; longer data lies in an owned heap buffer whose
 * pointer and capacity take the payload's place. Every setter therefore goes through FreeHeap or
 * reuses the buffer before the payload is overwritten, and a move hands the payload over whole.
 */
#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/CLog.h"

#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>

namespace WrapperLib
{
namespace
{
// Copied in and out of mPayload with memcpy, because the payload is plain bytes; the assertion
// below guarantees that it fits.
struct HeapRecord
{
    uint8_t* buffer;
    uint64_t capacity;
};
static_assert(sizeof(HeapRecord) <= ParamValue::kInlineCapacity);
} // namespace

ParamValue::ParamValue() noexcept
{
    SetFloat(0.0f);
}

ParamValue::ParamValue(float value) noexcept
{
    SetFloat(value);
}

ParamValue::ParamValue(const void* bytes, uint64_t length)
{
    SetFloat(0.0f);
    SetData(bytes, length);
}

ParamValue::ParamValue(const ParamValue& other)
{
    SetFloat(0.0f);
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept
{
    mKind = other.mKind;
    std::memcpy(mPayload, other.mPayload, kInlineCapacity);
    mLength = other.mLength;
    // The source must forget the pointer, or both values would delete the same buffer.
    other.ResetToDefault();
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
    {
        SetFloat(other.GetFloat());
    }
    else
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        other.GetData(bytes, length);
        SetData(bytes, length);
    }
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    // Must come before the payload is overwritten, since that holds the only pointer to the old
    // buffer.
    FreeHeap();
    mKind = other.mKind;
    std::memcpy(mPayload, other.mPayload, kInlineCapacity);
    mLength = other.mLength;
    other.ResetToDefault();
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

uint8_t* ParamValue::HeapBuffer() const
{
    HeapRecord record;
    std::memcpy(&record, mPayload, sizeof(record));
    return record.buffer;
}

uint64_t ParamValue::GetCapacity() const
{
    if (mKind != KindHeapData)
        return 0;
    HeapRecord record;
    std::memcpy(&record, mPayload, sizeof(record));
    return record.capacity;
}

// Leaves mLength as it was, so a caller that goes on using the value must set it together with the
// new payload and kind.
void ParamValue::FreeHeap() noexcept
{
    if (mKind == KindHeapData)
    {
        delete[] HeapBuffer();
        std::memset(mPayload, 0, kInlineCapacity);
        mKind = KindInlineData;
    }
}

// Forgets the payload without freeing it (its owner has changed).
void ParamValue::ResetToDefault() noexcept
{
    mKind = KindFloat;
    std::memset(mPayload, 0, kInlineCapacity);
    const float zero = 0.0f;
    std::memcpy(mPayload, &zero, sizeof(zero));
    mLength = 4;
}

void ParamValue::SetFloat(float value) noexcept
{
    FreeHeap();
    std::memset(mPayload, 0, kInlineCapacity);
    std::memcpy(mPayload, &value, sizeof(value));
    mKind = KindFloat;
    mLength = 4;
}

void ParamValue::SetData(const void* bytes, uint64_t length)
{
    if (length <= kInlineCapacity)
    {
        // The source may be this value's own storage: take it aside first.
        uint8_t staged[kInlineCapacity] = {};
        if (bytes && length > 0)
            std::memcpy(staged, bytes, static_cast<size_t>(length));
        FreeHeap();
        std::memcpy(mPayload, staged, kInlineCapacity);
        mKind = KindInlineData;
        mLength = length;
        return;
    }

    // A buffer is reused only if the data fits and fills at least half of it, so a large block is
    // not kept for small data. With a capacity of 1000, lengths 500 to 1000 reuse it, while 499
    // gets a new buffer because 1000 exceeds 998.
    const uint64_t capacity = GetCapacity();
    if (mKind == KindHeapData && capacity >= length && capacity <= 2 * length)
    {
        uint8_t* buffer = HeapBuffer();
        // The bytes may lie inside this very buffer, so the copy has to tolerate overlap. A null
        // pointer gives zeroed data of the requested length.
        if (bytes)
            std::memmove(buffer, bytes, static_cast<size_t>(length));
        else
            std::memset(buffer, 0, static_cast<size_t>(length));
        mLength = length;
        return;
    }

    // The new buffer is complete before the old one goes, so a failed allocation changes nothing.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[static_cast<size_t>(length)]());
    // Copied before FreeHeap, as the bytes may point into the old buffer.
    if (bytes)
        std::memcpy(fresh.get(), bytes, static_cast<size_t>(length));
    FreeHeap();
    const HeapRecord record {fresh.release(), length};
    std::memset(mPayload, 0, kInlineCapacity);
    std::memcpy(mPayload, &record, sizeof(record));
    mKind = KindHeapData;
    mLength = length;
}

float ParamValue::GetFloat() const
{
    if (mKind != KindFloat)
    {
        CLOG("internal", LogLevel::Error, "GetFloat called on a ParamValue containing data.");
        return 0.0f;
    }
    float value;
    std::memcpy(&value, mPayload, sizeof(value));
    return value;
}

// Hands out a pointer into this value, not a copy: it is good only until the value is next
// changed, moved from or destroyed. A float answers with its four raw bytes.
void ParamValue::GetData(const uint8_t*& outBytes, uint64_t& outLength) const
{
    outBytes = mKind == KindHeapData ? HeapBuffer() : mPayload;
    outLength = mKind == KindFloat ? 4 : mLength;
}

bool operator==(const ParamValue& a, const ParamValue& b)
{
    // A float never equals data, even when the raw bytes agree. Floats compare by value, so 0
    // equals -0 and NaN differs from itself.
    if (a.IsFloat() != b.IsFloat())
        return false;
    if (a.IsFloat())
        return a.GetFloat() == b.GetFloat();
    const uint8_t* bytesA = nullptr;
    const uint8_t* bytesB = nullptr;
    uint64_t lengthA = 0;
    uint64_t lengthB = 0;
    a.GetData(bytesA, lengthA);
    b.GetData(bytesB, lengthB);
    // Capacity plays no part, so equal bytes match however large their buffers are.
    return lengthA == lengthB && (lengthA == 0 || std::memcmp(bytesA, bytesB, static_cast<size_t>(lengthA)) == 0);
}

std::ostream& operator<<(std::ostream& os, const ParamValue& value)
{
    if (value.IsFloat())
        return os << value.GetFloat();
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    // The length is written before the switch to hex. On a stream with default formatting, the
    // bytes 10 and 255 print as "data[2] 0a:ff".
    os << "data[" << length << "]";
    const std::ios_base::fmtflags flags = os.flags();
    const char fill = os.fill();
    // The width lapses after each output and is set again per byte, whereas hex and the fill
    // persist and are restored after the loop. The cast makes a byte print as a number instead of
    // a character.
    for (uint64_t i = 0; i < length; ++i)
        os << (i == 0 ? ' ' : ':') << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(bytes[i]);
    os.flags(flags);
    os.fill(fill);
    return os;
}
} // namespace WrapperLib
