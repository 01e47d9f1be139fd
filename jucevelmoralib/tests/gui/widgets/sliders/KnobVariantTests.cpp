// The image knob and the sliding knob built from descriptions: their images, rectangles, errors, hover
// images and thumbs, painted at scale 1 and 2.
#include "jucevelmoralib/src/widgets/sliders/views/SlidingKnob.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftImageKnob.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::SlidingKnob;
using JuceVelmoraLib::SoftImageKnob;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// Builds image knobs and sliding knobs from XML, paints them into images and samples single pixels
// to see what was drawn where. A rig writes its solid-colour PNG files, registers the parameters
// and builds one knob, in that order, since the build looks up both. Colours are compared with a
// small tolerance, and sampling positions stay in design pixels, with the paint scale passed
// alongside. Painting at scales 1 and 2 shows that geometry does not depend on the pixel density.
// Tests of refused descriptions read the error and leave the component pointer alone.
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kGreen(0xFF00FF00u);

// The tolerance of 8 lets a pixel pass when scaling or blending has shifted it slightly, while
// red, green and the dark grey used here stay far apart.
bool Near(juce::Colour a, juce::Colour b)
{
    return testkit::gui::NearlyEqual(a, b, 8);
}

// A knob "k" of the tag bound to "Cutoff" (id 5), with PNG images of one colour in a fresh resources folder.
const std::string kRegionChildren = R"(<multiple_params param="Reg" title="highlighted-region"/>)"
                                    R"(<multiple_params param="Edit" title="highlight-edit"/>)";

struct ImageKnobRig
{
    // The constructor never asserts. It records the outcome in built, so a test can expect either
    // success or failure. After a refused build, component must not be used.
    ImageKnobRig(const std::string& tag, const std::string& attributes, float value = 0.5f, int w = 100, int h = 100,
                 std::vector<std::tuple<std::string, int, int, juce::Colour>> images = {},
                 const std::string& children = "")
    {
        // The files have to be on disk before Build below, because a missing image makes the build
        // fail.
        for (const auto& [name, iw, ih, colour] : images)
            files.WritePng(name, testkit::gui::ImageFixtures::Solid(colour, iw, ih));
        gui.AddParameter("Cutoff", 5, value);
        if (!children.empty())
        {
            // The region 0.2..0.5 (id 6), editable (id 7), for the children of kRegionChildren.
            const float region[2] = {0.2f, 0.5f};
            // A region is two values and does not fit the single float of a fake parameter, so it
            // is stored as the raw bytes of both floats: lower bound first, 8 bytes in all.
            auto& reg = gui.AddParameter("Reg", 6, 0.0f);
            reg.dataSize = sizeof(region);
            reg.data = std::string(reinterpret_cast<const char*>(region), sizeof(region));
            gui.AddParameter("Edit", 7, 1.0f);
        }
        // Without children the element closes itself. With them it gets an explicit end tag of the
        // same name, so the children end up inside the knob.
        built = gui.Build("<" + tag + " title=\"k\" param=\"Cutoff\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) +
                          "\" h=\"" + std::to_string(h) + "\" " + attributes +
                          (children.empty() ? "/>" : ">" + children + "</" + tag + ">"));
        // Looked up as the common base of both knob kinds. Tests that need members of one kind
        // cast it down.
        component = gui.Find<JuceVelmoraLib::SoftKnob>("k");
    }
    // Samples the painted image where a value sits on the ring. The value becomes an angle, and
    // distance is a fraction of the knob's radius, so 0.8 means 80 % of the way out from the
    // centre. The point is in design pixels and PixelAt applies the scale.
    juce::Colour At(const juce::Image& image, float value, float distance, float scale)
    {
        const juce::Point<float> p = component->PointAt(component->ValueAngle(value),
                                                        distance * component->GetKnobRadius());
        return PixelAt(image, p.x, p.y, scale);
    }

    // Declared before gui, so it is destroyed after it and the image fixture outlives the widgets
    // built from its files.
    testkit::gui::ImageFixtures files;
    WidgetFromXml gui;
    bool built = false;
    // Points into the widget tree held by gui and is valid only as long as the rig.
    JuceVelmoraLib::SoftKnob* component = nullptr;
};

// Gives each image a file name not used before in this process, so one rig's picture cannot stand
// in for another's. The counter is shared by the stems: in a fresh process "centre" and then
// "span" give centre1.png and span2.png.
std::string Unique(const std::string& stem)
{
    static int counter = 0;
    return stem + std::to_string(++counter) + ".png";
}
} // namespace

