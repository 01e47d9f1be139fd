#pragma once

// The host gesture of a widget that edits two parameters at once (pads, joysticks).

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CLog.h"

#include <exception>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
// Ends the open gesture of the view's first two parameters; a failing end is logged under the owner's name.
inline void EndPairGesture(IViewControlled& view, bool& gestureOpen, const char* owner)
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    try
    {
        view.GetParamControllerAt(0).EndEdit();
        view.GetParamControllerAt(1).EndEdit();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string(owner) + ": " + e.what());
    }
}
} // namespace JuceVelmoraLib::DeclarativeUI
