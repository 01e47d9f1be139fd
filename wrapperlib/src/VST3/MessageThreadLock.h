#pragma once
// Host calls that read or change what the plug-in's message thread works on (slots, parameter values, the
// preset record) hold the toolkit's lock while they run, so that no timer or posted message runs meanwhile.
// On the message thread itself, or without a toolkit, the lock is not needed.
#include "wrapperlib/src/Common/ToolkitLock.h"

#include <juce_events/juce_events.h>

#include <optional>

namespace WrapperLib
{
class ScopedMessageThreadLock
{
public:
    ScopedMessageThreadLock()
    {
        const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && !manager->isThisTheMessageThread())
            mLock.emplace();
    }
    ScopedMessageThreadLock(const ScopedMessageThreadLock&) = delete;
    ScopedMessageThreadLock& operator=(const ScopedMessageThreadLock&) = delete;

    bool IsHeld() const { return mLock.has_value(); }

private:
    std::optional<HeldToolkitLock> mLock;
};
} // namespace WrapperLib
