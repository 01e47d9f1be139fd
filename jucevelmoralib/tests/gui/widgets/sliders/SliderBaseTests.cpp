// The slider base built from descriptions: the factory's keys, the common attributes, value setting with
// items, precisions and reverse, and the pointer, wheel, double-click and timer behaviour on fake parameters.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <locale>
#include <cmath>
#include <optional>
#include <string>

using JuceVelmoraLib::ISlider;
using testkit::gui::WidgetFromXml;

namespace
{
// Builds sliders from short XML elements bound to fake parameters and checks what the parameter
// finally holds. A rig registers the parameters and builds one slider, then tests send it drags,
// wheel moves, double clicks or timer ticks, or call its value methods directly. The stored value
// and the displayed one are checked separately, because a reversed slider shows 1 minus what it
// stores. The fixed height of 200 pixels matters to the drag tests, and the parameters' journal
// shows how many gestures were opened and closed.
constexpr const char* kGeometry = R"( x="0" y="0" w="40" h="200")";

// A slider "s" bound to "Cutoff" (id 5) with the extra attributes.
struct SliderRig
{
    // Does not assert, so that a test can inspect a failed build. The slider pointer belongs to
    // the widget tree in gui and is usable only after a successful build.
    explicit SliderRig(const std::string& attributes, float value = 0.5f, const std::string& tag = "slider")
    {
        gui.AddParameter("Cutoff", 5, value);
        gui.AddParameter("Reso", 6, 0.25f);
        built = gui.Build("<" + tag + " title=\"s\" param=\"Cutoff\"" + kGeometry + " " + attributes + "/>");
        slider = gui.Find<ISlider>("s");
    }
    // Reads what the parameter stores, not what the slider shows. The two differ when the slider
    // is reversed.
    float Value() { return gui.Parameter(5).value; }
    // Counts journal entries equal to the whole line, such as "begin Cutoff", so a test can prove
    // that a gesture opened or closed exactly once.
    int Count(const std::string& line)
    {
        int n = 0;
        for (const auto& entry : gui.mParameters.mJournal)
            n += entry == line ? 1 : 0;
        return n;
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};
} // namespace

TEST(SliderFactory, PlainSlidersReportTheirKeys)
{
    // A missing type, an empty one and the explicit "slider" all have to lead to the same plain
    // slider.
    for (const char* type : {"", " type=\"\"", " type=\"slider\""})
    {
        SliderRig rig(type);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        ASSERT_NE(rig.slider, nullptr);
        EXPECT_EQ(rig.slider->GetViewName(), "slider");
        EXPECT_EQ(rig.slider->GetFeatureSetName(), "");
        const auto& table = rig.slider->GetAttributeTable();
        EXPECT_EQ(table.GetName(), "slider");
        ASSERT_NE(table.FindAttribute("type"), nullptr);
        EXPECT_TRUE(table.GetAttribute("type").IsReadOnly());
        // The attribute reports an empty text even when the description wrote type="slider": the
        // plain feature set has no name of its own.
        EXPECT_EQ(table.GetAttribute("type").mGetter(*rig.slider).ToString(), "");
        EXPECT_NE(table.FindAttribute("use-wheel"), nullptr);
        EXPECT_NE(table.FindAttribute("alpha-hit-test"), nullptr) << "the smart component entries are kept";
    }
}

TEST(SliderFactory, RecordsTheKindAsWritten)
{
    struct Case
    {
        std::string element;
        std::string kind;
    };
    // The recorded kind is the type, an underscore and the view, or the view alone when no type is
    // written. An explicit "slider" is kept, hence slider_softbar, and a view given as an
    // attribute counts like one given by the tag.
    const Case cases[] = {
        {"<softbar title=\"s\" param=\"Cutoff\" x=\"0\" y=\"0\" w=\"40\" h=\"20\"/>", "softbar"},
        {"<softbar title=\"s\" param=\"Cutoff\" x=\"0\" y=\"0\" w=\"40\" h=\"20\" type=\"slider\"/>", "slider_softbar"},
        {"<slider title=\"s\" param=\"Cutoff\" view=\"softknob\" type=\"fader\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" fader-size=\"10\"/>",
         "fader_softknob"},
    };
    for (const Case& c : cases)
    {
        WidgetFromXml gui;
        gui.AddParameter("Cutoff", 5);
        // Recording has to be switched on before Build, since the names are collected while the
        // element is built.
        gui.mGui.mBuilder.GetContext().mRecordUsedComponents = true;
        ASSERT_TRUE(gui.Build(c.element)) << c.element << " " << gui.Error();
        const auto& kinds = gui.mGui.mBuilder.GetContext().mUsedComponentNames;
        EXPECT_EQ(kinds.count("ISlider"), 1u) << c.element;
        EXPECT_EQ(kinds.count(c.kind), 1u) << c.element;
    }
}

TEST(SliderFactory, UnknownKeysFailWithTheirMessages)
{
    struct Case
    {
        std::string element;
        std::string error;
    };
    // Keys are matched with their case: "Fader" and "Main" fail although "fader" and "main" are
    // accepted elsewhere in these tests. A mapping-max without its mapping-min is refused. The
    // unknown mapping is given both bounds, so that its name is what fails.
    const Case cases[] = {
        {"<slider title=\"s\" param=\"Cutoff\" view=\"knob\"/>", "ISlider: view unknown:'knob'"},
        {"<slider title=\"s\" param=\"Cutoff\" type=\"Fader\"/>",
         "ISlider: slider unknown. view:'slider', type='Fader'"},
        {"<slider title=\"s\" param=\"Cutoff\" type=\"nosuchset\"/>",
         "ISlider: slider unknown. view:'slider', type='nosuchset'"},
        {"<slider title=\"s\" param=\"Cutoff\" mapping-max=\"2\"/>", "Attribute (mapping-min) required not defined"},
        {"<slider title=\"s\" param=\"Cutoff\" snap-to-precision=\"Main\"/>",
         "Unknown value for snap-to-precision: Main"},
        {"<slider title=\"s\" param=\"Cutoff\" drag-release-pos=\"top\"/>", "slider: unknown drag-release-pos : 'top'"},
        {"<slider title=\"s\" param=\"Cutoff\" mapping=\"Nope\" mapping-min=\"0\" mapping-max=\"1\"/>",
         "Potard Mapping not found Nope"},
    };
    for (const Case& c : cases)
    {
        WidgetFromXml gui;
        gui.AddParameter("Cutoff", 5);
        EXPECT_FALSE(gui.Build(c.element)) << c.element;
        EXPECT_NE(gui.Error().find(c.error), std::string::npos) << c.element << " -> " << gui.Error();
    }
}

TEST(SliderAttributes, ReadsTheCommonSettings)
{
    SliderRig rig(R"(sensitivity="0.008" horizontal="1" reverse="true" use-wheel="1" discrete-value-offset="3"
        mapping="InvX" mapping-min="20" mapping-max="20000" mapping-precision="2" automatic-reset-ms="100"
        hover-animation="2" custom-reset-value="0.25" drag-release-pos="value" snap-to-precision="main")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ISlider& s = *rig.slider;
    // The fine step is a sixteenth of the normal one: 0.008 / 16 = 0.0005.
    EXPECT_FLOAT_EQ(s.mFineSensitivity, 0.0005f);
    EXPECT_EQ(s.mOrientation, 1);
    EXPECT_TRUE(s.mReverse);
    EXPECT_TRUE(s.mUseWheel);
    EXPECT_EQ(s.mDiscreteValueOffset, 3);
    EXPECT_TRUE(s.mHasMapping);
    EXPECT_TRUE(s.mHasPrecision);
    EXPECT_FLOAT_EQ(s.mMapper.GetMin(), 20.0f);
    // With no separate fine-tune precision in the description, mapping-precision sets both the
    // normal and the fine number of decimals.
    EXPECT_EQ(s.mMapper.GetMinDecimals(), 2);
    EXPECT_EQ(s.mMapper.GetMaxDecimals(), 2);
    EXPECT_EQ(s.mResetTimer.mDurationMs, 100);
    EXPECT_TRUE(s.mHoverAnimation);
    EXPECT_EQ(s.mCustomResetValue.value_or(-1.0f), 0.25f);
    EXPECT_EQ(s.mDragReleasePos, JuceVelmoraLib::DragReleasePos::Value);
    EXPECT_EQ(s.mSnapToPrecision, JuceVelmoraLib::SnapToPrecision::Main);
    // A slider without attributes does not take the wheel. The temporary rig lives until the end
    // of this statement, so reading through its pointer is valid.
    EXPECT_FALSE(SliderRig("").slider->mUseWheel);

    // The table setter changes the field and does not repaint.
    s.GetAttributeTable().GetAttribute("reverse").mSetter(s, JuceVelmoraLib::AttributeValue(false));
    EXPECT_FALSE(s.mReverse);
}

// The mapping's bounds and precisions are leading numbers of their texts; a host locale with a decimal comma
// (many Linux hosts set one) must not cut "0.5" to 0.
TEST(SliderAttributes, MappingBoundsAndPrecisionsReadTheSameInAHostLocaleWithADecimalComma)
{
    std::optional<testkit::ScopedDecimalComma> comma(std::in_place);
    // Each text tests one part of the leading-number rule: a blank before the number is skipped,
    // units after it are ignored, "2x" gives 2, and a text with no number at all gives 0.
    SliderRig rig(R"(mapping="linear" mapping-min=" 0.5" mapping-max="20.5dB" mapping-precision="2x"
        mapping-precision-finetune="abc")");
    // The comma locale is needed only while the description is read. An optional lets it end here,
    // before the checks.
    comma.reset();
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FLOAT_EQ(rig.slider->mMapper.GetMin(), 0.5f);
    EXPECT_FLOAT_EQ(rig.slider->mMapper.GetMax(), 20.5f);
    EXPECT_EQ(rig.slider->mMappingPrecision, 2);
    EXPECT_EQ(rig.slider->mFineTunePrecision, 0);
}

TEST(SliderAttributes, MouseModifierTexts)
{
    // The result adds up JUCE's modifier flags: Ctrl is 2 and the left button 16, together 18.
    EXPECT_EQ(ISlider::ParseMouseModifiers("ctrl+left"), 18);
    // "any" discards what was collected before it: Shift's 1 is dropped and only Alt's 4 remains.
    EXPECT_EQ(ISlider::ParseMouseModifiers("shift+any+alt"), 4);
    // The empty piece between the two plus signs is skipped, leaving 2 + 1 = 3. An empty text is
    // likewise no modifier rather than an error, while an unknown name throws.
    EXPECT_EQ(ISlider::ParseMouseModifiers("ctrl++shift"), 3);
    EXPECT_EQ(ISlider::ParseMouseModifiers(""), 0);
    EXPECT_EQ(testkit::MessageOf([] { ISlider::ParseMouseModifiers("ctrl+meta"); }), "unknown mouse modifier 'meta'");
}

TEST(SliderValues, ItemsPrecisionsAndReverse)
{
    {
        SliderRig rig("");
        rig.gui.Parameter(5).items = {"a", "b", "c", "d", "e"};
        // With five items, the value picks one of five equal slots and is then stored as index /
        // 4. 0.99 x 5 = 4.95 falls in slot 4, which is 1.0.
        EXPECT_FLOAT_EQ(rig.slider->SetValueFor(0.99f, 5, false, false), 1.0f);
        EXPECT_FLOAT_EQ(rig.Value(), 1.0f);
        // 0.6 x 5 = 3, so slot 3 and 3 / 4 = 0.75. Rounding to the nearest quarter would have
        // given 0.5.
        EXPECT_FLOAT_EQ(rig.slider->SetValueFor(0.6f, 5, false, false), 0.75f);
        rig.gui.Parameter(5).items = {"only"};
        // With one item, index / (count - 1) would divide by zero. The value has to be 0.
        EXPECT_FLOAT_EQ(rig.slider->SetValueFor(0.7f, 5, false, false), 0.0f);
    }
    {
        SliderRig rig("");
        MappingTools::PotardMapper mapper;
        mapper.SetMinDecimals(2);
        mapper.SetMaxDecimals(3);
        rig.slider->mPrecisionOffset = 0.0f;
        // The last argument chooses between the mapper's two precisions: false rounds to the 2
        // normal decimals, true to the 3 fine ones.
        EXPECT_FLOAT_EQ(rig.slider->SetValue(0.12345f, 5, mapper, false), 0.12f);
        EXPECT_FLOAT_EQ(rig.slider->SetValue(0.12345f, 5, mapper, true), 0.123f);
        rig.slider->mPrecisionOffset = 0.003f;
        // The offset shifts the rounding grid, so a fine adjustment survives a coarse move: 0.12 +
        // 0.003 = 0.123 although just two decimals are asked for.
        EXPECT_FLOAT_EQ(rig.slider->SetValue(0.12345f, 5, mapper, false), 0.123f);
    }
    {
        SliderRig rig("reverse=\"1\"", 0.8f);
        // A stored 0.8 is shown as 1 - 0.8 = 0.2. Setting goes the other way: 0.3 is returned as
        // the shown value, while 1 - 0.3 = 0.7 reaches the parameter.
        EXPECT_FLOAT_EQ(rig.slider->mDisplayedValue, 0.2f);
        EXPECT_FLOAT_EQ(rig.slider->SetValueFor(0.3f, 5, false, false), 0.3f);
        EXPECT_FLOAT_EQ(rig.Value(), 0.7f);
    }
}

TEST(SliderValues, TooltipTemplateAndValueTextsIgnoreTheLocale)
{
    SliderRig rig("show-standard-tooltip=\"Cut @\" mapping-precision=\"2\"", 0.5f);
    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos;
    rig.slider->GetParamDisplayInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    // A search for the last occurrence limited to position 0 tests for a prefix. The digits that
    // replace the @ are left open here.
    EXPECT_EQ(infos[0].mValueText.rfind("Cut ", 0), 0u) << infos[0].mValueText;

    // A host that switched the locale to a decimal comma changes no text and no read-back.
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale takes ownership of the facet, so it needs no delete. The call returns the
    // previous global locale, which has to be put back at the end because it affects the whole
    // process.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    std::optional<testkit::ScopedDecimalComma> comma(std::in_place);
    EXPECT_EQ(JuceVelmoraLib::SliderNumbers::FixedText(0.5, 2), "0.50");
    EXPECT_EQ(JuceVelmoraLib::SliderNumbers::ParseWholeFloat("0.25").value_or(-1.0f), 0.25f);
    EXPECT_EQ(rig.slider->GetParamValueText(5), "0.50");
    // The explicit 3 wins over the slider's own precision of 2, hence one more digit than the text
    // above.
    EXPECT_EQ(rig.slider->GetValueText(-1, false, false, 3), "0.500");
    MappingTools::PotardMapper mapper;
    mapper.SetMinDecimals(1);
    mapper.SetMaxDecimals(1);
    // If the rounding went through a text, a decimal comma could stop the read-back after the
    // zero. The right result is 0.26 rounded to one decimal.
    EXPECT_FLOAT_EQ(rig.slider->SetValue(0.26f, 5, mapper, false), 0.3f);
    comma.reset();
    std::locale::global(previous);
}

TEST(SliderValues, ValueTextUsesTheFineTuneDigitsOnlyWhenTheyShowMore)
{
    struct Case
    {
        const char* attributes;
        float value;
        const char* text;
    };
    // The extra fine-tune digits appear only when they are not just zeros: 0.5 stays "0.5" because
    // "0.500" says no more, while 0.125 needs all three digits, as one would show 0.1.
    const Case cases[] = {
        {"mapping-precision=\"2\"", 0.5f, "0.50"},
        {"mapping-precision=\"1\" mapping-precision-finetune=\"3\"", 0.5f, "0.5"},
        {"mapping-precision=\"1\" mapping-precision-finetune=\"3\"", 0.125f, "0.125"},
        // A fine-tune precision below the main one never cuts the main precision's digits.
        {"mapping-precision=\"2\" mapping-precision-finetune=\"1\"", 0.5f, "0.50"},
        {"mapping-precision=\"3\" mapping-precision-finetune=\"0\"", 0.25f, "0.250"},
    };
    for (const Case& c : cases)
    {
        SliderRig rig(c.attributes, c.value);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_EQ(rig.slider->GetParamValueText(5), c.text) << c.attributes << " at " << c.value;
    }
}

TEST(SliderValues, WholeTextNumbers)
{
    using JuceVelmoraLib::SliderNumbers::ParseWholeFloat;
    // The text must be a number from end to end, unlike the mapping attributes, which accept
    // trailing units. A decimal comma is refused as well, not read as 0.
    for (const char* bad : {"", "-", ".", "1.2.3", "1-2", "abc", "0,5"})
        EXPECT_FALSE(ParseWholeFloat(bad).has_value()) << bad;
    EXPECT_EQ(ParseWholeFloat("-1.5").value_or(0.0f), -1.5f);
    // A small negative number that rounds to zero loses its sign, so "-0.00" is never shown here.
    EXPECT_EQ(JuceVelmoraLib::SliderNumbers::FixedText(-0.0001, 2), "0.00");
}

TEST(SliderDrag, OneGestureWithTheDragSteps)
{
    struct Case
    {
        const char* attributes;
        juce::ModifierKeys mods;
        float travel;
        float expected;
    };
    // Ctrl divides the step by 16: 125 x 0.00025 = 0.03125 on top of 0.5. With wrapping, 0.5 + 150
    // x 0.004 = 1.1 comes round to 0.1. A negative travel is a drag down: 0.5 - 50 x 0.004 = 0.3.
    const Case cases[] = {
        {"", {}, 125.0f, 1.0f}, // 0.5 + 125 x 0.004
        {"", juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 125.0f, 0.53125f},
        {"", {}, -50.0f, 0.3f},
        {"value-wrap=\"1\"", {}, 150.0f, 0.1f},
        {"sensitivity=\"0.001\"", {}, 100.0f, 0.6f},
    };
    for (const Case& c : cases)
    {
        SliderRig rig(std::string("unbounded-drag=\"0\" ") + c.attributes, 0.5f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Component y grows downwards, so the travel is subtracted to make a positive one a drag
        // up.
        testkit::gui::Drag(*rig.slider, {20.0f, 150.0f}, {20.0f, 150.0f - c.travel}, 5, c.mods);
        EXPECT_NEAR(rig.Value(), c.expected, 1e-4f) << c.attributes << " travel " << c.travel;
        // The drag is split into five moves, yet they have to form one gesture, with one begin and
        // one end in the journal.
        EXPECT_EQ(rig.Count("begin Cutoff"), 1);
        EXPECT_EQ(rig.Count("end Cutoff"), 1);
    }
}

// A horizontal slider moves with a drag up or down as with one right or left; one that follows the pointer
// keeps to its own axis.
TEST(SliderDrag, AHorizontalSliderFollowsVerticalDragsToo)
{
    struct Case
    {
        const char* attributes;
        juce::Point<float> travel;
        float expected;
    };
    // Travel is in component coordinates, so a negative y is up. With follow-mouse the sideways
    // position alone counts, and since that does not change, the value stays at 0.5.
    const Case cases[] = {
        {"horizontal=\"1\"", {0.0f, -50.0f}, 0.7f}, // up raises: 0.5 + 50 x 0.004
        {"horizontal=\"1\"", {0.0f, 50.0f}, 0.3f},  // down lowers
        {"horizontal=\"1\"", {50.0f, 0.0f}, 0.7f},  // right raises, as before
        {"horizontal=\"1\" follow-mouse=\"1\"", {0.0f, -50.0f}, 0.5f},
        {"", {50.0f, 0.0f}, 0.5f}, // a vertical slider ignores sideways drags
    };
    for (const Case& c : cases)
    {
        SliderRig rig(std::string("unbounded-drag=\"0\" ") + c.attributes, 0.5f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        const juce::Point<float> from(20.0f, 100.0f);
        testkit::gui::Drag(*rig.slider, from, from + c.travel, 5);
        EXPECT_NEAR(rig.Value(), c.expected, 1e-4f) << c.attributes << " travel " << c.travel.toString();
    }
}

TEST(SliderDrag, ItemStepsAndFollowMouse)
{
    SliderRig rig("");
    const auto e = testkit::gui::MakeMouseEvent(*rig.slider, {1.0f, 1.0f});
    rig.gui.Parameter(5).items.assign(11, "x");
    // Eleven items would allow 0.0667 / 10, about 0.0067 per pixel, which is more than the
    // ordinary 0.004, so the ordinary step stays.
    EXPECT_FLOAT_EQ(rig.slider->GetDragStep(e, 5), 0.004f);
    rig.gui.Parameter(5).items.assign(51, "x");
    // Fifty-one items are 0.02 apart and the step falls to about 0.00133, so 15 pixels of travel
    // move by one item. The ordinary step would pass an item every 5 pixels.
    EXPECT_FLOAT_EQ(rig.slider->GetDragStep(e, 5), 0.0666666701f / 50.0f);
    rig.gui.Parameter(5).items.clear();
    rig.slider->mFollowMouse = true;
    // When following the pointer, the whole 0..1 range spans the slider's height of 200 pixels, so
    // the value keeps pace with the pointer. The item list is cleared first to take its step out
    // of the comparison.
    EXPECT_FLOAT_EQ(rig.slider->GetDragStep(e, 5), 1.0f / 200.0f);
}

TEST(SliderDrag, ExceptionsStayInsideTheHandlers)
{
    SliderRig rig("unbounded-drag=\"0\"");
    rig.gui.Parameter(5).throwOnSet = true;
    // The parameter throws from inside the mouse handlers. The exception must not travel on into
    // the toolkit's event dispatch, and the stored value must remain as it was.
    EXPECT_NO_THROW(testkit::gui::Drag(*rig.slider, {20.0f, 150.0f}, {20.0f, 100.0f}, 3));
    EXPECT_NO_THROW(testkit::gui::DoubleClick(*rig.slider, {20.0f, 150.0f}));
    EXPECT_FLOAT_EQ(rig.Value(), 0.5f);
}

TEST(SliderDrag, DisabledDragKeepsTheValue)
{
    struct Case
    {
        bool dragDisabled;
        bool editorSelected;
        juce::ModifierKeys mods;
        float expected;
    };
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    // An ordinary drag of 50 pixels gives 0.5 + 50 x 0.004 = 0.7. The last row shows that Shift by
    // itself does not block it: that takes the editor's selection as well.
    const Case cases[] = {
        {true, false, {}, 0.5f},
        {false, true, shift, 0.5f}, // the widget editor drags the selected component
        {false, true, {}, 0.7f},    // selected without Shift: an ordinary drag
        {false, false, shift, 0.7f},
    };
    for (const Case& c : cases)
    {
        SliderRig rig("unbounded-drag=\"0\"");
        rig.slider->mDragDisabled = c.dragDisabled;
        rig.slider->mDebugToolSelected = c.editorSelected;
        testkit::gui::Drag(*rig.slider, {20.0f, 150.0f}, {20.0f, 100.0f}, 3, c.mods);
        EXPECT_NEAR(rig.Value(), c.expected, 1e-4f) << c.dragDisabled << c.editorSelected;
    }
}

TEST(SliderWheel, DiscreteAndDragModes)
{
    {
        SliderRig rig("use-wheel=\"1\" discrete-wheel=\"1\"", 0.5f);
        rig.gui.Parameter(5).items = {"a", "b", "c", "d", "e"};
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 0.5f);
        // Five items are 0.25 apart, and one notch moves by one item whatever its size. The two
        // notches down that follow lead from 0.75 to 0.25.
        EXPECT_FLOAT_EQ(rig.Value(), 0.75f);
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, -0.5f);
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, -0.5f);
        EXPECT_FLOAT_EQ(rig.Value(), 0.25f);
        rig.gui.Parameter(5).items = {"one"};
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 0.5f);
        EXPECT_FLOAT_EQ(rig.Value(), 0.25f) << "a single item gives no step";
    }
    {
        SliderRig rig("use-wheel=\"1\"", 0.5f);
        // Each notch is 20 pixels at 0.004, the first one too.
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 1.0f);
        // 20 x 0.004 = 0.08 is added to 0.5. The second notch adds the same again, so the first
        // one is not swallowed by starting a gesture.
        EXPECT_NEAR(rig.Value(), 0.58f, 1e-4f);
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 1.0f);
        EXPECT_NEAR(rig.Value(), 0.66f, 1e-4f);
    }
    {
        SliderRig rig("", 0.5f);
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 1.0f);
        testkit::gui::Wheel(*rig.slider, {5.0f, 5.0f}, 1.0f);
        EXPECT_FLOAT_EQ(rig.Value(), 0.5f) << "without use-wheel the parent scrolls";
    }
}

