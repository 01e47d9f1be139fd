// The sound-designer window's strips: the pack selector's entries and what a choice starts, the info bar's
// layout, progress fill, status colours, hints, cancel and the fade that delivers a task's end.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerBars.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/ConsolePresetLibrary.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;

namespace
{
class Manager : public IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
};

struct Observer : ObserverSoundDesigner
{
    void OnPackLoaded() override {}
    void OnTaskFinished(const int& tab) override { tabs.push_back(tab); }
    std::vector<int> tabs;
};

juce::Colour PixelAt(juce::Component& component, int x, int y)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paint(g);
    return image.getPixelAt(x, y);
}
} // namespace

TEST(SoundDesignerToolbar, TheSelectorListsThePacksThenTheSpecialSourcesAndAChoiceLoadsAndValidates)
{
    Manager manager;
    consoletest::ConsolePresetLibrary library(3, ZORVEK_SQLITE_SHIM, &manager);
    manager.SetPresetBrowserController(std::move(library.browser));
    SoundDesignerModeController controller(&manager, 87);
    ToolbarSoundDesigner toolbar(&controller);
    toolbar.setBounds(0, 0, 401, 30);
    EXPECT_EQ(toolbar.mBankSelector.getBounds(), juce::Rectangle<int>(0, 0, 200, 30));
    EXPECT_EQ(toolbar.mRefreshButton.getBounds(), juce::Rectangle<int>(200, 0, 200, 30));

    toolbar.mBankSelector.RefreshItems();
    ComboBoxSoundDesigner& selector = toolbar.mBankSelector;
    ASSERT_EQ(selector.getNumItems(), 5);
    EXPECT_EQ(selector.getItemText(0), juce::String("Bank 0"));
    EXPECT_EQ(selector.getItemId(2), 3);
    EXPECT_EQ(selector.getItemText(3), juce::String("Full Result List"));
    EXPECT_EQ(selector.getItemId(3), 4);
    EXPECT_EQ(selector.getItemId(4), 5);
    EXPECT_EQ(selector.getText(), juce::String());
    EXPECT_EQ(selector.getTextWhenNothingSelected(), juce::String("Select Bank"));

    // A choice on another page loads the pack without validating it.
    controller.mActiveTab = 1;
    selector.setSelectedId(2, juce::dontSendNotification);
    toolbar.comboBoxChanged(&selector);
    EXPECT_EQ(controller.mPackName, "Bank 1");
    EXPECT_EQ(controller.GetTaskState(), Idle);
    controller.mActiveTab = 0;
    toolbar.buttonClicked(&toolbar.mRefreshButton);
    EXPECT_NE(controller.GetTaskState(), Idle) << "the validation started";
    controller.StopTask();
}

TEST(SoundDesignerInfoBar, ItFillsTheProgressLightsInTheStatusColourAndDeliversTheEndOfATask)
{
    Manager manager;
    SoundDesignerModeController controller(&manager, 87);
    Observer observer;
    controller.AddObserver(&observer);
    std::atomic<double> progress {0.5};
    std::atomic<int> state {Idle};
    BottomInfoBar bar(&controller, &progress, &state);
    EXPECT_EQ(controller.mInfoBar, &bar);
    bar.setBounds(0, 0, 1000, 30);
    EXPECT_EQ(bar.mStatusLabel.getText(), juce::String("Please select a Pack and press Validate"));
    EXPECT_EQ(PixelAt(bar, 500, 15), juce::Colour(0xFF000000));

    // Running: the fill covers progress times the status area, never the cancel button's.
    state = Running;
    bar.resized();
    EXPECT_EQ(bar.mStatusLabel.getBounds(), juce::Rectangle<int>(0, 0, 750, 30));
    EXPECT_EQ(bar.mCancelButton.getBounds(), juce::Rectangle<int>(750, 0, 250, 30));
    EXPECT_EQ(PixelAt(bar, 374, 15), juce::Colour(0xFF03BCFA));
    EXPECT_EQ(PixelAt(bar, 376, 15), juce::Colour(0xFF000000));
    progress = 3.0;
    EXPECT_EQ(PixelAt(bar, 749, 15), juce::Colour(0xFF03BCFA));
    EXPECT_EQ(PixelAt(bar, 751, 15), juce::Colour(0xFF000000));

    // The cancel button asks a running task to stop; a finished one keeps its end.
    controller.SetTaskState(Running);
    bar.buttonClicked(&bar.mCancelButton);
    EXPECT_EQ(controller.GetTaskState(), CancelRequested);
    controller.SetTaskState(Finished);
    bar.buttonClicked(&bar.mCancelButton);
    EXPECT_EQ(controller.GetTaskState(), Finished);

    // A finished task reaches the observers on the next tick; then the bar fades to black.
    state = Finished;
    controller.mActiveTab = 2;
    controller.SetStatus(Error, "Broken");
    bar.ShowProgressArea();
    EXPECT_TRUE(bar.isTimerRunning());
    bar.timerCallback();
    EXPECT_EQ(observer.tabs, (std::vector<int> {2}));
    EXPECT_EQ(controller.GetTaskState(), Idle);
    EXPECT_EQ(bar.mStatusLabel.getText(), juce::String("Broken"));
    state = Idle;
    bar.timerCallback();
    EXPECT_FALSE(bar.mCancelButton.isVisible());
    EXPECT_GT(PixelAt(bar, 500, 15).getRed(), 200) << "still nearly the status colour";
    int ticks = 1;
    while (bar.isTimerRunning() && ticks < 1000)
    {
        bar.timerCallback();
        ++ticks;
    }
    EXPECT_EQ(ticks, 101);
    EXPECT_EQ(bar.mFade, 1.0f);
    EXPECT_EQ(PixelAt(bar, 500, 15), juce::Colour(0xFF000000));

    // A hint shows in goldenrod and gives the status back; an unknown kind keeps the colour.
    bar.ShowHint("Double-click to load");
    EXPECT_EQ(bar.mStatusColour, juce::Colour(0xFFDAA520));
    bar.EndHint();
    EXPECT_EQ(bar.mStatusLabel.getText(), juce::String("Broken"));
    EXPECT_EQ(bar.mStatusColour, juce::Colour(0xFFFF0000));
    bar.ShowStatus(9, "Odd");
    EXPECT_EQ(bar.mStatusColour, juce::Colour(0xFFFF0000));
    controller.RemoveObserver(&observer);
}
