// The note curve: its record read and repaired, written whole at every drag with the note table, the
// parameter count with and without the table, the monitor columns, and records of every wrong size.
#include "jucevelmoralib/src/widgets/curves/NoteCurveEditor.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using JuceVelmoraLib::NoteCurveEditor;
using JuceVelmoraLib::NoteCurveRecord;
namespace gui = testkit::gui;

namespace
{
// Builds the note curve widget from XML and checks what it stores and what it shows. The helpers
// turn chosen counts and points into raw bytes, build the widget on them and read the curve and
// table parameters back. Handlers are called directly, so a test decides when the model changes
// and when the view hears of it. A journal of parameter writes lets their order be checked as well
// as their content.
constexpr std::int32_t kCurve = 500;
constexpr std::int32_t kTable = 501;

std::string Record(std::int32_t count, const std::vector<std::pair<float, float>>& points,
                   const std::vector<float>& tensions = {})
{
    // The count is set apart from the points, so a test can store one that disagrees with them,
    // such as 40 with two points. Nothing here checks bounds: pass no more points than the arrays
    // hold.
    NoteCurveRecord record;
    record.mCount = count;
    for (size_t i = 0; i < points.size(); ++i)
    {
        record.mX[i] = points[i].first;
        record.mY[i] = points[i].second;
    }
    for (size_t i = 0; i < tensions.size(); ++i)
        record.mTension[i] = tensions[i];
    return record.ToBytes();
}

struct Notes
{
    explicit Notes(const std::string& data, const std::string& attributes = {}, bool withTable = true)
    {
        std::string children;
        // Binding order is the order of this string: 128 note parameters whose id is the note
        // number, then the curve, then the table if wanted. Leaving the table out makes the list
        // one short.
        for (int i = 0; i < 128; ++i)
        {
            gui.AddParameter("M" + std::to_string(i), i);
            children += R"(<multiple_params param="M)" + std::to_string(i) + R"("/>)";
        }
        auto& curve = gui.AddParameter("Curve", kCurve);
        curve.dataSize = 384;
        curve.data = data;
        children += R"(<multiple_params param="Curve"/>)";
        if (withTable)
        {
            auto& table = gui.AddParameter("Table", kTable);
            table.dataSize = 512;
            table.data.assign(512, '\0');
            children += R"(<multiple_params param="Table"/>)";
        }
        built = gui.Build(R"(<notecurveeditor title="n" x="0" y="0" w="254" h="200" max-points="8" )"
                          R"(segment-color="0xFFFF0000" )" +
                          attributes + ">" + children + "</notecurveeditor>");
        editor = gui.Find<NoteCurveEditor>("n");
    }
    NoteCurveRecord Stored()
    {
        return NoteCurveRecord::FromBytes(gui.Parameter(kCurve).data.data(), gui.Parameter(kCurve).data.size());
    }
    std::vector<float> Table()
    {
        std::vector<float> values(128);
        std::memcpy(values.data(), gui.Parameter(kTable).data.data(),
                    std::min<size_t>(512, gui.Parameter(kTable).data.size()));
        return values;
    }

    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    NoteCurveEditor* editor = nullptr;
};
} // namespace

TEST(NoteCurveEditor, ParameterCountDependsOnTheNoteTable)
{
    const std::string line = Record(2, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    Notes withTable(line);
    ASSERT_TRUE(withTable.built) << withTable.gui.Error();
    EXPECT_TRUE(withTable.editor->mBipolar);
    EXPECT_EQ(withTable.editor->GetNumPointsShown(), 2);

    Notes missing(line, {}, false);
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("Note curve editor - Wrong number of parameters"), std::string::npos);

    Notes off(line, R"(send-to-processor="0" bipolar="0")", false);
    ASSERT_TRUE(off.built) << off.gui.Error();
    EXPECT_FALSE(off.editor->mBipolar);
    off.editor->SendValuesFrom(0);
    EXPECT_EQ(off.gui.Parameter(kCurve).data.size(), 384u);
}

