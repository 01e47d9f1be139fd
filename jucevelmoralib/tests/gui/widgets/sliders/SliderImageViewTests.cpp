// The image-strip and image-text slider views built from descriptions over strips written for the test: frame
// choice with and without a mapping table, hover and marker strips, the alpha hit test, the description errors,
// and the glyph rows and their layout at scale 1 and 2.
#include "jucevelmoralib/src/widgets/sliders/views/ImageTextSlider.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::ImageSlider;
using JuceVelmoraLib::ImageTextSlider;
using testkit::gui::ImageFixtures;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// Frame k of every strip here is a solid colour of its own.
juce::Colour FrameColour(int k)
{
    // Red grows by 12 per frame, so frame 1 has 52 and frame 13 has 196. The sum must fit a byte:
    // k may go up to 17 (244), while 18 gives 256 and wraps to 0.
    return juce::Colour(static_cast<juce::uint8>(40 + 12 * k), 0, 200);
}

// Colours start at 1 rather than 0, so the k-th picture of a strip carries FrameColour(k) and a
// painted pixel can be compared directly with the 1-based frame numbers the views use.
std::vector<juce::Image> Frames(int count, int width, int height)
{
    std::vector<juce::Image> frames;
    for (int k = 1; k <= count; ++k)
        frames.push_back(ImageFixtures::Solid(FrameColour(k), width, height));
    return frames;
}

bool IsFrame(juce::Colour pixel, int k)
{
    // The tolerance of 3 must stay below half the step of 12 between neighbouring frames. Frame 3
    // has red 76 and frame 4 has 88, so a pixel slightly off through scaling still matches one
    // frame only.
    return testkit::gui::NearlyEqual(pixel, FrameColour(k), 3);
}

// Builds one slider titled "s" on parameter 5 from a description. A failed build does not throw
// here: tests check built first, and read view only when it is true.
template <class View>
struct ImageRig
{
    // The attributes are pasted into the tag as they are, so they must be well-formed XML and must
    // not repeat title, param, x, y, w or h. The parameter gets its value before the build, so the
    // first frame already follows it.
    ImageRig(const std::string& tag, const std::string& attributes, float value, int w = 40, int h = 40)
    {
        gui.AddParameter("Level", 5, value);
        gui.AddParameter("Other", 6, 0.5f);
        built = gui.Build("<" + tag + " title=\"s\" param=\"Level\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) +
                          "\" h=\"" + std::to_string(h) + "\" " + attributes + "/>");
        view = gui.Find<View>("s");
    }
    void Set(float value)
    {
        // Only the id goes to the view, so the new value has to be in the parameter before the
        // update call.
        gui.Parameter(5).value = value;
        view->UpdateViewFromModel(5);
    }

    WidgetFromXml gui;
    bool built = false;
    View* view = nullptr;
};
} // namespace

