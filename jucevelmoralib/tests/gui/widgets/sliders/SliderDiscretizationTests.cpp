// Discretized sliders: drag values snapped to a grid of displayed values, with modifiers and the slot.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithDiscretization.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
struct GridRig
{
    // The mapper is set before the build and only on "Level", the slider's main parameter. "Other"
    // is a second parameter of the same slider, for asking about an id that is not the main one.
    // The sensitivity of 0.013 does not divide a quarter evenly, so unsnapped drag steps would
    // show up off the grid.
    explicit GridRig(const std::string& attributes, MappingTools::PotardMapper mapper = {}, float value = 0.5f)
    {
        auto& parameter = gui.AddParameter("Level", 5, value);
        parameter.mapper = mapper;
        gui.AddParameter("Other", 6, 0.5f);
        built = gui.Build(
            R"(<softbar title="g" param="Level" type="discretized" x="0" y="0" w="20" h="100" sensitivity="0.013" )" +
            attributes + R"(><multiple_params param="Other" title="other"/></softbar>)");
        slider = gui.Find<ISlider>("g");
        // This is the same object as the slider, seen as its mixin, so tests can ask it directly
        // without a drag.
        grid = dynamic_cast<WithDiscretization*>(slider);
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithDiscretization* grid = nullptr;
};
} // namespace

TEST(Discretization, DragsOnlyReachGridValues)
{
    // Five steps over 0 to 1 put the grid at the quarters.
    GridRig rig(R"(steps="5")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    std::set<float> seen;
    testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f});
    testkit::gui::MouseOptions drag;
    drag.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    drag.dragged = true;
    // The press point stays the same in each drag event while the position moves up.
    drag.downAt = juce::Point<float>(10.0f, 50.0f);
    for (float y = 50.0f; y >= 0.0f; y -= 3.0f)
    {
        rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, y}, drag));
        seen.insert(rig.gui.Parameter(5).value);
    }
    rig.slider->mouseUp(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 0.0f}, drag));
    // Takes the distance to the nearer multiple of 0.25. A value such as 0.74999 leaves a
    // remainder just under 0.25, and the second branch turns that into nearly 0.
    for (const float v : seen)
        EXPECT_NEAR(std::fmod(v, 0.25f) < 0.125f ? std::fmod(v, 0.25f) : 0.25f - std::fmod(v, 0.25f), 0.0f, 1e-5f) << v;
    // A slider that never moved would pass the grid check, so more than one value must have been
    // seen.
    EXPECT_GT(seen.size(), 1u);
}

TEST(Discretization, GridAnchoredAtDisplayedZeroOfTheMainMapping)
{
    GridRig rig(R"(steps="4")", MappingTools::PotardMapper(1.0f, 10.0f));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const MappingTools::PotardMapper m(1.0f, 10.0f);
    const struct
    {
        float mapped;
        // Four steps over 1 to 10 are 9 / 3 = 3 apart, counted from displayed 0 and not from 1: 3,
        // 6, 9. So 5.0 goes to 6, and 1.2 rounds to 0 and is held at the range's lower end, 1.
        float expected;
    } cases[] = {{1.2f, 1.0f}, {2.9f, 3.0f}, {5.0f, 6.0f}, {9.9f, 9.0f}};
    for (const auto& c : cases)
    {
        // Another parameter of the slider still snaps on the main mapping.
        const SliderOffsetResult r = rig.grid->OffsetValue(m.ValueToNormalized(c.mapped) - 0.01f, 0.01f, 6);
        EXPECT_NEAR(m.NormalizedToMapped(r.mValue), c.expected, 1e-4f) << c.mapped;
    }
    EXPECT_FLOAT_EQ(rig.grid->OffsetValue(0.3f, 0.0f, 5).mValue, 0.3f) << "no offset: the base";
}

TEST(Discretization, ModifiersStepsAndDegenerateMappings)
{
    GridRig rig(R"(steps="5" apply-discretization-only-on="shift")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // JUCE keeps the modifiers in one static, so they are saved and put back for later tests. The
    // checks in between do not abort the test, so the restore is reached.
    const juce::ModifierKeys saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_FLOAT_EQ(rig.grid->OffsetValue(0.3f, 0.01f, 5).mValue, -1.0f) << "free without Shift";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    const SliderOffsetResult snapped = rig.grid->OffsetValue(0.3f, 0.01f, 5);
    // 0.31 lies nearest to 0.25 among the quarters.
    EXPECT_FLOAT_EQ(snapped.mValue, 0.25f);
    EXPECT_TRUE(snapped.mReanchor);
    juce::ModifierKeys::currentModifiers = saved;

    GridRig plain("");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_FLOAT_EQ(plain.grid->OffsetValue(0.3f, 0.01f, 5).mValue, -1.0f) << "default steps do nothing";
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(plain.slider->GetSlot("SetNbDiscretizationSteps", slot));
    (*slot.GetSlotCallable<void(int)>())(3);
    // Three steps give 0, 0.5 and 1, so 0.31 now goes up to 0.5. One step spans no interval and
    // switches snapping off again.
    EXPECT_FLOAT_EQ(plain.grid->OffsetValue(0.3f, 0.01f, 5).mValue, 0.5f);
    (*slot.GetSlotCallable<void(int)>())(1);
    EXPECT_FLOAT_EQ(plain.grid->OffsetValue(0.3f, 0.01f, 5).mValue, -1.0f);

    // Both ends display 2, so there is no width to divide into steps.
    GridRig flat(R"(steps="5")", MappingTools::PotardMapper(2.0f, 2.0f));
    ASSERT_TRUE(flat.built) << flat.gui.Error();
    const SliderOffsetResult none = flat.grid->OffsetValue(0.3f, 0.01f, 5);
    EXPECT_FLOAT_EQ(none.mValue, -1.0f) << "a mapping without range has no opinion";
}
