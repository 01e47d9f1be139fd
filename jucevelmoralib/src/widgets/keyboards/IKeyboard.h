#pragma once

// What every on-screen keyboard answers: the velocity of a press from its height on the key.

namespace JuceVelmoraLib
{
class IKeyboard
{
public:
    virtual ~IKeyboard() = default;

    // The MIDI velocity (1 to 127) of a press at y inside a key of the given height.
    virtual int GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight) = 0;
};
} // namespace JuceVelmoraLib
