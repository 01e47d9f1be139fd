// The compact envelope editor: the five points from eleven parameters, the grab with ties and misses, drags
// through the precision divisor, the alternative last time, the locked end level and gestures that end on
// every release.
#include "jucevelmoralib/src/widgets/curves/EnvelopeEditor.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using JuceVelmoraLib::EnvelopeEditor;
namespace gui = testkit::gui;

namespace
{
struct Envelope
{
    explicit Envelope(const std::vector<float>& values, const std::string& attributes = {})
    {
        std::string children;
        for (size_t i = 0; i < values.size(); ++i)
        {
            gui.AddParameter("e" + std::to_string(i), std::int32_t(i + 1), values[i]);
            children += R"(<multiple_params param="e)" + std::to_string(i) + R"("/>)";
        }
        built = gui.Build(R"(<envelopeeditor title="env" x="0" y="0" w="430" h="107" line-color="FFFFFFFF" )" +
                          attributes + ">" + children + "</envelopeeditor>");
        editor = gui.Find<EnvelopeEditor>("env");
    }
    juce::Point<float> At(float x, float y) const
    {
        return {(x + 0.05f) / 4.29f * 430.0f, (1.03f - y) / 1.06f * 107.0f};
    }
    int Count(const std::string& prefix) const
    {
        const auto& journal = gui.mParameters.mJournal;
        return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    void Drag(juce::Point<float> from, juce::Point<float> to,
              juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        gui::MouseOptions options;
        options.modifiers = mods;
        options.downAt = from;
        editor->mouseDown(gui::MakeMouseEvent(*editor, from, options));
        options.dragged = true;
        editor->mouseDrag(gui::MakeMouseEvent(*editor, to, options));
        editor->mouseUp(gui::MakeMouseEvent(*editor, to, options));
    }

    gui::WidgetFromXml gui {500, 300};
    bool built = false;
    EnvelopeEditor* editor = nullptr;
};
} // namespace

TEST(EnvelopeEditor, PointsComeFromTheElevenParameters)
{
    Envelope zero(std::vector<float>(11, 0.0f));
    ASSERT_TRUE(zero.built) << zero.gui.Error();
    const auto& points = zero.editor->GetPoints();
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(points[size_t(i)].x, 0.0f);
    EXPECT_FLOAT_EQ(points[4].x, 0.2f);

    Envelope alt({0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.3f, 0.1f, 0.0f, 0.9f, 1.0f});
    ASSERT_TRUE(alt.built);
    EXPECT_FLOAT_EQ(alt.editor->GetPoints()[4].x, 1.5f + 0.2f + 0.9f);
    // Dragging P5 with the switch on writes index 7, starting from the shown time.
    alt.Drag(alt.At(2.6f, 0.0f), alt.At(2.5f, 0.0f));
    EXPECT_NEAR(alt.gui.Parameter(8).value, 0.8f, 0.02f);
    EXPECT_FLOAT_EQ(alt.gui.Parameter(10).value, 0.9f);

    Envelope shortList(std::vector<float>(10, 0.0f));
    EXPECT_FALSE(shortList.built);
    EXPECT_NE(shortList.gui.Error().find("[EnvelopeEditor] needs 11 parameters, got 10"), std::string::npos)
        << shortList.gui.Error();
}

TEST(EnvelopeEditor, GrabsTiesMissesAndDragsWithThePrecision)
{
    Envelope e({0.5f, 0.0f, 0.5f, 0.3f, 0.8f, 0.3f, 0.4f, 0.5f, 0.2f, 0.0f, 0.0f}, R"(y5-locked="1")");
    ASSERT_TRUE(e.built) << e.gui.Error();
    auto& editor = *e.editor;
    // P1 and P2 coincide: P1 is taken and only index 0 is written.
    e.Drag(e.At(0.0f, 0.5f), e.At(0.0f, 0.7f));
    EXPECT_NEAR(e.gui.Parameter(1).value, 0.7f, 0.02f);
    EXPECT_FLOAT_EQ(e.gui.Parameter(2).value, 0.0f);
    EXPECT_EQ(e.Count("begin"), 1);

    // Far from every point: nothing.
    e.gui.mParameters.mJournal.clear();
    gui::MouseDown(editor, e.At(2.0f, 0.95f));
    EXPECT_EQ(editor.GetSelected(), -1);
    gui::MouseUp(editor, e.At(2.0f, 0.95f));
    EXPECT_EQ(e.Count("begin"), 0);

    // Ctrl divides by 5: P3 moves a fifth of the travel; values stay within 0..1.
    e.Drag(e.At(0.3f, 0.8f), e.At(0.8f, 0.8f),
           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR(e.gui.Parameter(4).value, 0.4f, 0.02f);
    e.Drag(e.At(0.4f, 0.8f), e.At(0.4f, 2.0f));
    EXPECT_FLOAT_EQ(e.gui.Parameter(5).value, 1.0f);

    // The locked end level is written with its start value.
    const juce::Point<float> p5 = editor.GetPoints()[4];
    e.Drag(e.At(p5.x, p5.y), e.At(p5.x, p5.y + 0.5f));
    EXPECT_FLOAT_EQ(e.gui.Parameter(9).value, 0.2f);

    // Disabled between press and release: the gestures still end.
    e.gui.mParameters.mJournal.clear();
    gui::MouseDown(editor, e.At(0.0f, 0.7f));
    editor.setEnabled(false);
    gui::MouseUp(editor, e.At(0.0f, 0.7f));
    EXPECT_EQ(e.Count("begin"), 1);
    EXPECT_EQ(e.Count("end"), 1);
    EXPECT_TRUE(gui::PaintComponent(editor).isValid());
}
