// The filter screens: the multimode and Trell responses at their quoted points, the curve painted in
// software at the rows its levels give, axis-locked drags, the adaptive level axis, and the mode slot
// that logs a bad name and keeps its mode.
#include "jucevelmoralib/src/widgets/displays/FilterScreens.h"
#include "jucevelmoralib/src/widgets/displays/FormantAndPhaserScreens.h"
#include "jucevelmoralib/src/widgets/displays/SurgeonAndClusterScreens.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::IFilterScreen;
using JuceVelmoraLib::MultiModeBiquadScreen;
using JuceVelmoraLib::TrellFilterScreen;
namespace gui = testkit::gui;

namespace
{
constexpr float kPi = 3.14159265f;

// The sound parameters (1, 3) and their controls (2, 4) are separate: the curve is read from the
// first pair, while drags write to the second, which start at 0.5. Parameter 5 stays unbound
// unless a test names it in its extra elements.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        auto& cutoff = AddParameter("cutoff", 1);
        cutoff.mapper = MappingTools::PotardMapper(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f);
        // The mapping is exponential, so the normalised value for 1000 Hz is computed through the
        // mapper itself.
        cutoff.value = cutoff.mapper.ValueToNormalized(1000.0f);
        // The controls carry the mappings the screen takes.
        AddParameter("cutoff_cont", 2, 0.5f).mapper = cutoff.mapper;
        auto& resonance = AddParameter("resonance", 3);
        resonance.mapper = MappingTools::PotardMapper(0.0f, 10.0f);
        // On the 0 to 10 mapping this is 0.7071, or 1 / sqrt(2): the Q at which a second-order
        // low-pass is 3.01 dB down at its cutoff.
        resonance.value = 0.070710678f;
        AddParameter("resonance_cont", 4, 0.5f).mapper = resonance.mapper;
        AddParameter("mode", 5, 0.0f);
    }
    // T names the class the tag is expected to build. Parameters are bound by name in the XML, so
    // extra ones must be added to the rig before this call. The curve is red on a blue background,
    // which lets RedRows pick it out.
    template <class T>
    T& Make(const std::string& tag, const std::string& attributes, const std::string& extraParams = "")
    {
        const bool built = Build("<" + tag +
                                 R"( title="f" x="0" y="0" w="300" h="100" fg-color="FFFF0000" bg-color="FF0000FF" )" +
                                 attributes + R"(><multiple_params title="Cutoff" param="cutoff"/>
            <multiple_params title="Cutoff_Cont" param="cutoff_cont"/><multiple_params title="Resonance" param="resonance"/>
            <multiple_params title="Resonance_Cont" param="resonance_cont"/>)" +
                                 extraParams + "</" + tag + ">");
        EXPECT_TRUE(built) << Error();
        T* screen = Find<T>("f");
        if (screen == nullptr)
            throw std::runtime_error("no screen: " + Error());
        return *screen;
    }
    // The response at one frequency.
    static float At(IFilterScreen& screen, float frequency)
    {
        // The output already has one slot per frequency when it is handed over.
        std::vector<float> values(1, 0.0f);
        screen.ComputeResponse({frequency}, values);
        return values[0];
    }
};

// The curve's rows in a column: red pixels, top and bottom.
std::pair<int, int> RedRows(const juce::Image& image, int x)
{
    // A column without red gives -1 for both rows. Callers that average the two rows check for
    // this first, since -1 would pass for a row just above the picture.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const juce::Colour c = image.getPixelAt(x, y);
        // The limits take strong red and leave out the blue background as well as faint edge
        // pixels. Rows between the first and the last are not checked for gaps.
        if (c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}
} // namespace

