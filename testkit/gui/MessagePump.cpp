/*
 * Alternates between draining the queue and sleeping for a millisecond until a condition holds or
 * a deadline passes; the plain timed wait is the same loop with a condition that stays false.
 */
#include "testkit/gui/MessagePump.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce
{
// The toolkit's own step of its dispatch loop (Linux message queue).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace testkit::gui
{
namespace
{
void DrainPending()
{
    // The cap brings control back to the deadline check even when handlers keep posting new
    // messages.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}
} // namespace

void PumpMessagesFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        DrainPending();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace testkit::gui
