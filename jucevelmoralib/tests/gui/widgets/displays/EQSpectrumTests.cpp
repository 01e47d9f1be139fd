// The EQ spectrum editor: its creation refusals, feedback curves drawn or hidden in software, filter pairs
// and colour fades, the computed responses of its three editing modes, and handle drags, double-clicks and
// hovering.
#include "jucevelmoralib/src/widgets/displays/EQSpectrum.h"

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using JuceVelmoraLib::EQSpectrum;
using JuceVelmoraLib::StreamRegistry;
namespace gui = testkit::gui;

namespace
{
// Drives the EQ editor through a rig that owns a full set of parameters and builds the widget from
// XML in one of its four curve modes. Tests write values or raw curve bytes into the parameters,
// notify the widget or call its compute step directly, then read back curves, handles and painted
// pixels. Mouse input goes through PressAt, DragTo, Release, HoverAt and DoubleClickAt. Handle
// positions count y from the bottom while mouse points and image rows count from the top, hence
// the many 100 - y conversions for the 100 pixel high view.
constexpr int kStream = 1;
constexpr int kStream2 = 2;
// The ids also end up in the parameter names: 10 becomes "feedback10", which the XML quotes, so a
// new number here needs the same change in those strings.
constexpr int kFeedback1 = 10;
constexpr int kFeedback2 = 11;
constexpr int kWidth = 12;
constexpr int kEdited = 13;

// Declares more parameters than a single mode uses; each Make function binds just the ones its
// mode needs. Ids 20 to 28 are the EQ bands, three per band in the order frequency, gain, shape,
// and 40 to 43 are the low-pass and high-pass pairs.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        for (const int id : {kStream, kStream2})
        {
            auto& stream = AddParameter("stream" + std::to_string(id), id);
            stream.dataSize = 8;
            // The key is copied to a local so that its bytes can be stored as the parameter's
            // data. It names no stream, so the tests run without live audio.
            const StreamRegistry::Key key = StreamRegistry::kNoStream;
            stream.data.assign(reinterpret_cast<const char*>(&key), sizeof key);
        }
        // Room for 300 floats of 4 bytes, one for each pixel column of the 300 wide view.
        for (const int id : {kFeedback1, kFeedback2})
            AddParameter("feedback" + std::to_string(id), id).dataSize = 4 * 300;
        AddParameter("width", kWidth).mapper = MappingTools::PotardMapper(0.0f, 1000.0f);
        AddParameter("edited", kEdited).items = {"a", "b", "c"};
        const MappingTools::PotardMapper frequency(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f);
        const char* names[] = {"lsf", "lsg", "lsc", "bf", "bg", "bq", "hsf", "hsg", "hsc"};
        for (int i = 0; i < 9; ++i)
        {
            // The three bands at 0.2, 0.5 and 0.8 of the frequency range.
            auto& p = AddParameter(names[i], 20 + i, i % 3 == 0 ? 0.2f + 0.1f * static_cast<float>(i) : 0.5f);
            // The value a double-click goes back to. The bell frequency also starts at 0.5, so a
            // test must move it before a reset could be noticed.
            p.defaultValue = 0.5f;
            // Every third parameter from 0 is a frequency and the one after it a gain of -15 to 15
            // dB, where the starting 0.5 means 0 dB. The third keeps the default mapping.
            if (i % 3 == 0)
                p.mapper = frequency;
            else if (i % 3 == 1)
                p.mapper = MappingTools::PotardMapper(-15.0f, 15.0f);
        }
        const char* filterNames[] = {"lpf", "lpr", "hpf", "hpr"};
        for (int i = 0; i < 4; ++i)
        {
            auto& p = AddParameter(filterNames[i], 40 + i, 0.0f);
            if (i % 2 == 0)
                p.mapper = frequency;
        }
        // Low-pass at the top of its range and high-pass at the bottom, so neither filter cuts
        // anything until a test moves it.
        Parameter(40).value = 1.0f;
        Parameter(42).value = 0.0f;
        // The unit is part of the text reported for a held handle, as in "500 Hz".
        for (const int id : {40, 42})
            Parameter(id).unit = "Hz";
    }
    EQSpectrum& Make(const std::string& attributes, const std::string& params)
    {
        // The view is fixed at 300 by 100 on black. Curve lengths, expected rows and the colour
        // checks in the tests depend on these numbers.
        const bool built = Build(R"(<eq_spectrum title="eq" x="0" y="0" w="300" h="100" bg-color="FF000000" )" +
                                 attributes + ">" + params + "</eq_spectrum>");
        // This function returns a reference, so a fatal ASSERT cannot be used here. The failure is
        // recorded with its error text, and the throw below ends the test when there is no widget
        // to return.
        EXPECT_TRUE(built) << Error();
        auto* eq = Find<EQSpectrum>("eq");
        if (eq == nullptr)
            throw std::runtime_error("no eq: " + Error());
        // An axis without a live stream: the edges come from the rate.
        eq->GetAnalysis().SetSampleRate(44100.0f);
        return *eq;
    }
    EQSpectrum& MakeForceEq(const std::string& attributes = "")
    {
        std::string params = R"(<multiple_params title="Spectrum Stream 1" param="stream1"/>)";
        // Paired by index with the names below, which follow the order of ids 20 to 28. Moving an
        // entry in one list alone would bind a title to the wrong parameter.
        const char* titles[] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                "Bell Frequency",       "Bell Gain",       "Bell Q",
                                "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
        const char* names[] = {"lsf", "lsg", "lsc", "bf", "bg", "bq", "hsf", "hsg", "hsc"};
        for (int i = 0; i < 9; ++i)
            params += std::string(R"(<multiple_params title=")") + titles[i] + R"(" param=")" + names[i] + R"("/>)";
        params += R"(<multiple_params title="Edited_Band" param="edited"/>)";
        return Make(R"(nb-spectrum-streams="1" filter-curve-type="force-eq" edited-band-param="1" )" + attributes,
                    params);
    }
    // In this mode handle 0 belongs to the low-pass filter, whereas in the simple mode handle 0 is
    // the high-pass one.
    EQSpectrum& MakeForceFilter()
    {
        return Make(R"(nb-spectrum-streams="1" filter-curve-type="force-filter")",
                    R"(<multiple_params title="Spectrum Stream 1" param="stream1"/>
                       <multiple_params title="Low Pass Frequency" param="lpf"/><multiple_params title="Low Pass Resonance" param="lpr"/>
                       <multiple_params title="High Pass Frequency" param="hpf"/><multiple_params title="High Pass Resonance" param="hpr"/>)");
    }
    EQSpectrum& MakeSimple(const std::string& attributes = "")
    {
        return Make(R"(nb-spectrum-streams="1" filter-curve-type="simple-hp-lp" )" + attributes,
                    R"(<multiple_params title="Spectrum Stream 1" param="stream1"/>
                       <multiple_params title="High Pass Frequency" param="hpf"/><multiple_params title="Low Pass Frequency" param="lpf"/>)");
    }
    // The range of -30 to 20 dB is 50 dB over 100 rows, so one dB is two rows. The expected pixel
    // rows follow from that.
    EQSpectrum& MakeFeedback(const std::string& attributes = "")
    {
        return Make(
            R"(nb-spectrum-streams="1" filter-curve-type="feedback" nb-filter-feedbacks="2" filter-min-db="-30" filter-max-db="20" )" +
                attributes,
            R"(<multiple_params param="stream1"/><multiple_params param="feedback10"/>
                       <multiple_params param="feedback11"/><multiple_params param="width"/>)");
    }
    // Stores a flat curve as raw float bytes, replacing the old data. The widget is not told: call
    // UpdateViewFromModel with the id afterwards. A count other than 300 gives a curve that does
    // not fit the view's width.
    void SetCurve(int id, float db, std::size_t count = 300)
    {
        std::vector<float> values(count, db);
        Parameter(id).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    }
};

