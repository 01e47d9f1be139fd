// Stackable cable jacks (connection counting, the highlight ring, description errors) and the voice modulator
// (which indicator lights for which parameter change, for how long, and not while hidden).
#include "jucevelmoralib/src/widgets/cables/CableSockets.h"
#include "jucevelmoralib/src/widgets/cables/StackableCables.h"
#include "jucevelmoralib/src/widgets/curves/VoiceModulator.h"

#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::StackableCableInput;
using JuceVelmoraLib::StackableCableOutput;
using JuceVelmoraLib::VoiceModulator;
namespace gui = testkit::gui;

namespace
{
// The ASSERT leaves just this helper when the name is unknown, so the calling test goes on with a
// recorded failure. Signature is spelled by the caller because Args are deduced by value,
// std::string for a slot that takes const std::string&.
template <typename Signature, typename... Args>
void CallSlot(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const std::string& name, Args... args)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<Signature>())(args...);
}

const juce::Colour kIdle(0xFF202020u);
const juce::Colour kLit(0xFFFFCC00u);
} // namespace

TEST(StackableCables, InputsTakeOneCableAndOutputsUpToTheirLimit)
{
    gui::WidgetFromXml gui;
    gui.AddParameter("Route", 7);
    // The description refers to the constant and the parameter by name, so both exist before
    // Build: stack-max "N + 1" becomes 2 + 1 = 3.
    gui.mGui.mBuilder.GetContext().AddDoubleConstant("N", 2.0, false);
    ASSERT_TRUE(gui.Build(R"(<stackable_cableinput title="in" x="0" y="0" w="30" h="30" param="Route" none-index="2"
                               bypass-index="3"/>
                             <stackable_cableoutput title="out" x="40" y="0" w="30" h="30" out-target="Osc"
                               stack-max="N + 1" cable-color="0xFF00FF00"/>
                             <stackable_cableoutput title="one" x="80" y="0" w="30" h="30" out-target="Lfo"/>)"))
        << gui.Error();
    auto* input = gui.Find<StackableCableInput>("in");
    auto* output = gui.Find<StackableCableOutput>("out");
    auto* single = gui.Find<StackableCableOutput>("one");
    ASSERT_TRUE(input != nullptr && output != nullptr && single != nullptr);
    EXPECT_EQ(input->mParamId, 7);
    EXPECT_EQ(input->mNoneIndex, 2);
    EXPECT_EQ(input->mBypassIndex, 3);
    EXPECT_EQ(output->mOutTarget, "Osc");
    EXPECT_EQ(output->mCableColour, juce::Colour(0xFF00FF00u));

    EXPECT_TRUE(input->CanConnect());
    EXPECT_EQ(input->GetConnectionCount(), 0);
    // AddConnection answers the number of cables there were before the call, hence 0 for the
    // first.
    EXPECT_EQ(input->AddConnection(), 0);
    EXPECT_FALSE(input->CanConnect());
    EXPECT_EQ(input->GetConnectionCount(), 1);
    input->RemoveConnection();
    EXPECT_TRUE(input->CanConnect());

    EXPECT_EQ(output->mLimit, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(output->CanConnect()) << i;
        EXPECT_EQ(output->AddConnection(), i);
    }
    EXPECT_FALSE(output->CanConnect());
    EXPECT_EQ(output->GetConnectionCount(), 3);
    output->RemoveConnection();
    EXPECT_TRUE(output->CanConnect());
    EXPECT_EQ(single->mLimit, 1) << "stack-max defaults to one cable";
    // With no cable the count has to stay at 0; at -1 this jack of limit 1 would later take two
    // cables.
    single->RemoveConnection();
    EXPECT_EQ(single->GetConnectionCount(), 0) << "never below no cable";
}

TEST(StackableCables, AnInputTakesTheMainParameterOfItsParameterAttributesInEveryForm)
{
    gui::WidgetFromXml gui;
    gui.AddParameter("Route", 7);
    // The id may come from the param attribute or from a multiple_params child; with neither it is
    // -1.
    ASSERT_TRUE(gui.Build(R"(<cableinput title="attr" x="0" y="0" w="30" h="30" param="Route"/>
                             <cableinput title="child" x="40" y="0" w="30" h="30">
                               <multiple_params param="Route" title="route"/></cableinput>
                             <stackable_cableinput title="stacked" x="80" y="0" w="30" h="30">
                               <multiple_params param="Route" title="route"/></stackable_cableinput>
                             <cableinput title="none" x="120" y="0" w="30" h="30"/>)"))
        << gui.Error();
    for (const auto& [name, id] :
         {std::pair {"attr", 7}, std::pair {"child", 7}, std::pair {"stacked", 7}, std::pair {"none", -1}})
    {
        auto* input = gui.Find<JuceVelmoraLib::CableInput>(name);
        ASSERT_NE(input, nullptr) << name;
        EXPECT_EQ(input->mParamId, id) << name;
    }
}

TEST(StackableCables, AHighlightedJackDrawsARingBrighterWhileHovered)
{
    gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<stackable_cableinput title="in" x="0" y="0" w="60" h="60"/>
                             <stackable_cableoutput title="out" x="0" y="0" w="60" h="60" out-target="Osc"
                               highlight-color="0xFF0000FF"/>)"))
        << gui.Error();
    auto* input = gui.Find<StackableCableInput>("in");
    auto* output = gui.Find<StackableCableOutput>("out");
    ASSERT_TRUE(input != nullptr && output != nullptr);
    // The input names no highlight-color, so this is the default: red with alpha 0x99, which is
    // 153 of 255 or 60 percent.
    EXPECT_EQ(input->mHighlightColour, juce::Colour(0x99FF0000u));
    EXPECT_EQ(StackableCableOutput::DefaultHighlightColour().getAlpha(), 153);

    juce::Image image = gui::PaintComponent(*input);
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << "not highlighted: nothing drawn";

    // m = 60, r = 20: the ring's top passes through (30, 10), its width 4.8 px.
    output->mHighlighted = true;
    // A ring 4.8 wide covers y from 7.6 to 12.4 at its top, so y 10 has the full colour while the
    // centre and y 4 stay empty.
    image = gui::PaintComponent(*output);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 30, 10), juce::Colour(0xFF0000FFu), 10))
        << gui::PixelAt(image, 30, 10).toString();
    EXPECT_EQ(gui::PixelAt(image, 30, 30).getAlpha(), 0) << "a ring, not a disc";
    EXPECT_EQ(gui::PixelAt(image, 30, 4).getAlpha(), 0);
    output->mHovered = true;
    // Hovering makes the width 4.8 * 1.5 = 7.2, so the top spans y 6.4 to 13.6 and takes in row 7.
    // The colour moves 40 percent towards white: red and green go from 0 to 102 (0x66), blue is
    // already at 255.
    image = gui::PaintComponent(*output);
    const juce::Colour hovered = gui::PixelAt(image, 30, 10);
    EXPECT_TRUE(gui::NearlyEqual(hovered, juce::Colour(0xFF6666FFu), 10)) << hovered.toString();
    EXPECT_NE(gui::PixelAt(image, 30, 7).getAlpha(), 0) << "1.5 times thicker";

    CallSlot<void(const std::string&)>(*output, "SetHighlightColor", std::string("FF00FF00"));
    EXPECT_EQ(output->mHighlightColour, juce::Colour(0xFF00FF00u));
    // At size 0 there is no room for a ring; the paint call merely has to return, so nothing is
    // checked after it.
    output->setSize(0, 0);
    gui::PaintComponent(*output);
}

