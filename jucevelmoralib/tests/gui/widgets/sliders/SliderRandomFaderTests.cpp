// Random faders: the random band and marker beside the fader box, the triangular sample, item snapping, and
// the tooltip variant's bar at the random value, its deviation reset and its "Generated: " template.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFaderRandom.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// Band, marker and box get a colour each, so one pixel tells which of them was painted on top.
const juce::Colour kBlue(0xFF0000FFu);
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kWhite(0xFFFFFFFFu);

// A plain-view vertical fader "r" (20 x 100, box 10 high) on "Level" (id 5) with "rand-amount" (6),
// "deviation" (7) and "rand-lock" (8).
struct RandomRig
{
    // The box size and colour are fixed here for every type, so images of two rigs differ only
    // through the type, the extra attributes and the values.
    explicit RandomRig(const std::string& type, const std::string& attributes, float value = 0.5f)
    {
        gui.AddParameter("Level", 5, value);
        gui.AddParameter("Amount", 6, 0.0f);
        gui.AddParameter("Deviation", 7, 0.5f);
        gui.AddParameter("Lock", 8, 0.0f);
        built = gui.Build(R"(<slider title="r" param="Level" type=")" + type +
                          R"(" x="0" y="0" w="20" h="100" fader-size="10" fader-color="FFFFFFFF" )" + attributes +
                          R"(><multiple_params param="Amount" title="rand-amount"/>)"
                          R"(<multiple_params param="Deviation" title="deviation"/>)"
                          R"(<multiple_params param="Lock" title="rand-lock"/></slider>)");
        slider = gui.Find<ISlider>("r");
        // Both casts give null for a type without the feature, "fader" for one. Such a rig may be
        // used only through its slider pointer.
        random = dynamic_cast<WithFaderRandom*>(slider);
        tooltip = dynamic_cast<WithFaderRandomAndTooltip*>(slider);
    }

    // Sets a companion parameter and tells the slider, as the binding would.
    void Set(std::int32_t id, float value)
    {
        gui.Parameter(id).value = value;
        slider->UpdateViewFromModel(id);
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithFaderRandom* random = nullptr;
    WithFaderRandomAndTooltip* tooltip = nullptr;
};

// Compares the pixels themselves, because the == of juce::Image only tells whether two images
// share the same data. Sizes are compared first, so the loop reads both images at valid positions.
bool SameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(RandomFader, BandAndMarkerBesideTheBox)
{
    RandomRig rig("randomfader", R"(rand-color="FF0000FF" rand-fader-color="FFFF0000")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The amount 0.2 lets the random value lie up to 0.2 either side of 0.5, and a deviation
    // parameter of 1 puts it at the upper end, 0.7.
    rig.Set(6, 0.2f);
    rig.Set(7, 1.0f);
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        // Band from 0.3 to 0.7 (y 27 to 73), the marker at 0.7 (y 32), the box at 0.5 (y 45 to 55).
        EXPECT_EQ(PixelAt(image, 10.0f, 65.0f, scale), kBlue) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 40.0f, scale), kBlue) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 32.0f, scale), kRed) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 50.0f, scale), kWhite) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 80.0f, scale).getAlpha(), 0) << scale;
        EXPECT_EQ(PixelAt(image, 10.0f, 20.0f, scale).getAlpha(), 0) << scale;
    }
    // "ShowRandomBackground" 0 leaves the marker alone.
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(rig.slider->GetSlot("ShowRandomBackground", slot));
    (*slot.GetSlotCallable<void(int)>())(0);
    const juce::Image image = testkit::gui::PaintComponent(*rig.slider, 1.0f);
    // The band's pixel is now transparent while the marker keeps its place and colour.
    EXPECT_EQ(PixelAt(image, 10.0f, 65.0f).getAlpha(), 0);
    EXPECT_EQ(PixelAt(image, 10.0f, 32.0f), kRed);
}

TEST(RandomFader, WithoutItsColourAmountOrWhileLockedItPaintsAsTheFader)
{
    RandomRig plain("fader", "");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    // The reference picture, painted at the same scale as the others because SameImage rejects
    // images of different size.
    const juce::Image fader = testkit::gui::PaintComponent(*plain.slider, 2.0f);
    struct Case
    {
        const char* attributes;
        float amount;
        float lock;
    };
    // Each case spoils one condition and meets the other two: no "rand-color", an amount of 0,
    // then the lock. A failure therefore points at the condition that was ignored.
    for (const Case& c : {Case {"", 0.2f, 0.0f}, Case {R"(rand-color="FF0000FF")", 0.0f, 0.0f},
                          Case {R"(rand-color="FF0000FF")", 0.2f, 1.0f}})
    {
        RandomRig rig("randomfader", c.attributes);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.Set(6, c.amount);
        // The deviation is at its end, so a marker drawn by mistake would stand away from the box
        // and show up in the comparison.
        rig.Set(7, 1.0f);
        rig.Set(8, c.lock);
        EXPECT_TRUE(SameImage(testkit::gui::PaintComponent(*rig.slider, 2.0f), fader))
            << c.attributes << " " << c.amount << " " << c.lock;
    }
}

