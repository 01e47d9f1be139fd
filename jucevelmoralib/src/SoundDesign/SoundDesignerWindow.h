#pragma once
// The sound-designer window: the pack toolbar at the top, the pages with their tab bar on the left
// ("Validation", "Utilities", "Export") and the info bar at the bottom, over one controller that lives as
// long as the window.

#include "jucevelmoralib/src/SoundDesign/SoundDesignerBars.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "jucevelmoralib/src/SoundDesign/TabPresetValidator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace JuceVelmoraLib
{
class IPresetManager;
}

namespace JuceVelmoraLib::SoundDesignManager
{
class Tab : public juce::TabbedComponent
{
public:
    // The validation page first; the utilities and export pages unless in validator mode.
    Tab(SoundDesignerModeController* controller, ToolbarSoundDesigner* toolbar, float width, float height);
    void currentTabChanged(int index, const juce::String& name) override;

    float mTabBarDepth = 40.0f;
    juce::Colour mTabColour {0xFF27272D};
    SoundDesignerModeController* mController;
    ToolbarSoundDesigner* mToolbar;
};

class ContentWindow : public juce::Component
{
public:
    ContentWindow(juce::Colour background, ToolbarSoundDesigner* toolbar, BottomInfoBar* infoBar, Tab* tab);
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Colour mBackgroundColour;
    ToolbarSoundDesigner* mToolbar;
    BottomInfoBar* mInfoBar;
    Tab* mTab;
};

class SoundDesignerWindow : public juce::DocumentWindow
{
public:
    SoundDesignerWindow(IPresetManager* presetManager, bool noAlwaysOnTop, float displayWidth, float displayHeight);
    // Stops the controller's task before any page goes, then releases the parts in reverse order.
    ~SoundDesignerWindow() override;

    // Builds the controller, toolbar, info bar and pages, in that order, and makes them the content.
    void Init();
    void closeButtonPressed() override;

    virtual std::unique_ptr<SoundDesignerModeController> CreateController();
    virtual std::unique_ptr<Tab> CreateTab();
    virtual std::unique_ptr<ToolbarSoundDesigner> CreateToolbar();
    virtual std::unique_ptr<BottomInfoBar> CreateInfoBar();

    std::function<void()> mOnClose;
    IPresetManager* mPresetManager;
    std::unique_ptr<SoundDesignerModeController> mController;
    std::unique_ptr<Tab> mTab;
    std::unique_ptr<ToolbarSoundDesigner> mToolbar;
    std::unique_ptr<BottomInfoBar> mInfoBar;
    std::unique_ptr<ContentWindow> mContent;
    bool mNoAlwaysOnTop;
    float mDisplayWidth;
    float mDisplayHeight;
};

// What the preset toolbar's menu item does: a new window in the slot (replacing an open one), centred on the
// main display's user area, closed by emptying the slot. False, and nothing made, without a main display.
bool OpenSoundDesignerWindow(std::unique_ptr<SoundDesignerWindow>& slot, IPresetManager* presetManager,
                             bool noAlwaysOnTop, const MainDisplayQuery& mainDisplay = MainDisplayUserArea);
} // namespace JuceVelmoraLib::SoundDesignManager
