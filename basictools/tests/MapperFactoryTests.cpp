// The knob mapper, the table curve and the two factories (by kind number and by name).
#include "basictools/CException.h"
#include "basictools/KnobMappingByName.h"
#include "basictools/PotardMapper.h"
#include "basictools/PotardMappingTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using namespace MappingTools;

namespace
{
// Compares false with everything, so range checks and clamping need a defined answer for it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The message part of a CException: everything before the "(file:line)" it ends with.
template <typename F>
std::string CExceptionMessage(F&& f)
{
    try
    {
        f();
    }
    catch (const Velmora::CException& e)
    {
        const std::string text = e.what();
        // Cuts at the last parenthesis, so messages that contain some themselves, such as those
        // quoting "Exp()", keep them.
        return text.substr(0, text.rfind('('));
    }
    // No expected error text equals this, so a table row can also state that nothing is thrown.
    // Exceptions of another type pass through.
    return "<no exception>";
}

// One conversion to check in both directions. The parameters a and b go into the factory; first
// and second are what the finished curve reports, which can differ: PotA is given 7 and 9 but
// reports 4.429489 and 0.
struct KindCase
{
    const char* name;
    unsigned type;
    float a;
    // For the Inverse rows a and b are the ends of a range. The middle of 1 to 10 is 5.5, its
    // reciprocal 0.1818 lies 0.0909 of the way from 0.1 to 1, and that is the expected value.
    float b;
    // Not every curve uses the range: the Harmonic rows give 4 at the top although max is 100.
    float min;
    float max;
    // The bipolar rows avoid 0.5, the middle of the knob. With BipolarExp over -1 to 1, position
    // 0.75 is halfway up the upper half and gives (e^1.5 - 1) / (e^3 - 1) = 0.1824.
    float x;     // knob position
    float plain; // expected value
    // Numbers the stored curve type, not the kind: kind 2 has tag 3, and kinds 4 and 8 share tag
    // 5, because PotA is an exponential with a fixed rate.
    int32_t tag;
    float first;
    float second;
};

// One row per kind number: what the factory builds and how the mapper converts through it.
const KindCase kKinds[] = {
    {"Identity", 0, 1.0f, 0.5f, 20.0f, 20000.0f, 0.3f, 0.3f, 1, 0.0f, 0.0f},
    {"Linear", 1, 1.0f, 0.5f, 20.0f, 20000.0f, 0.5f, 10010.0f, 1, 0.0f, 0.0f},
    {"X", 2, 2.0f, 0.5f, 0.0f, 10.0f, 0.5f, 2.5f, 3, 2.0f, 0.0f},
    {"InvX", 3, 2.0f, 0.5f, 0.0f, 10.0f, 0.5f, 7.5f, 4, 2.0f, 0.0f},
    {"Exp", 4, 3.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.18242552f, 5, 3.0f, 0.0f},
    {"BipolarExp", 5, 3.0f, 0.5f, -1.0f, 1.0f, 0.75f, 0.18242552f, 6, 3.0f, 0.0f},
    {"BipolarX", 6, 2.0f, 0.5f, 0.0f, 1.0f, 0.75f, 0.625f, 7, 2.0f, 0.0f},
    {"BipolarVariableCenterInvPow", 7, 3.0f, 0.25f, 0.0f, 1.0f, 0.625f, 0.90625f, 8, 3.0f, 0.25f},
    {"PotA", 8, 7.0f, 9.0f, 0.0f, 1.0f, 0.5f, 0.09843421f, 5, 4.429489f, 0.0f},
    {"EnveloppeTime", 9, 0.0f, 0.0f, 0.0f, 10.0f, 0.5f, 0.37835404f, 9, 0.0f, 0.0f},
    {"MixerTime", 10, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f / 3.0f, 0.008587291f, 10, 0.0f, 0.0f},
    {"Harmonic", 12, 4.0f, 0.0f, 0.0f, 100.0f, 0.25f, 0.4f, 12, 4.0f, 0.0f},
    {"HarmonicTop", 12, 4.0f, 0.0f, 0.0f, 100.0f, 1.0f, 4.0f, 12, 4.0f, 0.0f},
    {"Reverse", 13, 0.0f, 0.0f, 0.0f, 10.0f, 0.25f, 7.5f, 2, 0.0f, 0.0f},
    {"PiecewiseLinear", 14, 0.2f, 0.0f, 0.0f, 100.0f, 0.375f, 10.0f, 13, 0.2f, 0.0f},
    {"Inverse", 15, 1.0f, 10.0f, 0.0f, 1.0f, 0.5f, 0.09090909f, 14, 1.0f, 10.0f},
    {"InverseNegative", 15, -10.0f, -1.0f, 0.0f, 1.0f, 0.5f, 0.90909094f, 14, -10.0f, -1.0f},
    {"StToFreq", 16, 440.0f, 25.0f, 0.0f, 1.0f, 0.25f, 622.25397f, 15, 440.0f, 25.0f},
    {"StToFreqTop", 16, 440.0f, 25.0f, 0.0f, 1.0f, 1.0f, 1760.0f, 15, 440.0f, 25.0f},
};

class MapperKindTest : public testing::TestWithParam<KindCase>
{
protected:
    static PotardMapper Build(const KindCase& c)
    {
        // The constructor that takes the kind replaces the range by 0 to 1 for kind 0. The
        // Identity row depends on that: it expects 0.3 to stay 0.3 although it names 20 to 20000.
        if (c.type == kMappingIdentity)
            return PotardMapper(c.min, c.max, static_cast<PotardMappingType>(c.type), c.a);
        return PotardMapper(c.min, c.max, MakePotardMapping(c.type, c.a, c.b));
    }
};

// GoogleTest puts this into the test name, so row names must be unique and made of letters, digits
// or underscores.
std::string KindName(const testing::TestParamInfo<KindCase>& info)
{
    return info.param.name;
}
} // namespace