TEST(ImageSliderView, FrameFollowsTheValue)
{
    ImageFixtures images;
    images.WriteStrip("cutoff_4.astr", Frames(4, 8, 8));
    struct Case
    {
        std::string attributes;
        float value;
        int frame;
    };
    // Without a table the expected frames fit floor(value x count) + 1, capped at the count. With
    // 4 frames 0.24 gives 0.96 and frame 1, 0.25 gives frame 2, and 1.0 would give 5 but stays at
    // 4. Reversed, 0 counts as 1 and lands on frame 4.
    const Case cases[] = {
        {"", 0.0f, 1},
        {"", 0.24f, 1},
        {"", 0.25f, 2},
        {"", 0.5f, 3},
        {"", 0.999f, 4},
        {"", 1.0f, 4},
        {R"(reverse="1")", 0.0f, 4},
        // Table 0, 0.5, 1 over 10 frames: y = x.
        {R"(image="cutoff_4.astr" image-nb="10" image-mapping-table="0,0.5,1")", 0.25f, 3},
        {R"(image="cutoff_4.astr" image-nb="10" image-mapping-table="0,0.5,1")", 0.75f, 8},
        // One entry: every value shows the same frame.
        {R"(image="cutoff_4.astr" image-mapping-table="0.6")", 0.1f, 3},
        {R"(image="cutoff_4.astr" image-mapping-table="0.6")", 0.9f, 3},
    };
    for (const Case& c : cases)
    {
        // Rows that name their own strip are used unchanged, because adding the default would give
        // the tag two image attributes. "image-nb=" does not contain "image=", so it would not
        // count as naming one.
        const std::string attributes = c.attributes.find("image=") == std::string::npos
                                           ? "image=\"cutoff_4.astr\" " + c.attributes
                                           : c.attributes;
        ImageRig<ImageSlider> rig("imageslider", attributes, c.value);
        ASSERT_TRUE(rig.built) << attributes << ": " << rig.gui.Error();
        // Only the chosen index is checked in this loop. The table rows with image-nb 10 can
        // therefore use a strip of 4 pictures: 0.25 x 10 gives 2.5 and frame 3, 0.75 x 10 gives
        // 7.5 and frame 8.
        EXPECT_EQ(rig.view->mCurrentImage, c.frame) << attributes << " at " << c.value;
    }

    ImageRig<ImageSlider> rig("imageslider", R"(image="cutoff_4.astr")", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.view->GetViewName(), "imageslider");
    EXPECT_EQ(rig.view->mImageNb, 4) << "the count after the last underscore";
    for (const float scale : {1.0f, 2.0f})
    {
        // The rig was built at 0 and shows frame 1; 0.6 x 4 = 2.4 moves it to frame 3, so the
        // pixels below also show that an update reaches the painting.
        rig.Set(0.6f);
        const juce::Image image = testkit::gui::PaintComponent(*rig.view, scale);
        EXPECT_TRUE(IsFrame(PixelAt(image, 20.0f, 20.0f, scale), 3)) << scale;
        // A point near the bottom left corner. The 8 x 8 frame has to fill the 40 x 40 slider for
        // it to be coloured.
        EXPECT_TRUE(IsFrame(PixelAt(image, 1.0f, 39.0f, scale), 3)) << "stretched over the slider";
    }
    // "image-nb" 0: nothing drawn, the first update still sets frame 1.
    ImageRig<ImageSlider> none("imageslider", R"(image="cutoff_4.astr" image-nb="0")", 0.7f);
    ASSERT_TRUE(none.built) << none.gui.Error();
    // The attribute wins over the 4 in the file name: with a count of 4, 0.7 would have chosen
    // frame 3.
    EXPECT_EQ(none.view->mCurrentImage, 1);
    EXPECT_EQ(PixelAt(testkit::gui::PaintComponent(*none.view), 20.0f, 20.0f).getAlpha(), 0);
}

