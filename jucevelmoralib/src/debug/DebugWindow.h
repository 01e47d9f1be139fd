#pragma once

// The debug tool's document window; its content is the debug controller. The close button runs the close
// callback, which its owner (the UI builder) sets.

#include "jucevelmoralib/src/debug/DebugController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace JuceVelmoraLib::Debug
{
class DebugWindow : public juce::DocumentWindow
{
public:
    static constexpr std::uint32_t kBackgroundColour = 0xFF1B1B20u;

    DebugWindow(IPresetManager* presetManager, bool openWidgetEditor);
    ~DebugWindow() override;

    void closeButtonPressed() override;
    DebugController& GetController() { return mController; }

    std::function<void()> mOnClose;

private:
    DebugController mController;
};
} // namespace JuceVelmoraLib::Debug
