#pragma once

// What every on-screen keyboard answers: the velocity of a press from its height on the key.

namespace JuceVelmoraLib
{
// Whether the MIDI note is a black key (C# D# F# G# A#); negative notes count from the octave below.
inline bool IsBlackNote(int note)
{
    switch (((note % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

class IKeyboard
{
public:
    virtual ~IKeyboard() = default;

    // The MIDI velocity (1 to 127) of a press at y inside a key of the given height.
    virtual int GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight) = 0;
};
} // namespace JuceVelmoraLib