TEST(SoftImageKnobBuild, ImagesAndTheirErrors)
{
    {
        ImageKnobRig rig("softimageknob", "");
        EXPECT_FALSE(rig.built);
        // With no centre image given, the hover image is the one reported. The two spaces in the
        // text surround the empty file name and are part of the match.
        EXPECT_NE(rig.gui.Error().find("Can't find center-hover-image  for component k"), std::string::npos)
            << rig.gui.Error();
    }
    for (const char* attribute : {"center-image", "center-hover-image", "span-hover-image"})
    {
        const std::string centre = Unique("centre");
        // When center-image is itself the attribute under test, it must not be written a second
        // time: an XML element cannot carry the same attribute twice.
        const std::string given = std::string(attribute) == "center-image" ? "" : "center-image=\"" + centre + "\" ";
        ImageKnobRig rig("softimageknob", given + attribute + "=\"missing.png\"", 0.5f, 100, 100,
                         {{centre, 4, 4, kRed}});
        EXPECT_FALSE(rig.built) << attribute;
        EXPECT_NE(rig.gui.Error().find(std::string("Can't find ") + attribute + " missing.png for component k"),
                  std::string::npos)
            << rig.gui.Error();
    }
    const std::string centre = Unique("centre");
    ImageKnobRig rig("softimageknob", "center-image=\"" + centre + "\"", 0.5f, 100, 100, {{centre, 20, 10, kRed}});
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Casting to a reference throws if the factory made another kind of knob, so the test fails
    // here rather than on a null pointer.
    auto& k = dynamic_cast<SoftImageKnob&>(*rig.component);
    EXPECT_EQ(k.GetViewName(), "softimageknob");
    EXPECT_EQ(k.GetAttributeTable().GetName(), "softimageknob");
    // A knob that names just a centre image uses the same file for hovering.
    EXPECT_EQ(k.GetImagePath("center-hover-image"), k.GetImagePath("center-image"));
    // Without a size the image keeps its own, in design pixels.
    EXPECT_EQ(k.GetCenterImageTarget(), juce::Rectangle<float>(0.0f, 0.0f, 20.0f, 10.0f));
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(k, scale);
        EXPECT_TRUE(Near(PixelAt(image, 5.0f, 5.0f, scale), kRed)) << scale;
        // x = 25 is 5 design pixels past the right edge of the 20 wide image, so the picture must
        // not have been stretched over the knob.
        EXPECT_FALSE(Near(PixelAt(image, 25.0f, 5.0f, scale), kRed)) << scale;
    }
    // Twice the height: the rectangle scales with the zoom.
    k.setSize(200, 200);
    // The knob was built at 100 x 100, so 200 x 200 is a zoom of 2 and the 20 x 10 image covers 40
    // x 20.
    EXPECT_EQ(k.GetCenterImageTarget(), juce::Rectangle<float>(0.0f, 0.0f, 40.0f, 20.0f));

    // Run-time names stay inside the resource folders.
    testkit::LogCapture log("gui debug\n");
    const std::string before = k.GetImagePath("center-image");
    // An absolute path, a direct climb out of the folder, and a climb hidden behind a subfolder:
    // "a/../../b.png" resolves to "../b.png".
    for (const char* name : {"/etc/passwd", "../../x.png", "a/../../b.png"})
    {
        // The setter is called through the attribute table, the way a run-time change arrives. A
        // refused name leaves the previous path in place and does not throw.
        k.GetAttributeTable().GetAttribute("center-image").mSetter(k, JuceVelmoraLib::AttributeValue(name));
        EXPECT_EQ(k.GetImagePath("center-image"), before) << name;
    }
    // One log line is expected for each refused name. The capture has to exist before the setters
    // run in order to see them.
    EXPECT_GE(log.Starting("(k) image name refused").size(), 3u);
}

TEST(SoftImageKnobBuild, RelativeRectangle)
{
    const std::string centre = Unique("centre");
    ImageKnobRig rig("softimageknob",
                     "center-image=\"" + centre + "\" center-image-relative-w=\"0.5\" center-image-x=\"30\"", 0.5f, 100,
                     80, {{centre, 8, 8, kRed}});
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& k = dynamic_cast<SoftImageKnob&>(*rig.component);
    EXPECT_TRUE(k.mCenterImageRelative);
    // The width is 0.5 x 100 = 50. No relative height is given, so the full 80 is used, and the
    // rectangle starts at 0 although the description sets center-image-x to 30.
    EXPECT_EQ(k.GetCenterImageTarget(), juce::Rectangle<float>(0.0f, 0.0f, 50.0f, 80.0f));
}

