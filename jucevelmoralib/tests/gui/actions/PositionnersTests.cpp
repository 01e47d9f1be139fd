// Layout positioners (named layouts by slot and by parameter, resizes, hidden placements, a parent of no
// size) and relative positioners (sides, gaps, size and visibility taken from the reference, conditions, a
// deleted reference), with their errors.
#include "jucevelmoralib/src/actions/Positionners.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::Positionner;
using JuceVelmoraLib::PositionnerControlled;
using JuceVelmoraLib::RelativePositionner;
using namespace actiontest;

namespace
{
// The context holds raw pointers to the components. parent is declared before components, so the
// children are destroyed first, and a positioner, being local to its test, goes before both.
class Positioners : public ActionFixture
{
protected:
    Positioners() { parent.setBounds(0, 0, 200, 100); }

    // The returned reference stays valid while more components are added, since the vector moves
    // the pointers and not the objects.
    SmartComponent& Add(const std::string& name, juce::Rectangle<int> bounds)
    {
        components.push_back(std::make_unique<SmartComponent>(name));
        parent.addAndMakeVisible(*components.back());
        components.back()->setBounds(bounds);
        context.mComponents[name] = components.back().get();
        return *components.back();
    }

    // The root tag picks the factory, so both error tables share this helper. The "pos" in the
    // expected messages is the instance name passed here.
    std::string Failure(const std::string& xml)
    {
        return testkit::MessageOf([&] {
            const auto* element = Parse(xml);
            if (std::string(element->name()) == "positionner")
                Positionner::Create(element, "pos", context);
            else
                RelativePositionner::Create(element, "pos", context);
        });
    }

    void UseLayout(Positionner& positioner, std::int32_t index)
    {
        Call<void(std::int32_t)>(positioner, "UseLayout", index);
    }

    SmartComponent parent {"parent"};
    std::vector<std::unique_ptr<SmartComponent>> components;
};

// PW and PH are the parent's width and height when the positioner is created: with 200 by 100,
// PH/2 is 50. Slots 0 and 2 share the layout "left", so slots and layouts are not one to one.
const char* const kLayouts = R"X(
    <layout name="left"><component name="a" x="0" y="PH/2"/><component name="b" center-x="PW/2" x="20" hide="1"/></layout>
    <layout name="right"><component name="a" center-x="150" center-y="10"/><component name="b"/></layout>
    <layouts><item name="left"/><item name="right"/><item name="left"/></layouts>)X";
} // namespace

TEST_F(Positioners, NamedLayoutsApplyBySlot)
{
    // The parent attribute may name a string constant: PARENT is resolved to root before the
    // component is looked up.
    context.AddStringConstant("PARENT", "root", false);
    context.mComponents["root"] = &parent;
    SmartComponent& a = Add("a", {10, 10, 20, 10});
    SmartComponent& b = Add("b", {60, 40, 30, 10});
    auto positioner = Positionner::Create(
        Parse(std::string(R"X(<positionner parent="PARENT">)X") + kLayouts + "</positionner>"), "pos", context);
    EXPECT_EQ(context.mDoubleConstants.at("PW"), 200.0);

    UseLayout(*positioner, 0);
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(0, 50, 20, 10));
    // "x" wins over "center-x"; hidden and still moved.
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(20, 40, 30, 10));
    EXPECT_FALSE(b.isVisible());

    UseLayout(*positioner, 1);
    // The centre is converted with the component's size: 150 - 20 / 2 = 140 and 10 - 10 / 2 = 5.
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(140, 5, 20, 10));
    // b has no coordinates in this layout, so it goes back to its position at creation, (60, 40),
    // and does not keep the 20 of the previous layout. Without hide it is shown again.
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(60, 40, 30, 10));
    EXPECT_TRUE(b.isVisible());

    UseLayout(*positioner, 2);
    EXPECT_EQ(a.getPosition(), juce::Point<int>(0, 50));
    // Three slots exist, so 3 and -1 are out of range at either end and leave the last layout in
    // place.
    UseLayout(*positioner, 3);
    UseLayout(*positioner, -1);
    EXPECT_EQ(a.getPosition(), juce::Point<int>(0, 50));

    // Positions follow the parent's size.
    parent.setSize(400, 200);
    UseLayout(*positioner, 1);
    // The top left corner is what scales, not the centre: 140 / 200 * 400 = 280 and 5 / 100 * 200
    // = 10. Scaling the centre would give 300 - 10 = 290.
    EXPECT_EQ(a.getPosition(), juce::Point<int>(280, 10));
}