// Signature comes first because it has to be spelled out, while the argument types are deduced. It
// must be the signature the slot was registered with.
template <class Signature, class... Args>
void CallSlot(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const std::string& name, Args... args)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // A fatal failure here leaves just this helper, so the calling test carries on without the
    // slot having run.
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<Signature>())(args...);
}

// The rows of a column whose pixel is close to the colour.
std::vector<int> RowsOf(const juce::Image& image, int x, juce::Colour colour)
{
    // Collected from the top down, so front() is the upper edge of a line and back() its lower
    // edge. An absent colour gives an empty list, which callers must rule out before using either.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (gui::NearlyEqual(image.getPixelAt(x, y), colour, 40))
            rows.push_back(y);
    return rows;
}
} // namespace

// A refused description makes Build return false and leaves its reason in Error. The cases cover
// too few parameters for a mode, a title the mode does not know, a malformed filter pair, missing
// required attributes and an unknown curve type.
TEST(EQSpectrumTests, DescriptionsThatCannotWorkAreRefused)
{
    const std::string stream = R"(<multiple_params title="Spectrum Stream 1" param="stream1"/>)";
    const std::string simple =
        R"(<multiple_params title="High Pass Frequency" param="hpf"/><multiple_params title="Low Pass Frequency" param="lpf"/>)";
    const struct
    {
        std::string attributes;
        std::string params;
        // A part of the expected error, searched for within the whole message, so text around it
        // does not matter.
        std::string text;
    } cases[] = {
        {R"(nb-spectrum-streams="1" filter-curve-type="feedback" nb-filter-feedbacks="2")",
         R"(<multiple_params param="stream1"/><multiple_params param="feedback10"/>)",
         "eq: not enough stream/feedback parameters provided. nb-spectrum-streams = 1 . nb-filter-feedbacks = 2"},
        {R"(nb-spectrum-streams="1" filter-curve-type="force-eq")", stream + simple,
         "eq: not enough spectrum stream + force EQ parameters provided."},
        {R"(nb-spectrum-streams="1" filter-curve-type="force-filter")", stream + simple,
         "eq: not enough spectrum stream + force Filter parameters provided."},
        {R"(nb-spectrum-streams="1" filter-curve-type="simple-hp-lp")", stream,
         "eq: not enough spectrum stream + Hp Lp parameters provided."},
        {R"(nb-spectrum-streams="1" filter-curve-type="simple-hp-lp")",
         stream + simple + R"(<multiple_params title="Edited_Band" param="edited"/>)",
         "eq: unknown parameter for simple-hp-lp mode."},
        {R"(nb-spectrum-streams="1" filter-curve-type="simple-hp-lp")",
         R"(<multiple_params title="Spectrum Stream 2" param="stream1"/>)" + simple,
         "eq: unknown parameter for simple-hp-lp mode."},
        {R"(nb-spectrum-streams="1" filter-curve-type="simple-hp-lp" fill-between-filters="1,x")", stream + simple,
         "invalid stoi argument"},
        {R"(nb-spectrum-streams="1")", stream + simple, "Attribute (filter-curve-type) required not defined"},
        {R"(filter-curve-type="feedback")", stream + simple, "Attribute (nb-spectrum-streams) required not defined"},
        {R"(nb-spectrum-streams="1" filter-curve-type="parametric")", stream + simple, "Node not existing eq_spectrum"},
    };
    for (const auto& c : cases)
    {
        // A fresh rig per case, so that no parameter, widget or error text is left from the case
        // before.
        Rig rig;
        EXPECT_FALSE(rig.Build(R"(<eq_spectrum title="eq" x="0" y="0" w="300" h="100" )" + c.attributes + ">" +
                               c.params + "</eq_spectrum>"))
            << c.text;
        EXPECT_NE(rig.Error().find(c.text), std::string::npos) << rig.Error();
    }
}