TEST(FilterScreenTests, MultimodeResponsesAtTheQuotedPoints)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode", R"(mode="eLP24" with-q="1")");
    screen.UpdateAfterChildrenLoading();
    // The quoted levels below hold for a cutoff of 1000 Hz and a Q of 1 / sqrt(2), so the test
    // stops here if either is off.
    ASSERT_NEAR(screen.GetCutoff(), 1000.0f, 0.5f);
    ASSERT_NEAR(screen.GetResonance(), 0.70710678f, 1e-4f);
    // A 24 dB low-pass acts as two 12 dB stages, each 3.01 dB down at the cutoff. The 36 dB case
    // in the table adds a third: -9.03.
    EXPECT_NEAR(Rig::At(screen, 1000.0f), -6.02f, 0.02f);
    EXPECT_NEAR(Rig::At(screen, 100.0f), 0.0f, 0.01f);
    // One octave apart and well above the cutoff, the levels differ by the nominal slope. The
    // tolerance covers what remains of the bend.
    EXPECT_NEAR(Rig::At(screen, 8000.0f) - Rig::At(screen, 16000.0f), 24.0f, 0.2f);
    // At ten times the cutoff, 1 / (1 + 10^4) is -40 dB, and the high-pass mirrors this at a
    // tenth. For the notch at a tenth, (1 - 0.01)^2 = 0.9801, and the denominator adds 0.01 / Q^2
    // = 0.02 to make 1.0001. The band-pass figure comes to -1.5 dB, which is 10 log10(Q).
    const struct
    {
        const char* mode;
        float frequency;
        float value;
    } cases[] = {
        {"eLP12", 1000.0f, -3.01f},
        {"eLP12", 10000.0f, -40.0f},
        {"eHP12", 1000.0f, -3.01f},
        {"eHP12", 100.0f, -40.0f},
        {"eBP12", 1000.0f, 10.0f * std::log10(1.0f / 0.70710678f) - 20.0f * std::log10(1.0f / 0.70710678f)},
        {"eLP6", 1000.0f, -3.01f},
        {"eHP6", 1000.0f, -3.01f},
        {"eNotch12", 100.0f, 10.0f * std::log10(0.9801f / 1.0001f)},
        {"eLP36", 1000.0f, -9.03f},
    };
    for (const auto& c : cases)
    {
        // Changing the mode leaves cutoff and Q alone, so one screen serves the whole table.
        screen.SetModeByName(c.mode);
        EXPECT_NEAR(Rig::At(screen, c.frequency), c.value, 0.05f) << c.mode << " " << c.frequency;
    }
    // The all-pass draws its phase, which jumps across the cutoff.
    screen.SetModeByName("eAllPass12");
    // In this mode the response is in radians, not dB. It wraps from near -pi to near pi, so two
    // close frequencies either side of the cutoff land at opposite ends.
    const float below = Rig::At(screen, 990.0f);
    const float above = Rig::At(screen, 1010.0f);
    EXPECT_LT(below, -kPi * 0.9f);
    EXPECT_GT(above, kPi * 0.9f);
    // The direct call throws on an unknown name, while the SetMode slot, tested further down, logs
    // it and carries on.
    EXPECT_THROW(screen.SetModeByName("eXX"), std::exception);
}

TEST(FilterScreenTests, WithoutWithQTheResonanceSpansTheQMapping)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode", R"(mode="eBP12")");
    // With no with-q attribute, the normalised resonance is spread over a Q range of 0.5 to 15,
    // and the parameter's own 0 to 10 mapping does not give the Q.
    rig.Parameter(3).value = 1.0f;
    screen.UpdateViewFromModel(3);
    // A band-pass peaks at Q at the cutoff: 15 at the top of the resonance.
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 10.0f * std::log10(15.0f), 0.05f);
    rig.Parameter(3).value = 0.0f;
    screen.UpdateViewFromModel(3);
    // The bottom of the range is a Q of 0.5, so the peak sits at about -3 dB.
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 10.0f * std::log10(0.5f), 0.05f);
}

TEST(FilterScreenTests, LowPassPaintedInSoftwareSitsOnItsRowsWithOrWithoutAScaleContext)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode",
                                                   R"(mode="eLP12" with-q="1" pretty-alpha-amount="0")");
    screen.UpdateAfterChildrenLoading();
    const juce::Image image = gui::PaintComponent(screen);
    // 0 dB at 20 Hz and the level at the last grid point, on the -80 to 60 dB axis.
    const auto rowOf = [](float db) { return 100.0f - (db + 80.0f) / 140.0f * 100.0f; };
    const float last = Rig::At(screen, screen.GetGrid().back());
    // The grid has two points per pixel, so the last column, 299, shows the last two points and is
    // compared with their mean.
    const float lastBut = Rig::At(screen, screen.GetGrid()[598]);
    for (const auto& [column, db] : {std::pair<int, float>(0, Rig::At(screen, 20.0f)), {299, 0.5f * (last + lastBut)}})
    {
        const auto [top, bottom] = RedRows(image, column);
        ASSERT_GE(top, 0) << column;
        // The line is several pixels thick, so its middle is what has to match the computed row.
        const float middle = 0.5f * static_cast<float>(top + bottom);
        EXPECT_NEAR(middle, rowOf(db), 2.0f) << column << " " << db;
    }
    // A scale context with no OpenGL context attached (the editor pictured to a file) leaves the same picture.
    JuceVelmoraLib::ScaleContext context;
    screen.SetScaleContext(&context);
    const juce::Image scaled = gui::PaintComponent(screen);
    // The context is a local declared after the rig and so is destroyed before the screen. Taking
    // it back here leaves the screen without a pointer to a dead object.
    screen.SetScaleContext(nullptr);
    for (const int column : {0, 150, 299})
        EXPECT_EQ(RedRows(scaled, column), RedRows(image, column)) << column;
}

