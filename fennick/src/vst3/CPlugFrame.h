#pragma once
// The frame the hosted editor sees: its resize requests become the AAX view container's new size, and on
// Linux it is the editor's run loop too. AAX hosts have no run loop to offer, so the file descriptors and
// timers the editor registers are served by `Service` on every tick of the AAX GUI timer, on the host's GUI
// thread, which thereby becomes the editor's message thread.
#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

class AAX_IViewContainer;

namespace fennick::vst3
{
class CPlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    CPlugFrame(AAX_IViewContainer* container, Clock clock);

    // Handlers of readable descriptors, then the timers that are due.
    void Service();
    size_t RegisteredHandlers() const { return mHandlers.size(); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mReferences; }
    Steinberg::uint32 PLUGIN_API release() override;
    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

private:
    ~CPlugFrame();
    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    AAX_IViewContainer* mContainer;
    Clock mClock;
    std::vector<Handler> mHandlers;
    std::vector<Timer> mTimers;
    std::atomic<Steinberg::uint32> mReferences {1};
};
} // namespace fennick::vst3
