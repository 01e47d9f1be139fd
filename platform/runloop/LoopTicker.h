#pragma once

// A callback run every period on the toolkit's message thread, driven by a timer descriptor that the
// toolkit's event loop watches (and with it a host's run loop while that serves the toolkit). Each tick
// wakes the message thread only; a toolkit timer also wakes the toolkit's timer thread and passes a message
// through its queue. Ticks that fall due while the message thread is busy run once.

#include <functional>
#include <memory>

namespace platform
{
class LoopTicker
{
public:
    // The toolkit must be initialised while the ticker lives. Without a timer descriptor (none could be made,
    // or useDescriptor is false) a toolkit timer ticks instead.
    explicit LoopTicker(std::function<void()> tick, bool useDescriptor = true);
    ~LoopTicker();
    LoopTicker(const LoopTicker&) = delete;
    LoopTicker& operator=(const LoopTicker&) = delete;

    // Ticks every periodMs from now on (a running ticker restarts its period). From a thread other than the
    // message thread the descriptor joins the event loop through a message, which the first tick follows.
    void Start(int periodMs);
    // No tick begins after this returns; one already running on the message thread may still finish.
    void Stop();
    // Message thread, while running: ticks every restMs from now on, until Hurry or Start. Without a timer
    // descriptor the period stays as it is.
    void Slow(int restMs);
    // Any thread, the audio thread included (no lock, no allocation, no wait): a slowed ticker ticks at the
    // period of its Start again, the next tick one such period from now. Nothing otherwise.
    void Hurry();
    bool IsSlowed() const;
    bool IsRunning() const;
    // Ticks come from a timer descriptor rather than a toolkit timer.
    bool UsesDescriptor() const;

private:
    struct State;
    std::shared_ptr<State> mState;
};
} // namespace platform
