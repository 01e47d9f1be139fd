// The toolkit's message thread moves to a host's UI thread while views are attached to its run loop, and
// back to our own thread when the last one goes.
#include "platform/runloop/HostRunLoop.h"
#include "platform/runloop/LoopTicker.h"
#include "platform/runloop/MessageThread.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// A host's run loop: descriptors polled and timers fired by whoever calls Run on its UI thread.
class FakeRunLoop final : public Linux::IRunLoop
{
public:
    explicit FakeRunLoop(bool serveDescriptors = true) : mServeDescriptors(serveDescriptors) {}

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHandlers[handler].insert(fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandlers.erase(handler) == 1 ? kResultOk : kInvalidArgument;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimers[handler] = milliseconds;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTimers.erase(handler) == 1 ? kResultOk : kInvalidArgument;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override { return --mReferences; }

    // Serves the loop for the given time, or until done answers true.
    bool Run(
        int milliseconds, const std::function<bool()>& done = [] { return false; })
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        auto nextTimer = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end)
        {
            if (done())
                return true;
            std::vector<std::pair<Linux::IEventHandler*, int>> ready;
            std::vector<Linux::ITimerHandler*> timers;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                std::vector<pollfd> fds;
                std::vector<Linux::IEventHandler*> owners;
                if (mServeDescriptors.load())
                    for (const auto& [handler, set] : mHandlers)
                        for (int fd : set)
                        {
                            fds.push_back({fd, POLLIN, 0});
                            owners.push_back(handler);
                        }
                if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0)
                    for (size_t i = 0; i < fds.size(); ++i)
                        if (fds[i].revents != 0)
                            ready.emplace_back(owners[i], fds[i].fd);
                if (std::chrono::steady_clock::now() >= nextTimer)
                {
                    for (const auto& [handler, interval] : mTimers)
                        timers.push_back(handler);
                    nextTimer = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
                }
            }
            for (const auto& [handler, fd] : ready)
                handler->onFDIsSet(fd);
            for (auto* timer : timers)
                timer->onTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    std::set<int> Descriptors()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::set<int> all;
        for (const auto& [handler, set] : mHandlers)
            all.insert(set.begin(), set.end());
        return all;
    }
    size_t HandlerCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandlers.size();
    }
    std::vector<Linux::TimerInterval> TimerIntervals()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Linux::TimerInterval> intervals;
        for (const auto& [handler, interval] : mTimers)
            intervals.push_back(interval);
        return intervals;
    }
    int References() const { return mReferences; }
    // A host that stops serving the descriptors it was given (or starts again).
    void ServeDescriptors(bool serve) { mServeDescriptors = serve; }

private:
    std::atomic<bool> mServeDescriptors;
    std::mutex mMutex;
    std::map<Linux::IEventHandler*, std::set<int>> mHandlers;
    std::map<Linux::ITimerHandler*, Linux::TimerInterval> mTimers;
    std::atomic<int> mReferences {1};
};

class HostRunLoopTest : public testing::Test
{
protected:
    void SetUp() override { platform::MessageThread::Start(); }
    void TearDown() override
    {
        while (platform::HostRunLoop::AttachedViews() > 0)
            platform::HostRunLoop::DetachView();
        platform::MessageThread::Stop();
    }

    // Host loops outlive the views the teardown may still detach.
    FakeRunLoop loop;
    FakeRunLoop second;
    FakeRunLoop silent {false};

