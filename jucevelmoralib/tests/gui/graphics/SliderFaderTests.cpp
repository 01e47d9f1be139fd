// The fader value box: reading, painting at scale 1 and 2, hit test, popup anchor, jumps to the pointer and
// the drag step, and its slots.
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithCustomResetValue.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include "basictools/Resources.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
const juce::Colour kRed(0xFFFF0000u);

// MouseOptions fields not named here keep their defaults, so a caller that simulates a drag still
// has to set dragged and downAt itself.
testkit::gui::MouseOptions Options(int modifiers, int clicks)
{
    testkit::gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys(modifiers);
    options.clicks = clicks;
    return options;
}

// A plain-view fader "f" bound to "Level" (id 5), 20 wide and 100 high unless horizontal.
struct FaderRig
{
    // The outcome of Build is stored in built, not asserted, because the error cases need a rig
    // whose build fails and whose gui.Error() can be read. A test that goes on to use slider or
    // fader has to check built first.
    explicit FaderRig(const std::string& attributes, float value = 0.5f, int w = 20, int h = 100,
                      bool withIconFont = false)
    {
        if (withIconFont)
        {
            // The description folder is the resources folder: the shipped icon font goes into it.
            const std::filesystem::path fonts = std::filesystem::path(
                                                    Velmora::Resources::GetInstance()->GetResourcesFolder()) /
                                                "fonts";
            // The font is copied before the markup is built, so it is in place when the fader
            // reads its arrow attributes. overwrite_existing keeps a second rig in the same folder
            // from throwing on the file that is already there.
            std::filesystem::create_directories(fonts);
            std::filesystem::copy_file(
                std::filesystem::path(ZORVEK_RESOURCES_DIR) / "fonts" / "fontawesome-webfont.ttf",
                fonts / "fontawesome-webfont.ttf", std::filesystem::copy_options::overwrite_existing);
        }
        // The parameter has to exist before Build, since the markup refers to it by the name
        // "Level"; Value() later reads it back by id 5.
        gui.AddParameter("Level", 5, value);
        // The attributes text goes into the tag unescaped, so it must be a run of name="value"
        // pairs.
        built = gui.Build(R"(<slider title="f" param="Level" type="fader" x="0" y="0" w=")" + std::to_string(w) +
                          "\" h=\"" + std::to_string(h) + "\" " + attributes + "/>");
        slider = gui.Find<ISlider>("f");
        // The cast gives null when the built slider has no fader feature, which is why the first
        // test checks the pointer before using it.
        fader = dynamic_cast<WithFader*>(slider);
    }
    float Value() { return gui.Parameter(5).value; }
    // Runs a named slot through the same lookup the signals use. The requested signature must be
    // the one the slot was registered with. A failing ASSERT leaves only this helper, so the
    // calling test still runs its remaining checks.
    void Slot(const std::string& name, const std::string& text)
    {
        DeclarativeUI::SignalSlotEntry slot;
        ASSERT_TRUE(slider->GetSlot(name, slot)) << name;
        const auto* call = slot.GetSlotCallable<void(const std::string&)>();
        ASSERT_NE(call, nullptr);
        (*call)(text);
    }

    // Holds the built widget tree; slider and fader are plain pointers into it and are valid only
    // while the rig lives.
    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithFader* fader = nullptr;
};
} // namespace

