// The multi-band EQ display: band construction refusals, band magnitudes placed on the curve and the
// points, scale, drags of a point's frequency and gain, Q by right drags and the wheel, double-click and
// the edited band.
#include "jucevelmoralib/src/widgets/displays/MultiBandEQ.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::MultiBandEQ;
namespace gui = testkit::gui;

namespace
{
// Ids follow a fixed layout the tests rely on: 1 is the edited band, 2 the scale, and each band
// has a block of four from 10 or 20 for frequency, gain, Q and active. Band 1's gain is therefore
// 21.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        // The two items are the values of EditedBand, and the display refuses a number of bands
        // that differs from them.
        AddParameter("edited", 1).items = {"a", "b"};
        AddParameter("scale", 2, 1.0f);
        for (int band = 0; band < 2; ++band)
        {
            const int base = 10 * (band + 1);
            // Frequency runs from 20 Hz to 20 kHz on an exponential mapping, so the normalized
            // start value is computed from 1000 Hz instead of being written as a number.
            auto& frequency = AddParameter("f" + std::to_string(band), base);
            frequency.mapper = MappingTools::PotardMapper(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f);
            frequency.value = frequency.mapper.ValueToNormalized(1000.0f);
            // The gain range is symmetric, which makes 0.5 equal to 0 dB, 1 equal to +15 dB and 0
            // equal to -15 dB.
            AddParameter("g" + std::to_string(band), base + 1, 0.5f).mapper = MappingTools::PotardMapper(-15.0f, 15.0f);
            auto& q = AddParameter("q" + std::to_string(band), base + 2);
            q.mapper = MappingTools::PotardMapper(0.1f, 2.0f);
            q.value = q.mapper.ValueToNormalized(0.7f);
            AddParameter("a" + std::to_string(band), base + 3, 1.0f);
        }
    }
    // Without withQ both Q and Active are left out, which gives a band with its two mandatory
    // parameters alone.
    static std::string BandXml(int band, const std::string& type, bool withQ = true)
    {
        const std::string n = std::to_string(band);
        std::string xml = R"(<band type=")" + type + R"("><multiple_params title="Freq" param="f)" + n +
                          R"("/><multiple_params title="Gain" param="g)" + n + R"("/>)";
        if (withQ)
            xml += R"(<multiple_params title="Q" param="q)" + n + R"("/><multiple_params title="Active" param="a)" + n +
                   R"("/>)";
        return xml + "</band>";
    }
    // The odd size keeps the arithmetic whole: 301 columns are 300 steps, and in 101 rows +15 dB
    // is row 0, 0 dB row 50 and -15 dB row 100.
    bool
    BuildEq(const std::string& bands,
            const std::string& params =
                R"(<multiple_params title="EditedBand" param="edited"/><multiple_params title="Scale" param="scale"/>)")
    {
        return Build(
            R"(<multibandeq title="eq" x="0" y="0" w="301" h="101" bg-color="FF000000" text-color="FFFF0000" grid-color="FF0000FF">)" +
            params + bands + "</multibandeq>");
    }
    // As a reference is returned, a display that was not built must end the test by throwing.
    MultiBandEQ& Make(const std::string& bands, const std::string& params)
    {
        EXPECT_TRUE(BuildEq(bands, params)) << Error();
        auto* eq = Find<MultiBandEQ>("eq");
        if (eq == nullptr)
            throw std::runtime_error("no eq: " + Error());
        return *eq;
    }
    MultiBandEQ& Make(const std::string& bands)
    {
        return Make(
            bands,
            R"(<multiple_params title="EditedBand" param="edited"/><multiple_params title="Scale" param="scale"/>)");
    }
};

// Turns a curve height back into decibels, the inverse of the drawing scale: y 50 gives 15 - 50 /
// 100 * 30 = 0 dB.
float ColumnDb(MultiBandEQ& eq, std::size_t column)
{
    const float y = eq.GetColumnResponse()[column];
    return 15.0f - y / static_cast<float>(eq.getHeight() - 1) * 30.0f;
}

// Compares logarithms, so the nearest column is the one with the smallest frequency ratio, not the
// smallest difference in Hz. On a tie the lower column wins.
std::size_t ColumnOf(MultiBandEQ& eq, float frequency)
{
    const auto& frequencies = eq.GetColumnFrequencies();
    std::size_t best = 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        if (std::abs(std::log(frequencies[i] / frequency)) < std::abs(std::log(frequencies[best] / frequency)))
            best = i;
    return best;
}
} // namespace