// The same screen drawn by the OpenGL back end on the test display's context.
TEST(FilterScreenTests, LowPassThroughOpenGLAgreesWithTheSoftwarePicture)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode",
                                                   R"(mode="eLP12" with-q="1" pretty-alpha-amount="0")");
    screen.UpdateAfterChildrenLoading();
    const juce::Image software = gui::PaintComponent(screen);
    JuceVelmoraLib::ScaleContext context;
    gui::GLRenderProbe probe(300, 100);
    // The canvas is created inside the callback, where the probe runs the drawing, and not before
    // it.
    const juce::Image frame = probe.RenderOrFail([&] {
        JuceVelmoraLib::OpenGLCanvas canvas(context);
        screen.DrawBody(canvas);
    });
    for (const int column : {0, 150, 299})
    {
        const auto expected = RedRows(software, column);
        const auto drawn = RedRows(frame, column);
        ASSERT_GE(drawn.first, 0) << column;
        // Edge smoothing differs between the two back ends, so the middles of the line may be two
        // pixels apart.
        EXPECT_NEAR(0.5f * float(drawn.first + drawn.second), 0.5f * float(expected.first + expected.second), 2.0f)
            << column;
    }
}

// Positions are offsets from where the drag began, with y growing downwards, so a negative y means
// up. A control crosses its full range in 750 pixels.
TEST(FilterScreenTests, DragsLockToAnAxis)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode", R"(mode="eLP12")");
    // Up to 15 pixels both ways: nothing.
    screen.DragTo(15, -15);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
    EXPECT_FLOAT_EQ(rig.Parameter(4).value, 0.5f);
    // 16 to the right locks horizontally without a change; 150 more raise the control by 0.2.
    screen.DragTo(16, 0);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
    // Movement counts from the point where the axis locked: 166 - 16 = 150 pixels, and 150 / 750 =
    // 0.2.
    screen.DragTo(166, 0);
    EXPECT_NEAR(rig.Parameter(2).value, 0.7f, 1e-5f);
    // Locked horizontally, (3, 4) stays horizontal.
    screen.DragTo(169, -4);
    // The step from x = 166 to 169 adds 3 / 750 = 0.004. The 4 pixels upwards are dropped, and the
    // resonance control stays at 0.5.
    EXPECT_NEAR(rig.Parameter(2).value, 0.7f + 3.0f / 750.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.Parameter(4).value, 0.5f);
    // Far past the end: 1.
    screen.DragTo(2000, -4);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 1.0f);
    screen.EndDrag();
    // Ending the drag frees the axis, but distances still count from the last point, (2000, -4).
    // This call is 26 pixels up and none sideways, so it locks vertically without changing a
    // value. The next one adds 4 / 750 and ignores its 5 pixels sideways.
    screen.DragTo(2000, -30);
    screen.DragTo(2005, -34);
    EXPECT_NEAR(rig.Parameter(4).value, 0.5f + 4.0f / 750.0f, 1e-5f);
}

TEST(FilterScreenTests, TheAdaptiveAxisFollowsThePeak)
{
    Rig rig;
    // A low-pass of Q peaks at 20 log10(Q) on its cutoff, here grid point 300 (632 Hz).
    rig.Parameter(3).mapper = MappingTools::PotardMapper(0.0f, 10000.0f);
    // The range is widened to 10000 before the screen is built, on the control as well, because
    // that is where the screen takes its mapping from.
    rig.Parameter(4).mapper = rig.Parameter(3).mapper;
    // 1.30103 is log10(20), the left end of the grid, and 1.5 is half of the three decades up to
    // 20 kHz. Landing on a grid point matters because a peak this narrow would be cut short
    // between two points.
    rig.Parameter(1).value = rig.Parameter(1).mapper.ValueToNormalized(std::pow(10.0f, 1.30103f + 1.5f));
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode",
                                                   R"(mode="eLP12" with-q="1" adaptative-y-axis="1")");
    // The Q is 10^3.5, about 3162, so the peak reaches 20 x 3.5 = 70 dB. The axis is then expected
    // to leave 3 dB above it.
    rig.Parameter(3).value = std::pow(10.0f, 3.5f) / 10000.0f;
    screen.UpdateViewFromModel(3);
    // The update alone is not enough here: the axis takes its top from the recomputed curve.
    screen.RecomputeCurve();
    EXPECT_NEAR(screen.GetLevelAxis().GetMax(), 73.0f, 0.3f);
    rig.Parameter(3).value = 1e-4f;
    screen.UpdateViewFromModel(3);
    screen.RecomputeCurve();
    // With a Q of 1 the curve stays near 0 dB, and the axis returns to its usual top of 60 instead
    // of shrinking to fit.
    EXPECT_FLOAT_EQ(screen.GetLevelAxis().GetMax(), 60.0f);
}

