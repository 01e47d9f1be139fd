/*
 * Puts the window together from one controller and the toolbar, info bar and pages that hold plain
 * pointers to it. OpenSoundDesignerWindow constructs the window in the caller's slot, then calls
 * Init, which fills the members through the Create methods, and sizes it last. Init is separate
 * from the constructor because virtual calls made there would not reach a subclass's overrides.
 * Teardown stops the worker first and frees the controller last.
 */
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/SoundDesign/TabExport.h"
#include "jucevelmoralib/src/SoundDesign/TabUtils.h"

#include <algorithm>

namespace JuceVelmoraLib::SoundDesignManager
{
// Adding the first page selects it, so currentTabChanged already runs inside this constructor;
// mController and mToolbar must therefore be set in the initialiser list. The true passed to
// addTab hands each page to the tab component, which deletes it.
Tab::Tab(SoundDesignerModeController* controller, ToolbarSoundDesigner* toolbar, float width, float height)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtLeft), mController(controller), mToolbar(toolbar)
{
    addTab("Validation", mTabColour,
           new TabPresetValidator(mController, static_cast<int>(width) - 40, static_cast<int>(height)), true);
    // A null manager counts as not being in validator mode and gets the further pages; a null
    // controller leaves the validation page alone.
    IPresetManager* manager = mController != nullptr ? mController->GetPresetManager() : nullptr;
    if (mController != nullptr && (manager == nullptr || !manager->IsValidatorModeActive()))
    {
        try
        {
            // If TabUtils throws, addTab is never entered, so no empty tab remains and the export
            // page is still added, at index 1 instead of 2.
            addTab("Utilities", mTabColour, new TabUtils(*mController), true);
        }
        catch (const std::exception& error)
        {
            // The page lists the designers of the browser's presets and cannot be built without them.
            CLOG("gui", LogLevel::Error, "Sound designer window: no Utilities page: ", error.what());
            mController->SetStatus(Error, error.what());
        }
        addTab("Export", mTabColour, new TabExport(mController), true);
    }
    setTabBarDepth(static_cast<int>(mTabBarDepth));
}

// Goes by the tab's name, not its index, because the index of "Export" shifts when "Utilities"
// could not be built. mActiveTab keeps the fixed numbers 0, 1 and 2; an unknown name changes
// neither it nor the toolbar.
void Tab::currentTabChanged(int, const juce::String& name)
{
    if (mController == nullptr)
        return;
    const bool validation = name == "Validation";
    if (validation)
        mController->mActiveTab = 0;
    else if (name == "Utilities")
        mController->mActiveTab = 1;
    else if (name == "Export")
        mController->mActiveTab = 2;
    else
        return;
    if (mToolbar == nullptr)
        return;
    mToolbar->mRefreshButton.setVisible(validation);
    if (validation && mToolbar->mRefreshButton.getButtonText() != "Validate/Refresh")
        mToolbar->mRefreshButton.setButtonText("Validate/Refresh");
}

ContentWindow::ContentWindow(juce::Colour background, ToolbarSoundDesigner* toolbar, BottomInfoBar* infoBar, Tab* tab)
    : mBackgroundColour(background), mToolbar(toolbar), mInfoBar(infoBar), mTab(tab)
{
    // The parts are added by pointer, which leaves ownership with SoundDesignerWindow; null parts
    // are skipped here and in resized.
    for (juce::Component* part : {static_cast<juce::Component*>(mToolbar), static_cast<juce::Component*>(mTab),
                                  static_cast<juce::Component*>(mInfoBar)})
        if (part != nullptr)
            addAndMakeVisible(part);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Integer division rounds the bars down and the pages take the rest: a height of 960 gives 30
    // for the toolbar, 40 for the info bar and 890 for the pages.
    const int toolbar = std::min(h / 32, h);
    const int infoBar = std::min(h / 24, h - toolbar);
    if (mToolbar != nullptr)
        mToolbar->setBounds(0, 0, w, toolbar);
    if (mInfoBar != nullptr)
        mInfoBar->setBounds(0, h - infoBar, w, infoBar);
    if (mTab != nullptr)
        mTab->setBounds(0, toolbar, w, h - toolbar - infoBar);
}

