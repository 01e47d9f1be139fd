// The curve editor: each tool's stroke as a table of gestures and resulting points, undo and redo of whole
// curves with a bounded history, gestures ended on every release and at destruction, zero sizes and NaN data,
// description errors and the painted curve, area and preview.
#include "jucevelmoralib/src/widgets/curves/CurveEditor.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::CurveEditor;
namespace gui = testkit::gui;

namespace
{
// Drives a curve editor built from XML with simulated mouse input and reads the result back from
// the parameter store of the test rig. Editor creates the parameters, builds the widget and
// converts between floats and the raw bytes of parameter 1, so a test draws a stroke and then
// compares Data(). CallSlot picks a tool or steps through the history by slot name. The store's
// journal shows which writes and gesture begins and ends reached the parameters, and in what
// order. Check built before using the editor pointer.
constexpr int kPoints = 48;

std::string Floats(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The division drops a trailing partial float: 7 bytes would give a single value.
std::vector<float> Values(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Signature is named by the caller, since it selects the callable, while Args are deduced from the
// values. A failed ASSERT leaves only this helper, so the calling test carries on.
template <typename Signature, typename... Args>
void CallSlot(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const std::string& name, Args... args)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<Signature>())(args...);
}

// Owns the rig, so the editor pointer is valid no longer than this object. The constructor records
// the build result instead of asserting it, which lets a test build broken descriptions.
struct Editor
{
    explicit Editor(const std::string& attributes = {}, float initial = 0.0f)
    {
        auto& curve = gui.AddParameter("Curve", 1);
        curve.dataSize = kPoints * 4;
        curve.data = Floats(std::vector<float>(kPoints, initial));
        // Nine entries divide the 0..1 value into ninths, so 1/9 + 0.01 selects entry 1.
        gui.AddParameter("Steps", 2).items = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
        built = gui.Build(R"(<curve-editor title="e" x="0" y="0" w="100" h="100" color="0xFFFF0000" )" + attributes +
                          R"(><multiple_params param="Curve" title="Curve"/>
                             <multiple_params param="Steps" title="Quantization"/></curve-editor>)");
        editor = gui.Find<CurveEditor>("e");
    }
    std::vector<float> Data() { return Values(gui.Parameter(1).data); }
    void SetData(const std::vector<float>& values) { gui.Parameter(1).data = Floats(values); }

    gui::WidgetFromXml gui {200, 200};
    bool built = false;
    CurveEditor* editor = nullptr;
};
} // namespace