TEST(RandomFader, TheSameParametersGiveTheSameBand)
{
    // The deviation is a parameter: the feature draws no random numbers of its own, so two sliders with the
    // same values paint the same band and marker.
    const auto paint = [] {
        // Every call builds a new rig, so nothing can be carried over from the first picture to
        // the second.
        RandomRig rig("randomfader", R"(rand-color="FF0000FF" triangle-random="1")", 0.4f);
        rig.Set(6, 0.3f);
        rig.Set(7, 0.8f);
        return testkit::gui::PaintComponent(*rig.slider, 2.0f);
    };
    EXPECT_TRUE(SameImage(paint(), paint()));
}

TEST(RandomFader, TriangularSampleStaysInsideItsRange)
{
    RandomRig rig("randomfader", R"(triangle-random="1" scaled-rand-amount="0")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Set(6, 0.5f);
    // The ends 0 and 1 are included because there one side of the range shrinks to nothing: at 0
    // the offset cannot be negative, at 1 it cannot be positive.
    for (const float v : {0.0f, 0.3f, 0.8f, 1.0f})
        for (const float deviation : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
        {
            // Set on the feature directly, past parameter 7, so the sample can be checked over -1
            // to 1 without the parameter's own 0 to 1 range.
            rig.random->mDeviation = deviation;
            const float e = rig.random->RandomOffset(v);
            // The room on either side is scaled by the amount of 0.5. For a value of 0.3 the
            // offset lies between -0.15 and 0.35, so value plus offset stays within 0 to 1.
            EXPECT_GE(e, -0.5f * v - 1e-6f) << v << " " << deviation;
            EXPECT_LE(e, 0.5f * (1.0f - v) + 1e-6f) << v << " " << deviation;
            // Comparing floats with == is fine here, as -1 and 1 are exact and come straight from
            // the list above.
            if (deviation == -1.0f)
            {
                EXPECT_NEAR(e, -0.5f * v, 1e-6f);
            }
            if (deviation == 1.0f)
            {
                EXPECT_NEAR(e, 0.5f * (1.0f - v), 1e-6f);
            }
        }
    rig.random->mDeviation = 0.0f;
    // At the value 0.5 the range is symmetric, -0.25 to 0.25, and the mode is an offset of 0.
    EXPECT_NEAR(rig.random->RandomOffset(0.5f), 0.0f, 1e-6f) << "the middle deviation is the mode";
}

TEST(RandomFader, DiscreteValuesSnapToItems)
{
    RandomRig rig("randomfader", R"(rand-color="FF0000FF")");
    // Five items stand at 0, 0.25, 0.5, 0.75 and 1. So 0.3 goes to item 1 at 0.25 and 0.59 to item
    // 2 at 0.5.
    rig.gui.Parameter(5).items = {"a", "b", "c", "d", "e"};
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    for (const auto& [value, snapped] : {std::pair {0.0f, 0.0f}, {0.3f, 0.25f}, {0.59f, 0.5f}, {1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(rig.random->SnapToItems(value), snapped) << value;
}

TEST(RandomFaderAndTooltip, BarAtTheRandomValueAndItsTemplate)
{
    RandomRig rig("radomfaderandtooltip", R"(discrete-colors="FF00FF00,FFFF0000,FF0000FF,FFFFFF00,FF00FFFF")", 0.3f);
    rig.gui.Parameter(5).items = {"1", "2", "3", "4", "5"};
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_NE(rig.tooltip, nullptr);
    // One colour for each of the five items below; the colour's position in the list is the item's
    // index.
    ASSERT_EQ(rig.tooltip->mDiscreteColours.size(), 5u);
    // With the deviation at its upper end the random value is 0.3 + 0.4 = 0.7, which snaps to
    // 0.75, item 3, whose text is "4".
    rig.Set(6, 0.4f);
    rig.Set(7, 1.0f);
    // Value at item 1, random value 0.7 at item 3: the bar is drawn there in item 3's colour.
    const auto move = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 90.0f});
    std::int32_t id = 5;
    // The template is checked after a mouse move throughout, since that is the event through which
    // these tests bring it up to date.
    rig.slider->HandleMouseEvent(SliderMouseMove, move, id);
    EXPECT_EQ(rig.slider->mStandardTooltip, "Generated: 4 / Initial: @");
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        // Item 3 stands at 0.75, so y = 25, and its colour is the fourth in "discrete-colors",
        // yellow.
        EXPECT_EQ(PixelAt(image, 10.0f, 100.0f - 100.0f * 0.75f, scale), juce::Colour(0xFFFFFF00u)) << scale;
    }
    // Locked: the bar sits at the value and the template is empty.
    rig.Set(8, 1.0f);
    rig.slider->HandleMouseEvent(SliderMouseMove, move, id);
    EXPECT_EQ(rig.slider->mStandardTooltip, "");
    // Unlocked again first, otherwise the lock alone would explain the empty template checked
    // next.
    rig.Set(8, 0.0f);
    // A random value on the value's own item says nothing.
    rig.Set(6, 0.05f);
    rig.slider->HandleMouseEvent(SliderMouseMove, move, id);
    EXPECT_EQ(rig.slider->mStandardTooltip, "");
    // Touching the slider resets the deviation.
    testkit::gui::MouseDown(*rig.slider, {10.0f, 90.0f});
    // The deviation was 1 and is back at its middle as soon as the button goes down, before any
    // drag or release.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.5f);
    testkit::gui::MouseUp(*rig.slider, {10.0f, 90.0f});
}

TEST(RandomFaderAndTooltip, ContinuousOctaveAndSlots)
{
    RandomRig rig("radomfaderandtooltip", R"(off-color="FF808080")", 0.5f);
    // Without items the text comes from the mapper: 0.5 + 0.2 = 0.7 reads as 70 on the range 0 to
    // 100.
    rig.gui.Parameter(5).mapper = MappingTools::PotardMapper(0.0f, 100.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Set(6, 0.2f);
    rig.Set(7, 1.0f);
    const auto move = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 90.0f});
    std::int32_t id = 5;
    rig.slider->HandleMouseEvent(SliderMouseMove, move, id);
    EXPECT_EQ(rig.slider->mStandardTooltip, "Generated: 70 / Initial: @");
    DeclarativeUI::SignalSlotEntry slot;
    // The same reset as a press on the slider, here asked for through a slot without arguments.
    ASSERT_TRUE(rig.slider->GetSlot("ResetDeviation", slot));
    (*slot.GetSlotCallable<void()>())();
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.5f);
    ASSERT_TRUE(rig.slider->GetSlot("SetOff", slot));
    (*slot.GetSlotCallable<void(int)>())(1);
    EXPECT_TRUE(rig.tooltip->mOff);
    const juce::Image image = testkit::gui::PaintComponent(*rig.slider, 1.0f);
    // y = 30 corresponds to the value 0.7 on the 100 pixel height.
    EXPECT_EQ(PixelAt(image, 10.0f, 30.0f), juce::Colour(0xFF808080u)) << "the bar in the off colour at 0.7";

    RandomRig plain("radomfaderandtooltip", "");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_FALSE(plain.slider->GetSlot("SetOff", slot)) << "no off colour, no slot";

    // Octave steps round towards the middle; the tooltip shows -2 to 2.
    for (const auto& [g, step] : {std::pair {0.3f, 0.5f}, {0.6f, 0.5f}, {0.1f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(WithFaderRandomAndTooltip::OctaveStep(g), step) << g;
    // The value 0.5 is the middle item, "0". The amount 0.5 with the deviation at its upper end
    // gives 1, the last octave step, so the generated text is "2".
    RandomRig octave("radomfaderandtooltip", R"(is-octave="1")", 0.5f);
    octave.gui.Parameter(5).items = {"-2", "-1", "0", "1", "2"};
    ASSERT_TRUE(octave.built) << octave.gui.Error();
    octave.Set(6, 0.5f);
    octave.Set(7, 1.0f);
    octave.slider->HandleMouseEvent(SliderMouseMove, move, id);
    EXPECT_EQ(octave.slider->mStandardTooltip, "Generated: 2 / Initial: @");
}

TEST(RandomFader, TheRandomFadersPublishNoFaderEntries)
{
    const std::pair<const char*, bool> cases[] = {
        {"fader", true}, {"randomfader", false}, {"radomfaderandtooltip", false}};
    for (const auto& [type, published] : cases)
    {
        // The rig writes "fader-size" and "fader-color" into the element for all three types, so
        // an entry missing from the table is due to the feature set and not to the element.
        RandomRig rig(type, "");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        const AttributeTable& table = rig.slider->GetAttributeTable();
        // Makes sure the rig really built the type under check before its missing entries are
        // taken as a result.
        EXPECT_EQ(table.GetAttribute("type").mGetter(*rig.slider).ToString(), type);
        for (const char* entry : {"fader-size", "fader-color"})
            EXPECT_EQ(table.Contains(entry), published) << type << " " << entry;
    }
}
