#include "platform/runloop/LoopTicker.h"

#include <juce_events/juce_events.h>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace platform
{
namespace
{
bool OnMessageThread()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}
} // namespace

struct LoopTicker::State : std::enable_shared_from_this<State>
{
    // Stands in when no timer descriptor exists.
    struct FallbackTimer : juce::Timer
    {
        explicit FallbackTimer(State& state) : mState(state) {}
        void timerCallback() override { mState.Tick(); }
        State& mState;
    };

    ~State()
    {
        if (fallback != nullptr)
            fallback->stopTimer();
        if (fd >= 0)
            ::close(fd);
    }

    void Tick()
    {
        if (running.load())
            tick();
    }

    // Message thread only.
    void Register()
    {
        if (registered || gone.load())
            return;
        registered = true;
        // The loop's callback keeps the state, and so the descriptor, until it is unregistered.
        juce::LinuxEventLoop::registerFdCallback(
            fd,
            [self = shared_from_this()](int descriptor) {
                // A host may hand the descriptor over twice for one expiry (its own poll and the loop's drain):
                // only the call that reads the expiry ticks.
                std::uint64_t expirations = 0;
                if (::read(descriptor, &expirations, sizeof(expirations)) == sizeof(expirations) && expirations > 0)
                    self->Tick();
            },
            POLLIN);
    }

    // Message thread only.
    void Unregister()
    {
        if (!registered)
            return;
        registered = false;
        juce::LinuxEventLoop::unregisterFdCallback(fd);
    }

    void Arm(int periodMs)
    {
        const long ms = periodMs > 0 ? periodMs : 0;
        itimerspec spec {};
        spec.it_interval.tv_sec = ms / 1000;
        spec.it_interval.tv_nsec = (ms % 1000) * 1000000L;
        spec.it_value = spec.it_interval;
        ::timerfd_settime(fd, 0, &spec, nullptr);
    }

    std::function<void()> tick;
    int fd = -1;
    std::unique_ptr<FallbackTimer> fallback;
    std::atomic<bool> running {false};
    std::atomic<int> periodMs {0};
    std::atomic<bool> slowed {false};
    std::atomic<bool> registrationAsked {false};
    std::atomic<bool> gone {false};
    bool registered = false;
};

LoopTicker::LoopTicker(std::function<void()> tick, bool useDescriptor) : mState(std::make_shared<State>())
{
    mState->tick = std::move(tick);
    if (useDescriptor)
        mState->fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (mState->fd < 0)
        mState->fallback = std::make_unique<State::FallbackTimer>(*mState);
}

LoopTicker::~LoopTicker()
{
    Stop();
    mState->gone = true;
    if (mState->fd < 0 || !mState->registrationAsked.load())
        return;
    if (OnMessageThread())
    {
        mState->Unregister();
        return;
    }
    // A registration still queued finds the ticker gone and does nothing.
    juce::MessageManager::callAsync([state = mState] { state->Unregister(); });
}

void LoopTicker::Start(int periodMs)
{
    mState->slowed = false;
    mState->periodMs = std::max(1, periodMs);
    mState->running = true;
    if (mState->fallback != nullptr)
    {
        mState->fallback->startTimer(periodMs);
        return;
    }
    mState->Arm(std::max(1, periodMs));
    if (mState->registrationAsked.exchange(true))
        return;
    if (OnMessageThread())
        mState->Register();
    else
        juce::MessageManager::callAsync([state = mState] { state->Register(); });
}

void LoopTicker::Stop()
{
    mState->slowed = false;
    mState->running = false;
    if (mState->fallback != nullptr)
        mState->fallback->stopTimer();
    else
        mState->Arm(0);
}

void LoopTicker::Slow(int restMs)
{
    if (mState->fallback != nullptr || !mState->running.load() || mState->slowed.load())
        return;
    mState->Arm(std::max(1, restMs));
    // Set after arming: a Hurry that comes between sees no rest yet, and the next one ends it.
    mState->slowed.store(true);
}

void LoopTicker::Hurry()
{
    if (mState->slowed.load(std::memory_order_relaxed) && mState->slowed.exchange(false))
        mState->Arm(mState->periodMs.load());
}

bool LoopTicker::IsSlowed() const
{
    return mState->slowed.load();
}

bool LoopTicker::IsRunning() const
{
    return mState->running.load();
}

bool LoopTicker::UsesDescriptor() const
{
    return mState->fd >= 0;
}
} // namespace platform