TEST_F(Positioners, ParameterChoosesTheLayoutAndResizesReapplyIt)
{
    context.mComponents["root"] = &parent;
    SmartComponent& a = Add("a", {10, 10, 20, 10});
    Add("b", {60, 40, 30, 10});
    // The item count has to equal the number of entries under layouts, three in both. Item 1
    // starts on the layout "right".
    generator.mParameters[7] = testkit::gui::Items({"L", "R", "L2"}, 1);
    generator.mParameters[7].name = "Layout";
    auto made = Positionner::Create(
        Parse(std::string(R"X(<positionner parent="root" param="Layout">)X") + kLayouts + "</positionner>"), "pos",
        context);
    auto& positioner = dynamic_cast<PositionnerControlled&>(*made);
    SignalSlotEntry entry;
    // The parameter drives the choice, so the slot for choosing by hand is not offered.
    EXPECT_FALSE(positioner.GetSlot("UseLayout", entry));
    positioner.onAllGUILoaded();
    EXPECT_EQ(a.getPosition(), juce::Point<int>(140, 5));

    generator.mParameters[7].value = 0.0f;
    positioner.UpdateViewFromModel(7);
    EXPECT_EQ(a.getPosition(), juce::Point<int>(0, 50));

    parent.setSize(400, 200);
    // The layout in use, now that of item 0, is applied again to the new size: 50 / 100 * 200 =
    // 100.
    positioner.onComponentResized(&parent);
    EXPECT_EQ(a.getPosition(), juce::Point<int>(0, 100));
}

TEST_F(Positioners, ParentsWithoutSizeOrComponentsWithoutParentStayFinite)
{
    // Created without bounds, so its width and height are 0 and dividing by them would give no
    // finite position. The relative coordinates are stored as 0 instead, which puts a at the
    // origin and not at (30, 7).
    SmartComponent flat("flat");
    context.mComponents["flat"] = &flat;
    SmartComponent& a = Add("a", {10, 10, 20, 10});
    SmartComponent loose("loose");
    loose.setBounds(5, 5, 10, 10);
    context.mComponents["loose"] = &loose;
    auto positioner = Positionner::Create(
        Parse(R"X(<positionner parent="flat"><layout name="only"><component name="a" x="30" y="7"/>
                  <component name="loose" hide="true"/></layout><layouts><item name="only"/></layouts></positionner>)X"),
        "pos", context);
    EXPECT_EQ(positioner->GetLayouts()[0].mPlacements[0].mRelX, 0.0f);
    UseLayout(*positioner, 0);
    EXPECT_EQ(a.getPosition(), juce::Point<int>(0, 0));
    EXPECT_FALSE(loose.isVisible());
    // A component without a parent has no area to be placed in, so its bounds stay; hide still
    // applies to it.
    EXPECT_EQ(loose.getBounds(), juce::Rectangle<int>(5, 5, 10, 10));
}

TEST_F(Positioners, LayoutPositionerErrors)
{
    context.mComponents["root"] = &parent;
    Add("a", {0, 0, 10, 10});
    generator.mParameters[7] = testkit::gui::Items({"L", "R", "X"}, 0);
    generator.mParameters[7].name = "Three";
    generator.mParameters[8].name = "Flat";
    // A case has to get past the checks that come before its own, so the duplicate component case
    // depends on "a" being registered. Texts are compared whole, including the blank that ends the
    // message about the layouts node.
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<positionner/>)X", "Attribute (parent) required not defined"},
        {R"X(<positionner parent="nope"/>)X", "pos: Component nope not found."},
        {R"X(<positionner parent="root"><layout name="l"/><layout name="l"/></positionner>)X",
         "[Positionner] pos - layout l already found"},
        {R"X(<positionner parent="root"><layout name="l"><component name="a"/><component name="a"/></layout>
             </positionner>)X",
         "[Positionner] pos - layout l - component a already found"},
        {R"X(<positionner parent="root"><layout name="l"><component name="z"/></layout></positionner>)X",
         "Component z not found for Positionner pos"},
        {R"X(<positionner parent="root"><layout name="l"/></positionner>)X", "Node (layouts) required not defined "},
        {R"X(<positionner parent="root"><layout name="l"/><layouts><item name="m"/></layouts></positionner>)X",
         "[Positionner] pos - layout m not found"},
        {R"X(<positionner parent="root" param="Flat"><layout name="l"/><layouts><item name="l"/></layouts>
             </positionner>)X",
         "[Positionner] pos : associated parameter should be discrete"},
        {R"X(<positionner parent="root" param="Three"><layout name="l"/><layouts><item name="l"/><item name="l"/>
             </layouts></positionner>)X",
         "[Positionner] pos : expected 3 layouts children"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(Failure(xml), message) << xml;
}

TEST_F(Positioners, RelativePlacementKeepsTheComponentBesideItsReference)
{
    SmartComponent& reference = Add("ref", {50, 40, 60, 20});
    SmartComponent& placed = Add("placed", {0, 0, 30, 20});
    auto positioner = RelativePositionner::Create(
        Parse(R"X(<relative-positionner comp="placed" reference_comp="ref" direction="bottom" offset="0.5abc"/>)X"),
        "rel", context);
    positioner->onAllGUILoaded();
    // The number is read up to the letters: 0.5 of placed's height 20 is a gap of 10 below the
    // reference's bottom edge, 60. x is left alone, since direction bottom sets y.
    EXPECT_EQ(placed.getBounds(), juce::Rectangle<int>(0, 70, 30, 20));

    // The reference moves: the placement follows through the listener hook.
    reference.setTopLeftPosition(50, 10);
    EXPECT_EQ(placed.getY(), 40);

    // Hiding the reference hides the placed component.
    reference.setVisible(false);
    positioner->Reposition();
    EXPECT_FALSE(placed.isVisible());
}