TEST(FaderAttributes, ReadingRulesAndErrors)
{
    {
        // The negative padding is there to be clamped to 0, and the glow size comes without
        // fader-glow, so the checks below show what the reader derives when an attribute is
        // missing or out of range.
        FaderRig rig(R"(fader-size="10" fader-color="FFFF0000" fader-glow-size="5" fader-padding-width="-3")");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        ASSERT_NE(rig.fader, nullptr);
        EXPECT_EQ(rig.slider->GetFeatureSetName(), "fader");
        EXPECT_EQ(rig.fader->mHoverColour, kRed) << "the hover colour follows the fill";
        EXPECT_TRUE(rig.fader->mGlow) << "a glow size alone switches the glow on";
        EXPECT_EQ(rig.fader->mPaddingWidth, 0);
        EXPECT_EQ(rig.slider->mDragReleasePos, DragReleasePos::Value);
        EXPECT_FLOAT_EQ(rig.fader->mArrowsSize, 15.0f) << "arrow attributes need an arrow flag";
        EXPECT_EQ(rig.fader->mArrowNextIcon, "\xEF\x81\xB7");
        const auto& table = rig.slider->GetAttributeTable();
        // The table default of -1 and the member value of 15 differ on purpose in this check: with
        // no arrow flag the attribute is not applied, so the member keeps its own initial value.
        EXPECT_EQ(table.GetAttribute("fader-arrows-size").mDefault.GetDouble(), -1.0);
        EXPECT_TRUE(table.GetAttribute("fader-image").IsImageRole());
    }
    {
        // The glow size would switch the glow on, but the explicit fader-glow="0" wins while the
        // size of 5 is still stored. The automatic reset is given together with a release position
        // to show that it does not replace it.
        FaderRig rig(
            R"(fader-size="10" fader-glow-size="5" fader-glow="0" drag-release-pos="click" automatic-reset-ms="100")");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_FALSE(rig.fader->mGlow);
        EXPECT_FLOAT_EQ(rig.fader->mGlowSize, 5.0f);
        EXPECT_EQ(rig.slider->mDragReleasePos, DragReleasePos::Click) << "an explicit release position stays";
    }
    // Each message is searched for as a part of the error text, so the builder may put its own
    // words around it. The first row has no attributes at all: a fader without an image needs a
    // size.
    const struct
    {
        const char* attributes;
        const char* message;
    } errors[] = {
        {"", "Fader f needs a fader-image or a fader-size"},
        {R"(fader-size="4" fader-shape="oval")", "f: Fader shape oval doesn't exist."},
        {R"(fader-size="4" fader-image-hover="a.png")", "Fader f needs a fader-image to have a fader-image-hover"},
        {R"(fader-size="4" fader-with-text="1" fader-with-static-text="1")",
         "f: cannot have both fader-display-text and fader-display-static-text."},
    };
    for (const auto& error : errors)
    {
        FaderRig rig(error.attributes);
        EXPECT_FALSE(rig.built) << error.attributes;
        EXPECT_NE(rig.gui.Error().find(error.message), std::string::npos) << rig.gui.Error();
    }
}

TEST(FaderAttributes, OnlyPicturesThatExistAreComparedWithTheFaderImage)
{
    // Both pictures are written before any rig is built, because the build reads their sizes. They
    // differ by a single row, 8 against 9, the smallest mismatch in height.
    testkit::gui::ImageFixtures files;
    files.WritePng("fader-box.png", testkit::gui::ImageFixtures::Solid(kRed, 20, 8));
    files.WritePng("fader-box-wide.png", testkit::gui::ImageFixtures::Solid(kRed, 20, 9));
    {
        // "NO_IMAGE" stores no hover picture: there is nothing to compare, the box takes the image's height.
        FaderRig rig(R"(fader-image="fader-box.png" fader-image-hover="NO_IMAGE")");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // No fader-size is given here, so 8 can only come from the height of the picture.
        EXPECT_FLOAT_EQ(rig.fader->mSize, 8.0f);
    }
    // The same base picture now gets a second one that does exist and is one row higher, so the
    // comparison takes place and the build has to fail.
    FaderRig rig(R"(fader-image="fader-box.png" fader-image-disabled="fader-box-wide.png")");
    EXPECT_FALSE(rig.built);
    EXPECT_NE(rig.gui.Error().find("The sizes of images fader-image and fader-image-disabled do not match"),
              std::string::npos)
        << rig.gui.Error();
}

