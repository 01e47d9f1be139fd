// The component flasher: phase steps and amounts, per-component colours, attributes changed meanwhile, the
// slots, a single-component flash, painted colours, and its configuration errors.
#include "jucevelmoralib/src/widgets/misc/ComponentFlasher.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::AttributeTable;
using JuceVelmoraLib::AttributeValue;
using JuceVelmoraLib::ComponentFlasher;
using namespace actiontest;

namespace
{
// A component that fills itself with its "bg-color".
class Swatch : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // The table is built once, on the first call, and shared by all swatches; AddMember takes
    // pointers to members, so each swatch still has its own values. The base call is qualified
    // because a virtual one would come back here while the static is still being built.
    const AttributeTable& GetAttributeTable() const override
    {
        static const AttributeTable table = [this] {
            AttributeTable t("swatch", SmartComponent::GetAttributeTable());
            t.AddMember("bg-color", &Swatch::mBackground, juce::Colour(0xFF000000u));
            // An integer and a read-only colour, the two kinds of attribute a flash cannot write.
            // ConfigurationErrors uses both.
            t.AddMember("level", &Swatch::mLevel, 0);
            t.AddConstantAttribute("fixed-color", AttributeValue(juce::Colour(0xFF112233u)));
            return t;
        }();
        return table;
    }
    void PaintComponent(juce::Graphics& g) override { g.fillAll(mBackground); }

    juce::Colour mBackground {0xFF000000u};
    int mLevel = 0;
};

class Flasher : public ActionFixture
{
protected:
    // Call it before Make, which looks titles up in context.mComponents. The swatches are held by
    // pointer, so the returned reference stays valid when the vector grows.
    Swatch& Add(const std::string& name, juce::Colour colour)
    {
        swatches.push_back(std::make_unique<Swatch>(name));
        swatches.back()->setBounds(0, 0, 4, 4);
        swatches.back()->mBackground = colour;
        context.mComponents[name] = swatches.back().get();
        return *swatches.back();
    }

    std::unique_ptr<ComponentFlasher> Make(const std::string& xml)
    {
        // The name given here turns up in the message for an unknown flash-type.
        return ComponentFlasher::Create(Parse(xml), "flasher", context);
    }

    // Owns the components, while the context has only raw pointers to them; clearing the vector is
    // how a test deletes a component in the middle of a flash.
    std::vector<std::unique_ptr<Swatch>> swatches;
};

std::uint32_t Argb(const Swatch& swatch)
{
    return swatch.mBackground.getARGB();
}
} // namespace

TEST_F(Flasher, DefaultsFadeOutInTwentyStepsFromFullStrength)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    auto flasher = Make(R"(<component-flasher><smartcomponent title="a" flash-type="bg-color"/></component-flasher>)");
    // At the default 50 ms per tick, 20 steps make a fade-out of one second.
    EXPECT_EQ(flasher->mFadeOutSteps, 20u);

    flasher->Flash();
    EXPECT_TRUE(flasher->isTimerRunning());
    EXPECT_EQ(flasher->getTimerInterval(), 50);
    // Flash writes the first colour itself, before any tick. With no fade-in that is already the
    // full flash colour, white by default.
    EXPECT_EQ(Argb(a), 0xFFFFFFFFu);
    std::vector<std::uint32_t> written;
    for (int tick = 0; tick < 20; ++tick)
    {
        flasher->timerCallback();
        written.push_back(Argb(a));
    }
    const juce::Colour black(0xFF000000u);
    // After tick k the strength left is (20 - k) / 20: 19/20 at index 0, 10/20 at index 9 and
    // nothing at index 19, where the base colour is back exactly.
    EXPECT_EQ(written[0], black.interpolatedWith(juce::Colours::white, 19.0f / 20.0f).getARGB());
    EXPECT_EQ(written[9], black.interpolatedWith(juce::Colours::white, 10.0f / 20.0f).getARGB());
    EXPECT_EQ(written[19], 0xFF000000u);
    EXPECT_FALSE(flasher->FindEntry(&a)->mActive);
    // The entry ends on the 20th tick but the timer does not; one more tick, finding nothing
    // active, stops it. Tests that run a flash to its end count that extra tick.
    EXPECT_TRUE(flasher->isTimerRunning());
    flasher->timerCallback();
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(Flasher, PhasesRunFadeInHoldAndFadeOut)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    // 10 ticks per second: 2 fade-in steps, 3 hold steps, 4 fade-out steps; the element's colour at half strength.
    auto flasher = Make(R"(<component-flasher refresh-rate="10" fade-in="200" hold="300" fade-out="400"
                             flash-color="80FF0000"><smartcomponent title="a" flash-type="bg-color"/>
                           </component-flasher>)");
    // Building the flasher does not start the timer; Flash does, with 1000 / 10 = 100 ms.
    EXPECT_EQ(flasher->getTimerInterval(), 0);
    // The alpha of the flash colour becomes the strength, 0x80 / 0xFF or about 0.502, and the
    // blend then goes towards the opaque red.
    EXPECT_NEAR(flasher->mFlashStrength, 128.0f / 255.0f, 1e-6f);
    const float strength = flasher->mFlashStrength;
    const juce::Colour black(0xFF000000u);
    const juce::Colour red(0xFFFF0000u);
    auto at = [&](float amount) { return black.interpolatedWith(red, amount).getARGB(); };

    flasher->Flash();
    EXPECT_EQ(flasher->getTimerInterval(), 100);
    std::vector<std::uint32_t> seen {Argb(a)};
    for (int tick = 0; tick < 10; ++tick)
    {
        flasher->timerCallback();
        seen.push_back(Argb(a));
    }
    // The first value is from Flash itself, at the start of the fade-in. Ticks 1 and 2 rise to
    // half and full, ticks 3 to 5 hold, ticks 6 to 9 fall by a quarter each, and tick 10 changes
    // nothing and stops the timer.
    const std::vector<std::uint32_t> expected {
        at(0.0f),     at(strength * 0.5f),  at(strength),        at(strength),         at(strength),
        at(strength), at(strength * 0.75f), at(strength * 0.5f), at(strength * 0.25f), at(0.0f),
        at(0.0f)};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(flasher->isTimerRunning());
}

