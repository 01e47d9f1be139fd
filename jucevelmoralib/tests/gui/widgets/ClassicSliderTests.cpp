// Classic knobs and faders built from small descriptions: drags with their sensitivities, clicks, double-click
// resets, the reset glide, typed values, one gesture per press also when disabled or destroyed mid-drag, the
// painting of strips and bars, the cursor geometry, the alpha hit test and the load errors.
#include "jucevelmoralib/src/widgets/Slider.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Slider;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// Encodes one square of plain colour as PNG, to serve as a frame of a strip. With
// transparentCorner the top left square of a quarter of the side is cleared: 5 x 5 pixels for size
// 20. Image::clear replaces pixels instead of blending, so the corner ends with alpha 0, which the
// hit test of the strip knob depends on.
juce::MemoryBlock Frame(int size, juce::Colour colour, bool transparentCorner = false)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    if (transparentCorner)
        image.clear({0, 0, size / 4, size / 4}, juce::Colours::transparentBlack);
    juce::PNGImageFormat png;
    return gui::EncodeImage(image, png);
}

// Returns the encoded bytes as a string for the test folder's Write. The size is passed with the
// pointer because PNG data holds zero bytes, where a string built from the pointer alone would
// end.
std::string Png(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::PNGImageFormat png;
    const juce::MemoryBlock block = gui::EncodeImage(image, png);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// A test first calls P, then Build with XML that names p, then sends events to the slider and
// reads the result from Parameter(5) or from the reference that P returned.
struct Sliders : gui::WidgetFromXml
{
    // With items at 0 the list stays empty and the parameter is continuous; 5 gives item0 to
    // item4. The value is normalised either way, so index i of 5 stands at i / 4.
    gui::FakeParameter& P(float value = 0.0f, int items = 0)
    {
        gui::FakeParameter& parameter = AddParameter("p", 5, value);
        parameter.items.assign(static_cast<size_t>(items), "item");
        for (int i = 0; i < items; ++i)
            parameter.items[static_cast<size_t>(i)] = "item" + std::to_string(i);
        return parameter;
    }
    // Looks the slider up by its title; the default suits the tests that build a single one.
    Slider& Get(const std::string& name = "s")
    {
        auto* slider = Find<Slider>(name);
        EXPECT_NE(slider, nullptr) << name;
        return *slider;
    }
    // The gesture lines of the journal.
    Lines Gestures()
    {
        // The journal also holds lines of other kinds, such as selections. Keeping those that
        // start with begin or end lets a test compare the whole list, so an extra or a missing
        // gesture fails as well as a wrong one.
        Lines lines;
        for (const auto& line : mParameters.mJournal)
            if (line.rfind("begin", 0) == 0 || line.rfind("end", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // A four-frame strip of red, green, blue and white squares.
    void WriteStrip(const std::string& name, bool transparentCorner = false)
    {
        // The order of the colours is the order of the frames, so the painted colour tells which
        // frame was picked.
        gui::WriteImageStrip(
            mGui.mFolder.Path() / name, 20, 20,
            {Frame(20, juce::Colours::red, transparentCorner), Frame(20, juce::Colours::lime, transparentCorner),
             Frame(20, juce::Colours::blue, transparentCorner), Frame(20, juce::Colours::white, transparentCorner)});
    }
};

// The element is left open on purpose: a test appends its own attributes and the closing
// characters. The bar already carries a style, so a test that needs another style has to start
// from a different element.
constexpr const char* kBar =
    R"(<fader title="s" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar" unbounded-drag="0" )";
} // namespace

TEST(ClassicSliderTests, DragsCoverTheRangeOverTheirSensitivity)
{
    struct Case
    {
        const char* attributes;
        int items;
        juce::ModifierKeys mods;
        float pixels;
        float expected;
    };
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    // Expected is the distance over the sensitivity, starting from 0. The bar takes 250 pixels for
    // its range, so 125 give 0.5. With ctrl the range takes 4000 pixels, so 400 give 0.1;
    // fine-tune="0" turns that off and 125 pixels give 0.5 again. In the last case 300 of 600
    // pixels give 0.5, which is index 2 of 5 and thus a value the parameter can hold.
    const Case cases[] = {
        {"", 0, {}, 250.0f, 1.0f},
        {"", 0, {}, 125.0f, 0.5f},
        {"", 0, ctrl, 400.0f, 0.1f},
        {R"(fine-tune="0")", 0, ctrl, 125.0f, 0.5f},
        // A discrete vertical fader takes twice its height: 600 pixels.
        {R"(style="kVerticalFader")", 5, {}, 300.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attributes) + " " + std::to_string(c.pixels));
        Sliders sliders;
        sliders.P(0.0f, c.items);
        std::string element = kBar;
        // The same element without kBar's style, because an XML element may carry an attribute
        // once and the case brings its own.
        if (std::string(c.attributes).find("style") != std::string::npos)
            element = R"(<fader title="s" x="0" y="0" w="20" h="300" param="p" unbounded-drag="0" )";
        ASSERT_TRUE(sliders.Build(element + c.attributes + "/>")) << sliders.Error();
        Slider& slider = sliders.Get();
        // Dragging up raises the value, so the drag starts on the bottom row. The longest one ends
        // at y = 299 - 400 = -101, above the component, and its full length still counts.
        gui::Drag(slider, {10, 299}, {10, 299 - c.pixels}, 5, c.mods);
        EXPECT_NEAR(sliders.Parameter(5).value, c.expected, 1e-4f);
        // Five moves in one press still give a single begin and a single end.
        EXPECT_EQ(sliders.Gestures(), (Lines {"begin p", "end p"}));
    }
}

// A slider element's children are its parameters: a component written inside one is not built.
// Each drag step is traced as one unlocated entry: the value line, then its three figures.
TEST(ClassicSliderTests, EachDragStepIsTracedAsOneEntry)
{
    Sliders sliders;
    sliders.P(0.0f);
    ASSERT_TRUE(sliders.Build(R"(<fader title="s" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar"/>)"))
        << sliders.Error();
    // Capture starts after the build, so the entries come from the drag below.
    testkit::LogCapture log("gui_event notice\n");
    gui::Drag(sliders.Get(), {10, 200}, {10, 150}, 2);
    const auto steps = log.Containing("MouseDrag");
    ASSERT_EQ(steps.size(), 2u);
    for (const auto& step : steps)
    {
        EXPECT_EQ(step.message.rfind("Slider::MouseDrag mGuiOldValueNormalized=", 0), 0u) << step.message;
        EXPECT_NE(step.message.find(" - mParamFloatValue="), std::string::npos);
        // The figures follow the value line inside the same message, separated by newlines. A
        // figure that is not found yields npos, the largest size_t, so the rising order together
        // with a found offset proves that the three are present and in sequence.
        const size_t sensitivity = step.message.find("\n[LOG] ## sensitivity = ");
        const size_t diff = step.message.find("\n[LOG] ## mouseDiff = ");
        const size_t offset = step.message.find("\n[LOG] ## offset = ");
        EXPECT_TRUE(sensitivity != std::string::npos && sensitivity < diff && diff < offset &&
                    offset != std::string::npos)
            << step.message;
    }
    // Counts the entries that hold a figure. If a figure were logged by a separate call, there
    // would be more such entries than drag steps.
    EXPECT_TRUE(log.Containing("[LOG] ## ").size() == steps.size()) << "no figure has an entry of its own";
}

TEST(ClassicSliderTests, SliderElementsBuildNoChildComponents)
{
    // The double variants need the second parameter from multiple_params, and the single ones must
    // accept the same child. The smartcomponent beside it is the child that must be left out.
    for (const std::string tag : {"knob", "fader", "double_knob", "double_fader"})
    {
        Sliders sliders;
        sliders.P();
        sliders.AddParameter("b", 6, 0.0f);
        ASSERT_TRUE(
            sliders.Build("<" + tag +
                          R"( title="s" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar">)"
                          R"(<multiple_params param="b"/><smartcomponent title="inner" x="0" y="0" w="5" h="5"/>)"
                          "</" +
                          tag + ">"))
            << tag << ": " << sliders.Error();
        // Looked up as a plain Component because the four tags do not share one slider type here.
        EXPECT_NE(sliders.Find<juce::Component>("s"), nullptr) << tag;
        EXPECT_EQ(sliders.Find<juce::Component>("inner"), nullptr) << tag;
    }
}

TEST(ClassicSliderTests, AHorizontalBarFollowingTheMouseSpansItsWidthAndCircularWraps)
{
    Sliders sliders;
    sliders.P(0.0f);
    ASSERT_TRUE(sliders.Build(
        R"(<fader title="s" x="0" y="0" w="200" h="20" param="p" style="kHorizontalBar" follow-mouse="1" unbounded-drag="0"/>
                                 <fader title="c" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar" circular="1" unbounded-drag="0"/>)"))
        << sliders.Error();
    // 100 of the 200 pixels of width give 0.5. With the 250 pixels of the other bars the result
    // would be 0.4.
    gui::Drag(sliders.Get(), {0, 10}, {100, 10});
    EXPECT_NEAR(sliders.Parameter(5).value, 0.5f, 1e-4f);
    sliders.Parameter(5).value = 0.9f;
    // 75 pixels up add 75 / 250 = 0.3 to 0.9. The sum of 1.2 passes the end and comes back as 0.2,
    // where a slider that is not circular would stop at 1.
    gui::Drag(sliders.Get("c"), {10, 200}, {10, 125}, 1);
    EXPECT_NEAR(sliders.Parameter(5).value, 0.2f, 1e-4f);
}

TEST(ClassicSliderTests, AClickJumpsOnlyOutsideTheCursor)
{
    Sliders sliders;
    sliders.P(0.0f);
    ASSERT_TRUE(sliders.Build(std::string(kBar) + R"(/>
                              <fader title="cursor" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar" unbounded-drag="0" fader-cursor-size="30"/>)"))
        << sliders.Error();
    // Without fader-cursor-size a click leaves the value alone, however far it is from the current
    // position.
    gui::Click(sliders.Get(), {10, 150});
    EXPECT_FLOAT_EQ(sliders.Parameter(5).value, 0.0f);
    // Within half the cursor of the value: stays.
    gui::Click(sliders.Get("cursor"), {10, 290});
    EXPECT_FLOAT_EQ(sliders.Parameter(5).value, 0.0f);
    // The cursor is 30 high and rests at the bottom for value 0. The click at 290 was 10 pixels
    // from the bottom edge, less than half the cursor; this one is 150 away, so the value jumps to
    // the click, the middle of the height.
    gui::Click(sliders.Get("cursor"), {10, 150});
    EXPECT_NEAR(sliders.Parameter(5).value, 0.5f, 1e-4f);
}

TEST(ClassicSliderTests, ADoubleClickResetsAndTheReleaseGlidesBackToTheDefault)
{
    Sliders sliders;
    gui::FakeParameter& parameter = sliders.P(0.8f);
    // The default differs from the starting value and from both ends of the range, so a reset
    // cannot be mistaken for a clamp or for no change.
    parameter.defaultValue = 0.5f;
    ASSERT_TRUE(sliders.Build(std::string(kBar) + R"(/>
                              <fader title="r" x="0" y="0" w="20" h="300" param="p" style="kVerticalBar" unbounded-drag="0" automatic-reset-ms="100"/>)"))
        << sliders.Error();
    gui::DoubleClick(sliders.Get(), {10, 10});
    EXPECT_FLOAT_EQ(parameter.value, 0.5f);

    // A parameter that takes no reset keeps its value, as on the pad.
    parameter.value = 0.8f;
    // The flag is read at the time of the click, so it can be changed after the build. It is set
    // back below, before the glide to the default.
    parameter.resettable = false;
    gui::DoubleClick(sliders.Get(), {10, 10});
    EXPECT_FLOAT_EQ(parameter.value, 0.8f) << "a non-resettable parameter is left alone";
    parameter.resettable = true;

    Slider& glide = sliders.Get("r");
    // 125 pixels add 0.5 to 0.8, which is clamped to 1. The release at the end of the drag starts
    // the reset timer.
    gui::Drag(glide, {10, 200}, {10, 75}, 2);
    ASSERT_NEAR(parameter.value, 1.0f, 1e-4f);
    ASSERT_TRUE(glide.GetResetTimer().isTimerRunning());
    std::vector<float> values;
    // The callback is called by hand, so the test does not wait for real time. The bound of 20
    // ends the loop if the timer were to keep running.
    for (int tick = 0; tick < 20 && glide.GetResetTimer().isTimerRunning(); ++tick)
    {
        glide.GetResetTimer().timerCallback();
        values.push_back(parameter.value);
    }
    // Ten steps, linear, the last on the default.
    ASSERT_EQ(values.size(), 10u);
    // From 1 to the default 0.5 in ten equal steps is 0.05 a step, so the first tick shows 0.95.
    // The size is asserted before this because the last index is read next.
    EXPECT_NEAR(values[0], 0.95f, 1e-4f);
    EXPECT_NEAR(values[9], 0.5f, 1e-6f);
}

TEST(ClassicSliderTests, EveryPressIsOneGestureEvenWhenDisabledOrDestroyedMidDrag)
{
    Sliders sliders;
    sliders.P(0.2f);
    ASSERT_TRUE(sliders.Build(std::string(kBar) + "/>")) << sliders.Error();
    Slider& slider = sliders.Get();
    gui::MouseDown(slider, {10, 100});
    // The slider is disabled between press and release. The gesture opened by the press must still
    // be closed once, or the host would go on treating the parameter as held.
    slider.setEnabled(false);
    gui::MouseUp(slider, {10, 100});
    EXPECT_EQ(sliders.Gestures(), (Lines {"begin p", "end p"}));
    EXPECT_FALSE(slider.IsGestureOpen());

    slider.setEnabled(true);
    // Empties the journal so that the second half compares its own lines alone.
    sliders.mParameters.mJournal.clear();
    gui::MouseDown(slider, {10, 100});
    // Removes the slider while its gesture is open, and the end line has to come from that
    // removal, as no release follows. The slider reference must not be used from here on; the
    // journal belongs to the fixture and can still be read.
    sliders.mGui.mRoot.DeleteNamedChild(&slider);
    EXPECT_EQ(sliders.Gestures(), (Lines {"begin p", "end p"}));
}

TEST(ClassicSliderTests, DiscreteValuesAreQuantisedAndTypedValuesCommitted)
{
    Sliders sliders;
    gui::FakeParameter& parameter = sliders.P(0.0f, 5);
    ASSERT_TRUE(
        sliders.Build(R"(<knob title="s" x="0" y="0" w="60" h="30" param="p" style="kDraggableText" type-value="1"
                                 discrete-value-offset="1" unbounded-drag="0"/>)"))
        << sliders.Error();
    Slider& slider = sliders.Get();
    // 250 pixels span the range: 80 pixels reach index 1 of 5.
    gui::Drag(slider, {10, 200}, {10, 120}, 2);
    // 80 / 250 = 0.32 lies between the steps 0.25 and 0.5 and settles on the nearer one, 0.25.
    EXPECT_FLOAT_EQ(parameter.value, 0.25f);
    // The value text is the index plus discrete-value-offset, 1 + 1, while the text shown on the
    // knob, checked below, is the item's own name.
    EXPECT_EQ(slider.GetParamValueText(-1), "2");
    slider.UpdateViewFromModel(-1);
    EXPECT_EQ(slider.GetText(), "item1");

    // With type-value="1" a double click opens the editor, filled with the current value text,
    // instead of resetting the parameter.
    gui::DoubleClick(slider, {10, 10});
    juce::TextEditor* editor = slider.GetValueEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->getText(), "2");
    editor->setText("1", false);
    // The return key handler is called directly, so the test needs no keyboard focus. The typed 1
    // less the offset of 1 is index 0, so the value becomes 0.
    slider.textEditorReturnKeyPressed(*editor);
    EXPECT_FLOAT_EQ(parameter.value, 0.0f);
    EXPECT_FALSE(editor->isVisible());
    // The editor pointer is used again after the commit: the slider hides its editor and shows the
    // same one at the next double click.
    gui::DoubleClick(slider, {10, 10});
    editor->setText("abc", false);
    slider.textEditorReturnKeyPressed(*editor);
    EXPECT_FLOAT_EQ(parameter.value, 0.0f);
}

TEST(ClassicSliderTests, ATypedValueIsReadFromItsLeadingNumber)
{
    struct Case
    {
        const char* attributes;
        int count;
        const char* typed;
        float expected;
    };
    // The typed text is read up to where the number ends. "3.0" is taken as 3 for a discrete
    // parameter, and index 2 of 5 is 2 / 4 = 0.5. "2.5.1" stops at the second point and gives 2.5
    // of 10, or 0.25. "-." holds no digit, and the value stays at 0.
    const Case cases[] = {
        // Index 3 less the offset of 1: index 2 of 5.
        {R"(discrete-value-offset="1")", 5, "3.0", 0.5f},
        {R"(mapping="linear" mapping-min="0" mapping-max="10" mapping-precision="2")", 0, "2.5.1", 0.25f},
        {R"(mapping="linear" mapping-min="0" mapping-max="10" mapping-precision="2")", 0, "-.", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Sliders sliders;
        gui::FakeParameter& parameter = c.count > 0 ? sliders.P(0.0f, c.count) : sliders.P(0.0f);
        ASSERT_TRUE(sliders.Build(std::string(R"(<knob title="s" x="0" y="0" w="60" h="30" param="p")") +
                                  R"( style="kDraggableText" type-value="1" unbounded-drag="0" )" + c.attributes +
                                  "/>"))
            << sliders.Error();
        Slider& slider = sliders.Get();
        gui::DoubleClick(slider, {10, 10});
        juce::TextEditor* editor = slider.GetValueEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed, false);
        slider.textEditorReturnKeyPressed(*editor);
        EXPECT_NEAR(parameter.value, c.expected, 1e-5f);
    }
}

TEST(ClassicSliderTests, TypedContinuousValuesAreReadWhateverTheLocale)
{
    Sliders sliders;
    gui::FakeParameter& parameter = sliders.P(0.0f);
    ASSERT_TRUE(
        sliders.Build(R"(<knob title="s" x="0" y="0" w="60" h="30" param="p" style="kDraggableText" type-value="1"
                                 mapping="linear" mapping-min="0" mapping-max="10" mapping-precision="2" unbounded-drag="0"/>)"))
        << sliders.Error();
    Slider& slider = sliders.Get();
    // A decimal comma where the machine has the locale; the reading must not depend on it.
    const testkit::ScopedDecimalComma comma;
    // The comma locale is set after the build, so it covers the reading and the formatting of the
    // value but not the loading of the XML.
    gui::DoubleClick(slider, {10, 10});
    juce::TextEditor* editor = slider.GetValueEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("2.5", false);
    slider.textEditorReturnKeyPressed(*editor);
    // A reading that followed a comma locale would stop at the point, take 2 and give 0.2. The
    // text below must likewise be written with a point and two decimals.
    EXPECT_NEAR(parameter.value, 0.25f, 1e-5f);
    EXPECT_EQ(slider.GetParamValueText(-1), "2.50");
}

TEST(ClassicSliderTests, AStripKnobShowsTheFrameOfItsValue)
{
    Sliders sliders;
    gui::FakeParameter& parameter = sliders.P(0.0f);
    // No image-nb is given, so the frame count comes from the _4 at the end of the file name. The
    // frames are 20 pixels wide and shown at 40, which doubles the transparent corner to 10 x 10
    // pixels on the knob.
    sliders.WriteStrip("knob_4.astr", true);
    ASSERT_TRUE(sliders.Build(
        R"(<knob title="s" x="0" y="0" w="40" h="40" param="p" image="knob_4.astr" unbounded-drag="0"/>)"))
        << sliders.Error();
    Slider& slider = sliders.Get();
    const juce::Colour expected[] = {juce::Colours::red, juce::Colours::lime, juce::Colours::blue,
                                     juce::Colours::white};
    // The two inner values check how the frame is chosen: cutting 0.3 x 3 = 0.9 down to a whole
    // number would give the first frame, but the second is expected.
    const float values[] = {0.0f, 0.3f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        parameter.value = values[i];
        slider.UpdateViewFromModel(-1);
        // Frames are counted from 1.
        EXPECT_EQ(slider.GetCurrentFrame(), i + 1);
        // The sample at (30, 30) is pixel (15, 15) of the frame, well clear of the transparent
        // corner.
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(gui::PaintComponent(slider), 30, 30), expected[i], 4));
    }
    // The transparent corner of the frame lets clicks through.
    EXPECT_FALSE(slider.hitTest(2, 2));
    EXPECT_TRUE(slider.hitTest(30, 30));
}

TEST(ClassicSliderTests, AKnobWithoutAStripPaintsTheBarFromItsOriginToItsValue)
{
    // Without an image, and with an image whose frame count is given as 0.
    for (const char* image : {"", R"(image="plain.astr" image-nb="0")"})
    {
        SCOPED_TRACE(image);
        Sliders sliders;
        sliders.P(0.75f);
        // This name carries no frame count, unlike knob_4.astr, so the 0 in image-nb decides, and
        // the knob falls back to the bar although the strip exists.
        sliders.WriteStrip("plain.astr");
        ASSERT_TRUE(sliders.Build(std::string(R"(<knob title="s" x="0" y="0" w="40" h="40" param="p" origin="0.5" )") +
                                  image + R"( bg-color="#ff000000" fg-color="#ffff0000"/>)"))
            << sliders.Error();
        // From y = (1 - 0.75) x 40 = 10 down to the origin at y = 20.
        const juce::Image picture = gui::PaintComponent(sliders.Get());
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(picture, 20, 10), juce::Colours::red));
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(picture, 20, 19), juce::Colours::red));
        // Above and below the bar nothing is painted, not even the background colour, unlike the
        // horizontal and vertical bar styles.
        EXPECT_EQ(gui::PixelAt(picture, 20, 5).getAlpha(), 0);
        EXPECT_EQ(gui::PixelAt(picture, 20, 25).getAlpha(), 0);
    }
}

