/*
 * Pins down the value types that parameters travel in: ids that pack slot, index and an internal
 * bit, the ParamValue that holds a float or a byte block, and the text and curve helpers. The
 * ParamValue tests follow its storage through its changes of size and owner, comparing kind,
 * capacity and buffer addresses as well as content. The text tests fix rounding, trailing zeros
 * and independence from the host's locale. Each test builds its own values, so their order does
 * not matter.
 */
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParamValueText.h"
#include "testkit/ScopedDecimalComma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

using namespace WrapperLib;

namespace
{
// Neighbouring bytes differ, so a shifted or shortened copy does not compare equal. Values wrap
// after 255, which the lengths used here do not reach.
std::vector<uint8_t> Bytes(size_t count, uint8_t first = 1)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}
} // namespace

TEST(ParamIdTest, SlotAndIndexMaskTheInternalBit)
{
    struct Case
    {
        ParamId id;
        uint32_t slot;
        uint32_t index;
        uint32_t withoutSlot;
    };
    // An id is slot * 1000000 + index, with the top bit marking an internal parameter. So 2000042
    // is slot 2, index 42, and removing the slot keeps the internal bit. 999999 is the last index
    // before the next slot begins.
    const Case cases[] = {
        {0, 0, 0, 0},
        {999999, 0, 999999, 999999},
        {1000000, 1, 0, 0},
        {2000042, 2, 42, 42},
        {0x80000000u | 2000042u, 2, 42, 0x80000000u | 42u},
        {0x80000000u | 5u, 0, 5, 0x80000000u | 5u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetParamSlot(c.id), c.slot) << c.id;
        EXPECT_EQ(GetParamIndex(c.id), c.index) << c.id;
        EXPECT_EQ(RemoveParamSlot(c.id), c.withoutSlot) << c.id;
        // Putting the parts together again must give back the same id, so no information is lost
        // in the split.
        EXPECT_EQ(MakeParamId(c.slot, c.index, IsInternalParam(c.id)), c.id);
    }
    EXPECT_EQ(kNoParamId, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<int32_t>(kNoParamId), -1);
}

TEST(ParamValueTest, DefaultIsFloatZeroOfLengthFour)
{
    // Float is the resting state of a value; a moved-from value is expected to return to it as
    // well.
    ParamValue value;
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(value.GetLength(), 4u);
}

TEST(ParamValueTest, DataIsInlineUpTo16BytesAndOnTheHeapBeyond)
{
    ParamValue value;
    // Sixteen bytes is the last inline size and seventeen the first that needs the heap.
    const auto sixteen = Bytes(16);
    value.SetData(sixteen.data(), 16);
    EXPECT_EQ(value.GetKind(), ParamValue::KindInlineData);

    const auto seventeen = Bytes(17);
    value.SetData(seventeen.data(), 17);
    EXPECT_EQ(value.GetKind(), ParamValue::KindHeapData);
    EXPECT_EQ(value.GetCapacity(), 17u);

    // Shrinking to a size that fits inline also gives up the heap buffer, hence the capacity of 0.
    const auto four = Bytes(4, 9);
    value.SetData(four.data(), 4);
    EXPECT_EQ(value.GetKind(), ParamValue::KindInlineData);
    EXPECT_EQ(value.GetCapacity(), 0u);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(bytes, four.data(), 4), 0);

    // A null pointer with a length is a valid request for that many zero bytes.
    value.SetData(nullptr, 20);
    value.GetData(bytes, length);
    ASSERT_EQ(length, 20u);
    for (uint64_t i = 0; i < length; ++i)
        EXPECT_EQ(bytes[i], 0);
}

TEST(ParamValueTest, HeapBufferIsKeptWithinHalfToFullCapacity)
{
    struct Case
    {
        uint64_t length;
        bool kept;
    };
    // With a capacity of 100, lengths 50 to 100 reuse the buffer. At 49 it is less than half used
    // and is replaced by one of the exact size, and 101 no longer fits.
    for (const Case c : {Case {100, true}, Case {50, true}, Case {49, false}, Case {101, false}})
    {
        // Each case needs its own value, because a replaced buffer would change the capacity the
        // next case starts from.
        ParamValue value;
        const auto initial = Bytes(100);
        value.SetData(initial.data(), 100);
        const uint8_t* before = nullptr;
        uint64_t length = 0;
        value.GetData(before, length);

        const auto next = Bytes(static_cast<size_t>(c.length), 7);
        value.SetData(next.data(), c.length);
        const uint8_t* after = nullptr;
        value.GetData(after, length);
        EXPECT_EQ(value.GetCapacity(), c.kept ? 100u : c.length) << c.length;
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::memcmp(after, next.data(), static_cast<size_t>(c.length)), 0);
    }
}

