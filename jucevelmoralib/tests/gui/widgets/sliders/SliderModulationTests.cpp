// Modulation displays: a test modulation manager binds and switches them through ModulationManagerDest; the
// amount span, amount editing with its magnets, the tooltip entry and the feedback slice of a destination.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithModulationDisplay.h"

#include "testkit/gui/FakeModulationManager.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::FakeModulationManager;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// The same colour as "mod-color" in the rig's element, so a pixel equal to it can only be the
// modulation span; the background is black and the foreground blue.
const juce::Colour kGreen(0xFF00FF00u);

// A vertical "modulation" softbar "m" (20 x 100, 0.01 per pixel) on "Level" (id 5, 0.5) with "mod-amount"
// bound to "Amount" (id 6, 0.5); sources' amounts are ids 20 and up.
struct ModRig
{
    // The attributes go inside the softbar's opening tag and the children after its "mod-amount"
    // entry, so a test can extend the element without losing the one title the display requires.
    explicit ModRig(const std::string& attributes = "", const std::string& children = "",
                    const std::string& type = "modulation")
    {
        // The parameters are added before the build because the element refers to "Level" and
        // "Amount" by name. Ids 20 and 21 are not named in the element: they reach the slider only
        // when the manager selects a source.
        gui.AddParameter("Level", 5, 0.5f);
        gui.AddParameter("Amount", 6, 0.5f);
        gui.AddParameter("Source amount", 20, 0.75f);
        gui.AddParameter("Other amount", 21, 0.5f);
        built = gui.Build(
            R"(<softbar title="m" param="Level" type=")" + type +
            R"(" x="0" y="0" w="20" h="100" sensitivity="0.01" bg-color="FF000000" fg-color="FF0000FF" mod-color="FF00FF00" )" +
            attributes + R"(><multiple_params param="Amount" title="mod-amount"/>)" + children + "</softbar>");
        slider = gui.Find<ISlider>("m");
        // The cast gives null when the slider was not found or its feature set has no modulation
        // display, so a test has to check built before it uses mod.
        mod = dynamic_cast<WithModulationDisplay*>(slider);
        // After a failed build there may be no slider to dereference. The constructor cannot
        // report that itself, so the tests assert on built.
        if (built)
            manager.AddDestination(*slider);
    }

    // Calls a slot of the slider by name, the slot taking one int. The ASSERT inside leaves only
    // this helper when the name is unknown; the calling test carries on with a recorded failure.
    void Slot(const std::string& name, int value)
    {
        DeclarativeUI::SignalSlotEntry slot;
        ASSERT_TRUE(slider->GetSlot(name, slot)) << name;
        (*slot.GetSlotCallable<void(int)>())(value);
    }
    // Tells whether the span covers a value at the middle of the bar's width. Values grow upwards
    // while y grows downwards: 0.75 is looked up at y = 100 * (1 - 0.75) = 25. The scale goes to
    // both the painting and the lookup, so the coordinates stay in unscaled units.
    bool GreenAt(float value, float scale)
    {
        const juce::Image image = testkit::gui::PaintComponent(*slider, scale);
        return PixelAt(image, 10.0f, 100.0f * (1.0f - value), scale) == kGreen;
    }

    // Declared before the manager on purpose: members are destroyed in reverse order, so the
    // manager goes first, while the widget it was given as a destination still exists.
    WidgetFromXml gui;
    FakeModulationManager manager;
    bool built = false;
    ISlider* slider = nullptr;
    WithModulationDisplay* mod = nullptr;
};
} // namespace

TEST(ModulationDisplay, RequiresItsAmountTitle)
{
    // ModRig cannot be used here, since it puts the "mod-amount" entry into every element it
    // builds.
    WidgetFromXml gui;
    gui.AddParameter("Level", 5, 0.5f);
    EXPECT_FALSE(gui.Build(R"(<softbar title="m" param="Level" type="modulation" x="0" y="0" w="20" h="100"/>)"));
    EXPECT_NE(gui.Error().find("(m) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "),
              std::string::npos)
        << gui.Error();
}

