#pragma once
// The toolkit's message-thread lock held by a thread that is not the message thread, from construction to
// destruction. The toolkit's blocking message may still be signalling the lock's event when the thread that held
// the lock is done with it, so the lock is deleted on the message thread, after that message has run.
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

namespace WrapperLib
{
class HeldToolkitLock
{
public:
    HeldToolkitLock();
    ~HeldToolkitLock();
    HeldToolkitLock(const HeldToolkitLock&) = delete;
    HeldToolkitLock& operator=(const HeldToolkitLock&) = delete;

    // The toolkit's lock object, for tests: it lives on after this holder until the message thread is done with it.
    std::weak_ptr<const juce::MessageManager::Lock> Watch() const { return mLock; }
    // How many holders the process has made (each one a round trip through the message thread).
    static uint64_t MadeCount();
    // Whether a thread waits for the message thread's lock now: long work there gives way to it.
    static bool IsAwaited();

private:
    std::shared_ptr<juce::MessageManager::Lock> mLock;
};
} // namespace WrapperLib
