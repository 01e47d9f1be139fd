#include "platform/runloop/DesktopMouseRest.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform
{
namespace
{
// The desktop's poll is the timer the desktop privately is.
juce::Timer& DesktopPoll()
{
    // A C-style cast reaches the private base; the toolkit gives no other way to it.
    return (juce::Timer&)juce::Desktop::getInstance();
}
} // namespace

class DesktopMouseRest::Listener final : public juce::MouseListener
{
public:
    Listener() { juce::Desktop::getInstance().addGlobalMouseListener(this); }
    ~Listener() override { juce::Desktop::getInstance().removeGlobalMouseListener(this); }

    std::vector<DesktopMouseRest*> rests;

private:
    // Called after the desktop restarted its poll for this event.
    void Seen(bool leaving)
    {
        if (!leaving && PointerInside())
            DesktopPoll().stopTimer();
        // A callback may remove a rest.
        const std::vector<DesktopMouseRest*> current = rests;
        for (DesktopMouseRest* rest : current)
            if (std::find(rests.begin(), rests.end(), rest) != rests.end() && rest->mActivity)
                rest->mActivity();
    }

    // The main pointer is over a component of the toolkit's windows, as the windows' own events last told:
    // the desktop's own synthetic moves outside them leave it null.
    static bool PointerInside()
    {
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        return source.getComponentUnderMouse() != nullptr;
    }

    void mouseEnter(const juce::MouseEvent&) override { Seen(false); }
    void mouseMove(const juce::MouseEvent&) override { Seen(false); }
    void mouseDown(const juce::MouseEvent&) override { Seen(false); }
    void mouseUp(const juce::MouseEvent&) override { Seen(false); }
    void mouseDrag(const juce::MouseEvent&) override { Seen(false); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { Seen(false); }
    // During an exit the pointer may still count as over the component it leaves.
    void mouseExit(const juce::MouseEvent&) override { Seen(true); }
};

namespace
{
std::unique_ptr<juce::MouseListener>& SharedListener()
{
    static std::unique_ptr<juce::MouseListener> listener;
    return listener;
}
} // namespace

DesktopMouseRest::DesktopMouseRest(Activity activity) : mActivity(std::move(activity))
{
    auto& shared = SharedListener();
    if (shared == nullptr)
        shared = std::make_unique<Listener>();
    static_cast<Listener&>(*shared).rests.push_back(this);
    // A pointer already inside when the rest begins.
    if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr)
        DesktopPoll().stopTimer();
}

DesktopMouseRest::~DesktopMouseRest()
{
    auto& shared = SharedListener();
    if (shared == nullptr)
        return;
    auto& rests = static_cast<Listener&>(*shared).rests;
    rests.erase(std::remove(rests.begin(), rests.end(), this), rests.end());
    // Removing the listener restarts the poll while other listeners remain: the toolkit's own rule again.
    if (rests.empty())
        shared.reset();
}

bool DesktopMouseRest::DesktopPollRuns()
{
    return DesktopPoll().isTimerRunning();
}
} // namespace platform
