// The ghost band and the two pointer-gesture mixins (copy at release, held while pressed).
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithGhost.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical softbar "m" of the set on "Level" (id 5) with "Extra" (id 6) under the title, if any.
struct MixinRig
{
    // An empty title leaves the multiple_params entry out of the XML, although "Extra" still
    // exists as a parameter. That is how the tests provoke the error for a missing secondary.
    // Background and foreground are both black, so a colour seen in the picture comes from the
    // feature under test.
    MixinRig(const std::string& type, const std::string& attributes, const std::string& title, float value = 0.2f)
    {
        // The default of 0.5 is also what a double click resets to, unless a test sets another
        // reset value.
        gui.AddParameter("Level", 5, value).defaultValue = 0.5f;
        gui.AddParameter("Extra", 6, 0.0f);
        const std::string extra = title.empty() ? std::string()
                                                : R"(<multiple_params param="Extra" title=")" + title + R"("/>)";
        built = gui.Build(
            R"(<softbar title="m" param="Level" type=")" + type +
            R"(" x="0" y="0" w="20" h="100" sensitivity="0.01" bg-color="FF000000" fg-color="FF000000" )" + attributes +
            ">" + extra + "</softbar>");
        slider = gui.Find<ISlider>("m");
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};
} // namespace

TEST(Ghost, BandBetweenValueAndGhostAtScaleOneAndTwo)
{
    MixinRig rig("ghost", R"(ghost-color="FF00FF00")", "", 0.2f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Painted before any ghost value is set, as the reference for how the slider looks without
    // one.
    const juce::Image before = testkit::gui::PaintComponent(*rig.slider);
    rig.slider->SetGhostValue(5, -1.0f);
    EXPECT_EQ(PixelAt(testkit::gui::PaintComponent(*rig.slider), 10.0f, 50.0f), PixelAt(before, 10.0f, 50.0f))
        << "no ghost paints as without the feature";
    // The order matters: 0.8 first puts a band on screen, so the NaN after it has to remove a band
    // and not merely fail to add one.
    for (const float ghost : {0.8f, std::numeric_limits<float>::quiet_NaN()})
    {
        rig.slider->SetGhostValue(5, ghost);
        for (const float scale : {1.0f, 2.0f})
        {
            const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
            // On this 100 high slider with 0 at the bottom, y = 50 stands for 0.5, inside the band
            // from 0.2 to 0.8, and y = 95 stands for 0.05, below it.
            const juce::Colour mid = PixelAt(image, 10.0f, 50.0f, scale);
            // NaN compares unequal to everything, so the second round takes the else branch.
            if (ghost == 0.8f)
            {
                EXPECT_GT(mid.getGreen(), 200) << "between 0.2 and 0.8, scale " << scale;
                EXPECT_LT(PixelAt(image, 10.0f, 95.0f, scale).getGreen(), 60) << "below the value";
            }
            else
                EXPECT_LT(mid.getGreen(), 60) << "a NaN ghost is none";
        }
    }
}

// On a double click the secondary parameter gets the main one's reset value (0.25), not its default (0.75): the
// same stored value the slider's own reset then gives the main parameter, reversed or not.
TEST(MouseUpNotifier, ADoubleClickGivesTheSecondaryTheResetValue)
{
    for (const bool reversed : {false, true})
    {
        // Starting at 0.6 keeps the value apart from both 0.25 and 0.75, so an untouched
        // parameter, the default and the reset value can be told apart.
        MixinRig rig("mouseupnotifier", reversed ? R"(reverse="1")" : "", "secondary", 0.6f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Set after the build and different from the rig's default of 0.5, so the double click
        // must use the parameter's current reset value and not the 0.5 present at creation.
        rig.gui.Parameter(5).defaultValue = 0.75f;
        rig.gui.Parameter(5).resetValue = 0.25f;
        testkit::gui::DoubleClick(*rig.slider, {10.0f, 40.0f});
        EXPECT_NEAR(rig.gui.Parameter(6).value, 0.25f, 1e-4f) << "reversed " << reversed;
        EXPECT_NEAR(rig.gui.Parameter(5).value, 0.25f, 1e-4f) << "reversed " << reversed;
    }
}

TEST(MouseUpNotifier, CopiesTheValueOncePerGesture)
{
    // Without the "secondary" entry the slider is refused at creation, and the message names it by
    // its title.
    MixinRig missing("mouseupnotifier", "", "");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("(m) WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" "),
              std::string::npos)
        << missing.gui.Error();

    for (const bool reversed : {false, true})
    {
        MixinRig rig("mouseupnotifier", reversed ? R"(reverse="1")" : "", "secondary", 0.2f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Press, drag and release are sent one by one, because the secondary has to be read while
        // the button is still down.
        testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f});
        testkit::gui::MouseOptions drag;
        drag.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        drag.dragged = true;
        drag.downAt = juce::Point<float>(10.0f, 50.0f);
        // The first drag event stays at the press point and the second moves 10 pixels up, so the
        // gesture contains both an idle step and a real change.
        for (const float y : {50.0f, 40.0f})
            rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, y}, drag));
        EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f) << "nothing before the release";
        rig.slider->mouseUp(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 40.0f}, drag));
        // Shows that the drag moved the value away from its start, so the next line compares a
        // copy of the new value.
        EXPECT_NE(rig.gui.Parameter(5).value, 0.2f);
        // The copy is made in stored terms, not in the slider's orientation. On a reversed slider
        // that shows 0.7 the stored value is 0.3, and 0.3 is what the secondary must get.
        EXPECT_NEAR(rig.gui.Parameter(6).value, rig.gui.Parameter(5).value, 1e-4f) << "the same stored value";
        // A double click gives the secondary the reset value, then resets the slider.
        testkit::gui::DoubleClick(*rig.slider, {10.0f, 40.0f});
        EXPECT_NEAR(rig.gui.Parameter(6).value, 0.5f, 1e-4f);
        EXPECT_NEAR(rig.gui.Parameter(5).value, 0.5f, 1e-4f);
        // Every edit of the slider's parameter, the reset after the taken release too, is inside a gesture.
        int open = 0;
        // Replays the journal as a bracket count: begin adds one, end takes one away, and a set of
        // "Level" is allowed only at a count of 1. Set lines carry more text after the name, hence
        // the prefix test.
        for (const std::string& line : rig.gui.mParameters.mJournal)
        {
            if (line == "begin Level")
                ++open;
            else if (line == "end Level")
                --open;
            else if (line.rfind("set Level", 0) == 0)
            {
                EXPECT_EQ(open, 1) << line;
            }
            EXPECT_GE(open, 0);
            // More than 1 would mean a second gesture opened inside the first; a negative count
            // would mean an end without a begin.
            EXPECT_LE(open, 1);
        }
        // A gesture left open at the end would keep the count at 1.
        EXPECT_EQ(open, 0);
    }
}

TEST(MouseDownParam, HeldWhilePressed)
{
    MixinRig rig("mousedownparam", "", "mouse-down-param", 0.2f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f});
    // The parameter acts as a momentary switch: 1 while the button is down and back to 0 on
    // release.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 1.0f);
    testkit::gui::MouseUp(*rig.slider, {10.0f, 50.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.0f);
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    EXPECT_GT(rig.gui.Parameter(5).value, 0.2f) << "the slider's own parameter drags as usual";

    MixinRig missing("mousedownparam", "", "");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("mouse-down-param"), std::string::npos);
}
