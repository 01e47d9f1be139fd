// The modulation page and the settings panels in the product's editor over the real controller: the header's
// tabs switch between the play page and the modulation page, a point added in F1's shape editor reaches the
// engine with the new count of points, and an effect slot's settings panel opens from its "More" button and
// shows the settings of the effect the slot holds.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
class ProductModulationPage : public producttest::ProductOpenedEditorTest, protected producttest::HostBlocks
{
protected:
    void Render(int blocks) { RenderBlocks(*mController, mHandler.mEdits, blocks); }
    float EngineValue(const std::string& name)
    {
        const auto id = mController->IdOf(name);
        WrapperLib::PlugInsManager* manager = mController->GetPlugInsManager();
        float value = -1.0f;
        manager->LockSlotForControl(true, 0);
        manager->GetSlotHandler(0)->GetParameterValue(
            mController->GetParamManager().GetParamDescriptor(id).mEngineParamIndex, &value);
        manager->LockSlotForControl(false, 0);
        return value;
    }
};
} // namespace

TEST_F(ProductModulationPage, TheHeaderTabsSwitchBetweenThePlayAndModulationPages)
{
    SmartComponent& voice = Find("PlayPage");
    SmartComponent& page = Find("ModulationPage");
    EXPECT_TRUE(voice.isVisible());
    EXPECT_FALSE(page.isVisible());
    ClickCentre(Find("ModulationPageTab"));
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(voice.isVisible());
    EXPECT_FALSE(Find("StepsSection").isShowing());
    ClickCentre(Find("PlayPageTab"));
    EXPECT_FALSE(page.isVisible());
    EXPECT_TRUE(voice.isVisible());
    EXPECT_TRUE(Find("StepsSection").isVisible());
}

// The default shape holds three points; a click high in the middle of the editor adds a fourth, and the engine
// gets the new point and the count (a count the editor kept to itself left the engine playing three points).
TEST_F(ProductModulationPage, APointAddedInTheShapeEditorReachesTheEngineWithTheNewCount)
{
    ClickCentre(Find("ModulationPageTab"));
    SmartComponent& shape = Find("F1Shape");
    ASSERT_NEAR(EngineValue("Function1_LastActivePointIndex"), 2.0f / 63.0f, 1e-4f);
    testkit::gui::Click(shape, {static_cast<float>(shape.getWidth()) / 2.0f, 20.0f});
    Render(8);
    EXPECT_NEAR(EngineValue("Function1_LastActivePointIndex"), 3.0f / 63.0f, 1e-4f);
    EXPECT_NEAR(mController->getParamNormalized(mController->IdOf("Function1_LastActivePointIndex")), 3.0 / 63.0, 1e-4);
    EXPECT_NEAR(EngineValue("Function1_PointX3"), 0.5f, 0.02f);
    EXPECT_GT(EngineValue("Function1_PointY3"), 0.8f);
}

TEST_F(ProductModulationPage, AnEffectSlotsSettingsPanelShowsTheHeldEffectsSettings)
{
    SmartComponent& panel = Find("FX1Details");
    EXPECT_FALSE(panel.isVisible());
    ClickCentre(Find("FX1PageTab"));
    ClickCentre(Find("FX1 More"));
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(Find("FX1 Details Empty").isVisible());
    EXPECT_FALSE(Find("FX1 Details Reverb").isVisible());

    // Reverb is the second entry of the slot's type list.
    const auto type = mController->IdOf("FX1_ModuleType");
    mController->setParamNormalized(type, 1.0 / 17.0);
    ctltest::PumpMessages();
    EXPECT_TRUE(Find("FX1 Details Reverb").isVisible());
    EXPECT_FALSE(Find("FX1 Details Empty").isVisible());
    EXPECT_FALSE(Find("FX1 Details Delay").isVisible());

    ClickCentre(Find("FX1Details Close"));
    EXPECT_FALSE(panel.isVisible());
}

