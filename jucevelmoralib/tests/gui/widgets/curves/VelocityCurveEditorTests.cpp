// The polyline and velocity curve editors: points and the parameter pairs they live in, the quantised writes,
// the count parameter, clicks, drags and right clicks, the monitor bars and their fade, the fixed ends and the
// gaps, the older twin's exact values and point lists, and zero sizes.
#include "jucevelmoralib/src/widgets/curves/BasicCurveEditor.h"
#include "jucevelmoralib/src/widgets/curves/VelocityCurveEditor.h"
#include "jucevelmoralib/src/widgets/legacy/DeprecatedVelocityCurveEditor.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::BasicCurveEditor;
using JuceVelmoraLib::CurveEditorFlags;
using JuceVelmoraLib::DeprecatedVelocityCurveEditor;
using JuceVelmoraLib::VelocityCurveEditor;
namespace gui = testkit::gui;

namespace
{
// The three id ranges are spaced so that they cannot overlap: monitors take 1000 to 1127, the
// count is 2000, and pair k takes 3000 + 2k for x and 3000 + 2k + 1 for y.
constexpr std::int32_t kMonitor = 1000;
constexpr std::int32_t kCount = 2000;
constexpr std::int32_t kPairs = 3000;

// An editor of N points: 128 monitors, the count (a discrete parameter of N + 1 steps) and N pairs.
struct Velocity
{
    // Declares the parameters and their child elements in one order: monitors, count, pairs.
    // extraIds appends single ids after the pairs and monitors shortens the front, which lets a
    // test build a list of the wrong length.
    explicit Velocity(int pairs, const std::vector<std::pair<float, float>>& points = {{0.0f, 0.0f}, {1.0f, 1.0f}},
                      const std::string& attributes = {}, int extraIds = 0, int monitors = 128)
    {
        std::string children;
        for (int i = 0; i < monitors; ++i)
        {
            gui.AddParameter("M" + std::to_string(i), kMonitor + i);
            children += R"(<multiple_params param="M)" + std::to_string(i) + R"("/>)";
        }
        auto& count = gui.AddParameter("Count", kCount);
        for (int n = 0; n <= pairs; ++n)
            count.items.push_back(std::to_string(n));
        // Must come after the items are filled, since SetCount divides by their number.
        SetCount(static_cast<int>(points.size()));
        children += R"(<multiple_params param="Count"/>)";
        for (int k = 0; k < 2 * pairs + extraIds; ++k)
        {
            // Two ids share one point: k / 2 picks the point, an even k its x and an odd k its y,
            // so k = 3 is the y of point 1. Pairs beyond the given points start at 0.
            const float value = size_t(k / 2) < points.size()
                                    ? (k % 2 == 0 ? points[size_t(k / 2)].first : points[size_t(k / 2)].second)
                                    : 0.0f;
            gui.AddParameter("P" + std::to_string(k), kPairs + k, value);
            children += R"(<multiple_params param="P)" + std::to_string(k) + R"("/>)";
        }
        built = gui.Build(R"(<velocitycurveeditor title="v" x="0" y="0" w="200" h="100" )" + attributes + ">" +
                          children + "</velocitycurveeditor>");
        // The tests assert built before they use this pointer; those that expect a refused build
        // read just the error text.
        editor = gui.Find<VelocityCurveEditor>("v");
    }
    void SetCount(int n)
    {
        auto& count = gui.Parameter(kCount);
        // Aims at the middle of step n so that rounding cannot land on a neighbour. With 3 pairs
        // there are 4 items, and a count of 2 gives 2.5 / 4 = 0.625, inside the step from 0.5 to
        // 0.75.
        count.value = (float(n) + 0.5f) / float(count.items.size());
    }
    float Value(std::int32_t id) { return gui.Parameter(id).value; }
    juce::Point<int> Centre(int k) { return editor->GetPoint(k).GetCentre(); }