TEST(ClassicSliderTests, BarsFillFromTheirOriginWithinTheirInnerWidth)
{
    Sliders sliders;
    sliders.P(0.25f);
    ASSERT_TRUE(
        sliders.Build(R"(<fader title="h" x="0" y="0" w="200" h="20" param="p" style="kHorizontalBar" origin="0.5"
                                 bg-color="#ff000000" fg-color="#ffff0000"/>
                                 <fader title="v" x="0" y="0" w="21" h="100" param="p" style="kVerticalBar" inner-width="0.5"
                                 bg-color="#ff000000" fg-color="#ffff0000"/>)"))
        << sliders.Error();
    const juce::Image h = gui::PaintComponent(sliders.Get("h"));
    // Value 0.25 is x = 50 and origin 0.5 is x = 100, so red runs between them. Each edge is
    // sampled one pixel to either side, and the rest of the bar shows the background.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(h, 51, 10), juce::Colours::red));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(h, 99, 10), juce::Colours::red));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(h, 49, 10), juce::Colours::black));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(h, 101, 10), juce::Colours::black));
    const juce::Image v = gui::PaintComponent(sliders.Get("v"));
    // 11 pixels wide at x = 5, a quarter of the height from the bottom.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(v, 5, 90), juce::Colours::red));
    // Half of 21 is 10.5, rounded up to 11, and (21 - 11) / 2 = 5 leaves columns 5 to 15. Columns
    // 4 and 16 stay transparent because the background keeps to the inner width too. Without an
    // origin the fill starts at the bottom, so row 90 is red and row 50 is background.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(v, 15, 90), juce::Colours::red));
    EXPECT_EQ(gui::PixelAt(v, 4, 90).getAlpha(), 0);
    EXPECT_EQ(gui::PixelAt(v, 16, 90).getAlpha(), 0);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(v, 10, 50), juce::Colours::black));
}