// The settings panels' cells are made when their panel first shows: not with the first frame, then at the
// editor's size, with the values the host set while they waited; a lookup of a cell by name makes it as well.
TEST_F(ProductModulationPage, ASettingsPanelsCellsAreMadeWhenItFirstShows)
{
    const auto& made = mBuilder->GetContext().mComponents;
    ASSERT_EQ(made.count("VoiceDetails 5"), 0u);
    ASSERT_EQ(made.count("FX1 Details Reverb Title"), 0u);
    const auto frequency = mController->IdOf("Osc303_Frequency");
    mController->setParamNormalized(frequency, 0.25);
    ctltest::PumpMessages();

    ClickCentre(Find("VoiceMore"));
    ASSERT_TRUE(Find("VoiceDetails").isVisible());
    ASSERT_EQ(made.count("VoiceDetails 5"), 1u);
    auto* bar = dynamic_cast<JuceVelmoraLib::ISlider*>(&Find("VoiceDetails 5"));
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->GetGuiValue(bar->GetCurrentId()), 0.25f, 1e-4f);
    // Placed as the build places the cells of a panel made at once: the description's bounds at the scale.
    const float scale = mBuilder->GetContext().mScaleFactor;
    SmartComponent& label = Find("VoiceDetails 5 Label");
    EXPECT_EQ(label.getBounds(),
              label.mDescriptionBounds.toFloat().transformedBy(juce::AffineTransform::scale(scale)).toNearestInt());

    // A slot's effect pages: the one its type shows is made with its panel; a name makes another.
    ClickCentre(Find("FX1PageTab"));
    ClickCentre(Find("FX1 More"));
    EXPECT_EQ(made.count("FX1 Details Empty Title"), 1u);
    EXPECT_EQ(made.count("FX1 Details Reverb Title"), 0u);
    EXPECT_NE(mBuilder->FindComponent("FX2 Details Delay Title"), nullptr);
    EXPECT_FALSE(Find("FX2Details").isVisible());
}

// A point added by a click and then dragged: every gesture the host saw begin is ended by the release, so the
// host's automation of the point is not left in touch.
TEST_F(ProductModulationPage, APointDragInTheShapeEditorEndsEveryGestureItBegins)
{
    ClickCentre(Find("ModulationPageTab"));
    SmartComponent& shape = Find("F1Shape");
    const float w = static_cast<float>(shape.getWidth());
    testkit::gui::Click(shape, {w / 2.0f, 20.0f});
    ctltest::PumpMessages();
    testkit::gui::Drag(shape, {w / 2.0f, 20.0f}, {w / 2.0f + 10.0f, 40.0f});
    ctltest::PumpMessages();
    Render(8);
    // Per parameter, in the order the host saw them: no begin inside an open gesture, no end without one.
    std::map<Steinberg::Vst::ParamID, int> open;
    for (const auto& [id, begin] : mHandler.mGestureOrder)
    {
        int& depth = open[id];
        if (begin)
            EXPECT_EQ(depth++, 0) << "begun twice: " << mController->GetParamManager().GetParamDescriptor(id).mName;
        else
            EXPECT_EQ(depth--, 1) << "ended unopened: " << mController->GetParamManager().GetParamDescriptor(id).mName;
    }
    for (const auto& [id, depth] : open)
        EXPECT_EQ(depth, 0) << "left open: " << mController->GetParamManager().GetParamDescriptor(id).mName;
    EXPECT_FALSE(mHandler.mBegins.empty());
}

