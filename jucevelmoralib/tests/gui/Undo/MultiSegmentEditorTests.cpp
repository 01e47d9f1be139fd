// The multi-segment envelope editors driven by mouse and parameters: adding, dragging, selecting, removing
// and resetting points within their limits, bending and straightening segments, snapping, undo names, the
// regeneration with a fixed seed, a drawing stroke per grid column, the rubber band, gestures that always
// close and a zero-size editor that sends nothing that is not a number.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"
#include "jucevelmoralib/src/widgets/curves/MsegRegenDrawingFeature.h"

#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::BasicMultiPointEnvelopEditor;
using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::RegenDrawingMultiSegment;
namespace gui = testkit::gui;

namespace
{
// An undo history that records the names of its steps.
class NamingUndo : public testkit::gui::NullUndoSystem
{
public:
    // Each call adds its name, even while a step is already open, so comparing the whole list with
    // one name also proves that a gesture started a single step.
    void BeginTransaction(const std::string& name, bool) override
    {
        mNames.push_back(name);
        mOpen = true;
    }
    void EndTransaction(bool) override { mOpen = false; }
    bool IsInTransaction() const override { return mOpen; }

    std::vector<std::string> mNames;
    bool mOpen = false;
};

// Width 300, height 164, points of 16 pixels: a level's row is 8 + (1 - level) * 148.
constexpr int kWidth = 300;
constexpr int kHeight = 164;

// The cast cuts to a whole pixel: level 0.5 gives 8 + 74 = 82 and 0.75 gives 45, but 0.9 gives
// 22.8 and lands on 22. One row is 1 / 148 of a level, about 0.007, which is why levels set by the
// mouse are compared with a tolerance of 0.01.
int RowOf(float level)
{
    return static_cast<int>(8.0f + (1.0f - level) * 148.0f);
}

// Make puts the parameters under fixed ids, so a test can read the model by point or segment
// number and compare it with what the editor shows. Changes from the model side are set on the
// parameter and passed on with UpdateViewFromModel; edits by mouse come back the other way and
// leave lines in the journal.
class MultiSegment : public testing::Test, public gui::WidgetFromXml
{
protected:
    MultiSegment() { mParameters.mUndoSystem = &mUndo; }

    // maxPoints points (x then level each), maxPoints - 1 tensions, the count, then the extra names.
    template <class Editor = BasicMultiPointEnvelopEditor>
    Editor& Make(int maxPoints, const std::vector<std::pair<float, float>>& points, const std::string& attributes = {},
                 const std::vector<std::string>& extra = {}, const std::string& tag = "multisegment",
                 int width = kWidth, int height = kHeight)
    {
        std::string children;
        // Ids count up from 10 in a layout on which X, Y and Tension rely. With maxPoints 4 the
        // points take 10 to 17, the three tensions 18 to 20, the count 21, and the extra names
        // start at 22. A parameter added in between would shift the ones after it and break those
        // readers.
        int id = 10;
        const auto add = [&](const std::string& name, float value) {
            AddParameter(name, id++, value);
            children += R"(<multiple_params param=")" + name + R"("/>)";
        };
        for (int i = 0; i < maxPoints; ++i)
        {
            // Points that the test did not give still get parameters, parked at x 1 and level 0,
            // as the XML binds all maxPoints pairs and not just those in use.
            const auto point = i < static_cast<int>(points.size()) ? points[size_t(i)]
                                                                   : std::pair<float, float>(1.0f, 0.0f);
            add("P" + std::to_string(i) + " X", point.first);
            add("P" + std::to_string(i) + " Y", point.second);
        }
        // There is one segment fewer than points. A tension t is stored as (t + 10) / 20, so 0.5
        // stands for t = 0, the straight line.
        for (int i = 0; i + 1 < maxPoints; ++i)
            add("T" + std::to_string(i), 0.5f);
        mCountId = id;
        add("EnvelopLastActivePointIndex", 0.0f);
        std::vector<std::string> items;
        for (int i = 1; i <= maxPoints; ++i)
            items.push_back(std::to_string(i));
        Parameter(mCountId).items = items;
        // The last active index is stored as a fraction of the highest one: 3 points of 4 give 2 /
        // 3. A single-point layout has no range to divide by and stores 0. At least one point must
        // be given, since size() - 1 is unsigned.
        Parameter(mCountId).value = maxPoints > 1 ? float(points.size() - 1) / float(maxPoints - 1) : 0.0f;
        for (const std::string& name : extra)
        {
            mExtra[name] = id;
            add(name, 0.0f);
        }
        const std::string xml = "<" + tag + R"( title="m" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
                                std::to_string(height) + R"(" max-points=")" + std::to_string(maxPoints) +
                                R"(" segment-color="0xFFFF8000" widgets-scale="0.25" )" + attributes + ">" + children +
                                "</" + tag + ">";
        // GoogleTest's fatal ASSERT macros need a function that returns void, so this is an
        // EXPECT. The throw below stops the test before a missing editor is dereferenced.
        EXPECT_TRUE(Build(xml)) << Error();
        auto* editor = Find<Editor>("m");
        if (editor == nullptr)
            throw std::runtime_error("no editor built");
        // From here on the journal holds just what the test itself causes, which the begin and end
        // counts depend on.
        mParameters.mJournal.clear();
        return *editor;
    }