TEST(FaderDrawing, BoxAtTheValueAtScaleOneAndTwo)
{
    // With a height of 100 and a box of 10 the box travels 90, so the value 0.5 puts its top at 45
    // and its middle at 50.
    FaderRig rig(R"(fader-size="10" fader-color="FFFF0000")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        // Vertical: y = (100 - 10 s) / 2 .. + 10 s in component pixels of the scaled box.
        EXPECT_EQ(PixelAt(image, 10.0f, 50.0f, scale), kRed) << scale;
        // A point well above the box must stay fully transparent: the slider paints no background
        // of its own here. PixelAt gets the scale, so the same component point is read from both
        // images.
        EXPECT_EQ(PixelAt(image, 10.0f, 10.0f, scale).getAlpha(), 0) << scale;
    }
    FaderRig circle(R"(fader-size="10" fader-shape="circle" fader-color="FFFF0000")", 0.5f);
    ASSERT_TRUE(circle.built) << circle.gui.Error();
    const juce::Image image = testkit::gui::PaintComponent(*circle.slider);
    EXPECT_EQ(PixelAt(image, 10.0f, 50.0f), kRed);
    // The point lies on the middle row of the box, 9 pixels left of the centre. A circle 10 across
    // reaches only 5 to either side, so the shape alone decides that this pixel is clear.
    EXPECT_EQ(PixelAt(image, 1.0f, 50.0f).getAlpha(), 0) << "the circle leaves the band's ends clear";
}

TEST(FaderDrawing, TransparentFillDrawsNothing)
{
    // There is no fader-color, so the fill is transparent. The border has a thickness and a colour
    // and the glow is on, yet neither may appear without a visible fill.
    FaderRig rig(R"(fader-size="10" fader-border-thickness="2" fader-border-color="FF00FF00" fader-glow="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::Image image = testkit::gui::PaintComponent(*rig.slider);
    // Sampling every fifth row is enough, because a box 10 high cannot fit between two samples.
    for (int y = 0; y < 100; y += 5)
        EXPECT_EQ(PixelAt(image, 10.0f, static_cast<float>(y)).getAlpha(), 0) << y;
}

TEST(FaderDrawing, BoxTextTakesTheSliderTextFont)
{
    // The box sits at the bottom (value 0), far below the slider's own centred text.
    const auto inkInBox = [](const std::string& fontSize) {
        // At value 0 the 40 high box covers rows 160 to 200 of the 200 high slider, while the
        // slider's own text stays around row 100. White text on a black fill lets brightness alone
        // tell ink from box.
        FaderRig rig(R"(fader-size="40" fader-color="FF000000" fader-with-static-text="1" text="WW" )"
                     R"(text-color="FFFFFFFF" text-fontsize=")" +
                         fontSize + "\"",
                     0.0f, 80, 200);
        // The lambda returns a number, so it cannot use ASSERT, which returns without a value. It
        // records the failure and leaves with 0 before touching the slider.
        EXPECT_TRUE(rig.built) << rig.gui.Error();
        if (!rig.built)
            return 0;
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider);
        int ink = 0;
        // The scan starts at row 162, two rows inside the box, so its upper edge is not counted.
        for (int y = 162; y < 200; ++y)
            for (int x = 0; x < 80; ++x)
                ink += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return ink;
    };
    const int small = inkInBox("8");
    const int large = inkInBox("30");
    // Without this check the comparison below would also pass if the small text were not drawn at
    // all.
    EXPECT_GT(small, 0);
    // From 8 to 30 the font grows 3.75 times, so the inked area grows roughly with its square,
    // about 14 times. The factor 4 leaves room for rounding, but fails if the box ignored the font
    // size and both counts came out alike.
    EXPECT_GT(large, small * 4) << small << " " << large;
}