TEST(StackableCables, AnOutputWithoutItsTargetFailsTheBuild)
{
    gui::WidgetFromXml gui;
    EXPECT_FALSE(gui.Build(R"(<stackable_cableoutput title="out" x="0" y="0" w="30" h="30"/>)"));
    EXPECT_NE(gui.Error().find("out-target"), std::string::npos) << gui.Error();
    // out-target is given this time, which leaves stack-max as the cause: 1/0 yields no finite
    // limit, and the build is refused.
    gui::WidgetFromXml nan;
    EXPECT_FALSE(
        nan.Build(R"(<stackable_cableoutput title="o" x="0" y="0" w="3" h="3" out-target="A" stack-max="1/0"/>)"));
}

namespace
{
struct Voices
{
    // params continues the opening voicemodulator tag, so it must bring the closing ">" itself,
    // after any attributes: either param="V0"> or a bare > followed by child elements. V0 to V3
    // get the ids 20 to 23 before the build looks them up.
    explicit Voices(const std::string& params)
    {
        for (int i = 0; i < 4; ++i)
            gui.AddParameter("V" + std::to_string(i), 20 + i);
        built = gui.Build(R"(<voicemodulator title="vm" x="0" y="0" w="40" h="10" active-color="0xFFFFCC00" )" +
                          params + "</voicemodulator>");
        modulator = gui.Find<VoiceModulator>("vm");
        if (modulator != nullptr)
        {
            // A modulator ignores changes while hidden, and in JUCE a component is showing only if
            // its top-level parent is visible on the desktop. Without these two calls no item
            // would light.
            gui.mGui.mRoot.addToDesktop(0);
            gui.mGui.mRoot.setVisible(true);
        }
    }
    // The body runs before the gui member is destroyed, so the root leaves the desktop while it
    // still exists. If the build failed it was not added, and JUCE then does nothing.
    ~Voices() { gui.mGui.mRoot.removeFromDesktop(); }
    juce::Colour Colour(int item) { return gui.Find("item" + std::to_string(item))->Foreground().GetColour(); }
    // True means exactly the active colour. False does not prove the idle one, so the tests
    // compare with kIdle as well.
    std::vector<bool> Lit()
    {
        std::vector<bool> lit;
        for (int i = 0; i < 4; ++i)
            lit.push_back(Colour(i) == kLit);
        return lit;
    }
    // The value is stored first because UpdateViewFromModel gets just the id and has to read the
    // value itself. Needs a successful build, as modulator is not checked.
    void Set(std::int32_t id, float value)
    {
        gui.Parameter(id).value = value;
        modulator->UpdateViewFromModel(id);
    }
    // The fg-color has to stay equal to kIdle, and the titles are what Colour() looks up.
    static std::string Items()
    {
        std::string items;
        for (int i = 0; i < 4; ++i)
            items += R"(<smartcomponent title="item)" + std::to_string(i) + R"(" x=")" + std::to_string(i * 10) +
                     R"(" y="0" w="10" h="10" fg-color="0xFF202020"/>)";
        return items;
    }

    gui::WidgetFromXml gui;
    bool built = false;
    VoiceModulator* modulator = nullptr;
};
} // namespace