// The editor is 100 by 100, so x maps to index x / 100 * 47 and y to the value 1 - y / 50. A
// stroke to (100, 25) ends at index 47 with 0.5.
TEST(CurveEditor, EachToolDrawsItsStrokeIntoTheCurve)
{
    struct Point
    {
        int index;
        float value;
    };
    struct Case
    {
        const char* name;
        int tool;
        float initial;
        juce::Point<float> from;
        juce::Point<float> to;
        int steps;
        std::vector<Point> expected;
    };
    // Scales the exponential so that it ends at 1: index 23 gives about 0.387 / 0.632 = 0.612.
    const float e1 = 1.0f - std::exp(-1.0f);
    // In the freehand row the mouse passes x = 25, 50, 75 and 100, which round from 11.75, 23.5,
    // 35.25 and 47 to indices 12, 24, 35 and 47. The sine and square rows rise 25 pixels, an
    // amplitude of 0.5. Flatten ignores y: it zeroes indices 0 to 24 and leaves 25 onwards at 0.5.
    // The noise row expects fixed numbers, so a new editor has to produce the same sequence on
    // each run.
    const std::vector<Case> cases {
        // Freehand segments start each at the rounded index of the last point; the end is kept within 1.
        {"freehand", 0, 0.0f, {0, 50}, {100, 0}, 4, {{0, 0.0f}, {12, 0.25f}, {24, 0.5f}, {35, 0.75f}, {47, 1.0f}}},
        {"vertical freehand", 0, 0.2f, {50, 50}, {50, 0}, 4, {{23, 0.2f}, {24, 0.2f}, {25, 0.2f}}},
        // The press index keeps its value; the others follow the line.
        {"line",
         1,
         0.0f,
         {0, 100},
         {100, 0},
         4,
         {{0, 0.0f}, {1, -1.0f + 2.0f / 47.0f}, {24, -1.0f + 48.0f / 47.0f}, {47, 1.0f}}},
        {"exponential",
         2,
         0.0f,
         {0, 50},
         {100, 0},
         4,
         {{0, 0.0f}, {23, (1.0f - std::exp(-23.0f / 47.0f)) / e1}, {47, 1.0f}}},
        {"sine",
         3,
         0.0f,
         {0, 50},
         {100, 25},
         4,
         {{12, std::sin(2.0f * juce::MathConstants<float>::pi * 12.0f / 47.0f) * 0.5f}, {47, 0.0f}}},
        {"noise",
         4,
         0.0f,
         {0, 50},
         {100, 0},
         1,
         {{0, 0.0f}, {1, 907633515e-10f}, {2, -1653660526e-10f}, {47, 784784785e-10f}}},
        {"square", 5, 0.0f, {0, 50}, {100, 25}, 4, {{0, 0.0f}, {1, -0.5f}, {23, -0.5f}, {24, 0.5f}, {47, 0.5f}}},
        {"flatten", 6, 0.5f, {0, 20}, {50, 80}, 4, {{0, 0.0f}, {24, 0.0f}, {25, 0.5f}, {47, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        Editor e({}, c.initial);
        ASSERT_TRUE(e.built) << e.gui.Error();
        CallSlot<void(std::int32_t)>(*e.editor, "SetActive", std::int32_t(c.tool));
        gui::Drag(*e.editor, c.from, c.to, c.steps);
        const std::vector<float> data = e.Data();
        ASSERT_EQ(data.size(), size_t(kPoints)) << c.name;
        for (const Point& p : c.expected)
            EXPECT_NEAR(data[size_t(p.index)], p.value, 2e-5f) << c.name << " point " << p.index;
        for (const float v : data)
            EXPECT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f) << c.name;
    }
}

// After a finished exponential stroke the curvature tool is selected, and the next press selects
// the exponential again. mTool therefore changes with the strokes and is not just the last value
// given to SetActive.
TEST(CurveEditor, TheExponentialTurnsIntoTheCurvatureToolAndBackOnAPress)
{
    Editor e;
    ASSERT_TRUE(e.built) << e.gui.Error();
    CallSlot<void(std::int32_t)>(*e.editor, "SetActive", std::int32_t(CurveEditor::kExponential));
    gui::Drag(*e.editor, {0, 50}, {100, 0});
    EXPECT_EQ(e.editor->mTool, CurveEditor::kCurvature);
    gui::MouseDown(*e.editor, {10, 10});
    EXPECT_EQ(e.editor->mTool, CurveEditor::kExponential);
    gui::MouseUp(*e.editor, {10, 10});
}

// The current curve is itself an entry of the undo stack, so undo needs at least two entries to
// have an effect.
TEST(CurveEditor, UndoAndRedoRestoreWholeCurvesWithinAHundredEntries)
{
    Editor e;
    ASSERT_TRUE(e.built) << e.gui.Error();
    CurveEditor& editor = *e.editor;
    CallSlot<void()>(editor, "Undo");
    EXPECT_EQ(e.Data(), std::vector<float>(kPoints, 0.0f)) << "one state: nothing to undo";

    CallSlot<void(std::int32_t)>(editor, "SetActive", std::int32_t(CurveEditor::kSquare));
    gui::Drag(editor, {0, 50}, {100, 25});
    const std::vector<float> square = e.Data();
    // Without a real change here, the undo and redo checks below would pass without proving
    // anything.
    ASSERT_NE(square, std::vector<float>(kPoints, 0.0f));
    CallSlot<void()>(editor, "Undo");
    EXPECT_EQ(e.Data(), std::vector<float>(kPoints, 0.0f));
    EXPECT_NE(e.gui.mParameters.mJournal.back().find("notify"), std::string::npos) << "undo writes with notify";
    CallSlot<void()>(editor, "Redo");
    EXPECT_EQ(e.Data(), square);
    CallSlot<void()>(editor, "Undo");
    EXPECT_EQ(e.Data(), std::vector<float>(kPoints, 0.0f));

    // Outside changes each add one entry; the oldest go beyond a hundred.
    for (int i = 0; i < 150; ++i)
    {
        e.SetData(std::vector<float>(kPoints, float(i) / 200.0f));
        editor.UpdateViewFromModel(1);
    }
    EXPECT_EQ(editor.mUndoStack.size(), CurveEditor::kHistoryDepth);
    EXPECT_LE(editor.mRedoStack.size(), CurveEditor::kHistoryDepth);
    editor.UpdateViewFromModel(1);
    EXPECT_EQ(editor.mUndoStack.size(), CurveEditor::kHistoryDepth) << "an unchanged curve adds nothing";
    // More calls than there are entries: after the 150 changes the stack holds i = 50 to 149, so
    // 99 undos reach 50 / 200 = 0.25 and the rest must leave it there.
    for (int i = 0; i < 120; ++i)
        CallSlot<void()>(editor, "Undo");
    EXPECT_EQ(e.Data(), std::vector<float>(kPoints, 50.0f / 200.0f)) << "the oldest state kept";
}

TEST(CurveEditor, EveryReleaseAndTheDestructorEndTheGesture)
{
    Editor e;
    ASSERT_TRUE(e.built) << e.gui.Error();
    auto& journal = e.gui.mParameters.mJournal;
    const auto count = [&](const std::string& line) { return std::count(journal.begin(), journal.end(), line); };
    gui::Drag(*e.editor, {0, 50}, {100, 0});
    EXPECT_EQ(count("begin Curve"), 1);
    EXPECT_EQ(count("end Curve"), 1);

    // Data of another length mid-stroke: nothing is written, the gesture still ends.
    testkit::LogCapture log("parameters debug\n");
    gui::MouseDown(*e.editor, {10, 10});
    e.gui.Parameter(1).data.resize(7);
    // Taken after the press, so the end of the gesture is the one line the release may add; a data
    // write would make it two.
    const size_t before = journal.size();
    gui::MouseUp(*e.editor, {90, 90});
    EXPECT_EQ(count("end Curve"), 2);
    EXPECT_EQ(journal.size(), before + 1) << journal.back();

    // An editor destroyed mid-stroke ends its gesture.
    e.gui.Parameter(1).data = Floats(std::vector<float>(kPoints, 0.0f));
    // Built without the rig's builder, so the test can destroy it at a chosen moment. The size and
    // the call to UpdateAfterChildrenLoading therefore have to be supplied by hand.
    auto own = std::make_unique<CurveEditor>("own", std::vector<std::int32_t> {1}, std::vector<std::string> {"Curve"},
                                             JuceVelmoraLib::CurveViewStyle {}, &e.gui.mParameters);
    own->setSize(100, 100);
    own->UpdateAfterChildrenLoading();
    gui::MouseDown(*own, {10, 10});
    own->mouseDrag(gui::MakeMouseEvent(*own, {40, 40}));
    EXPECT_EQ(count("begin Curve"), 3);
    // The journal belongs to the rig and outlives this editor, so the line added by the destructor
    // can still be read.
    own.reset();
    EXPECT_EQ(count("end Curve"), 3);
}

// A zero side leaves no scale from pixels to index or value, and one such side is enough, hence 0
// x 100 and 100 x 0. At 1 x 1 the strokes do write, and the data must then be finite.
TEST(CurveEditor, ZeroSizesAndNaNDataPaintFiniteAndWriteNoNaN)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>> {{0, 0}, {1, 1}, {0, 100}, {100, 0}})
    {
        Editor e;
        ASSERT_TRUE(e.built) << e.gui.Error();
        std::vector<float> data(kPoints, 0.25f);
        data[3] = std::numeric_limits<float>::quiet_NaN();
        data[40] = std::numeric_limits<float>::infinity();
        e.SetData(data);
        e.editor->setSize(w, h);
        e.editor->UpdateViewFromModel(1);
        for (const int tool : {0, 1, 4, 6})
        {
            e.editor->mTool = tool;
            gui::Drag(*e.editor, {0, 0}, {float(w), float(h)});
        }
        // Position 0 makes rfind a prefix test. A line starting with data must not occur when
        // either side is zero; other lines, such as gesture begins and ends, are allowed.
        for (const std::string& line : e.gui.mParameters.mJournal)
            EXPECT_EQ(line.rfind("data", 0) == 0 && (w == 0 || h == 0), false) << w << "x" << h << ": " << line;
        const std::vector<float> written = e.Data();
        if (w > 0 && h > 0)
        {
            for (const float v : written)
                EXPECT_TRUE(std::isfinite(v)) << "non-finite points are written as 0";
        }
        gui::PaintComponent(*e.editor);
    }
}