    // The thread a message posted now is delivered on, served by the host loop on this thread meanwhile.
    static std::thread::id DeliveryThread(FakeRunLoop* hostLoop)
    {
        auto delivered = std::make_shared<std::promise<std::thread::id>>();
        auto result = delivered->get_future();
        juce::MessageManager::callAsync([delivered] { delivered->set_value(std::this_thread::get_id()); });
        if (hostLoop != nullptr)
            hostLoop->Run(3000, [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        if (result.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
            return {};
        return result.get();
    }
};
} // namespace

TEST_F(HostRunLoopTest, HostThreadServesTheLoopWhileAViewIsAttachedThenOurThreadAgain)
{
    const auto ownThread = DeliveryThread(nullptr);
    ASSERT_NE(ownThread, std::thread::id());
    ASSERT_NE(ownThread, std::this_thread::get_id());

    platform::HostRunLoop::AttachView(&loop);
    EXPECT_TRUE(platform::HostRunLoop::IsServing());
    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_EQ(DeliveryThread(&loop), std::this_thread::get_id());

    // Timers post to the queue, so they run on the host's thread too.
    struct OneShot : juce::Timer
    {
        std::atomic<bool> fired {false};
        std::thread::id thread;
        void timerCallback() override
        {
            thread = std::this_thread::get_id();
            fired = true;
            stopTimer();
        }
    } timer;
    timer.startTimer(5);
    EXPECT_TRUE(loop.Run(3000, [&] { return timer.fired.load(); }));
    EXPECT_EQ(timer.thread, std::this_thread::get_id());

    platform::HostRunLoop::DetachView();
    // From the moment the last view is gone the host's thread is no longer the message thread.
    EXPECT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_FALSE(platform::HostRunLoop::IsServing());
    EXPECT_EQ(loop.HandlerCount(), 0u);
    EXPECT_TRUE(loop.TimerIntervals().empty());
    EXPECT_EQ(loop.References(), 1);
    EXPECT_EQ(DeliveryThread(nullptr), ownThread);
}

TEST_F(HostRunLoopTest, OneHandlerForEveryToolkitDescriptorAndADrainEveryFiftyMilliseconds)
{
    platform::HostRunLoop::AttachView(&loop);
    const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    EXPECT_FALSE(fds.empty());
    EXPECT_EQ(loop.Descriptors(), std::set<int>(fds.begin(), fds.end()));
    EXPECT_EQ(loop.HandlerCount(), 1u);
    EXPECT_EQ(loop.TimerIntervals(), std::vector<Linux::TimerInterval> {50});

    // A descriptor the toolkit adds later reaches the host: the whole set is registered again.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::atomic<bool> read {false};
    juce::LinuxEventLoop::registerFdCallback(pair[0], [&](int) {
        char byte = 0;
        (void)::read(pair[0], &byte, 1);
        read = true;
    });
    EXPECT_EQ(loop.Descriptors().count(pair[0]), 1u);
    EXPECT_EQ(loop.HandlerCount(), 1u);
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    EXPECT_TRUE(loop.Run(3000, [&] { return read.load(); }));
    juce::LinuxEventLoop::unregisterFdCallback(pair[0]);
    EXPECT_EQ(loop.Descriptors().count(pair[0]), 0u);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(HostRunLoopTest, HostReportingNoDescriptorsIsDrainedByTheTimer)
{
    platform::HostRunLoop::AttachView(&silent);
    EXPECT_EQ(DeliveryThread(&silent), std::this_thread::get_id());
}

TEST_F(HostRunLoopTest, TheDrainRestsInAHostThatServesDescriptorsUntilAViewOrWorkItFindsHurriesIt)
{
    const std::vector<Linux::TimerInterval> shortPace {50};
    const std::vector<Linux::TimerInterval> rest {1000};
    platform::HostRunLoop::AttachView(&loop);
    ASSERT_EQ(DeliveryThread(&loop), std::this_thread::get_id());
    // Quiet drains, then the next descriptor the host serves begins the rest.
    loop.Run(400);
    EXPECT_EQ(loop.TimerIntervals(), shortPace);
    EXPECT_EQ(DeliveryThread(&loop), std::this_thread::get_id());
    EXPECT_EQ(loop.TimerIntervals(), rest);

    platform::HostRunLoop::Hurry();
    EXPECT_EQ(loop.TimerIntervals(), shortPace);

    // A host that stops serving its descriptors while the drain rests: the drain that finds the message
    // takes the short pace again at once.
    loop.Run(400);
    ASSERT_EQ(DeliveryThread(&loop), std::this_thread::get_id());
    ASSERT_EQ(loop.TimerIntervals(), rest);
    loop.ServeDescriptors(false);
    EXPECT_EQ(DeliveryThread(&loop), std::this_thread::get_id());
    EXPECT_EQ(loop.TimerIntervals(), shortPace);
    loop.Run(400);
    EXPECT_EQ(loop.TimerIntervals(), shortPace);
}

TEST_F(HostRunLoopTest, TheDrainOfAHostThatNeverServesADescriptorNeverRests)
{
    platform::HostRunLoop::AttachView(&silent);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(DeliveryThread(&silent), std::this_thread::get_id());
        silent.Run(300);
    }
    EXPECT_EQ(silent.TimerIntervals(), std::vector<Linux::TimerInterval> {50});
}

TEST_F(HostRunLoopTest, ViewsShareTheFirstLoopAndTheLastOneOutGivesTheThreadBack)
{
    FakeRunLoop& first = loop;
    platform::HostRunLoop::AttachView(&first);
    platform::HostRunLoop::AttachView(&second);
    platform::HostRunLoop::AttachView(nullptr);
    EXPECT_EQ(platform::HostRunLoop::AttachedViews(), 3);
    EXPECT_EQ(second.HandlerCount(), 0u);
    EXPECT_EQ(first.HandlerCount(), 1u);

    platform::HostRunLoop::DetachView();
    platform::HostRunLoop::DetachView();
    EXPECT_TRUE(platform::HostRunLoop::IsServing());
    EXPECT_EQ(DeliveryThread(&first), std::this_thread::get_id());
    platform::HostRunLoop::DetachView();
    EXPECT_FALSE(platform::HostRunLoop::IsServing());
    EXPECT_NE(DeliveryThread(nullptr), std::this_thread::get_id());
    // One detach too many changes nothing.
    platform::HostRunLoop::DetachView();
    EXPECT_EQ(platform::HostRunLoop::AttachedViews(), 0);
}

TEST_F(HostRunLoopTest, ViewWithoutARunLoopLeavesOurThreadServing)
{
    platform::HostRunLoop::AttachView(nullptr);
    EXPECT_FALSE(platform::HostRunLoop::IsServing());
    EXPECT_FALSE(platform::MessageThread::IsHandedOver());
    EXPECT_NE(DeliveryThread(nullptr), std::this_thread::get_id());
}

// The controller's drain starts before any editor: its ticks follow the message thread to the host's thread
// while a view is attached, through a descriptor the host serves, and come back when the view goes.
TEST_F(HostRunLoopTest, ATickerFollowsTheMessageThreadToTheHostAndBack)
{
    std::atomic<int> ticks {0};
    std::atomic<std::thread::id> thread {};
    platform::LoopTicker ticker([&] {
        thread = std::this_thread::get_id();
        ++ticks;
    });
    ticker.Start(5);
    const auto waitForTicks = [&](FakeRunLoop* hostLoop) {
        const int from = ticks.load();
        const auto enough = [&] { return ticks.load() >= from + 3; };
        if (hostLoop != nullptr)
            return hostLoop->Run(3000, enough);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!enough() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return enough();
    };
    ASSERT_TRUE(waitForTicks(nullptr));
    const std::thread::id ownThread = thread.load();
    EXPECT_NE(ownThread, std::this_thread::get_id());

    platform::HostRunLoop::AttachView(&loop);
    EXPECT_EQ(loop.Descriptors().size(), juce::LinuxEventLoopInternal::getRegisteredFds().size());
    ASSERT_TRUE(waitForTicks(&loop));
    EXPECT_EQ(thread.load(), std::this_thread::get_id());

    platform::HostRunLoop::DetachView();
    ASSERT_TRUE(waitForTicks(nullptr));
    EXPECT_EQ(thread.load(), ownThread);
}

// A host can hand a descriptor over again after the loop's own drain served it: that call finds no expiry.
TEST_F(HostRunLoopTest, ATickersDescriptorHandedOverBeforeItsExpiryDoesNotTick)
{
    platform::HostRunLoop::AttachView(&loop);
    const auto before = juce::LinuxEventLoopInternal::getRegisteredFds();
    int ticks = 0;
    platform::LoopTicker ticker([&] { ++ticks; });
    ticker.Start(60000);
    const auto after = juce::LinuxEventLoopInternal::getRegisteredFds();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const int fd : after)
        if (std::find(before.begin(), before.end(), fd) == before.end())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    EXPECT_EQ(ticks, 0);
}

// Stopping while our thread is busy dispatching: the wake-up must be queued before the thread can leave and shut
// the toolkit down, or it would be posted to a queue that is gone.
TEST(MessageThreadTest, StartsAndStopsWhileBusy)
{
    for (int round = 0; round < 300; ++round)
    {
        platform::MessageThread::Start();
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::callAsync([] {});
        platform::MessageThread::Stop();
        EXPECT_FALSE(platform::MessageThread::IsRunning());
    }
}