TEST(SliderReset, DoubleClickAndTheGlide)
{
    {
        SliderRig rig("", 0.7f);
        rig.gui.Parameter(5).defaultValue = 0.2f;
        testkit::gui::DoubleClick(*rig.slider, {5.0f, 5.0f});
        EXPECT_FLOAT_EQ(rig.Value(), 0.2f);
    }
    {
        SliderRig rig("custom-reset-value=\"0.4\"", 0.7f);
        testkit::gui::DoubleClick(*rig.slider, {5.0f, 5.0f});
        // The description's custom value is used for the reset.
        EXPECT_FLOAT_EQ(rig.Value(), 0.4f);
    }
    {
        SliderRig rig("automatic-reset-ms=\"100\" unbounded-drag=\"0\"", 0.5f);
        rig.gui.Parameter(5).defaultValue = 0.0f;
        testkit::gui::Drag(*rig.slider, {20.0f, 150.0f}, {20.0f, 100.0f}, 2);
        auto& timer = rig.slider->mResetTimer;
        EXPECT_TRUE(timer.isTimerRunning());
        // The 100 ms glide is divided into ten steps of 10 ms. The drag has first raised the value
        // to 0.5 + 50 x 0.004 = 0.7.
        EXPECT_EQ(timer.mRemaining, 10);
        EXPECT_EQ(timer.mLastIntervalMs, 10);
        const float start = timer.mStartValue;
        timer.timerCallback();
        // Each tick covers a tenth of the way from the start to the target. The target is 0, so
        // nine tenths of the start value are left after the first.
        EXPECT_NEAR(rig.Value(), start * 0.9f, 1e-4f);
        EXPECT_EQ(timer.mLastIntervalMs, 1) << "the second tick follows at once";
        // Nine more calls complete the ten steps. The value must land on the target exactly and
        // the timer must stop itself.
        for (int i = 0; i < 9; ++i)
            timer.timerCallback();
        EXPECT_FLOAT_EQ(rig.Value(), 0.0f);
        EXPECT_FALSE(timer.isTimerRunning());
        EXPECT_EQ(rig.Count("end Cutoff"), 1) << "the glide writes outside the gesture";
    }
}