TEST(NoteCurveEditor, ADragRewritesTheWholeRecordAndTheNoteTable)
{
    Notes n(Record(3, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}, {0.0f, 0.0f}));
    ASSERT_TRUE(n.built) << n.gui.Error();
    auto& editor = *n.editor;
    ASSERT_EQ(editor.GetNumPointsShown(), 3);
    n.gui.mParameters.mJournal.clear();
    // The target is the point's own centre, so the drag asks for no movement and the stored points
    // can be compared with those the record was built from.
    editor.PointDragged(*editor.GetPoint(1), 1, editor.GetPoint(1)->GetCentre(),
                        gui::MakeMouseEvent(editor, {0.0f, 0.0f}));
    // The base writes as it moves the point, and the drag writes once more.
    EXPECT_EQ(n.gui.mParameters.mJournal,
              (std::vector<std::string> {"data Curve 384", "data Table 512", "data Curve 384", "data Table 512"}));
    const NoteCurveRecord stored = n.Stored();
    EXPECT_EQ(stored.mCount, 3);
    EXPECT_FLOAT_EQ(stored.mX[2], 1.0f);
    EXPECT_FLOAT_EQ(stored.mY[2], 1.0f);
    // The slot just past the count is checked too, and must hold zero.
    EXPECT_FLOAT_EQ(stored.mX[3], 0.0f);

    // Points at reference (left + 16, top + 16): straight segments give a linear table, ends clamp.
    const std::vector<float> table = n.Table();
    const auto refOf = [&](int i) {
        return juce::Point<float>(float(editor.GetPoint(i)->getX() + 16), float(editor.GetPoint(i)->getY() + 16));
    };
    // The widget is 254 wide, so note n samples at x = 2n: note 63 at 126. Three points make two
    // segments, so the loop steps once at most, when the sample reaches the middle point. From the
    // last point on, the level stays at that point's.
    const auto expected = [&](int note) {
        const float d = float(int(254.0f * float(note) / 127.0f));
        int k = 0;
        while (k < 1 && refOf(k + 1).x <= d)
            ++k;
        if (d >= refOf(2).x)
            return 1.0f - refOf(2).y / 200.0f;
        const auto a = refOf(k);
        const auto b = refOf(k + 1);
        return 1.0f - (a.y + (b.y - a.y) * (d - a.x) / (b.x - a.x)) / 200.0f;
    };
    for (const int note : {0, 20, 63, 100, 127})
        EXPECT_NEAR(table[size_t(note)], expected(note), 1e-4f) << note;
    // Record y counts down from the top, so the rising stored y gives falling table values.
    EXPECT_GT(table[0], table[100]);
}

TEST(NoteCurveEditor, BentSegmentsFollowTheExponentialShape)
{
    Notes n(Record(2, {{0.0f, 0.0f}, {1.0f, 1.0f}}, {4.0f}));
    ASSERT_TRUE(n.built) << n.gui.Error();
    const auto table = n.editor->ComputeNoteTable();
    const float gx = float(n.editor->GetPoint(0)->getX() + 16);
    const float gy = float(n.editor->GetPoint(0)->getY() + 16);
    const float cx = float(n.editor->GetPoint(1)->getX() + 16);
    const float cy = float(n.editor->GetPoint(1)->getY() + 16);
    // Note 64 samples at x = 128, near the middle. At t = 0.5 the shape gives (e^2 - 1) / (e^4 -
    // 1), about 0.12, where a straight segment gives 0.5, so a lost tension would fail the check.
    const float d = float(int(254.0f * 64.0f / 127.0f));
    const float t = (d - gx) / (cx - gx);
    EXPECT_NEAR(table[64], 1.0f - (gy + (cy - gy) * std::expm1(4.0f * t) / std::expm1(4.0f)) / 200.0f, 1e-4f);
}