TEST(VoiceModulator, OneParameterLightsTheItemItsValuePicks)
{
    Voices v(R"(param="V0">)" + Voices::Items());
    ASSERT_TRUE(v.built) << v.gui.Error();
    ASSERT_EQ(v.modulator->ItemCount(), 4);
    EXPECT_FALSE(v.modulator->mSeveralParameters);
    // Four items spread the value over the indexes 0 to 3: 1/3 * 3 = 1 lights item 1, and 1.0
    // lights item 3.
    v.Set(20, 1.0f / 3.0f);
    EXPECT_EQ(v.Lit(), (std::vector<bool> {false, true, false, false}));
    v.Set(20, 1.0f);
    EXPECT_EQ(v.Lit(), (std::vector<bool> {false, false, false, true})) << "the old item is cleared at once";
    EXPECT_EQ(v.Colour(1), kIdle);
    // The item is restored from the message loop, which therefore has to be pumped; 3000 ms is the
    // longest wait, not the expected one.
    ASSERT_TRUE(gui::PumpUntil([&] { return v.Colour(3) == kIdle; }, 3000)) << "restored after 300 ms";
    EXPECT_EQ(v.Lit(), std::vector<bool>(4, false));

    // The root is hidden, not the modulator itself, so a hidden parent counts too. The value 0
    // would otherwise light item 0.
    v.gui.mGui.mRoot.setVisible(false);
    v.Set(20, 0.0f);
    EXPECT_EQ(v.Lit(), std::vector<bool>(4, false)) << "a hidden modulator ignores changes";
    v.gui.mGui.mRoot.setVisible(true);
    // The root is visible again, so it is the value that keeps the items dark: NaN gives no index.
    v.Set(20, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(v.Lit(), std::vector<bool>(4, false));
}

TEST(VoiceModulator, SeveralParametersLightTheirItemsAtOne)
{
    Voices v(R"(>)" + std::string(R"(<multiple_params param="V0"/><multiple_params param="V1"/>)") +
             R"(<multiple_params param="V2"/><multiple_params param="V3"/>)" + Voices::Items());
    ASSERT_TRUE(v.built) << v.gui.Error();
    EXPECT_TRUE(v.modulator->mSeveralParameters);
    // The item is the changed id less this first id: 21 - 20 = 1 and 23 - 20 = 3.
    EXPECT_EQ(v.modulator->mFirstParamId, 20);
    v.Set(21, 1.0f);
    EXPECT_EQ(v.Lit(), (std::vector<bool> {false, true, false, false}));
    v.Set(23, 1.0f);
    EXPECT_EQ(v.Lit(), (std::vector<bool> {false, true, false, true}));
    // Item 1 leaves 1 while item 3 was activated later: it goes back at once.
    v.Set(21, 0.5f);
    EXPECT_EQ(v.Lit(), (std::vector<bool> {false, false, false, true}));
    EXPECT_EQ(v.Colour(1), kIdle);
    // V3 is still 1.0 here; item 3 goes dark by time alone.
    ASSERT_TRUE(gui::PumpUntil([&] { return v.Colour(3) == kIdle; }, 3000));

    // An id below the first one counts back from the last item.
    Voices rotated(R"(>)" + std::string(R"(<multiple_params param="V3"/><multiple_params param="V0"/>)") +
                   R"(<multiple_params param="V1"/><multiple_params param="V2"/>)" + Voices::Items());
    ASSERT_TRUE(rotated.built) << rotated.gui.Error();
    EXPECT_EQ(rotated.modulator->mFirstParamId, 23);
    // 20 - 23 = -3, and counting back over four items gives 4 - 3 = 1, the second item, just as V0
    // is the second parameter listed.
    rotated.Set(20, 1.0f);
    EXPECT_EQ(rotated.Lit(), (std::vector<bool> {false, true, false, false}));

    // With no items, changes do nothing.
    gui::WidgetFromXml empty;
    empty.AddParameter("V0", 20);
    ASSERT_TRUE(empty.Build(R"(<voicemodulator title="vm" x="0" y="0" w="40" h="10" param="V0"/>)")) << empty.Error();
    auto* none = empty.Find<VoiceModulator>("vm");
    ASSERT_NE(none, nullptr);
    none->UpdateViewFromModel(20);
    EXPECT_EQ(none->ItemCount(), 0);
}
