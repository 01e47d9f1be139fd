// The bar and curve-slope slider views built from descriptions: attribute reading and its errors, the track
// geometry, the painted bar, centre line, shadows and fade at scale 1 and 2, the feature primitives, the hover
// zones, and degenerate sizes.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/sliders/views/CurveSlopeSlider.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using JuceVelmoraLib::CurveSlopeSlider;
using JuceVelmoraLib::ISlider;
using JuceVelmoraLib::SoftBar;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kBlack(0xFF000000u);
const juce::Colour kGreen(0xFF00FF00u);

// A slider "s" bound to "Level" (id 5) built from the element.
template <class View>
struct ViewRig
{
    // If the build fails, the view may be null, so a test checks built before it touches view. The
    // size and parameter are written ahead of the extra attributes.
    ViewRig(const std::string& tag, const std::string& attributes, float value, int w, int h)
    {
        gui.AddParameter("Level", 5, value);
        gui.AddParameter("Other", 6, 0.25f);
        built = gui.Build("<" + tag + " title=\"s\" param=\"Level\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) +
                          "\" h=\"" + std::to_string(h) + "\" " + attributes + "/>");
        view = gui.Find<View>("s");
    }
    // The image is scale times as large as the component. Passing the same scale to PixelAt lets
    // the tests keep using component coordinates.
    juce::Image Paint(float scale = 1.0f) { return testkit::gui::PaintComponent(*view, scale); }

    WidgetFromXml gui;
    bool built = false;
    View* view = nullptr;
};

using BarRig = ViewRig<SoftBar>;

// A horizontal 100 x 20 bar: black track, red value bar.
BarRig HorizontalBar(const std::string& extra, float value)
{
    // The rig is constructed directly in the caller's variable and never copied, so its view
    // pointer stays valid.
    return BarRig("softbar", R"(horizontal="1" bg-color="FF000000" fg-color="FFFF0000" )" + extra, value, 100, 20);
}

// The tolerance of 8 absorbs rounding from blending and scaling. The colours told apart with it,
// such as red and black, differ by far more.
bool Near(juce::Colour a, juce::Colour b)
{
    return testkit::gui::NearlyEqual(a, b, 8);
}
} // namespace

TEST(SoftBarView, BuildsWithItsKeysAndReadsItsAttributes)
{
    BarRig rig("softbar", R"(inner-width="30" margin-height="4" marker-size="3" span-gap="2" bipolar="1"
        center-color="FF00FF00" hover-behavior="2" bar-inner-shadow-position="foreground" bar-drop-shadow="1"
        bar-drop-shadow-radius="4" bar-drop-shadow-offset="3,3" full-position="0")",
               0.5f, 100, 40);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_NE(rig.view, nullptr);
    SoftBar& bar = *rig.view;
    EXPECT_EQ(bar.GetViewName(), "softbar");
    EXPECT_EQ(bar.GetFeatureSetName(), "");
    EXPECT_EQ(bar.GetAttributeTable().GetName(), "softbar");
    EXPECT_EQ(bar.GetAttributeTable().GetAttribute("type").mGetter(bar).ToString(), "");
    // Pixel sizes and margins became fractions when the children were loaded.
    EXPECT_FLOAT_EQ(bar.mInnerWidth, 0.3f);
    // A margin is the total for both sides: (40 - 4) / 40 = 0.9, with 2 pixels above and 2 below.
    EXPECT_FLOAT_EQ(bar.mInnerHeight, 0.9f);
    const juce::Rectangle<float> track = bar.GetTrack();
    // The track is centred: (100 - 30) / 2 = 35 across and (40 - 36) / 2 = 2 down.
    EXPECT_FLOAT_EQ(track.getX(), 35.0f);
    EXPECT_FLOAT_EQ(track.getY(), 2.0f);
    EXPECT_FLOAT_EQ(track.getWidth(), 30.0f);
    EXPECT_FLOAT_EQ(track.getHeight(), 36.0f);
    // Marker size and span gap stay in pixels, unlike the inner sizes above.
    EXPECT_FLOAT_EQ(bar.mMarkerSize, 3.0f);
    EXPECT_FLOAT_EQ(bar.mSpanGap, 2.0f);
    EXPECT_TRUE(bar.mBipolar);
    EXPECT_TRUE(bar.IsBipolar(5));
    EXPECT_EQ(bar.mCenterColour, kGreen);
    EXPECT_EQ(bar.mHoverBehavior, 2);
    EXPECT_EQ(bar.mInnerShadowPosition, 1);
    EXPECT_FALSE(bar.mInnerShadow.mEnabled) << "the description leaves the inner shadow off";
    EXPECT_TRUE(bar.mDropShadow.mEnabled);
    EXPECT_FLOAT_EQ(bar.mDropShadow.mRadius, 4.0f);
    EXPECT_EQ(bar.mDropShadow.mOffsetX, 3);
    EXPECT_FALSE(bar.mFullPosition);

    const auto& table = bar.GetAttributeTable();
    EXPECT_EQ(table.GetAttribute("bar-drop-shadow-offset").mGetter(bar).ToString(), "3,3");
    // Both parts of an offset may be expressions, so "1+1,-2" gives 2 and -2. A single number is
    // refused, as the next check shows.
    table.GetAttribute("bar-drop-shadow-offset").mSetter(bar, JuceVelmoraLib::AttributeValue(std::string("1+1,-2")));
    EXPECT_EQ(bar.mDropShadow.mOffsetX, 2);
    EXPECT_EQ(bar.mDropShadow.mOffsetY, -2);
    EXPECT_ANY_THROW(
        table.GetAttribute("bar-drop-shadow-offset").mSetter(bar, JuceVelmoraLib::AttributeValue(std::string("1"))));
    // The position words are stored as numbers: "foreground" was 1 above and "background" is 2.
    EXPECT_EQ(table.GetAttribute("bar-inner-shadow-position").mParser("background", "softbar").ToInt(), 2);
    table.GetAttribute("hover-behavior").mSetter(bar, JuceVelmoraLib::AttributeValue(1));
    EXPECT_EQ(bar.mHoverBehavior, 1);

    BarRig margin("softbar", R"(margin-width="20" horizontal="1")", 0.5f, 100, 20);
    ASSERT_TRUE(margin.built) << margin.gui.Error();
    EXPECT_FLOAT_EQ(margin.view->mInnerWidth, 0.8f);
    // The 20 pixels of margin are split, so the track starts at 10 and its width is 80 of 100.
    EXPECT_EQ(margin.view->GetTrack().getX(), 10.0f);
    BarRig one("softbar", R"(inner-width="1")", 0.5f, 100, 20);
    // Had 1 been read as a pixel count, the result would have been 1 / 100 = 0.01.
    EXPECT_FLOAT_EQ(one.view->mInnerWidth, 1.0f) << "1 is the whole width";
}