TEST(ModulationDisplay, TheManagerBindsTheSourceAndSwitchesTheSpan)
{
    ModRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    std::vector<int> signalled;
    // Records the values in order, so the checks below can tell a single switch from repeated
    // ones.
    rig.mod->mHasModulation.connect([&](int v) { signalled.push_back(v); });
    EXPECT_FALSE(rig.mod->mActive);
    for (const float scale : {1.0f, 2.0f})
        EXPECT_FALSE(rig.GreenAt(0.75f, scale));

    // The first list holds the source's amount id, the second its activation id, here left out.
    // The amount starts at 0.75, which differs from the neutral 0.5, so selecting it also switches
    // the display on.
    rig.manager.SelectSource({{20}, {}});
    EXPECT_EQ(rig.mod->GetAmountId(), 20);
    EXPECT_TRUE(rig.mod->mActive);
    // Exactly one signal: a second one for the same switch would make the vectors differ.
    EXPECT_EQ(signalled, std::vector<int> {1});
    // The amount 0.75 is +0.5: a span from the value 0.5 up to 1.
    for (const float scale : {1.0f, 2.0f})
    {
        // With the value at 0.5 and the span reaching 1, 0.75 lies in its middle and 0.25 lies
        // below it, well away from the edges at both scales.
        EXPECT_TRUE(rig.GreenAt(0.75f, scale)) << scale;
        EXPECT_FALSE(rig.GreenAt(0.25f, scale)) << scale;
    }
    // Bipolar amounts are drawn on both sides.
    rig.Slot("SetAmountPolarity", 1);
    // The same amount of 0.5 now also reaches down from 0.5 to 0, which takes in 0.25.
    EXPECT_TRUE(rig.GreenAt(0.25f, 1.0f));
    // Back to one side, so that the later paint checks do not depend on the polarity.
    rig.Slot("SetAmountPolarity", 0);

    // A source with a neutral amount: the manager leaves the display off.
    rig.manager.SelectSource({{21}, {}});
    // Parameter 21 is 0.5, the middle of the range, which stands for an amount of zero.
    EXPECT_FALSE(rig.mod->mActive);
    // Source 20 is selected again so that SelectNone has an active display to switch off.
    rig.manager.SelectSource({{20}, {}});
    rig.manager.SelectNone();
    EXPECT_FALSE(rig.mod->mActive);
    EXPECT_FALSE(rig.GreenAt(0.75f, 1.0f));
    EXPECT_EQ(signalled.back(), 0);

    // A zero amount while active draws nothing, unless asked to.
    rig.Slot("ShowHideModulation", 1);
    // Writing the value is a plain assignment to a float and tells nobody; the UpdateViewFromModel
    // call after it is what lets the slider take in the new amount.
    rig.gui.Parameter(20).value = 0.5f;
    rig.slider->UpdateViewFromModel(20);
    EXPECT_EQ(signalled.back(), 0);
    EXPECT_FALSE(rig.GreenAt(0.5f, 1.0f));
}

