#include "platform/runloop/HostRunLoop.h"

#include "platform/runloop/MessageThread.h"

#include <juce_events/juce_events.h>

// The toolkit's internal face for plug-ins that serve its descriptors from a host's run loop.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <pluginterfaces/base/funknown.h>

#include <algorithm>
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
constexpr Linux::TimerInterval kDrainIntervalMs = 10;
constexpr int kMaxDrainRounds = 64;

// Registered with the host for every toolkit descriptor and as its timer. Owned here, never by the host:
// reference counts are answered but do not delete.
class Attachment final : public Linux::IEventHandler, public Linux::ITimerHandler, public juce::LinuxEventLoopInternal::Listener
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
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    }

    void PLUGIN_API onTimer() override
    {
        for (int round = 0; round < kMaxDrainRounds && juce::dispatchNextMessageOnSystemQueue(true); ++round)
        {
        }
    }

    // A handler leaves the host's run loop only with all its descriptors: register the whole set again.
    void fdCallbacksChanged() override
    {
        mLoop->unregisterEventHandler(this);
        RegisterDescriptors();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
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
    void RegisterDescriptors()
    {
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            mLoop->registerEventHandler(this, fd);
    }

    Linux::IRunLoop* mLoop;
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