TEST(SoftBarView, DescriptionErrors)
{
    // Each description breaks one rule. The expected text is searched for within the whole error,
    // which may say more around it.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<softbar title="s" param="Level" inner-width="3" margin-width="2"/>)",
         "Can't have both inner-width and margin-width for slider s"},
        {R"(<softbar title="s" param="Level" inner-height="3" margin-height="2"/>)",
         "Can't have both inner-height and margin-height for slider s"},
        {R"(<softbar title="s" param="Level" bar-drop-shadow-position="top"/>)",
         "softbar: unknown shadow position : 'top'"},
        {R"(<softbar title="s" param="Level" type="Fader"/>)", "ISlider: slider unknown. view:'softbar', type='Fader'"},
        {R"(<softbar title="s" param="Level" bar-inner-shadow-offset="1,2,3"/>)", "wrong offset declaration"},
    };
    for (const auto& [element, error] : cases)
    {
        // A new fixture for each case keeps one failed build from affecting the next.
        WidgetFromXml gui;
        gui.AddParameter("Level", 5);
        EXPECT_FALSE(gui.Build(element)) << element;
        EXPECT_NE(gui.Error().find(error), std::string::npos) << element << " -> " << gui.Error();
    }
    // A "view" attribute on a bar element is ignored; "slider" with "view" picks the bar.
    {
        WidgetFromXml gui;
        gui.AddParameter("Level", 5);
        // The two elements test opposite ways of choosing the view: for "softbar" the tag wins
        // over the attribute, while "slider" leaves the choice to it.
        ASSERT_TRUE(gui.Build(R"(<softbar title="a" param="Level" x="0" y="0" w="10" h="10" view="textslider"/>
                    <slider title="b" param="Level" x="0" y="0" w="10" h="10" view="softbar"/>)"))
            << gui.Error();
        EXPECT_NE(gui.Find<SoftBar>("a"), nullptr);
        EXPECT_NE(gui.Find<SoftBar>("b"), nullptr);
    }
}

