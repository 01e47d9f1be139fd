#pragma once
// One parameter value: a float, or a byte string kept inline up to 16 bytes and on the heap beyond.
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace WrapperLib
{
class ParamValue
{
public:
    enum Kind : int32_t
    {
        KindFloat = 1,
        KindHeapData = 2,
        KindInlineData = 3,
    };
    static constexpr size_t kInlineCapacity = 16;

    ParamValue() noexcept;
    explicit ParamValue(float value) noexcept;
    ParamValue(const void* bytes, uint64_t length);
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue();

    void SetFloat(float value) noexcept;
    // Stores length bytes; a null source stores zeros. A heap buffer is reused while
    // capacity / 2 <= length <= capacity. On allocation failure the value is unchanged.
    void SetData(const void* bytes, uint64_t length);

    // The float; on data logs an error and answers 0.
    float GetFloat() const;
    // The stored bytes (a float's own 4 bytes for a float value).
    void GetData(const uint8_t*& outBytes, uint64_t& outLength) const;

    Kind GetKind() const { return mKind; }
    bool IsFloat() const { return mKind == KindFloat; }
    bool IsData() const { return mKind != KindFloat; }
    uint64_t GetLength() const { return mLength; }
    // Heap capacity in bytes; 0 unless the data is on the heap.
    uint64_t GetCapacity() const;

    friend bool operator==(const ParamValue& a, const ParamValue& b);
    friend bool operator!=(const ParamValue& a, const ParamValue& b) { return !(a == b); }

private:
    uint8_t* HeapBuffer() const;
    void FreeHeap() noexcept;
    void ResetToDefault() noexcept;

    Kind mKind = KindFloat;
    alignas(8) uint8_t mPayload[kInlineCapacity] = {};
    uint64_t mLength = 4;
};

// A float prints as its number, data as "data[<length>]" and the bytes in hexadecimal.
std::ostream& operator<<(std::ostream& os, const ParamValue& value);
} // namespace WrapperLib