TEST(FilterScreenTests, SetModeLogsABadNameAndKeepsTheMode)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>("filterscreen_multimode", R"(mode="eLP24" slotModeOnly="1")");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(screen.GetSlot("SetMode", entry));
    const auto setMode = *entry.GetSlotCallable<void(const std::string&)>();
    // Capture starts after the screen is built, so the single line counted below belongs to the
    // bad name.
    testkit::LogCapture capture("gui debug\n");
    setMode("eXX");
    EXPECT_EQ(screen.GetType(), 2);
    EXPECT_EQ(capture.Lines().size(), 1u);
    // A good name after a bad one still works, and moves both the type and its family.
    setMode("eHP12");
    EXPECT_EQ(screen.GetType(), 5);
    EXPECT_EQ(screen.GetFamily(), 1);
}

TEST(FilterScreenTests, TrellMorphsFromItsMode)
{
    Rig rig;
    auto& screen = rig.Make<TrellFilterScreen>("filterscreen_trell", "",
                                               R"(<multiple_params title="Mode" param="mode"/>)");
    // Below 0.175 the mode parameter selects the band-pass. From 0.175 up it is the morph, (mode -
    // 0.175) x 1.2121212, so 1.0 gives 0.825 x 1.2121212, just under 1.
    const struct
    {
        float mode;
        bool bandPass;
        float morph;
    } cases[] = {{0.1f, true, 0.0f}, {0.175f, false, 0.0f}, {1.0f, false, 0.99999994f}};
    for (const auto& c : cases)
    {
        rig.Parameter(5).value = c.mode;
        screen.UpdateViewFromModel(5);
        EXPECT_EQ(screen.IsBandPass(), c.bandPass) << c.mode;
        EXPECT_NEAR(screen.GetMorph(), c.morph, 1e-5f) << c.mode;
    }
    // A notch (morph 0.5) at the cutoff: -infinity; low-pass well below it: 0 dB.
    rig.Parameter(5).value = 0.175f + 0.5f / 1.2121212f;
    screen.UpdateViewFromModel(5);
    screen.UpdateAfterChildrenLoading();
    // The comparison is a bound rather than a value because the level may be minus infinity, which
    // passes here but could not be matched by EXPECT_NEAR.
    EXPECT_LT(Rig::At(screen, 1000.0f), -100.0f);
    rig.Parameter(5).value = 0.175f;
    screen.UpdateViewFromModel(5);
    EXPECT_NEAR(Rig::At(screen, 10.0f), 0.0f, 0.05f);
}

TEST(FilterScreenTests, VexaPeaksAtItsCutoff)
{
    Rig rig;
    // The resonance spans 0 to 10: normalised 0.5 gives Q at the middle of the 0.1 to 15 mapping.
    auto& screen = rig.Make<JuceVelmoraLib::VexaFilterScreen>("filterscreen_vexa", "",
                                                              R"(<multiple_params title="Type" param="mode"/>)");
    rig.Parameter(3).value = 0.5f;
    screen.UpdateViewFromModel(3);
    const MappingTools::PotardMapper q(0.1f, 15.0f, MappingTools::kMappingExp, 5.0f);
    // The damping is 2 less half of Q, with the subtracted part capped at 2 so that it cannot go
    // negative. The level at the cutoff is the inverse of this damping, in dB.
    const float d = 2.0f - std::min(q.NormalizedToMapped(0.5f) * 0.5f, 2.0f);
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 10.0f * std::log10(1.0f / d), 0.05f);
    // Half the squared slope: about 6 dB per octave well above the cutoff.
    EXPECT_NEAR(Rig::At(screen, 8000.0f) - Rig::At(screen, 16000.0f), 6.0f, 0.3f);
    // The number of items decides how the normalised value is cut into steps: with three, 0.9
    // falls into the last one, type 2.
    rig.Parameter(5).items.assign(3, "t");
    rig.Parameter(5).value = 0.9f;
    screen.UpdateViewFromModel(5);
    EXPECT_EQ(screen.GetType(), 2);
    // Type 2 has no finite level at its cutoff, so the check is for a non-finite value and not for
    // a number.
    EXPECT_FALSE(std::isfinite(Rig::At(screen, 1000.0f)));
}

