// The tutorial editor's step model: a "screen" element read into a step (older forms upgraded, unknown styles
// and slots skipped) and written back into the same element, with zones kept at the GUI's scale.
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepModel.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::TutoEditor;
using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace
{
// An overlay whose scale factor the test chooses, with no GUI behind it.
class ScaledZones : public TutoZoneSelection
{
public:
    explicit ScaledZones(float scale) : TutoZoneSelection("Zones"), mScale(scale) {}
    float GetScaleFactor() const override { return mScale; }
    float mScale;
};

// One "screen" element parsed in place; the buffer lives as long as the document.
struct Screen
{
    // The text is copied because parsing in place writes into its buffer, which a string literal
    // does not allow.
    explicit Screen(const std::string& text) : buffer(text.begin(), text.end())
    {
        // rapidxml reads up to a zero terminator, which the copied characters do not include.
        buffer.push_back('\0');
        document.parse<0>(buffer.data());
    }
    XmlNode* Element() { return document.first_node("screen"); }

    // Declared before the document, so it is destroyed after the nodes that point into it.
    std::vector<char> buffer;
    XmlDocument document;
};

// Pairs come in document order, so a comparison checks the order of the attributes as well as
// their values.
Pairs Attributes(const XmlNode* node)
{
    Pairs pairs;
    for (const auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        pairs.emplace_back(a->name(), a->value());
    return pairs;
}

// Lists direct children in order; grandchildren are left out.
Names Children(const XmlNode* node)
{
    Names names;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        names.emplace_back(child->name());
    return names;
}
} // namespace

TEST(TutoStepModel, TheOlderFocusFormGoesToComponentsOrListenersByItsCondition)
{
    struct Case
    {
        const char* text;
        Names components;
        Names listeners;
    };
    // Without cond, focus replaces the components: "a;b" gives way to "c". With cond="next" the
    // components stay and "c" becomes a listener; with an empty cond the focus name is dropped.
    // The last row shows the splitting: "a;;b" keeps its empty middle name, and an empty attribute
    // gives one empty name, not an empty list.
    const Case cases[] = {
        {R"(<screen components="a;b" focus="c"/>)", {"c"}, {}},
        {R"(<screen cond="next" components="a;b" focus="c"/>)", {"a", "b"}, {"c"}},
        {R"(<screen cond="" components="a;b" focus="c"/>)", {"a", "b"}, {}},
        {R"(<screen components="a;;b" listeners=""/>)", {"a", "", "b"}, {""}},
    };
    for (const Case& c : cases)
    {
        Screen screen(c.text);
        const StepController step(0, screen.Element(), nullptr);
        EXPECT_EQ(step.components, c.components) << c.text;
        EXPECT_EQ(step.listeners, c.listeners) << c.text;
    }
}

TEST(TutoStepModel, TextsBecomeBodiesAndTheTextAttributeGoes)
{
    testkit::LogCapture log("gui debug\n");
    Screen screen(R"(<screen title="T" text="first" cond="next"><keep a="1"/>)"
                  R"(<body text="second" style="header"/><body style="image" text="no path"/>)"
                  R"(<body style="image" path="tutorials/a.png"/><body style="nope" text="x"/><body text="no style"/>)"
                  R"(</screen>)");
    StepController step(0, screen.Element(), nullptr);
    // Of six texts three remain: the attribute's "first", "second" and the image with a path. The
    // image without a path, the unknown style and the body without a style are left out.
    ASSERT_EQ(step.substeps.size(), 3u);
    EXPECT_EQ(step.substeps[0].text, "first");
    EXPECT_EQ(step.substeps[0].style, kTutoStyleBody);
    EXPECT_EQ(step.substeps[1].style, kTutoStyleHeader);
    // An image has no text of its own, so its path is kept in the text field.
    EXPECT_EQ(step.substeps[2].text, "tutorials/a.png");
    EXPECT_EQ(step.substeps[2].style, kTutoStyleImage);
    EXPECT_EQ(step.title, "T");
    EXPECT_TRUE(log.Contains("[StepController::StepController] Style not found : nope"));

    // Writing removes the text attribute, since "first" is now a body; leaving both would give
    // that text twice at the next reading. The foreign keep element stays in front.
    step.WriteComponentsAndListeners(screen.document);
    XmlNode* element = screen.Element();
    EXPECT_EQ(Attributes(element), (Pairs {{"title", "T"}, {"cond", "next"}}));
    EXPECT_EQ(Children(element), (Names {"keep", "body", "body", "body"}));
    const XmlNode* body = element->first_node("body");
    EXPECT_EQ(Attributes(body), (Pairs {{"text", "first"}, {"style", "body"}}));
    EXPECT_EQ(Attributes(body->next_sibling()->next_sibling()),
              (Pairs {{"path", "tutorials/a.png"}, {"style", "image"}}));
}

TEST(TutoStepModel, NameListsAndSignalsAreWrittenBackInTheirForm)
{
    testkit::LogCapture log("gui debug\n");
    Screen screen(R"(<screen components="" cond="next"><signal dest="b" slot="SwitchOn" value="7"/>)"
                  R"(<signal dest="a" slot="SwitchOn"/><signal dest="b" slot="SwitchOff"/>)"
                  R"(<signal dest="c" slot="Toggle"/><signal slot="SwitchOn"/></screen>)");
    StepController step(0, screen.Element(), nullptr);
    // The destination is the key, so the later of the two signals for "b" wins and gives 2. The
    // value attribute plays no part: "b" had 7 there. The unknown slot and the signal without a
    // destination are skipped.
    EXPECT_EQ(step.signals, (std::map<std::string, int> {{"a", 1}, {"b", 2}}));
    EXPECT_TRUE(log.Contains("[StepController::StepController] slot not found : Toggle"));
    // 9 stands for no slot, so writing logs it and leaves "d" out of the element.
    step.signals["d"] = 9;

    step.WriteComponentsAndListeners(screen.document);
    XmlNode* element = screen.Element();
    // An empty list keeps its attribute; a missing one with nothing to say stays missing.
    EXPECT_EQ(Attributes(element), (Pairs {{"components", ""}, {"cond", "next"}}));
    // Signals are written from the map, so "a" now comes before "b" although the file had them the
    // other way round.
    EXPECT_EQ(Children(element), (Names {"signal", "signal"}));
    EXPECT_EQ(Attributes(element->first_node()), (Pairs {{"dest", "a"}, {"slot", "SwitchOn"}, {"value", "1"}}));
    EXPECT_EQ(Attributes(element->last_node()), (Pairs {{"dest", "b"}, {"slot", "SwitchOff"}, {"value", "1"}}));
    EXPECT_TRUE(log.Contains("[StepController::WriteComponentsAndListeners] Slot not found : 9"));

    // Joining drops empty names, so {"", "x", "y"} becomes "x;y". The listeners attribute did not
    // exist before and is added at the end.
    step.components = {"", "x", "y"};
    step.listeners = {"l"};
    step.WriteComponentsAndListeners(screen.document);
    EXPECT_EQ(Attributes(element), (Pairs {{"components", "x;y"}, {"cond", "next"}, {"listeners", "l"}}));
}

TEST(TutoStepModel, ANewStepIsAScreenWithThreeAttributesInOrder)
{
    XmlDocument document;
    StepController step(4, document, nullptr);
    EXPECT_EQ(step.title, "No Title");
    step.WriteComponentsAndListeners(document);
    EXPECT_EQ(Attributes(step.element), (Pairs {{"cond", "next"}, {"components", ""}, {"title", "No Title"}}));
    EXPECT_EQ(step.element->first_node(), nullptr);

    // An empty preset creates no attribute, but it does not remove an existing one either: after a
    // real preset the attribute stays with an empty value.
    step.SetPreset("", document);
    EXPECT_EQ(step.element->first_attribute("preset"), nullptr);
    step.SetPreset("/Zorvek/Tutorials/a_Step1", document);
    step.SetPreset("", document);
    ASSERT_NE(step.element->first_attribute("preset"), nullptr);
    EXPECT_STREQ(step.element->first_attribute("preset")->value(), "");
}

TEST(TutoStepModel, ZonesGoThroughTheScaleAndMayLoseAUnit)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> scaled;
        Pairs written;
    };
    // Scaling rounds to the nearest number, halves to the even one, and writing divides back and
    // cuts. At 1.25, x goes 10 -> 12.5 -> 12 and back 9.6 -> 9, while w goes 30 -> 37.5 -> 38 and
    // back 30.4 -> 30. At 1.1, w is 33, and 33 / 1.1 lands just under 30 in floating point, so 29
    // is written.
    const Case cases[] = {
        {1.5f, {15, 30, 45, 60}, {{"x", "10"}, {"y", "20"}, {"w", "30"}, {"h", "40"}, {"id", "z"}}},
        {1.25f, {12, 25, 38, 50}, {{"x", "9"}, {"y", "20"}, {"w", "30"}, {"h", "40"}, {"id", "z"}}},
        {1.1f, {11, 22, 33, 44}, {{"x", "10"}, {"y", "20"}, {"w", "29"}, {"h", "40"}, {"id", "z"}}},
    };
    for (const Case& c : cases)
    {
        ScaledZones overlay(c.scale);
        // Numbers may have leading blanks, a plus sign or trailing letters: " +10" is 10 and
        // "20px" is 20. The second zone lacks h and is skipped, which leaves one.
        Screen screen(R"(<screen><zone x=" +10" y="20px" w="30" h="40" id="z"/><zone x="1" y="2" w="3"/></screen>)");
        StepController step(0, screen.Element(), &overlay);
        ASSERT_EQ(step.zones.size(), 1u) << c.scale;
        EXPECT_EQ(step.zones[0].bounds, juce::Rectangle<int>(10, 20, 30, 40));
        EXPECT_EQ(step.zones[0].scaledBounds, c.scaled) << c.scale;
        // The written values come from scaledBounds, not from bounds: at 1.25 x is written as 9
        // although bounds still holds 10.
        step.WriteComponentsAndListeners(screen.document);
        EXPECT_EQ(Attributes(screen.Element()->first_node("zone")), c.written) << c.scale;
    }
}

TEST(TutoStepModel, AZoneNumberThatIsNoNumberThrows)
{
    struct Case
    {
        const char* text;
        bool outOfRange;
    };
    // An offset-y that is present but empty throws, whereas a missing one is accepted in the test
    // above. 99999999999 does not fit a 32-bit int, hence the other exception type.
    const Case cases[] = {
        {R"(<screen><zone x="abc" y="1" w="1" h="1"/></screen>)", false},
        {R"(<screen><zone x="1" y="1" w="1" h="1" offset-y=""/></screen>)", false},
        {R"(<screen><zone x="99999999999" y="1" w="1" h="1"/></screen>)", true},
    };
    // The constructor itself throws, so no half-read step is left behind.
    for (const Case& c : cases)
    {
        Screen screen(c.text);
        if (c.outOfRange)
            EXPECT_THROW(StepController(0, screen.Element(), nullptr), std::out_of_range) << c.text;
        else
            EXPECT_THROW(StepController(0, screen.Element(), nullptr), std::invalid_argument) << c.text;
    }
}
