// The joystick path: its id list, adding and removing points, snapping, the edited point, the marker, reset
// and the seeded random path, and the refusals of counts it could not index with.
#include "jucevelmoralib/src/widgets/pads/JoystickPath.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::JoystickPath;

namespace
{
// N points on ids 10.. (X), 20.. (Y), 30.. (rate synced), then the single roles from 40.
struct Path
{
    // Builds a path of n points, with extra attributes appended to the element. The names given to
    // the parameters matter only for the XML; the widget finds the later points by id, counting up
    // from the first X, Y and rate.
    explicit Path(int n, const std::string& attributes = {})
    {
        for (int i = 0; i < n; ++i)
        {
            gui.AddParameter("X" + std::to_string(i), 10 + i, 0.5f);
            gui.AddParameter("Y" + std::to_string(i), 20 + i, 0.5f);
            // The current value 0 differs from the default 0.25, so a test can tell a rate that
            // was reset from one that was left alone.
            gui.AddParameter("R" + std::to_string(i), 30 + i, 0.0f).defaultValue = 0.25f;
        }
        // One item per point makes the index parameters stepped: index i is stored as i / (n - 1),
        // so with four points index 1 is 1/3 and index 3 is 1.
        std::vector<std::string> steps;
        for (int i = 0; i < n; ++i)
            steps.push_back(std::to_string(i));
        gui.AddParameter("Last", 40).items = steps;
        gui.AddParameter("Next", 41).items = steps;
        gui.AddParameter("Pos", 42);
        gui.AddParameter("Edited", 43).items = steps;
        gui.AddParameter("EX", 44);
        gui.AddParameter("EY", 45);
        built = gui.Build(
            R"(<joystick-path title="j" x="0" y="0" w="480" h="480" nb-points=")" + std::to_string(n) + R"(" )" +
            attributes +
            R"(><multiple_params param="X0" title="First Point X"/><multiple_params param="Y0" title="First Point Y"/>)"
            R"(<multiple_params param="R0" title="First Point Rate Synced"/>)"
            R"(<multiple_params param="Last" title="Last Active Point Index"/>)"
            R"(<multiple_params param="Next" title="Feedback Next Point"/>)"
            R"(<multiple_params param="Pos" title="Feedback Position In Segment"/>)"
            R"(<multiple_params param="Edited" title="Edited Point"/>)"
            R"(<multiple_params param="EX" title="Edited X"/><multiple_params param="EY" title="Edited Y"/></joystick-path>)");
        path = gui.Find<JoystickPath>("j");
    }
    // Plays the part of a change arriving from the model: the value is stored before the widget is
    // told, since the notification carries just the id.
    void Report(std::int32_t id, float value)
    {
        gui.Parameter(id).value = value;
        path->UpdateViewFromModel(id);
    }
    testkit::gui::WidgetFromXml gui {600, 600};
    bool built = false;
    JoystickPath* path = nullptr;
};
} // namespace

TEST(JoystickPath, BuildsItsIdListFromTheRoleNames)
{
    // The roles are recognised by the text inside a name, so a prefix such as "My " does no harm.
    // The ids and names are parallel lists and must keep the same order.
    const std::vector<std::int32_t> ids = JoystickPath::BuildParamIdList(
        2, {10, 20, 40, 41, 42},
        {"My First Point X", "First Point Y", "Last Active Point Index", "Feedback Next Point",
         "Feedback Position In Segment"});
    // With two points each series takes two slots: X at 0 and 1, Y at 2 and 3. The single roles
    // begin at slot 8.
    ASSERT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 11) << "the series take consecutive ids";
    EXPECT_EQ(ids[2], 20);
    // A role that no name supplied holds -1, so the slots after it keep their places.
    EXPECT_EQ(ids[4], -1);
    EXPECT_EQ(ids[8], 40);
    EXPECT_EQ(ids[9], 41);
    EXPECT_EQ(ids[10], 42);
}

