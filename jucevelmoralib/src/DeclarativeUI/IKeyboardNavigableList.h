#pragma once

// A list component whose keyboard navigation the accessibility layers configure from their declarations.

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class IKeyboardNavigableList
{
public:
    virtual ~IKeyboardNavigableList() = default;

    // Whether the arrow keys move through the list's items.
    virtual void SetArrowKeysNavigation(bool on) = 0;
    // The text appended to every item's accessible title.
    virtual void SetAccessibilityTitleEnd(const std::string& text) = 0;
};
} // namespace JuceVelmoraLib::DeclarativeUI