TEST(SoftBarView, PaintsTheValueBarAtScaleOneAndTwo)
{
    struct Case
    {
        std::string attributes;
        float value;
        float redFrom, redTo; // x range of the value bar on the 100-wide track
    };
    // On a track of 100 pixels a value of 0.3 ends at x 30. Reversed drawing fills the rest, from
    // 30 to 100. A bipolar bar runs between the centre and the value, so 0.25 fills 25 to 50. A
    // reversed slider shows 1 - 0.8 = 0.2. A value below 0 is limited to 0 and fills nothing.
    const Case cases[] = {
        {"", 0.3f, 0.0f, 30.0f},
        {R"(reverse-bar-drawing="1")", 0.3f, 30.0f, 100.0f},
        {R"(bipolar="1")", 0.75f, 50.0f, 75.0f},
        {R"(bipolar="1")", 0.25f, 25.0f, 50.0f},
        {R"(reverse="1")", 0.8f, 0.0f, 20.0f},
        {"", -0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        for (const float scale : {1.0f, 2.0f})
        {
            BarRig rig = HorizontalBar(c.attributes, c.value);
            ASSERT_TRUE(rig.built) << rig.gui.Error();
            const juce::Image image = rig.Paint(scale);
            for (float x = 1.5f; x < 100.0f; x += 3.0f)
            {
                // Samples within a pixel of either end are neither inside nor outside and go
                // unchecked, because smoothing may mix the two colours there. For the empty bar, 0
                // to 0, nothing can be inside and each sample must be black.
                const bool inBar = x > c.redFrom + 1.0f && x < c.redTo - 1.0f;
                const bool outside = x < c.redFrom - 1.0f || x > c.redTo + 1.0f;
                const juce::Colour pixel = PixelAt(image, x, 10.0f, scale);
                if (inBar)
                {
                    EXPECT_TRUE(Near(pixel, kRed)) << c.attributes << " v=" << c.value << " x=" << x << " s=" << scale;
                }
                else if (outside)
                {
                    EXPECT_TRUE(Near(pixel, kBlack))
                        << c.attributes << " v=" << c.value << " x=" << x << " s=" << scale;
                }
            }
        }

    // Vertical: the value fills from the bottom.
    BarRig vertical("softbar", R"(bg-color="FF000000" fg-color="FFFF0000")", 0.25f, 20, 100);
    const juce::Image image = vertical.Paint(2.0f);
    // A quarter of 100 pixels fills y 75 to 100, so 90 is on the bar and 60 is above it.
    EXPECT_TRUE(Near(PixelAt(image, 10.0f, 90.0f, 2.0f), kRed));
    EXPECT_TRUE(Near(PixelAt(image, 10.0f, 60.0f, 2.0f), kBlack));
}

TEST(SoftBarView, CentreLineAndItsSlot)
{
    BarRig rig = HorizontalBar(R"(bg-color="FF000000" center-thickness="4")", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The thickness is set but the colour is not, and the value 0 leaves no bar, so black is all
    // that can show at the centre.
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 50.0f, 10.0f), kBlack)) << "an unset centre colour shows nothing";
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    // The slot is found by name and then asked for as a callable of one exact signature. Both
    // steps are checked before the call, since a null callable cannot be used.
    ASSERT_TRUE(rig.view->GetSlot("SetCenterColor", slot));
    const auto* setCentre = slot.GetSlotCallable<void(const std::string&)>();
    ASSERT_NE(setCentre, nullptr);
    (*setCentre)("FF00FF00");
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = rig.Paint(scale);
        EXPECT_TRUE(Near(PixelAt(image, 50.0f, 10.0f, scale), kGreen)) << scale;
        EXPECT_TRUE(Near(PixelAt(image, 45.0f, 10.0f, scale), kBlack)) << scale;
    }
}

