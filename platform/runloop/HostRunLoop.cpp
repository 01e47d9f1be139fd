#include "platform/runloop/HostRunLoop.h"

#include "platform/runloop/MessageThread.h"
#include "platform/runloop/QuietPace.h"

#include <juce_events/juce_events.h>

// The toolkit's internal face for plug-ins that serve its descriptors from a host's run loop.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <pluginterfaces/base/funknown.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "the run-loop attachment uses the toolkit's internal event loop of JUCE 7.0.5");

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Steinberg::Linux
{
DEF_CLASS_IID(ITimerHandler)
} // namespace Steinberg::Linux

namespace platform
{
using namespace Steinberg;

namespace
{
// The queue's and the X connection's descriptors carry the toolkit's work to the host; the drain is for hosts
// that serve them late or not at all, and rests long enough not to wake an idle editor often. Once the host has
// served a descriptor and the drain has found nothing for a while, it slows further until the drain finds work
// or a view hurries it.
constexpr Linux::TimerInterval kDrainIntervalMs = 50;
constexpr int kMaxDrainRounds = 64;

// Whether the descriptor is a connection to an X server: a local socket under ".X11-unix" (named or
// abstract) or TCP to ports 6000 to 6063.
bool IsXConnection(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    if (address.ss_family == AF_UNIX)
    {
        const auto* local = reinterpret_cast<const sockaddr_un*>(&address);
        const size_t pathStart = offsetof(sockaddr_un, sun_path);
        const size_t pathLength = length > pathStart ? length - pathStart : 0;
        static constexpr char kMarker[] = "/.X11-unix/X";
        return ::memmem(local->sun_path, pathLength, kMarker, sizeof(kMarker) - 1) != nullptr;
    }
    int port = 0;
    if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    else if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return port >= 6000 && port < 6064;
}

// Registered with the host for every toolkit descriptor and as its timer. Owned here, never by the host:
// reference counts are answered but do not delete.
class Attachment final : public Linux::IEventHandler,
                         public Linux::ITimerHandler,
                         public juce::LinuxEventLoopInternal::Listener
{
public:
    explicit Attachment(Linux::IRunLoop* loop) : mLoop(loop)
    {
        mLoop->addRef();
        RegisterDescriptors();
        mLoop->registerTimer(this, kDrainIntervalMs);
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    }

    ~Attachment() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        mLoop->unregisterTimer(this);
        mLoop->unregisterEventHandler(this);
        mLoop->release();
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        mServesDescriptors = true;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
        ServeReadAhead();
        ApplyPace();
    }

    void PLUGIN_API onTimer() override
    {
        ServeReadAhead();
        int round = 0;
        while (round < kMaxDrainRounds && juce::dispatchNextMessageOnSystemQueue(true))
            ++round;
        if (round > 0)
        {
            // Work the host's descriptors left for the drain: the short pace at once, since such a host may
            // not call again soon.
            mWantedInterval = mPace.Hurry();
            ApplyPace();
        }
        else if (mServesDescriptors)
            // A rest begins at the next descriptor the host serves, outside its timer callback.
            mWantedInterval = mPace.Tick(false);
    }

    // Back to the short drain at once, for events the toolkit may have read while a host called a view.
    void Hurry()
    {
        mWantedInterval = mPace.Hurry();
        ApplyPace();
    }

    // A handler leaves the host's run loop only with all its descriptors: register the whole set again.
    void fdCallbacksChanged() override
    {
        mLoop->unregisterEventHandler(this);
        RegisterDescriptors();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *object = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid))
        {
            *object = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    void ApplyPace()
    {
        if (mWantedInterval == mInterval || mApplying)
            return;
        mApplying = true;
        mInterval = mWantedInterval;
        mLoop->unregisterTimer(this);
        mLoop->registerTimer(this, mInterval);
        mApplying = false;
    }

    // Events the X library already read off the connection (while the toolkit drew, say) leave nothing for the
    // host to see on it: they would wait for the next traffic. The toolkit's X handler reads only what is
    // queued, so it is asked at the end of every handler that may have read ahead.
    void ServeReadAhead()
    {
        for (const int fd : mXConnections)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    }

    void RegisterDescriptors()
    {
        mXConnections.clear();
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        {
            mLoop->registerEventHandler(this, fd);
            if (IsXConnection(fd))
                mXConnections.push_back(fd);
        }
    }

    Linux::IRunLoop* mLoop;
    std::vector<int> mXConnections;
    bool mServesDescriptors = false;
    bool mApplying = false;
    // A second of quiet drains slows the drain to one a second.
    platform::QuietPace mPace {kDrainIntervalMs, 1000, 20};
    Linux::TimerInterval mInterval = kDrainIntervalMs;
    Linux::TimerInterval mWantedInterval = kDrainIntervalMs;
};

struct Registry
{
    std::mutex mutex;
    int views = 0;
    std::unique_ptr<Attachment> attachment;
    bool handedOver = false;
};

Registry& Shared()
{
    static Registry registry;
    return registry;
}
} // namespace

void HostRunLoop::AttachView(Linux::IRunLoop* loop)
{
    Registry& registry = Shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    ++registry.views;
    if (registry.attachment != nullptr || loop == nullptr)
        return;
    registry.handedOver = MessageThread::HandOver();
    if (!registry.handedOver)
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    registry.attachment = std::make_unique<Attachment>(loop);
}

void HostRunLoop::DetachView()
{
    Registry& registry = Shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.views == 0)
        return;
    if (--registry.views > 0 || registry.attachment == nullptr)
        return;
    registry.attachment.reset();
    if (registry.handedOver)
        MessageThread::TakeBack();
    registry.handedOver = false;
}

void HostRunLoop::Hurry()
{
    Registry& registry = Shared();
    Attachment* attachment = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        attachment = registry.attachment.get();
    }
    // Outside the lock: a host may serve its loop from within its timer calls. The attachment goes only in
    // DetachView, on this same thread.
    if (attachment != nullptr)
        attachment->Hurry();
}

bool HostRunLoop::IsServing()
{
    Registry& registry = Shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.attachment != nullptr;
}

int HostRunLoop::AttachedViews()
{
    Registry& registry = Shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.views;
}
} // namespace platform