TEST(FaderInteraction, HitTestAndPopupAnchor)
{
    FaderRig rig(
        R"(fader-size="10" fader-color="FFFF0000" enable-hit-test="1" fader-tooltip-tracking="1" alpha-hit-test="0")",
        0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The box covers rows 45 to 55 at value 0.5, so row 50 hits it and row 20 does not, although
    // both lie within the slider.
    EXPECT_TRUE(rig.fader->HitTest(10, 50));
    EXPECT_FALSE(rig.fader->HitTest(10, 20)) << "beside the box";
    // The anchor is at the slider's right edge, x = 20, and level with the middle of the box, so
    // it moves with the value.
    EXPECT_EQ(rig.fader->GetPopupPosition(), juce::Point<int>(20, 50));

    // The same point as above, now on a fader without colour and without tooltip tracking: the
    // first omission turns off the hit, the second leaves the popup position unset.
    FaderRig plain(R"(fader-size="10" enable-hit-test="1")", 0.5f);
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_FALSE(plain.fader->HitTest(10, 50)) << "no image and no colour: nothing is hit";
    EXPECT_EQ(plain.fader->GetPopupPosition().x, DeclarativeUI::SmartComponent::kPopupPositionUnset);
}

TEST(FaderInteraction, JumpThenDragAnchorsAtTheJumpedValue)
{
    // The sensitivity is given explicitly, so that the distance in pixels can be turned into a
    // value below: 0.004 for each pixel.
    FaderRig rig(R"(fader-size="10" fader-color="FFFF0000" sensitivity="0.004")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // A drag that starts in the box moves from the value.
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 25.0f});
    const float dragged = rig.Value();
    // Moving up raises the value. The 25 pixels amount to 0.1 at this sensitivity, and the bound
    // asks for only half of that. The test needs the value to be clearly away from 0.2 before the
    // next press.
    EXPECT_GT(dragged, 0.55f);
    // A press beside the box jumps there; the next drag steps from the jumped value.
    testkit::gui::MouseDown(*rig.slider, {10.0f, 80.0f});
    // The jump maps the whole height: 1 - 80 / 100 = 0.2. A mapping over the 90 pixels of box
    // travel would give (95 - 80) / 90, about 0.167, and miss the tolerance.
    EXPECT_NEAR(rig.Value(), 0.2f, 1e-3f);
    // These events are built by hand, so they have to carry the press point and the dragged flag
    // that a real drag after the press at y = 80 would have.
    testkit::gui::MouseOptions drag = Options(juce::ModifierKeys::leftButtonModifier, 1);
    drag.dragged = true;
    drag.downAt = juce::Point<float>(10.0f, 80.0f);
    // The first event repeats the press point and moves nothing; the 10 pixels of movement come
    // with the second one.
    for (const float y : {80.0f, 70.0f})
        rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, y}, drag));
    rig.slider->mouseUp(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 70.0f}, drag));
    // 0.2 + 10 x 0.004 = 0.24. A drag still anchored at the value before the press, which was
    // above 0.55, would end far from it.
    EXPECT_NEAR(rig.Value(), 0.2f + 10.0f * 0.004f, 2e-3f);
}

TEST(FaderInteraction, DragStepOfItemParameters)
{
    FaderRig rig(R"(fader-size="10" fader-color="FFFF0000")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const juce::MouseEvent plain = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f});
    EXPECT_FLOAT_EQ(rig.fader->GetDragSensitivity(plain, 5), 1000.0f) << "a continuous parameter";
    // The items are added after the build, so the step must be worked out from the parameter at
    // the time of the call, not kept from when the markup was read.
    rig.gui.Parameter(5).items = {"a", "b", "c"};
    EXPECT_FLOAT_EQ(rig.fader->GetDragSensitivity(plain, 5), 0.005f);
    const juce::MouseEvent ctrl = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f},
                                                               Options(juce::ModifierKeys::ctrlModifier, 1));
    // With Ctrl held, the item parameter gives the same result as the continuous one above, so the
    // item step applies only to a plain drag.
    EXPECT_FLOAT_EQ(rig.fader->GetDragSensitivity(ctrl, 5), 1000.0f);
}