TEST(SoftBarView, ShadowsDarkenOnlyTheirSide)
{
    // A grey track inside a larger component, so the drop shadow has room below and to the right.
    const std::string track = R"(horizontal="1" inner-width="60" inner-height="20" bg-color="FF808080"
        fg-color="FF808080" )";
    for (const float scale : {1.0f, 2.0f})
    {
        // Bar and track are the same grey and the value is 0, so any difference in brightness can
        // only come from the shadow.
        BarRig inner("softbar", track + R"(bar-inner-shadow="1" bar-inner-shadow-radius="4")", 0.0f, 100, 40);
        ASSERT_TRUE(inner.built) << inner.gui.Error();
        const juce::Image withInner = inner.Paint(scale);
        // The track spans x 20..80, y 10..30.
        const juce::Colour edge = PixelAt(withInner, 21.0f, 20.0f, scale);
        // Column 21 is one pixel inside the left edge. The centre is 10 pixels from the nearest
        // edge, beyond the radius of 4, and keeps its grey.
        EXPECT_LT(edge.getBrightness(), juce::Colour(0xFF808080u).getBrightness() - 0.05f) << scale;
        EXPECT_TRUE(Near(PixelAt(withInner, 50.0f, 20.0f, scale), juce::Colour(0xFF808080u))) << scale;
        EXPECT_EQ(PixelAt(withInner, 10.0f, 20.0f, scale).getAlpha(), 0) << "outside stays untouched";

        BarRig drop("softbar", track + R"(bar-drop-shadow="1" bar-drop-shadow-radius="2" bar-drop-shadow-offset="3,3")",
                    0.0f, 100, 40);
        ASSERT_TRUE(drop.built) << drop.gui.Error();
        const juce::Image withDrop = drop.Paint(scale);
        // The track's corner is at (80, 30), and an offset of 3 moves the shadow's corner to (83,
        // 33). The point (81.5, 31.5) is therefore shaded, while the opposite side at (18, 8) is
        // left clear.
        EXPECT_GT(PixelAt(withDrop, 81.5f, 31.5f, scale).getAlpha(), 40) << scale;
        EXPECT_EQ(PixelAt(withDrop, 18.0f, 8.0f, scale).getAlpha(), 0) << scale;
        EXPECT_TRUE(Near(PixelAt(withDrop, 78.0f, 28.0f, scale), juce::Colour(0xFF808080u)))
            << "the track keeps its colour";
    }

    // "foreground": the inner shadow is drawn on the value bar only.
    BarRig foreground("softbar", track + R"(bar-inner-shadow="1" bar-inner-shadow-radius="4"
        bar-inner-shadow-position="foreground")",
                      0.5f, 100, 40);
    const juce::Image image = foreground.Paint();
    // At 0.5 the bar covers x 20 to 50. Column 78.5 is close to the track's right edge, where a
    // shadow drawn on the whole track would be visible.
    EXPECT_TRUE(Near(PixelAt(image, 78.5f, 20.0f), juce::Colour(0xFF808080u))) << "the empty track has no shadow";
    // The plain grey has a brightness of about 0.50, so a value below 0.45 means the shadow
    // reached the bar's left edge.
    EXPECT_LT(PixelAt(image, 21.0f, 20.0f).getBrightness(), 0.45f);
}

TEST(SoftBarView, FadeWithoutColourStops)
{
    // No colour stops are given, so the bar fades from transparent to its own colour. The size of
    // 0.25 bends the fade, which is why the middle is far below half.
    BarRig rig("softbar", R"(horizontal="1" fg-color="FFFF0000" fg-gradient="1" bg-gradient-size="0.25")", 1.0f, 100,
               20);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = rig.Paint();
    const juce::Colour right = PixelAt(image, 99.0f, 10.0f);
    const juce::Colour left = PixelAt(image, 1.0f, 10.0f);
    const juce::Colour middle = PixelAt(image, 50.0f, 10.0f);
    EXPECT_GT(right.getAlpha(), 240);
    EXPECT_LT(left.getAlpha(), 20);
    // Exponent 4: halfway along, alpha about 0.5^4 of full.
    EXPECT_NEAR(middle.getAlpha(), 255.0 * std::pow(0.5, 4.0), 12.0);
}

