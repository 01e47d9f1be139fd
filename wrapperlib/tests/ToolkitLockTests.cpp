// The toolkit's lock taken by a host thread: the lock object is not deleted when its holder lets go, while the
// message thread may still be signalling it, but on the message thread once the lock's message has run.
#include "platform/runloop/MessageThread.h"
#include "wrapperlib/src/Common/ToolkitLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace
{
TEST(ToolkitLock, TheLockOutlivesItsHolderUntilTheMessageThreadIsDoneWithIt)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && !platform::MessageThread::IsRunning())
        GTEST_SKIP() << "this process's message thread is a test's own";
    const bool started = !platform::MessageThread::IsRunning();
    platform::MessageThread::Start();

    std::weak_ptr<const juce::MessageManager::Lock> watched;
    std::promise<void> letGo;
    std::shared_future<void> goes = letGo.get_future().share();
    {
        WrapperLib::HeldToolkitLock lock;
        watched = lock.Watch();
        // The message thread, once the lock's message is over, stays in this one until the test lets it go.
        juce::MessageManager::callAsync([goes] { goes.wait(); });
    }
    EXPECT_FALSE(watched.expired());
    letGo.set_value();
    std::promise<void> later;
    juce::MessageManager::callAsync([&later] { later.set_value(); });
    ASSERT_EQ(later.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(watched.expired());
    if (started)
        platform::MessageThread::Stop();
}
} // namespace