TEST(EQSpectrumTests, FeedbackCurvesOfTheWidthAreDrawnAndLoudOnesHidden)
{
    Rig rig;
    auto& eq = rig.MakeFeedback(
        R"(filter-color-1="FFFF0000" filter-color-2="FF00FF00" display-vertical-lines="0" display-amplitude-labels="0")");
    // The width is published through its mapping.
    EXPECT_NEAR(rig.Parameter(kWidth).value, 0.3f, 1e-6f);
    rig.SetCurve(kFeedback1, 0.0f);
    // The whole curve lies far above the 20 dB top of the range, which marks the filter as not
    // valid and keeps its green line out of the picture.
    rig.SetCurve(kFeedback2, 100.0f);
    eq.UpdateViewFromModel(kFeedback1);
    eq.UpdateViewFromModel(kFeedback2);
    EXPECT_TRUE(eq.GetFilters()[0].mValid);
    EXPECT_FALSE(eq.GetFilters()[1].mValid);
    juce::Image image = gui::PaintComponent(eq);
    // 0 dB of -30..20 sits at 60 % of the height from the bottom: row 40.
    for (const int x : {10, 150, 220})
    {
        // Row 40 comes from (0 + 30) / 50 = 0.6 of the height. The line has some thickness, so its
        // edges are expected around rows 38 and 41.
        const auto rows = RowsOf(image, x, juce::Colours::red);
        ASSERT_FALSE(rows.empty()) << x;
        EXPECT_NEAR(rows.front(), 38, 1);
        EXPECT_NEAR(rows.back(), 41, 1);
        EXPECT_TRUE(RowsOf(image, x, juce::Colour(0xFF00FF00u)).empty());
    }
    // A curve of another length is not drawn.
    rig.SetCurve(kFeedback1, 0.0f, 299);
    eq.UpdateViewFromModel(kFeedback1);
    image = gui::PaintComponent(eq);
    EXPECT_TRUE(RowsOf(image, 150, juce::Colours::red).empty());
}