TEST(SoftBarView, FeaturePrimitives)
{
    BarRig rig("softbar", R"(horizontal="1" span-thickness="1")", 0.0f, 100, 20);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SoftBar& bar = *rig.view;
    // The primitives draw straight into an empty picture of the bar's size, without the view's own
    // painting, so each visible pixel comes from the call under test.
    const auto paint = [&](const std::function<void(juce::Graphics&)>& draw) {
        return testkit::gui::PaintPicture(100, 20, 1.0f, draw);
    };
    const juce::Colour none(0x00FFFFFFu);

    // Symmetric fill: 0.5..0.6 full thickness, 0.4..0.5 half thickness.
    juce::Image fill = paint([&](juce::Graphics& g) { bar.DrawFill(g, 0.5f, 0.1f, kRed, none, true); });
    // Row 2 separates the two halves: at full thickness it is filled, at half thickness the
    // mirrored part leaves it clear and shows only around the middle row.
    EXPECT_GT(PixelAt(fill, 55.0f, 2.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(fill, 45.0f, 2.0f).getAlpha(), 0);
    EXPECT_GT(PixelAt(fill, 45.0f, 10.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(fill, 65.0f, 10.0f).getAlpha(), 0);

    // Length 0 and no gap: a marker at the start.
    bar.mMarkerSize = 4.0f;
    fill = paint([&](juce::Graphics& g) { bar.DrawFill(g, 0.5f, 0.0f, kRed, none, false); });
    // Without the marker a fill of length 0 would be invisible. A marker 4 wide at 0.5 covers x 49
    // and ends well before 60.
    EXPECT_GT(PixelAt(fill, 49.0f, 10.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(fill, 60.0f, 10.0f).getAlpha(), 0);
    // The position 2 is limited to 1, and the marker is kept whole inside the track: 100 - 4 = 96.
    EXPECT_EQ(bar.GetMarkerRect(2.0f), juce::Rectangle<float>(96.0f, 0.0f, 4.0f, 20.0f)) << "clamped to 1";

    // Ranges: reversed draws nothing, a range beyond the track outlines the whole track.
    juce::Image range = paint([&](juce::Graphics& g) { bar.DrawRange(g, 0.6f, 0.4f, kRed, none, 0); });
    EXPECT_EQ(PixelAt(range, 50.0f, 0.5f).getAlpha(), 0);
    // The ends -1 and 2 are limited to 0 and 1. The checks below find colour at the top and left
    // edges and none in the middle, so this is an outline and not a fill.
    range = paint([&](juce::Graphics& g) { bar.DrawRange(g, -1.0f, 2.0f, kRed, none, 0); });
    EXPECT_GT(PixelAt(range, 50.0f, 0.5f).getAlpha(), 200);
    EXPECT_GT(PixelAt(range, 0.5f, 10.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(range, 50.0f, 10.0f).getAlpha(), 0);

    // A segment fades from its start alpha to its end alpha.
    const JuceVelmoraLib::SliderSegment segment {0.2f, 0.8f, 0.0f, 0.0f, 1.0f};
    // The segment runs from x 20 to 80. At 22 the fade has barely begun, at 78 it is almost
    // complete, and 90 lies past the end.
    const juce::Image seg = paint([&](juce::Graphics& g) { bar.DrawSegment(g, segment, kRed, none, 5); });
    EXPECT_LT(PixelAt(seg, 22.0f, 10.0f).getAlpha(), 40);
    EXPECT_GT(PixelAt(seg, 78.0f, 10.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(seg, 90.0f, 10.0f).getAlpha(), 0);

    // Value rectangles: the whole component, or the track without "full-position".
    EXPECT_EQ(bar.GetValueRect(0.5f, 10.0f), juce::Rectangle<float>(45.0f, 0.0f, 10.0f, 20.0f));
    bar.mOrientation = 2;
    // With orientation 2 there is no axis to place the value on, so the result is empty.
    EXPECT_TRUE(bar.GetValueRect(0.5f, 10.0f).isEmpty());
}

TEST(SoftBarView, HoverZonesAndCursor)
{
    // An inner width of 60 puts the track at x 20 to 80, so x 5 is on the component but off the
    // track.
    BarRig rig = HorizontalBar(R"(inner-width="60")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SoftBar& bar = *rig.view;
    testkit::gui::MouseMove(bar, {50.0f, 10.0f});
    // Zone 1 is the track of the slider's own parameter, and the parameter id is recorded with it.
    // IsMouseOverSlider is a separate state and stays false.
    EXPECT_EQ(bar.mHoverZone, 1);
    EXPECT_EQ(bar.mTargetParamId, 5);
    EXPECT_FALSE(bar.IsMouseOverSlider());
    testkit::gui::MouseMove(bar, {5.0f, 10.0f});
    EXPECT_EQ(bar.mHoverZone, 0);
    // Moves back onto the track first, so that the zone is 1 again and the 0 after leaving must
    // come from the exit itself.
    testkit::gui::MouseMove(bar, {50.0f, 10.0f});
    testkit::gui::MouseExit(bar, {150.0f, 10.0f});
    EXPECT_EQ(bar.mHoverZone, 0);
}

TEST(SoftBarView, DegenerateSizesPaintNothingVisible)
{
    // A zero-size bar keeps the fraction 1 for its pixel sizes and paints without failing.
    BarRig zero("softbar", R"(horizontal="1" bg-color="FF000000" fg-color="FFFF0000")", 0.5f, 10, 10);
    ASSERT_TRUE(zero.built) << zero.gui.Error();
    zero.view->setSize(0, 0);
    // Pixel sizes are put back by hand, one of them negative, and loading is run again at size 0.
    // Turning them into fractions would mean dividing by 0, so the fraction becomes 1.
    zero.view->mInnerWidth = 30.0f;
    zero.view->mInnerHeight = -4.0f;
    zero.view->UpdateAfterChildrenLoading();
    EXPECT_FLOAT_EQ(zero.view->mInnerWidth, 1.0f);
    EXPECT_TRUE(zero.view->GetTrack().isEmpty());
    EXPECT_NO_FATAL_FAILURE(zero.Paint(1.0f));
    zero.view->setSize(40, 10);
    // A stored NaN or infinity would go unnoticed while the size is 0 and would appear here, once
    // the fraction is multiplied by a real width.
    EXPECT_TRUE(std::isfinite(zero.view->GetTrack().getWidth()));
    EXPECT_NO_FATAL_FAILURE(zero.Paint(2.0f));

    // A margin wider than the component leaves an empty track.
    BarRig wide("softbar", R"(horizontal="1" margin-width="200" bg-color="FF000000" fg-color="FFFF0000")", 0.5f, 100,
                20);
    ASSERT_TRUE(wide.built) << wide.gui.Error();
    // 200 pixels of margin on a width of 100 would give a negative track. It is treated as empty,
    // and neither the background nor the bar is painted.
    EXPECT_TRUE(wide.view->GetTrack().isEmpty());
    const juce::Image image = wide.Paint();
    EXPECT_EQ(PixelAt(image, 50.0f, 10.0f).getAlpha(), 0);

    // A one-item discrete wheel changes nothing.
    BarRig wheel("softbar", R"(use-wheel="1" discrete-wheel="1")", 0.0f, 100, 20);
    // A single item has no neighbour to step to, so the wheel has nowhere to go and the value must
    // stay exactly 0.
    wheel.gui.Parameter(5).items = {"only"};
    testkit::gui::Wheel(*wheel.view, {50.0f, 10.0f}, 1.0f);
    EXPECT_EQ(wheel.gui.Parameter(5).value, 0.0f);
}

// ---- Curve slope ----

TEST(CurveSlopeView, ReadsItsAttributesAndFixesReverse)
{
    // The description asks for reverse="0" on purpose: the curve rises unless told otherwise, and
    // that overrides the attribute.
    ViewRig<CurveSlopeSlider> rig("curveslopeslider", R"(reverse="0" margin="3" curve-size="2")", 0.5f, 100, 60);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    CurveSlopeSlider& curve = *rig.view;
    EXPECT_EQ(curve.GetViewName(), "curveslopeslider");
    EXPECT_EQ(curve.GetAttributeTable().GetName(), "curveslopeslider");
    EXPECT_TRUE(curve.mRising);
    EXPECT_TRUE(curve.mReverse) << "parsing sets reverse to rising";
    EXPECT_FLOAT_EQ(curve.mMargin, 3.0f);
    EXPECT_FLOAT_EQ(curve.mCurveSize, 2.0f);
    EXPECT_EQ(curve.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));

    // Switching to falling keeps the reverse flag.
    curve.GetAttributeTable().GetAttribute("rising").mSetter(curve, JuceVelmoraLib::AttributeValue(false));
    // The two flags are tied together while a description is parsed, not in the setter, so
    // changing "rising" later leaves reverse as it was.
    EXPECT_FALSE(curve.mRising);
    EXPECT_TRUE(curve.mReverse);

    WidgetFromXml gui;
    gui.AddParameter("Level", 5);
    // The margin is evaluated as an expression, and 2^200 is about 1.6e60, beyond what a float can
    // hold. The build must fail and not store infinity.
    EXPECT_FALSE(gui.Build(R"(<curveslopeslider title="s" param="Level" margin="2^200"/>)"));
    EXPECT_NE(gui.Error().find("attribute margin too big"), std::string::npos) << gui.Error();
}

TEST(CurveSlopeView, CurveGeometryAtScaleOneAndTwo)
{
    struct Case
    {
        std::string attributes;
        float value;
        float scale;
        juce::Point<float> start, control, end;
    };
    // At scale 1 the curve lies in a centred square of 48, x 26 to 74 and y 6 to 54. The value
    // moves the control point along a diagonal: at 0 it sits in a corner, at 0.5 in the centre,
    // where the curve is a straight line. At scale 2 the distance from the top grows from 6 to 12
    // and the square shrinks to 36.
    const Case cases[] = {
        {"", 0.5f, 1.0f, {26, 54}, {50, 30}, {74, 6}},
        {"", 0.0f, 1.0f, {26, 54}, {26, 6}, {74, 6}},
        {R"(rising="0")", 0.0f, 1.0f, {26, 6}, {26, 54}, {74, 54}},
        {"", 0.5f, 2.0f, {32, 48}, {50, 30}, {68, 12}},
    };
    for (const Case& c : cases)
    {
        ViewRig<CurveSlopeSlider> rig("curveslopeslider", c.attributes + R"( text-color="FFFFFFFF")", c.value, 100, 60);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        JuceVelmoraLib::ScaleContext context;
        context.mScaleFactor = c.scale;
        // The geometry depends on the scale factor, so the context must be attached before the
        // curve is asked for.
        rig.view->SetScaleContext(&context);
        const juce::Path path = rig.view->GetCurve();
        juce::Path::Iterator it(path);
        // The first element is the starting point and the second the quadratic curve, whose x1, y1
        // are the control point and x2, y2 the end.
        ASSERT_TRUE(it.next());
        EXPECT_EQ(juce::Point<float>(it.x1, it.y1), c.start) << c.attributes << " " << c.value;
        ASSERT_TRUE(it.next());
        ASSERT_EQ(it.elementType, juce::Path::Iterator::quadraticTo);
        EXPECT_EQ(juce::Point<float>(it.x1, it.y1), c.control) << c.attributes << " " << c.value;
        EXPECT_EQ(juce::Point<float>(it.x2, it.y2), c.end) << c.attributes << " " << c.value;

        // The stroke is drawn in the text colour, T = scale x curve size wide.
        const juce::Image image = testkit::gui::PaintComponent(*rig.view, c.scale);
        // Only at 0.5 does the line run straight through the centre (50, 30); at 0 it bends away
        // into a corner, so there is nothing to check.
        if (c.value == 0.5f)
        {
            EXPECT_GT(PixelAt(image, 50.0f, 30.0f, c.scale).getAlpha(), 0) << c.scale;
        }
        // The context is declared after the rig and is destroyed before it. Detaching it keeps the
        // view from holding a pointer to an object that is gone.
        rig.view->SetScaleContext(nullptr);
    }
}

TEST(SoftBarView, HoverColoursAndTheGradientSlot)
{
    // "hover-behavior" 2: the hover colours show while the component is hovered, whatever the zone.
    BarRig rig = HorizontalBar(R"(hover-behavior="2" hover-color="FF0000FF" bar-hover-color="FF00FF00")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // At 0.5 the bar covers x 0 to 50, so 25 samples the bar and 75 the background.
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 25.0f, 10.0f), kRed));
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 75.0f, 10.0f), kBlack));
    // Forcing the hover sets the state without a mouse event, so no hover zone is entered.
    rig.view->SetForcedHover(true);
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 25.0f, 10.0f), kGreen));
    // The second background pass takes "hover-color" only over another parameter's area (zone 2).
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 75.0f, 10.0f), kBlack));
    rig.view->SetForcedHover(false);

    // Colour stops from the slot; a text that is not one is logged and changes nothing.
    BarRig gradient("softbar", R"(horizontal="1" fg-color="FFFF0000" fg-gradient="1" fg-gradient-direction="right")",
                    1.0f, 100, 20);
    ASSERT_TRUE(gradient.built) << gradient.gui.Error();
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(gradient.view->GetSlot("SetForegroundGradientColor", slot));
    const auto* setStops = slot.GetSlotCallable<void(const std::string&)>();
    ASSERT_NE(setStops, nullptr);
    (*setStops)("0,FFFF0000;1,FF0000FF");
    // The slot takes position and colour pairs separated by semicolons. With the direction
    // "right", position 0 is the left end: red at x 2 and blue at 98.
    const juce::Image image = gradient.Paint();
    EXPECT_GT(PixelAt(image, 2.0f, 10.0f).getRed(), 200);
    EXPECT_GT(PixelAt(image, 98.0f, 10.0f).getBlue(), 200);
    // The capture starts after the valid call, so what it holds belongs to the faulty text.
    testkit::LogCapture log("gui debug\n");
    (*setStops)("0,FFFF0000;nonsense");
    EXPECT_TRUE(log.Contains("Error on parsing gradient color 0,FFFF0000;nonsense : "));
    // The faulty text begins with a valid stop, yet both earlier stops remain. The new list
    // replaces the old one only when the whole text could be read.
    EXPECT_EQ(gradient.view->Foreground().GetGradient().mStops.size(), 2u);

    // The stops are used with no tint: one stop fades in from the unset colour, not from the bar's colour.
    (*setStops)("FF0000FF");
    // A colour without a position is accepted as a single stop. The checks below find it at full
    // strength at the far end of the bar.
    ASSERT_EQ(gradient.view->Foreground().GetGradient().mStops.size(), 1u);
    const juce::Image single = gradient.Paint();
    // Nearly clear at the start means the fade begins from nothing; a fade from the bar's red
    // would be opaque here.
    EXPECT_LT(PixelAt(single, 1.0f, 10.0f).getAlpha(), 40) << "the bar colour is no part of the fade";
    EXPECT_GT(PixelAt(single, 98.0f, 10.0f).getBlue(), 200);
    EXPECT_GT(PixelAt(single, 98.0f, 10.0f).getAlpha(), 220);
}