TEST_F(Flasher, OwnColoursAndZeroFadeOut)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    Swatch& b = Add("b", juce::Colour(0xFF0000FFu));
    // Component a brings its own flash colour, b falls back to the flasher's white, and the
    // unknown child element is skipped without an error.
    auto flasher = Make(R"(<component-flasher fade-out="0"><smartcomponent title="a" flash-type="bg-color"
                           flash-color="FF00FF00"/><smartcomponent title="b" flash-type="bg-color"/><other/>
                           </component-flasher>)");
    // A fade-out of 0 ms is still one step, so the flash is seen at full strength until the first
    // tick restores the base colours.
    EXPECT_EQ(flasher->mFadeOutSteps, 1u);
    flasher->Flash();
    EXPECT_EQ(Argb(a), 0xFF00FF00u);
    EXPECT_EQ(Argb(b), 0xFFFFFFFFu);
    flasher->timerCallback();
    EXPECT_EQ(Argb(a), 0xFF000000u);
    EXPECT_EQ(Argb(b), 0xFF0000FFu);
}

TEST_F(Flasher, AColourChangedMeanwhileIsLeftAlone)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    Swatch& b = Add("b", juce::Colour(0xFF000000u));
    auto flasher = Make(R"(<component-flasher><smartcomponent title="a" flash-type="bg-color"/>
                           <smartcomponent title="b" flash-type="bg-color"/></component-flasher>)");
    flasher->Flash();
    flasher->timerCallback();
    // Set from outside while the flash has 19 steps to go. From here on the flasher must not write
    // to a, or it would undo somebody else's change with an old base colour.
    a.mBackground = juce::Colour(0xFF123456u);
    // More than the 19 fade steps left and the stopping tick, so b has surely ended; it goes back
    // to black as usual, untouched by what happened to a.
    for (int tick = 0; tick < 25; ++tick)
        flasher->timerCallback();
    EXPECT_EQ(Argb(a), 0xFF123456u);
    EXPECT_EQ(Argb(b), 0xFF000000u);
    // FinishFlash does not write over it either.
    flasher->FinishFlash();
    EXPECT_EQ(Argb(a), 0xFF123456u);
}

TEST_F(Flasher, SlotsFlashAllAndFinishRestoresAtOnce)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    Swatch& b = Add("b", juce::Colour(0xFF202020u));
    // 1000 ms at 50 ms per tick hold the colour for 20 steps, so the two ticks below still see
    // full strength. The different base colours show that each component gets its own one back.
    auto flasher = Make(R"(<component-flasher hold="1000"><smartcomponent title="a" flash-type="bg-color"/>
                           <smartcomponent title="b" flash-type="bg-color"/></component-flasher>)");
    // The slot takes a number so that a signal with an integer can be connected; the 7 does not
    // choose a component, and both flash.
    Call<void(std::int32_t)>(*flasher, "FlashComponentsInt", 7);
    EXPECT_EQ(Argb(a), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(b), 0xFFFFFFFFu);
    flasher->timerCallback();
    flasher->timerCallback();
    EXPECT_EQ(Argb(a), 0xFFFFFFFFu);
    // Ends the flash in the middle of the hold: the base colours return and the timer stops
    // without another tick.
    Call<void()>(*flasher, "FinishFlash");
    EXPECT_EQ(Argb(a), 0xFF000000u);
    EXPECT_EQ(Argb(b), 0xFF202020u);
    EXPECT_FALSE(flasher->isTimerRunning());
    Call<void()>(*flasher, "FlashComponents");
    EXPECT_EQ(Argb(b), 0xFFFFFFFFu);
}