// Every value the pages show reads in a musician's words: names of choices or numbers with their units, at the
// values a new instance starts with. F1's scale starts at full, so a routing is heard at once.
TEST_F(ProductModulationPage, TheShownValuesReadAsChoicesOrWithUnits)
{
    struct Case
    {
        const char* control;
        const char* text;
    };
    const Case cases[] = {
        {"SeqRandomizeOctavesAmount", "0 %"},
        {"SeqRandomizeSlidesAmount", "0 %"},
        {"SeqRandomizeAccentsAmount", "0 %"},
        {"SeqRandomizeVibratoAmount", "0 %"},
        {"SeqRandomizeNotesAmount", "2.5 %"},
        {"SeqVibratoDepth", "100 %"},
        {"F1 Env Mode", "Off"},
        {"F1 Sync Rate", "16 Bars"},
        {"F1 Trigger", "Off"},
        {"F1 Target", "0 %"},
        {"F1 Phase", "0 deg"},
        {"F1 Key Freq", "1 Hz"},
        {"F1 Output", "0 %"},
        {"F1 Scale", "0 %"},
        {"F1 Swing", "50 %"},
        {"F1 Sustain", "Point 1"},
        {"ModDestEditor Dest 8 Amount", "0 %"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(&Find(c.control));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetParamController(-1).GetValueText(), c.text);
    }
    // Saved presets and projects leave out default values, so the scale keeps the default they were saved with.
    EXPECT_EQ(mController->getParamNormalized(mController->IdOf("Function1_Scale")), 0.0);

    // The value boxes show the same words.
    ClickCentre(Find("ModulationPageTab"));
    EXPECT_EQ(Find("F1 Trigger").GetText(), "Off");
    EXPECT_EQ(Find("F1 Scale").GetText(), "0 %");

    // A settings panel's bars show their values, and the Flanger's settings go by the Flanger's names.
    ClickCentre(Find("FX1PageTab"));
    ClickCentre(Find("FX1 More"));
    mController->setParamNormalized(mController->IdOf("FX1_ModuleType"), 7.0 / 17.0);
    ctltest::PumpMessages();
    ASSERT_TRUE(Find("FX1 Details Flanger").isVisible());
    EXPECT_EQ(Find("FX1 Details Flanger 1 Label").GetText(), "Mix");
    EXPECT_EQ(Find("FX1 Details Flanger 1 Value").GetText(), "0 %");
    EXPECT_EQ(mBuilder->FindComponent("FX1Details Slot 4"), nullptr);
}

// The value boxes and the settings bars move with a drag up as with one to the right.
TEST_F(ProductModulationPage, ValueBoxesAndBarsFollowAVerticalDrag)
{
    ClickCentre(Find("ModulationPageTab"));
    for (const char* name : {"F1 Rate", "F1 Amount"})
    {
        SCOPED_TRACE(name);
        SmartComponent& box = Find(name);
        auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(&box);
        ASSERT_NE(view, nullptr);
        const float before = view->GetParamController(-1).GetValue();
        const juce::Point<float> centre(static_cast<float>(box.getWidth()) / 2.0f,
                                        static_cast<float>(box.getHeight()) / 2.0f);
        box.SetForcedHover(true);
        testkit::gui::MouseMove(box, centre);
        testkit::gui::Drag(box, centre, centre + juce::Point<float>(0.0f, -30.0f));
        box.SetForcedHover(false);
        EXPECT_GT(view->GetParamController(-1).GetValue(), before);
    }
}

// The shape editor marks where the function plays: running free, F1's playing point and its place in the
// segment reach the editor block after block.
TEST_F(ProductModulationPage, TheShapeEditorFollowsThePlayingPosition)
{
    ClickCentre(Find("ModulationPageTab"));
    auto* shape = dynamic_cast<JuceVelmoraLib::BasicMultiPointEnvelopEditor*>(&Find("F1Shape"));
    ASSERT_NE(shape, nullptr);
    mController->SetGuiVisible(true);
    mChanges.Add(mController->IdOf("Function1_Mode"), 0, 0.5);
    mChanges.Add(mController->IdOf("Function1_RateUnSynced"), 0, 1.0);
    mChanges.Add(mController->IdOf("Modulations_Function1_OffOn"), 0, 1.0);
    // A triangle: up over the first half, down over the second.
    mChanges.Add(mController->IdOf("Function1_PointX2"), 0, 0.5);
    mChanges.Add(mController->IdOf("Function1_PointY2"), 0, 1.0);
    mChanges.Add(mController->IdOf("Function1_PointX3"), 0, 1.0);
    std::set<float> positions;
    for (int block = 0; block < 60; ++block)
    {
        Render(1);
        EXPECT_LE(shape->mPhaseIndex, 2u);
        if (shape->mPhaseIndex >= 1)
            positions.insert(shape->mPhasePosition);
    }
    std::string seen;
    for (float p : positions)
        seen += std::to_string(p) + " ";
    EXPECT_GT(positions.size(), 3u) << "the marker does not move: " << seen << " block " << mData.numSamples;
}