TEST(SliderViews, TextViewsWithoutARecordedHeightKeepFiniteGeometry)
{
    // These views never record the height their children were loaded at: the zoom stays 1.
    testkit::gui::ImageFixtures images;
    std::vector<juce::Image> glyphs;
    for (int k = 0; k < 13; ++k)
        glyphs.push_back(testkit::gui::ImageFixtures::Solid(juce::Colours::white, 10, 20));
    // The strip must exist before the loop builds views that name it as their image.
    images.WriteStrip("digits.astr", glyphs);
    for (const char* tag : {"textslider", "imagetextslider", "curveslopeslider"})
    {
        // The services are declared before the rig, so they are in place while it is built and
        // outlive it. New ones for each tag also start with an empty list of pointer moves.
        testkit::gui::ScopedFakeGuiServices services;
        // The three tags make different view types, so the slider is looked up through the
        // interface they share.
        ViewRig<ISlider> rig(tag, R"(image="digits.astr" drag-release-pos="value")", 0.5f, 100, 40);
        ASSERT_TRUE(rig.built) << tag << ": " << rig.gui.Error();
        ISlider& slider = *rig.view;
        EXPECT_EQ(slider.mReferenceHeight, 0) << tag;
        slider.setSize(200, 80);
        // The height went from 40 to 80, which would be a zoom of 2 had 40 been recorded. With a
        // reference height of 0 a plain division would not be finite, so 1 is used.
        EXPECT_EQ(slider.GetZoom(), 1.0f) << tag;
        EXPECT_NO_FATAL_FAILURE(testkit::gui::PaintComponent(slider, 2.0f));
        // Dragging up by 10 pixels and releasing changes the value and, because of
        // drag-release-pos="value", also moves the pointer.
        testkit::gui::Drag(slider, {50.0f, 60.0f}, {50.0f, 50.0f});
        EXPECT_TRUE(std::isfinite(rig.gui.Parameter(5).value)) << tag;
        // The curve-slope view is reversed by its parsing, so the same drag lowers its parameter.
        EXPECT_NE(rig.gui.Parameter(5).value, 0.5f) << tag;
        // The pointer goes back onto the value marker, a finite point.
        ASSERT_FALSE(services.mPointer.mMoves.empty()) << tag;
        const juce::Point<float> back = services.mPointer.mMoves.back();
        EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y)) << tag;
        // The recorded move is in screen coordinates, so the slider's screen position is taken
        // off. The result may not be further away than the component's height of 80.
        EXPECT_LE(std::fabs(back.y - static_cast<float>(slider.getScreenY())), 80.0f) << tag;
    }
}

