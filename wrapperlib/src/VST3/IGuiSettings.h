#pragma once
// The editor's size, anti-aliasing and frame limit as the GUI-settings parameters set them.
#include <string>

namespace WrapperLib
{
class IGuiSettings
{
public:
    virtual ~IGuiSettings() = default;

    // The main GUI takes the named resolution (laid out again while a view is open).
    virtual void SetGuiSize(const std::string& name) = 0;
    // Both apply to the editor's root while there is one.
    virtual void SetAntiAliasing(bool on) = 0;
    virtual void SetFrameLimit(int framesPerSecond) = 0;
};
} // namespace WrapperLib
