// The function editor's model and record: both curve laws, magnetic snapping, pinned ends without edge
// continuity, shifting with wraps, mirroring twice, duplication, the tessellation of an empty and a flat list,
// the record round trip and records from presets that lie about their size, count or values.
#include "jucevelmoralib/src/widgets/curves/FunctionPoints.h"
#include "jucevelmoralib/src/widgets/curves/FunctionRecord.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using JuceVelmoraLib::BendableSegment;
using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::FunctionPoints;
using JuceVelmoraLib::FunctionRecordEntry;

namespace
{
// The owners the breakpoints report to: a tension limit of 1000 and nothing else.
class Owners : public DraggablePoint::Owner, public BendableSegment::Owner
{
public:
    // The tests change the model by direct calls, so the owner has nothing to do when a breakpoint
    // or a segment reports back.
    void PointDragged(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) override {}
    int GetPointY(int) override { return 0; }
    void CurveChanged(int) override {}
    void CurveReset(int) override {}
    void LayoutSegment(int) override {}
    void SegmentReset(int, bool) override {}
    // The same 1000 is passed to Evaluate and BuildVertices as the tension limit, and it is the
    // -1000 that the round trip expects. These must agree.
    float GetMaxCurve() override { return 1000.0f; }
    void SegmentDragged(BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&) override {}
};

class FunctionModel : public testing::Test
{
protected:
    // 420 x 220 with a margin of 10: a drawable area of 400 x 200.
    FunctionModel() { mModel.SetScreenProperties(420.0f, 220.0f, 10.0f); }

    // Inserts the points in the order given. mOwners is passed twice because it is the owner of
    // both the points and the segments.
    void Add(std::initializer_list<std::pair<float, float>> points)
    {
        for (const auto& [x, y] : points)
            mModel.InsertPoint(x, y, &mOwners, &mOwners, 0.0f, true);
    }
    // Copies the positions in list order, so one comparison checks the order as well as the
    // values.
    std::vector<float> Xs() const
    {
        std::vector<float> xs;
        for (const auto& record : mModel.mPoints)
            xs.push_back(record.mX);
        return xs;
    }

    // Declared before the model so that it is destroyed after it; the breakpoints are given its
    // address.
    Owners mOwners;
    FunctionPoints mModel;
};

// Builds a record as a 4-byte count followed by floats, three to an entry, cut or filled with
// zeros to exactly the given size. The count is written as told, even when the floats do not match
// it.
std::vector<std::uint8_t> Record(std::uint32_t count, const std::vector<float>& floats, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size, 0);
    // A record under 4 bytes has no room for the count and stays all zero.
    if (size >= 4)
        std::memcpy(bytes.data(), &count, 4);
    // Whole floats only: with 100 bytes the last one that fits is number 24, as 4 + 4 x 24 = 100.
    for (std::size_t i = 0; i < floats.size() && 4 + 4 * (i + 1) <= size; ++i)
        std::memcpy(bytes.data() + 4 + 4 * i, &floats[i], 4);
    return bytes;
}
} // namespace