TEST_F(Positioners, RelativeSidesGapsAndAdaptedSizes)
{
    struct Case
    {
        const char* attributes;
        juce::Rectangle<int> expected;
    };
    // The offset is a share of the placed component's own size along the direction, added to the
    // coordinate whatever the side: top gives 40 - 10 - 2.5 = 27.5, rounded to 28, and left gives
    // 50 - 30 + 3 = 23. adapt_size takes over the reference's position and extent on the other
    // axis; without it that coordinate stays 0.
    const Case cases[] = {
        {R"X(direction="top" offset="-0.25")X", {0, 28, 30, 10}},
        {R"X(direction="top" adapt_size="1")X", {50, 30, 60, 10}},
        {R"X(direction="left" offset="0.1")X", {23, 0, 30, 10}},
        {R"X(direction="right" adapt_size="true")X", {110, 40, 30, 20}},
        {R"X(direction="bottom" offset="x")X", {0, 60, 30, 10}},
        // The leading number after blanks and a plus sign; infinities and NaN read as no number.
        {R"X(direction="bottom" offset=" +0.5px")X", {0, 65, 30, 10}},
        {R"X(direction="bottom" offset="1e-1")X", {0, 61, 30, 10}},
        {R"X(direction="bottom" offset="nan")X", {0, 60, 30, 10}},
        {R"X(direction="bottom" offset="-inf")X", {0, 60, 30, 10}},
    };
    Add("ref", {50, 40, 60, 20});
    SmartComponent& placed = Add("placed", {0, 0, 30, 10});
    for (const Case& c : cases)
    {
        // Put back for each case, because an adapted size or a coordinate that is left alone would
        // otherwise carry over into the next.
        placed.setBounds(0, 0, 30, 10);
        auto positioner = RelativePositionner::Create(
            Parse(std::string(R"X(<relative-positionner comp="placed" reference_comp="ref" )X") + c.attributes + "/>"),
            "rel", context);
        positioner->Reposition();
        EXPECT_EQ(placed.getBounds(), c.expected) << c.attributes;
    }
}

TEST_F(Positioners, FirstEligibleConditionWins)
{
    Add("ref1", {0, 0, 10, 10});
    Add("ref2", {100, 50, 10, 10});
    SmartComponent& gate = Add("gate", {0, 0, 1, 1});
    SmartComponent& placed = Add("placed", {0, 0, 10, 10});
    auto positioner = RelativePositionner::Create(Parse(R"X(<relative-positionner comp="placed">
                  <condition if_comp="gate" reference_comp="ref1" direction="right"/>
                  <condition reference_comp="ref2" direction="bottom" adapt_visibility="0"/></relative-positionner>)X"),
                                                  "rel", context);
    gate.setVisible(false);
    positioner->Reposition();
    // The hidden gate rules out the first condition, so the second puts placed under ref2: 50 + 10
    // = 60, with x unchanged.
    EXPECT_EQ(placed.getPosition(), juce::Point<int>(0, 60));
    gate.setVisible(true);
    positioner->Reposition();
    // The first condition now applies and the second is not applied on top: x becomes 10, the
    // right edge of ref1, and y is still the 60 of the previous step.
    EXPECT_EQ(placed.getPosition(), juce::Point<int>(10, 60));

    // A listened component deleted: nothing more is placed.
    components[1].reset();
    // Entry 1 is ref2, which the condition in force does not use. Losing it still disables the
    // whole positioner; otherwise the next call would take x back to 10.
    placed.setTopLeftPosition(5, 5);
    Call<void()>(*positioner, "reposition");
    EXPECT_EQ(placed.getPosition(), juce::Point<int>(5, 5));
    EXPECT_TRUE(positioner->IsDisabled());
}

TEST_F(Positioners, RelativePositionerErrors)
{
    Add("ref", {0, 0, 10, 10});
    Add("placed", {0, 0, 10, 10});
    // An offset alone is enough to demand a reference, and inside a condition if_comp does not
    // stand in for reference_comp. Directions are matched with their case, so Top is unknown
    // though top is valid.
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<relative-positionner/>)X", "Attribute (comp) required not defined"},
        {R"X(<relative-positionner comp="nope"/>)X", "Component nope not found for Positionner pos"},
        {R"X(<relative-positionner comp="placed" reference_comp="gone"/>)X",
         "Component gone not found for Positionner pos"},
        {R"X(<relative-positionner comp="placed" reference_comp="ref" direction="Top"/>)X",
         "Direction Top unknown for Positionner pos"},
        {R"X(<relative-positionner comp="placed" offset="1"/>)X", "reference_comp is mandatory for repositionner pos"},
        {R"X(<relative-positionner comp="placed"><condition if_comp="ref" direction="left"/></relative-positionner>)X",
         "reference_comp is mandatory for repositionner pos"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(Failure(xml), message) << xml;
}
