#pragma once
// The screen-reader switch as the hardware duties drive it.
#include <string>

namespace WrapperLib
{
class IScreenReader
{
public:
    virtual ~IScreenReader() = default;

    virtual bool IsScreenReaderOn() const = 0;
    // Sets the switch and keeps it for the next runs.
    virtual void StoreScreenReaderState(bool on) = 0;
    // Posts the text to the screen reader while the switch is on.
    virtual void AnnounceText(const std::string& text) = 0;
};
} // namespace WrapperLib