TEST(NoteCurveEditor, BadRecordsAreRepairedAndShownFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::string data;
        int points;
    };
    // All ones in the first four bytes is a count of -1. It must be raised to 2, not taken as a
    // large unsigned count and cut to 8.
    std::string huge = Record(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    const std::uint32_t all = 0xFFFFFFFFu;
    std::memcpy(huge.data(), &all, 4);
    // The last number is the count expected after repair: at least 2, at most the 8 of max-points.
    // Bytes 5, 5, 5 with a zero fourth make 328965 on a little-endian machine, hence 8. The
    // 100-byte record keeps its 5, since only later values are cut off.
    const std::vector<Case> cases {
        {"count 1", Record(1, {{0.0f, 0.0f}}), 2},
        {"empty", std::string(), 2},
        {"3 bytes of a huge count", std::string(3, '\x05'), 8},
        {"100 bytes", Record(5, {{0.0f, 0.1f}, {0.2f, 0.3f}}).substr(0, 100), 5},
        {"count -1", huge, 2},
        {"count 40", Record(40, {{0.0f, 0.0f}, {1.0f, 1.0f}}), 8},
        {"NaN x", Record(2, {{nan, 0.0f}, {1.0f, nan}}), 2},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("preset debug\n");
        Notes n(c.data);
        ASSERT_TRUE(n.built) << c.name << " " << n.gui.Error();
        n.editor->UpdateViewFromModel(kCurve);
        EXPECT_EQ(n.editor->GetNumPointsShown(), c.points) << c.name;
        EXPECT_EQ(n.editor->GetRecord().mCount, c.points) << c.name;
        // The stored record is checked only where two points are expected and the count arrived
        // whole, which leaves out the empty and three-byte inputs.
        if (c.points == 2 && c.data.size() >= 4)
        {
            EXPECT_EQ(n.Stored().mCount, 2) << c.name;
        }
        for (int i = 0; i < n.editor->GetNumPointsShown(); ++i)
        {
            EXPECT_TRUE(std::isfinite(n.editor->GetX()[size_t(i)])) << c.name;
            EXPECT_TRUE(std::isfinite(n.editor->GetY()[size_t(i)])) << c.name;
        }
        // NaN fails both comparisons, so this check rejects it as well.
        for (const float v : n.editor->ComputeNoteTable())
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << c.name;
        EXPECT_TRUE(gui::PaintComponent(*n.editor).isValid());
    }
    testkit::LogCapture log("preset debug\n");
    Notes one(Record(1, {{0.0f, 0.0f}}));
    EXPECT_FALSE(one.editor->ConsumeGuiData(one.gui.Parameter(kCurve).data.data(), 384));
    EXPECT_TRUE(log.Contains("Note curve editor : corrupted preset data"));
    EXPECT_EQ(one.Stored().mCount, 2);
}

TEST(NoteCurveEditor, MonitorColumnsShowFullBarsOnlyAtOne)
{
    Notes n(Record(2, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    ASSERT_TRUE(n.built) << n.gui.Error();
    auto& editor = *n.editor;
    // Parameter 60 belongs to note 60. Zero starts no fade; 0.5 starts the counter at 20 but gives
    // no bar, while 1 gives a bar of the full widget height, 200.
    n.gui.Parameter(60).value = 0.0f;
    editor.UpdateViewFromModel(60);
    EXPECT_EQ(editor.GetCounter(60), 0);
    EXPECT_FALSE(editor.IsFading());
    n.gui.Parameter(60).value = 0.5f;
    editor.UpdateViewFromModel(60);
    EXPECT_EQ(editor.GetCounter(60), 20);
    EXPECT_EQ(editor.GetBarHeight(60), 0);
    n.gui.Parameter(61).value = 1.0f;
    editor.UpdateViewFromModel(61);
    EXPECT_EQ(editor.GetBarHeight(61), 200);
    EXPECT_TRUE(gui::PaintComponent(editor).isValid());
    // Twenty steps match the starting counter of 20 seen on note 60; the fade is over only when
    // both columns have run out.
    for (int tick = 0; tick < 20; ++tick)
        editor.StepFade();
    EXPECT_EQ(editor.GetCounter(61), 0);
    EXPECT_FALSE(editor.IsFading());
}
