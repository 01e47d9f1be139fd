// The rotary knob built from descriptions: its attribute reading and errors, hover zones, hit area and slots,
// and what it paints (ring, value arc, dots, gradients, outlines, shadows, centre) at scale 1 and 2.
#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <cmath>
#include <locale>
#include <string>
#include <vector>

using JuceVelmoraLib::SoftKnob;
using testkit::gui::PaintComponent;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// Builds knobs from short XML descriptions and checks them in three ways: by reading their fields
// and errors, by sending synthetic pointer events, and by probing pixels of the painted image.
// KnobRig carries most tests: it registers a parameter, builds the widget and turns a pair of
// value and distance into a pixel, so a paint test speaks in values along the ring and not in
// coordinates. The input tests compare the knob's state and the journal of host gestures after
// each event. The paint fixture takes the scale as its parameter, and its probes are given in
// unscaled knob coordinates.
constexpr float kPi = 3.14159265f;
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kBlue(0xFF0000FFu);
const juce::Colour kGrey(0xFF404040u);

// A 100 x 100 knob "k" bound to "Cutoff" (id 5).
struct KnobRig
{
    // The parameter is added before the build because the XML refers to it by name, and the knob
    // is looked up only afterwards. Attributes are pasted as raw XML, so a test can state just the
    // ones it is about. A failed build is reported through built and gui.Error(), which is why
    // most tests assert built first.
    explicit KnobRig(const std::string& attributes, float value = 0.5f, const std::string& tag = "softknob")
    {
        gui.AddParameter("Cutoff", 5, value);
        built = gui.Build("<" + tag + " title=\"k\" param=\"Cutoff\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" " +
                          attributes + "/>");
        knob = gui.Find<SoftKnob>("k");
    }
    juce::Image Paint(float scale) { return PaintComponent(*knob, scale); }
    // The pixel at the value's angle and the distance (in knob radii) from the centre.
    juce::Colour At(const juce::Image& image, float value, float distance, float scale)
    {
        // The knob's own geometry places the probe, so it follows angle, left-angle and radius.
        // With the default ring thickness of 0.4 the band runs from 0.6 to 1 of the radius, and a
        // distance of 0.8 is its middle, the place least touched by smoothed edges.
        const juce::Point<float> p = knob->PointAt(knob->ValueAngle(value), distance * knob->GetKnobRadius());
        return PixelAt(image, p.x, p.y, scale);
    }

    // The knob pointer below refers to a widget found in this fixture, so it must not be used
    // beyond the rig's life.
    WidgetFromXml gui;
    bool built = false;
    SoftKnob* knob = nullptr;
};

// The margins accept small rendering differences, and the alpha test rejects faint or transparent
// pixels whose colour channels alone would match. The grey track, with 0x40 in each channel, fails
// both this check and the blue one.
bool Reddish(juce::Colour c)
{
    return c.getRed() > 200 && c.getBlue() < 60 && c.getAlpha() > 200;
}
bool Bluish(juce::Colour c)
{
    return c.getBlue() > 200 && c.getRed() < 60 && c.getAlpha() > 200;
}
} // namespace

TEST(SoftKnobBuild, DefaultsAndViewKeys)
{
    // No attributes at all: every value below is the knob's default. The left angle equals the
    // angle, and the hover sizes equal their normal counterparts, because nothing sets them apart.
    KnobRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_NE(rig.knob, nullptr);
    SoftKnob& k = *rig.knob;
    EXPECT_EQ(k.GetViewName(), "softknob");
    EXPECT_EQ(k.GetFeatureSetName(), "");
    EXPECT_EQ(k.GetAttributeTable().GetName(), "softknob");
    EXPECT_EQ(k.GetAttributeTable().GetAttribute("type").mGetter(k).ToString(), "");
    EXPECT_NE(k.GetAttributeTable().FindAttribute("ring-gradient-direction"), nullptr);
    EXPECT_NE(k.GetAttributeTable().FindAttribute("center-extra-outline-gradient-end-color"), nullptr);
    EXPECT_FLOAT_EQ(k.mAngle, 2.670354f);
    EXPECT_FLOAT_EQ(k.mLeftAngle, 2.670354f);
    EXPECT_FLOAT_EQ(k.mRadius, 1.0f);
    EXPECT_FLOAT_EQ(k.mRingThickness, 0.4f);
    // The default centre size is what the ring leaves over: 0.94 - 0.4 = 0.54 of the radius.
    EXPECT_FLOAT_EQ(k.mCenterSize, 0.9399999976f - 0.4f);
    EXPECT_FLOAT_EQ(k.mHoverCenterSize, k.mCenterSize);
    EXPECT_FLOAT_EQ(k.mHoverRingThickness, k.mRingThickness);
    EXPECT_FLOAT_EQ(k.mHoverRadius, k.mRadius);
    EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverNone);
    EXPECT_FALSE(k.mHasCenterColour);
}