SoundDesignerWindow::SoundDesignerWindow(IPresetManager* presetManager, bool noAlwaysOnTop, float displayWidth,
                                         float displayHeight)
    : juce::DocumentWindow("Sound Design Manager", juce::Colour(0xFFF0F0F0), juce::DocumentWindow::allButtons, true),
      mPresetManager(presetManager), mNoAlwaysOnTop(noAlwaysOnTop), mDisplayWidth(displayWidth),
      mDisplayHeight(displayHeight)
{
}

SoundDesignerWindow::~SoundDesignerWindow()
{
    // No task may run, wait for the message-manager lock or reach a page while the pages go.
    if (mController != nullptr)
        mController->StopTask();
    // The content was set as non-owned, so this detaches it without deleting it; that has to
    // happen before mContent frees it.
    clearContentComponent();
    mContent.reset();
    mInfoBar.reset();
    mToolbar.reset();
    mTab.reset();
    mController.reset();
}

// The order matters: each Create method reads members filled by the earlier ones, and the tab
// needs both the controller and the toolbar.
void SoundDesignerWindow::Init()
{
    mController = CreateController();
    mToolbar = CreateToolbar();
    mInfoBar = CreateInfoBar();
    mTab = CreateTab();
    mContent = std::make_unique<ContentWindow>(juce::Colour(0xFF1B1B20), mToolbar.get(), mInfoBar.get(), mTab.get());
    setContentNonOwned(mContent.get(), false);
    setAlwaysOnTop(!mNoAlwaysOnTop);
    setResizable(true, true);
}

void SoundDesignerWindow::closeButtonPressed()
{
    // The handler may delete this window, as the one from OpenSoundDesignerWindow does, so no
    // member may be touched after the call.
    if (mOnClose)
        mOnClose();
}

std::unique_ptr<SoundDesignerModeController> SoundDesignerWindow::CreateController()
{
    return std::make_unique<SoundDesignerModeController>(mPresetManager, 87);
}

std::unique_ptr<ToolbarSoundDesigner> SoundDesignerWindow::CreateToolbar()
{
    return std::make_unique<ToolbarSoundDesigner>(mController.get());
}

std::unique_ptr<BottomInfoBar> SoundDesignerWindow::CreateInfoBar()
{
    // The bar receives pointers to the controller's own atomics, so it must not outlive the
    // controller.
    SoundDesignerModeController* controller = mController.get();
    return std::make_unique<BottomInfoBar>(controller, controller != nullptr ? controller->ProgressSource() : nullptr,
                                           controller != nullptr ? controller->TaskStateSource() : nullptr);
}

std::unique_ptr<Tab> SoundDesignerWindow::CreateTab()
{
    return std::make_unique<Tab>(mController.get(), mToolbar.get(), mDisplayWidth, mDisplayHeight);
}

bool OpenSoundDesignerWindow(std::unique_ptr<SoundDesignerWindow>& slot, IPresetManager* presetManager,
                             bool noAlwaysOnTop, const MainDisplayQuery& mainDisplay)
{
    const std::optional<juce::Rectangle<int>> area = mainDisplay ? mainDisplay() : std::nullopt;
    if (!area.has_value())
        return false;
    const int W = area->getWidth();
    const int H = area->getHeight();
    // The open window, with its controller, goes as the new one takes the slot.
    slot = std::make_unique<SoundDesignerWindow>(presetManager, noAlwaysOnTop, static_cast<float>(W),
                                                 static_cast<float>(H));
    SoundDesignerWindow& window = *slot;
    window.Init();
    // The slot is captured by reference and must stay in place for as long as the window lives.
    window.mOnClose = [&slot] { slot.reset(); };
    // A 1920 x 1080 area gives x 600, y 68, width 720 and height 945.
    window.setBounds(W / 2 - (3 * W) / 16, H / 2 - (7 * H) / 16, (3 * W) / 8, (7 * H) / 8);
    window.setUsingNativeTitleBar(true);
    window.setVisible(true);
    return true;
}
} // namespace JuceVelmoraLib::SoundDesignManager
