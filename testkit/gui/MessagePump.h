#pragma once

// Runs the message thread's queue from a test (the test itself is on the message thread): posted callbacks,
// timers and X events are delivered while it waits.

#include <functional>

namespace testkit::gui
{
// Delivers messages for about that many milliseconds.
void PumpMessagesFor(int milliseconds);
// Delivers messages until the condition holds or the time is up; answers the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace testkit::gui