    // Declared ahead of editor, which is a plain pointer to a widget looked up in this host by its
    // title.
    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    VelocityCurveEditor* editor = nullptr;
};

juce::ModifierKeys Right()
{
    return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
}

// The older editor's 131 parameters: ids 0 to 130.
std::vector<std::int32_t> OldEditorIds()
{
    // 131 is 128 monitors (ids 0 to 127), the count (id 128) and a single pair (ids 129 and 130).
    std::vector<std::int32_t> ids(131);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = std::int32_t(i);
    return ids;
}
} // namespace

TEST(VelocityCurveEditor, ParameterListsAreCheckedAtCreation)
{
    // 128 monitors, the count and 6 pair values make 135 ids; the maximum of 3 points follows from
    // the 6 values after the count.
    Velocity good(3);
    ASSERT_TRUE(good.built) << good.gui.Error();
    EXPECT_EQ(good.editor->mMaxPoints, 3);
    EXPECT_EQ(good.editor->mPointCountParamId, kCount);

    // One extra id leaves 7 values after the count, which cannot be split into pairs.
    Velocity odd(3, {{0.0f, 0.0f}, {1.0f, 1.0f}}, {}, 1);
    EXPECT_FALSE(odd.built);
    EXPECT_NE(odd.gui.Error().find("Velocity curve editor - Wrong number of curve parameters"), std::string::npos)
        << odd.gui.Error();

    // 127 monitors and the count make 128 ids, one below the minimum, so the length check answers
    // here and not the pair check.
    Velocity shortList(0, {}, {}, 0, 127);
    EXPECT_FALSE(shortList.built);
    EXPECT_NE(shortList.gui.Error().find("[VelocityCurveEditor] needs 129 parameters, got 128"), std::string::npos)
        << shortList.gui.Error();
}

TEST(VelocityCurveEditor, PointsFollowTheirPairsWithTheEndsPinned)
{
    // The editor is 200 by 100 and y grows downwards, so the pair (0.5, 0.75) lands at x = 0.5 *
    // 200 = 100 and y = (1 - 0.75) * 100 = 25.
    Velocity v(4, {{0.0f, 0.0f}, {0.5f, 0.75f}, {1.0f, 1.0f}});
    ASSERT_TRUE(v.built) << v.gui.Error();
    ASSERT_EQ(v.editor->GetNumPoints(), 3);
    EXPECT_EQ(v.Centre(0), juce::Point<int>(0, 100));
    EXPECT_EQ(v.Centre(1), juce::Point<int>(100, 25));
    EXPECT_EQ(v.Centre(2), juce::Point<int>(200, 0));

    // Outside changes: the first point stays on the left edge, an inner one moves.
    v.gui.Parameter(kPairs + 0).value = 0.7f;
    v.gui.Parameter(kPairs + 1).value = 0.5f;
    // The notice names the x id alone, yet the new y takes effect: either id of a pair makes the
    // editor read both. The x of 0.7 stays in the parameter but does not move the pinned point.
    v.editor->UpdateViewFromModel(kPairs + 0);
    EXPECT_EQ(v.Centre(0), juce::Point<int>(0, 50));
    v.gui.Parameter(kPairs + 2).value = 0.25f;
    v.editor->UpdateViewFromModel(kPairs + 2);
    EXPECT_EQ(v.Centre(1), juce::Point<int>(50, 25));
    // A pair without a point is ignored.
    v.editor->UpdateViewFromModel(kPairs + 6);
    EXPECT_EQ(v.editor->GetNumPoints(), 3);

    // Count: 1 and the current count change nothing, 4 rebuilds from pairs 0 to 3, above the pairs is cut.
    const auto countTo = [&](int n) {
        v.SetCount(n);
        v.editor->UpdateViewFromModel(kCount);
        return v.editor->GetNumPoints();
    };
    EXPECT_EQ(countTo(1), 3);
    EXPECT_EQ(countTo(3), 3);
    // Set without a notice to the editor; the rebuild below picks it up.
    v.gui.Parameter(kPairs + 6).value = 0.9f;
    EXPECT_EQ(countTo(4), 4);
    // Built from the raw pairs, in x order.
    EXPECT_EQ(v.Centre(0), juce::Point<int>(50, 25));
    // The pairs are now (0.7, 0.5), (0.25, 0.75), (1, 1) and (0.9, 0), giving x = 140, 50, 200 and
    // 180. Sorting puts pair 1 first, so after a rebuild a point's index need not be its pair's
    // index, and the first point is not pulled to the left edge.
    EXPECT_EQ(v.Centre(1), juce::Point<int>(140, 50));
    EXPECT_EQ(v.Centre(2), juce::Point<int>(180, 100));
    EXPECT_EQ(v.Centre(3), juce::Point<int>(200, 0));
}

