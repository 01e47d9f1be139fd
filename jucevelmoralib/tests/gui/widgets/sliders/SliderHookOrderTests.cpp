// The order in which a slider asks its feature mixins: the first that answers wins, and an id a mixin hands
// on reaches the mixins after it and the view.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical plain-view slider "s" (20 x 100) on "Level" (id 5) with the amount "Amount" (id 6), both discrete.
struct HookRig
{
    HookRig(const std::string& type, const std::string& attributes, const std::string& children = "")
    {
        gui.AddParameter("Level", 5, 0.5f).items = {"a", "b", "c", "d", "e"};
        gui.AddParameter("Amount", 6, 0.5f).items = {"a", "b", "c", "d", "e"};
        auto& region = gui.AddParameter("Region", 7, 0.0f);
        region.dataSize = 8;
        region.data = std::string(8, '\0');
        built = gui.Build(R"(<slider title="s" param="Level" type=")" + type +
                          R"(" x="0" y="0" w="20" h="100" fader-size="10" fader-color="FFFFFFFF" )" + attributes +
                          R"(><multiple_params param="Amount" title="mod-amount"/>)" + children + "</slider>");
        slider = gui.Find<ISlider>("s");
    }

    void Activate() { dynamic_cast<ModulationManagerDest&>(*slider).SetModulationActive(true); }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};

const char* kRegion = R"(<multiple_params param="Region" title="highlighted-region"/>)";
// One magnet over the whole axis: magnetism alone would always answer 0.5.
const char* kOneMagnet = R"(<zone val="0.5" size="1"/>)";
} // namespace

TEST(SliderHookOrder, ModulationFaderAsksTheDisplayFirst)
{
    HookRig rig("modfader", "");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const auto e = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 90.0f});
    const float faderStep = 0.5f / 100.0f;
    EXPECT_FLOAT_EQ(rig.slider->GetDragSensitivity(e, 6), faderStep) << "inactive, the fader answers";
    rig.Activate();
    EXPECT_FLOAT_EQ(rig.slider->GetDragSensitivity(e, 6), 0.0026666666f) << "the display answers first";
    EXPECT_FLOAT_EQ(rig.slider->GetDragSensitivity(e, 5), faderStep) << "the display has no opinion on the value";
}

TEST(SliderHookOrder, AnIdHandedOnReachesTheLaterMixinsAndTheView)
{
    // Without a modulation a press beside the box makes the fader jump the value there.
    HookRig plain("modfader", "");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    testkit::gui::Click(*plain.slider, {10.0f, 90.0f});
    EXPECT_LT(plain.gui.Parameter(5).value, 0.3f);

    // With one the display hands the press to the amount and answers false: the fader gets the amount's id,
    // which it does not jump, and the view's drag is a gesture of the amount.
    HookRig rig("modfader", "");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Activate();
    std::int32_t id = 5;
    const auto press = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 90.0f});
    rig.gui.mParameters.mJournal.clear();
    EXPECT_FALSE(rig.slider->HandleMouseEvent(SliderMousePress, press, id));
    EXPECT_EQ(id, 6);
    testkit::gui::Drag(*rig.slider, {10.0f, 90.0f}, {10.0f, 60.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.5f);
    const auto& journal = rig.gui.mParameters.mJournal;
    EXPECT_NE(std::find(journal.begin(), journal.end(), "begin Amount"), journal.end());
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "begin Level"), journal.end());
}

TEST(SliderHookOrder, DiscretizationAnswersBeforeMagnetismWhereTheSetPutsItFirst)
{
    const std::string children = std::string(kRegion) + kOneMagnet;
    HookRig rig("magneticmodulationhighlightdiscretized", R"(steps="5")", children);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_NEAR(rig.slider->OffsetValue(0.1f, 0.1f, 5).mValue, 0.25f, 1e-6f) << "the grid value, not the magnet's";
    // Without steps discretization has no opinion and magnetism answers.
    HookRig free("magneticmodulationhighlightdiscretized", "", children);
    ASSERT_TRUE(free.built) << free.gui.Error();
    EXPECT_FLOAT_EQ(free.slider->OffsetValue(0.1f, 0.1f, 5).mValue, 0.5f);
    // Where magnetism comes first it answers, steps or not.
    HookRig magnetFirst("magneticdiscretized", R"(steps="5")", kOneMagnet);
    ASSERT_TRUE(magnetFirst.built) << magnetFirst.gui.Error();
    EXPECT_FLOAT_EQ(magnetFirst.slider->OffsetValue(0.1f, 0.1f, 5).mValue, 0.5f);
}
