/*
 * Pins the constant tables to their exact contents: the note value lists, the modulation rates
 * built from a rule, the largest float below one and the filter constants held as four-lane
 * vectors. Most checks compare for equality, so a reordered or slightly changed entry fails. The
 * order matters as much as the values, since the tests address entries by index.
 */
#include "engine/core/Filter303Constants.h"
#include "engine/core/NoteValueTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Table = std::vector<float>;

TEST(NoteValueTablesTest, ListsHoldTheirValuesInOrder)
{
    struct Case
    {
        const char* name;
        const dsp::NoteValueTable& table;
        Table expected;
    };
    // The entries are whole numbers or powers of two, which floats hold exactly, so whole lists
    // can be compared with ==.
    const Case cases[] = {
        {"DefaultSyncRate",
         dsp::DefaultSyncRateNoteValues,
         {8, 4, 2, 1, 1 / 2.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 32.f}},
        {"FunctionSyncRate",
         dsp::FunctionSyncRateNoteValues,
         {16, 8, 4, 2, 1, 1 / 2.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 32.f}},
        {"StepLength", dsp::StepLengthNoteValues, {1, 1 / 2.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 32.f}},
        {"SequencerSyncRate", dsp::SequencerSyncRateNoteValues, {1, 1 / 2.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 32.f}},
        {"ArpRate", dsp::ArpRateNoteValues, {0, 1 / 16.f, 1 / 8.f, 1 / 4.f, 1 / 2.f, 1, 2, 4, 8}},
        {"ArpSyncRate", dsp::ArpSyncRateNoteValues, {1 / 2.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 32.f, 1 / 64.f}},
        {"DelaySyncTime", dsp::DelaySyncTimeNoteValues, {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1, 2, 4, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table, c.expected) << c.name;
}

TEST(NoteValueTablesTest, ModulationRatesAreStraightDottedAndTripletLengths)
{
    const Table& rates = dsp::ModulationSyncRateNoteValues;
    ASSERT_EQ(rates.size(), 28u);
    // Rows of v, 3v/4, 2v/3 for v = 8 down to 1/32, each the float nearest to its fraction.
    for (int row = 0; row < 9; ++row)
    {
        // Row 0 gives 8, row 3 gives 1 (entries 9 to 11) and row 8 gives 1/32.
        const double v = std::ldexp(1.0, 3 - row);
        EXPECT_EQ(rates[3 * row], static_cast<float>(v)) << row;
        EXPECT_EQ(rates[3 * row + 1], static_cast<float>(v * 3.0 / 4.0)) << row;
        EXPECT_EQ(rates[3 * row + 2], static_cast<float>(v * 2.0 / 3.0)) << row;
    }
    // Nine rows of three fill entries 0 to 26, and this single value closes the table at 28.
    EXPECT_EQ(rates[27], 1.0f / 64.0f);
    EXPECT_EQ(rates[2], 5.3333335f);
    EXPECT_EQ(rates[9], 1.0f);
    EXPECT_EQ(rates[10], 0.75f);
    EXPECT_EQ(rates[11], 0.6666667f);
    // The descent also holds from row to row, as 2v/3 is still larger than the next row's v/2.
    for (size_t i = 1; i < rates.size(); ++i)
        EXPECT_LT(rates[i], rates[i - 1]) << i;
}

TEST(NoteValueTablesTest, SyncedDelayTimesAtOneHundredTwentyBeatsPerMinute)
{
    const Table& times = dsp::DelaySyncTimeNoteValues;
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]) << i;
    const float tempo = 120.0f;
    // A note value of 1 lasts four beats, or 240 / tempo seconds: 2 s at 120, so 1/32 gives 0.0625
    // s.
    EXPECT_FLOAT_EQ(240.0f * times[0] / tempo, 0.0625f);
    EXPECT_FLOAT_EQ(240.0f * times[5] / tempo, 2.0f);
}

TEST(ConstantTablesTest, LargestFloatBelowOne)
{
    EXPECT_LT(dsp::LargestFloatBelowOne, 1.0f);
    // Adjacent floats, so nothing representable lies between this constant and 1.
    EXPECT_EQ(dsp::LargestFloatBelowOne, std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(dsp::LargestFloatBelowOne, 0.99999994f);
}

TEST(ConstantTablesTest, Filter303LanesAreBroadcast)
{
    const float expected[] = {41.35649f, 201.12085f, 11.161951f,  5.495455E-6f, 3.992016E-17f,
                              1.0f,      0.026f,     -0.8116069f, 0.02496f};
    // Must stop the test on a mismatch, because the loop below indexes the nine expected values by
    // this count.
    ASSERT_EQ(dsp::Filter303ConstantCount, 9u);
    for (size_t i = 0; i < dsp::Filter303ConstantCount; ++i)
    {
        // _mm_store_ps needs a 16-byte aligned target and may fault without it.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, dsp::Filter303Constants[i]);
        for (float lane : lanes)
            EXPECT_EQ(lane, expected[i]) << i;
    }
}
} // namespace
