#pragma once
// The message listener's timers by id, started, stopped and asked on the GUI thread, and the job a timer
// runs, given by the part that starts it (a one-shot job stops its timer first).
#include <functional>

namespace WrapperLib
{
class IMessageTimers
{
public:
    virtual ~IMessageTimers() = default;

    virtual void StartTimer(int timer, int milliseconds) = 0;
    virtual void StopTimer(int timer) = 0;
    virtual bool IsTimerRunning(int timer) const = 0;
    virtual void SetTimerJob(int timer, std::function<void()> job, bool oneShot) = 0;
};
} // namespace WrapperLib
