// The preset manager link's helpers.
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <stdexcept>

namespace WrapperLib
{
JuceVelmoraLib::IPresetBrowserController& RequireBrowserOf(IPresetManagerLink* link)
{
    // A null link becomes a null browser here, so the one test below covers both cases and a null
    // pointer is never dereferenced.
    JuceVelmoraLib::IPresetBrowserController* browser = link != nullptr ? link->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}
} // namespace WrapperLib
