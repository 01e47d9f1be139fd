#pragma once
// The message listener's timers by id, started, stopped and asked on the GUI thread.

namespace WrapperLib
{
class IMessageTimers
{
public:
    virtual ~IMessageTimers() = default;

    virtual void StartTimer(int timer, int milliseconds) = 0;
    virtual void StopTimer(int timer) = 0;
    virtual bool IsTimerRunning(int timer) const = 0;
};
} // namespace WrapperLib
