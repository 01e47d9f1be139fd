#include "wrapperlib/src/Common/ToolkitLock.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace WrapperLib
{
namespace
{
std::atomic<uint64_t> sMade {0};
std::atomic<int> sWaiting {0};

// Locks whose deletion could not be posted (the message loop has ended): kept for the process's life.
void KeepForever(std::shared_ptr<juce::MessageManager::Lock> lock)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<juce::MessageManager::Lock>>* kept =
        new std::vector<std::shared_ptr<juce::MessageManager::Lock>>;
    std::lock_guard<std::mutex> guard(mutex);
    kept->push_back(std::move(lock));
}
} // namespace

HeldToolkitLock::HeldToolkitLock() : mLock(std::make_shared<juce::MessageManager::Lock>())
{
    sMade.fetch_add(1, std::memory_order_relaxed);
    sWaiting.fetch_add(1, std::memory_order_relaxed);
    mLock->enter();
    sWaiting.fetch_sub(1, std::memory_order_relaxed);
}

uint64_t HeldToolkitLock::MadeCount()
{
    return sMade.load(std::memory_order_relaxed);
}

bool HeldToolkitLock::IsAwaited()
{
    return sWaiting.load(std::memory_order_relaxed) > 0;
}

HeldToolkitLock::~HeldToolkitLock()
{
    mLock->exit();
    // Run after the blocking message that signalled the lock: the message thread runs its messages one by one.
    if (!juce::MessageManager::callAsync([lock = mLock] {}))
        KeepForever(std::move(mLock));
}
} // namespace WrapperLib