TEST(ModulationDisplay, PointerEditsTheAmountAndShiftTheValue)
{
    ModRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // +0.25 from the value 0.5: clear of every magnet.
    rig.gui.Parameter(20).value = 0.625f;
    rig.manager.SelectSource({{20}, {}});
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    // Ten pixels up at 0.0026666666 per pixel add about 0.0267, giving 0.6517. That is finer than
    // the 0.01 per pixel the element sets for the slider's own value.
    EXPECT_NEAR(rig.gui.Parameter(20).value, 0.625f + 10.0f * 0.0026666666f, 1e-4f);
    // The plain drag must leave the value alone, or the shift drag below would not start from 0.5.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.5f);
    // Ten pixels at the slider's own 0.01 take the value from 0.5 to 0.6.
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f}, 4, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(rig.gui.Parameter(5).value, 0.6f, 1e-4f) << "Shift edits the slider's own value";
    // Ctrl takes the slider's own step for the amount, here its fine step.
    const float before = rig.gui.Parameter(20).value;
    // The earlier drags have already moved the amount, so the check is on the difference: 5 pixels
    // * 0.01 * 0.0625 = 0.003125.
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 45.0f}, 4, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR(rig.gui.Parameter(20).value - before, 5.0f * 0.01f * 0.0625f, 1e-5f);

    // "mod-reverse": a drag up lowers the amount.
    ModRig reversed(R"(mod-reverse="1")");
    ASSERT_TRUE(reversed.built) << reversed.gui.Error();
    reversed.gui.Parameter(20).value = 0.625f;
    reversed.manager.SelectSource({{20}, {}});
    // The same drag as in the first part, with the opposite sign: 0.625 - 0.0267 = 0.5983.
    testkit::gui::Drag(*reversed.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    EXPECT_NEAR(reversed.gui.Parameter(20).value, 0.625f - 10.0f * 0.0026666666f, 1e-4f);
    // Inactive, the pointer edits the value.
    reversed.manager.SelectNone();
    // The value rises by 10 * 0.01 although "mod-reverse" is set: the attribute turns round the
    // amount only.
    testkit::gui::Drag(*reversed.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    EXPECT_NEAR(reversed.gui.Parameter(5).value, 0.6f, 1e-4f);
}

TEST(ModulationDisplay, AmountMagnetsAtZeroAndAtTheEnds)
{
    ModRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.manager.SelectSource({{20}, {}});
    // One call of OffsetValue: the slider's value, the amount before the move (d), the offset
    // asked for (e), the amount expected back (h) and whether the result asks for a new anchor.
    struct Case
    {
        float value;
        float d;
        float e;
        float h;
        bool reanchor;
    };
    // A magnet swallows 0.075 of the movement past it. From 0.55 by -0.2 the raw target is 0.35,
    // which is 0.15 beyond zero at 0.5; less 0.075 this leaves 0.5 - 0.075 = 0.425. By -0.1 the
    // overshoot is only 0.05, so the amount stays at 0.5. With the value at 0.5, the range reaches
    // 0 at the amount 0.25 and 1 at 0.75, since 0.5 + (2 * 0.75 - 1) = 1.
    const Case cases[] = {
        {0.5f, 0.55f, -0.1f, 0.5f, false},                                        // held at the zero amount
        {0.5f, 0.55f, -0.2f, 0.425f, true},                                       // through it after the dead zone
        {0.5f, 0.45f, 0.1f, 0.5f, false},    {0.5f, 0.5f, 0.005f, 0.505f, false}, // leaving zero slowly
        {0.5f, 0.5f, 0.02f, 0.52f, true},    {0.5f, 0.3f, -0.1f, 0.25f, false},   // held where the range reaches 0
        {0.5f, 0.3f, -0.2f, 0.175f, true},   {0.5f, 0.7f, 0.1f, 0.75f, false},    // and where it reaches 1
        {0.01f, 0.55f, -0.2f, 0.425f, true}, // the zero amount still holds near an end
        {0.5f, 0.6f, 0.05f, 0.65f, false},   // no magnet in between
    };
    for (const Case& c : cases)
    {
        rig.gui.Parameter(5).value = c.value;
        // The starting amount is passed in rather than read from parameter 20, so the cases do not
        // build on one another.
        const SliderOffsetResult r = rig.slider->OffsetValue(c.d, c.e, 20);
        EXPECT_NEAR(r.mValue, c.h, 1e-5f) << c.value << " " << c.d << " " << c.e;
        EXPECT_EQ(r.mReanchor, c.reanchor) << c.value << " " << c.d << " " << c.e;
    }
    // The same numbers as the first case, but for id 5: the result is the plain sum 0.45 instead
    // of being held at 0.5.
    EXPECT_NEAR(rig.slider->OffsetValue(0.55f, -0.1f, 5).mValue, 0.45f, 1e-6f) << "the value itself has no magnets";
    ModRig free(R"(mod-dead-zone="0")");
    free.manager.SelectSource({{20}, {}});
    // A dead zone of 0 leaves nothing to hold the amount, so it passes zero and gives 0.55 - 0.1.
    EXPECT_NEAR(free.slider->OffsetValue(0.55f, -0.1f, 20).mValue, 0.45f, 1e-6f);
}

TEST(ModulationDisplay, TooltipEntryWithTheSignFlipped)
{
    ModRig rig(R"(mod-reverse="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The mapper turns the stored 0 to 1 into -1 to 1: 0.675 reads as 0.35 and 0.4 as -0.2.
    rig.gui.Parameter(20).mapper = MappingTools::PotardMapper(-1.0f, 1.0f);
    rig.manager.SelectSource({{20}, {}});
    // Returns the text of the last tooltip entry if it belongs to the amount, otherwise "none".
    // The list is filled afresh on every call, so no entry survives from an earlier state.
    const auto amountText = [&] {
        std::vector<DeclarativeUI::ParamDisplayInfo> infos;
        rig.slider->GetParamDisplayInfos(infos);
        return infos.empty() || infos.back().mParamId != 20 ? std::string("none") : infos.back().mValueText;
    };
    // 0.35 shows as -0.35, -0.2 as 0.2.
    rig.gui.Parameter(20).value = 0.675f;
    const std::string positive = rig.slider->GetParamValueText(20);
    // rfind with position 0 tests for a prefix, so further digits or a unit after the number do
    // not matter.
    ASSERT_EQ(positive.rfind("0.35", 0), 0u) << positive;
    EXPECT_EQ(amountText(), "-" + positive);
    rig.gui.Parameter(20).value = 0.4f;
    const std::string negative = rig.slider->GetParamValueText(20);
    ASSERT_EQ(negative.rfind("-0.2", 0), 0u) << negative;
    // The flipped text is the parameter's own text without its leading minus, the counterpart of
    // the "-" put in front above.
    EXPECT_EQ(amountText(), negative.substr(1));
    std::vector<DeclarativeUI::ParamDisplayInfo> infos;
    rig.slider->GetParamDisplayInfos(infos);
    EXPECT_EQ(infos.back().mColour, kGreen);
    rig.manager.SelectNone();
    EXPECT_EQ(amountText(), "none");
}

TEST(ModulationDisplay, AlwaysOnActivationAndColours)
{
    ModRig rig(R"(mod-assign-always-on="1" mod-inactive-color="FFFF0000")",
               R"(<multiple_params param="Active" title="mod-activated"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_TRUE(rig.mod->mActive) << "on from the start";
    rig.Slot("ShowHideModulation", 0);
    EXPECT_TRUE(rig.mod->mActive) << "and it stays on";
    // Counted from 0 in the order of the element: "Level", then "Amount" from the rig, then
    // "Active" from the extra child.
    EXPECT_EQ(rig.mod->GetActivationParamIndex(), 2);
    rig.gui.AddParameter("Activation", 30, 0.0f);
    // This source also brings an activation parameter. It is at 0, so the source is selected but
    // not activated.
    rig.manager.SelectSource({{20}, {30}});
    EXPECT_FALSE(rig.mod->IsActivated());
    const juce::Image image = testkit::gui::PaintComponent(*rig.slider, 1.0f);
    // y = 25 is the value 0.75, inside the span from 0.5 to 1: the span is still drawn, only its
    // colour changes.
    EXPECT_EQ(PixelAt(image, 10.0f, 25.0f), juce::Colour(0xFFFF0000u)) << "an inactive source in its colour";
    rig.gui.Parameter(30).value = 1.0f;
    // The activation change has to be reported like an amount change before the span turns green
    // again.
    rig.slider->UpdateViewFromModel(30);
    EXPECT_TRUE(rig.GreenAt(0.75f, 2.0f));
}

TEST(ModulationDisplay, EachDestinationReadsItsOwnFeedbackSlice)
{
    WidgetFromXml gui;
    gui.AddParameter("Level", 5, 0.5f);
    gui.AddParameter("Amount", 6, 0.5f);
    auto& feedback = gui.AddParameter("Result", 7, 0.0f);
    // Four floats of 4 bytes, one for each of four destinations. The bytes are copied in below
    // just as they lie in memory.
    feedback.dataSize = 16;
    const float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    feedback.data.assign(reinterpret_cast<const char*>(samples), sizeof(samples));
    ASSERT_TRUE(gui.Build(
        R"(<softbar title="m" param="Level" type="modfader" x="0" y="0" w="20" h="100" fader-size="10" )"
        R"(feedback-data-size="4" use-dest-index-as-feedback-offset="1">)"
        R"(<multiple_params param="Amount" title="mod-amount"/><multiple_params param="Result" title="feedback"/></softbar>)"))
        << gui.Error();
    auto* mod = dynamic_cast<WithModulationDisplay*>(gui.Find<ISlider>("m"));
    ASSERT_NE(mod, nullptr);
    FakeModulationManager manager;
    // Leaves the index at 2, so the check for 0 after AddDestination shows that the manager
    // assigned it and that it was not merely the starting value.
    for (int i = 0; i < 3; ++i)
        mod->SetDestinationIndex(static_cast<std::uint64_t>(i));
    manager.AddDestination(*gui.Find<ISlider>("m"));
    EXPECT_EQ(mod->mDestinationIndex, 0u);
    mod->SetDestinationIndex(3);
    // Index 3 times the 4 bytes of "feedback-data-size" is byte 12, where the fourth sample, 0.4,
    // begins.
    EXPECT_EQ(mod->mCurrentDataOffset, 12u);
    std::vector<float> window;
    ASSERT_TRUE(mod->ReadWindow(window));
    EXPECT_EQ(window, std::vector<float> {0.4f});
}