TEST(SoftKnobBuild, AttributesReadInTheirOrder)
{
    {
        // A centre size given alone does not resize the ring, which keeps its default of 0.4.
        KnobRig rig("center-size=\"0.3\"");
        EXPECT_FLOAT_EQ(rig.knob->mRingThickness, 0.4f);
        EXPECT_FLOAT_EQ(rig.knob->mCenterSize, 0.3f);
    }
    {
        // A ring thickness of 0 asks for the derived one, taken from the centre size that is read
        // with it: 0.94 - 0.3 = 0.64.
        KnobRig rig("ring-thickness=\"0\" center-size=\"0.3\"");
        EXPECT_FLOAT_EQ(rig.knob->mRingThickness, 0.9399999976f - 0.3f);
    }
    {
        // With no left-angle the travel is symmetric, so an angle of 2 gives -2 at value 0 and 2
        // at value 1.
        KnobRig rig("angle=\"2\"");
        EXPECT_FLOAT_EQ(rig.knob->ValueAngle(0.0f), -2.0f);
        EXPECT_FLOAT_EQ(rig.knob->ValueAngle(1.0f), 2.0f);
    }
    {
        // The travel now runs from -1 to 2, so its middle is -1 + 0.5 * 3 = 0.5. The hover radius
        // is written before the radius in the XML and still keeps its own 0.8, so setting the
        // radius must not overwrite an explicit hover radius.
        KnobRig rig("angle=\"2\" left-angle=\"1\" hover-radius=\"0.8\" radius=\"0.9\"");
        EXPECT_FLOAT_EQ(rig.knob->ValueAngle(0.5f), 0.5f);
        EXPECT_FLOAT_EQ(rig.knob->mHoverRadius, 0.8f);
    }
    {
        // One colour can fill several fields: the centre colour also becomes its hover colour, and
        // the value colour becomes the minimum colour. The explicit maximum colour must survive
        // the value colour, which would otherwise set both ends.
        KnobRig rig("center-color=\"FF112233\" center-value-color=\"FF00FF00\" center-value-max-color=\"FFFF0000\"");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_EQ(rig.knob->mCenterHoverColour, juce::Colour(0xFF112233u));
        EXPECT_EQ(rig.knob->mCenterValueMinColour, juce::Colour(0xFF00FF00u));
        EXPECT_EQ(rig.knob->mCenterValueMaxColour, juce::Colour(0xFFFF0000u));
        EXPECT_TRUE(rig.knob->mHasCenterColour);
    }
    {
        KnobRig rig("center-outer-outline-gradient-start-color=\"FF010203\" center-position=\"under-everything\" "
                    "ring-drop-shadow-position=\"foreground\" ring-inner-shadow=\"1\" ring-inner-shadow-radius=\"3\"");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // This gradient start colour is stored in mCenterExtraOutline, not in mCenterOuterOutline.
        // Giving a gradient colour does not switch the gradient on, so mGradient stays false here,
        // while the plain centre outline has its gradient on without being asked.
        EXPECT_EQ(rig.knob->mCenterExtraOutline.mGradientStartColour, juce::Colour(0xFF010203u));
        EXPECT_FALSE(rig.knob->mCenterExtraOutline.mGradient);
        EXPECT_TRUE(rig.knob->mCenterOutline.mGradient);
        EXPECT_EQ(rig.knob->mCenterPosition, JuceVelmoraLib::CenterUnderEverything);
        EXPECT_EQ(rig.knob->mRingDropShadowPosition, JuceVelmoraLib::RingShadowForeground);
        EXPECT_TRUE(rig.knob->mRingInnerShadow.mEnabled);
        EXPECT_TRUE(rig.knob->mRingInnerShadow.mInner);
        EXPECT_FLOAT_EQ(rig.knob->mRingInnerShadow.mRadius, 3.0f);
    }
}

TEST(SoftKnobBuild, ConfigurationErrors)
{
    // Each case must make the build fail with the given text. The text is searched for inside the
    // error, so a prefix or suffix added around it does not break the test.
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    // The span bounds are half open: a minimum of 0 is allowed but 1 is not, and a maximum of 1 is
    // allowed but 0 is not. Equal bounds such as 0.5 and 0.5 pass both range checks and are
    // refused by the third one. The position names are matched exactly, so a capital letter in
    // "Over-outlines" is enough to be unknown.
    const Case cases[] = {
        {"bipolar=\"1\" reverse-ring-drawing=\"1\"",
         "softknob: bipolar and reverse-ring-drawing can't be used at the same time."},
        {"background-value-span-min=\"1\"", "softknob: value of background-value-span-min should be in [0;1["},
        {"background-value-span-max=\"0\"", "softknob: value of background-value-span-max should be in ]0;1]"},
        {"background-value-span-min=\"0.5\" background-value-span-max=\"0.5\"",
         "softknob: value of background-value-span-min should be strictly less than value of "
         "background-value-span-max"},
        {"ring-outline-3D=\"1\" background-value-span-max=\"0.9\"",
         "softknob: ring-outline-3D needs a background value span of [0;1]"},
        {"center-position=\"Over-outlines\"", "softknob: unknown center-position : 'Over-outlines'"},
        {"center-shadow-position=\"top\"", "softknob: unknown center-shadow-position : 'top'"},
        {"ring-drop-shadow-position=\"fg\"", "softknob: unknown ring shadow position : 'fg'"},
        {"center-noise=\"1\"", "Attribute (center-noise-texture) required not defined"},
        {"ring-drop-shadow-offset=\"1,2,3\"", "[ShadowEffect] wrong offset declaration"},
    };
    for (const Case& c : cases)
    {
        KnobRig rig(c.attributes);
        EXPECT_FALSE(rig.built) << c.attributes;
        EXPECT_NE(rig.gui.Error().find(c.error), std::string::npos) << c.attributes << " -> " << rig.gui.Error();
    }
}