TEST(SoftBarView, MidiLearnCoversTheTrackWhileLearning)
{
    BarRig rig = HorizontalBar("", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    JuceVelmoraLib::MidiAssignable& learn = rig.view->GetMidiAssignable(5);
    // This first look at the bare track shows that the colours found later come from the overlay.
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 50, 10), kBlack));
    // The builder hands sliders its own manager, which this fixture leaves out.
    learn.mManager = &rig.gui.mMidiConfig;
    learn.mIsMidiAssignable = true;
    learn.mLearnModeOn = true;
    for (const float scale : {1.0f, 2.0f})
    {
        // The pixel is addressed in image coordinates here, with the scale multiplied in by hand:
        // at scale 2 the point (50, 10) is (100, 20).
        const juce::Image image = rig.Paint(scale);
        // Blue-violet over the black track.
        const juce::Colour inside = PixelAt(image, static_cast<int>(50 * scale), static_cast<int>(10 * scale));
        // The overlay has an alpha of 0x80, about half, so over black its 138, 43, 226 show as
        // roughly 69, 22, 113.
        EXPECT_TRUE(Near(inside, kBlack.overlaidWith(juce::Colour(0x808A2BE2u)))) << inside.toString();
    }
    learn.mCC = 3;
    // Once mCC is set the overlay changes from blue-violet to red, with the same transparency,
    // while learning is still on.
    EXPECT_TRUE(Near(PixelAt(rig.Paint(), 50, 10), kBlack.overlaidWith(juce::Colour(0x80FF0000u))));
    // Disabled without reacting to the mouse: no learn overlay, only what a disabled bar shows anyway.
    rig.view->setEnabled(false);
    const juce::Colour learning = PixelAt(rig.Paint(), 50, 10);
    learn.mLearnModeOn = false;
    // The two paints differ only in the learning flag. Comparing them, and not a fixed colour,
    // leaves the look of a disabled bar open.
    EXPECT_EQ(learning, PixelAt(rig.Paint(), 50, 10));
}
