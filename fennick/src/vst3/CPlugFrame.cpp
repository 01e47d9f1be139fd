/*
 * Gives the editor a reference-counted frame that passes its resize requests to the AAX container
 * and also serves as its Linux run loop. There is no thread behind it: the editor registers
 * descriptors and timers, and Service, called from CFakeHostVST3::TimerWakeup, polls them and runs
 * the callbacks. Each entry in mHandlers and mTimers holds one reference on its handler until it
 * is unregistered or the frame is destroyed.
 */
#include "fennick/src/vst3/CPlugFrame.h"

#include "basictools/CLog.h"
#include "platform/aax/AaxInterfaces.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;

namespace fennick::vst3
{
CPlugFrame::CPlugFrame(AAX_IViewContainer* container, Clock clock) : mContainer(container), mClock(std::move(clock)) {}

CPlugFrame::~CPlugFrame()
{
    for (const Handler& h : mHandlers)
        h.handler->release();
    for (const Timer& t : mTimers)
        t.handler->release();
}

tresult PLUGIN_API CPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API CPlugFrame::release()
{
    const uint32 left = --mReferences;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API CPlugFrame::resizeView(IPlugView*, ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    const int32 width = newSize->right - newSize->left;
    const int32 height = newSize->bottom - newSize->top;
    CLOG("gui", LogLevel::Info, "Plugin ask to resize width=", width, " height=", height);
    if (mContainer)
    {
        AAX_Point size;
        size.vert = static_cast<float>(height);
        size.horz = static_cast<float>(width);
        mContainer->SetViewSize(size);
    }
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kResultOk;
}

// Removes all entries of the handler, as one handler may watch several descriptors, and drops one
// reference for each.
tresult PLUGIN_API CPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    bool found = false;
    for (auto it = mHandlers.begin(); it != mHandlers.end();)
        if (it->handler == handler)
        {
            it->handler->release();
            it = mHandlers.erase(it);
            found = true;
        }
        else
            ++it;
    return found ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API CPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    const std::chrono::milliseconds interval(milliseconds);
    // The first call is due one interval from now: a 40 ms timer registered at 1000 is due at
    // 1040.
    mTimers.push_back({handler, interval, mClock() + interval});
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    bool found = false;
    for (auto it = mTimers.begin(); it != mTimers.end();)
        if (it->handler == handler)
        {
            it->handler->release();
            it = mTimers.erase(it);
            found = true;
        }
        else
            ++it;
    return found ? kResultOk : kInvalidArgument;
}

void CPlugFrame::Service()
{
    // Handlers may unregister themselves or others while they run: walk copies, each kept alive.
    addRef();
    std::vector<Handler> handlers = mHandlers;
    for (const Handler& h : handlers)
        h.handler->addRef();
    for (const Handler& h : handlers)
    {
        pollfd p {h.fd, POLLIN, 0};
        // An earlier callback may have unregistered this pair and closed its descriptor, so the
        // live list is asked before poll. The poll timeout of 0 keeps the calling thread from
        // waiting.
        const bool stillRegistered = std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& r) {
            return r.handler == h.handler && r.fd == h.fd;
        });
        // poll reports POLLHUP and POLLERR unasked, so a hang-up or an error reaches the handler
        // too.
        if (stillRegistered && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            h.handler->onFDIsSet(h.fd);
    }
    for (const Handler& h : handlers)
        h.handler->release();

    const auto now = mClock();
    // Due handlers are collected first because onTimer may change mTimers, which would invalidate
    // a loop running over it.
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers)
        if (t.due <= now)
        {
            // Counted from now, so missed ticks aren't made up: a 20 ms timer due at 100 and
            // serviced at 175 runs once and is next due at 195.
            t.due = now + t.interval;
            t.handler->addRef();
            due.push_back(t.handler);
        }
    for (Linux::ITimerHandler* handler : due)
    {
        const bool stillRegistered = std::any_of(mTimers.begin(), mTimers.end(),
                                                 [&](const Timer& t) { return t.handler == handler; });
        if (stillRegistered)
            handler->onTimer();
        handler->release();
    }
    // Balances the addRef at the start, which keeps the frame alive if a callback closes the
    // editor. It may delete this object, so no member may be touched after it.
    release();
}
} // namespace fennick::vst3