TEST(FilterScreenTests, UnspecifiedScreensAreUnknownTags)
{
    for (const char* tag : {"filterscreen_brix", "filterscreen_qel"})
    {
        Rig rig;
        // Neither tag builds a widget, so the whole description is refused rather than giving an
        // empty screen.
        EXPECT_FALSE(rig.Build(std::string("<") + tag + R"( title="f" x="0" y="0" w="30" h="10"/>)")) << tag;
    }
}

namespace
{
// The normalised value that picks step index of count.
float Step(int index, int count)
{
    // The middle of a step is used so that rounding cannot tip the value into a neighbour. Step(2,
    // 4) is 0.625, and 0.625 x 4 = 2.5 lies well inside step 2.
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
}
} // namespace

TEST(FilterScreenTests, FormantPeaksAtItsShiftedFormants)
{
    Rig rig;
    // The mappings turn the normalised 0.5 into a shift of 2 and a Q of 1, the two values checked
    // after the updates.
    rig.AddParameter("shift", 6, 0.5f).mapper = MappingTools::PotardMapper(0.0f, 4.0f);
    rig.AddParameter("q", 7, 0.5f).mapper = MappingTools::PotardMapper(0.0f, 2.0f);
    rig.AddParameter("vowel", 8, 0.5f);
    auto& screen = rig.Make<JuceVelmoraLib::FormantFilterScreen>(
        "filterscreen_formant", "",
        R"(<multiple_params title="FreqShift" param="shift"/><multiple_params title="Q" param="q"/>
           <multiple_params title="Vowel" param="vowel"/>)");
    // Before the shift arrives nothing is finite.
    EXPECT_FALSE(std::isfinite(Rig::At(screen, 500.0f)));
    screen.UpdateAfterChildrenLoading();
    // Shift, Q and vowel are pushed one by one, since the response needs the shift before it gives
    // finite levels.
    for (const std::int32_t id : {6, 7, 8})
        screen.UpdateViewFromModel(id);
    EXPECT_FLOAT_EQ(screen.GetFrequencyShift(), 2.0f);
    EXPECT_FLOAT_EQ(screen.GetQ(), 1.0f);
    // Vowel 0.5 is row 2 exactly: its first formant, 290 Hz, doubled.
    EXPECT_FLOAT_EQ(screen.GetVowel(), 2.0f);
    const float peak = Rig::At(screen, 580.0f);
    EXPECT_GT(peak, 15.0f);
    EXPECT_LT(peak, 15.5f);
    // The points at 480 and 700 Hz lie either side of 580, so a formant left unshifted or moved
    // too far would fail here.
    EXPECT_GT(peak, Rig::At(screen, 480.0f));
    EXPECT_GT(peak, Rig::At(screen, 700.0f));
    // Vowel 1 is row 4, blended with row 0 at weight 0; past 1 it stays there.
    for (const float vowel : {1.0f, 1.5f})
    {
        rig.Parameter(8).value = vowel;
        screen.UpdateViewFromModel(8);
        EXPECT_FLOAT_EQ(screen.GetVowel(), 4.0f);
        // A finite level at row 4 shows that blending with the following row wraps round instead
        // of running past the end of the table.
        EXPECT_TRUE(std::isfinite(Rig::At(screen, 404.0f)));
    }
    // No horizontal drag is offered, even though the rig binds a cutoff control.
    EXPECT_EQ(screen.GetHorizontalDragParamId(), -1);
}