TEST_P(MapperKindTest, ConvertsToPlainAndBack)
{
    const KindCase& c = GetParam();
    const PotardMapper mapper = Build(c);
    EXPECT_EQ(mapper.GetTag(), c.tag);
    EXPECT_FLOAT_EQ(mapper.GetMapping().GetFirstParameter(), c.first);
    EXPECT_FLOAT_EQ(mapper.GetMapping().GetSecondParameter(), c.second);

    // Relative for large values and absolute below 1. At 10010 it allows about 0.02, where
    // neighbouring floats are already about 0.001 apart; at 0.18 it allows 2e-6.
    const float tolerance = 2e-6f * std::max(1.0f, std::fabs(c.plain));
    EXPECT_NEAR(mapper.NormalizedToMapped(c.x), c.plain, tolerance);
    EXPECT_NEAR(mapper.ValueToNormalized(c.plain), c.x, 2e-6f);

    // Reversing mirrors the knob: the same plain value sits at 1 - x.
    PotardMapper reversed = mapper;
    reversed.SetReversed(true);
    // For the Reverse row, 0.25 gives 7.5, so the reversed mapper has to give 7.5 at 0.75.
    EXPECT_NEAR(reversed.NormalizedToMapped(1.0f - c.x), c.plain, tolerance);
    EXPECT_NEAR(reversed.ValueToNormalized(c.plain), 1.0f - c.x, 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MapperKindTest, testing::ValuesIn(kKinds), KindName);

// The round trip checked for the kKinds rows does not hold for this kind: the full value 2 sits at
// 0.95, not at 1, and a position of 0.7 gives 0.
TEST(PotardMapper, VuMeterConvertsMeterValuesToPositions)
{
    // Meters read this kind in the value-to-position direction; the other direction gives the end points.
    const PotardMapper mapper(0.0f, 2.0f, kMappingVuMeter);
    EXPECT_EQ(mapper.GetTag(), 11);
    // A third of the range already sits in the middle of the scale.
    EXPECT_NEAR(mapper.ValueToNormalized(2.0f / 3.0f), 0.5f, 2e-6f);
    EXPECT_NEAR(mapper.ValueToNormalized(2.0f), 0.95f, 2e-6f);
    EXPECT_EQ(mapper.NormalizedToMapped(1.0f), 2.0f);
    EXPECT_EQ(mapper.NormalizedToMapped(0.7f), 0.0f);
}

TEST(PotardMapper, KindZeroIgnoresTheRangeItWasGiven)
{
    const PotardMapper mapper(20.0f, 20000.0f, kMappingIdentity, 3.0f);
    EXPECT_EQ(mapper.GetMin(), 0.0f);
    EXPECT_EQ(mapper.GetMax(), 1.0f);
    // Compared exactly: the value must pass through without any scaling by the given range.
    EXPECT_EQ(mapper.NormalizedToMapped(0.3f), 0.3f);
}

TEST(PotardMapper, DefaultsAreLinearOverTheUnitRange)
{
    const PotardMapper mapper;
    EXPECT_EQ(mapper.GetTag(), kStorageLinear);
    EXPECT_EQ(mapper.GetMin(), 0.0f);
    EXPECT_EQ(mapper.GetMax(), 1.0f);
    // -1 is what both decimals settings hold until they are set.
    EXPECT_EQ(mapper.GetMinDecimals(), -1);
    EXPECT_EQ(mapper.GetMaxDecimals(), -1);
    EXPECT_FALSE(mapper.IsReversed());
    EXPECT_FALSE(mapper.MapsPlainValues());
}

TEST(PotardMapper, ClampsInputsAndNotANumber)
{
    PotardMapper mapper(0.0f, 10.0f);
    EXPECT_EQ(mapper.NormalizedToMapped(-0.5f), 0.0f);
    EXPECT_EQ(mapper.NormalizedToMapped(1.5f), 10.0f);
    // NaN counts as the lower bound here, as if the knob stood at 0.
    EXPECT_EQ(mapper.NormalizedToMapped(kNaN), 0.0f);
    EXPECT_EQ(mapper.ValueToNormalized(-3.0f), 0.0f);
    EXPECT_EQ(mapper.ValueToNormalized(30.0f), 1.0f);
    EXPECT_EQ(mapper.ValueToNormalized(kNaN), 0.0f);

    mapper.SetReversed(true);
    // The knob is mirrored before the curve: 1 - 0.25 = 0.75, which gives 7.5 in the range 0 to
    // 10.
    EXPECT_EQ(mapper.NormalizedToMapped(0.25f), 7.5f);
    EXPECT_EQ(mapper.ValueToNormalized(7.5f), 0.25f);
    EXPECT_EQ(mapper.ValueToNormalized(kNaN), 1.0f); // NaN becomes the lower bound, position 0, reversed to 1
}

TEST(PotardMapper, DescendingRangeRunsDownwards)
{
    const PotardMapper mapper(10.0f, 0.0f);
    EXPECT_EQ(mapper.NormalizedToMapped(0.0f), 10.0f);
    EXPECT_EQ(mapper.NormalizedToMapped(1.0f), 0.0f);
    // Clamping has to take the smaller bound as the low one although it is stored as the maximum.
    // 12 is held at 10, the start of the range, and -2 at 0, its end; 2.5 gives (10 - 2.5) / 10 =
    // 0.75.
    EXPECT_EQ(mapper.ValueToNormalized(12.0f), 0.0f);
    EXPECT_EQ(mapper.ValueToNormalized(-2.0f), 1.0f);
    EXPECT_FLOAT_EQ(mapper.ValueToNormalized(2.5f), 0.75f);
}

// With equal bounds the scaling would divide by zero. The value is ignored instead and 0 goes
// through the inverse curve: linear gives 0, reverse gives 1 - 0 = 1.
TEST(PotardMapper, EmptyRangeGivesTheCurvePositionOfZero)
{
    const PotardMapper linear(5.0f, 5.0f);
    EXPECT_EQ(linear.ValueToNormalized(-100.0f), 0.0f);
    EXPECT_EQ(linear.ValueToNormalized(100.0f), 0.0f);
    const PotardMapper reverse(5.0f, 5.0f, kMappingReverse);
    EXPECT_EQ(reverse.ValueToNormalized(3.0f), 1.0f);
}

TEST(PotardMapper, PlainValueCurvesSkipTheRange)
{
    // The range has no effect, as this curve yields frequencies itself. 25 points span 24
    // semitones, so the top is 440 * 2^(24/12) = 1760, and 880, one octave up, is the middle.
    const PotardMapper mapper(-50.0f, 50.0f, MakePotardMapping(kMappingStToFreq, 440.0f, 25.0f));
    EXPECT_TRUE(mapper.MapsPlainValues());
    EXPECT_FLOAT_EQ(mapper.NormalizedToMapped(0.0f), 440.0f);
    EXPECT_FLOAT_EQ(mapper.NormalizedToMapped(1.0f), 1760.0f);
    EXPECT_FLOAT_EQ(mapper.ValueToNormalized(880.0f), 0.5f);
    // The position is still limited to 1 for values above the end of the curve.
    EXPECT_EQ(mapper.ValueToNormalized(5000.0f), 1.0f);
}

TEST(PotardMapper, CopiesOwnTheirCurveAndKeepEverySetting)
{
    // Held on the heap so that the source and its curve can be destroyed while the copies live on.
    auto source = std::make_unique<PotardMapper>(2.0f, 8.0f, MakePotardMapping(kMappingInverse, 1.0f, 10.0f));
    source->SetMinDecimals(2);
    source->SetMaxDecimals(4);
    source->SetReversed(true);
    const float expected = source->NormalizedToMapped(0.3f);

    PotardMapper copy(*source);
    PotardMapper assigned;
    assigned = *source;
    // A different address shows that the copy holds its own curve object; an external table
    // behaves differently and stays shared.
    EXPECT_NE(&copy.GetMapping(), &source->GetMapping());
    source.reset(); // a copy never refers to its source's storage

    for (const PotardMapper* m : {&copy, &assigned})
    {
        EXPECT_EQ(m->GetTag(), 14);
        EXPECT_EQ(m->GetMin(), 2.0f);
        EXPECT_EQ(m->GetMax(), 8.0f);
        EXPECT_EQ(m->GetMinDecimals(), 2);
        EXPECT_EQ(m->GetMaxDecimals(), 4);
        EXPECT_TRUE(m->IsReversed());
        // Exact equality is right here, as the same calculation runs on the same settings.
        EXPECT_EQ(m->NormalizedToMapped(0.3f), expected);
    }
}

TEST(PotardMapper, MoveLeavesTheSourceLinear)
{
    PotardMapper source(0.0f, 1.0f, MakePotardMapping(kMappingHarmonic, 4.0f, 0.0f));
    source.SetMaxDecimals(3);
    PotardMapper moved(std::move(source));
    EXPECT_EQ(moved.GetTag(), 12);
    EXPECT_EQ(moved.GetMaxDecimals(), 3);
    EXPECT_FLOAT_EQ(moved.NormalizedToMapped(1.0f), 4.0f);
    // A moved-from mapper stays usable and falls back to the linear curve.
    EXPECT_EQ(source.GetTag(), kStorageLinear); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(source.MapsPlainValues());
    EXPECT_EQ(source.NormalizedToMapped(0.25f), 0.25f);

    PotardMapper target(0.0f, 10.0f, kMappingReverse);
    // The target already holds a reverse curve, which the move has to replace.
    target = std::move(moved);
    EXPECT_EQ(target.GetTag(), 12);
    EXPECT_EQ(moved.GetTag(), kStorageLinear); // NOLINT(bugprone-use-after-move)

    // Through the alias, source and target are the same object. A move that resets its source
    // without checking for this would leave the target linear.
    PotardMapper& alias = target;
    target = std::move(alias);
    EXPECT_EQ(target.GetTag(), 12);
    EXPECT_FLOAT_EQ(target.NormalizedToMapped(1.0f), 4.0f);
}

TEST(PotardMapper, CopyStorageRebindsAndEmptyStorageBecomesLinear)
{
    PotardMapper mapper(0.0f, 10.0f, kMappingReverse);
    // Only the curve is replaced. The range of 0 to 10 is unused while the harmonic curve is set,
    // but it is kept: the linear curve below gives 5 at 0.5.
    mapper.CopyStorage(MakePotardMapping(kMappingHarmonic, 2.0f, 0.0f));
    EXPECT_TRUE(mapper.MapsPlainValues());
    EXPECT_FLOAT_EQ(mapper.NormalizedToMapped(1.0f), 2.0f);

    mapper.CopyStorage(PotardMappingStorage());
    EXPECT_EQ(mapper.GetTag(), kStorageLinear);
    EXPECT_EQ(mapper.NormalizedToMapped(0.5f), 5.0f);

    // An external storage without a table is replaced at once, so that no later conversion follows
    // the null pointer.
    mapper.CopyStorage(PotardMappingStorage(std::in_place_index<kStorageExternal>, nullptr));
    EXPECT_EQ(mapper.GetTag(), kStorageLinear);
}

TEST(TablePotardMapping, InterpolatesBetweenItsPoints)
{
    // The points are spread evenly over the knob, at 0, 0.5 and 1. Position 0.25 is halfway from 0
    // to 10 and gives 5; 0.75 is halfway from 10 to 100 and gives 55.
    const TablePotardMapping table({0.0f, 10.0f, 100.0f});
    EXPECT_EQ(table.NormalizedToMapped(0.0f), 0.0f);
    EXPECT_EQ(table.NormalizedToMapped(0.25f), 5.0f);
    EXPECT_EQ(table.NormalizedToMapped(0.75f), 55.0f);
    EXPECT_EQ(table.NormalizedToMapped(1.0f), 100.0f);
    EXPECT_EQ(table.MappedToNormalized(10.0f), 0.5f);
    EXPECT_EQ(table.MappedToNormalized(55.0f), 0.75f);
    EXPECT_EQ(table.MappedToNormalized(0.0f), 0.0f);
    EXPECT_EQ(table.MappedToNormalized(-4.0f), 0.0f);
    // The table itself does not limit values above its last point to 1; a PotardMapper on top of
    // it does.
    EXPECT_EQ(table.MappedToNormalized(150.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(table.GetMinValue(), 0.0f);
    EXPECT_EQ(table.GetMaxValue(), 100.0f);
    EXPECT_EQ(table.GetPointCount(), 3u);
    EXPECT_TRUE(table.MapsPlainValues());

    alignas(16) float block[8] = {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.99f, 1.0f};
    float expected[8];
    // Has to run first, because the block call overwrites its input with the results.
    for (int i = 0; i < 8; ++i)
        expected[i] = table.NormalizedToMapped(block[i]);
    table.NormalizedToMappedBlock(block, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], expected[i]) << i;
}

// One point leaves no segment to interpolate in, so each position gives that point, and it is both
// minimum and maximum.
TEST(TablePotardMapping, SinglePointMapsEverythingToIt)
{
    const TablePotardMapping table({7.0f});
    for (float x : {0.0f, 0.4f, 1.0f})
        EXPECT_EQ(table.NormalizedToMapped(x), 7.0f);
    EXPECT_EQ(table.GetMinValue(), 7.0f);
    EXPECT_EQ(table.GetMaxValue(), 7.0f);
}

TEST(TablePotardMapping, RejectsEmptyAndNonIncreasingTables)
{
    struct Bad
    {
        std::vector<float> points;
        const char* message;
    };
    // A table needs at least one point, and each point must be greater than the one before. Equal
    // neighbours are refused, and so is NaN, which is not greater than anything.
    const Bad cases[] = {
        {{}, "TablePotardMapping: empty table."},
        {{0.2f, 0.1f}, "TablePotardMapping: table is not striclty increasing."},
        {{0.0f, 1.0f, 1.0f}, "TablePotardMapping: table is not striclty increasing."},
        {{0.0f, kNaN}, "TablePotardMapping: table is not striclty increasing."},
    };
    for (const Bad& bad : cases)
    {
        try
        {
            TablePotardMapping table(bad.points);
            // Reached only if the constructor accepted the table.
            ADD_FAILURE() << "accepted a table of " << bad.points.size() << " points";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), bad.message);
        }
    }
}

