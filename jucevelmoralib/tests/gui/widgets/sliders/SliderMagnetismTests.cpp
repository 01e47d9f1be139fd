// Magnetic sliders: zones read from <zone> and <magnet-values>, the drag axis through them, the wheel from zone
// to zone and the zone tooltips.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithMagnetism.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical "magnetic" softbar "m" on "Level" (id 5), 100 pixels, 0.01 per pixel.
struct MagnetRig
{
    // The value and the mapper are set before the build because zones given in displayed units are
    // converted through the mapper while they are read. The constants go to the build separately
    // and carry the predefined styles.
    explicit MagnetRig(const std::string& children, const std::string& attributes = "", float value = 0.0f,
                       MappingTools::PotardMapper mapper = {}, const std::string& constants = "")
    {
        auto& parameter = gui.AddParameter("Level", 5, value);
        parameter.mapper = mapper;
        built = gui.Build(
            R"(<softbar title="m" param="Level" type="magnetic" x="0" y="0" w="20" h="100" sensitivity="0.01" )" +
                attributes + ">" + children + "</softbar>",
            constants);
        slider = gui.Find<ISlider>("m");
        // A cross cast from the slider interface to its magnetic side. A null slider gives a null
        // magnet, so tests check built before they use either pointer.
        magnet = dynamic_cast<WithMagnetism*>(slider);
    }

    // The offset is a distance along the drag axis, not a change of value. The result comes
    // straight from the calculation, without clamping, so it may lie outside 0 to 1.
    float Offset(float base, float offset) { return slider->OffsetValue(base, offset, 5).mValue; }
    float Value() { return gui.Parameter(5).value; }
    std::vector<DeclarativeUI::ParamDisplayInfo> Infos()
    {
        std::vector<DeclarativeUI::ParamDisplayInfo> infos;
        slider->GetParamDisplayInfos(infos);
        return infos;
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithMagnetism* magnet = nullptr;
};

// Three single values 0, 0.5 and 1, each 0.2 long: an axis from 0 to 0.6.
const char* kThreeMagnets = R"(<zone val="0" size="0.2"/><zone val="0.5" size="0.2"/><zone val="1" size="0.2"/>)";

// A zone ties a stretch of the drag axis (from, to) to a stretch of normalized values (valueFrom,
// valueTo). A magnet is a zone whose two values are equal: the axis advances while the value
// stands still.
void ExpectZone(const MagnetZone& z, float from, float to, float valueFrom, float valueTo, const std::string& what)
{
    EXPECT_NEAR(z.mFrom, from, 1e-5f) << what;
    EXPECT_NEAR(z.mTo, to, 1e-5f) << what;
    EXPECT_NEAR(z.mValueFrom, valueFrom, 1e-5f) << what;
    EXPECT_NEAR(z.mValueTo, valueTo, 1e-5f) << what;
}

juce::MouseWheelDetails Notch(float deltaY)
{
    // The braces zero the whole struct, so a notch is neither reversed nor inertial unless a test
    // sets it.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    return wheel;
}
} // namespace

