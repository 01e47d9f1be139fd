#include "platform/runloop/MessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace juce
{
// One step of the toolkit's Linux dispatch loop; never run by two threads at once.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace platform
{
namespace
{
struct State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool running = false;
    bool quit = false;
    // Asked for by HandOver, cleared by TakeBack.
    bool handOverRequested = false;
    // Our thread has stopped dispatching and waits.
    bool waiting = false;
    // Our thread is the toolkit's message thread again after a hand-over.
    bool takenBack = false;
    // Set at process exit while our thread still runs: it stops dispatching and waits for the end.
    bool abandoned = false;
    bool parked = false;
};

// Wakes our thread out of its poll: any message makes the dispatch step return.
void Wake()
{
    juce::MessageManager::callAsync([] {});
}

// Our thread, asked to end at process exit: it touches nothing more (the process is tearing its objects down)
// and waits until the process ends.
[[noreturn]] void Park(State& state, std::unique_lock<std::mutex>& lock)
{
    state.parked = true;
    state.changed.notify_all();
    for (;;)
        state.changed.wait(lock);
}

// At process exit with our thread still running (a host kept a plug-in object to the end): joining it would
// shut the toolkit down in the middle of the teardown, and destroying a joinable thread aborts. The thread is
// parked and let go instead. True when it was: its state must then outlive the teardown.
bool Abandon(State& state)
{
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.abandoned)
        return true;
    if (!state.thread.joinable())
        return false;
    state.quit = true;
    state.abandoned = true;
    state.changed.notify_all();
    if (state.running && !state.waiting)
        Wake();
    // A message that never returns must not hold the exit up for good.
    state.changed.wait_for(lock, std::chrono::seconds(2), [&] { return state.parked || !state.running; });
    state.thread.detach();
    return true;
}

struct Holder
{
    State* state = new State;
    ~Holder()
    {
        if (!Abandon(*state))
            delete state;
    }
};

State& Shared()
{
    static Holder holder;
    return *holder.state;
}

void Run()
{
    State& state = Shared();
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::MessageManager* manager = juce::MessageManager::getInstance();
    manager->setCurrentThreadAsMessageThread();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.running = true;
        state.changed.notify_all();
    }
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            if (state.quit && state.abandoned)
                Park(state, lock);
            if (state.quit)
                break;
            if (state.handOverRequested)
            {
                state.waiting = true;
                state.changed.notify_all();
                state.changed.wait(lock, [&] { return !state.handOverRequested || state.quit; });
                state.waiting = false;
                if (state.quit && state.abandoned)
                    Park(state, lock);
                if (state.quit)
                    break;
                manager->setCurrentThreadAsMessageThread();
                state.takenBack = true;
                state.changed.notify_all();
                continue;
            }
        }
        juce::dispatchNextMessageOnSystemQueue(false);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.running = false;
}
} // namespace

void MessageThread::Start()
{
    State& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.thread.joinable() || state.abandoned)
        return;
    state.quit = false;
    state.handOverRequested = false;
    state.thread = std::thread(Run);
    state.changed.wait(lock, [&] { return state.running; });
}

void MessageThread::Stop()
{
    State& state = Shared();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.thread.joinable())
            return;
        state.quit = true;
        state.changed.notify_all();
        // Posted under the lock: our thread reads `quit` under it, so it cannot have left and shut the toolkit
        // (and its message queue) down before the wake-up is queued.
        if (state.running && !state.waiting)
            Wake();
    }
    state.thread.join();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.thread = std::thread();
    state.handOverRequested = false;
}

void MessageThread::ParkForExit()
{
    Abandon(Shared());
}

bool MessageThread::IsRunning()
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.running;
}

bool MessageThread::HandOver()
{
    State& state = Shared();
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.running)
            return false;
        if (!state.handOverRequested)
        {
            state.handOverRequested = true;
            // Under the lock, for the same reason as in Stop.
            Wake();
        }
        state.changed.wait(lock, [&] { return state.waiting || !state.running; });
        if (!state.running)
            return false;
    }
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return true;
}

void MessageThread::TakeBack()
{
    State& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.handOverRequested)
        return;
    state.handOverRequested = false;
    state.takenBack = false;
    state.changed.notify_all();
    // The caller stops being the message thread only once ours is it again: nothing may find the toolkit
    // without one in between.
    state.changed.wait(lock, [&] { return state.takenBack || !state.running || state.quit; });
}

bool MessageThread::IsHandedOver()
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.waiting;
}
} // namespace platform