TEST(TablePotardMapping, MappersShareAnExternalTable)
{
    // Declared before the mappers and so destroyed after them, which matters because they refer to
    // the table and do not copy it.
    TablePotardMapping table({0.0f, 10.0f, 100.0f});
    auto first = std::make_unique<PotardMapper>(0.0f, 1.0f, MakeExternalPotardMapping(table));
    EXPECT_EQ(first->GetTag(), kStorageExternal);
    EXPECT_TRUE(first->MapsPlainValues());

    PotardMapper copy = *first;
    EXPECT_EQ(&copy.GetMapping(), &table);
    // Destroying one mapper must leave the table intact for the others.
    first.reset();
    EXPECT_EQ(copy.NormalizedToMapped(0.75f), 55.0f);
    // The table answers infinity for 150, and the mapper limits that to 1.
    EXPECT_EQ(copy.ValueToNormalized(150.0f), 1.0f);
    EXPECT_EQ(copy.ValueToNormalized(-1.0f), 0.0f);

    PotardMapper moved = std::move(copy);
    EXPECT_EQ(&moved.GetMapping(), &table);
    // The source lets go of the table and becomes linear, while the table itself is untouched.
    EXPECT_EQ(copy.GetTag(), kStorageLinear); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(table.NormalizedToMapped(0.25f), 5.0f);
}