TEST(ImageSliderView, HoverStripMarkerStripAndHitTest)
{
    ImageFixtures images;
    images.WriteStrip("main_2.astr", Frames(2, 8, 8));
    // The hover strip shows frames 9 and 10 of the colour list.
    images.WriteStrip("hover_2.astr",
                      {ImageFixtures::Solid(FrameColour(9), 8, 8), ImageFixtures::Solid(FrameColour(10), 8, 8)});
    images.WriteFrames("marker.png", Frames(8, 4, 4));
    // A strip whose left half is transparent.
    const auto half = [](juce::Colour colour) {
        // The opaque part is x 4 to 8 of an 8-pixel frame. Stretched over a slider 40 wide it
        // becomes x 20 to 40, which is what the hit tests at x 5 and x 30 rely on.
        return ImageFixtures::Drawn(8, 8, [colour](juce::Graphics& g) {
            g.setColour(colour);
            g.fillRect(4, 0, 4, 8);
        });
    };
    images.WriteStrip("half_1.astr", {half(FrameColour(1))});

    ImageRig<ImageSlider> rig("imageslider", R"(image="main_2.astr" hover-image="hover_2.astr" marker-image="marker.png"
        marker-image-nb="8" marker-x="4" marker-y="6")",
                              0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ImageSlider& slider = *rig.view;
    EXPECT_TRUE(slider.mHasHoverImage);
    EXPECT_EQ(slider.mMarkerW, 4) << "measured from the first frame file";
    EXPECT_EQ(slider.mMarkerH, 4);

    EXPECT_TRUE(IsFrame(PixelAt(testkit::gui::PaintComponent(slider), 20.0f, 20.0f), 1));
    testkit::gui::MouseEnter(slider, {20.0f, 20.0f});
    // The value is still 0, so the frame number stays 1. Colour 9 is the first picture of the
    // hover strip, which shows that the hover strip is read with the same index as the main one.
    EXPECT_TRUE(IsFrame(PixelAt(testkit::gui::PaintComponent(slider), 20.0f, 20.0f), 9));
    // Disabling the slider under the pointer must not drop the hover flag. The exit that follows
    // arrives while it is disabled and still has to clear it, or the hover strip would remain
    // after the slider is enabled again.
    slider.setEnabled(false);
    EXPECT_TRUE(slider.mIsHovered);
    testkit::gui::MouseExit(slider, {60.0f, 20.0f});
    slider.setEnabled(true);
    EXPECT_TRUE(IsFrame(PixelAt(testkit::gui::PaintComponent(slider), 20.0f, 20.0f), 1));

    // Marker frames 5 at 0.5 and 8 at 1, in the marker rectangle, scaled by the zoom.
    for (const auto& [value, frame] : {std::pair {0.5f, 5}, std::pair {1.0f, 8}})
    {
        // The marker is drawn on an empty picture, so a coloured pixel can only come from the
        // marker. Its rectangle spans x 4 to 8 and y 6 to 10: (6, 8) is inside and (10, 8) just to
        // the right. At 0.5 the frame is 0.5 x 8 + 1 = 5.
        const juce::Image image = testkit::gui::PaintPicture(40, 40, 1.0f, [&](juce::Graphics& g) {
            slider.DrawMarker(g, value, juce::Colours::white, juce::Colour(0x00FFFFFFu), 5);
        });
        EXPECT_TRUE(IsFrame(PixelAt(image, 6.0f, 8.0f), frame)) << value;
        EXPECT_EQ(PixelAt(image, 10.0f, 8.0f).getAlpha(), 0) << value;
    }
    // Twice the 40 pixels of the description gives zoom 2, which applies to the position as well
    // as the size: 4, 6, 4, 4 becomes 8, 12, 8, 8.
    slider.setSize(80, 80);
    EXPECT_EQ(slider.GetMarkerRect(), juce::Rectangle<int>(8, 12, 8, 8));
    // A height of 0 cannot serve as the divisor of the zoom, so the rectangle falls back to its
    // described size although the slider is still 80 high.
    slider.mReferenceHeight = 0;
    EXPECT_EQ(slider.GetMarkerRect(), juce::Rectangle<int>(4, 6, 4, 4)) << "no recorded height: zoom 1";

    ImageRig<ImageSlider> alpha("imageslider", R"(image="half_1.astr")", 0.0f);
    ASSERT_TRUE(alpha.built) << alpha.gui.Error();
    // Slider x 5 falls on frame x 1, in the transparent half; x 30 falls on frame x 6, in the
    // opaque half.
    EXPECT_FALSE(alpha.view->hitTest(5, 20));
    EXPECT_TRUE(alpha.view->hitTest(30, 20));
    ImageRig<ImageSlider> anywhere("imageslider", R"(image="half_1.astr" alpha-hit-test="0")", 0.0f);
    // The same transparent point is a hit once the alpha test is switched off.
    EXPECT_TRUE(anywhere.view->hitTest(5, 20));
}