TEST(FunctionCurve, EvaluatesBothLaws)
{
    struct Case
    {
        bool mode;
        float tension;
        float x;
        float expected;
    };
    // In the cosine law the position is raised to the power tension + 1 first. At the limit 0.5 to
    // the power 1001 is 0 as a float, so the curve still sits at its start. The other law becomes
    // a step at both limits: it holds the start at 1000 and has already reached the end at -1000.
    const Case cases[] = {
        {false, 0.0f, 0.5f, 0.5f}, // straight
        {true, 0.0f, 0.5f, 0.5f},  // raised cosine at the middle
        {true, 0.0f, 0.25f, (1.0f - std::cos(juce::MathConstants<float>::pi * 0.25f)) / 2.0f},
        {true, 1000.0f, 0.5f, (1.0f - std::cos(juce::MathConstants<float>::pi * std::pow(0.5f, 1001.0f))) / 2.0f},
        {false, 1000.0f, 0.5f, 0.0f}, // a step holds the start
        {false, -1000.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FunctionPoints::Evaluate(c.mode, 1000.0f, 0.0f, 0.0f, 1.0f, 1.0f, c.x, c.tension), c.expected,
                    1e-5f)
            << c.mode << " " << c.tension << " " << c.x;
    // A segment of no width would divide by zero when the position is scaled to its length. Both
    // laws must return the start level 0.3 exactly.
    for (const bool mode : {false, true})
        EXPECT_EQ(FunctionPoints::Evaluate(mode, 1000.0f, 2.0f, 0.3f, 2.0f, 0.9f, 2.0f, 10.0f), 0.3f);
}

TEST_F(FunctionModel, SnapsOnlyWithinItsMagneticDistance)
{
    mModel.mSnap = true;
    mModel.mHorizontalGrid = 16; // lines every 25 pixels, snapping within 400 / 64 = 6.25
    mModel.mVerticalGrid = 4;    // lines every 50 pixels, snapping within 200 / 24
    // The border belongs to the snapping range: 41.25 is exactly 6.25 from the line at 35 and
    // snaps, while 41.5 is 6.5 away and stays.
    EXPECT_FLOAT_EQ(mModel.Snap(10.0f + 25.0f + 6.25f, 60.0f, false).x, 35.0f);
    EXPECT_FLOAT_EQ(mModel.Snap(10.0f + 25.0f + 6.5f, 60.0f, false).x, 41.5f);
    // The nearest horizontal line is at 10 + 50 = 60, and 5 pixels are within 200 / 24 = 8.33. The
    // last argument set to true leaves the position as it is.
    EXPECT_FLOAT_EQ(mModel.Snap(100.0f, 65.0f, false).y, 60.0f);
    EXPECT_FLOAT_EQ(mModel.Snap(100.0f, 65.0f, true).y, 65.0f);
}

TEST_F(FunctionModel, WithoutEdgeContinuityTheEndsArePinned)
{
    mModel.mEdgeContinuity = false;
    Add({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}});
    // MovePoint takes pixels. The ends stay at 10 and 410, the two edges of the drawable area,
    // however far they are dragged sideways.
    mModel.MovePoint(*mModel.mPoints[0].mPoint, 200.0f, 100.0f, true);
    EXPECT_FLOAT_EQ(mModel.mPoints[0].mPixelX, 10.0f);
    mModel.MovePoint(*mModel.mPoints[2].mPoint, 20.0f, 100.0f, true);
    EXPECT_FLOAT_EQ(mModel.mPoints[2].mPixelX, 410.0f);
    // An inner point stops at its neighbours.
    mModel.MovePoint(*mModel.mPoints[1].mPoint, 900.0f, 100.0f, true);
    EXPECT_FLOAT_EQ(mModel.mPoints[1].mX, 1.0f);
    // Removing either end is refused, which leaves all three points in place.
    mModel.RemovePoint(0);
    mModel.RemovePoint(2);
    EXPECT_EQ(mModel.mPoints.size(), 3u);
    EXPECT_EQ(mModel.Shift(false), 0);
    EXPECT_FALSE(mModel.mPoints.back().mSegment->isVisible()); // no wrap segment
}

