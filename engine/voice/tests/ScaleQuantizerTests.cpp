/*
 * Tests how ScaleQuantizer turns a mask of twelve note bits into a note map, and what it then does
 * with that map. Build has to come first; the map, the distinct degrees and the lowest and highest
 * pitch are read back from it, and Quantize and Clamp work on top of it. The weights test goes
 * further with SetWeights and then ApplyWeights, after which Position and PitchAt convert between
 * degrees and places in the range 0 to 1.
 */
#include "engine/voice/ScaleQuantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using Processor::kScaleTable;
using Processor::ScaleQuantizer;

namespace
{
using Map = std::array<int32_t, 12>;

constexpr Map kChromatic = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

struct ScaleCase
{
    // Index into kScaleTable, which supplies both masks.
    uint32_t scale;
    Map conversion; // map of the conversion mask (ties go down, notes above the last degree go up)
    // True when the working mask leaves all twelve notes as they are, false when it gives the same
    // map as the conversion mask.
    bool chromaticWorking;
};

// One row per built-in scale; the user scale is covered separately.
const ScaleCase kCases[] = {
    {0, kChromatic, true},
    {1, {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11}, false},
    {2, {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10}, false},
    {3, {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 11, 11}, false},
    {4, {0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 9, 11}, false},
    {5, {0, 0, 2, 2, 4, 4, 6, 7, 7, 9, 9, 11}, false},
    {6, {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 10, 10}, false},
    {7, {0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 10, 10}, false},
    {8, {0, 1, 1, 3, 3, 5, 5, 7, 8, 8, 10, 10}, false},
    {9, {0, 1, 1, 3, 3, 5, 6, 6, 8, 8, 10, 10}, false},
    {10, {0, 0, 2, 2, 4, 4, 7, 7, 7, 9, 9, 12}, false},
    {11, {0, 0, 3, 3, 3, 5, 5, 7, 7, 10, 10, 10}, false},
    {12, {0, 0, 3, 3, 3, 5, 6, 7, 7, 10, 10, 10}, false},
    {13, {0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 12, 12}, false},
    {14, {0, 1, 1, 3, 3, 5, 5, 7, 8, 8, 10, 10}, true},
    {15, {0, 1, 1, 1, 5, 5, 5, 7, 7, 10, 10, 10}, true},
    {16, {0, 1, 1, 3, 3, 5, 5, 7, 8, 8, 10, 10}, true},
    {17, {0, 0, 3, 3, 3, 5, 5, 7, 8, 8, 10, 10}, true},
    {18, {0, 0, 2, 3, 3, 6, 6, 7, 7, 9, 10, 10}, true},
    {19, {0, 0, 3, 3, 3, 3, 3, 9, 9, 9, 9, 12}, true},
    {20, {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12}, true},
    {21, {0, 1, 1, 4, 4, 5, 5, 7, 7, 10, 10, 10}, true},
    {22, {0, 0, 3, 3, 4, 4, 7, 7, 7, 10, 10, 10}, true},
    {23, {0, 0, 2, 3, 4, 5, 5, 7, 7, 9, 10, 10}, true},
};

// Derives the expected degrees from a map. The maps never descend, so equal values are neighbours
// and comparing with the previous entry removes duplicates. A 12 is the root an octave up, not a
// degree: scale 13 gives {0, 7}.
std::vector<int32_t> DistinctOf(const Map& map)
{
    std::vector<int32_t> distinct {map[0]};
    for (uint32_t n = 1; n < 12; ++n)
        if (map[n] < 12 && map[n] != map[n - 1])
            distinct.push_back(map[n]);
    return distinct;
}

std::vector<int32_t> DistinctOf(const ScaleQuantizer& q)
{
    // Entries past GetDistinctCount() are left out of the comparison.
    return std::vector<int32_t>(q.GetDistinct().begin(), q.GetDistinct().begin() + q.GetDistinctCount());
}
} // namespace