TEST(FaderSlots, ColoursAndRunTimeImageNames)
{
    // The capture is created before the slots run, so that it holds the lines they log; it is
    // searched at the end of the test.
    testkit::LogCapture log {"gui debug\n"};
    FaderRig rig(R"(fader-size="10" fader-color="FFFF0000")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Slot("SetFaderColor", "xyz");
    EXPECT_EQ(rig.fader->mColour, kRed) << "malformed text keeps the colour";
    // Nine hex digits are one too many. Cutting the text to eight would give a valid colour, so an
    // unchanged red shows that the whole text is refused.
    rig.Slot("SetFaderColor", "1FFFFFFFF");
    EXPECT_EQ(rig.fader->mColour, kRed);
    rig.Slot("SetFaderColor", "FF00FF00");
    EXPECT_EQ(rig.fader->mColour, juce::Colour(0xFF00FF00u));
    // One absolute path and one that climbs out of its folder: neither may become the stored image
    // path, which is still empty because the rig was built without a picture.
    for (const char* name : {"/etc/passwd", "../../x.png"})
    {
        rig.Slot("SetFaderImage", name);
        EXPECT_TRUE(rig.slider->GetImagePath("fader-image").empty()) << name;
    }
    EXPECT_FALSE(log.Starting("(f) image name refused").empty());
    EXPECT_FALSE(log.Starting("(f) colour text").empty());
}

TEST(CustomResetValue, DoubleClickResetsToTheOwnValue)
{
    // The expected values are 0.5 when no reset value is given, the given 0.2, and its mirror 1 -
    // 0.2 = 0.8 on a reversed slider.
    const struct
    {
        const char* attributes;
        float expected;
    } cases[] = {
        {"", 0.5f},
        {R"(custom-reset-value="0.2")", 0.2f},
        {R"(custom-reset-value="0.2" reverse="1")", 0.8f},
    };
    for (const auto& c : cases)
    {
        WidgetFromXml gui;
        // The parameter starts at 0.9 and its own default is 0, values that no case expects, so
        // neither a missing reset nor the slider's ordinary reset can pass for the custom one.
        gui.AddParameter("Level", 5, 0.9f).defaultValue = 0.0f;
        ASSERT_TRUE(
            gui.Build(std::string(R"(<slider title="r" param="Level" type="customreset" x="0" y="0" w="20" h="100" )") +
                      c.attributes + "/>"))
            << gui.Error();
        auto* slider = gui.Find<ISlider>("r");
        testkit::gui::DoubleClick(*slider, {10.0f, 10.0f});
        EXPECT_NEAR(gui.Parameter(5).value, c.expected, 1e-3f) << c.attributes;
    }
    // Switched off, the double click reaches the fader and then the slider's own reset.
    WidgetFromXml gui;
    // The default is now 0.1, apart from the 0.5 of the custom reset, so the result tells which of
    // the two resets ran.
    gui.AddParameter("Level", 5, 0.9f).defaultValue = 0.1f;
    ASSERT_TRUE(gui.Build(
        R"(<slider title="r" param="Level" type="customresetfader" fader-size="10" x="0" y="0" w="20" h="100"/>)"))
        << gui.Error();
    auto* slider = gui.Find<ISlider>("r");
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(slider->GetSlot("UseCustomReset", slot));
    (*slot.GetSlotCallable<void(int)>())(0);
    testkit::gui::DoubleClick(*slider, {10.0f, 10.0f});
    // On a 100 high fader y = 10 stands for 0.9, so ending at 0.1 also shows that the reset, not a
    // jump to the pointer, has the last word.
    EXPECT_NEAR(gui.Parameter(5).value, 0.1f, 1e-3f);
    (*slot.GetSlotCallable<void(int)>())(1);
    // The custom reset is on again at this point, yet a double click with Ctrl must be left
    // unhandled, so that the handlers after it can take it.
    const juce::MouseEvent ctrl = testkit::gui::MakeMouseEvent(*slider, {10.0f, 10.0f},
                                                               Options(juce::ModifierKeys::ctrlModifier, 2));
    std::int32_t id = 5;
    EXPECT_FALSE(dynamic_cast<WithCustomResetValue*>(slider)->HandleMouseEvent(SliderMouseDoubleClick, ctrl, id));
}

// The host hears the reset inside a gesture of its own, as it hears the slider's own double-click reset.
TEST(CustomResetValue, TheResetIsWrittenInsideAGesture)
{
    WidgetFromXml gui;
    gui.AddParameter("Level", 5, 0.9f);
    ASSERT_TRUE(gui.Build(R"(<slider title="r" param="Level" type="customreset" x="0" y="0" w="20" h="100"/>)"))
        << gui.Error();
    auto* slider = gui.Find<ISlider>("r");
    testkit::gui::DoubleClick(*slider, {10.0f, 10.0f});
    const std::vector<std::string>& journal = gui.mParameters.mJournal;
    // The journal is searched from its end, so this finds the latest write of the parameter.
    const auto set = std::find_if(journal.rbegin(), journal.rend(),
                                  [](const std::string& entry) { return entry.rfind("set Level", 0) == 0; });
    ASSERT_NE(set, journal.rend());
    EXPECT_NEAR(gui.Parameter(5).value, 0.5f, 1e-3f);
    // Both searches go back in time from the write, and a smaller reverse iterator is a later
    // entry. For begin, set, end the search meets begin and no earlier end, so the gesture was
    // open. For begin, end, set it meets end first and the check fails.
    const auto begin = std::find(set, journal.rend(), "begin Level");
    const auto endBefore = std::find(set, journal.rend(), "end Level");
    EXPECT_TRUE(begin != journal.rend() && begin < endBefore) << "no gesture open at the reset";
    // The range from rbegin to set holds the entries newer than the write, and find returns set
    // itself when there is no "end Level" among them.
    EXPECT_NE(std::find(journal.rbegin(), set, "end Level"), set) << "the gesture is not ended after the reset";
}

TEST(FaderDrawing, ArrowsAboveAndBelowAVerticalBox)
{
    FaderRig rig(
        R"(fader-size="10" fader-color="FFFF0000" fader-display-arrows="1" fader-arrows-color="FF00FF00" fader-arrows-size="8")",
        0.5f, 30, 100, true);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The typeface names are compared because a missing icon font would be replaced by another
    // one, which could still paint green marks.
    EXPECT_EQ(rig.fader->mArrowsFont.getTypefaceName(),
              AFont::GetInstance()->GetFont("fontawesome-webfont.ttf").getTypefaceName());
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        // Counts the rows with at least one clearly green pixel; the break makes a row count once.
        // The limit on red keeps out the red box. The row numbers are image pixels, so callers
        // scale them first.
        const auto greenRows = [&](int from, int to) {
            int count = 0;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt(x, y).getGreen() > 128 && image.getPixelAt(x, y).getRed() < 100)
                    {
                        ++count;
                        break;
                    }
            return count;
        };
        // The box covers 45 to 55 in component units, which is rows 90 to 110 of the image at
        // scale 2.
        const int top = static_cast<int>(45.0f * scale);
        const int bottom = static_cast<int>(55.0f * scale);
        EXPECT_GT(greenRows(0, top), 0) << "next arrow above, scale " << scale;
        EXPECT_GT(greenRows(bottom, image.getHeight()), 0) << "previous arrow below, scale " << scale;
        // One row is left out on each side, since an arrow may touch the edge of the box.
        EXPECT_EQ(greenRows(top + 1, bottom - 1), 0) << "the box itself stays red, scale " << scale;
    }
    // The cached typeface came from this test's folder.
    AFont::Destroy();
}