TEST(FilterScreenTests, PhaserNotchesFollowItsStages)
{
    Rig rig;
    // Step 1 of four stands for four stages, as checked below, so the value is an index into the
    // choices and not the stage count itself.
    rig.AddParameter("order", 6, Step(1, 4)).items.assign(4, "o");
    auto& screen = rig.Make<JuceVelmoraLib::PhaserFilterScreen>("filterscreen_phaser", "",
                                                                R"(<multiple_params title="Order" param="order"/>)");
    screen.UpdateAfterChildrenLoading();
    screen.UpdateViewFromModel(6);
    EXPECT_EQ(screen.GetStageCount(), 4);
    // The order has no separate control, so a vertical drag writes to the order parameter
    // directly, while the horizontal one goes to the cutoff control.
    EXPECT_EQ(screen.GetVerticalDragParamId(), 6);
    EXPECT_EQ(screen.GetHorizontalDragParamId(), 2);
    // At the cutoff the stages are in phase: 10 log10(2) less the offset.
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 0.0206f, 1e-3f);
    // Four stages notch where the phase is pi / 4: f = (1 + sqrt 2) x cutoff.
    EXPECT_LT(Rig::At(screen, 1000.0f * (1.0f + std::sqrt(2.0f))), -40.0f);
    // Unbound, the order comes from the slot, as given.
    Rig unbound;
    auto& free = unbound.Make<JuceVelmoraLib::PhaserFilterScreen>("filterscreen_phaser", "");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(free.GetSlot("SetOrder", entry));
    (*entry.GetSlotCallable<void(int)>())(6);
    EXPECT_EQ(free.GetStageCount(), 6);
    // The slot is refused on the screen whose order is bound to a parameter, so the order has one
    // source at a time.
    EXPECT_FALSE(screen.GetSlot("SetOrder", entry));
}

TEST(FilterScreenTests, SurgeonNotchAndBandEdgesFollowTheWidth)
{
    Rig rig;
    rig.AddParameter("smode", 6, Step(2, 4)).items.assign(4, "m");
    rig.AddParameter("width", 7, 0.0f);
    rig.AddParameter("width_cont", 8, 0.5f);
    auto& screen = rig.Make<JuceVelmoraLib::SurgeonFilterScreen>(
        "filterscreen_surgeon", "",
        R"(<multiple_params title="Mode" param="smode"/><multiple_params title="Width" param="width"/>
           <multiple_params title="Width_Cont" param="width_cont"/>)");
    screen.UpdateAfterChildrenLoading();
    screen.UpdateViewFromModel(6);
    ASSERT_EQ(screen.GetMode(), 2);
    // A notch edge, where its own corner gives half: 100 log10(max(1/2, the other corner's part)).
    const auto edge = [](float octaves) {
        // The two corners are twice the given octaves apart, and the ratio is raised to the fourth
        // power, hence 2^(8 x octaves). For 0.1 octave the other part is 1 / 2.74 = 0.36 and for 1
        // octave 1 / 257. The half wins in both cases, giving -30.1 dB.
        return 100.0f * std::log10(std::max(0.5f, 1.0f / (1.0f + std::pow(2.0f, 8.0f * octaves))));
    };
    // The ends of the normalised width: 0 puts the notch edges a tenth of an octave from the
    // cutoff, 1 puts them a full octave away.
    const struct
    {
        float width;
        float octaves;
    } notches[] = {{0.0f, 0.1f}, {1.0f, 1.0f}};
    for (const auto& c : notches)
    {
        rig.Parameter(7).value = c.width;
        screen.UpdateViewFromModel(7);
        EXPECT_NEAR(Rig::At(screen, 1000.0f / std::pow(2.0f, c.octaves)), edge(c.octaves), 0.01f) << c.width;
        EXPECT_NEAR(Rig::At(screen, 1000.0f * std::pow(2.0f, c.octaves)), edge(c.octaves), 0.01f) << c.width;
        // The centre has to lie below the edges, or the shape would not be a notch.
        EXPECT_LT(Rig::At(screen, 1000.0f), edge(c.octaves));
    }
    // The drag goes to the width's control, 8, and not to the width parameter 7 from which the
    // curve is read.
    EXPECT_EQ(screen.GetVerticalDragParamId(), 8);
    // A band of width 100: two octaves either side pass, outside it falls about 120 dB an octave.
    rig.Parameter(6).value = Step(3, 4);
    // In band mode the width starts at 70, so 30 / 130 of a span of 130 gives 70 + 30 = 100.
    rig.Parameter(7).value = 30.0f / 130.0f;
    // Sending the mode alone is enough: the screen reads the width again under the new mode's
    // range, as the check of 100 shows.
    screen.UpdateViewFromModel(6);
    ASSERT_NEAR(screen.GetWidth(), 100.0f, 1e-3f);
    // Both corners lie two octaves away, a ratio of 4, and lose the same small amount at the
    // centre. Two times 100 log10 gives the factor of 200, about -0.34 dB.
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 200.0f * std::log10(1.0f / (1.0f + std::pow(4.0f, -4.0f))), 0.01f);
    // Far above the band, the fourth power of the ratio gives 100 log10(2^4) = 120.4 dB for one
    // octave.
    EXPECT_NEAR(Rig::At(screen, 32000.0f) - Rig::At(screen, 64000.0f), 120.4f, 0.5f);
    // Low-pass: no vertical drag; a mode outside the table is flat.
    rig.Parameter(6).value = Step(0, 4);
    screen.UpdateViewFromModel(6);
    EXPECT_EQ(screen.GetVerticalDragParamId(), -1);
    EXPECT_NEAR(Rig::At(screen, 1000.0f), 100.0f * std::log10(0.5f), 0.01f);
    screen.DragTo(0, 0);
    screen.DragTo(0, -40);
    // The move to -40 is long enough to lock the axis, so this further one would shift the width
    // control if the low-pass had a vertical drag.
    screen.DragTo(0, -60);
    EXPECT_FLOAT_EQ(rig.Parameter(8).value, 0.5f);
    // The list grows to six entries so that step 5 can be reached, beyond the four modes used
    // above.
    rig.Parameter(6).items.assign(6, "m");
    rig.Parameter(6).value = Step(5, 6);
    screen.UpdateViewFromModel(6);
    EXPECT_EQ(Rig::At(screen, 1000.0f), 0.0f);
}

