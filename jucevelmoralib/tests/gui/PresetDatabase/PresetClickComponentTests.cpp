// The browser controller's simulated click: a press and a release at the origin of an enabled component.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;

namespace
{
class ClickCounter : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent& e) override
    {
        ++downs;
        position = e.position;
    }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    int downs = 0;
    int ups = 0;
    // Starts outside anything a click at the origin can give, so a match with (0, 0) shows that
    // mouseDown really stored a position.
    juce::Point<float> position {-1.0f, -1.0f};
};

TEST(PresetControllerClick, AClickIsADownAndAnUpAtTheOriginOfAnEnabledComponent)
{
    // The component is never shown or given a parent, so the click has to reach it without a
    // window.
    ClickCounter target;
    PresetBrowserController::ClickComponent(&target);
    EXPECT_EQ(target.downs, 1);
    EXPECT_EQ(target.ups, 1);
    EXPECT_EQ(target.position, juce::Point<float>(0.0f, 0.0f));
    target.setEnabled(false);
    PresetBrowserController::ClickComponent(&target);
    // Neither the disabled target nor null may add a press: downs stays at the 1 from the first
    // click.
    PresetBrowserController::ClickComponent(nullptr);
    EXPECT_EQ(target.downs, 1);
}
} // namespace