TEST(ClassicSliderTests, TheFaderCursorTravelIsCroppedAndShifted)
{
    Sliders sliders;
    sliders.P(1.0f);
    // A single image serves as the cursor of a vertical fader, so neither the name nor an
    // attribute gives a frame count.
    sliders.mGui.mFolder.Write("cursor.png", Png(40, 20, juce::Colours::red));
    ASSERT_TRUE(
        sliders.Build(R"(<fader title="s" x="0" y="0" w="40" h="100" param="p" style="kVerticalFader" image="cursor.png"
                                 alpha-hit-test="0" cropping-min="10" cropping-max="10"/>)"))
        << sliders.Error();
    Slider& slider = sliders.Get();
    // At the top the cropped cursor reaches above the edge, clipped.
    const juce::Image image = gui::PaintComponent(slider);
    // With a cropping of 10 the cursor sits at y = -10 and covers the rows up to 9, so row 2 is
    // red and the middle of the fader is empty.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 20, 2), juce::Colours::red));
    EXPECT_EQ(gui::PixelAt(image, 20, 50).getAlpha(), 0);
    // Reference height 100 shown at 200: at the top 20 pixels above the edge, at the bottom 20 lower.
    slider.setSize(40, 200);
    // The cropping grows with the component, 10 x 200 / 100 = 20, but the cursor keeps its height
    // of 20. Its top thus travels from 200 at value 0 to -20 at value 1. The value is passed in,
    // so the parameter plays no part.
    EXPECT_EQ(slider.FaderCursorBounds(40, 20, 1.0f).getY(), -20);
    EXPECT_EQ(slider.FaderCursorBounds(40, 20, 0.0f).getY(), 200 - 20 + 20);
    EXPECT_EQ(slider.FaderCursorBounds(40, 20, 0.5f).getHeight(), 20);
}

TEST(ClassicSliderTests, BadSlidersFailWithTheirMessages)
{
    struct Case
    {
        const char* element;
        int items;
        const char* message;
    };
    // None of the images exist, so each message also tells how far loading came. knob.png fails on
    // the count before the file is looked for, while missing_4.png has its count in the name and
    // fails on the file. The last two give a count that is no number and one too large for an int.
    const Case cases[] = {
        {R"(<knob title="s" x="0" y="0" w="4" h="4" param="p" image="knob.png"/>)", 0,
         "Attribute (image-nb) required not defined"},
        {R"(<knob title="s" x="0" y="0" w="4" h="4" param="p" image="missing_4.png"/>)", 0,
         "Can't find image strip missing_4.png for slider s"},
        {R"(<fader title="s" x="0" y="0" w="4" h="4" param="p" style="kVerticalBar" discrete-value-offset="1"/>)", 0,
         "The slider attribute discrete-value-offset can be used only for discrete parameters."},
        {R"(<fader title="s" x="0" y="0" w="4" h="4" param="p" style="kVerticalBar" mapping="linear" mapping-min="0"/>)",
         0, "Attribute (mapping-max) required not defined"},
        {R"(<knob title="s" x="0" y="0" w="4" h="4" param="p" image="k.png" image-nb="many"/>)", 0,
         "invalid stoi argument"},
        {R"(<knob title="s" x="0" y="0" w="4" h="4" param="p" image="k.png" image-nb="99999999999"/>)", 0,
         "stoi argument out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        Sliders sliders;
        sliders.P(0.0f, c.items);
        // A number that cannot be parsed has to come back as a failed build with its text in
        // Error, not as an exception leaving Build.
        EXPECT_FALSE(sliders.Build(c.element));
        EXPECT_NE(sliders.Error().find(c.message), std::string::npos) << sliders.Error();
    }
}