    // These read the normalized model value and not the editor's own copy, so a check on them
    // proves that an edit reached the parameters.
    float X(int point) { return Parameter(10 + 2 * point).value; }
    float Y(int point) { return Parameter(11 + 2 * point).value; }
    float Tension(int maxPoints, int segment) { return Parameter(10 + 2 * maxPoints + segment).value; }
    // The inverse of the fraction that Make stores. The rounding matters: a float product a little
    // under 2 would be cut to 1 by a plain cast and report 2 points where there are 3.
    int Count(int maxPoints)
    {
        return static_cast<int>(std::lround(Parameter(mCountId).value * float(maxPoints - 1))) + 1;
    }

    // Counts the journal lines that start with kind. With position 0, rfind can match at the very
    // start only, so the same word further along in a line does not count.
    int Edits(const char* kind)
    {
        int n = 0;
        for (const std::string& line : mParameters.mJournal)
            n += line.rfind(kind, 0) == 0 ? 1 : 0;
        return n;
    }

    NamingUndo mUndo;
    int mCountId = -1;
    std::map<std::string, int> mExtra;
    gui::ScopedFakeGuiServices mServices;
};

// The middle in the point's own coordinates, as these mouse events go to the point component and
// not to the editor.
juce::Point<float> Centre(const DraggablePoint& point)
{
    return {point.getWidth() / 2.0f, point.getHeight() / 2.0f};
}
} // namespace