TEST(Magnetism, MagnetValuesLayTheAxisOut)
{
    MagnetRig rig(R"(<magnet-values norm-values="0.25,0.75" dead-zone-size="0.1"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const auto& z = rig.magnet->mZones;
    // A linear stretch is as long as the values it covers and each magnet adds its dead zone, so
    // the axis is 0.25 + 0.1 + 0.5 + 0.1 + 0.25 = 1.2 long.
    ASSERT_EQ(z.size(), 5u);
    ExpectZone(z[0], 0.0f, 0.25f, 0.0f, 0.25f, "linear");
    ExpectZone(z[1], 0.25f, 0.35f, 0.25f, 0.25f, "magnet");
    ExpectZone(z[2], 0.35f, 0.85f, 0.25f, 0.75f, "linear");
    ExpectZone(z[3], 0.85f, 0.95f, 0.75f, 0.75f, "magnet");
    ExpectZone(z[4], 0.95f, 1.2f, 0.75f, 1.0f, "trailing");
    EXPECT_TRUE(z[1].mSkipAtDragStart && z[3].mSkipAtDragStart) << "every magnet of a value list skips";
    EXPECT_TRUE(rig.slider->mSliderTooltip) << "no zone has a text";

    // The first element gives no dead zone size and gets 0.1, which makes the axis 1.2 long again.
    // Normalizing divides every position by 1.2 and leaves the values alone, so the first magnet
    // runs from about 0.208 to 0.292.
    MagnetRig scaled(R"(<magnet-values norm-values="0.75"/><magnet-values norm-values="0.25" dead-zone-size="0.1"/>)",
                     R"(normalize-drag="1")");
    ASSERT_TRUE(scaled.built) << scaled.gui.Error();
    ASSERT_EQ(scaled.magnet->mZones.size(), 5u) << "several elements merge, sorted by value";
    ExpectZone(scaled.magnet->mZones[1], 0.25f / 1.2f, 0.35f / 1.2f, 0.25f, 0.25f, "scaled magnet");
    EXPECT_NEAR(scaled.magnet->mZones.back().mTo, 1.0f, 1e-5f);

    // Magnets at 0 and 1 and repeated values make nothing; an empty list and a trailing comma add nothing.
    struct Case
    {
        const char* values;
        std::size_t zones;
        float end;
    };
    // "0,0.5,0.5,1" keeps one magnet, at 0.5. Together with the stretches on both sides this makes
    // three zones and an axis of 0.5 + 0.1 + 0.5 = 1.1.
    for (const Case& c :
         {Case {"1", 1, 1.0f}, Case {"0,0.5,0.5,1", 3, 1.1f}, Case {"", 1, 1.0f}, Case {"0.5,", 3, 1.1f}})
    {
        MagnetRig list(std::string(R"(<magnet-values norm-values=")") + c.values + R"("/>)");
        ASSERT_TRUE(list.built) << c.values << ": " << list.gui.Error();
        ASSERT_EQ(list.magnet->mZones.size(), c.zones) << c.values;
        EXPECT_NEAR(list.magnet->mZones.back().mTo, c.end, 1e-5f) << c.values;
    }
    MagnetRig single(R"(<magnet-values norm-values="1"/>)");
    ExpectZone(single.magnet->mZones[0], 0.0f, 1.0f, 0.0f, 1.0f, "one linear zone");
}

TEST(Magnetism, ZonesFromTheirAttributesAndTheStyle)
{
    // Values in displayed units on a 0..100 mapping; ranges continue from the previous zone.
    MagnetRig mapped(
        R"(<zone mapped-val="50" size="0.1"/><zone mapped-val-to="100"/><zone val-from="0.2" val-to="0.4" from="2" to="3"/>)",
        "", 0.0f, MappingTools::PotardMapper(0.0f, 100.0f));
    ASSERT_TRUE(mapped.built) << mapped.gui.Error();
    const auto& z = mapped.magnet->mZones;
    ASSERT_EQ(z.size(), 3u);
    ExpectZone(z[0], 0.0f, 0.1f, 0.5f, 0.5f, "mapped magnet");
    // Without its own start this zone takes both its position (0.1) and its first value (0.5) from
    // the end of the previous one. Its length is the value range, 1 - 0.5, so it ends at 0.6.
    ExpectZone(z[1], 0.1f, 0.6f, 0.5f, 1.0f, "mapped range after it");
    // Explicit positions are kept even if they leave a gap on the axis, here from 0.6 to 2.
    ExpectZone(z[2], 2.0f, 3.0f, 0.2f, 0.4f, "explicit extent");
    // Unlike the magnets of a value list, a zone element does not skip unless it asks to.
    EXPECT_FALSE(z[0].mSkipAtDragStart);

    // Zones of the predefined style follow the element's, and sort by their start.
    MagnetRig styled(
        R"(<zone val="0.3" to="0.5" from="0.4"/>)", R"(predefined-style="zones")", 0.0f, {},
        R"(<predefined-styles><predefined-style title="zones"><zone val="0.1" size="0.2"/></predefined-style></predefined-styles>)");
    ASSERT_TRUE(styled.built) << styled.gui.Error();
    ASSERT_EQ(styled.magnet->mZones.size(), 2u);
    ExpectZone(styled.magnet->mZones[0], 0.4f, 0.5f, 0.3f, 0.3f, "element zone");
    // The style zone has a size but no start, so it begins where the element's zone ends: 0.5 +
    // 0.2 = 0.7. Its lower value of 0.1 does not move it forward, since the order follows
    // positions.
    ExpectZone(styled.magnet->mZones[1], 0.5f, 0.7f, 0.1f, 0.1f, "style zone, after the element's end");

    // Zones from a loop see its variable.
    MagnetRig looped(R"(<for src="i" from="1" to="3"><zone val="i*0.25" size="0.1"/></for>)");
    ASSERT_TRUE(looped.built) << looped.gui.Error();
    // The loop includes its upper bound: i = 1, 2 and 3 give the values 0.25, 0.5 and 0.75.
    ASSERT_EQ(looped.magnet->mZones.size(), 3u);
    EXPECT_FLOAT_EQ(looped.magnet->mZones[2].mValueFrom, 0.75f);
}

TEST(Magnetism, ReadingErrors)
{
    struct Case
    {
        const char* children;
        const char* message;
    };
    // The (m) in front of a message is the slider's title. The from="1" to="1" row fails because a
    // range of values needs some length on the axis, whereas a single value may sit on one point.
    // The last row shows that a faulty expression in an attribute also stops the build.
    const Case cases[] = {
        {R"(<zone val="0" size="1"/><magnet-values norm-values="0.5"/>)",
         "(m) WithMagnetism: <zone> and <magnet-values> are exclusive."},
        {"", "(m) WithMagnetism: need at least one <zone>."},
        {R"(<zone val="0.5"/>)",
         "(m) WithMagnetism: zones with val or mapped-val must have a size or from/to attributes"},
        {R"(<zone val-from="0" val-to="1" from="1" to="1"/>)",
         "(m) WithMagnetism: punctual zone can't have a val-from and a val-to"},
        {R"(<zone val="0" from="1" to="0.5"/>)",
         "(m) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
        {R"(<zone val-to="1" skip-at-drag-start="1"/>)",
         "(m) WithMagnetism: skip-at-drag-start is only for zones with a single 'val'."},
        {R"(<magnet-values/>)", "(m) magnet-values: needs either norm-values or mapped-values attribute."},
        {R"(<magnet-values norm-values="0.5" mapped-values="3"/>)",
         "(m) magnet-values: needs either norm-values or mapped-values attribute."},
        {R"(<zone val="0.5#" size="1"/>)", "Unknown character or missing operator"},
    };
    for (const Case& c : cases)
    {
        MagnetRig rig(c.children);
        EXPECT_FALSE(rig.built) << c.children;
        EXPECT_NE(rig.gui.Error().find(c.message), std::string::npos) << c.children << "\n" << rig.gui.Error();
    }
    // A style's magnet values with its own zones are exclusive too; the element's magnet values win over a
    // style's zones.
    MagnetRig styled(
        "", R"(predefined-style="both")", 0.0f, {},
        R"(<predefined-styles><predefined-style title="both"><zone val="0" size="1"/><magnet-values norm-values="0.5"/></predefined-style></predefined-styles>)");
    // The element has no zones of its own, so both kinds come from the style and the conflict
    // inside it is still reported.
    EXPECT_NE(styled.gui.Error().find("are exclusive"), std::string::npos) << styled.gui.Error();
    MagnetRig own(
        R"(<magnet-values norm-values="0.5"/>)", R"(predefined-style="zones")", 0.0f, {},
        R"(<predefined-styles><predefined-style title="zones"><zone val="0" size="1"/></predefined-style></predefined-styles>)");
    ASSERT_TRUE(own.built) << own.gui.Error();
    // Linear, magnet, linear: the zones come from the element's value list. The style's zone would
    // have made a single one, and no conflict is raised between the two sources.
    EXPECT_EQ(own.magnet->mZones.size(), 3u);
}

TEST(Magnetism, DragAxisThroughTheZones)
{
    MagnetRig rig(kThreeMagnets);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    struct Case
    {
        float base;
        float offset;
        float value;
    };
    // On the axis the value only takes 0, 0.5 and 1; past its end the position is the value.
    for (const Case& c : {Case {0.0f, 0.05f, 0.0f}, Case {0.0f, 0.15f, 0.5f}, Case {0.5f, 0.25f, 1.0f},
                          Case {1.0f, 0.15f, 0.65f}, Case {0.0f, -0.2f, -0.1f}, Case {0.5f, -0.15f, 0.0f}})
        EXPECT_NEAR(rig.Offset(c.base, c.offset), c.value, 1e-5f) << c.base << " + " << c.offset;
    // The zones belong to parameter 5. For id 6 the offset is simply added, so the result equals
    // 0.15 exactly.
    EXPECT_EQ(rig.slider->OffsetValue(0.0f, 0.15f, 6).mValue, 0.15f) << "other parameters are the view's";

    // Dragged below 0 through the kit the slider clamps.
    rig.gui.Parameter(5).value = 0.5f;
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 70.0f});
    EXPECT_FLOAT_EQ(rig.Value(), 0.0f);

    // With "value-wrap" the position wraps round the axis.
    MagnetRig wrap(kThreeMagnets, R"(value-wrap="1")");
    ASSERT_TRUE(wrap.built) << wrap.gui.Error();
    // The position 0.5 + 0.15 = 0.65 wraps by the axis length of 0.6 to 0.05, in the first zone.
    // The other way, 0.1 - 0.15 = -0.05 becomes 0.55, in the last one.
    EXPECT_NEAR(wrap.Offset(1.0f, 0.15f), 0.0f, 1e-5f);
    EXPECT_NEAR(wrap.Offset(0.0f, -0.15f), 1.0f, 1e-5f);
}

TEST(Magnetism, SkipAtDragStartLeavesTheMagnetAtOnce)
{
    // Value list magnets skip: a 1-pixel drag up from the magnet's value moves it.
    MagnetRig skip(R"(<magnet-values norm-values="0.25" dead-zone-size="0.1"/>)", "", 0.25f);
    ASSERT_TRUE(skip.built) << skip.gui.Error();
    testkit::gui::Drag(*skip.slider, {10.0f, 50.0f}, {10.0f, 49.0f}, 1);
    // The magnet covers 0.25 to 0.35 on the axis. Skipping starts the drag at the edge in the
    // direction of movement, so one pixel leads to 0.36 and the value 0.26. Starting from the
    // middle would have left it at 0.25.
    EXPECT_NEAR(skip.Value(), 0.26f, 1e-4f);
    // The drag goes on from where it left the magnet.
    testkit::gui::MouseDown(*skip.slider, {10.0f, 50.0f});
    // The events are made by hand so that they form one gesture: the button stays down and they
    // share the press point, which lets several moves be sent before the release.
    testkit::gui::MouseOptions held;
    held.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    held.dragged = true;
    held.downAt = juce::Point<float>(10.0f, 50.0f);
    for (const float y : {49.0f, 48.0f, 45.0f})
        skip.slider->mouseDrag(testkit::gui::MakeMouseEvent(*skip.slider, {10.0f, y}, held));
    skip.slider->mouseUp(testkit::gui::MakeMouseEvent(*skip.slider, {10.0f, 45.0f}, held));
    // The value was 0.26 at the press and the pointer ends five pixels higher, which gives 0.31.
    // Adding up the distances of the three moves, 1 + 2 + 5, would wrongly give 0.34.
    EXPECT_NEAR(skip.Value(), 0.31f, 1e-4f);

    // A magnet without it holds until the pointer has crossed half its length.
    MagnetRig hold(R"(<zone val-to="0.25"/><zone val="0.25" size="0.1"/><zone val-to="1"/>)", "", 0.25f);
    ASSERT_TRUE(hold.built) << hold.gui.Error();
    testkit::gui::Drag(*hold.slider, {10.0f, 50.0f}, {10.0f, 49.0f}, 1);
    EXPECT_FLOAT_EQ(hold.Value(), 0.25f);
    testkit::gui::Drag(*hold.slider, {10.0f, 50.0f}, {10.0f, 44.0f}, 1);
    EXPECT_NEAR(hold.Value(), 0.26f, 1e-4f);

    // A press on another parameter forgets the pressed value.
    std::int32_t other = 6;
    const auto press = testkit::gui::MakeMouseEvent(*hold.slider, {10.0f, 50.0f});
    hold.magnet->HandleMouseEvent(SliderMousePress, press, other);
    // -1 lies outside the normalized range, so it can stand for "no value pressed" without being
    // mistaken for a real one.
    EXPECT_EQ(hold.magnet->mValueAtMouseDown, -1.0f);
}

TEST(Magnetism, WheelStepsFromZoneToZone)
{
    MagnetRig rig(kThreeMagnets, R"(use-wheel="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const auto e = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f});
    std::int32_t id = 5;
    // The size of the notch does not matter here: 0.2 moves a whole zone each time, from 0 to 0.5
    // and then to 1.
    for (const float expected : {0.5f, 1.0f})
    {
        EXPECT_TRUE(rig.slider->HandleMouseWheel(e, Notch(0.2f), id));
        EXPECT_FLOAT_EQ(rig.Value(), expected);
    }
    // The result tells whether the wheel was handled, not whether the value changed.
    EXPECT_TRUE(rig.slider->HandleMouseWheel(e, Notch(0.2f), id)) << "a notch up at the end is consumed";
    EXPECT_FLOAT_EQ(rig.Value(), 1.0f);
    juce::MouseWheelDetails reversed = Notch(0.2f);
    // The delta stays positive while the flag turns the direction round, so the slider steps back
    // from 1 to 0.5.
    reversed.isReversed = true;
    EXPECT_TRUE(rig.slider->HandleMouseWheel(e, reversed, id));
    EXPECT_FLOAT_EQ(rig.Value(), 0.5f);
    juce::MouseWheelDetails inertial = Notch(0.2f);
    inertial.isInertial = true;
    // Inertial events and a zero delta are left unhandled and take no step, so the running on of a
    // trackpad cannot carry the slider through the zones.
    EXPECT_FALSE(rig.slider->HandleMouseWheel(e, inertial, id));
    EXPECT_FALSE(rig.slider->HandleMouseWheel(e, Notch(0.0f), id));

    // Inside a linear zone the wheel is the slider's; at its ends it jumps to the next zone.
    MagnetRig linear(R"(<zone val-to="0.5"/><zone val="0.8" size="0.1"/>)", "", 0.25f);
    ASSERT_TRUE(linear.built) << linear.gui.Error();
    EXPECT_FALSE(linear.slider->HandleMouseWheel(e, Notch(0.2f), id));
    linear.gui.Parameter(5).value = 0.5f;
    // 0.5 is the end of the linear zone, so a notch up cannot move further inside it and goes to
    // the magnet at 0.8, across the values that no zone covers.
    EXPECT_TRUE(linear.slider->HandleMouseWheel(e, Notch(0.2f), id));
    EXPECT_FLOAT_EQ(linear.Value(), 0.8f);
}

TEST(Magnetism, ValuesBetweenZonesBelongToTheNearerOne)
{
    MagnetRig rig(R"(<zone val-to="0.2"/><zone val="0.6" from="0.3" to="0.4"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const auto& zones = rig.magnet->mZones;
    struct Case
    {
        float value;
        std::size_t zone;
    };
    // The zones cover the values 0 to 0.2 and 0.6 alone. 0.35 is 0.15 from the first and 0.25 from
    // the second; 0.45 is the other way round. At 0.4, halfway, the lower zone wins, and values
    // beyond the ends go to the outermost zone.
    for (const Case& c : {Case {0.1f, 0}, Case {0.35f, 0}, Case {0.45f, 1}, Case {0.4f, 0}, Case {0.9f, 1},
                          Case {-0.5f, 0}, Case {0.6f, 1}})
        EXPECT_EQ(&rig.magnet->FindZoneByValue(c.value), &zones[c.zone]) << c.value;
}

TEST(Magnetism, ZoneTooltips)
{
    MagnetRig rig(R"(<magnet-values norm-values="0.25" tooltip="{nval*100:1} % {zval}"/>)", "", 0.25f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Once a zone has a text, the slider's own value tooltip is off and the zones supply the
    // entries.
    EXPECT_FALSE(rig.slider->mSliderTooltip);
    auto infos = rig.Infos();
    ASSERT_EQ(infos.size(), 1u);
    // The part after the colon is the number of decimals: 0.25 x 100 with one decimal gives 25.0.
    // Without it, zval is written with three significant digits, as 1.00 here and 0.500 below.
    EXPECT_EQ(infos[0].mValueText, "25.0 % 1.00");
    EXPECT_EQ(infos[0].mParamId, 5);
    EXPECT_EQ(infos[0].mDisplayName, "Level");
    // The stretch after the last magnet shows its text too, with zval across the stretch.
    rig.gui.Parameter(5).value = 0.625f;
    infos = rig.Infos();
    ASSERT_EQ(infos.size(), 1u);
    // zval is the place within the zone's values: (0.625 - 0.25) / (1 - 0.25) = 0.5.
    EXPECT_EQ(infos[0].mValueText, "62.5 % 0.500");

    // Only some zones with a text: no value tooltip in the others.
    MagnetRig some(R"(<zone val="0" size="0.2" tooltip="low {mval:0}"/><zone val-to="1"/>)", "", 0.5f,
                   MappingTools::PotardMapper(0.0f, 10.0f));
    ASSERT_TRUE(some.built) << some.gui.Error();
    // 0.5 belongs to the second zone, which has no text. No standard entry takes its place,
    // because the other zone has one.
    EXPECT_TRUE(some.Infos().empty());
    some.gui.Parameter(5).value = 0.0f;
    infos = some.Infos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].mValueText, "low 0");

    // Without any text the standard entry stays.
    MagnetRig none(kThreeMagnets);
    EXPECT_EQ(none.Infos().size(), 1u);

    // A field that does not evaluate, or decimals that are not an integer, log and add no entry.
    for (const char* text : {"{nval+}", "{nval:x}", "{nval:1.5}"})
    {
        // The capture is opened before the slider exists and renewed for each text, so a line
        // logged for an earlier text cannot satisfy the search.
        testkit::LogCapture log {"gui debug\n"};
        MagnetRig bad(std::string(R"(<zone val="0" size="1" tooltip=")") + text + R"("/>)");
        // A faulty text does not stop the build; it is evaluated only when the entries are asked
        // for.
        ASSERT_TRUE(bad.built) << bad.gui.Error();
        EXPECT_TRUE(bad.Infos().empty()) << text;
        bool logged = false;
        for (const auto& line : log.Lines())
            logged = logged ||
                     line.message.find(std::string("Failed to evaluate expression ") + text) != std::string::npos;
        EXPECT_TRUE(logged) << text;
    }
    // Unclosed braces are kept as they stand.
    EXPECT_EQ(WithMagnetism::ExpandTooltip("{nval", 0.5f, 1.0f, 0.0f), "{nval");
    // The first number is nval: 0.5 with two decimals gives 0.50, and 0.5 x 2 with none gives 1.
    EXPECT_EQ(WithMagnetism::ExpandTooltip("a {nval:2} b {nval*2:0}", 0.5f, 1.0f, 0.0f), "a 0.50 b 1");
}

TEST(Magnetism, AnAxisEndingAtZeroNeitherScalesNorWraps)
{
    // The only zone starts and ends at 0, so the axis has no length. Scaling it to 2 or wrapping a
    // position round it would divide by zero and spread infinities or NaN into the value.
    MagnetRig rig(R"(<zone val="0.5" from="0" to="0"/>)", R"(normalize-drag="2" value-wrap="1")", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // NaN compares unequal to everything, so this check also fails if the scaling was attempted as
    // 0 / 0.
    EXPECT_EQ(rig.magnet->mZones[0].mTo, 0.0f);
    for (const float offset : {-0.1f, 0.0f, 0.1f})
        EXPECT_TRUE(std::isfinite(rig.Offset(0.5f, offset))) << offset;
    // The same through real mouse events, where the result is written to the parameter and then
    // painted.
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    EXPECT_TRUE(std::isfinite(rig.Value()));
    for (const float scale : {1.0f, 2.0f})
        EXPECT_FALSE(testkit::gui::PaintComponent(*rig.slider, scale).isNull());
}