TEST(EQSpectrumTests, FillPairsAreAddedOnceAndFadeOverTheirSteps)
{
    // Set up before the rig so that the message about the refused pair further down is captured.
    testkit::LogCapture log("gui debug\n");
    Rig rig;
    // 100 ms of fade at one pull each 10 ms gives the ten steps checked below.
    auto& eq = rig.MakeFeedback(R"(fill-between-filters-fadein="100" pull-period-ms="10")");
    auto fill = [&](const std::string& text, int on) {
        CallSlot<void(const std::string&, std::int32_t)>(eq, "FillBetweenFilters", text, std::int32_t(on));
    };
    fill("1,2", 1);
    fill("1,2", 1);
    EXPECT_EQ(eq.GetFillPairs().size(), 1u);
    // Removes the pair added as "1,2": the order of the two numbers does not matter.
    fill("2,1", 0);
    EXPECT_TRUE(eq.GetFillPairs().empty());
    EXPECT_EQ(eq.GetFillFade().mCurrent.getAlpha(), 0);
    // The numbers count from 1 and this widget has two filters, so 3 names none. The pair is
    // dropped and a log line is written.
    fill("1,3", 1);
    EXPECT_TRUE(eq.GetFillPairs().empty());
    EXPECT_FALSE(log.Lines().empty());

    // Ten steps, one per paint: hidden then shown, the curve fades in over eleven paints.
    auto& filter = eq.GetFilters()[0];
    EXPECT_EQ(filter.mFade.mStepCount, 10);
    rig.SetCurve(kFeedback1, 0.0f);
    eq.UpdateViewFromModel(kFeedback1);
    // The slot counts filters from 1, so 1 is GetFilters()[0]. Hiding takes effect at once, with
    // no paint needed to reach alpha 0.
    CallSlot<void(std::int32_t, std::int32_t)>(eq, "DisplayFilter", 1, 0);
    EXPECT_EQ(filter.mFade.mCurrent.getAlpha(), 0);
    CallSlot<void(std::int32_t, std::int32_t)>(eq, "DisplayFilter", 1, 1);
    int paints = 0;
    int previous = -1;
    // Painting is what moves the fade on. The cap of 50 turns a fade that never ends into a failed
    // count instead of an endless loop.
    while (filter.mFade.IsRunning() && paints < 50)
    {
        gui::PaintComponent(eq);
        ++paints;
        EXPECT_GE(filter.mFade.mCurrent.getAlpha(), previous);
        previous = filter.mFade.mCurrent.getAlpha();
    }
    EXPECT_EQ(paints, 11);
    // The fade has to land exactly on the filter's own colour, not merely close to it.
    EXPECT_EQ(filter.mFade.mCurrent, filter.mColour);
}