TEST(ScaleQuantizer, EveryScaleMapsAsTabled)
{
    for (const ScaleCase& c : kCases)
    {
        const auto& definition = kScaleTable[c.scale];
        ScaleQuantizer q;
        q.Build(definition.mConversionMask);
        EXPECT_EQ(q.GetMap(), c.conversion) << "scale " << c.scale;
        EXPECT_EQ(DistinctOf(q), DistinctOf(c.conversion)) << "scale " << c.scale;
        EXPECT_EQ(q.GetLowest(), 0.0f);
        // The highest pitch is the last degree below 12: 7 for scale 13, although its notes 10 and
        // 11 map to 12.
        EXPECT_EQ(q.GetHighest(), static_cast<float>(DistinctOf(c.conversion).back())) << "scale " << c.scale;

        // Building again on the same object also shows that nothing of the previous mask remains.
        q.Build(definition.mWorkingMask);
        EXPECT_EQ(q.GetMap(), c.chromaticWorking ? kChromatic : c.conversion) << "scale " << c.scale;
    }
    // The user scale takes its masks from "UserScale"; no mask at all is the root alone.
    ScaleQuantizer q;
    // Note 2 is as far from 0 as from 4 and goes down; 9 is nearer to 7, and 10 is nearer to the
    // next root at 12.
    q.Build((1u << 0) | (1u << 4) | (1u << 7));
    EXPECT_EQ(q.GetMap(), (Map {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12}));
    // 4096 is bit 12, just above the note bits. 0xFFFFFFFF sets all twelve note bits too, yet must
    // give the root alone, so high bits are not simply trimmed off.
    for (uint32_t mask : {0u, 4096u, 0xFFFFFFFFu})
    {
        q.Build(mask);
        EXPECT_EQ(q.GetMap(), Map {}) << mask;
        EXPECT_EQ(q.GetHighest(), 0.0f);
    }
}

TEST(ScaleQuantizer, QuantizeWrapsOctavesBothWays)
{
    ScaleQuantizer chromatic;
    chromatic.Build(0x0FFF);
    EXPECT_EQ(chromatic.Quantize(-1.0f), -1.0f);
    EXPECT_EQ(chromatic.Quantize(13.0f), 13.0f);
    EXPECT_EQ(chromatic.Quantize(-13.0f), -13.0f);
    // Rounding halves away from zero would give -1 here.
    EXPECT_EQ(chromatic.Quantize(-0.5f), 0.0f);

    ScaleQuantizer major;
    major.Build(kScaleTable[1].mConversionMask);
    EXPECT_EQ(major.Quantize(3.0f), 2.0f);
    EXPECT_EQ(major.Quantize(15.0f), 14.0f);
    // -2 is note 10 of the octave below; 10 maps to 9, and 9 - 12 = -3.
    EXPECT_EQ(major.Quantize(-2.0f), -3.0f);
    // Quantize may leave the base octave; Clamp then limits the result to the lowest and highest
    // degree.
    EXPECT_EQ(major.Clamp(major.Quantize(12.0f)), 11.0f);
    EXPECT_EQ(major.Clamp(major.Quantize(-5.0f)), 0.0f);
    // Values nothing should produce stay finite and inside the scale once clamped.
    for (float x : {std::nanf(""), INFINITY, -INFINITY, 3.0e9f})
    {
        // A NaN that got through would fail both comparisons, since they are false for NaN. 3.0e9
        // lies beyond the int32_t range.
        const float q = major.Clamp(major.Quantize(x));
        EXPECT_GE(q, 0.0f);
        EXPECT_LE(q, 11.0f);
    }
}

TEST(ScaleQuantizer, PositionsAndPitchesRoundTripThroughTheWeights)
{
    for (uint32_t scale = 0; scale < Processor::kUserScaleIndex; ++scale)
    {
        ScaleQuantizer q;
        q.Build(kScaleTable[scale].mWorkingMask);
        std::array<int32_t, 12> weights {};
        for (uint32_t i = 0; i < 12; ++i)
            weights[i] = kScaleTable[scale].mWeights[i];
        q.SetWeights(weights);
        q.ApplyWeights();
        EXPECT_FLOAT_EQ(q.GetCumulative()[q.GetDistinctCount() - 1], 1.0f) << scale;
        for (int32_t p : DistinctOf(q))
        {
            const float position = q.Position(static_cast<float>(p));
            EXPECT_GT(position, 0.0f);
            EXPECT_LT(position, 1.0f);
            EXPECT_EQ(q.PitchAt(position), static_cast<float>(p)) << "scale " << scale << " pitch " << p;
        }
    }
    // Scale 13: degrees 0 and 7 weigh 6 each, so each owns half of the range.
    ScaleQuantizer fifths;
    fifths.Build(kScaleTable[13].mWorkingMask);
    // Weights are indexed by note, not by degree number. The ones belong to notes outside the
    // scale and must not count: the shares are 6 / 12, not 6 / 22.
    fifths.SetWeights({6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1});
    fifths.ApplyWeights();
    // Position gives the middle of a degree's share: 0 owns the lower half, so its middle is 0.25.
    EXPECT_FLOAT_EQ(fifths.Position(0.0f), 0.25f);
    EXPECT_FLOAT_EQ(fifths.Position(7.0f), 0.75f);
    // A boundary belongs to the degree below it.
    EXPECT_EQ(fifths.PitchAt(0.5f), 0.0f);
    EXPECT_EQ(fifths.PitchAt(0.51f), 7.0f);
    // NaN ends up at the last degree.
    EXPECT_EQ(fifths.PitchAt(std::nanf("")), 7.0f);
}
