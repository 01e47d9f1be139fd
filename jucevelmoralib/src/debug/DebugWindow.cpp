// The debug tool's window.

#include "jucevelmoralib/src/debug/DebugWindow.h"

#include "basictools/CLog.h"

namespace JuceVelmoraLib::Debug
{
// Hosts the debug controller, a member of the window, as content the window base does not own, and
// passes a press on the close button to the owner's callback.
DebugWindow::DebugWindow(IPresetManager* presetManager, bool openWidgetEditor)
    : DocumentWindow("Debug Tool Window", juce::Colour(kBackgroundColour), juce::DocumentWindow::allButtons, true),
      mController(presetManager, openWidgetEditor)
{
    setAlwaysOnTop(false);
    setContentNonOwned(&mController, false);
    setBounds(100, 100, 500, 680);
}

DebugWindow::~DebugWindow()
{
    // Members are destroyed before the base class, so the base has to let go of the controller
    // here.
    clearContentComponent();
}

void DebugWindow::closeButtonPressed()
{
    try
    {
        if (mOnClose)
            mOnClose();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Debug Tool Window close failed: ", e.what());
    }
}
} // namespace JuceVelmoraLib::Debug