TEST(MakePotardMapping, RefusesKindsAboveSixteen)
{
    // 17 is the first number after the last kind, 16.
    for (unsigned type : {17u, 18u, 1000u})
        EXPECT_EQ(CExceptionMessage([type] { MakePotardMapping(type, 1.0f, 0.5f); }), "Potard Mapping not found.");
    // The constructor that takes a kind must refuse it too, not only the factory function.
    EXPECT_EQ(CExceptionMessage([] { PotardMapper(0.0f, 1.0f, static_cast<PotardMappingType>(17), 1.0f); }),
              "Potard Mapping not found.");
}

// The exponential curve is (e^(k*x) - 1) / (e^k - 1), which is 0/0 for k = 0. Both factories have
// to give the straight line there, in both directions.
TEST(MakePotardMapping, ExponentialWithZeroRateIsTheStraightLine)
{
    for (unsigned type : {kMappingExp, kMappingBipolarExp})
    {
        const PotardMapper mapper(0.0f, 1.0f, MakePotardMapping(type, 0.0f, 0.5f));
        EXPECT_EQ(mapper.GetTag(), kStorageLinear);
        EXPECT_EQ(mapper.NormalizedToMapped(0.25f), 0.25f);
        EXPECT_EQ(mapper.ValueToNormalized(0.25f), 0.25f);
    }
    const PotardMapper byName(0.0f, 1.0f, CreatePotardMapping("Exp(0)"));
    EXPECT_EQ(byName.NormalizedToMapped(0.25f), 0.25f);
    EXPECT_EQ(byName.ValueToNormalized(0.25f), 0.25f);
}