TEST(ImageSliderView, DescriptionErrors)
{
    ImageFixtures images;
    images.WriteStrip("cutoff_4.astr", Frames(4, 8, 8));
    images.WritePng("plain.png", ImageFixtures::Solid(FrameColour(1), 8, 8));
    // Each row stops at a different stage of the reading. "plain.png" has no underscore to take a
    // count from, so the count becomes required, while "nothere_4.png" supplies a count and fails
    // on the missing file. The last name holds a number beyond a 32-bit int, and the conversion
    // error has to come back as a build error.
    const std::pair<std::string, std::string> cases[] = {
        {"", "s: Attribute (image) required not defined"},
        {R"(image="plain.png")", "s: Attribute (image-nb) required not defined"},
        {R"(image="nothere_4.png")", "Can't find image strip nothere_4.png for slider s"},
        {R"(image="cutoff_4.astr" hover-image="nohover_4.png")", "Can't find (hover) image strip nohover_4.png"},
        {R"(image="cutoff_4.astr" image-mapping-table="0.2,0.1")",
         "TablePotardMapping: table is not striclty increasing."},
        {R"(image="cutoff_4.astr" image-mapping-table=",")", "TablePotardMapping: empty table."},
        {R"(image="cutoff_4.astr" image-mapping-table="-0.1,0.5")",
         "Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider s"},
        {R"(image="cutoff_4.astr" image-mapping-table="0,1.5")", "must be bounded between 0 and 1"},
        {R"(image="strip_99999999999.png")", "stoi argument out of range"},
    };
    for (const auto& [attributes, error] : cases)
    {
        ImageRig<ImageSlider> rig("imageslider", attributes, 0.0f);
        EXPECT_FALSE(rig.built) << attributes;
        // Searching for a part of the message leaves room for any context around it.
        EXPECT_NE(rig.gui.Error().find(error), std::string::npos) << attributes << " -> " << rig.gui.Error();
    }
    // "marker-image-nb" without "marker-image" is ignored.
    ImageRig<ImageSlider> rig("imageslider", R"(image="cutoff_4.astr" marker-image-nb="8")", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.view->mMarkerImageNb, 0);
}

// ---- Image text ----

namespace
{
// Frame numbers in the glyph strip are 1-based: digit d is frame d + 1, so 0 is frame 1 and 9 is
// frame 10. The minus sign, the blank and the decimal point (13) follow.
constexpr std::uint64_t kBlank = 12;
constexpr std::uint64_t kMinus = 11;

// A strip of 13 glyphs, 10 x 20 each.
struct GlyphRig
{
    GlyphRig(const std::string& attributes, float mapped, std::vector<std::string> items = {})
    {
        // The strip must exist before the slider is built from it. Because images is declared
        // before rig, it is also destroyed after it.
        images.WriteStrip("digits.astr", Frames(13, 10, 20));
        rig = std::make_unique<ImageRig<ImageTextSlider>>("imagetextslider", R"(image="digits.astr" )" + attributes,
                                                          0.0f, 100, 40);
        // After a failed build the parameter is left alone and the rig is only good for reading
        // built and the error.
        if (!rig->built)
            return;
        auto& parameter = rig->gui.Parameter(5);
        parameter.items = std::move(items);
        parameter.mapper = MappingTools::PotardMapper(-16.0f, 16.0f);
        // Without items, mapped is in displayed units and is converted back: 1.5 becomes 17.5 / 32
        // = 0.546875. With items it is stored as it is. The test looks at parameter.items because
        // the argument has just been moved from.
        parameter.value = parameter.items.empty() ? (mapped + 16.0f) / 32.0f : mapped;
    }
    // Valid only after a successful build, as it dereferences the view pointer.
    ImageTextSlider& View() { return *rig->view; }

    ImageFixtures images;
    std::unique_ptr<ImageRig<ImageTextSlider>> rig;
};
} // namespace

