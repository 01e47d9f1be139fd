#pragma once

// The toolkit's Linux window peers wake the message thread at the display's refresh rate (100 Hz where the
// display reports none) for as long as they exist, to paint what software drawing left for them. A window
// whose whole content an OpenGL context draws leaves nothing there: a rest stops that refresh timer of one
// peer, and its end lets it run again. A refresh the peer starts again (its window moved or was resized) is
// stopped at its first tick. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
class VBlankRest : private juce::ComponentPeer::VBlankListener
{
public:
    VBlankRest() = default;
    ~VBlankRest() override;
    VBlankRest(const VBlankRest&) = delete;
    VBlankRest& operator=(const VBlankRest&) = delete;

    // Rests the peer's refresh timer (a rest of another peer ends first); nothing when it rests already.
    void Rest(juce::ComponentPeer& peer);
    // The resting peer's timer runs again at the display's rate; nothing without a rest.
    void End();
    // The peer resting, or null. A resting peer that went is only forgotten by End.
    juce::ComponentPeer* Resting() const { return mPeer; }

private:
    void onVBlank() override;

    juce::ComponentPeer* mPeer = nullptr;
};
} // namespace platform