TEST(JoystickPath, ClicksAddAndRemovePointsWithinTheirLimits)
{
    Path p(4);
    ASSERT_TRUE(p.built) << p.gui.Error();
    JoystickPath& path = *p.path;
    // The parameter holds the index of the last point in use, not a count: 0 means one point,
    // which is the minimum here.
    p.Report(40, 0.0f);
    testkit::gui::MouseDown(path, {200.0f, 200.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(path.mLastActivePoint, 0u) << "a right click with only the minimum in use does nothing";

    // The pad keeps a margin of 40 pixels in its 480, so positions run from 40 to 440. A press at
    // (40, 40) is therefore the top left corner, X 0 and Y 1.
    testkit::gui::MouseDown(path, {40.0f, 40.0f});
    EXPECT_EQ(path.mLastActivePoint, 1u);
    EXPECT_NEAR(p.gui.Parameter(40).value, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(p.gui.Parameter(43).value, 1.0f / 3.0f, 1e-6f) << "the new point is the edited point";
    EXPECT_FLOAT_EQ(p.gui.Parameter(11).value, 0.0f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(21).value, 1.0f) << "the top of the pad is Y 1";
    // Pressing the same spot again still adds a point; points may lie on top of each other.
    testkit::gui::MouseDown(path, {40.0f, 40.0f});
    testkit::gui::MouseDown(path, {40.0f, 40.0f});
    EXPECT_EQ(path.mLastActivePoint, 3u);
    testkit::gui::MouseDown(path, {40.0f, 40.0f});
    EXPECT_EQ(path.mLastActivePoint, 3u) << "no fifth point";
    // The press is at (200, 200) while the last point lies at (40, 40): the right button takes off
    // the last point in use, wherever the pointer is.
    testkit::gui::MouseDown(path, {200.0f, 200.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(path.mLastActivePoint, 2u);
    EXPECT_NEAR(p.gui.Parameter(40).value, 2.0f / 3.0f, 1e-6f);
}

TEST(JoystickPath, DraggedPointsSnapToTheFirstUnlessShiftIsHeld)
{
    Path p(3);
    ASSERT_TRUE(p.built) << p.gui.Error();
    JoystickPath& path = *p.path;
    // Puts all three points in use before point 2 is dragged.
    p.Report(40, 1.0f);
    auto* point = path.GetPoint(2);
    ASSERT_NE(point, nullptr);
    // The event supplies the modifier keys; the position is passed separately. Across the 400
    // usable pixels, 208 / 400 = 0.52 for X and 1 - 212 / 400 = 0.47 for Y.
    const juce::MouseEvent plain = testkit::gui::MakeMouseEvent(*point, {0.0f, 0.0f});
    // (0.52, 0.47) lies within 0.05 of the first point at (0.5, 0.5).
    path.PointDragged(*point, 2, {40 + 208, 40 + 212}, plain);
    EXPECT_FLOAT_EQ(p.gui.Parameter(12).value, 0.5f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(22).value, 0.5f);
    const juce::MouseEvent shifted = testkit::gui::MakeMouseEvent(*point, {0.0f, 0.0f},
                                                                  {juce::ModifierKeys::shiftModifier});
    path.PointDragged(*point, 2, {40 + 208, 40 + 212}, shifted);
    EXPECT_NEAR(p.gui.Parameter(12).value, 0.52f, 1e-6f);
    // Positions beyond the pad are clamped on each axis: -500 is left of it and 9000 is below it,
    // so both values end at 0.
    path.PointDragged(*point, 2, {-500, 9000}, shifted);
    EXPECT_FLOAT_EQ(p.gui.Parameter(12).value, 0.0f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(22).value, 0.0f);
}

TEST(JoystickPath, TheEditedPointStaysAmongThePointsInUse)
{
    Path p(4);
    ASSERT_TRUE(p.built) << p.gui.Error();
    JoystickPath& path = *p.path;
    p.Report(40, 0.0f);
    // Asks for point 3 while just point 0 is in use, so the widget writes the corrected index back
    // to the parameter.
    p.Report(43, 1.0f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(43).value, 0.0f) << "with one point in use the edited point is 0";
    // With four points, 0.677 * 3 = 2.03 gives index 2, so points 0 to 2 are now in use. The
    // edited point moves off 0 as soon as there is another to edit.
    p.Report(40, 2.0f / 3.0f + 0.01f);
    EXPECT_NEAR(p.gui.Parameter(43).value, 1.0f / 3.0f, 1e-6f) << "the first point gives way to point 1";
    p.Report(43, 1.0f);
    EXPECT_NEAR(p.gui.Parameter(43).value, 2.0f / 3.0f, 1e-6f) << "clamped to the last point in use";
    // Changed in the model without telling the widget, so the edited X can only become 0.8 if
    // selecting point 2 reads the parameter afresh.
    p.gui.Parameter(12).value = 0.8f;
    p.Report(43, 2.0f / 3.0f + 0.01f);
    EXPECT_EQ(path.mEditedPoint, 2u);
    EXPECT_FLOAT_EQ(p.gui.Parameter(44).value, 0.8f) << "the edited X mirrors the point";
    // The link also works the other way: a new edited Y goes to the Y of the selected point, here
    // id 22.
    p.Report(45, 0.1f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(22).value, 0.1f) << "and writes back into it";
}

TEST(JoystickPath, TheMarkerLiesOnItsSegment)
{
    Path p(3);
    ASSERT_TRUE(p.built) << p.gui.Error();
    JoystickPath& path = *p.path;
    p.Report(40, 1.0f);
    juce::Point<float> centre;
    // Next point 0 has no segment leading to it, so there is no marker. The centre is an output
    // argument and counts only when the call returns true.
    p.Report(41, 0.0f);
    EXPECT_FALSE(path.GetMarkerCentre(centre));
    p.Report(41, 0.5f);
    p.Report(42, 0.0f);
    EXPECT_FALSE(path.GetMarkerCentre(centre)) << "point 1 at position 0 shows no marker";
    // Points 0 and 1 go to the left and right edges at the same height, so half-way along their
    // segment is 40 + 0.5 * 400 = 240.
    p.gui.Parameter(10).value = 0.0f;
    p.gui.Parameter(11).value = 1.0f;
    p.Report(10, 0.0f);
    p.Report(11, 1.0f);
    p.Report(42, 0.5f);
    ASSERT_TRUE(path.GetMarkerCentre(centre));
    EXPECT_NEAR(centre.x, 240.0f, 1.0f);
    // Set directly, because a parameter with three steps cannot produce index 7. The paint call
    // below runs the drawing code with that index too.
    path.mFeedbackNextPoint = 7;
    EXPECT_FALSE(path.GetMarkerCentre(centre)) << "a next point past the list draws nothing";
    testkit::gui::PaintComponent(path);
}

TEST(JoystickPath, ResetKeepsTheMinimumAndRatesGoBackToTheFirstDefault)
{
    Path p(4, R"(min-points="3")");
    ASSERT_TRUE(p.built) << p.gui.Error();
    for (int i = 0; i < 4; ++i)
        p.gui.Parameter(30 + i).value = 0.9f;
    // Three points stay in use because min-points is 3: the last index is 2, stored as 2/3 with
    // four points. The rates of all four points are reset, including the one no longer in use.
    p.path->ResetPath();
    EXPECT_NEAR(p.gui.Parameter(40).value, 2.0f / 3.0f, 1e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.gui.Parameter(30 + i).value, 0.25f) << i;
    EXPECT_FLOAT_EQ(p.gui.Parameter(12).value, 0.5f) << "positions stay";
}

TEST(JoystickPath, ASeededRandomPathIsTheSameEveryRunAndKeepsTheFirstPoint)
{
    // Each run builds a fresh path, so nothing but the seed can carry over between results.
    const auto run = [](std::uint32_t seed) {
        Path p(5);
        // EXPECT is used here because ASSERT returns without a value, which a lambda returning a
        // vector does not allow.
        EXPECT_TRUE(p.built) << p.gui.Error();
        p.path->Seed(seed);
        p.path->GenerateRandomPath();
        std::vector<float> values;
        for (const std::int32_t id : {40, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31})
            values.push_back(p.gui.Parameter(id).value);
        EXPECT_FLOAT_EQ(p.gui.Parameter(10).value, 0.5f);
        EXPECT_FLOAT_EQ(p.gui.Parameter(20).value, 0.5f);
        // With five points one index step is 1/4, so 0.25 means that the last index is at least 1.
        EXPECT_GE(p.gui.Parameter(40).value, 0.25f) << "at least two points";
        return values;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));

    Path single(1);
    ASSERT_TRUE(single.built) << single.gui.Error();
    // Cleared after the build, so the journal holds just what the random path writes.
    single.gui.mParameters.mJournal.clear();
    single.path->GenerateRandomPath();
    EXPECT_TRUE(single.gui.mParameters.mJournal.empty()) << "one point has no path";
}

TEST(JoystickPath, RefusesCountsItCouldNotIndexWith)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(nb-points="0")", "nb-points must be at least 1"},
        {R"(nb-points="x")", "nb-points must be at least 1"},
        {R"(nb-points="2" min-points="3")", "min-points must lie in 1..2"},
        {R"(nb-points="2" pt-img-index="2")", "pt-img-index must lie below nb-points"},
    };
    for (const auto& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("X", 1);
        gui.AddParameter("F", 5);
        // The same parameter serves for X and Y, and another for both feedback roles. The required
        // roles are thereby filled, which leaves the count as the reason for refusal.
        EXPECT_FALSE(gui.Build(
            std::string(R"(<joystick-path title="j" x="0" y="0" w="100" h="100" )") + c.attributes +
            R"(><multiple_params param="X" title="First Point X"/><multiple_params param="X" title="First Point Y"/>)"
            R"(<multiple_params param="F" title="Feedback Next Point"/><multiple_params param="F" title="Feedback Position In Segment"/></joystick-path>)"))
            << c.attributes;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
    // Here the count is valid and the Y role is absent, which is refused with a message of its
    // own.
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("X", 1);
    EXPECT_FALSE(gui.Build(
        R"(<joystick-path title="j" x="0" y="0" w="100" h="100" nb-points="2"><multiple_params param="X" title="First Point X"/></joystick-path>)"));
    EXPECT_NE(gui.Error().find("JoystickPath mandatory X or Y param missing"), std::string::npos) << gui.Error();
}