TEST(ImageTextSliderView, GlyphRows)
{
    // The frames are listed from left to right, and position is the number of glyphs in front of
    // the decimal point: {blank, 2, 6} with position 2 reads 1.5.
    struct Case
    {
        std::string attributes;
        float value;
        std::vector<std::uint64_t> frames;
        bool point;
        std::int64_t position;
        std::vector<std::string> items = {};
    };
    // By default the row has three places, the first kept for the sign. 12.345 fills the other two
    // and shows no decimals. Halves round away from zero, so -0.25 shows -0.3. An exact 0 shows a
    // lone minus in the middle, while 0.001 merely rounds to zero and shows 0.0.
    const Case cases[] = {
        {"", 12.345f, {kBlank, 2, 3}, false, 0},
        {"", 1.5f, {kBlank, 2, 6}, true, 2},
        {"", -0.25f, {kMinus, 1, 4}, true, 2},
        {"", 0.0f, {kBlank, kMinus, kBlank}, false, 0},
        {R"(display-zero-with-minus-sign="0")", 0.0f, {kBlank, 1, 1}, true, 2},
        {"", 0.001f, {kBlank, 1, 1}, true, 2},
        {R"(signed-digits="0")", -1.5f, {2, 6, 1}, true, 1},
        // Rounding carries into a further integer digit: 9.96 at one decimal shows 10.
        {"", 9.96f, {kBlank, 2, 1}, false, 0},
        {R"(nb-digits="1" signed-digits="0")", 7.0f, {8}, false, 0},
        {R"(nb-digits="4" float-precision="1")", 2.25f, {kBlank, kBlank, 3, 4}, true, 3},
        {"", 0.0f, {kBlank, kBlank, 8}, false, 0, {"5", "6", "7"}},
    };
    for (const Case& c : cases)
    {
        // Rows with items ignore their value column and use the normalized 0.9, which selects the
        // last of the three texts, "7", shown as frame 8 at the right.
        GlyphRig glyphs(c.attributes, c.items.empty() ? c.value : 0.9f, c.items);
        ASSERT_TRUE(glyphs.rig->built) << c.attributes << ": " << glyphs.rig->gui.Error();
        const ImageTextSlider::Row row = glyphs.View().ComputeRow();
        EXPECT_EQ(row.mFrames, c.frames) << c.attributes << " " << c.value;
        EXPECT_EQ(row.mPoint, c.point) << c.attributes << " " << c.value;
        // Without a point the position means nothing, and the 0 in those rows is only a filler.
        if (c.point)
        {
            EXPECT_EQ(row.mPointPosition, c.position) << c.attributes << " " << c.value;
        }
    }
}

TEST(ImageTextSliderView, LayoutAtScaleOneAndTwo)
{
    GlyphRig glyphs("", 1.5f);
    ASSERT_TRUE(glyphs.rig->built) << glyphs.rig->gui.Error();
    ImageTextSlider& view = glyphs.View();
    EXPECT_EQ(view.GetViewName(), "imagetextslider");
    EXPECT_EQ(view.GetAttributeTable().GetName(), "imagetextslider");
    EXPECT_FLOAT_EQ(view.mDigitHeightRatio, 0.5f) << "minus frame 20 high on a 40-high slider";
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
    // Row 85 wide from x 7; glyphs 10 x 20 at x 7, 44, 82, y 10; the point centred at 7 + 85 x 2 / 3.
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(view, scale);
        // Even the blank glyph is a solid colour in this strip, so the empty sign place can be
        // seen as frame 12.
        EXPECT_TRUE(IsFrame(PixelAt(image, 12.0f, 20.0f, scale), 12)) << scale;
        EXPECT_TRUE(IsFrame(PixelAt(image, 49.0f, 20.0f, scale), 2)) << scale;
        EXPECT_TRUE(IsFrame(PixelAt(image, 87.0f, 20.0f, scale), 6)) << scale;
        // The second glyph ends at x 54 and the third starts at 82, so a pixel at 63 can only
        // belong to the point, centred at about 63.7.
        EXPECT_TRUE(IsFrame(PixelAt(image, 63.0f, 20.0f, scale), 13)) << scale;
        EXPECT_EQ(PixelAt(image, 49.0f, 5.0f, scale).getAlpha(), 0) << scale;
        EXPECT_EQ(PixelAt(image, 3.0f, 20.0f, scale).getAlpha(), 0) << scale;
    }
    // Until the displayed index is set again no frame is current: every point inside is a hit.
    EXPECT_EQ(view.mCurrentImage, 0);
    // The point (1, 1) lies outside every glyph, yet it counts as inside the slider.
    EXPECT_TRUE(view.hitTest(1, 1));

    // A single glyph is centred: x = 7 + (85 - 10) / 2 = 44.
    GlyphRig single(R"(nb-digits="1" signed-digits="0")", 7.0f);
    ASSERT_TRUE(single.rig->built) << single.rig->gui.Error();
    const juce::Image image = testkit::gui::PaintComponent(single.View());
    EXPECT_TRUE(IsFrame(PixelAt(image, 49.0f, 20.0f), 8));
    // Here x 12 would be the first glyph of a three-place row; it must be empty when the only
    // glyph sits in the middle.
    EXPECT_EQ(PixelAt(image, 12.0f, 20.0f).getAlpha(), 0);
}

