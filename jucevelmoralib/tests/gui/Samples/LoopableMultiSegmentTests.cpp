// The loopable envelope editor: its pins follow the loop points through insertions and removals, pin drags
// stay within the loop rules, a double click sets the sustain point while the loop is hidden, and loop
// parameters that are not bound are read from the editor and never written.
#include "jucevelmoralib/src/Samples/LoopableMultipointEnvelopEditor.h"

#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::LoopableMultipointEnvelopEditor;
namespace gui = testkit::gui;

namespace
{
constexpr int kMaxPoints = 8;

class LoopableMultiSegment : public testing::Test, public gui::WidgetFromXml
{
protected:
    // Points at the given x (level 0.5), the loop from start to end, shown or not; loopParams false leaves
    // the three loop parameters unbound.
    LoopableMultipointEnvelopEditor& Make(const std::vector<float>& xs, int start, int end, bool shown,
                                          const std::string& attributes = {}, bool loopParams = true)
    {
        std::string children;
        int id = 10;
        const auto add = [&](const std::string& name, float value) {
            AddParameter(name, id++, value);
            children += R"(<multiple_params param=")" + name + R"("/>)";
            return id - 1;
        };
        for (int i = 0; i < kMaxPoints; ++i)
        {
            add("P" + std::to_string(i) + " X", i < static_cast<int>(xs.size()) ? xs[size_t(i)] : 1.0f);
            add("P" + std::to_string(i) + " Y", 0.5f);
        }
        for (int i = 0; i + 1 < kMaxPoints; ++i)
            add("T" + std::to_string(i), 0.5f);
        std::vector<std::string> items;
        for (int i = 0; i < kMaxPoints; ++i)
            items.push_back(std::to_string(i));
        const int count = add("EnvelopLastActivePointIndex", float(xs.size() - 1) / float(kMaxPoints - 1));
        Parameter(count).items = items;
        if (loopParams)
        {
            mStart = add("Loop Start", float(start) / float(kMaxPoints - 1));
            mEnd = add("Sustain Point", float(end) / float(kMaxPoints - 1));
            mDisplay = add("Display Sust Point", shown ? 1.0f : 0.0f);
            Parameter(mStart).items = items;
            Parameter(mEnd).items = items;
        }
        const std::string xml = R"(<loopablemultisegment title="m" x="0" y="0" w="280" h="100" max-points="8" )"
                                R"(segment-color="0xFFFF8000" widgets-scale="0.25" pin-size="0.1" )" +
                                attributes + ">" + children + "</loopablemultisegment>";
        if (!Build(xml))
            throw std::runtime_error(Error());
        auto* editor = Find<LoopableMultipointEnvelopEditor>("m");
        if (editor == nullptr)
            throw std::runtime_error("no editor built");
        mParameters.mJournal.clear();
        return *editor;
    }

    int Index(int id) { return static_cast<int>(std::lround(Parameter(id).value * float(kMaxPoints - 1))); }

    void DragPin(JuceVelmoraLib::LooperPin& pin, float dx)
    {
        const juce::Point<float> middle(pin.getWidth() / 2.0f, pin.getHeight() / 2.0f);
        gui::Drag(pin, middle, middle.translated(dx, 0.0f));
    }

    int mStart = -1;
    int mEnd = -1;
    int mDisplay = -1;
    gui::ScopedFakeGuiServices mServices;
};
} // namespace