TEST_F(FunctionModel, ShiftWrapsAndKeepsTheWrappedPointFirst)
{
    // A grid of 4 makes one shift a quarter. 0, 0.25 and 0.5 move up to 0.25, 0.5 and 0.75, and
    // 1.0 becomes 1.25 and wraps to 0.25. It now shares its place with the point from 0, so the
    // levels are needed to tell which comes first.
    mModel.mHorizontalGrid = 4;
    Add({{0.0f, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.3f}, {1.0f, 0.4f}});
    EXPECT_EQ(mModel.Shift(false), 1);
    EXPECT_EQ(Xs(), std::vector<float>({0.25f, 0.25f, 0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(mModel.mPoints[0].mY, 0.4f); // the one from 1.0
    EXPECT_FLOAT_EQ(mModel.mPoints[1].mY, 0.1f);
    // The owner is called with an index, so each point's own index must follow the new order.
    for (size_t i = 0; i < mModel.mPoints.size(); ++i)
        EXPECT_EQ(mModel.mPoints[i].mPoint->GetIndex(), static_cast<int>(i));
}

TEST_F(FunctionModel, MirroringTwiceRestoresOrderAndTensions)
{
    Add({{0.0f, 0.1f}, {0.3f, 0.8f}, {0.7f, 0.2f}});
    mModel.mPoints[0].mSegment->SetCurve(5.0f);
    mModel.mPoints[1].mSegment->SetCurve(-3.0f);
    // The points at 0, 0.3 and 0.7 go to 1, 0.7 and 0.3 and are put in order again. The tensions 5
    // and -3 therefore change places as well as signs, giving 3 and -5.
    mModel.MirrorHorizontal();
    // The segment from 0.3 to 0.7 is the old one from 0.3 to 0.7 run backwards: its tension changes sign.
    EXPECT_NEAR(mModel.mPoints[0].mX, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(mModel.mPoints[0].mSegment->GetCurve(), 3.0f);
    EXPECT_FLOAT_EQ(mModel.mPoints[1].mSegment->GetCurve(), -5.0f);
    mModel.MirrorHorizontal();
    EXPECT_NEAR(mModel.mPoints[1].mX, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(mModel.mPoints[0].mSegment->GetCurve(), 5.0f);
    EXPECT_FLOAT_EQ(mModel.mPoints[1].mSegment->GetCurve(), -3.0f);
}

TEST_F(FunctionModel, DuplicationRepeatsTheCurveInTheSecondHalf)
{
    Add({{0.0f, 0.1f}, {0.5f, 0.9f}});
    // The curve is squeezed into the first half, 0 and 0.25, and its copy follows at 0.5 and 0.75.
    // One pair comes back for each original point.
    const auto pairs = mModel.DuplicateCurve(&mOwners, &mOwners);
    EXPECT_EQ(pairs.size(), 2u);
    EXPECT_EQ(Xs(), std::vector<float>({0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(mModel.mPoints[3].mY, 0.9f);
}

TEST_F(FunctionModel, TessellatesEmptyAndSingleListsAsFlatLines)
{
    std::vector<float> vertices;
    // With no points the line lies at the middle level, 10 + 0.5 x 200 = 110; a single point at
    // 0.75 gives 160. The same vector is used again below, so BuildVertices has to replace its
    // contents and not add to them.
    mModel.BuildVertices(420.0f, 220.0f, 10.0f, 1000.0f, vertices);
    EXPECT_EQ(vertices, std::vector<float>({10.0f, 110.0f, 410.0f, 110.0f}));
    Add({{0.5f, 0.75f}});
    mModel.BuildVertices(420.0f, 220.0f, 10.0f, 1000.0f, vertices);
    EXPECT_EQ(vertices, std::vector<float>({10.0f, 160.0f, 410.0f, 160.0f}));
    // Curved segments are sampled once per pixel column, straight ones by their ends.
    Add({{0.0f, 0.0f}});
    mModel.mPoints[0].mSegment->SetCurve(3.0f);
    mModel.BuildVertices(420.0f, 220.0f, 10.0f, 1000.0f, vertices);
    EXPECT_GT(vertices.size(), 400u);
    for (const float v : vertices)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(FunctionModel, TheRecordRoundTrips)
{
    Add({{0.0f, 0.25f}, {0.4f, 1.0f}, {0.9f, 0.5f}});
    // A stored curve of 0 is the lower end of the tension range, so it comes back as -1000 on the
    // segment and not as a straight line.
    mModel.mPoints[1].mCurve = 0.0f;
    const auto bytes = JuceVelmoraLib::WriteFunctionRecord(mModel.ToRecord(), 900);
    ASSERT_EQ(bytes.size(), 900u);
    EXPECT_EQ(bytes[0], 3);
    // The count takes 4 bytes and three entries of 12 bytes take 36; the rest of the 900 must be
    // zero.
    for (size_t i = 4 + 36; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    FunctionPoints copy;
    copy.SetScreenProperties(420.0f, 220.0f, 10.0f);
    copy.BuildFromData(JuceVelmoraLib::ReadFunctionRecord(bytes.data(), bytes.size(), 72), &mOwners, &mOwners);
    ASSERT_EQ(copy.mPoints.size(), 3u);
    EXPECT_FLOAT_EQ(copy.mPoints[1].mX, 0.4f);
    EXPECT_FLOAT_EQ(copy.mPoints[1].mSegment->GetCurve(), -1000.0f);
    EXPECT_FLOAT_EQ(copy.mPoints[2].mY, 0.5f);
}

TEST(FunctionRecord, LyingRecordsGiveAFiniteViewWithinTheLimit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t limit;
        std::size_t expected;
    };
    // 868 bytes are a count and exactly 72 entries of 12 bytes, so a count of 73 claims one too
    // many. The entries read are limited by the count, by what fits into the bytes and by the
    // limit: 100 bytes hold (100 - 4) / 12 = 8. The count 0xFFFFFFFF times 12 would overflow 32
    // bits. An entry of NaN values is kept but made finite.
    const Case cases[] = {
        {"0 bytes", {}, 72, 0},
        {"3 bytes", Record(1, {}, 3), 72, 0},
        {"100 bytes", Record(8, std::vector<float>(24, 0.5f), 100), 72, 8},
        {"count 0xFFFFFFFF", Record(0xFFFFFFFFu, std::vector<float>(216, 0.25f), 868), 72, 72},
        {"count 73 in 868 bytes", Record(73, std::vector<float>(216, 0.25f), 868), 72, 72},
        {"NaN x", Record(1, {nan, nan, nan}, 868), 72, 1},
        {"over the points limit", Record(50, std::vector<float>(150, 0.5f), 868), 32, 32},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("preset error\n");
        const auto entries = JuceVelmoraLib::ReadFunctionRecord(c.bytes.data(), c.bytes.size(), c.limit);
        EXPECT_EQ(entries.size(), c.expected) << c.name;
        for (const FunctionRecordEntry& entry : entries)
        {
            EXPECT_TRUE(std::isfinite(entry.mX) && std::isfinite(entry.mY) && std::isfinite(entry.mCurve)) << c.name;
        }
        // Declared before the model so that it outlives the points that report to it.
        Owners owners;
        FunctionPoints model;
        model.SetScreenProperties(300.0f, 100.0f, 5.0f);
        model.BuildFromData(entries, &owners, &owners);
        std::vector<float> vertices;
        // The entries go on through the model to the vertices, since finite input alone does not
        // prove finite drawing.
        model.BuildVertices(300.0f, 100.0f, 5.0f, 1000.0f, vertices);
        for (const float v : vertices)
            ASSERT_TRUE(std::isfinite(v)) << c.name;
    }
}