TEST(SoftKnobBuild, MissingFontsAreLoggedAndTheDefaultKept)
{
    testkit::LogCapture log("gui debug\n");
    KnobRig rig("center-text-font=\"NoSuchFont.ttf\"");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The fallback is recognised by its typeface name, compared with that of a default-constructed
    // juce::Font, so the test does not depend on which font the machine uses.
    EXPECT_EQ(rig.knob->mCenterTextFont.getTypefaceName(), juce::Font().getTypefaceName());
    int errors = 0;
    for (const auto& line : log.Lines())
        errors += line.category == "gui" && line.level == "error" &&
                  line.message.find("NoSuchFont.ttf") != std::string::npos;
    // At least one matching error is required and repeats are accepted, because the test does not
    // fix how often the font is looked up.
    EXPECT_GE(errors, 1);
}

TEST(SoftKnobInput, HitAreaAndHoverZones)
{
    {
        WidgetFromXml gui;
        gui.AddParameter("Cutoff", 5, 0.5f);
        ASSERT_TRUE(gui.Build("<softknob title=\"k\" param=\"Cutoff\" x=\"0\" y=\"0\" w=\"100\" h=\"60\" "
                              "hittest-radius=\"0.5\"/>"))
            << gui.Error();
        SoftKnob& k = *gui.Find<SoftKnob>("k");
        // The hit circle is measured from the smaller half side: 30 * 0.5 = 15 pixels around (50,
        // 30). So x = 65 is just inside and x = 67 is outside. Taken from the width, the circle
        // would reach 25 pixels and x = 67 would hit.
        EXPECT_TRUE(k.hitTest(50, 30));
        EXPECT_TRUE(k.hitTest(65, 30));
        EXPECT_FALSE(k.hitTest(67, 30));
        // Without a centre colour the pointer changes no zone.
        testkit::gui::MouseMove(k, {50.0f, 30.0f});
        EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverNone);
    }
    {
        // No feature retargets the pointer: the whole knob is the main parameter's, in no zone.
        KnobRig rig("center-color=\"FF202020\"");
        SoftKnob& k = *rig.knob;
        testkit::gui::MouseEnter(k, {50.0f, 50.0f});
        for (const juce::Point<float> at : {juce::Point<float>(50.0f, 50.0f), juce::Point<float>(50.0f, 5.0f)})
        {
            testkit::gui::MouseMove(k, at);
            EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverNone);
            EXPECT_TRUE(k.IsValueAreaActive());
            EXPECT_FALSE(k.IsMouseOverSlider());
            EXPECT_EQ(k.mTargetParamId, 5);
        }
    }
    // A highlighted region takes the pointer: the ring edits the region (id 6), the centre the main parameter.
    WidgetFromXml gui;
    gui.AddParameter("Cutoff", 5, 0.5f);
    // The region's two bounds travel as raw bytes in the parameter's data.
    const float region[2] = {0.2f, 0.5f};
    auto& reg = gui.AddParameter("Reg", 6, 0.0f);
    reg.dataSize = sizeof(region);
    // The length has to be passed: 0.5f contains zero bytes, and a string built from the pointer
    // alone would end at the first of them.
    reg.data = std::string(reinterpret_cast<const char*>(region), sizeof(region));
    gui.AddParameter("Edit", 7, 1.0f);
    ASSERT_TRUE(gui.Build(R"(<softknob title="k" param="Cutoff" type="highlight" x="0" y="0" w="100" h="100" )"
                          R"(center-color="FF202020"><multiple_params param="Reg" title="highlighted-region"/>)"
                          R"(<multiple_params param="Edit" title="highlight-edit"/></softknob>)"))
        << gui.Error();
    SoftKnob& k = *gui.Find<SoftKnob>("k");
    testkit::gui::MouseEnter(k, {50.0f, 50.0f});
    testkit::gui::MouseMove(k, {50.0f, 50.0f});
    EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverCenter);
    EXPECT_EQ(k.mTargetParamId, 5);
    EXPECT_FALSE(k.IsValueAreaActive());
    EXPECT_FALSE(k.IsMouseOverSlider());
    // This point lies 45 of 50 pixels above the centre, at 0.9 of the radius and so within the
    // ring band.
    testkit::gui::MouseMove(k, {50.0f, 5.0f});
    EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverRing);
    EXPECT_EQ(k.mTargetParamId, 6);
    EXPECT_TRUE(k.IsMouseOverSlider());
    EXPECT_TRUE(k.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
    // Below the knob's travel (beyond the angle) is the centre zone again.
    testkit::gui::MouseMove(k, {50.0f, 97.0f});
    // The distance alone would say ring, 47 of 50 pixels from the centre. But straight down is an
    // angle of about 3.14, past the default end of travel at 2.67, so the angle decides for the
    // centre.
    EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverCenter);
    testkit::gui::MouseExit(k, {50.0f, 120.0f});
    EXPECT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverNone);
    EXPECT_TRUE(k.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST(SoftKnobInput, DragOnTheKnobIsOneGesture)
{
    KnobRig rig("center-color=\"FF202020\"", 0.5f);
    SoftKnob& k = *rig.knob;
    testkit::gui::MouseMove(k, {50.0f, 50.0f});
    testkit::gui::Drag(k, {50.0f, 50.0f}, {50.0f, 25.0f}, 5);
    // Dragging up 25 pixels at 0.004 per pixel adds 0.1, which takes 0.5 to 0.6.
    EXPECT_NEAR(rig.gui.Parameter(5).value, 0.5f + 25.0f * 0.004f, 1e-4f);
    // The drag arrives as five moves, yet the host must see one begin and one end. A pair for each
    // move would split one user action into several automation gestures.
    int begins = 0;
    int ends = 0;
    for (const auto& entry : rig.gui.mParameters.mJournal)
    {
        begins += entry == "begin Cutoff";
        ends += entry == "end Cutoff";
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST(SoftKnobInput, ADoubleClickResetIsTheHostsOnlyGesture)
{
    // The presses of the double-click move nothing: the host hears only the reset's begin, value and end.
    KnobRig rig("center-color=\"FF202020\"", 0.8f);
    SoftKnob& k = *rig.knob;
    testkit::gui::MouseMove(k, {50.0f, 50.0f});
    // Cleared after the pointer has arrived, so the journal holds only what the double-click
    // itself causes.
    rig.gui.mParameters.mJournal.clear();
    testkit::gui::DoubleClick(k, {50.0f, 50.0f});
    EXPECT_NEAR(rig.gui.Parameter(5).value, 0.0f, 1e-4f) << "the default";
    // Only begin and end entries are compared, as an ordered list, so a second pair or an end
    // before its begin fails. Value entries are left out of the comparison.
    std::vector<std::string> gestures;
    for (const auto& entry : rig.gui.mParameters.mJournal)
        if (entry == "begin Cutoff" || entry == "end Cutoff")
            gestures.push_back(entry);
    EXPECT_EQ(gestures, (std::vector<std::string> {"begin Cutoff", "end Cutoff"}));
}

TEST(SoftKnobInput, SlotsAndTableSetters)
{
    KnobRig rig("");
    SoftKnob& k = *rig.knob;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(k.GetSlot("SetCenterValueColor", entry));
    // The callable is requested by its exact signature and comes back as a pointer, so it is
    // checked for null before it is called.
    const auto* call = entry.GetSlotCallable<void(const std::string&)>();
    ASSERT_NE(call, nullptr);
    (*call)("FF00FF00");
    // One call through the slot sets the plain, minimum and maximum colours together, so a colour
    // range set earlier is replaced.
    EXPECT_EQ(k.mCenterValueColour, juce::Colour(0xFF00FF00u));
    EXPECT_EQ(k.mCenterValueMinColour, juce::Colour(0xFF00FF00u));
    EXPECT_EQ(k.mCenterValueMaxColour, juce::Colour(0xFF00FF00u));
    ASSERT_TRUE(k.GetSlot("ShowSpanOutline", entry));
    (*entry.GetSlotCallable<void(std::int32_t)>())(3);
    EXPECT_TRUE(k.mShowSpanOutline);

    // The table's setters are used directly on a finished knob, without XML. Colours and numbers
    // are wrapped as values, while an enumerated attribute first goes through its own parser to
    // turn the text into a value.
    const auto& table = k.GetAttributeTable();
    table.GetAttribute("center-color").mSetter(k, JuceVelmoraLib::AttributeValue(juce::Colour(0xFF123456u)));
    EXPECT_TRUE(k.mHasCenterColour);
    table.GetAttribute("center-position")
        .mSetter(k, table.GetAttribute("center-position").mParser("over-outlines", "k"));
    EXPECT_EQ(k.mCenterPosition, JuceVelmoraLib::CenterOverOutlines);
    table.GetAttribute("center-outer-outline-contrast").mSetter(k, JuceVelmoraLib::AttributeValue(0.5));
    EXPECT_FLOAT_EQ(k.mCenterOuterOutline.mContrast, 0.5f);
    // The gradient is given as text, position and colour split by a comma and stops split by
    // semicolons, so this string must yield two stops.
    table.GetAttribute("ring-gradient-color").mSetter(k, JuceVelmoraLib::AttributeValue("0,FFFF0000;1,FF0000FF"));
    EXPECT_EQ(k.mRingGradient.mStops.size(), 2u);
}

TEST(SoftKnobInput, ValueTextsIgnoreADecimalComma)
{
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the new facet and deletes it. A locale built this way has no
    // name, so making it global does not reliably change the C library's locale, which is why
    // setlocale is called separately below.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // The returned name is copied into a string because a later setlocale call may overwrite the
    // buffer it points to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // If this locale is not installed the call fails and leaves the C locale as it was. The comma
    // of the C++ locale still applies then.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    {
        KnobRig rig("angle=\"2.5\" center-text-display=\"1\" center-text-display-value=\"1\" "
                    "center-text-value-display-mapping=\"0\" center-size=\"0.25\"",
                    0.25f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_FLOAT_EQ(rig.knob->mAngle, 2.5f);
        EXPECT_FLOAT_EQ(rig.knob->mCenterSize, 0.25f);
        // 0.25 and 0.75 are exact in binary, so both are true ties at one decimal. They go to the
        // even digit: 0.2 and 0.8. Rounding half up would show 0.3 for the first.
        EXPECT_EQ(rig.knob->GetCenterTextToDraw(), "0.2");
        rig.gui.Parameter(5).value = 0.75f;
        EXPECT_EQ(rig.knob->GetCenterTextToDraw(), "0.8");
    }
    // Both locales are process-wide, so they are put back for the tests that run afterwards.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
}

// The parameter is the paint scale. The probes take the same unscaled positions for each scale, so
// one body checks both sizes.
class SoftKnobPaint : public testing::TestWithParam<float>
{};

TEST_P(SoftKnobPaint, TrackValueArcAndCentre)
{
    const float scale = GetParam();
    // At value 0.5 the arc covers the first half of the travel: 0.25 must show the value colour
    // and 0.75 the track.
    KnobRig rig("bg-color=\"FF404040\" fg-color=\"FFFF0000\" center-color=\"FF0000FF\"", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = rig.Paint(scale);
    // The ring band lies between 0.6 and 1 of the radius.
    EXPECT_TRUE(Reddish(rig.At(image, 0.25f, 0.8f, scale)));
    EXPECT_TRUE(testkit::gui::NearlyEqual(rig.At(image, 0.75f, 0.8f, scale), kGrey, 8));
    EXPECT_TRUE(Bluish(PixelAt(image, 50.0f, 50.0f, scale)));
    // Below the travel nothing is drawn on the ring.
    EXPECT_EQ(PixelAt(image, 50.0f, 95.0f, scale).getAlpha(), 0);

    // Bipolar at a quarter: from a quarter to the middle.
    KnobRig bipolar("bg-color=\"FF404040\" fg-color=\"FFFF0000\" bipolar=\"1\"", 0.25f);
    const juce::Image b = bipolar.Paint(scale);
    EXPECT_TRUE(Reddish(bipolar.At(b, 0.4f, 0.8f, scale)));
    EXPECT_FALSE(Reddish(bipolar.At(b, 0.6f, 0.8f, scale)));
    EXPECT_FALSE(Reddish(bipolar.At(b, 0.15f, 0.8f, scale)));
}

TEST_P(SoftKnobPaint, DiscreteDots)
{
    const float scale = GetParam();
    {
        // A continuous parameter has no steps: no dots, and the paint ends.
        KnobRig rig("fg-color=\"FFFF0000\" ring-discrete=\"1\"", 1.0f);
        const auto start = std::chrono::steady_clock::now();
        const juce::Image image = rig.Paint(scale);
        // The time limit guards against a dot loop that advances by a step of zero and takes far
        // too long to finish.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        for (float v = 0.0f; v <= 1.0f; v += 0.05f)
            EXPECT_FALSE(Reddish(rig.At(image, v, 0.8f, scale))) << v;
        // A negative count draws none either; before the children load the zoom is 1.
        rig.knob->mRingDiscreteNbValues = -3;
        rig.knob->mReferenceHeight = 0;
        const juce::Image none = rig.Paint(scale);
        EXPECT_FALSE(Reddish(rig.At(none, 0.0f, 0.8f, scale)));
    }
    KnobRig rig("fg-color=\"FFFF0000\" ring-discrete=\"1\" ring-discrete-nb-values=\"11\" "
                "ring-discrete-values-radius=\"6\"",
                1.0f);
    // Dots sit on the outer edge of the ring.
    const juce::Image all = rig.Paint(scale);
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(Reddish(rig.At(all, static_cast<float>(i) / 10.0f, 1.0f, scale))) << i;
    // Eleven values are ten steps, so the dots sit 0.1 apart and 0.05 is midway between the first
    // two.
    EXPECT_FALSE(Reddish(rig.At(all, 0.05f, 1.0f, scale)));
    // Only dots up to the current value take the value colour: all eleven at 1, and just the first
    // one at 0.
    rig.gui.Parameter(5).value = 0.0f;
    rig.knob->repaint();
    const juce::Image one = rig.Paint(scale);
    EXPECT_TRUE(Reddish(rig.At(one, 0.0f, 1.0f, scale)));
    EXPECT_FALSE(Reddish(rig.At(one, 0.1f, 1.0f, scale)));
}

TEST_P(SoftKnobPaint, AngularRingGradientFollowsTheArc)
{
    const float scale = GetParam();
    // The plain ring colour is white, so red or blue on the arc can come only from the gradient.
    // The angle is three quarters of pi, a travel of 270 degrees.
    const std::string gradient = "fg-color=\"FFFFFFFF\" fg-gradient=\"1\" ring-gradient-type=\"angular\" "
                                 "ring-gradient-color=\"0,FFFF0000;1,FF0000FF\" angle=\"2.35619449\" ";
    {
        KnobRig rig(gradient, 1.0f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        const juce::Image image = rig.Paint(scale);
        EXPECT_TRUE(Reddish(rig.At(image, 0.01f, 0.8f, scale))) << rig.At(image, 0.01f, 0.8f, scale).toString();
        EXPECT_TRUE(Bluish(rig.At(image, 0.99f, 0.8f, scale))) << rig.At(image, 0.99f, 0.8f, scale).toString();
    }
    {
        // Drawn from the far end, the colours swap.
        KnobRig rig(gradient + "reverse-ring-drawing=\"1\"", 0.0f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        const juce::Image image = rig.Paint(scale);
        EXPECT_TRUE(Bluish(rig.At(image, 0.01f, 0.8f, scale))) << rig.At(image, 0.01f, 0.8f, scale).toString();
        EXPECT_TRUE(Reddish(rig.At(image, 0.99f, 0.8f, scale))) << rig.At(image, 0.99f, 0.8f, scale).toString();
    }
}

TEST_P(SoftKnobPaint, ThreeDimensionalOutline)
{
    const float scale = GetParam();
    // With a ring of 0.4 and an outline of 0.1, the middle of the inner outline lies at 1 - 0.4 -
    // 0.05 = 0.55. The track is transparent, so the alpha measured there belongs to the outline.
    // Its strength varies along the arc: strong near the start and the middle, faint at a quarter.
    KnobRig rig("ring-outline-thickness=\"0.1\" ring-outline-3D=\"1\" ring-outline-color=\"FFFFFFFF\" "
                "bg-color=\"00000000\"",
                0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = rig.Paint(scale);
    // The band inside the track: 1 - t - o/2 of the radius.
    EXPECT_GT(rig.At(image, 0.03f, 0.55f, scale).getAlpha(), 200);
    EXPECT_LT(rig.At(image, 0.25f, 0.55f, scale).getAlpha(), 40);
    EXPECT_GT(rig.At(image, 0.5f, 0.55f, scale).getAlpha(), 200);
}

TEST_P(SoftKnobPaint, RingShadows)
{
    const float scale = GetParam();
    // The radius of 0.7 leaves room between the ring and the component's edge, where a drop shadow
    // can show. The transparent track makes any alpha outside the ring the shadow's own.
    const std::string base = "bg-color=\"00000000\" fg-color=\"FFFFFFFF\" ring-thickness=\"0.3\" radius=\"0.7\" ";
    KnobRig plain(base, 1.0f);
    KnobRig drop(base + "ring-drop-shadow=\"1\" ring-drop-shadow-color=\"FF000000\" ring-drop-shadow-radius=\"4\"",
                 1.0f);
    // The zero offset spreads the inner shadow evenly, so the probe at the top of the ring stands
    // for the whole edge.
    KnobRig inner(base + "ring-inner-shadow=\"1\" ring-inner-shadow-color=\"FF000000\" "
                         "ring-inner-shadow-radius=\"4\" ring-inner-shadow-offset=\"0,0\"",
                  1.0f);
    ASSERT_TRUE(drop.built) << drop.gui.Error();
    ASSERT_TRUE(inner.built) << inner.gui.Error();
    const juce::Image p = plain.Paint(scale);
    const juce::Image d = drop.Paint(scale);
    const juce::Image i = inner.Paint(scale);
    // Just outside the ring: only the drop shadow darkens it; the ring keeps its colour.
    EXPECT_EQ(plain.At(p, 0.5f, 1.04f, scale).getAlpha(), 0);
    EXPECT_GT(drop.At(d, 0.5f, 1.04f, scale).getAlpha(), 10);
    EXPECT_TRUE(testkit::gui::NearlyEqual(drop.At(d, 0.5f, 0.85f, scale), juce::Colours::white, 4));
    // Just inside its outer edge: only the inner shadow darkens it, and nothing falls outside.
    EXPECT_GT(plain.At(p, 0.5f, 0.97f, scale).getBrightness(), 0.95f);
    // The same point is above 0.95 brightness on the plain knob, so the drop below 0.9 must come
    // from the shadow and not from a smoothed edge.
    EXPECT_LT(inner.At(i, 0.5f, 0.97f, scale).getBrightness(), 0.9f);
    EXPECT_EQ(inner.At(i, 0.5f, 1.06f, scale).getAlpha(), 0);
}

TEST_P(SoftKnobPaint, PointerTextAndOverlays)
{
    const float scale = GetParam();
    KnobRig rig("bg-color=\"FF404040\" fg-color=\"FFFF0000\" center-color=\"FF000000\" "
                "center-value-color=\"FF00FF00\" center-value-thickness=\"0.2\" center-value-width=\"0.6\" "
                "center-text-display=\"1\" center-text=\"A\"",
                1.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = rig.Paint(scale);
    // The pointer runs along the value's angle inside the centre disc.
    const juce::Colour pointer = rig.At(image, 1.0f, 0.4f, scale);
    EXPECT_GT(pointer.getGreen(), 200) << pointer.toString();
    EXPECT_LT(pointer.getRed(), 60);
    // At value 1 the pointer is at the far end, so the same distance at the angle of value 0 shows
    // the bare disc. The distance of 0.4 lies inside the default centre size of 0.54.
    EXPECT_TRUE(testkit::gui::NearlyEqual(rig.At(image, 0.0f, 0.4f, scale), juce::Colours::black, 8));

    // In MIDI learn the ring is covered by the learn colour: blue-violet unassigned, red once assigned.
    JuceVelmoraLib::MidiAssignable& learn = rig.knob->GetMidiAssignable(5);
    learn.mIsMidiAssignable = true;
    learn.mLearnModeOn = true;
    EXPECT_EQ(learn.GetMidiLearnColour(), juce::Colour(0x808A2BE2u));
    // The ring is red here because the value is 1, and the learn colour is half transparent. The
    // expected pixel is therefore a blend of the two, not the learn colour itself.
    const juce::Colour covered = rig.At(rig.Paint(scale), 0.5f, 0.8f, scale);
    EXPECT_TRUE(
        testkit::gui::NearlyEqual(covered, juce::Colour(0xFFFF0000u).overlaidWith(juce::Colour(0x808A2BE2u)), 6))
        << covered.toString();
    learn.mCC = 7;
    EXPECT_EQ(learn.GetMidiLearnColour(), juce::Colour(0x80FF0000u));
    learn.mLearnModeOn = false;
    EXPECT_EQ(learn.GetMidiLearnColour(), juce::Colour(0x00FFFFFFu));

    // Disabled: the disable colour covers the ring.
    rig.knob->setEnabled(false);
    const juce::Image disabled = rig.Paint(scale);
    EXPECT_FALSE(Reddish(rig.At(disabled, 0.5f, 0.8f, scale)));
}

// The noise texture is laid from the centre disc's box rounded to whole pixels: for a box from x 35.9375 its
// first column lands on pixel 36.
TEST(SoftKnobPaintNoise, TheTextureStartsAtTheDiscsBoxRoundedToWholePixels)
{
    // Red on even columns, blue on odd ones.
    juce::Image stripes(juce::Image::ARGB, 100, 100, true);
    for (int x = 0; x < 100; ++x)
        stripes.clear({x, 0, 1, 100}, x % 2 == 0 ? kRed : kBlue);
    testkit::gui::ImageFixtures images;
    images.WritePng("stripes.png", stripes);
    // The centre size gives a disc radius of 50 * 0.28125 = 14.0625 pixels, so its box starts at
    // 50 - 14.0625 = 35.9375. The texture is written before this build because the description
    // names its file.
    KnobRig rig("center-color=\"FF000000\" center-size=\"0.28125\" center-noise=\"1\" "
                "center-noise-texture=\"stripes.png\"");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = rig.Paint(1.0f);
    // Pixel 50 shows the texture's column 14, red; the box rounded outwards would show column 15.
    EXPECT_EQ(PixelAt(image, 50.0f, 50.0f, 1.0f), kRed) << PixelAt(image, 50.0f, 50.0f, 1.0f).toString();
    EXPECT_EQ(PixelAt(image, 51.0f, 50.0f, 1.0f), kBlue) << PixelAt(image, 51.0f, 50.0f, 1.0f).toString();
}

// GoogleTest expands the parameters when it is initialised, so the paint test defined further down
// runs at both scales too.
INSTANTIATE_TEST_SUITE_P(Scales, SoftKnobPaint, testing::Values(1.0f, 2.0f));

TEST(SoftKnobInput, ResetWheelAndAFailingController)
{
    KnobRig rig("use-wheel=\"1\"", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SoftKnob& k = *rig.knob;
    // Set after the build, so the reset has to read the default at the time of the click.
    rig.gui.Parameter(5).defaultValue = 0.2f;
    testkit::gui::DoubleClick(k, {50.0f, 50.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.2f);
    // The first wheel event only sets the reference position and the second one moves the value,
    // so a single event would not be enough for the check below.
    testkit::gui::Wheel(k, {50.0f, 50.0f}, 1.0f); // anchors
    testkit::gui::Wheel(k, {50.0f, 50.0f}, 1.0f);
    EXPECT_GT(rig.gui.Parameter(5).value, 0.2f);

    // A controller that throws mid-drag: nothing leaves the handlers, and painting goes on.
    rig.gui.Parameter(5).throwOnSet = true;
    EXPECT_NO_THROW(testkit::gui::Drag(k, {50.0f, 50.0f}, {50.0f, 20.0f}, 3));
    EXPECT_NO_THROW(PaintComponent(k, 2.0f));
}

TEST_P(SoftKnobPaint, DrawingOfferedToTheFeatures)
{
    const float scale = GetParam();
    KnobRig rig("value-wrap=\"1\" angle=\"2.35619449\"", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SoftKnob& k = *rig.knob;
    // Draws into an empty 100 x 100 picture instead of painting the knob, so each check sees the
    // output of one drawing call alone. The size matches the knob's, which lets the rig's probes
    // be used unchanged.
    const auto paint = [&](const std::function<void(juce::Graphics&)>& draw) {
        return testkit::gui::PaintPicture(100, 100, scale, draw);
    };
    const juce::Colour none(0x00FFFFFFu);
    {
        // A band past the end comes round again from the start.
        const juce::Image image = paint([&](juce::Graphics& g) { k.DrawFill(g, 0.9f, 0.3f, kRed, none, false); });
        EXPECT_TRUE(Reddish(rig.At(image, 0.95f, 0.8f, scale)));
        EXPECT_TRUE(Reddish(rig.At(image, 0.1f, 0.8f, scale)));
        EXPECT_FALSE(Reddish(rig.At(image, 0.3f, 0.8f, scale)));
        EXPECT_FALSE(Reddish(rig.At(image, 0.5f, 0.8f, scale)));
        // The band is thinner than the ring, centred in it.
        EXPECT_FALSE(Reddish(rig.At(image, 0.95f, 0.65f, scale)));
    }
    {
        // With the last argument true the band extends to both sides of 0.5 and leaves the start
        // itself unpainted.
        const juce::Image image = paint([&](juce::Graphics& g) { k.DrawFill(g, 0.5f, 0.2f, kRed, none, true); });
        EXPECT_TRUE(Reddish(rig.At(image, 0.6f, 0.8f, scale)));
        EXPECT_TRUE(Reddish(rig.At(image, 0.4f, 0.8f, scale)));
        EXPECT_FALSE(Reddish(rig.At(image, 0.5f, 0.8f, scale))) << "a gap at the start";
    }
    {
        // A range whose start lies after its end paints nothing, not even a swapped range. The
        // loops sweep the travel and the radius to make sure.
        const juce::Image empty = paint([&](juce::Graphics& g) { k.DrawRange(g, 0.6f, 0.4f, kRed, none, 3); });
        for (float v = 0.0f; v <= 1.0f; v += 0.1f)
            for (float d = 0.1f; d <= 1.0f; d += 0.1f)
                EXPECT_EQ(rig.At(empty, v, d, scale).getAlpha(), 0);
        // The range is drawn inside the ring, near 0.48 of the radius, so the ring's middle at 0.8
        // stays free.
        const juce::Image range = paint([&](juce::Graphics& g) { k.DrawRange(g, 0.4f, 0.6f, kRed, none, 1); });
        EXPECT_TRUE(Reddish(rig.At(range, 0.5f, 0.48f, scale)));
        EXPECT_FALSE(Reddish(rig.At(range, 0.5f, 0.8f, scale)));
        EXPECT_FALSE(Reddish(rig.At(range, 0.3f, 0.48f, scale)));
    }
    {
        const juce::Image marker = paint([&](juce::Graphics& g) { k.DrawMarker(g, 0.5f, kBlue, none, 5); });
        EXPECT_TRUE(Bluish(rig.At(marker, 0.5f, 0.8f, scale)));
        EXPECT_FALSE(Bluish(rig.At(marker, 0.6f, 0.8f, scale)));
    }
    {
        // The segment fades in from its start to the marker.
        JuceVelmoraLib::SliderSegment segment {0.2f, 0.8f, 0.7f, 0.0f, 1.0f};
        const juce::Image image = paint([&](juce::Graphics& g) { k.DrawSegment(g, segment, kBlue, none, 5); });
        EXPECT_LT(rig.At(image, 0.25f, 0.8f, scale).getAlpha(), rig.At(image, 0.6f, 0.8f, scale).getAlpha());
        EXPECT_TRUE(Bluish(rig.At(image, 0.7f, 0.8f, scale)));
        EXPECT_EQ(rig.At(image, 0.1f, 0.8f, scale).getAlpha(), 0);
    }
}