TEST(EQSpectrumTests, ForceEqComputesItsCurveAndEditsByHandles)
{
    Rig rig;
    auto& eq = rig.MakeForceEq(R"(reset-frequency="0")");
    // Called directly so that the test need not wait for the tick that would otherwise compute a
    // dirty curve.
    eq.ComputeForceEqResponse();
    // Held by reference on purpose: after the second compute further down, the same name shows the
    // new curve.
    const auto& values = eq.GetFilters()[0].mValues;
    ASSERT_EQ(values.size(), 300u);
    for (const float value : values)
        EXPECT_NEAR(value, 0.0f, 1e-3f);

    // The bell handle sits at its frequency, half way up; a press on it selects band 1 and writes the edited
    // band without notifying.
    const juce::Point<float> bell = eq.GetHandlePosition(1);
    EXPECT_NEAR(bell.y, 50.0f, 1e-3f);
    // The press needs a mouse point, measured from the top, so the handle's y is turned over.
    eq.PressAt({juce::roundToInt(bell.x), 100 - juce::roundToInt(bell.y)});
    EXPECT_EQ(eq.GetSelectedBand(), 1);
    EXPECT_EQ(eq.GetEditedBand(), 1);
    // Band 1 of the three items is stored as 0.5.
    EXPECT_NEAR(rig.Parameter(kEdited).value, 0.5f, 1e-6f);
    // A drag 20 pixels up raises the gain by a fifth; a drag far outside keeps every value in 0..1.
    eq.DragTo({juce::roundToInt(bell.x), 30}, false);
    // From row 50 to row 30 is 20 of 100 pixels, so the gain goes from 0.5 to 0.7. The tolerance
    // allows for about one pixel of rounding.
    EXPECT_NEAR(rig.Parameter(24).value, 0.7f, 0.011f);
    eq.DragTo({-5000, -5000}, false);
    // Far above the view the gain stops exactly at its upper end.
    EXPECT_EQ(rig.Parameter(24).value, 1.0f);
    EXPECT_GE(rig.Parameter(23).value, 0.0f);
    EXPECT_LE(rig.Parameter(23).value, 1.0f);
    eq.Release({0, 0});
    // Release ends the selection; -1 stands for no band held.
    EXPECT_EQ(eq.GetSelectedBand(), -1);

    // A parameter change marks the curve for the next tick; a boosted bell peaks there.
    eq.UpdateViewFromModel(24);
    EXPECT_TRUE(eq.IsDirty());
    eq.ComputeForceEqResponse();
    // The drag left the gain at 1, which maps to 15 dB. The check asks for a little less because
    // the curve is sampled once per column and may miss the exact peak.
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 14.0f);

    // A double-click with "reset-frequency" off resets only the gain.
    rig.Parameter(23).value = 0.2f;
    eq.UpdateViewFromModel(23);
    // The handle moved with the frequency, so the earlier position would no longer hit it.
    const juce::Point<float> moved = eq.GetHandlePosition(1);
    eq.DoubleClickAt({juce::roundToInt(moved.x), 100 - juce::roundToInt(moved.y)}, false);
    EXPECT_EQ(rig.Parameter(24).value, 0.5f);
    EXPECT_EQ(rig.Parameter(23).value, 0.2f);
}

TEST(EQSpectrumTests, ForceFilterAtItsRangeEndsIsFlat)
{
    Rig rig;
    auto& eq = rig.MakeForceFilter();
    eq.ComputeForceFilterResponse();
    // An exact comparison: with both filters at their range ends, even a tiny ripple from a
    // computed response would fail.
    for (const float value : eq.GetFilters()[0].mValues)
        EXPECT_EQ(value, 0.0f);
    // Low-pass in the middle of its range with full resonance: the peak must rise above 20 dB
    // while the last column, far beyond the cutoff, falls below -20 dB.
    rig.Parameter(40).value = 0.5f;
    rig.Parameter(41).value = 1.0f;
    eq.ComputeForceFilterResponse();
    const auto& values = eq.GetFilters()[0].mValues;
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 20.0f);
    EXPECT_LT(values.back(), -20.0f);
    // The resonance handle: (1 + 1) / 2 of the height.
    EXPECT_NEAR(eq.GetHandlePosition(0).y, 100.0f, 1e-3f);
}

