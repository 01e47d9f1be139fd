#pragma once

// A component whose highlighted value range another component queries and drives, found by dynamic cast.

#include <cstdint>

namespace JuceVelmoraLib
{
class Highlightable
{
public:
    virtual std::int32_t GetHighlightParamId() const = 0;
    // Creates a region at the current value when there is none.
    virtual void AddDefaultHighlight() = 0;
    virtual void RemoveHighlight() = 0;

protected:
    Highlightable() = default;
    ~Highlightable() = default;
    Highlightable(const Highlightable&) = default;
    Highlightable& operator=(const Highlightable&) = default;
};
} // namespace JuceVelmoraLib