TEST(SoftImageKnobPaint, AHoverPictureAloneShowsOnlyWhileHoveredInItsOwnRectangle)
{
    const std::string hover = Unique("hover");
    ImageKnobRig rig("softimageknob",
                     "center-hover-image=\"" + hover + "\" center-image-x=\"10\" center-image-y=\"20\"", 0.5f, 100, 100,
                     {{hover, 30, 16, kRed}});
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& k = dynamic_cast<SoftImageKnob&>(*rig.component);
    // The image's own 30 x 16 size is kept and moved to (10, 20), so it covers x 10 to 40 and y 20
    // to 36.
    EXPECT_EQ(k.GetCenterImageTarget(), juce::Rectangle<float>(10.0f, 20.0f, 30.0f, 16.0f));
    for (const float scale : {1.0f, 2.0f})
    {
        // The second pass starts with the hover left over from the first, so both the forced hover
        // and the pointer state are cleared before the plain paint.
        k.SetForcedHover(false);
        testkit::gui::MouseExit(k, {50.0f, 50.0f});
        EXPECT_FALSE(Near(PixelAt(testkit::gui::PaintComponent(k, scale), 25.0f, 28.0f, scale), kRed)) << scale;
        k.SetForcedHover(true);
        // The pointer at (50, 50) lies outside the picture's rectangle: hovering the knob is what
        // shows the picture, not hovering the picture itself.
        testkit::gui::MouseEnter(k, {50.0f, 50.0f});
        testkit::gui::MouseMove(k, {50.0f, 50.0f});
        const juce::Image hovered = testkit::gui::PaintComponent(k, scale);
        EXPECT_TRUE(Near(PixelAt(hovered, 25.0f, 28.0f, scale), kRed)) << scale;
        // x = 45 is 5 pixels right of the picture's edge at 40, so a picture stretched over the
        // whole knob would be caught.
        EXPECT_FALSE(Near(PixelAt(hovered, 45.0f, 28.0f, scale), kRed)) << scale;
    }
}

TEST(SoftImageKnobPaint, SpanHoverImageOverTheRingOnly)
{
    struct Case
    {
        std::string colour;
        bool shows;
    };
    // The tint's alpha does not decide visibility: a fully transparent white still shows the
    // image, as does leaving the colour out, while a fully transparent black hides it.
    const Case cases[] = {
        {"", true}, {"span-hover-image-color=\"00FFFFFF\"", true}, {"span-hover-image-color=\"00000000\"", false}};
    for (const Case& c : cases)
        for (const float scale : {1.0f, 2.0f})
        {
            const std::string centre = Unique("centre");
            const std::string span = Unique("span");
            // The ring is a zone of its own where a highlighted region takes the pointer.
            ImageKnobRig rig("softimageknob",
                             "type=\"highlight\" center-image=\"" + centre + "\" span-hover-image=\"" + span +
                                 "\" center-color=\"FF000000\" " + c.colour,
                             0.5f, 100, 100, {{centre, 4, 4, kRed}, {span, 10, 10, kGreen}}, kRegionChildren);
            ASSERT_TRUE(rig.built) << rig.gui.Error();
            auto& k = *rig.component;
            testkit::gui::MouseEnter(k, {50.0f, 50.0f});
            testkit::gui::MouseMove(k, {50.0f, 50.0f});
            // The sample at (5, 95) is about 64 pixels from the centre of a 100 x 100 knob. That
            // is outside any ring that fits, so green there can only come from the span image.
            EXPECT_FALSE(Near(PixelAt(testkit::gui::PaintComponent(k, scale), 5.0f, 95.0f, scale), kGreen));
            testkit::gui::MouseMove(k, {50.0f, 4.0f});
            // (50, 4) is 46 pixels above the centre, on the ring. The zone is asserted first
            // because in the case that expects no image, the pixel check would also pass if the
            // ring were never hovered.
            ASSERT_EQ(k.mHoverZone, JuceVelmoraLib::KnobHoverRing);
            EXPECT_EQ(Near(PixelAt(testkit::gui::PaintComponent(k, scale), 5.0f, 95.0f, scale), kGreen), c.shows)
                << c.colour << " at " << scale;
        }
}