TEST(CurveEditor, DescriptionErrorsFailTheBuild)
{
    gui::WidgetFromXml none;
    EXPECT_FALSE(none.Build(R"(<curve-editor title="c" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_NE(none.Error().find("Not curve param id for curve-small-view c"), std::string::npos) << none.Error();

    // A word, a NaN and a number with a trailing letter. The last two would get past a parser that
    // accepts nan or stops at the first bad character.
    for (const char* attribute : {R"(glow-size="wide")", R"(alpha-value="nan")", R"(glow-size="1x")"})
    {
        Editor e(attribute);
        EXPECT_FALSE(e.built) << attribute;
        EXPECT_NE(e.gui.Error().find("is not a number"), std::string::npos) << e.gui.Error();
    }
}

TEST(CurveEditor, QuantisedPointsShareTheRowOfTheFirstOfTheirStep)
{
    Editor e;
    ASSERT_TRUE(e.built) << e.gui.Error();
    std::vector<float> ramp(kPoints);
    // The ramp falls about 2 pixels per point (100 / 48), so without quantisation neighbouring
    // points would lie on different rows and the equality checks below would fail.
    for (int i = 0; i < kPoints; ++i)
        ramp[size_t(i)] = 1.0f - 2.0f * float(i) / float(kPoints);
    e.SetData(ramp);
    e.gui.Parameter(2).value = 1.0f / 9.0f + 0.01f; // 16 steps of 3 points
    e.editor->UpdateViewFromModel(2);
    std::vector<float> rows;
    for (juce::Path::Iterator it(e.editor->mCurvePath); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            rows.push_back(it.y1);
    ASSERT_GE(rows.size(), size_t(kPoints - 1));
    // The path's points after the first sub-path's start: index 0 .. n0, then n1 + 1 .. N - 1.
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[1], rows[2]);
    EXPECT_NE(rows[2], rows[3]);
    EXPECT_FLOAT_EQ(rows[0], float(CurveEditor::YOf(ramp[0], 100)));
}

// The value 0.5 lies on row 25 and the middle on row 50, so the samples at rows 25, 40 and 80 hit
// the curve, the area between it and the middle, and empty ground. The glow size of 0 keeps a glow
// out of these pixels.
TEST(CurveEditor, PaintsTheCurveTheAreaAndThePreviewAtTheirPixels)
{
    Editor e(R"(glow-size="0")", 0.5f);
    ASSERT_TRUE(e.built) << e.gui.Error();
    e.editor->UpdateViewFromModel(1);
    juce::Image image = gui::PaintComponent(*e.editor);
    const juce::Colour red(0xFFFF0000u);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 70, 25), red, 30)) << gui::PixelAt(image, 70, 25).toString();
    const juce::Colour area = gui::PixelAt(image, 70, 40);
    EXPECT_NEAR(area.getAlpha(), 77, 12) << area.toString();
    EXPECT_GT(area.getRed(), 200);
    EXPECT_EQ(gui::PixelAt(image, 70, 80).getAlpha(), 0) << "nothing below the middle for a curve above it";

    // A line being drawn shows in the edit colour before release.
    e.editor->mTool = CurveEditor::kLine;
    gui::MouseDown(*e.editor, {0, 100});
    e.editor->mouseDrag(gui::MakeMouseEvent(*e.editor, {100, 0}, {{}, 1, true, juce::Point<float>(0, 100)}));
    EXPECT_TRUE(e.editor->mPreviewActive);
    image = gui::PaintComponent(*e.editor);
    // Index 24 of the line has the value 1/47, just above the middle. The old curve at 0.5 lies
    // near row 25, too far away to be mistaken for it.
    const int row = CurveEditor::YOf(-1.0f + 48.0f / 47.0f, 100);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 50, float(row)), juce::Colour(0xFFFF00FFu), 40))
        << gui::PixelAt(image, 50, float(row)).toString();
    gui::MouseUp(*e.editor, {100, 0});

    // Disabled: a faint wide stroke and the area in the same faint colour.
    e.editor->setEnabled(false);
    image = gui::PaintComponent(*e.editor);
    // Takes the row from the data the release has just written, so the sample lies on the stroke.
    const juce::Colour faint = gui::PixelAt(image, 50, float(CurveEditor::YOf(e.Data()[24], 100)));
    EXPECT_GT(faint.getAlpha(), 0);
    EXPECT_LE(faint.getAlpha(), 30) << faint.toString();
}
