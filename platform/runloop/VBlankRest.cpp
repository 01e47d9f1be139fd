// The peer's refresh timer is restarted by the toolkit whenever the peer reads its window's bounds again, at
// the rate of the display it lies on: read with the displays' rate given as -1, the timer stops instead.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/runloop/VBlankRest.h"

#include <optional>
#include <vector>

static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "the refresh rest uses the toolkit's X window system of JUCE 7.0.5");

namespace platform
{
namespace
{
// The peer reads its window's bounds again (as a gravity notice from the server makes it), with the displays'
// refresh rates given as -1 while it does when stopped: the toolkit stops a refresh timer whose rate is not
// above 0.
void ReadBoundsAgain(juce::ComponentPeer& peer, bool stopped)
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).displays;
    std::vector<std::optional<double>> rates;
    if (stopped)
        for (auto& display : displays)
        {
            rates.push_back(display.verticalFrequencyHz);
            display.verticalFrequencyHz = -1.0;
        }
    XEvent notice {};
    notice.xgravity.type = GravityNotify;
    notice.xgravity.window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer.getNativeHandle()));
    notice.xgravity.event = notice.xgravity.window;
    // Every peer on Linux is the toolkit's X window peer, whose first base is the peer.
    juce::XWindowSystem::getInstance()->handleWindowMessage(reinterpret_cast<juce::LinuxComponentPeer*>(&peer), notice);
    if (stopped)
        for (int i = 0; i < displays.size() && static_cast<size_t>(i) < rates.size(); ++i)
            displays.getReference(i).verticalFrequencyHz = rates[static_cast<size_t>(i)];
}
} // namespace

VBlankRest::~VBlankRest()
{
    End();
}

void VBlankRest::Rest(juce::ComponentPeer& peer)
{
    if (mPeer == &peer)
        return;
    End();
    mPeer = &peer;
    peer.addVBlankListener(this);
    ReadBoundsAgain(peer, true);
}

void VBlankRest::End()
{
    if (mPeer == nullptr)
        return;
    juce::ComponentPeer* peer = mPeer;
    mPeer = nullptr;
    // A peer that went took its listener and its timer with it.
    if (!juce::ComponentPeer::isValidPeer(peer))
        return;
    peer->removeVBlankListener(this);
    ReadBoundsAgain(*peer, false);
}

void VBlankRest::onVBlank()
{
    if (mPeer != nullptr)
        ReadBoundsAgain(*mPeer, true);
}
} // namespace platform
