// The curve preview: its points, quantisation, wrong data, the remanence trails and the tracking counters.
#include "jucevelmoralib/src/widgets/curves/CurveSmallView.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using JuceVelmoraLib::CurveSmallView;

namespace
{
// Feeds a small curve preview with raw parameter data and checks the paths and counters it
// derives. View creates the parameters and builds the preview with the curve bound, plus the
// binding a test passes as extra XML. A test then changes a parameter's value or bytes and calls
// an update method of the preview itself, so each check follows a known update. Floats packs
// values into the byte string that holds curve data.
std::string Floats(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

struct View
{
    // A float curve parameter when floatCurve is set.
    explicit View(int points, const std::string& extra = {}, bool floatCurve = false)
    {
        auto& curve = gui.AddParameter("Curve", 1);
        if (!floatCurve)
        {
            curve.dataSize = static_cast<size_t>(points) * 4;
            curve.data = Floats(std::vector<float>(static_cast<size_t>(points), 0.0f));
        }
        gui.AddParameter("Steps", 2).items = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
        gui.AddParameter("Track", 3);
        auto& remanence = gui.AddParameter("Rem", 4);
        // The 384 bytes hold 32 trails of three 32-bit rows, which gives the history length of 3
        // checked below.
        remanence.dataSize = 128 * 3;
        remanence.data.assign(remanence.dataSize, '\0');
        built = gui.Build(R"(<curve-small-view title="v" x="0" y="0" w=")" + std::to_string(points) +
                          R"(" h="100" color="0xFF0000FF"><multiple_params param="Curve" title="Curve"/>)" + extra +
                          "</curve-small-view>");
        view = gui.Find<CurveSmallView>("v");
    }
    testkit::gui::WidgetFromXml gui {200, 200};
    bool built = false;
    CurveSmallView* view = nullptr;
};
} // namespace

TEST(CurveSmallView, DrawsValuesTopToBottomAndQuantisesInSteps)
{
    EXPECT_EQ(CurveSmallView::YOf(1.0f, 100), 0);
    EXPECT_EQ(CurveSmallView::YOf(-1.0f, 100), 100);
    EXPECT_EQ(CurveSmallView::YOf(0.0f, 101), 50);
    EXPECT_EQ(CurveSmallView::YOf(3.0f, 100), 0);
    EXPECT_EQ(CurveSmallView::YOf(-3.0f, 100), 100);
    EXPECT_EQ(CurveSmallView::RemanenceColour(juce::Colour(0xFF000000u)), juce::Colour(0xFF484848u));

    View v(48, R"(<multiple_params param="Steps" title="Quantization"/>)");
    ASSERT_TRUE(v.built) << v.gui.Error();
    // Adding 0.01 puts the value just inside its ninth, away from the border: 7 / 9 + 0.01 is
    // about 0.788, entry 7. The first and last entries both give a step count of 0.
    for (const auto& [index, steps] : std::vector<std::pair<int, int>> {{0, 0}, {1, 16}, {7, 2}, {8, 0}})
    {
        v.gui.Parameter(2).value = static_cast<float>(index) / 9.0f + 0.01f;
        v.view->UpdateStepFromParam();
        EXPECT_EQ(v.view->mStepCount, steps) << index;
    }
    v.gui.Parameter(2).value = 1.0f / 9.0f + 0.01f;
    v.view->UpdateStepFromParam();
    // With 3 points per step, a point takes the first index of its step: 5 / 3 is 1 in whole
    // numbers, giving 3, and 47 / 3 is 15, giving 45.
    EXPECT_EQ(v.view->Quantised(5), 3);
    EXPECT_EQ(v.view->Quantised(47), 45) << "16 steps of 3 points";
}