TEST(EQSpectrumTests, SimpleBandOutlineAndItsReportedFrequency)
{
    Rig rig;
    auto& eq = rig.MakeSimple(R"(padding-ratio="0.1")");
    // Ids 40 and 42 were given the same mapping, so this one mapper converts both frequencies from
    // Hz.
    const MappingTools::PotardMapper& mapper = rig.Parameter(40).mapper;
    rig.Parameter(42).value = mapper.ValueToNormalized(200.0f);
    rig.Parameter(40).value = mapper.ValueToNormalized(5000.0f);
    auto outline = eq.BuildBandOutline();
    // Foot, high-pass handle, low-pass handle, foot, from left to right.
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[1], eq.GetHandlePosition(0));
    EXPECT_EQ(outline[2], eq.GetHandlePosition(1));
    // Equal frequencies: foot, handle, foot.
    rig.Parameter(42).value = rig.Parameter(40).value;
    outline = eq.BuildBandOutline();
    ASSERT_EQ(outline.size(), 3u);
    // Both handles are at the same place here, so they merge into one point.
    EXPECT_EQ(outline[1], eq.GetHandlePosition(1));
    // High-pass above low-pass: a triangle whose apex is the crossing of the two slopes.
    rig.Parameter(42).value = mapper.ValueToNormalized(8000.0f);
    rig.Parameter(40).value = mapper.ValueToNormalized(500.0f);
    outline = eq.BuildBandOutline();
    ASSERT_EQ(outline.size(), 3u);
    const auto h = eq.GetHandlePosition(0);
    const auto l = eq.GetHandlePosition(1);
    // Twice the signed area of the triangle a, b, c, which is 0 when the three points lie on one
    // line. It shows that the apex is on the slope from each foot to its handle without assuming
    // how steep the slopes are.
    const auto cross = [](juce::Point<float> a, juce::Point<float> b, juce::Point<float> c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    EXPECT_NEAR(cross(outline[0], h, outline[1]), 0.0f, 1.0f);
    EXPECT_NEAR(cross(l, outline[2], outline[1]), 0.0f, 1.0f);
    // With the low-pass at 500 Hz and the high-pass at 8000 Hz, the handles have swapped sides, so
    // the apex lies right of l and left of h.
    EXPECT_GT(outline[1].x, l.x);
    EXPECT_LT(outline[1].x, h.x);
    EXPECT_LT(outline[1].y, 80.0f);
    // Put back in the normal order, so that the two handles are apart and the press below can hit
    // just one.
    rig.Parameter(40).value = mapper.ValueToNormalized(500.0f);
    rig.Parameter(42).value = mapper.ValueToNormalized(200.0f);

    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos;
    eq.GetParamDisplayInfos(infos);
    // Nothing is reported until a handle is held.
    EXPECT_TRUE(infos.empty());
    const juce::Point<float> low = eq.GetHandlePosition(1);
    eq.PressAt({juce::roundToInt(low.x), 100 - juce::roundToInt(low.y)});
    eq.GetParamDisplayInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    // The normalized value goes back through the exponential mapping and is shown with the rig's
    // unit, so 500 must survive the round trip.
    EXPECT_EQ(infos[0].mValueText, "500 Hz");
}

TEST(EQSpectrumTests, SimpleCircleHandleGrowsUnderTheMouse)
{
    Rig simple;
    auto& circles = simple.MakeSimple(R"(point-style="simple-circle")");
    EXPECT_EQ(circles.GetHandleStyle(), EQSpectrum::SimpleCircle);
    const juce::Point<float> handle = circles.GetHandlePosition(0);
    EXPECT_EQ(circles.GetHandleRadius(0), 9.0f);
    // Hovering is enough to enlarge the handle; no button is pressed.
    circles.HoverAt({juce::roundToInt(handle.x), 100 - juce::roundToInt(handle.y)});
    EXPECT_EQ(circles.GetHandleRadius(0), 16.0f);
    // The picture paints finite with a handle hovered.
    const juce::Image image = gui::PaintComponent(circles);
    EXPECT_EQ(image.getWidth(), 300);
}

// The offsets from the centre, straight up or down (whichever stays in the view), whose pixel is mostly green.
std::vector<int> GreenOffsets(const juce::Image& image, juce::Point<float> handle)
{
    const int x = juce::roundToInt(handle.x);
    // Turns the handle's y into an image row.
    const int y = image.getHeight() - juce::roundToInt(handle.y);
    // Walks towards the middle of the picture: up from the lower half, down from the upper one. In
    // a 100 pixel high view, 24 steps then stay inside.
    const int step = y >= image.getHeight() / 2 ? -1 : 1;
    std::vector<int> offsets;
    for (int d = 0; d <= 24; ++d)
    {
        const juce::Colour pixel = image.getPixelAt(x, y + step * d);
        // Accepts an edge pixel once it is more than half green, so smoothed edges on the black
        // background count as part of the ring.
        if (pixel.getGreen() > 128 && pixel.getRed() < 100 && pixel.getBlue() < 100)
            offsets.push_back(d);
    }
    return offsets;
}

// Accepts a distance one pixel off, as the handle's centre is rounded to whole pixels. An empty
// list gives false.
bool HasNear(const std::vector<int>& offsets, int distance)
{
    return std::any_of(offsets.begin(), offsets.end(), [&](int d) { return std::abs(d - distance) <= 1; });
}