TEST_F(LoopableMultiSegment, PinsSitOnTheLoopPointsAndFollowInsertionsAndRemovals)
{
    auto& editor = Make({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1, 3, true);
    ASSERT_EQ(editor.GetLoopStart(), 1);
    ASSERT_EQ(editor.GetLoopEnd(), 3);
    EXPECT_TRUE(editor.GetStartPin().isVisible());
    EXPECT_EQ(editor.GetStartPin().getX(), 70);
    EXPECT_EQ(editor.GetEndPin().getRight(), 210);
    // A point left of the loop start shifts both indices up.
    gui::Click(editor, {35.0f, 50.0f});
    ASSERT_EQ(editor.GetNumPointsShown(), 6);
    EXPECT_EQ(editor.GetLoopStart(), 2);
    EXPECT_EQ(editor.GetLoopEnd(), 4);
    EXPECT_EQ(Index(mStart), 2);
    EXPECT_EQ(Index(mEnd), 4);
    EXPECT_EQ(editor.GetStartPin().getX(), 70);
    // Removing it brings them back.
    DraggablePoint& added = *editor.GetPoint(1);
    const juce::Point<float> centre(added.getWidth() / 2.0f, added.getHeight() / 2.0f);
    gui::MouseDown(added, centre, juce::ModifierKeys::rightButtonModifier);
    gui::MouseUp(added, centre, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(editor.GetNumPointsShown(), 5);
    EXPECT_EQ(editor.GetLoopStart(), 1);
    EXPECT_EQ(editor.GetLoopEnd(), 3);
    EXPECT_EQ(Index(mStart), 1);
    EXPECT_EQ(Index(mEnd), 3);
}

TEST_F(LoopableMultiSegment, PinDragsStayWithinTheLoopRules)
{
    auto& editor = Make({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1, 3, true);
    // The start pin stops one point before the end.
    DragPin(editor.GetStartPin(), 190.0f);
    EXPECT_EQ(editor.GetLoopStart(), 2);
    // The end pin stays after the start and before the last point.
    DragPin(editor.GetEndPin(), -200.0f);
    EXPECT_EQ(editor.GetLoopEnd(), 3);
    DragPin(editor.GetEndPin(), 200.0f);
    EXPECT_EQ(editor.GetLoopEnd(), 3);
    EXPECT_EQ(Index(mEnd), 3);
    for (const std::string& line : mParameters.mJournal)
        if (line.rfind("set", 0) == 0)
        {
            const float value = std::stof(line.substr(line.rfind(' ') + 1));
            EXPECT_GE(value, 0.0f) << line;
            EXPECT_LE(value, 1.0f) << line;
        }
}

TEST_F(LoopableMultiSegment, EmptyLoopsAndTheLastPointFollowTheirAttributes)
{
    auto& editor = Make({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1, 3, true,
                        R"(support-empty-loop="1" loop-on-last-point="1")");
    DragPin(editor.GetStartPin(), 140.0f);
    EXPECT_EQ(editor.GetLoopStart(), 3); // may meet the end
    DragPin(editor.GetEndPin(), 100.0f);
    EXPECT_EQ(editor.GetLoopEnd(), 4); // may reach the last point
}

TEST_F(LoopableMultiSegment, ADoubleClickSetsTheSustainPointWhileTheLoopIsHidden)
{
    auto& editor = Make({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 0, 2, false);
    EXPECT_FALSE(editor.GetStartPin().isVisible());
    EXPECT_TRUE(editor.GetPoint(2)->GetStyle().mRing);
    DraggablePoint& point = *editor.GetPoint(3);
    gui::DoubleClick(point, {point.getWidth() / 2.0f, point.getHeight() / 2.0f});
    EXPECT_EQ(editor.GetLoopEnd(), 3);
    EXPECT_EQ(Index(mEnd), 3);
    EXPECT_TRUE(editor.GetPoint(3)->GetStyle().mRing);
    EXPECT_FALSE(editor.GetPoint(2)->GetStyle().mRing);
    EXPECT_FLOAT_EQ(editor.GetY()[3], 0.5f); // the level is not reset
}

TEST_F(LoopableMultiSegment, UnboundLoopParametersAreNeverWritten)
{
    auto& editor = Make({0.0f, 0.5f, 1.0f}, 0, 1, true, {}, false);
    editor.SetLoopShown(true);
    DragPin(editor.GetEndPin(), -100.0f);
    DragPin(editor.GetStartPin(), 100.0f);
    gui::Click(editor, {40.0f, 50.0f});
    for (const std::string& line : mParameters.mJournal)
    {
        EXPECT_EQ(line.find("Loop Start"), std::string::npos) << line;
        EXPECT_EQ(line.find("Sustain"), std::string::npos) << line;
    }
    EXPECT_EQ(editor.GetLoopEnd(), 2);
}

TEST_F(LoopableMultiSegment, AnEnvelopeOfOnePointIgnoresPinDrags)
{
    auto& single = Make({0.0f}, 0, 1, true, R"(min-points="1" constrained-last-point="0")");
    ASSERT_EQ(single.GetNumPointsShown(), 1);
    single.SetLoopShown(true);
    mParameters.mJournal.clear();
    DragPin(single.GetEndPin(), 50.0f);
    EXPECT_TRUE(mParameters.mJournal.empty());
}

namespace
{
struct CountCase
{
    const char* name;
    std::string attributes;
    std::vector<float> before; // x of the points shown before the load
    std::vector<float> xs;     // the loaded points
    std::vector<float> ys;
    std::vector<float> tensions; // the first one is not 0.5
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoadedPointCount : public LoopableMultiSegment, public testing::WithParamInterface<CountCase>
{};

const CountCase kCountCases[] = {
    {"MorePoints",
     "",
     {0.0f, 0.5f, 1.0f},
     {0.0f, 0.2f, 0.4f, 0.7f, 1.0f},
     {0.1f, 0.9f, 0.3f, 0.6f, 0.2f},
     {0.2f, 0.8f, 0.3f, 0.7f}},
    {"FewerPoints", "", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {0.0f, 0.6f, 1.0f}, {0.4f, 0.8f, 0.3f}, {0.2f, 0.9f}},
    {"FewerPointsRelativeX",
     R"(x-relative="1" constrained-last-point="0")",
     {0.0f, 0.2f, 0.2f, 0.2f, 0.2f},
     {0.0f, 0.3f, 0.4f},
     {0.4f, 0.8f, 0.3f},
     {0.2f, 0.9f}},
    {"FewerPointsRates",
     R"(x-relative="1" using-rates="1" constrained-last-point="0")",
     {0.0f, 0.2f, 0.2f, 0.2f, 0.2f},
     {0.0f, 0.3f, 0.4f},
     {0.4f, 0.8f, 0.3f},
     {0.2f, 0.9f}},
};
} // namespace

// A preset sets its points first and its point count last: the editor must end up showing the loaded points,
// their levels and their curves, whether the count grows or shrinks, and with relative x as well.
TEST_P(LoadedPointCount, ShowsTheLoadedPoints)
{
    const CountCase& c = GetParam();
    auto& editor = Make(c.before, 0, 1, false, c.attributes);
    ASSERT_EQ(editor.GetNumPointsShown(), static_cast<int>(c.before.size()));
    const int points = static_cast<int>(c.xs.size());
    const auto load = [&](std::int32_t id, float value) {
        Parameter(id).value = value;
        editor.UpdateViewFromModel(id);
    };
    for (int i = 0; i < points; ++i)
    {
        load(10 + 2 * i, c.xs[size_t(i)]);
        load(11 + 2 * i, c.ys[size_t(i)]);
    }
    for (size_t k = 0; k < c.tensions.size(); ++k)
        load(26 + static_cast<int>(k), c.tensions[k]);
    load(33, float(points - 1) / float(kMaxPoints - 1));

    ASSERT_EQ(editor.GetNumPointsShown(), points);
    for (int i = 0; i < points; ++i)
    {
        EXPECT_NEAR(editor.GetX()[size_t(i)], c.xs[size_t(i)], 1e-6f) << "point " << i;
        EXPECT_NEAR(editor.GetY()[size_t(i)], c.ys[size_t(i)], 1e-6f) << "point " << i;
    }
    // A segment's bend is proportional to (2 t - 1); the first one gives the factor.
    const float scale = editor.GetSegment(0)->GetTension() / (2.0f * c.tensions[0] - 1.0f);
    ASSERT_NE(scale, 0.0f);
    for (size_t k = 0; k < c.tensions.size(); ++k)
        EXPECT_NEAR(editor.GetSegment(static_cast<int>(k))->GetTension(), scale * (2.0f * c.tensions[k] - 1.0f), 1e-4f)
            << "segment " << k;
    // The pixels follow the model: points in order, the last one at the loaded place.
    if (c.attributes.empty())
    {
        EXPECT_EQ(editor.GetPoint(points - 1)->GetCentre().x, static_cast<int>(280.0f * c.xs.back()));
        for (int i = 1; i < points; ++i)
            EXPECT_LT(editor.GetPoint(i - 1)->GetCentre().x, editor.GetPoint(i)->GetCentre().x);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadedPointCount, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Growing from outside the editor appends the new points after the old last one, also with relative x where a
// new point's x (a step) is smaller than earlier points' places: listeners hear of appends, and the loop stays.
TEST_F(LoopableMultiSegment, AGrowingCountAppendsPointsAndKeepsTheLoop)
{
    struct Added : JuceVelmoraLib::IMultiPointEnvelopeEditor::EnvelopeListener
    {
        void PointAdded(int index) override { indices.push_back(index); }
        std::vector<int> indices;
    } added;
    auto& editor = Make({0.0f, 0.3f, 0.3f}, 0, 1, true, R"(x-relative="1" constrained-last-point="0")");
    editor.AddEnvelopeListener(&added);
    Parameter(16).value = 0.2f; // point 3
    Parameter(18).value = 0.1f; // point 4
    Parameter(33).value = 4.0f / float(kMaxPoints - 1);
    editor.UpdateViewFromModel(33);
    ASSERT_EQ(editor.GetNumPointsShown(), 5);
    EXPECT_EQ(added.indices, (std::vector<int> {3, 4}));
    const std::vector<float> steps = {0.0f, 0.3f, 0.3f, 0.2f, 0.1f};
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(editor.GetX()[i], steps[i], 1e-6f) << "point " << i;
    EXPECT_EQ(editor.GetLoopStart(), 0);
    EXPECT_EQ(editor.GetLoopEnd(), 1);
    EXPECT_EQ(editor.GetEndPin().getRight(), editor.GetPoint(1)->GetCentre().x);
}