TEST(SlidingKnobBuild, ThumbAttributesAndErrors)
{
    {
        ImageKnobRig rig("slidingknob", "bipolar=\"1\"");
        EXPECT_FALSE(rig.built);
        EXPECT_NE(rig.gui.Error().find("k: SlidingKnob can't be bipolar."), std::string::npos) << rig.gui.Error();
    }
    {
        // Position names are matched with their case: the lower-case "centered" is accepted in the
        // paint test below.
        ImageKnobRig rig("slidingknob", "thumb-position=\"Centered\"");
        EXPECT_FALSE(rig.built);
        EXPECT_NE(rig.gui.Error().find("k: thumb-position unknown: 'Centered'."), std::string::npos) << rig.gui.Error();
    }
    ImageKnobRig rig("slidingknob", "reverse-ring-drawing=\"1\"");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& k = dynamic_cast<SlidingKnob&>(*rig.component);
    EXPECT_EQ(k.GetViewName(), "slidingknob");
    EXPECT_EQ(k.GetAttributeTable().GetName(), "slidingknob");
    EXPECT_NE(k.GetAttributeTable().FindAttribute("center-size"), nullptr);
    // The thumb's length is measured in the value's 0..1 units, not in radians. Here it is about
    // 0.0294.
    const float e = k.GetThumbLength();
    EXPECT_NEAR(e, 0.15707964f / 5.340708f, 1e-6f);
    EXPECT_FLOAT_EQ(k.GetThumbStart(0.0f), 0.0f);
    // By default the thumb slides so that it stays inside the track: its start is value x (1 - e).
    // That gives 0 at value 0, about 0.485 at 0.5 and 1 - e at 1, where its end meets the end of
    // the track.
    EXPECT_FLOAT_EQ(k.GetThumbStart(0.5f), 0.5f - e * 0.5f);
    EXPECT_FLOAT_EQ(k.GetThumbStart(1.0f) + e, 1.0f);
    const auto& table = k.GetAttributeTable();
    // Runs the text through the attribute's own parser and then its setter, the two steps that
    // turn a description's text into a field.
    table.GetAttribute("thumb-position").mSetter(k, table.GetAttribute("thumb-position").mParser("left", "k"));
    EXPECT_EQ(k.mThumbPosition, JuceVelmoraLib::ThumbLeft);
    // With "left" the thumb ends at the value instead of sliding around it, so it starts a whole
    // length earlier, at about 0.471.
    EXPECT_FLOAT_EQ(k.GetThumbStart(0.5f), 0.5f - e);
}

TEST(SlidingKnobPaint, ThumbOnTheTrack)
{
    const std::string colours = "bg-color=\"FF404040\" fg-color=\"FFFF0000\" center-color=\"FF0000FF\" ";
    for (const float scale : {1.0f, 2.0f})
    {
        {
            ImageKnobRig rig("slidingknob", colours + "thumb-angle=\"0.5\"", 0.5f);
            ASSERT_TRUE(rig.built) << rig.gui.Error();
            const juce::Image image = testkit::gui::PaintComponent(*rig.component, scale);
            // A wider thumb of 0.5 covers about 0.094 of the travel, so at value 0.5 it spans
            // roughly 0.453 to 0.547. The first sample falls inside it and the next one, at 0.25,
            // on the bare track.
            EXPECT_TRUE(Near(rig.At(image, 0.5f, 0.8f, scale), kRed));
            EXPECT_TRUE(Near(rig.At(image, 0.25f, 0.8f, scale), juce::Colour(0xFF404040u)));
            // No centre is drawn here.
            EXPECT_EQ(PixelAt(image, 50.0f, 50.0f, scale).getAlpha(), 0);
        }
        {
            // Wholly beyond the end: both angles clamp to it and no thumb shows.
            ImageKnobRig rig("slidingknob", colours + "thumb-angle=\"0.5\" thumb-position=\"right\"", 1.0f);
            const juce::Image image = testkit::gui::PaintComponent(*rig.component, scale);
            // At value 1 a thumb placed to the right would begin where the track ends. 0.99 is
            // sampled because a thumb pushed back inside the track would cover it.
            EXPECT_FALSE(Near(rig.At(image, 0.99f, 0.8f, scale), kRed));
        }
        {
            // Centred at 0 with wrap: the other half is drawn at the end of the travel.
            ImageKnobRig rig("slidingknob",
                             colours + "thumb-angle=\"0.5\" thumb-position=\"centered\" value-wrap=\"1\"", 0.0f);
            const juce::Image image = testkit::gui::PaintComponent(*rig.component, scale);
            // Centred on 0, the thumb reaches about 0.047 to either side. With wrapping that is 0
            // to 0.047 plus 0.953 to 1, so 0.02 and 0.98 are red while 0.9 is not.
            EXPECT_TRUE(Near(rig.At(image, 0.02f, 0.8f, scale), kRed));
            EXPECT_TRUE(Near(rig.At(image, 0.98f, 0.8f, scale), kRed));
            EXPECT_FALSE(Near(rig.At(image, 0.9f, 0.8f, scale), kRed));
        }
    }
}
