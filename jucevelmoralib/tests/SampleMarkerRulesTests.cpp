// The marker rules as functions: parameter values and drags kept within the trim range and the minimum loop
// width, the loop that follows, preserved loop sizes, the handle triangles and the tie-breaks of the hit test.
#include "jucevelmoralib/src/Samples/SampleMarkerRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rules = JuceVelmoraLib::SampleMarkerRules;
using rules::Write;

namespace
{
// Arguments follow the index order of mPositions: both trims, then both loop markers. Fields not
// set here keep their defaults, so a test sets an active loop or an unbound marker afterwards.
rules::State Loop(float tS, float tE, float lS, float lE, float mL)
{
    rules::State state;
    state.mPositions = {tS, tE, lS, lE};
    state.mMinLoopWidth = mL;
    return state;
}

// The tolerance absorbs float rounding: 0.5f - 0.1f need not equal 0.4f bit for bit.
void ExpectPositions(const rules::State& state, std::array<float, 4> expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(state.mPositions[i], expected[i], 1e-6f) << what << " marker " << i;
}

TEST(SampleMarkerRulesTests, ParameterValuesAreCorrectedAndPushTheLoop)
{
    struct Case
    {
        const char* what;
        rules::State state;
        int marker;
        float x;
        std::array<float, 4> expected;
        // Order counts here: a loop marker that gets pushed is written before the marker being
        // set.
        std::vector<int> written;
    };
    // In the first case 0.45 exceeds 0.5 - 0.1, so the trim start stops at 0.4 and lifts the loop
    // start from 0 to 0.4. The loop end stays at 0.42 although the loop is then only 0.02 wide:
    // setting a trim this way brings loop markers inside the trim but does not restore the minimum
    // width. In the third case the loop even shrinks to nothing, 0.4 to 0.4.
    const Case cases[] = {
        {"trim start past the end less the minimum",
         Loop(0, 0.5f, 0, 0.42f, 0.1f),
         rules::kTrimStart,
         0.45f,
         {0.4f, 0.5f, 0.4f, 0.42f},
         {rules::kLoopStart, rules::kTrimStart}},
        {"trim start below 0",
         Loop(0.2f, 1, 0.3f, 0.6f, 0),
         rules::kTrimStart,
         -1.0f,
         {0, 1, 0.3f, 0.6f},
         {rules::kTrimStart}},
        {"trim end below the start plus the minimum",
         Loop(0.3f, 1, 0.4f, 0.9f, 0.1f),
         rules::kTrimEnd,
         0.2f,
         {0.3f, 0.4f, 0.4f, 0.4f},
         {rules::kLoopEnd, rules::kTrimEnd}},
        {"trim end above 1", Loop(0, 0.5f, 0, 0.5f, 0), rules::kTrimEnd, 2.0f, {0, 1, 0, 0.5f}, {rules::kTrimEnd}},
        {"loop start within range",
         Loop(0.1f, 0.9f, 0.2f, 0.8f, 0.1f),
         rules::kLoopStart,
         0.5f,
         {0.1f, 0.9f, 0.5f, 0.8f},
         {}},
        {"loop start kept below the end less the minimum",
         Loop(0.1f, 0.9f, 0.2f, 0.8f, 0.1f),
         rules::kLoopStart,
         0.75f,
         {0.1f, 0.9f, 0.7f, 0.8f},
         {rules::kLoopStart}},
        {"loop end kept inside the trim",
         Loop(0.1f, 0.9f, 0.2f, 0.8f, 0.1f),
         rules::kLoopEnd,
         0.95f,
         {0.1f, 0.9f, 0.2f, 0.9f},
         {rules::kLoopEnd}},
    };
    for (const Case& c : cases)
    {
        rules::State state = c.state;
        std::vector<Write> writes;
        rules::ApplyParameter(state, c.marker, c.x, false, writes);
        ExpectPositions(state, c.expected, c.what);
        std::vector<int> written;
        for (const Write& w : writes)
            written.push_back(w.mMarker);
        EXPECT_EQ(written, c.written) << c.what;
    }
    // Forced: the value is written back even when it needed no correction; unbound markers never are.
    rules::State state = Loop(0, 1, 0, 1, 0);
    std::vector<Write> writes;
    rules::ApplyParameter(state, rules::kLoopEnd, 0.7f, true, writes);
    EXPECT_EQ(writes, (std::vector<Write> {{rules::kLoopEnd, 0.7f}}));
    // Being unbound outranks both forcing and correction: 2.0 is out of range, yet nothing is
    // written.
    state.mBound[rules::kLoopEnd] = false;
    writes.clear();
    rules::ApplyParameter(state, rules::kLoopEnd, 2.0f, true, writes);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(rules::ApplyParameter(state, 6, 0.3f, true, writes), 0.3f);
}

TEST(SampleMarkerRulesTests, DragsPushTheLoopByTheMinimumWidthAndMayPreserveItsSize)
{
    rules::State state = Loop(0, 0.5f, 0, 0.42f, 0.1f);
    std::vector<Write> writes;
    // The return value is the corrected position, 0.4, not the requested 0.45. Unlike
    // ApplyParameter with the same numbers, the drag also moves the loop end, from 0.42 to 0.4 +
    // 0.1 = 0.5, to keep the minimum width.
    EXPECT_NEAR(rules::ApplyDrag(state, rules::kTrimStart, 0.45f, writes), 0.4f, 1e-6f);
    ExpectPositions(state, {0.4f, 0.5f, 0.4f, 0.5f}, "trim start drag");
    EXPECT_TRUE(state.mLoopResetPending);
    EXPECT_NEAR(state.mSavedLoopLength, 0.1f, 1e-6f);

    state = Loop(0, 1, 0.3f, 0.5f, 0);
    state.mPreserveLoopSize = true;
    state.mSavedLoopLength = 0.2f;
    rules::ApplyDrag(state, rules::kLoopStart, 0.5f, writes);
    ExpectPositions(state, {0, 1, 0.5f, 0.7f}, "preserved loop");
    // With the trim end at 0.6 the saved length no longer fits: 0.55 + 0.2 = 0.75, so the loop end
    // stops at the trim and the loop becomes shorter.
    state.mPositions[rules::kTrimEnd] = 0.6f;
    rules::ApplyDrag(state, rules::kLoopStart, 0.55f, writes);
    EXPECT_NEAR(state.mPositions[rules::kLoopEnd], 0.6f, 1e-6f);

    // The trim end pulls the loop below it; an active loop needs no reset.
    state = Loop(0, 1, 0.6f, 0.9f, 0.1f);
    state.mLoopActive = true;
    rules::ApplyDrag(state, rules::kTrimEnd, 0.5f, writes);
    ExpectPositions(state, {0, 0.5f, 0.4f, 0.5f}, "trim end drag");
    EXPECT_FALSE(state.mLoopResetPending);

    state = Loop(0.2f, 0.8f, 0.3f, 0.6f, 0.1f);
    // 0.1 lies before the loop start, so the end stops at 0.3 + 0.1 = 0.4. Moving a loop marker
    // requests no reset, even with the loop inactive.
    rules::ApplyDrag(state, rules::kLoopEnd, 0.1f, writes);
    EXPECT_NEAR(state.mPositions[rules::kLoopEnd], 0.4f, 1e-6f);
    EXPECT_FALSE(state.mLoopResetPending);
}

TEST(SampleMarkerRulesTests, PositionsOutsideTheUnitAreClamped)
{
    EXPECT_EQ(rules::ClampToUnit(-0.5f), 0.0f);
    // NaN fails every ordered comparison, so a clamp made of two plain comparisons would let it
    // through; it has to come out as 0.
    EXPECT_EQ(rules::ClampToUnit(NAN), 0.0f);
    EXPECT_EQ(rules::ClampToUnit(1.5f), 1.0f);
    EXPECT_EQ(rules::ClampToUnit(0.25f), 0.25f);
}

// Height 100 times 0.25 gives handles 25 units in size. With y growing downwards, trims occupy 0
// to 25 and loop markers 75 to 100; start handles extend to the right of their line, end handles
// to the left.
TEST(SampleMarkerRulesTests, HandlesHangFromTheTopAndStandOnTheBottom)
{
    using P = rules::Point;
    // A ratio of 0.25 keeps every coordinate exact.
    EXPECT_EQ(rules::BuildMarkerShape(rules::kTrimStart, 50, 0.25f, 100, false),
              (rules::Triangle {P {50, 25}, P {75, 12.5f}, P {50, 0}}));
    EXPECT_EQ(rules::BuildMarkerShape(rules::kTrimEnd, 50, 0.25f, 100, false),
              (rules::Triangle {P {50, 25}, P {25, 12.5f}, P {50, 0}}));
    EXPECT_EQ(rules::BuildMarkerShape(rules::kLoopStart, 50, 0.25f, 100, false),
              (rules::Triangle {P {50, 75}, P {50, 100}, P {75, 100}}));
    // With the last argument true the third point sits at half the handle's height, 87.5, instead
    // of on the bottom edge.
    EXPECT_EQ(rules::BuildMarkerShape(rules::kLoopEnd, 50, 0.25f, 100, true),
              (rules::Triangle {P {50, 75}, P {50, 100}, P {25, 87.5f}}));
}

TEST(SampleMarkerRulesTests, TheHitTestFindsHandlesThenLinesWithItsTieBreaks)
{
    struct Case
    {
        const char* what;
        std::array<float, 4> x;
        rules::Point point;
        bool loopHidden;
        int expected;
    };
    // At height 100 a line is hit from 10 units away but not from 20. In the last two cases the
    // point lies inside the start marker's triangle, yet the end wins: with both trims at 0 the
    // start has no room to move while the end can still go right, and a loop packed against the
    // trim start can likewise be opened by its end.
    const Case cases[] = {
        {"trim start handle", {100, 300, 150, 250}, {105, 5}, false, rules::kTrimStart},
        {"trim end line, upper half", {100, 300, 150, 250}, {295, 40}, false, rules::kTrimEnd},
        {"loop start line, lower half, 0.1 H away", {100, 300, 150, 250}, {140, 60}, false, rules::kLoopStart},
        {"0.2 H away from the loop start", {100, 300, 150, 250}, {130, 60}, false, rules::kNone},
        {"hidden loop: the lower half grabs the trim", {100, 300, 150, 250}, {103, 60}, true, rules::kTrimStart},
        {"hidden loop handle is not hit", {100, 300, 150, 250}, {152, 98}, true, rules::kNone},
        {"both trims at the left edge: the end", {0, 0, 150, 250}, {2, 5}, false, rules::kTrimEnd},
        {"loop pinned to the trim start: the end", {100, 300, 100, 101}, {103, 98}, false, rules::kLoopEnd},
    };
    for (const Case& c : cases)
    {
        std::array<rules::Triangle, 4> handles;
        for (int i = 0; i < 4; ++i)
            handles[static_cast<size_t>(i)] = rules::BuildMarkerShape(i, c.x[static_cast<size_t>(i)], 0.15f, 100,
                                                                      false);
        EXPECT_EQ(rules::FindMarkerAt(c.point, c.x, handles, 0.15f, 100, c.loopHidden), c.expected) << c.what;
    }
}
} // namespace