TEST(FilterScreenTests, SurgeonModeSlotRereadsTheWidth)
{
    Rig rig;
    // The width stays at its lowest normalised value throughout, so a change in GetWidth comes
    // from the mode's range: 5 for the notch, 70 for the band.
    rig.AddParameter("width", 7, 0.0f);
    auto& screen = rig.Make<JuceVelmoraLib::SurgeonFilterScreen>("filterscreen_surgeon", "",
                                                                 R"(<multiple_params title="Width" param="width"/>)");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(screen.GetSlot("SetMode", entry));
    const auto setMode = *entry.GetSlotCallable<void(const std::string&)>();
    setMode("eNotch");
    EXPECT_EQ(screen.GetMode(), 2);
    EXPECT_FLOAT_EQ(screen.GetWidth(), 5.0f);
    setMode("eBP");
    // The slot has to read the width again itself, because no parameter update is sent between the
    // two modes.
    EXPECT_FLOAT_EQ(screen.GetWidth(), 70.0f);
    setMode("eXX");
    // An unknown name leaves the band mode, 3, in place.
    EXPECT_EQ(screen.GetMode(), 3);
}

TEST(FilterScreenTests, ClusterSpreadsItsFiltersAroundTheCutoff)
{
    Rig rig;
    // Step 6 of seven is the notch mode. Step 2 of eight below means three filters, since the
    // count starts at one.
    rig.AddParameter("cmode", 6, Step(6, 7)).items.assign(7, "m");
    rig.AddParameter("spread", 7, 1.0f);
    rig.AddParameter("count", 8, Step(2, 8)).items.assign(8, "n");
    auto& screen = rig.Make<JuceVelmoraLib::ClusterFilterScreen>(
        "filterscreen_cluster", R"(adaptative-y-axis="1")",
        R"(<multiple_params title="Mode" param="cmode"/><multiple_params title="Spread" param="spread"/>
           <multiple_params title="NbFilters" param="count"/>)");
    screen.UpdateAfterChildrenLoading();
    for (const std::int32_t id : {6, 7, 8})
        screen.UpdateViewFromModel(id);
    ASSERT_EQ(screen.GetFilterCount(), 3);
    // At full spread, neighbouring filters are a factor of 3 apart, with the middle one on the
    // cutoff: 333, 1000 and 3000 Hz.
    EXPECT_NEAR(screen.GetFilterFrequency(0), 1000.0f / 3.0f, 0.5f);
    EXPECT_NEAR(screen.GetFilterFrequency(1), 1000.0f, 0.5f);
    EXPECT_NEAR(screen.GetFilterFrequency(2), 3000.0f, 2.0f);
    // Never adaptive: the notch family's axis.
    screen.RecomputeCurve();
    EXPECT_FLOAT_EQ(screen.GetLevelAxis().GetMin(), -60.0f);
    EXPECT_FLOAT_EQ(screen.GetLevelAxis().GetMax(), 10.0f);
    // Two notches at one frequency add in dB.
    rig.Parameter(7).value = 0.0f;
    rig.Parameter(8).value = Step(0, 8);
    screen.UpdateViewFromModel(7);
    screen.UpdateViewFromModel(8);
    // The level is read at 1300 Hz, away from the notch centre, where it is finite and can be
    // doubled. With a spread of 0 the second filter falls on the same frequency as the first.
    const float single = Rig::At(screen, 1300.0f);
    rig.Parameter(8).value = Step(1, 8);
    screen.UpdateViewFromModel(8);
    EXPECT_NEAR(Rig::At(screen, 1300.0f), 2.0f * single, 1e-3f);
    // A count past the table's five rows stays at five; the top one is held at 20 kHz.
    rig.Parameter(8).value = Step(7, 8);
    rig.Parameter(7).value = 1.0f;
    // The cutoff is raised to 10 kHz so that the highest of the five spread filters would pass 20
    // kHz.
    rig.Parameter(1).value = rig.Parameter(1).mapper.ValueToNormalized(10000.0f);
    for (const std::int32_t id : {1, 7, 8})
        screen.UpdateViewFromModel(id);
    EXPECT_EQ(screen.GetFilterCount(), 5);
    EXPECT_FLOAT_EQ(screen.GetFilterFrequency(4), 20000.0f);
    // One 9 dB peak: its excess over 1 at the centre, on the -1 to 5 axis.
    rig.Parameter(1).value = rig.Parameter(1).mapper.ValueToNormalized(1000.0f);
    rig.Parameter(6).value = Step(0, 7);
    rig.Parameter(8).value = Step(0, 8);
    for (const std::int32_t id : {1, 6, 8})
        screen.UpdateViewFromModel(id);
    // 9 dB is a gain of 2.818, so the excess over 1 is 1.818, and times 1.05 it is about 1.909.
    // The level is read at the screen's own cutoff, as the trip through the mapper may leave it
    // slightly off 1000 Hz.
    EXPECT_NEAR(Rig::At(screen, screen.GetCutoff()), (std::pow(10.0f, 9.0f / 20.0f) - 1.0f) * 1.05f, 1e-3f);
    EXPECT_FLOAT_EQ(screen.GetLevelAxis().GetMax(), 5.0f);
    // Low/high-pass: passes well below the cutoff.
    rig.Parameter(6).value = Step(4, 7);
    rig.Parameter(7).value = 0.0f;
    screen.UpdateViewFromModel(6);
    screen.UpdateViewFromModel(7);
    EXPECT_NEAR(Rig::At(screen, 30.0f), 0.0f, 0.1f);
    // The axis belongs to the mode: its top was 10 for notches and 5 for peaks, and is 30 here.
    EXPECT_FLOAT_EQ(screen.GetLevelAxis().GetMax(), 30.0f);
}