// A parameter whose reset value (0.25) is not its default (0.75): a double click and the glide after a release
// both end on the reset value, stored as it is whether or not the slider is reversed.
TEST(SliderReset, TheResetValueNotTheDefault)
{
    for (const bool reversed : {false, true})
    {
        const std::string reverse = reversed ? "reverse=\"1\" " : "";
        {
            SliderRig rig(reverse, 0.6f);
            // Default and reset value are chosen as mirror images, 0.75 and 0.25, so a reset that
            // wrongly mirrored the value for a reversed slider would store 0.75 and be caught.
            rig.gui.Parameter(5).defaultValue = 0.75f;
            rig.gui.Parameter(5).resetValue = 0.25f;
            testkit::gui::DoubleClick(*rig.slider, {5.0f, 5.0f});
            EXPECT_FLOAT_EQ(rig.Value(), 0.25f) << "reversed " << reversed;
            // The displayed value is still mirrored: a stored 0.25 shows as 0.75 when reversed.
            EXPECT_FLOAT_EQ(rig.slider->GetGuiValue(5), reversed ? 0.75f : 0.25f);
        }
        {
            SliderRig rig(reverse + "automatic-reset-ms=\"100\" unbounded-drag=\"0\"", 0.6f);
            rig.gui.Parameter(5).defaultValue = 0.75f;
            rig.gui.Parameter(5).resetValue = 0.25f;
            testkit::gui::Drag(*rig.slider, {20.0f, 150.0f}, {20.0f, 100.0f}, 2);
            auto& timer = rig.slider->mResetTimer;
            ASSERT_TRUE(timer.isTimerRunning());
            for (int i = 0; i < 10; ++i)
                timer.timerCallback();
            EXPECT_FLOAT_EQ(rig.Value(), 0.25f) << "reversed " << reversed;
            EXPECT_FALSE(timer.isTimerRunning());
        }
    }
}

