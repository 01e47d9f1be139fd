// The older four-band EQ, built by direct construction from its attributes: its frequency span and ranges, the
// margins of its grid, the flat and boosted curves at the quoted points, markers that are drawn and grabbed only
// for enabled bands, a table of presses and drags with the values they write, gestures that end on every
// release, and the creation errors.
#include "jucevelmoralib/src/widgets/legacy/DeprecatedParamEQ.h"

#include "testkit/XmlDocument.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using JuceVelmoraLib::DeprecatedParamEQ;
using JuceVelmoraLib::DeprecatedParamEQAttributes;
namespace gui = testkit::gui;

namespace
{
constexpr juce::uint32 kColour = 0xFFFF8000u;

struct OldEq
{
    // Bands at frequency values 0.2, 0.4, 0.6 and 0.8, gains 0 dB, Q 0.5, all enabled.
    explicit OldEq(const std::string& attributes = {}, int count = 14)
    {
        const float values[] = {0.2f, 0.5f, 1.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.6f, 0.5f, 0.5f, 1.0f, 0.8f, 0.5f, 1.0f};
        for (int i = 0; i < count; ++i)
        {
            auto& p = parameters.mParameters[i + 1];
            p.name = "p" + std::to_string(i);
            p.value = values[i];
            ids.push_back(i + 1);
        }
        testkit::XmlDocument xml(R"(<param-eq title="old" color="FFFF8000" )" + attributes + "/>");
        try
        {
            const DeprecatedParamEQAttributes read = DeprecatedParamEQ::GetParamEQAttribute(
                xml.First(), rig.mGui.mBuilder.GetContext());
            eq = std::make_unique<DeprecatedParamEQ>("old", read, &parameters, ids);
            eq->setSize(300, 101);
            eq->UpdateAfterChildrenLoading();
            eq->LayoutChildren();
        }
        catch (const Velmora::CException& e)
        {
            error = e.what();
        }
    }
    void Set(int index, float value)
    {
        parameters.mParameters[index + 1].value = value;
        eq->UpdateViewFromModel(index + 1);
    }
    float Value(int index) { return parameters.mParameters[index + 1].value; }
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(parameters.mJournal.begin(), parameters.mJournal.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    gui::FakeParameterControllerGenerator parameters;
    gui::WidgetFromXml rig;
    std::vector<std::int32_t> ids;
    std::unique_ptr<DeprecatedParamEQ> eq;
    std::string error;
};
} // namespace

TEST(DeprecatedParamEQ, SpansRangesAndMarginsOfTheGrid)
{
    OldEq e;
    ASSERT_NE(e.eq, nullptr) << e.error;
    auto& eq = *e.eq;
    // Grid on with point size 10: margins 35, 14, 10 and 5; D = 101 - 5 - 14.
    const auto frame = eq.Frame();
    EXPECT_EQ(frame.mLeft, 35);
    EXPECT_EQ(frame.mBottom, 14);
    EXPECT_EQ(frame.mRight, 10);
    EXPECT_EQ(frame.mTop, 5);
    EXPECT_EQ(frame.DrawingHeight(), 82);
    EXPECT_EQ(frame.Ratio(), 1666);
    EXPECT_DOUBLE_EQ(frame.FrequencyToX(12.0), 35.0);
    EXPECT_DOUBLE_EQ(frame.FrequencyToX(20000.0),
                     std::floor(35.0 + 255.0 * std::log(20000.0 / 12.0) / std::log(1666.0)));
    // +40 dB is the top of the drawing area, -40 dB its bottom.
    EXPECT_FLOAT_EQ(frame.LevelToRow(40.0f), 5.0f);
    EXPECT_FLOAT_EQ(frame.LevelToRow(-40.0f), 87.0f);
    EXPECT_EQ(eq.GetGridColour(), juce::Colour(kColour).withAlpha(juce::uint8(128)));

    // Without the grid the margins are 0, 0, 1 and 1.
    OldEq bare(R"(draw-grid="0")");
    ASSERT_NE(bare.eq, nullptr) << bare.error;
    EXPECT_EQ(bare.eq->Frame().mLeft, 0);
    EXPECT_EQ(bare.eq->Frame().mTop, 1);

    // A span of 20 Hz to 20 kHz starts the value scale at the second breakpoint and leaves the bells' Q as is.
    OldEq span(R"(min-freq="20" max-freq="20000" min2="100" max2="1000")");
    ASSERT_NE(span.eq, nullptr) << span.error;
    const auto spanFrame = span.eq->Frame();
    EXPECT_EQ(spanFrame.Ratio(), 1000);
    EXPECT_NEAR(spanFrame.BandFrequency(0.0f, -1.0f, -1.0f), 130.105f, 1e-3f);
    // Bell 1's range maps the whole table onto 100 Hz .. 1 kHz.
    EXPECT_NEAR(spanFrame.BandFrequency(1.0f, 100.0f, 1000.0f), 1000.0f, 1e-3f);
    EXPECT_NEAR(spanFrame.BandFrequency(-1.0f, 100.0f, 1000.0f), 100.0f + 900.0f * (130.105f - 20.0f) / 19980.0f,
                1e-2f);
    EXPECT_FLOAT_EQ(span.eq->GetBand(1).mRangeMin, 100.0f);
    EXPECT_FLOAT_EQ(span.eq->GetBand(0).mRangeMin, -1.0f);
}

TEST(DeprecatedParamEQ, CurvesAtTheQuotedPoints)
{
    OldEq e;
    ASSERT_NE(e.eq, nullptr) << e.error;
    auto& eq = *e.eq;
    // All gains at 0.5: one straight row at (H - B + T) / 2.
    auto bounds = eq.GetCurvePath().getBounds();
    EXPECT_FLOAT_EQ(bounds.getY(), 46.0f);
    EXPECT_FLOAT_EQ(bounds.getHeight(), 0.0f);
    // The fill runs between that row and the row D x 0.5.
    EXPECT_FLOAT_EQ(eq.GetFillPath().getBounds().getY(), 41.0f);
    EXPECT_FLOAT_EQ(eq.GetFillPath().getBounds().getBottom(), 46.0f);

    // A low shelf at gain 1 shows +20 dB at the lowest frequencies; at 0, -20 dB.
    e.Set(1, 1.0f);
    EXPECT_NEAR(-20.0 * std::log10(eq.Response(12.0)), 20.0, 0.5);
    EXPECT_NEAR(eq.GetCurvePath().getBounds().getY(), eq.Frame().LevelToRow(20.0f), 1.0f);
    e.Set(1, 0.0f);
    EXPECT_NEAR(-20.0 * std::log10(eq.Response(12.0)), -20.0, 0.5);
    e.Set(1, 0.5f);

    // A bell at gain 1 peaks at +20 dB at its own frequency; disabled, it contributes nothing.
    e.Set(4, 1.0f);
    const double f1 = eq.Frame().BandFrequency(0.4f, -1.0f, -1.0f);
    EXPECT_NEAR(-20.0 * std::log10(eq.Response(f1)), 20.0, 0.05);
    e.Set(6, 0.0f);
    EXPECT_NEAR(eq.Response(f1), 1.0, 1e-6);
    // A disabled band's gain no longer bends the curve.
    EXPECT_FLOAT_EQ(eq.GetCurvePath().getBounds().getHeight(), 0.0f);

    // The response is the one the five-band EQ computes for the same shelves and bells.
    gui::WidgetFromXml five;
    std::string children;
    const float values[] = {0.2f, 0.7f, 1.0f, 0.4f, 0.3f, 0.5f, 1.0f, 0.6f, 0.9f,
                            0.2f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.8f, 0.1f, 1.0f};
    for (int i = 0; i < 18; ++i)
    {
        five.AddParameter("q" + std::to_string(i), i + 1, values[i]);
        children += R"(<multiple_params param="q)" + std::to_string(i) + R"("/>)";
    }
    ASSERT_TRUE(five.Build(R"(<param-eq title="eq" x="0" y="0" w="300" h="101">)" + children + "</param-eq>"))
        << five.Error();
    auto* newer = five.Find<JuceVelmoraLib::ParamEQ>("eq");
    for (const auto& [index, value] : std::vector<std::pair<int, float>> {
             {1, 0.7f}, {4, 0.3f}, {6, 1.0f}, {7, 0.6f}, {8, 0.9f}, {9, 0.2f}, {11, 0.8f}, {12, 0.1f}})
        e.Set(index, value);
    for (const double f : {20.0, 100.0, 1000.0, 5000.0, 15000.0})
        EXPECT_NEAR(eq.Response(f), newer->Response(f), 1e-5 * newer->Response(f)) << f;
}

TEST(DeprecatedParamEQ, MarkersAreDrawnAndGrabbedOnlyForEnabledBands)
{
    OldEq e;
    ASSERT_NE(e.eq, nullptr) << e.error;
    auto& eq = *e.eq;
    e.Set(12, 0.9f);
    e.Set(13, 0.0f);
    const juce::Point<float> hidden = eq.MarkerCentre(3);
    const juce::Point<float> shown = eq.MarkerCentre(1);
    juce::Image image = gui::PaintComponent(eq);
    EXPECT_EQ(image.getPixelAt(int(shown.x), int(shown.y)), juce::Colour(kColour));
    EXPECT_NE(image.getPixelAt(int(hidden.x), int(hidden.y)), juce::Colour(kColour));
    // The 35-pixel margin shows the dB labels.
    bool label = false;
    for (int x = 0; x < 31 && !label; ++x)
        for (int y = 42; y < 50 && !label; ++y)
            label = image.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_TRUE(label);
    // A press on the hidden marker grabs nothing.
    gui::MouseDown(eq, hidden);
    EXPECT_EQ(eq.GetDraggedBand(), -1);
    gui::MouseUp(eq, hidden);
    EXPECT_EQ(e.Count("begin"), 0);
    e.Set(13, 1.0f);
    image = gui::PaintComponent(eq);
    EXPECT_EQ(image.getPixelAt(int(hidden.x), int(hidden.y)), juce::Colour(kColour));
    EXPECT_EQ(eq.HitTestBand(int(hidden.x), int(hidden.y)), 3);
}

TEST(DeprecatedParamEQ, PressesAndDragsWriteTheValuesOfTheTable)
{
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    struct Row
    {
        const char* what;
        int band;                  // whose marker is pressed, -1 for a miss
        juce::Point<float> offset; // of the press from the marker
        juce::Point<float> drag;   // of the drag from the press
        juce::ModifierKeys mods;
        std::vector<std::string> gestures;           // begun at the press
        std::vector<std::pair<int, float>> expected; // index, value (NAN: the column's band value)
    };
    const float column = std::nanf("");
    const std::vector<Row> rows {
        {"a left press moves the low shelf to the pointer at once",
         0,
         {0.0f, -2.0f},
         {0.0f, 0.0f},
         left,
         {"begin p0", "begin p1"},
         {{0, column}, {1, 1.0f - 39.0f / 82.0f}}},
        {"a left drag of bell 1 writes frequency and gain",
         1,
         {0.0f, 0.0f},
         {40.0f, 41.0f},
         left,
         {"begin p3", "begin p4", "begin p5"},
         {{3, column}, {4, 0.0f}, {5, 0.5f}}},
        {"a right drag down by D / 2 lowers bell 2's Q by 0.5",
         2,
         {0.0f, 0.0f},
         {30.0f, 41.0f},
         right,
         {"begin p7", "begin p8", "begin p9"},
         {{7, 0.6f}, {8, 0.5f}, {9, 0.0f}}},
        {"a right drag up raises it",
         2,
         {0.0f, 0.0f},
         {0.0f, -20.0f},
         right,
         {"begin p7", "begin p8", "begin p9"},
         {{9, 0.5f + 20.0f / 82.0f}}},
        {"a right drag of the high shelf changes nothing",
         3,
         {0.0f, 0.0f},
         {-30.0f, 30.0f},
         right,
         {"begin p11", "begin p12"},
         {{11, 0.8f}, {12, 0.5f}}},
        {"within three point sizes (d^2 = 25)",
         1,
         {3.0f, 4.0f},
         {0.0f, 0.0f},
         left,
         {"begin p3", "begin p4", "begin p5"},
         {{4, 1.0f - 45.0f / 82.0f}}},
        {"beyond them (d^2 = 32) nothing",
         1,
         {4.0f, 4.0f},
         {20.0f, 20.0f},
         left,
         {},
         {{3, 0.4f}, {4, 0.5f}, {5, 0.5f}}},
        {"values dragged past the area stay in 0..1",
         0,
         {0.0f, 0.0f},
         {500.0f, -300.0f},
         left,
         {"begin p0", "begin p1"},
         {{0, 1.0f}, {1, 1.0f}}},
    };
    for (const Row& row : rows)
    {
        OldEq e;
        ASSERT_NE(e.eq, nullptr) << e.error;
        auto& eq = *e.eq;
        const juce::Point<float> from = eq.MarkerCentre(std::max(row.band, 0)) + row.offset;
        const juce::Point<float> press(std::trunc(from.x), std::trunc(from.y));
        const juce::Point<float> to = press + row.drag;
        gui::MouseOptions options;
        options.modifiers = row.mods;
        options.downAt = press;
        eq.mouseDown(gui::MakeMouseEvent(eq, press, options));
        std::vector<std::string> begun;
        for (const auto& line : e.parameters.mJournal)
            if (line.rfind("begin", 0) == 0)
                begun.push_back(line);
        EXPECT_EQ(begun, row.gestures) << row.what;
        options.dragged = true;
        eq.mouseDrag(gui::MakeMouseEvent(eq, to, options));
        eq.mouseUp(gui::MakeMouseEvent(eq, to, options));
        for (const auto& [index, value] : row.expected)
        {
            const float wanted = std::isnan(value)
                                     ? std::clamp(eq.Frame().XToBandValue(int(to.x), -1.0f, -1.0f), 0.0f, 1.0f)
                                     : value;
            EXPECT_NEAR(e.Value(index), wanted, 1e-4f) << row.what << ", index " << index;
        }
        // Every gesture ends at the release, in the order begun.
        std::vector<std::string> ended;
        for (const auto& line : e.parameters.mJournal)
            if (line.rfind("end", 0) == 0)
                ended.push_back("begin" + line.substr(3));
        EXPECT_EQ(ended, row.gestures) << row.what;
        EXPECT_EQ(eq.GetDraggedBand(), -1) << row.what;
        for (const auto& line : e.parameters.mJournal)
            if (line.rfind("set", 0) == 0)
            {
                EXPECT_NE(line.find("notify"), std::string::npos) << line;
            }
    }
}

TEST(DeprecatedParamEQ, GesturesEndWhenDisabledOrDestroyedAndBadInputIsRefused)
{
    OldEq e;
    ASSERT_NE(e.eq, nullptr) << e.error;
    gui::MouseDown(*e.eq, e.eq->MarkerCentre(3));
    e.eq->setEnabled(false);
    gui::MouseUp(*e.eq, e.eq->MarkerCentre(3));
    EXPECT_EQ(e.Count("begin"), 2);
    EXPECT_EQ(e.Count("end"), 2);
    // Disabled, presses do nothing.
    gui::MouseDown(*e.eq, e.eq->MarkerCentre(3));
    EXPECT_EQ(e.Count("begin"), 2);
    e.eq->setEnabled(true);
    gui::MouseDown(*e.eq, e.eq->MarkerCentre(2));
    EXPECT_EQ(e.Count("begin"), 5);
    e.eq.reset();
    EXPECT_EQ(e.Count("end"), 5);

    struct Row
    {
        const char* what;
        std::string attributes;
        int count;
        std::string message;
    };
    const std::vector<Row> rows {
        {"thirteen ids", "", 13, "[DeprecatedParamEQ] needs 14 parameters, got 13"},
        {"only a minimum frequency", R"(min-freq="20")", 14,
         "One of the attributes (freq-min or freq-max) is not defined"},
        {"only a maximum frequency", R"(max-freq="20")", 14,
         "One of the attributes (freq-min or freq-max) is not defined"},
        {"a missing pin image", R"(pin-image="nowhere.png")", 14, "Can't find image nowhere.png for param-eq"},
    };
    for (const Row& row : rows)
    {
        OldEq bad(row.attributes, row.count);
        EXPECT_EQ(bad.eq, nullptr) << row.what;
        EXPECT_NE(bad.error.find(row.message), std::string::npos) << row.what << ": " << bad.error;
        EXPECT_TRUE(bad.parameters.mJournal.empty()) << row.what;
    }

    // No grid divisions, no dB lines, a span without a ratio and zero sizes paint and edit without a
    // non-finite value.
    for (const char* attributes :
         {R"(freq-lines="0" dB-lines="0")", R"(min-freq="0" max-freq="0")", R"(min-freq="500" max-freq="400")"})
    {
        OldEq odd(attributes);
        ASSERT_NE(odd.eq, nullptr) << attributes << ": " << odd.error;
        for (const int edge : {0, 1, 300})
        {
            odd.eq->setSize(edge, edge / 3);
            odd.eq->LayoutChildren();
            EXPECT_TRUE(gui::PaintComponent(*odd.eq).isValid() || edge == 0);
            gui::Drag(*odd.eq, {0.0f, 0.0f}, {3.0f, 3.0f});
            gui::Drag(*odd.eq, odd.eq->MarkerCentre(0), {3.0f, 3.0f}, 2,
                      juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        }
        for (const auto& line : odd.parameters.mJournal)
        {
            EXPECT_EQ(line.find("nan"), std::string::npos) << attributes << ": " << line;
            EXPECT_EQ(line.find("inf"), std::string::npos) << attributes << ": " << line;
        }
        EXPECT_EQ(odd.Count("begin"), odd.Count("end"));
    }
}
