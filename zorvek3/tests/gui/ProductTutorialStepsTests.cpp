// A running tutorial of the product's editor: it opens on its factory preset, and a step that asks the user to try
// a control leaves that control free to use under the dimmed overlay, and names it as its label does.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
class ProductTutorialSteps : public producttest::ProductOpenedEditorTest
{
protected:
    void SetUp() override
    {
        ProductOpenedEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto found = mBuilder->GetContext().mActions.find("Tutorial");
        ASSERT_NE(found, mBuilder->GetContext().mActions.end());
        mTutorials = dynamic_cast<JuceVelmoraLib::TutorialAction*>(found->second);
        ASSERT_NE(mTutorials, nullptr);
        // The rig has no preset library: the loads the tutorials ask for are kept here.
        mTutorials->mPresetLoader = [this](const std::string& path) {
            mLoadedPresets.push_back(path);
            return true;
        };
    }
    // Whether the overlay lets a press at the component's centre through to it.
    bool PressReaches(SmartComponent& overlay, SmartComponent& control)
    {
        const juce::Point<int> centre = overlay.getLocalPoint(&control, control.getLocalBounds().getCentre());
        return !overlay.hitTest(centre.x, centre.y);
    }
    // The texts of the shown step.
    std::string StepTexts()
    {
        std::string texts;
        for (auto* child : Find("Tutorial_TextDisplay").getChildren())
            if (auto* block = dynamic_cast<SmartComponent*>(child))
                texts += block->GetText() + "\n";
        return texts;
    }

    JuceVelmoraLib::TutorialAction* mTutorials = nullptr;
    std::vector<std::string> mLoadedPresets;
};
} // namespace

TEST_F(ProductTutorialSteps, AStepLeavesTheControlsItTalksAboutFreeAndNamesThemAsLabelled)
{
    std::string explore;
    for (const std::string& name : mTutorials->GetTutoNames())
        if (name.find("Explore The Instrument") != std::string::npos)
            explore = name;
    ASSERT_NE(explore, "");
    mTutorials->LaunchTutoFromName(explore);
    ASSERT_TRUE(mTutorials->HasCurrentTutorial());
    ASSERT_EQ(mLoadedPresets.size(), 1u);
    EXPECT_TRUE(juce::String(mLoadedPresets[0]).endsWith("/Zorvek/Factory/Factory/Init")) << mLoadedPresets[0];
    testkit::gui::PumpMessagesFor(20);
    SmartComponent& overlay = Find("Tutorial_Focus");
    ASSERT_TRUE(overlay.isVisible());
    // The welcome talks about no control: the overlay takes every press.
    EXPECT_FALSE(PressReaches(overlay, Find("Tuning")));

    struct Case
    {
        const char* control;
        const char* label;
    };
    // Screen 1 is the oscillator's, screen 2 the filter's.
    const Case oscillator[] = {{"Tuning", "TuningLabel"}, {"Waveform", nullptr}};
    const Case filter[] = {{"Cutoff", nullptr}, {"Resonance", nullptr}};
    mTutorials->ChangeStep(1);
    testkit::gui::PumpMessagesFor(20);
    ASSERT_EQ(mTutorials->GetScreenIndex(), 1u);
    for (const Case& c : oscillator)
    {
        SCOPED_TRACE(c.control);
        EXPECT_TRUE(PressReaches(overlay, Find(c.control)));
        if (c.label != nullptr)
        {
            EXPECT_NE(StepTexts().find(Find(c.label).GetText()), std::string::npos) << StepTexts();
        }
    }
    EXPECT_FALSE(PressReaches(overlay, Find("Cutoff")));
    mTutorials->ChangeStep(1);
    testkit::gui::PumpMessagesFor(20);
    for (const Case& c : filter)
    {
        SCOPED_TRACE(c.control);
        EXPECT_TRUE(PressReaches(overlay, Find(c.control)));
    }
    mTutorials->CloseTuto();
}