TEST(SliderViewUpdate, OnlyThePaintedParameterAndNewValues)
{
    SliderRig rig("");
    rig.gui.Parameter(5).value = 0.9f;
    // The parameter changed without notice, and this update names another id, so the display has
    // to keep 0.5. The change is picked up when the slider's own id arrives.
    rig.slider->UpdateViewFromModel(6);
    EXPECT_FLOAT_EQ(rig.slider->mDisplayedValue, 0.5f);
    rig.slider->UpdateViewFromModel(5);
    EXPECT_FLOAT_EQ(rig.slider->mDisplayedValue, 0.9f);
    EXPECT_FLOAT_EQ(rig.slider->GetZoom(), 1.0f);
}

// The slider's own slots and signals are registered when first asked for, under every view, and act on it.
TEST(SliderSignalsAndSlots, EachViewOffersTheSlidersOwnWhenAskedFor)
{
    using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
    using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
    for (const char* tag : {"slider", "softknob", "softbar", "textslider"})
    {
        // The wheel starts disabled so that the DisableWheel slot has something to change.
        SliderRig rig("use-wheel=\"0\"", 0.5f, tag);
        ASSERT_TRUE(rig.built) << tag << ": " << rig.gui.Error();
        ISlider& s = *rig.slider;
        // One entry is reused: each successful lookup fills it with the slot or signal just asked
        // for, so it has to be used before the next lookup.
        SignalSlotEntry entry;
        ASSERT_TRUE(s.GetSlot("Reverse", entry)) << tag;
        (*entry.GetSlotCallable<void(std::int32_t)>())(1);
        EXPECT_TRUE(s.mReverse) << tag;
        ASSERT_TRUE(s.GetSlot("DisableWheel", entry)) << tag;
        (*entry.GetSlotCallable<void(std::int32_t)>())(0);
        // The argument 0 means "not disabled", so the call turns the wheel on. The wheel move
        // further down depends on it to change the value.
        EXPECT_TRUE(s.mUseWheel) << tag;
        ASSERT_TRUE(s.GetSlot("SetSliderTooltip", entry)) << tag;
        (*entry.GetSlotCallable<void(const std::string&)>())("Cutoff of the filter");
        EXPECT_EQ(s.mStandardTooltip, "Cutoff of the filter") << tag;
        EXPECT_TRUE(s.HasSlot("SetParamIdxToPaint")) << tag;
        // Names have to match completely. One extra letter is not enough to find the real slot.
        EXPECT_FALSE(s.HasSlot("SetParamIdxToPaints")) << tag;

        std::vector<double> scaled;
        std::vector<std::int32_t> wheels;
        ASSERT_TRUE(s.GetSignal("ValueScaledChanged", entry)) << tag;
        // The handlers capture the two local vectors by reference and record what arrives.
        // Connecting has to come before the wheel move, or there would be nothing to record.
        auto onValue = GetSignalObject<void(double, double)>(entry)->connect(
            [&](double, double value) { scaled.push_back(value); });
        ASSERT_TRUE(s.GetSignal("MouseWheelMove", entry)) << tag;
        auto onWheel = GetSignalObject<void(std::int32_t)>(entry)->connect(
            [&](std::int32_t up) { wheels.push_back(up); });
        testkit::gui::Wheel(s, {5.0f, 5.0f}, 1.0f);
        EXPECT_FALSE(scaled.empty()) << tag;
        EXPECT_FALSE(wheels.empty()) << tag;
        // The vectors are declared after the rig and are therefore destroyed before the slider.
        // Disconnecting first makes sure no late signal writes into a vector that is gone.
        onValue.disconnect();
        onWheel.disconnect();
    }
}