TEST(FilterScreenTests, ClusterModeSlotTakesOnlyItsNames)
{
    Rig rig;
    auto& screen = rig.Make<JuceVelmoraLib::ClusterFilterScreen>("filterscreen_cluster", "");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(screen.GetSlot("SetMode", entry));
    const auto setMode = *entry.GetSlotCallable<void(const std::string&)>();
    // With no mode parameter bound, the screen starts in mode 6, the notch.
    EXPECT_EQ(screen.GetMode(), 6);
    setMode("eBP24");
    EXPECT_EQ(screen.GetMode(), 3);
    setMode("eBP36");
    // "eBP36" is not among this screen's names, and the mode chosen before it stays.
    EXPECT_EQ(screen.GetMode(), 3);
}

TEST(FilterScreenTests, ShadowsDarkenTheEdgesAndTheGlowStripIsBuiltOnlyWhenAsked)
{
    Rig rig;
    auto& screen = rig.Make<MultiModeBiquadScreen>(
        "filterscreen_multimode", R"(mode="eLP12" with-q="1" pretty-alpha-amount="0" draw-shadows="1")");
    screen.UpdateAfterChildrenLoading();
    // Row 55 lies below the curve's flat part, near row 43, so the alpha sampled there is the
    // shadow's and not the line's.
    const juce::Image image = gui::PaintComponent(screen);
    // 30 pixels deep at the sides (60 grid points), 30 at the bottom and top.
    EXPECT_GT(image.getPixelAt(0, 55).getAlpha(), 120);
    EXPECT_GT(image.getPixelAt(150, 99).getAlpha(), 120);
    EXPECT_EQ(image.getPixelAt(150, 55).getAlpha(), 0);
    // Column 40 is just past the 30 pixels of the side shadow, so its alpha has to be exactly 0.
    EXPECT_EQ(image.getPixelAt(40, 55).getAlpha(), 0);
    EXPECT_TRUE(screen.GetGlowStrip().empty());

    Rig glowing;
    auto& glow = glowing.Make<MultiModeBiquadScreen>("filterscreen_multimode",
                                                     R"(mode="eLP12" with-q="1" draw-glow="1")");
    glow.UpdateAfterChildrenLoading();
    // The picture itself is not needed; painting is done so that the strip is checked after a full
    // draw, as it was on the first screen.
    gui::PaintComponent(glow);
    ASSERT_FALSE(glow.GetGlowStrip().empty());
}