TEST_F(MultiSegment, BuildsItsPointsAndSegmentsFromTheModel)
{
    // Three of four possible points are in use: x 0.5 is column 150 and level 1 is row 8. The
    // first handle belongs halfway between (0, 156) and (150, 8), at column 75 and row 82.
    auto& editor = Make(4, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    ASSERT_EQ(editor.GetNumPointsShown(), 3);
    EXPECT_EQ(editor.GetPoint(1)->getName(), "Point 1");
    EXPECT_EQ(editor.GetSegment(1)->getName(), "Segment 1");
    EXPECT_EQ(editor.GetPoint(1)->GetCentre(), juce::Point<int>(150, RowOf(1.0f)));
    EXPECT_EQ(editor.GetPoint(2)->GetCentre().x, kWidth); // the last point sits on the right edge
    // A straight segment puts its handle exactly between its points.
    const auto* handle = editor.GetSegment(0);
    EXPECT_EQ(handle->getBounds().getCentreX(), 75);
    EXPECT_NEAR(handle->getBounds().getCentreY(), (RowOf(0.0f) + RowOf(1.0f)) / 2.0f, 1.0f);
    EXPECT_EQ(editor.GetDraggedPoint(0), nullptr);
    EXPECT_EQ(editor.GetDraggedPoint(1), editor.GetPoint(1));
}

// Too few points for the layout throws a logic error.
TEST_F(MultiSegment, FewerThanTwoPointsIsALogicError)
{
    auto& editor = Make(2, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    editor.mMaxPoints = 1;
    try
    {
        editor.BuildParamIndexTables();
        ADD_FAILURE() << "no error";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "BasicMultiPointEnvelopEditor needs at least 2 points");
    }
    // With a valid limit again the tables are rebuilt, so the editor is consistent before the
    // fixture takes it down. An exception here would fail the test, so it also shows that the
    // editor recovers from the failed attempt.
    editor.mMaxPoints = 2;
    editor.BuildParamIndexTables();
}

TEST_F(MultiSegment, ClickAddsAPointThatTheSameGestureDragsAndNamesTheUndoStep)
{
    auto& editor = Make(4, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys::leftButtonModifier;
    // Press, drag and release are sent one by one because the test looks at the state in between.
    // Column 150 of 300 is x 0.5 and row 82 is level 0.5. The new point takes index 1 and the old
    // last point moves up to 2.
    editor.mouseDown(gui::MakeMouseEvent(editor, {150.0f, float(RowOf(0.5f))}, options));
    ASSERT_EQ(editor.GetNumPointsShown(), 3);
    EXPECT_EQ(Count(4), 3);
    EXPECT_NEAR(X(1), 0.5f, 1e-3f);
    EXPECT_NEAR(Y(1), 0.5f, 0.01f);
    EXPECT_EQ(editor.GetSelectedPoint(), 1);
    ASSERT_EQ(mUndo.mNames, std::vector<std::string>({"m : Adding Point"}));
    options.dragged = true;
    options.downAt = juce::Point<float>(150.0f, float(RowOf(0.5f)));
    editor.mouseDrag(gui::MakeMouseEvent(editor, {180.0f, float(RowOf(0.75f))}, options));
    EXPECT_NEAR(X(1), 0.6f, 1e-3f);
    EXPECT_NEAR(Y(1), 0.75f, 0.01f);
    editor.mouseUp(gui::MakeMouseEvent(editor, {180.0f, float(RowOf(0.75f))}, options));
    EXPECT_EQ(Edits("begin"), Edits("end"));
    // Without this check the comparison above would also hold for a gesture that sent nothing,
    // with 0 on both sides.
    EXPECT_GT(Edits("begin"), 0);
}

TEST_F(MultiSegment, AClickOnAFullEditorAddsNothing)
{
    // Both points of a two-point layout are in use, so there is no free slot. The refused click
    // must not leave an empty undo step either.
    auto& editor = Make(2, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    gui::Click(editor, {150.0f, 80.0f});
    EXPECT_EQ(editor.GetNumPointsShown(), 2);
    EXPECT_TRUE(mUndo.mNames.empty());
}

TEST_F(MultiSegment, RightClickRemovesOnlyInnerPointsAtMouseUp)
{
    auto& editor = Make(4, {{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}});
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Points 0 and 3 are the ends of the envelope and stay. That their clicks open no undo step
    // shows further down, where the name list holds the one removal alone.
    for (const int end : {0, 3})
    {
        DraggablePoint& point = *editor.GetPoint(end);
        gui::MouseDown(point, Centre(point), right);
        gui::MouseUp(point, Centre(point), right);
        EXPECT_EQ(editor.GetNumPointsShown(), 4) << "point " << end;
    }
    DraggablePoint& inner = *editor.GetPoint(1);
    gui::MouseDown(inner, Centre(inner), right);
    EXPECT_EQ(editor.GetNumPointsShown(), 4); // removed at the release only
    gui::MouseUp(inner, Centre(inner), right);
    ASSERT_EQ(editor.GetNumPointsShown(), 3);
    EXPECT_EQ(editor.GetSelectedPoint(), 0);
    EXPECT_NEAR(X(1), 0.6f, 1e-6f); // the next point moved down into the place
    EXPECT_NEAR(Y(1), 0.5f, 1e-6f);
    EXPECT_EQ(Count(4), 3);
    EXPECT_EQ(mUndo.mNames, std::vector<std::string>({"m : Removing Point"}));
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

TEST_F(MultiSegment, DragsStayWithinNeighboursAndEdges)
{
    auto& editor = Make(4, {{0.0f, 0.2f}, {0.5f, 0.5f}, {1.0f, 0.2f}});
    // The first point keeps x 0 and changes its level only.
    DraggablePoint& first = *editor.GetPoint(0);
    // The drag also asks for 100 columns to the right, which the first point ignores; the 30 rows
    // upward add about 0.2 to its level.
    gui::Drag(first, Centre(first), Centre(first) + juce::Point<float>(100.0f, -30.0f));
    EXPECT_EQ(X(0), 0.0f);
    EXPECT_GT(Y(0), 0.2f);
    // The inner point cannot pass its right neighbour.
    DraggablePoint& inner = *editor.GetPoint(1);
    // Column 150 + 400 is far outside, so the point stops at its neighbour. Equal x is allowed:
    // points 1 and 2 now share column 300.
    gui::Drag(inner, Centre(inner), Centre(inner) + juce::Point<float>(400.0f, 0.0f));
    EXPECT_FLOAT_EQ(X(1), 1.0f);
    EXPECT_EQ(editor.GetPoint(1)->GetCentre().x, kWidth);
    // The constrained last point stays on the right edge.
    DraggablePoint& last = *editor.GetPoint(2);
    // The 200 columns to the left are ignored, as the last point is constrained unless an
    // attribute turns that off. 40 rows are about 0.27 of a level, more than the 0.2 it starts
    // from.
    gui::Drag(last, Centre(last), Centre(last) + juce::Point<float>(-200.0f, 40.0f));
    EXPECT_EQ(editor.GetPoint(2)->GetCentre().x, kWidth);
    EXPECT_FLOAT_EQ(X(2), 1.0f);
    EXPECT_LT(Y(2), 0.2f);
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

struct RelativeCase
{
    std::string mAttributes;
    juce::ModifierKeys mModifiers;
};

// GoogleTest finds this function through the argument's type and prints the attributes in its
// messages rather than the raw bytes of the struct.
void PrintTo(const RelativeCase& c, std::ostream* os)
{
    *os << c.mAttributes;
}

class MultiSegmentRelative : public MultiSegment, public testing::WithParamInterface<RelativeCase>
{};

// Shift held, or "force-relative-move": the later points move by the same x delta, never past x = 1.
TEST_P(MultiSegmentRelative, ARelativeDragCarriesThePointsToItsRightAndStopsThemAtTheEnd)
{
    // 90 of 300 columns are 0.3. Points 1 and 2 go from 0.3 to 0.6 and from 0.6 to 0.9, while the
    // last one would go from 0.8 to 1.1 and is held at 1.
    auto& editor = Make(4, {{0.0f, 0.2f}, {0.3f, 0.5f}, {0.6f, 0.5f}, {0.8f, 0.2f}}, GetParam().mAttributes);
    DraggablePoint& inner = *editor.GetPoint(1);
    gui::Drag(inner, Centre(inner), Centre(inner) + juce::Point<float>(90.0f, 0.0f), 3, GetParam().mModifiers);
    EXPECT_NEAR(X(1), 0.6f, 1e-4f);
    EXPECT_NEAR(X(2), 0.9f, 1e-4f);
    EXPECT_NEAR(X(3), 1.0f, 1e-4f);
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

// Both cases free the last point, as it has to travel from 0.8 to the right edge. The second holds
// no key, so the attribute alone must switch the relative move on.
INSTANTIATE_TEST_SUITE_P(Moves, MultiSegmentRelative,
                         testing::Values(RelativeCase {R"(constrained-last-point="0")",
                                                       juce::ModifierKeys(juce::ModifierKeys::shiftModifier)},
                                         RelativeCase {R"(constrained-last-point="0" force-relative-move="1")",
                                                       juce::ModifierKeys()}),
                         [](const testing::TestParamInfo<RelativeCase>& info) {
                             return std::string(info.index == 0 ? "ShiftHeld" : "ForceRelativeMove");
                         });

struct ResetCase
{
    std::string mAttributes;
    float mExpected;
};

class MultiSegmentReset : public MultiSegment, public testing::WithParamInterface<ResetCase>
{};

TEST_P(MultiSegmentReset, DoubleClickResetsTheLevelToTheBottomOrTheMiddle)
{
    // The levels start at 0.9, which is neither of the expected results, so a double click that
    // does nothing fails in all three cases.
    auto& editor = Make(3, {{0.0f, 0.9f}, {0.5f, 0.9f}, {1.0f, 0.9f}}, GetParam().mAttributes);
    DraggablePoint& point = *editor.GetPoint(1);
    gui::DoubleClick(point, Centre(point));
    EXPECT_FLOAT_EQ(editor.GetY()[1], GetParam().mExpected);
}

INSTANTIATE_TEST_SUITE_P(Levels, MultiSegmentReset,
                         testing::Values(ResetCase {"", 0.0f}, ResetCase {R"(bipolar="1")", 0.5f},
                                         ResetCase {R"(without-level="1")", 0.5f}));

TEST_F(MultiSegment, SegmentsBendByDragAndStraightenByDoubleClick)
{
    auto& editor = Make(2, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    auto& handle = *editor.GetSegment(0);
    const juce::Point<float> middle(handle.getWidth() / 2.0f, handle.getHeight() / 2.0f);
    gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys::leftButtonModifier;
    handle.mouseDown(gui::MakeMouseEvent(handle, middle, options));
    EXPECT_EQ(mServices.mPointer.mStarted, 1);
    options.dragged = true;
    options.downAt = middle;
    handle.mouseDrag(gui::MakeMouseEvent(handle, middle.translated(0.0f, -20.0f), options));
    // 20 pixels up at 0.02 each give the exponent -0.4 and a tension of about -0.3297, which is
    // stored as (-0.3297 + 10) / 20 = 0.4835.
    EXPECT_NEAR(handle.GetTension(), std::exp(-0.4f) - 1.0f, 1e-4f);
    EXPECT_NEAR(Tension(2, 0), (handle.GetTension() + 10.0f) / 20.0f, 1e-5f);
    handle.mouseUp(gui::MakeMouseEvent(handle, middle.translated(0.0f, -20.0f), options));
    EXPECT_EQ(mServices.mPointer.mEnded, 1);
    // Fine bending with Ctrl, from straight.
    gui::DoubleClick(handle, middle);
    EXPECT_FLOAT_EQ(Tension(2, 0), 0.5f);
    options.modifiers = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier;
    // The options still describe the first gesture. Without clearing the drag flag and the old
    // press position, the new press would look like part of a drag.
    options.dragged = false;
    options.downAt.reset();
    handle.mouseDown(gui::MakeMouseEvent(handle, middle, options));
    options.dragged = true;
    options.downAt = middle;
    handle.mouseDrag(gui::MakeMouseEvent(handle, middle.translated(0.0f, -20.0f), options));
    // With Ctrl the same 20 pixels count a tenth, 0.002 each: the exponent is -0.04 and the
    // tension about -0.039.
    EXPECT_NEAR(handle.GetTension(), std::exp(-0.04f) - 1.0f, 1e-4f);
    handle.mouseUp(gui::MakeMouseEvent(handle, middle, options));
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

TEST_F(MultiSegment, SnappingIsMagnetic)
{
    auto& editor = Make(3, {{0.0f, 0.0f}, {0.2f, 0.5f}, {1.0f, 0.0f}}, R"(grid-size="16" magnetism="0.2")",
                        {"Snap To Grid"});
    Parameter(mExtra["Snap To Grid"]).value = 1.0f;
    editor.UpdateViewFromModel(mExtra["Snap To Grid"]);
    ASSERT_TRUE(editor.IsSnapOn());
    DraggablePoint& point = *editor.GetPoint(1);
    // A grid cell is 1 / 16 = 0.0625 wide. 0.49 is 0.01 from the line at 0.5, which is 0.16 of a
    // cell and below the magnetism of 0.2, so it snaps. 0.47 is 0.03 away, 0.48 of a cell, and
    // stays where it is dropped.
    for (const auto& [fraction, expected] : {std::pair<float, float>(0.49f, 0.5f), {0.47f, 0.47f}})
    {
        const juce::Point<float> from = Centre(point);
        // The way is measured from where the point is now, because the first pass has moved it:
        // 147 - 60 = 87 columns at first, then 141 - 150 = -9.
        const float dx = fraction * kWidth - float(point.GetCentre().x);
        gui::Drag(point, from, from.translated(dx, 0.0f));
        EXPECT_NEAR(X(1), expected, 0.004f) << fraction;
    }
}

TEST_F(MultiSegment, AnEditedPointPastTheLastSelectsTheLastAndSaysSo)
{
    auto& editor = Make(5, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {}, {"Edited Point"});
    const int edited = mExtra["Edited Point"];
    Parameter(edited).items = {"1", "2", "3", "4", "5"};
    // The lists keep the emitted values in order, so the test pins how often each signal fires and
    // not just its final state.
    std::vector<int> first;
    std::vector<int> last;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(editor.GetSignal("IsFirstPointSelected", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int)>(entry)->connect([&](int v) { first.push_back(v); });
    ASSERT_TRUE(editor.GetSignal("IsLastPointSelected", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int)>(entry)->connect([&](int v) { last.push_back(v); });
    // The fourth point of three: the selection falls back to the third, the last one.
    Parameter(edited).value = 3.0f / 4.0f;
    editor.UpdateViewFromModel(edited);
    EXPECT_EQ(editor.GetSelectedPoint(), 2);
    EXPECT_EQ(first, (std::vector<int> {0}));
    EXPECT_EQ(last, (std::vector<int> {0, 1}));
    EXPECT_FLOAT_EQ(Parameter(edited).value, 2.0f / 4.0f);
}

TEST_F(MultiSegment, FixedSeedRegenerationGivesTheSameTargetsAndAmountsFadeThem)
{
    const std::vector<std::string> extra {"Regen On", "Regen Amount"};
    auto& first = Make<RegenDrawingMultiSegment>(4, {{0.0f, 0.2f}, {0.5f, 0.6f}, {1.0f, 0.4f}}, {}, extra,
                                                 "regen-drawing_multisegment");
    const int on = mExtra["Regen On"];
    const int amount = mExtra["Regen Amount"];
    // The seed has to be set before the switch goes on, since turning it on draws the targets.
    first.SetRandomSeed(42);
    Parameter(on).value = 1.0f;
    first.UpdateViewFromModel(on);
    ASSERT_TRUE(first.IsRegenActive());
    // A copy, because switching off and on later replaces the editor's targets, and the old ones
    // are needed for two more comparisons.
    const std::vector<float> targets = first.GetRegenTarget();
    ASSERT_EQ(targets.size(), 3u);
    Parameter(amount).value = 1.0f;
    first.UpdateViewFromModel(amount);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Y(i), std::clamp(targets[size_t(i)], 0.0f, 1.0f), 1e-5f);
    Parameter(amount).value = 0.0f;
    first.UpdateViewFromModel(amount);
    EXPECT_NEAR(Y(1), 0.6f, 1e-5f);
    // Off and on again: a new variation.
    Parameter(on).value = 0.0f;
    first.UpdateViewFromModel(on);
    Parameter(on).value = 1.0f;
    first.UpdateViewFromModel(on);
    EXPECT_NE(first.GetRegenTarget(), targets);
    // Points beyond the captured ones keep their level.
    gui::Click(first, {200.0f, float(RowOf(0.9f))});
    // The click at column 200 lands between points 1 and 2, so the old last point moves to index
    // 3. There are targets for three points only, so index 3 has none and keeps its 0.4 even at
    // amount 0.5.
    ASSERT_EQ(first.GetNumPointsShown(), 4);
    Parameter(amount).value = 0.5f;
    first.UpdateViewFromModel(amount);
    EXPECT_NEAR(first.GetY()[3], 0.4f, 1e-5f);

    // The same seed in another editor gives the same first targets.
    RegenDrawingMultiSegment copy("copy", &mParameters, {1});
    copy.SetRandomSeed(42);
    // This editor is not built from XML, so its levels and point count are set by hand to those
    // that the first editor had at its first regeneration. Seed and levels are the same, hence the
    // equal targets.
    copy.mY = {0.2f, 0.6f, 0.4f};
    copy.mNumPoints = 3;
    copy.Regenerate();
    EXPECT_EQ(copy.GetRegenTarget(), targets);
}

TEST_F(MultiSegment, ADrawingStrokeLeavesFourPointsPerColumnAtTheMouseHeight)
{
    const std::vector<std::string> extra {"Snap To Grid", "Drawing Tool"};
    auto& editor = Make<RegenDrawingMultiSegment>(64, {{0.0f, 0.0f}, {1.0f, 0.0f}}, R"(grid-size="16")", extra,
                                                  "regen-drawing_multisegment", 320, kHeight);
    const int tool = mExtra["Drawing Tool"];
    Parameter(tool).items = {"off", "step", "up", "down"};
    Parameter(tool).value = 1.0f / 3.0f;
    editor.UpdateViewFromModel(tool);
    ASSERT_EQ(editor.GetDrawingTool(), 1);
    const float y = float(RowOf(0.75f));
    // The stroke starts in the first 20-pixel column and ends in the last one, 300 to 320. 16
    // columns with four points each make 64, exactly the limit given to Make, so nothing is left
    // over for the two points the editor began with.
    gui::Drag(editor, {5.0f, y}, {315.0f, y}, 64);
    EXPECT_EQ(editor.GetNumPointsShown(), 64);
    EXPECT_EQ(Count(64), 64);
    for (int column = 0; column < 16; ++column)
    {
        const int left = column * 20;
        const int right = left + 20;
        // Points 4c + 1 and 4c + 2 are the flat part of column c: for column 3 these are points 13
        // and 14, at x 60 and 80. Neighbouring columns meet at the same x.
        EXPECT_EQ(editor.GetPoint(4 * column + 1)->GetCentre(), juce::Point<int>(left, static_cast<int>(y))) << column;
        EXPECT_EQ(editor.GetPoint(4 * column + 2)->GetCentre(), juce::Point<int>(right, static_cast<int>(y))) << column;
        EXPECT_NEAR(Y(4 * column + 1), 0.75f, 0.01f);
    }
}

TEST_F(MultiSegment, ARightSweepRemovesEveryPointButTheFirstAndThePinnedLast)
{
    auto& editor = Make<RegenDrawingMultiSegment>(
        5, {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {0.75f, 1.0f}, {1.0f, 0.0f}}, {}, {},
        "regen-drawing_multisegment");
    // The sweep covers the full width on row 10 and has no height. Point 2 sits at row 82 and
    // still goes, so the columns decide what is hit and not the rows.
    gui::Drag(editor, {0.0f, 10.0f}, {float(kWidth), 10.0f}, 4, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(editor.GetNumPointsShown(), 2);
    EXPECT_EQ(editor.GetSelection().getWidth(), 0);
}

TEST_F(MultiSegment, PressDisableReleaseClosesEveryGesture)
{
    auto& editor = Make(4, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}});
    gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys::leftButtonModifier;
    // This press takes the last free slot, between x 0.5 and 1, so the middle point keeps index 1
    // for the second half of the test.
    editor.mouseDown(gui::MakeMouseEvent(editor, {220.0f, 60.0f}, options));
    ASSERT_GT(Edits("begin"), 0);
    editor.setEnabled(false);
    editor.mouseUp(gui::MakeMouseEvent(editor, {220.0f, 60.0f}, options));
    EXPECT_EQ(Edits("begin"), Edits("end"));

    DraggablePoint& point = *editor.GetPoint(1);
    editor.setEnabled(true);
    gui::MouseDown(point, Centre(point));
    editor.setEnabled(false);
    gui::MouseUp(point, Centre(point));
    EXPECT_EQ(Edits("begin"), Edits("end"));
    EXPECT_TRUE(editor.GetOpenGestures().empty());
}

class MultiSegmentZeroSize : public MultiSegment, public testing::WithParamInterface<std::string>
{};

TEST_P(MultiSegmentZeroSize, SendsNothingThatIsNotANumber)
{
    auto& editor = Make<RegenDrawingMultiSegment>(3, {{0.0f, 0.0f}, {1.0f, 1.0f}}, GetParam(),
                                                  {"Snap To Grid", "Drawing Tool"}, "regen-drawing_multisegment", 10,
                                                  10);
    // The description refuses a zero size; a layout may still give one.
    editor.setSize(0, 0);
    Parameter(mExtra["Snap To Grid"]).value = 1.0f;
    editor.UpdateViewFromModel(mExtra["Snap To Grid"]);
    Parameter(mExtra["Drawing Tool"]).items = {"off", "step"};
    Parameter(mExtra["Drawing Tool"]).value = 1.0f;
    editor.UpdateViewFromModel(mExtra["Drawing Tool"]);
    gui::PaintComponent(editor);
    gui::Drag(editor, {0.0f, 0.0f}, {3.0f, 3.0f});
    if (DraggablePoint* point = editor.GetPoint(0))
        gui::Drag(*point, {0.0f, 0.0f}, {5.0f, 5.0f});
    // With a width or height of zero, turning pixels into levels can become 0 / 0, which is not a
    // number. Such a value would show up as "nan" in the text of a journal line.
    for (const std::string& line : mParameters.mJournal)
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

INSTANTIATE_TEST_SUITE_P(Grids, MultiSegmentZeroSize,
                         testing::Values(std::string(R"(grid-size="0")"), std::string(R"(grid-size="16")"),
                                         std::string(R"(grid-size="4" min-points="1")")));

TEST_F(MultiSegment, APartialRepaintDrawsTheSameColumnsFromAReducedOutline)
{
    auto& editor = Make(4, {{0.0f, 0.2f}, {0.4f, 0.9f}, {0.7f, 0.3f}, {1.0f, 0.6f}}, R"(draw-glow="0")");
    const juce::Path& outline = editor.GetCurvePath();
    const float base = editor.GetBaseLine();
    const juce::Path reduced = JuceVelmoraLib::IMultiPointEnvelopeEditor::ReducedCurvePath(outline, 100.0f, 150.0f,
                                                                                           base);
    const juce::Rectangle<float> bounds = reduced.getBounds();
    // The reduced path covers the requested columns 100 to 150 and 5 pixels more on either side.
    EXPECT_FLOAT_EQ(bounds.getX(), 95.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 155.0f);
    // The cut follows the outline's line through the edge: point 1 at x 120, so x 100 lies on the rise from point 0.
    float yAtLeft = -1.0f;
    // The cut is expected at exactly 100, so the comparison has no tolerance. If no element starts
    // there, yAtLeft stays -1 and the check below fails.
    for (juce::Path::Iterator it(reduced); it.next();)
        if (it.x1 == 100.0f)
        {
            yAtLeft = it.y1;
            break;
        }
    const float x0 = float(editor.GetPoint(0)->GetCentre().x);
    const float x1 = float(editor.GetPoint(1)->GetCentre().x);
    const float y0 = editor.DisplayY(float(editor.GetPoint(0)->GetCentre().y));
    const float y1 = editor.DisplayY(float(editor.GetPoint(1)->GetCentre().y));
    // Linear interpolation from point 0 at column 0 to point 1 at column 120: x 100 lies 5 / 6 of
    // the way along the rise.
    EXPECT_NEAR(yAtLeft, y0 + (y1 - y0) * (100.0f - x0) / (x1 - x0), 0.01f);

    // Painting only a band of columns gives the pixels of the full paint in that band.
    const juce::Image full = gui::PaintComponent(editor);
    juce::Image band(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(band);
        // Limits the drawing to columns 100 to 149, the same ones that the loop below compares.
        g.reduceClipRegion(100, 0, 50, kHeight);
        editor.PaintComponent(g);
    }
    juce::Image whole(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(whole);
        editor.PaintComponent(g);
    }
    // Equal up to the rounding of anti-aliased edges (premultiplied channels).
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 100; x < 150; ++x)
        {
            const juce::PixelARGB a = band.getPixelAt(x, y).getPixelARGB();
            const juce::PixelARGB b = whole.getPixelAt(x, y).getPixelARGB();
            worst = std::max(
                {worst, std::abs(int(a.getRed()) - int(b.getRed())), std::abs(int(a.getGreen()) - int(b.getGreen())),
                 std::abs(int(a.getBlue()) - int(b.getBlue())), std::abs(int(a.getAlpha()) - int(b.getAlpha()))});
        }
    EXPECT_LE(worst, 4);
    EXPECT_FALSE(full.isNull());
}