TEST(ImageTextSliderView, BadCounts)
{
    GlyphRig tooMany(R"(nb-digits="65")", 1.0f);
    ASSERT_FALSE(tooMany.rig->built);
    EXPECT_NE(tooMany.rig->gui.Error().find("attribute nb-digits too big: 65"), std::string::npos)
        << tooMany.rig->gui.Error();
    EXPECT_NE(tooMany.rig->gui.Error().find("(max 64)"), std::string::npos) << tooMany.rig->gui.Error();

    // Sixty-four positions and a huge precision still paint a bounded row.
    GlyphRig wide(R"(nb-digits="64" float-precision="2000000000")", 3.0f);
    ASSERT_TRUE(wide.rig->built) << wide.rig->gui.Error();
    EXPECT_EQ(wide.View().ComputeRow().mFrames.size(), 64u);
    EXPECT_NO_FATAL_FAILURE(testkit::gui::PaintComponent(wide.View(), 2.0f));

    // Nothing recorded for the glyph height on a slider that had no height.
    GlyphRig flat("", 1.0f);
    ASSERT_TRUE(flat.rig->built);
    flat.View().setSize(100, 0);
    // A known finite start value. Dividing the glyph height of 20 by a slider height of 0 would be
    // infinite, and the call below must not leave that in the ratio, which painting then relies
    // on.
    flat.View().mDigitHeightRatio = 1.0f;
    flat.View().UpdateAfterChildrenLoading();
    EXPECT_TRUE(std::isfinite(flat.View().mDigitHeightRatio));
    EXPECT_NO_FATAL_FAILURE(testkit::gui::PaintComponent(flat.View()));
}

TEST(ImageSliderView, MidiLearnTintsTheFrame)
{
    ImageFixtures images;
    images.WriteStrip("cutoff_4.astr", Frames(4, 8, 8));
    ImageRig<ImageSlider> rig("imageslider", R"(image="cutoff_4.astr")", 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    JuceVelmoraLib::MidiAssignable& learn = rig.view->GetMidiAssignable(5);
    learn.mIsMidiAssignable = true;
    learn.mLearnModeOn = true;
    learn.mCC = 1;
    const juce::Colour tinted = PixelAt(testkit::gui::PaintComponent(*rig.view, 1.0f), 20, 20);
    // Half-opaque red over frame 1 (52, 0, 200) gives about (154, 0, 100). The tolerance of 4
    // absorbs the rounding of the blend and is far from the plain frame.
    EXPECT_TRUE(testkit::gui::NearlyEqual(tinted, FrameColour(1).overlaidWith(juce::Colour(0x80FF0000u)), 4))
        << tinted.toString();
    // Disabled, the slider shows no learn tint unless it still reacts to the mouse.
    rig.view->mDisableColour = juce::Colours::transparentBlack;
    rig.view->setEnabled(false);
    EXPECT_TRUE(IsFrame(PixelAt(testkit::gui::PaintComponent(*rig.view, 1.0f), 20, 20), 1));
    rig.view->mReactToMouseWhenDisabled = true;
    EXPECT_FALSE(IsFrame(PixelAt(testkit::gui::PaintComponent(*rig.view, 1.0f), 20, 20), 1));
    rig.view->setEnabled(true);
    // The parameter stays assignable and keeps its controller number; switching learn mode off is
    // enough to remove the tint.
    learn.mLearnModeOn = false;
    EXPECT_TRUE(IsFrame(PixelAt(testkit::gui::PaintComponent(*rig.view, 1.0f), 20, 20), 1));
}