TEST_F(Flasher, FlashComponentFlashesOneAndEndsTheOthers)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    Swatch& b = Add("b", juce::Colour(0xFF000000u));
    Swatch& c = Add("c", juce::Colour(0xFF000000u));
    // With this setting a full flash goes by the base colours it already has and does not read
    // them again.
    auto flasher = Make(R"(<component-flasher refresh-comp-color-on-flash="false">
                           <smartcomponent title="a" flash-type="bg-color"/></component-flasher>)");
    // A widget registers its own component with a colour of its own.
    flasher->AddComponent(&b, "bg-color", juce::Colour(0xFF0000FFu));
    flasher->Flash();
    EXPECT_EQ(Argb(b), 0xFF0000FFu);
    // Black is what b holds when it is flashed alone below, so black is the base colour it has to
    // return to.
    b.mBackground = juce::Colour(0xFF000000u);
    c.mBackground = juce::Colour(0xFF00FF00u);
    flasher->FlashComponent(&c); // not registered: nothing
    // A call with an unregistered component leaves the running flash alone and does not end it as
    // a call for b does.
    EXPECT_EQ(Argb(a), 0xFFFFFFFFu);
    // The single flash ends the others (base colours back) and re-reads its own base colour, although the
    // flasher is told not to re-read on a full flash.
    flasher->FlashComponent(&b);
    EXPECT_EQ(Argb(b), 0xFF0000FFu);
    EXPECT_EQ(Argb(a), 0xFF000000u);
    // Twenty fade-out steps and the tick that stops the timer.
    for (int tick = 0; tick < 21; ++tick)
        flasher->timerCallback();
    EXPECT_EQ(Argb(b), 0xFF000000u);
    EXPECT_EQ(Argb(a), 0xFF000000u);
}

TEST_F(Flasher, PaintsTheFlashColourAndForgetsDeletedComponents)
{
    Swatch& a = Add("a", juce::Colour(0xFF000000u));
    auto flasher = Make(R"(<component-flasher flash-color="FFFF0000">
                           <smartcomponent title="a" flash-type="bg-color"/></component-flasher>)");
    flasher->Flash();
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(a), 2, 2),
                                          juce::Colour(0xFFFF0000u)));
    for (int tick = 0; tick < 10; ++tick)
        flasher->timerCallback();
    // Ten of twenty steps leave half the red: 255 / 2 is 127.5, about 0x80. NearlyEqual allows for
    // the rounding.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(a), 2, 2),
                                          juce::Colour(0xFF800000u)));
    // Deletes the swatch while its flash is running. From here a serves only as an address to
    // search for, and the tick below must get by without the component.
    swatches.clear();
    EXPECT_EQ(flasher->FindEntry(&a), nullptr);
    flasher->timerCallback();
}

TEST_F(Flasher, ConfigurationErrors)
{
    // The component has to exist, or the cases about flash-type would stop earlier, at the unknown
    // component.
    Add("a", juce::Colour(0xFF000000u));
    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<component-flasher><smartcomponent flash-type="bg-color"/></component-flasher>)",
         "Attribute (title) required not defined"},
        {R"(<component-flasher><smartcomponent title="a"/></component-flasher>)",
         "Attribute (flash-type) required not defined"},
        {R"(<component-flasher><smartcomponent title="zz" flash-type="bg-color"/></component-flasher>)",
         "[ComponentFlasher] Unknown component zz"},
        {R"(<component-flasher><smartcomponent title="a" flash-type="nope"/></component-flasher>)",
         "[ComponentFlasher] Unknown flash-type in component-flasher flasher: nope"},
        {R"(<component-flasher><smartcomponent title="a" flash-type="level"/></component-flasher>)",
         "[ComponentFlasher] Attribute level for SmartComponent a is not a color or is read only"},
        {R"(<component-flasher><smartcomponent title="a" flash-type="fixed-color"/></component-flasher>)",
         "[ComponentFlasher] Attribute fixed-color for SmartComponent a is not a color or is read only"},
        {R"(<component-flasher refresh-rate="0"/>)", "[ComponentFlasher] refresh-rate must be at least 1"},
        {R"(<component-flasher refresh-rate="-5"/>)", "[ComponentFlasher] refresh-rate must be at least 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testkit::MessageOf([&] { Make(c.xml); }), c.message) << c.xml;
}

TEST_F(Flasher, StyleSuppliesNumbersAndTheFactoryKnowsTheElement)
{
    Add("a", juce::Colour(0xFF000000u));
    const auto* style = Parse(R"(<style refresh-rate="40" fade-out="500"/>)");
    // Has to be in the context before the action is created, since the element refers to the style
    // by name.
    context.mPredefinedStyles["quick"] = style;
    const auto* element = Parse(
        R"(<component-flasher predefined-style="quick"><smartcomponent title="a" flash-type="bg-color"/>
                 </component-flasher>)");
    std::unique_ptr<ISmartComponentListener> action(
        JuceVelmoraLib::CreateUIAction(element, "component-flasher", "flasher", context, nullptr));
    auto* flasher = dynamic_cast<ComponentFlasher*>(action.get());
    ASSERT_NE(flasher, nullptr);
    EXPECT_EQ(flasher->mRefreshRate, 40);
    // 500 ms at 40 ticks per second, 25 ms each, is 20 steps. If only the rate came from the
    // style, the default second of fade-out would give 40.
    EXPECT_EQ(flasher->mFadeOutSteps, 20u);
}
