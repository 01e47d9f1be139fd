#pragma once
// The preset manager the controller made, as the keyboard reaches it: the current preset's save state, parts
// and like, and its browser as the keyboard navigates it.
#include <string>
#include <utility>

namespace WrapperLib
{
class IHardwareNavigationBrowser;

class IKeyboardPresets
{
public:
    virtual ~IKeyboardPresets() = default;

    // The browser's navigation, kept while the browser stays the same one; null without a browser.
    virtual IHardwareNavigationBrowser* GetNavigationBrowser() = 0;
    virtual bool IsCurrentPresetSavable() = 0;
    // A multi preset of the single or every-instrument kind whose first two parts each hold an instrument.
    virtual bool IsTwoPartPreset() const = 0;
    // A part of the current preset holds an instrument.
    virtual bool HasAnyPartEntry() const = 0;
    // The current preset has no part entries, or its first one holds an instrument.
    virtual bool IsFirstPartFilledOrAbsent() const = 0;
    // The current preset's liked flag and name.
    virtual std::pair<bool, std::string> GetCurrentPresetLike() const = 0;
};
} // namespace WrapperLib