TEST(MakePotardMapping, InverseRangeChecks)
{
    struct Range
    {
        float low;
        float high;
        const char* message;
    };
    // The zero check comes before the order check, and touching zero counts as crossing it. A NaN
    // low bound is refused either way: with a high bound of 1 by the first check, with -1 by the
    // second. A range entirely below zero is accepted.
    const Range ranges[] = {
        {0.0f, 10.0f, "Inverse Mapping range should not cross 0 value"},
        {-1.0f, 1.0f, "Inverse Mapping range should not cross 0 value"},
        {kNaN, 1.0f, "Inverse Mapping range should not cross 0 value"},
        {10.0f, 1.0f, "Max value must be bigger than min value"},
        {5.0f, 5.0f, "Max value must be bigger than min value"},
        {kNaN, -1.0f, "Max value must be bigger than min value"},
        {-10.0f, -1.0f, "<no exception>"},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(CExceptionMessage([&] { MakePotardMapping(kMappingInverse, r.low, r.high); }), r.message)
            << r.low << " " << r.high;
}

namespace
{
// A mapping name with its arguments, and the tag and parameters the finished curve must report.
struct NamedCase
{
    const char* text;
    int32_t tag;
    float first;
    float second;
};

// Spaces next to a number are accepted, and a missing order becomes 1, as for "Exp". PotA keeps
// its fixed rate whatever argument it is given. The second parameter is reported only by kinds
// that use it and is 0 otherwise.
const NamedCase kNames[] = {
    {"linear", 1, 0.0f, 0.0f},
    {"reverse", 2, 0.0f, 0.0f},
    {"X(2)", 3, 2.0f, 0.0f},
    {"X( 2.5)", 3, 2.5f, 0.0f},
    {"X(2.5 )", 3, 2.5f, 0.0f},
    {"InvX(3)", 4, 3.0f, 0.0f},
    {"Exp", 5, 1.0f, 0.0f},
    {"Exp(-3)", 5, -3.0f, 0.0f},
    {"BipolarExp(2)", 6, 2.0f, 0.0f},
    {"BipolarX(1.5)", 7, 1.5f, 0.0f},
    {"BipolarVariableCenterInvPow(3,0.25)", 8, 3.0f, 0.25f},
    {"PotA", 5, 4.429489f, 0.0f},
    {"PotA(12)", 5, 4.429489f, 0.0f},
    {"EnveloppeTime", 9, 0.0f, 0.0f},
    {"MixerTime", 10, 0.0f, 0.0f},
    {"VuMeter", 11, 0.0f, 0.0f},
    {"Harmonic(4)", 12, 4.0f, 0.0f},
    {"PiecewiseLinear(0.2)", 13, 0.2f, 0.0f},
    {"Inverse(-10,-1)", 14, -10.0f, -1.0f},
    {"StToFreq(440,25)", 15, 440.0f, 25.0f},
};

struct BadName
{
    const char* text;
    std::string message;
};

// Defined above the table that appends it, since objects in one source file are initialised in the
// order they are written.
const std::string kExpected =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";

// Arguments are checked before the name: "Foo()" is malformed, while "Foo(2)" is an unknown
// mapping. A number too large for a float, such as 1e50, is malformed as well. Names are case
// sensitive, so "Linear" is not found although "linear" is.
const BadName kBadNames[] = {
    {"Exp()", "Not well formed mapping tag Exp()" + kExpected},
    {"Exp(3", "Not well formed mapping tag Exp(3" + kExpected},
    {"X(a)", "Not well formed mapping tag X(a)" + kExpected},
    {"X(2,)", "Not well formed mapping tag X(2,)" + kExpected},
    {"X(,2)", "Not well formed mapping tag X(,2)" + kExpected},
    {"X(1e50)", "Not well formed mapping tag X(1e50)" + kExpected},
    {"Foo()", "Not well formed mapping tag Foo()" + kExpected},
    {"Linear", "Potard Mapping not found Linear"},
    {"Foo(2)", "Potard Mapping not found Foo(2)"},
    {"", "Potard Mapping not found "},
    {"Inverse(0,10)", "Inverse Mapping range should not cross 0 value"},
    {"Inverse(10,1)", "Max value must be bigger than min value"},
};
} // namespace

TEST(CreatePotardMapping, BuildsEveryNamedKind)
{
    for (const NamedCase& c : kNames)
    {
        // A range of 0 to 1 is enough, as only the tag and the parameters are compared here.
        const PotardMapper mapper(0.0f, 1.0f, CreatePotardMapping(c.text));
        EXPECT_EQ(mapper.GetTag(), c.tag) << c.text;
        EXPECT_FLOAT_EQ(mapper.GetMapping().GetFirstParameter(), c.first) << c.text;
        EXPECT_FLOAT_EQ(mapper.GetMapping().GetSecondParameter(), c.second) << c.text;
    }
    // Same curve as the numbered factory.
    const PotardMapper named(0.0f, 1.0f, CreatePotardMapping("StToFreq(440,25)"));
    EXPECT_FLOAT_EQ(named.NormalizedToMapped(0.0f), 440.0f);
    EXPECT_FLOAT_EQ(named.NormalizedToMapped(1.0f), 1760.0f);
}

TEST(CreatePotardMapping, ReportsUnknownNamesAndMalformedArguments)
{
    for (const BadName& bad : kBadNames)
        EXPECT_EQ(CExceptionMessage([&] { CreatePotardMapping(bad.text); }), bad.message) << bad.text;
}

TEST(CreatePotardMapping, SplitsNameAndArguments)
{
    EXPECT_EQ(GetMappingBaseName("Exp(3)"), "Exp");
    EXPECT_EQ(GetMappingBaseName("linear"), "linear");
    // The name ends at the last opening parenthesis, so earlier ones stay part of it.
    EXPECT_EQ(GetMappingBaseName("a(b)(c)"), "a(b)");
    // Without arguments the order is 1 and the centre 0.5; with one argument only the centre keeps
    // its default.
    EXPECT_EQ(ParseMappingArguments("Exp"), std::make_pair(1.0f, 0.5f));
    EXPECT_EQ(ParseMappingArguments("Exp(3)"), std::make_pair(3.0f, 0.5f));
    EXPECT_EQ(ParseMappingArguments("B(3,0.25)"), std::make_pair(3.0f, 0.25f));
    // A leading plus sign and an exponent are accepted: +2.5e1 is 25.
    EXPECT_EQ(ParseMappingArguments("B(+2.5e1,-1)"), std::make_pair(25.0f, -1.0f));
    EXPECT_EQ(ParseMappingArguments("B(1,2,3)"), std::make_pair(1.0f, 3.0f)); // order "1,2" reads as 1
}