TEST(MultiBandEQTests, BandsThatCannotWorkAreRefused)
{
    // The first five cases also have one band against two EditedBand values, so the band's own
    // error has to appear in spite of that mismatch. The last case has valid bands and fails on
    // their number alone.
    const struct
    {
        std::string bands;
        std::string text;
    } cases[] = {
        {R"(<band type="Notch"><multiple_params title="Freq" param="f0"/><multiple_params title="Gain" param="g0"/></band>)",
         "[MultiBandEQ] Unknown band type : Notch."},
        {R"(<band type="Peak"><multiple_params title="Gain" param="g0"/></band>)",
         "[MultiBandEQ] Unable to find mandatory parameter(s) : Freq."},
        {R"(<band type="Peak"><multiple_params title="Freq" param="f0"/></band>)",
         "[MultiBandEQ] Unable to find mandatory parameter(s) : Gain."},
        {R"(<band type="Peak"><multiple_params title="Freq" param="f0"/><multiple_params title="Gain" param="g0"/>
            <multiple_params title="Q" param="q0"/><multiple_params title="Active" param="a0"/>
            <multiple_params title="FreqControl" param="f1"/><multiple_params title="X" param="g1"/></band>)",
         "[MultiBandEQ] Too many parameters for a band."},
        {R"(<band><multiple_params title="Freq" param="f0"/><multiple_params title="Gain" param="g0"/></band>)",
         "Attribute (type) required not defined"},
        {Rig::BandXml(0, "Peak") + Rig::BandXml(1, "Peak") + Rig::BandXml(0, "LowShelf"),
         "multibandeq eq: the number of bands (3) must match the number of values in the EditedBand param (2)."},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        EXPECT_FALSE(rig.BuildEq(c.bands)) << c.text;
        EXPECT_NE(rig.Error().find(c.text), std::string::npos) << rig.Error();
    }
}

TEST(MultiBandEQTests, GridColumnsMarkTheTensAndDecades)
{
    Rig rig;
    auto& eq = rig.Make(Rig::BandXml(0, "Peak") + Rig::BandXml(1, "Peak"));
    const auto& frequencies = eq.GetColumnFrequencies();
    // There is one frequency for each pixel of the width.
    ASSERT_EQ(frequencies.size(), 301u);
    EXPECT_NEAR(frequencies.front(), 10.0f, 1e-3f);
    EXPECT_NEAR(frequencies.back(), 30000.0f, 1.0f);
    std::vector<float> decades;
    for (const int column : eq.GetDecadeGridColumns())
        decades.push_back(frequencies[static_cast<std::size_t>(column)]);
    // The 10 Hz at the left edge is not counted as a decade line. With even logarithmic spacing
    // neighbouring columns lie about 2.7 % apart, so the 3 % tolerances below allow for roughly
    // one column.
    ASSERT_EQ(decades.size(), 3u);
    EXPECT_NEAR(decades[0], 100.0f, 3.0f);
    EXPECT_NEAR(decades[1], 1000.0f, 30.0f);
    EXPECT_NEAR(decades[2], 10000.0f, 300.0f);
    // 20 ... 90, 100 ... 900, 1k ... 9k, 10k, 20k, 30k.
    // The last column may round just below 30 kHz.
    EXPECT_GE(eq.GetMinorGridColumns().size(), 8u + 9u + 9u + 2u);
    EXPECT_LE(eq.GetMinorGridColumns().size(), 8u + 9u + 9u + 3u);
}

TEST(MultiBandEQTests, APeakBandShapesTheCurveAndThePoint)
{
    Rig rig;
    auto& eq = rig.Make(Rig::BandXml(0, "Peak") + Rig::BandXml(1, "Peak"));
    // Band 1 is switched off first, so that band 0 alone shapes the curve; its point disappears
    // with it.
    rig.Parameter(23).value = 0.0f;
    eq.GetBand(1).UpdateViewFromModel(23);
    EXPECT_FALSE(eq.GetBand(1).IsActive());
    EXPECT_FALSE(eq.GetPoint(1).isVisible());
    rig.Parameter(11).value = 1.0f;
    eq.GetBand(0).UpdateViewFromModel(11);
    const std::size_t column = ColumnOf(eq, 1000.0f);
    // Magnitudes are linear factors, not decibels: +15 dB is 10^(15/20), about 5.62.
    EXPECT_NEAR(eq.GetBand(0).GetMagnitudes()[column], std::pow(10.0f, 15.0f / 20.0f), 0.15f);
    // One pixel row is 30 / 100 = 0.3 dB, so the tolerance is a single row.
    EXPECT_NEAR(ColumnDb(eq, column), 15.0f, 0.3f);
    // The point sits at the band's frequency and at the top edge.
    EXPECT_EQ(eq.GetPoint(0).GetCentre().y, 0);
    EXPECT_NEAR(static_cast<float>(eq.GetPoint(0).GetCentre().x), static_cast<float>(column), 1.0f);
    // Scale 0 draws the flat 0 dB line; at -15 dB the curve reaches the bottom edge.
    rig.Parameter(2).value = 0.0f;
    const juce::Rectangle<float> flat = eq.BuildCurve(0.0f).getBounds();
    // 50.5 is the vertical middle of the 101-pixel height.
    EXPECT_NEAR(flat.getY(), 50.5f, 1e-3f);
    EXPECT_NEAR(flat.getHeight(), 0.0f, 1e-3f);
    rig.Parameter(11).value = 0.0f;
    eq.GetBand(0).UpdateViewFromModel(11);
    // The scale parameter is still 0 here, yet the column reaches the bottom: the stored response
    // does not include the scale.
    EXPECT_NEAR(eq.GetColumnResponse()[column], 100.0f, 0.5f);
    // The picture paints with the curve in the text colour.
    rig.Parameter(2).value = 1.0f;
    const juce::Image image = gui::PaintComponent(eq);
    // The black background and the blue grid carry no red, so neither can satisfy this check.
    const juce::Colour bottom = image.getPixelAt(static_cast<int>(column), 99);
    EXPECT_GT(bottom.getRed(), 150) << bottom.toString();
}

