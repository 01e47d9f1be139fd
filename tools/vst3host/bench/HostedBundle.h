#pragma once
// The bundle a benchmark hosts, and the message thread's queue run out between its steps.
#include <cstdlib>
#include <string>

namespace juce
{
// The toolkit's own step of its dispatch loop (Linux message queue).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace hosted
{
// The built bundle, or the copy ZORVEK_TEST_BUNDLE names.
inline std::string Bundle()
{
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    return copy != nullptr && *copy != 0 ? copy : ZORVEK3_BUNDLE;
}

// Runs what the message thread has queued (the controller applies a state there).
inline void DrainMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}
} // namespace hosted
