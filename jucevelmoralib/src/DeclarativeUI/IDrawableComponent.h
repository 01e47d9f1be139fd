#pragma once

// A component that may be told to hold back its drawing: a widget dragging over it clears the flag for the
// length of the drag and sets it again on release.

namespace JuceVelmoraLib
{
class IDrawableComponent
{
public:
    virtual ~IDrawableComponent() = default;

    bool mDrawable = true;
};
} // namespace JuceVelmoraLib