TEST(VelocityCurveEditor, GesturesWriteQuantisedPairsAndTheCount)
{
    Velocity v(3);
    ASSERT_TRUE(v.built) << v.gui.Error();
    auto& editor = *v.editor;
    gui::MouseOptions left;
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);

    // A click adds a point that the same gesture drags; W/2, H/4 is written as 64/127 and 95/127.
    left.downAt = juce::Point<float>(60.0f, 60.0f);
    editor.mouseDown(gui::MakeMouseEvent(editor, {60.0f, 60.0f}, left));
    ASSERT_EQ(editor.GetNumPoints(), 3);
    // The editor writes the count as points over pairs, 3 / 3 here, not as the middle of a step as
    // SetCount does.
    EXPECT_FLOAT_EQ(v.Value(kCount), 1.0f);
    left.dragged = true;
    editor.mouseDrag(gui::MakeMouseEvent(editor, {100.0f, 25.0f}, left));
    editor.mouseUp(gui::MakeMouseEvent(editor, {100.0f, 25.0f}, left));
    EXPECT_EQ(v.Centre(1), juce::Point<int>(100, 25));
    // The new point sits between the two ends, so it is point 1 and owns ids +2 and +3. 0.5 * 127
    // = 63.5 rounds up to 64, and 0.75 * 127 = 95.25 rounds down to 95.
    EXPECT_FLOAT_EQ(v.Value(kPairs + 2), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(v.Value(kPairs + 3), 95.0f / 127.0f);
    EXPECT_EQ(editor.GetDraggedPoint(), -1);

    // Full: a click adds nothing but still writes every pair.
    v.gui.mParameters.mJournal.clear();
    left = {};
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    editor.mouseDown(gui::MakeMouseEvent(editor, {150.0f, 50.0f}, left));
    EXPECT_EQ(editor.GetNumPoints(), 3);
    // Seven writes are the count plus two values for each of the 3 pairs.
    EXPECT_EQ(v.gui.mParameters.mJournal.size(), 7u);

    // Right presses: an end point stays, an inner one goes; both write.
    gui::MouseDown(editor.GetPoint(0), {5.0f, 5.0f}, Right());
    EXPECT_EQ(editor.GetNumPoints(), 3);
    gui::MouseDown(editor.GetPoint(1), {5.0f, 5.0f}, Right());
    EXPECT_EQ(editor.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(v.Value(kCount), 2.0f / 3.0f);
    // Removing the inner point moves the end point (1, 1) down to index 1, so pair 1 now holds its
    // x.
    EXPECT_FLOAT_EQ(v.Value(kPairs + 2), 1.0f);

    // A point cannot pass its neighbours and stays inside the height.
    editor.PointDragged(editor.GetPoint(1), 1, {500, 500}, gui::MakeMouseEvent(editor, {0.0f, 0.0f}));
    EXPECT_EQ(v.Centre(1), juce::Point<int>(200, 100));
}

TEST(VelocityCurveEditor, MonitorBarsLightOnlyForValuesInRangeAndFade)
{
    Velocity v(2);
    ASSERT_TRUE(v.built) << v.gui.Error();
    auto& editor = *v.editor;
    // The accepted range is above 0 and up to 1: zero lights nothing, and values outside are
    // dropped instead of clamped.
    for (const float ignored : {0.0f, 1.5f, -0.2f})
    {
        v.gui.Parameter(kMonitor + 5).value = ignored;
        editor.UpdateViewFromModel(kMonitor + 5);
        EXPECT_EQ(editor.GetMonitor().mCounters[5], 0) << ignored;
    }
    EXPECT_FALSE(editor.IsFading());
    v.gui.Parameter(kMonitor + 5).value = 1.0f;
    editor.UpdateViewFromModel(kMonitor + 5);
    EXPECT_EQ(editor.GetMonitor().mCounters[5], 20);
    EXPECT_TRUE(editor.IsFading());
    EXPECT_EQ(JuceVelmoraLib::VelocityMonitor::BarColour(20), juce::Colour(0xFFD3D3D3u));
    // The counter scales the alpha: 10 of 20 steps is half of 255, rounded to 128.
    EXPECT_EQ(JuceVelmoraLib::VelocityMonitor::BarColour(10).getAlpha(), 128);

    // The bar at value 1 sits at W - s/2 = 175 and runs from the curve (y = 12.5) to the bottom.
    const juce::Image image = gui::PaintComponent(editor);
    // The curve runs straight from (0, 100) to (200, 0), so at x = 175 it is at 12.5; y = 90 is
    // well inside the bar. The tolerance leaves room for blending.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 175.0f, 90.0f), juce::Colour(0xFFD3D3D3u), 40));
    for (int tick = 0; tick < 10; ++tick)
        editor.StepFade();
    // Arriving again restarts the fade from full.
    editor.UpdateViewFromModel(kMonitor + 5);
    EXPECT_EQ(editor.GetMonitor().mCounters[5], 20);
    for (int tick = 0; tick < 20; ++tick)
        editor.StepFade();
    EXPECT_EQ(editor.GetMonitor().mCounters[5], 0);
    // Fading ends once the last lit counter reaches 0, even though the parameter keeps its value.
    EXPECT_FALSE(editor.IsFading());
}

TEST(BasicCurveEditor, FreshPointsNeighboursFixedEndsAndGaps)
{
    gui::WidgetFromXml gui(400, 300);
    ASSERT_TRUE(gui.Build(R"(<basiccurveeditor title="b" x="0" y="0" w="200" h="100"/>
        <basiccurveeditor title="f" x="0" y="0" w="200" h="100" firstxaxisfixed="1" lastxaxisfixed="1"/>
        <basiccurveeditor title="g" x="0" y="0" w="200" h="100" gap-size="6" firstxaxisfixed="true"/>)"))
        << gui.Error();
    auto& b = *gui.Find<BasicCurveEditor>("b");
    ASSERT_EQ(b.GetNumPoints(), 2);
    // Before any move the two points sit one pixel apart at the top left, not at the corners of
    // the editor.
    EXPECT_EQ(b.GetPoint(0).GetCentre(), juce::Point<int>(0, 1));
    EXPECT_EQ(b.GetPoint(1).GetCentre(), juce::Point<int>(1, 0));
    EXPECT_EQ(b.GetPoint(0).getWidth(), BasicCurveEditor::kDefaultPointSize);
    b.MovePoint(0, 50, 50);
    // Point 1 is still at x = 1 and stops point 0 there. To spread the points, move the right one
    // first.
    EXPECT_EQ(b.GetPoint(0).GetCentre(), juce::Point<int>(1, 50));
    b.MovePoint(1, 300, -20);
    EXPECT_EQ(b.GetPoint(1).GetCentre(), juce::Point<int>(200, 0));

    auto& f = *gui.Find<BasicCurveEditor>("f");
    f.MovePoint(1, 120, 40);
    f.MovePoint(0, 80, 60);
    // With both ends fixed the requested x of 80 and 120 is replaced by the edges, while y is
    // taken as given.
    EXPECT_EQ(f.GetPoint(0).GetCentre(), juce::Point<int>(0, 60));
    EXPECT_EQ(f.GetPoint(1).GetCentre(), juce::Point<int>(200, 40));

    // "true" is not 1: the first point of g is free; each segment stops 6 pixels short of its points.
    auto& g = *gui.Find<BasicCurveEditor>("g");
    EXPECT_FALSE(g.mFirstXAxisFixed);
    g.MovePoint(1, 100, 0);
    g.MovePoint(0, 0, 0);
    g.UpdateCurve();
    const auto bounds = g.GetCurvePath().getBounds();
    // The segment is flat from x = 0 to x = 100, so the gap shows directly in the bounds: 0 + 6
    // and 100 - 6.
    EXPECT_FLOAT_EQ(bounds.getX(), 6.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 94.0f);
    // Coincident points leave no segment: the line is kept.
    g.MovePoint(1, 0, 0);
    g.UpdateCurve();
    EXPECT_EQ(g.GetCurvePath().getBounds(), bounds);

    // Resizing keeps the fractions and scales the points by H / H0, to an even size.
    b.MovePoint(1, 100, 50);
    b.setSize(400, 150);
    EXPECT_EQ(b.GetPoint(1).GetCentre(), juce::Point<int>(200, 75));
    // The height grows by 150 / 100 = 1.5; a 50-pixel point would become 75, which is raised to
    // the even 76.
    EXPECT_EQ(b.GetPoint(1).getWidth(), 76);
}

TEST(BasicCurveEditor, LoadedWithoutHeightPointsScaleFromTheFirstRealLayout)
{
    BasicCurveEditor editor("z", {});
    editor.UpdateAfterChildrenLoading();
    // Loading ran at height 0, which cannot serve as a divisor, so this first real height becomes
    // the base and leaves the point size alone. Doubling it next doubles the points.
    editor.setSize(200, 100);
    EXPECT_EQ(editor.GetPoint(0).getWidth(), BasicCurveEditor::kDefaultPointSize);
    editor.setSize(400, 200);
    EXPECT_EQ(editor.GetPoint(0).getWidth(), 2 * BasicCurveEditor::kDefaultPointSize);

    gui::FakeParameterControllerGenerator generator;
    // The editor reads and writes through the generator's address, so the generator is declared
    // first and outlives it.
    DeprecatedVelocityCurveEditor old("d", &generator, OldEditorIds(), {});
    old.UpdateAfterChildrenLoading();
    old.setSize(240, 140);
    EXPECT_EQ(old.GetPoint(0).getWidth(), 40);
    old.setSize(480, 280);
    EXPECT_EQ(old.GetPoint(0).getWidth(), 80);
}

TEST(DeprecatedVelocityCurveEditor, ExactValuesAndPointLists)
{
    gui::FakeParameterControllerGenerator generator;
    std::vector<std::int32_t> ids;
    // Ids 0 to 127 are monitors, 128 is the count, and 129 to 132 are two pairs; 131 and 132 are
    // the x and y of the second.
    for (int i = 0; i < 129 + 4; ++i)
        ids.push_back(i);
    generator.mParameters[128].items = {"0", "1", "2"};
    generator.mParameters[131].value = 1.0f;
    generator.mParameters[132].value = 1.0f;
    DeprecatedVelocityCurveEditor editor("d", &generator, ids, {});
    editor.setSize(240, 140);
    editor.UpdateAfterChildrenLoading();
    ASSERT_EQ(editor.GetNumPoints(), 2);
    // The defaults sit at the bottom-left and the top-right corners, 40-pixel points.
    EXPECT_EQ(editor.GetPoint(0).getPosition(), juce::Point<int>(0, 100));
    // Positions are top-left corners, so a 40-pixel point travels over 240 - 40 = 200 across and
    // 140 - 40 = 100 down.
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(200, 0));
    EXPECT_TRUE(editor.IsModified());

    editor.SetNormalisedPoints({{0.0f, 0.0f}, {0.25f, 0.5f}});
    EXPECT_FALSE(editor.IsModified());
    const auto points = editor.GetNormalisedPoints();
    ASSERT_EQ(points.size(), 2u);
    // The value comes back exactly, whereas steps of 1/127 could not hold 0.25 (31.75 steps).
    EXPECT_FLOAT_EQ(points[1].first, 0.25f);
    EXPECT_FLOAT_EQ(points[1].second, 0.5f);
    editor.PointMoved(1, 100, 30);
    // Over that travel 100 / 200 = 0.5 and 1 - 30 / 100 = 0.7 are written unrounded; the count is
    // 2 of 2 pairs, so 1.
    EXPECT_FLOAT_EQ(generator.mParameters[131].value, 0.5f);
    EXPECT_FLOAT_EQ(generator.mParameters[132].value, 0.7f);
    EXPECT_FLOAT_EQ(generator.mParameters[128].value, 1.0f);

    EXPECT_EQ(testkit::MessageOf([&] {
                  editor.SetNormalisedPoints({{0, 0}, {0.5f, 0.5f}, {1, 1}});
              }),
              "Velocity curve editor - Trying to load too many points");
    // Three points exceed the two pairs. The refusal comes before anything changes, so the points
    // from the last move are still in place.
    EXPECT_EQ(editor.GetNumPoints(), 2);
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(100, 30));

    // Out-of-range values are clamped, non-finite ones read as 0.
    editor.SetNormalisedPoints({{-1.0f, 2.0f}, {std::nanf(""), 0.5f}});
    // x = -1 becomes 0 and y = 2 becomes 1, which is the top left corner.
    EXPECT_EQ(editor.GetPoint(0).getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(editor.GetPoint(1).getX(), 0);
}

TEST(DeprecatedVelocityCurveEditor, AResetKeepsTheChildrenItDoesNotOwn)
{
    gui::FakeParameterControllerGenerator generator;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 129 + 4; ++i)
        ids.push_back(i);
    // Held by a pointer so that the test decides when the editor is destroyed.
    auto editor = std::make_unique<DeprecatedVelocityCurveEditor>("d", &generator, ids, CurveEditorFlags {});
    editor->setSize(240, 140);
    auto* label = new JuceVelmoraLib::DeclarativeUI::SmartComponent("label");
    editor->AddNamedChild(label);
    // JUCE's own child list does not take ownership; AddNamedChild above is what hands the label
    // to the editor.
    editor->addAndMakeVisible(label);
    editor->UpdateAfterChildrenLoading();
    // The points are child components too, so the reset has to remove them one by one; deleting
    // all children would free the label while the editor's record still named it.
    editor->ResetPoints();
    EXPECT_EQ(editor->GetNumPoints(), 2);
    EXPECT_GE(editor->getIndexOfChildComponent(label), 0);
    EXPECT_EQ(editor->FindChild("label", false), label);
    // The editor's own record still owns the child and frees it once.
    editor.reset();
}

TEST(VelocityCurveEditor, ZeroSizesPaintAndSendNothingNonFinite)
{
    Velocity v(3);
    ASSERT_TRUE(v.built) << v.gui.Error();
    v.editor->setSize(0, 0);
    v.gui.mParameters.mJournal.clear();
    // At zero width and height, turning positions back into fractions could divide 0 by 0. The
    // journal was cleared first, so the lines checked come from this write.
    v.editor->WriteCurveToParameters();
    for (const auto& line : v.gui.mParameters.mJournal)
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    v.gui.Parameter(kMonitor).value = 1.0f;
    v.editor->UpdateViewFromModel(kMonitor);
    v.editor->setSize(1, 1);
    EXPECT_TRUE(gui::PaintComponent(*v.editor).isValid());

    gui::FakeParameterControllerGenerator generator;
    DeprecatedVelocityCurveEditor old("d", &generator, OldEditorIds(), {});
    old.UpdateAfterChildrenLoading();
    // This editor has never been given a size, so the write happens with its initial empty bounds.
    old.WriteCurveToParameters();
    for (const auto& line : generator.mJournal)
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    old.setSize(10, 10);
    EXPECT_TRUE(gui::PaintComponent(old).isValid());
}