TEST(ParamValueTest, CopyAndMoveKeepContentAndResetTheSource)
{
    // Forty bytes are beyond the inline limit, so the addresses below show whether the heap buffer
    // was copied or handed over.
    const auto data = Bytes(40);
    ParamValue heap(data.data(), data.size());
    ParamValue copy(heap);
    EXPECT_EQ(copy, heap);
    const uint8_t* heapBytes = nullptr;
    const uint8_t* copyBytes = nullptr;
    uint64_t length = 0;
    heap.GetData(heapBytes, length);
    copy.GetData(copyBytes, length);
    EXPECT_NE(heapBytes, copyBytes);

    ParamValue moved(std::move(heap));
    const uint8_t* movedBytes = nullptr;
    moved.GetData(movedBytes, length);
    // A move hands over the buffer itself, so the address stays the same.
    EXPECT_EQ(movedBytes, heapBytes);
    // Reading the moved-from object is intended: it must be a valid float value and not keep a
    // pointer to the buffer it gave away.
    EXPECT_TRUE(heap.IsFloat());
    EXPECT_EQ(heap.GetLength(), 4u);

    ParamValue target(0.25f);
    target = std::move(moved);
    EXPECT_EQ(target, copy);
    EXPECT_TRUE(moved.IsFloat());
    // The reference makes source and destination the same object. An assignment that released its
    // old buffer first would destroy the data it is about to take.
    ParamValue& self = target;
    target = std::move(self);
    EXPECT_EQ(target, copy);
    target = self;
    EXPECT_EQ(target, copy);

    ParamValue shortData(data.data(), 5);
    ParamValue floatValue(0.75f);
    // Assignment replaces the kind together with the content, so a data value can become a float.
    shortData = floatValue;
    EXPECT_TRUE(shortData.IsFloat());
    EXPECT_EQ(shortData.GetFloat(), 0.75f);
}

TEST(ParamValueTest, EqualityIsByKindThenBytes)
{
    const float half = 0.5f;
    ParamValue asFloat(half);
    // Both values hold the same four bytes, yet they differ because one is a float and the other
    // is data.
    ParamValue asData(&half, sizeof(half));
    EXPECT_FALSE(asFloat == asData);
    EXPECT_EQ(ParamValue(0.5f), ParamValue(0.5f));
    EXPECT_NE(ParamValue(0.5f), ParamValue(0.25f));

    const auto a = Bytes(20);
    auto b = Bytes(20);
    EXPECT_EQ(ParamValue(a.data(), 20), ParamValue(b.data(), 20));
    // Changing the last byte alone proves that the comparison runs to the end of the block.
    b[19] ^= 1;
    EXPECT_NE(ParamValue(a.data(), 20), ParamValue(b.data(), 20));
    // The shorter block is a prefix of the longer one, so only the length tells them apart.
    EXPECT_NE(ParamValue(a.data(), 19), ParamValue(a.data(), 20));
}

TEST(ParamValueTest, GetDataOnFloatGivesItsOwnBytesAndGetFloatOnDataGivesZero)
{
    ParamValue value(1.5f);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    ASSERT_EQ(length, 4u);
    float read = 0.0f;
    std::memcpy(&read, bytes, 4);
    EXPECT_EQ(read, 1.5f);

    const auto data = Bytes(3);
    // Data is not reinterpreted as a number; asking for a float gives zero whatever the bytes are.
    EXPECT_EQ(ParamValue(data.data(), 3).GetFloat(), 0.0f);
}

TEST(ParamValueTest, PrintsFloatsAndDataBytes)
{
    std::ostringstream text;
    const uint8_t bytes[] = {0x01, 0xab, 0x10};
    text << ParamValue(0.5f) << " " << ParamValue(bytes, 3);
    // The number in brackets is the byte count, followed by two-digit lowercase hex, so 0x01 keeps
    // its leading zero.
    EXPECT_EQ(text.str(), "0.5 data[3] 01:ab:10");
}