// Double-circle handles: two rings while idle; a wide ring round a disc under the mouse and for the edited band.
TEST(EQSpectrumTests, DoubleCircleHandlesPaintTwoRingsOrARingRoundADisc)
{
    Rig rig;
    // Vertical lines and labels are switched off so that they cannot add pixels to the scanned
    // columns.
    auto& eq = rig.MakeSimple(R"(filter-control-points-color="FF00FF00" display-vertical-lines="0" )"
                              R"(display-amplitude-labels="0")");
    ASSERT_EQ(eq.GetHandleStyle(), EQSpectrum::DoubleCircle);
    const juce::Point<float> first = eq.GetHandlePosition(0);
    const juce::Point<float> second = eq.GetHandlePosition(1);
    // Each scan reaches 24 pixels, so handles more than 50 apart cannot show up in one another's
    // results.
    ASSERT_GT(first.getDistanceFrom(second), 50.0f);
    const auto expectRings = [](const std::vector<int>& offsets, const char* where) {
        EXPECT_TRUE(HasNear(offsets, 8) && HasNear(offsets, 14)) << where;
        // Centre and inside, the gap between the two rings, and beyond the outer one; 20 is where
        // the wide ring of an active handle would be.
        for (const int empty : {0, 3, 11, 18, 20})
            EXPECT_FALSE(std::count(offsets.begin(), offsets.end(), empty)) << where << " at " << empty;
    };
    const auto expectRingAndDisc = [](const std::vector<int>& offsets, const char* where) {
        // The disc is sampled at its centre and on the way out. The later check at 14 also proves
        // that the idle outer ring is gone.
        for (const int filled : {0, 3, 6})
            EXPECT_TRUE(std::count(offsets.begin(), offsets.end(), filled)) << where << " at " << filled;
        EXPECT_TRUE(HasNear(offsets, 20)) << where;
        for (const int empty : {11, 14, 16, 23})
            EXPECT_FALSE(std::count(offsets.begin(), offsets.end(), empty)) << where << " at " << empty;
    };

    juce::Image image = gui::PaintComponent(eq);
    expectRings(GreenOffsets(image, first), "idle first");
    expectRings(GreenOffsets(image, second), "idle second");

    eq.HoverAt({juce::roundToInt(first.x), 100 - juce::roundToInt(first.y)});
    image = gui::PaintComponent(eq);
    expectRingAndDisc(GreenOffsets(image, first), "hovered first");
    expectRings(GreenOffsets(image, second), "second beside the hovered one");

    // The edited band keeps the ring and disc once the mouse has left it.
    eq.PressAt({juce::roundToInt(second.x), 100 - juce::roundToInt(second.y)});
    ASSERT_EQ(eq.GetEditedBand(), 1);
    // A point outside the view leaves no handle under the mouse, so the edited band alone must
    // keep the ring and disc.
    eq.HoverAt({-100, -100});
    image = gui::PaintComponent(eq);
    expectRings(GreenOffsets(image, first), "first beside the edited one");
    expectRingAndDisc(GreenOffsets(image, second), "edited second");
}

// The feedback curve drawn by the OpenGL back end on the test display's context sits on the software rows.
TEST(EQSpectrumTests, FeedbackCurveThroughOpenGLAgreesWithTheSoftwarePicture)
{
    Rig rig;
    auto& eq = rig.MakeFeedback(R"(filter-color-1="FFFF0000" display-vertical-lines="0" display-amplitude-labels="0")");
    rig.SetCurve(kFeedback1, 0.0f);
    eq.UpdateViewFromModel(kFeedback1);
    JuceVelmoraLib::ScaleContext context;
    // The same size as the widget, so that frame columns and rows can be compared directly with
    // the software picture.
    gui::GLRenderProbe probe(300, 100);
    const juce::Image frame = probe.RenderOrFail([&] {
        JuceVelmoraLib::OpenGLCanvas canvas(context);
        canvas.SetProjection(300.0f, 100.0f);
        // Draws the curves alone, without the widget's background, labels or handles.
        eq.DrawFilters(canvas);
    });
    for (const int x : {10, 150, 290})
    {
        const auto rows = RowsOf(frame, x, juce::Colours::red);
        ASSERT_FALSE(rows.empty()) << x;
        // Compares the middle of the line, not its edges, because the two back ends may spread its
        // thickness differently. Rows 38 to 41, for example, give 39.5.
        EXPECT_NEAR(0.5f * static_cast<float>(rows.front() + rows.back()), 40.0f, 2.0f) << x;
    }
}