TEST(CurveSmallView, DataOfAnotherLengthDrawsNothingAndSaysSo)
{
    View v(8);
    ASSERT_TRUE(v.built) << v.gui.Error();
    testkit::LogCapture log("parameters debug\n");
    v.view->UpdateViewFromModel(1);
    // A path has to exist first, so that the empty paths below mean it was cleared.
    EXPECT_FALSE(v.view->mCurvePath.isEmpty());
    v.gui.Parameter(1).data.resize(3);
    v.view->UpdateViewFromModel(1);
    EXPECT_TRUE(v.view->mCurvePath.isEmpty());
    // 33 bytes contain the eight floats expected plus one more byte. The length has to match
    // exactly, so this is refused like the 3 bytes before.
    v.gui.Parameter(1).data.resize(33);
    v.view->UpdateViewFromModel(1);
    EXPECT_TRUE(v.view->mCurvePath.isEmpty());
    EXPECT_FALSE(log.Containing("Data number incorrectCurve").empty());

    // A float answers its own four bytes, which are no curve.
    View floating(8, {}, true);
    ASSERT_TRUE(floating.built) << floating.gui.Error();
    floating.gui.Parameter(1).value = 0.5f;
    floating.view->UpdateViewFromModel(1);
    EXPECT_TRUE(floating.view->mCurvePath.isEmpty());
    EXPECT_FALSE(log.Containing("Data not found for parameter").empty());

    testkit::gui::WidgetFromXml none;
    EXPECT_FALSE(none.Build(R"(<curve-small-view title="v" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_NE(none.Error().find("Not curve param id for curve-small-view v"), std::string::npos) << none.Error();
}

TEST(CurveSmallView, RemanenceRowsOutsideTheCurveDrawNothing)
{
    View v(8, R"(<multiple_params param="Rem" title="Remanence"/>)");
    ASSERT_TRUE(v.built) << v.gui.Error();
    EXPECT_EQ(v.view->mHistoryLength, 3);
    // Three consecutive rows form one trail, newest first. Trail 0 goes 5, 3, 99; trail 1 starts
    // at 400, outside the 8 points; trail 2 starts at 0. The remaining rows stay at -1.
    std::vector<std::int32_t> rows(32 * 3, -1);
    rows[0] = 5;
    rows[1] = 3;
    rows[2] = 99;
    rows[3] = 400;
    rows[6] = 0;
    std::string& data = v.gui.Parameter(4).data;
    std::memcpy(data.data(), rows.data(), data.size());
    v.view->UpdateViewFromModel(4);
    ASSERT_EQ(v.view->mRemanencePaths.size(), 3u);
    EXPECT_TRUE(v.view->mRemanencePaths[0].isEmpty()) << "the newest step is always empty";
    EXPECT_FALSE(v.view->mRemanencePaths[1].isEmpty()) << "5 down to 3";
    EXPECT_TRUE(v.view->mRemanencePaths[2].isEmpty()) << "99 lies outside the curve and ends the trail";
    EXPECT_FALSE(v.view->mRemanenceHeads.isEmpty());
    testkit::gui::PaintComponent(*v.view);
}

// With nine points, position p falls on index (p + 1) / 2 * 8, so 0 gives 4. The last index and
// the counters carry over between updates, so the order of the values matters.
TEST(CurveSmallView, TrackingClearsThePassedCountersAndStaysInRange)
{
    View v(9, R"(<multiple_params param="Track" title="Tracking"/>)");
    ASSERT_TRUE(v.built) << v.gui.Error();
    CurveSmallView& view = *v.view;
    v.gui.Parameter(3).value = 0.0f;
    view.UpdateViewFromModel(3);
    EXPECT_EQ(view.mTrackingDirection, 0);
    EXPECT_EQ(view.mLastTrackingIndex, 4) << "stopped at the middle point";
    for (const int counter : view.mTrackingCounters)
        EXPECT_EQ(counter, 0);
    // Read as direction 1 and position 0.5, which is index 6. The move from 4 to 6 passes counter
    // 5 and leaves it at 0, while counter 0, not passed, goes up to 1.
    v.gui.Parameter(3).value = 100.5f;
    view.UpdateViewFromModel(3);
    EXPECT_EQ(view.mTrackingDirection, 1);
    EXPECT_EQ(view.mLastTrackingIndex, 6);
    EXPECT_EQ(view.mTrackingCounters[0], 1);
    EXPECT_EQ(view.mTrackingCounters[5], 0);
    // Positions far outside -1..1 stay inside the counters.
    v.gui.Parameter(3).value = 140.0f;
    view.UpdateViewFromModel(3);
    EXPECT_EQ(view.mLastTrackingIndex, 8);
    // Read as direction -1 and position -49, which is limited to index 0, just as 140 above is
    // limited to index 8.
    v.gui.Parameter(3).value = -149.0f;
    view.UpdateViewFromModel(3);
    EXPECT_EQ(view.mTrackingDirection, -1);
    EXPECT_EQ(view.mLastTrackingIndex, 0);
    testkit::gui::PaintComponent(view);
}