TEST(ParamValueTextTest, FloatToStringPrecisions)
{
    struct Case
    {
        float value;
        int precision;
        const char* text;
    };
    // With precision -1 the number of decimals falls as the value grows: 0.5 gets three, 5 two, 50
    // one and 500 none. A negative value that rounds to zero loses its minus sign. Halves round
    // away from zero, so 2.5 gives 3 where rounding half to even would give 2.
    const Case cases[] = {
        {0.0004f, -1, "0.00"}, {0.5f, -1, "0.500"},    {5.0f, -1, "5.00"}, {50.0f, -1, "50.0"},
        {500.0f, -1, "500"},   {-0.0001f, 3, "0.000"}, {2.5f, 0, "3"},     {-2.5f, 0, "-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToString(c.value, c.precision), c.text) << c.value << " " << c.precision;
}

TEST(ParamValueTextTest, FloatToStringKeepsItsPointUnderAHostsDecimalComma)
{
    testkit::ScopedDecimalComma comma;
    // Without such a locale on the machine the checks would pass without proving anything, so the
    // test is skipped.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(FloatToString(0.5f, -1), "0.500");
    EXPECT_EQ(FloatToString(-12.25f, 2), "-12.25");
}

TEST(ParamValueTextTest, MappedValueToStringCutsZerosBeyondThePrecision)
{
    MappingTools::PotardMapper mapping;
    mapping.SetMinDecimals(1);
    mapping.SetMaxDecimals(3);
    EXPECT_EQ(MappedValueToString(mapping, 1.5f, 2), "1.5");
    EXPECT_EQ(MappedValueToString(mapping, 1.23f, 2), "1.230");
    EXPECT_EQ(MappedValueToString(mapping, 1.23f, 0), "1.2");
    EXPECT_EQ(MappedValueToString(mapping, 1.23f, 1), "1.230");
    // With no minimum number of decimals the point goes together with the zeros, leaving "3".
    mapping.SetMinDecimals(0);
    mapping.SetMaxDecimals(2);
    EXPECT_EQ(MappedValueToString(mapping, 3.0f, 2), "3");
}

TEST(ParamValueTextTest, InterpolateCurveEndsStepsAndBends)
{
    // The arguments are x0, y0, x1, y1, x and the curve. Here x0 equals x1, so there is no span to
    // interpolate over, and the result is the middle of 2 and 4 whatever x is.
    EXPECT_EQ(InterpolateCurve(1, 2, 1, 4, 17, 3), 3.0f);
    // A curve of 0 is a straight line: halfway from (0, 0) to (2, 4) is 2.
    EXPECT_FLOAT_EQ(InterpolateCurve(0, 0, 2, 4, 1, 0), 2.0f);
    // Extreme curves act as steps, even at the ends: +1000 holds the start value 1 also at x = 1,
    // and -1000 gives the end value 5 already at x = 0.
    for (float x : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(InterpolateCurve(0, 1, 1, 5, x, 1000), 1.0f);
        EXPECT_EQ(InterpolateCurve(0, 1, 1, 5, x, -1000), 5.0f);
    }
    for (float curve : {-4.0f, 4.0f})
    {
        EXPECT_NEAR(InterpolateCurve(0, 1, 1, 5, 0, curve), 1.0f, 1e-6);
        EXPECT_NEAR(InterpolateCurve(0, 1, 1, 5, 1, curve), 5.0f, 1e-6);
        const float mid = InterpolateCurve(0, 1, 1, 5, 0.5f, curve);
        EXPECT_GT(mid, 1.0f);
        EXPECT_LT(mid, 5.0f);
        // 3 is what a straight line would give at the middle, so a curve that was ignored would be
        // caught.
        EXPECT_NE(mid, 3.0f);
    }
    // The sign chooses the end the bend hugs: the positive curve mirrors the negative one.
    const float bend = std::expm1(-2.0f) / std::expm1(-4.0f);
    // The bend is about 0.881, so the middle lies near 4.52 for -4 and near 1.48 for +4, equally
    // far from 3.
    EXPECT_NEAR(InterpolateCurve(0, 1, 1, 5, 0.5f, -4), 1.0f + 4.0f * bend, 1e-5);
    EXPECT_NEAR(InterpolateCurve(0, 1, 1, 5, 0.5f, 4), 5.0f - 4.0f * bend, 1e-5);
}