TEST(MultiBandEQTests, PointDragsWheelAndDoubleClickEditTheBand)
{
    Rig rig;
    auto& eq = rig.Make(Rig::BandXml(0, "Peak") + Rig::BandXml(1, "Peak", false));
    auto& band = eq.GetBand(0);
    // A drag to the far left holds the frequency at the band's range; the top gives +15 dB.
    eq.DragBand(0, {-40, -40}, false);
    EXPECT_NEAR(band.GetFrequency(), 20.0f, 1e-3f);
    EXPECT_EQ(rig.Parameter(10).value, 0.0f);
    EXPECT_EQ(rig.Parameter(11).value, 1.0f);
    // Right-dragging upward lowers the Q by 1/600 per pixel while the gain is positive.
    const float q = rig.Parameter(12).value;
    // The press sets the starting point for the right drag and also selects the band: index 0 of
    // two values is stored as 0. Moving from y 50 to 44 is 6 pixels, so Q drops by 0.01.
    eq.PressBand(0, {100, 50}, true);
    EXPECT_NEAR(rig.Parameter(1).value, 0.0f, 1e-6f);
    eq.DragBand(0, {100, 44}, true);
    EXPECT_NEAR(rig.Parameter(12).value, q - 6.0f / 600.0f, 1e-5f);
    // With a positive gain an unreversed wheel step moves Q by its delta.
    const float before = rig.Parameter(12).value;
    // This relies on the gain still being at +15 dB from the first drag; the double-click that
    // resets it has to come afterwards.
    eq.WheelBand(0, 0.1f, false);
    EXPECT_NEAR(rig.Parameter(12).value, before + 0.1f, 1e-5f);
    // A double-click brings only the gain back to 0 dB.
    eq.DoubleClickBand(0);
    EXPECT_NEAR(rig.Parameter(11).value, 0.5f, 1e-6f);
    EXPECT_NEAR(band.GetFrequency(), 20.0f, 1e-3f);
    EXPECT_NEAR(rig.Parameter(12).value, before + 0.1f, 1e-5f);
    // A band with frequency and gain only keeps Q 0.7, stays active, and ignores wheel and right drags.
    auto& plain = eq.GetBand(1);
    // Band 1 has no Q parameter to write, so both gestures must leave its fixed Q alone.
    eq.WheelBand(1, 0.5f, false);
    eq.DragBand(1, {0, 0}, true);
    EXPECT_EQ(plain.GetQ(), 0.7f);
    EXPECT_TRUE(plain.IsActive());
    // The second band's press selects it.
    eq.PressBand(1, {0, 0}, false);
    // Index 1 of two values is stored as 1. Selecting this point also deselects the other one.
    EXPECT_NEAR(rig.Parameter(1).value, 1.0f, 1e-6f);
    EXPECT_TRUE(eq.GetPoint(1).IsSelected());
    EXPECT_FALSE(eq.GetPoint(0).IsSelected());
}

TEST(MultiBandEQTests, ColourSlotsTakeOnlyHexadecimalText)
{
    // The capture is created before the slots are called, so that it sees their warnings.
    testkit::LogCapture log("gui debug\n");
    Rig rig;
    auto& eq = rig.Make(Rig::BandXml(0, "Peak") + Rig::BandXml(1, "Peak"));
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // GetSlot fills the entry, which is reused for the second slot below. The callable is fetched
    // with the slot's exact signature.
    ASSERT_TRUE(eq.GetSlot("SetAlphaColor", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("FF00FF00");
    EXPECT_EQ(eq.GetAlphaColour(), juce::Colour(0xFF00FF00u));
    (*entry.GetSlotCallable<void(const std::string&)>())("green");
    // The refused text leaves the previous colour in place.
    EXPECT_EQ(eq.GetAlphaColour(), juce::Colour(0xFF00FF00u));
    ASSERT_TRUE(eq.GetSlot("SetPointsColor", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("FF123456");
    // One call restyles the points, checked here on the second one.
    EXPECT_EQ(eq.GetPoint(1).GetStyle().mColour, juce::Colour(0xFF123456u));
    (*entry.GetSlotCallable<void(const std::string&)>())("xyz");
    EXPECT_EQ(eq.GetPoint(1).GetStyle().mColour, juce::Colour(0xFF123456u));
    int warnings = 0;
    for (const auto& line : log.Lines())
        warnings += line.message.find("hexadecimal") != std::string::npos ? 1 : 0;
    // One warning each for "green" and "xyz"; the two valid colours log none.
    EXPECT_EQ(warnings, 2);
}
