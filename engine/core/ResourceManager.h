#pragma once

// Work the rendering thread must not do itself: two task rings between the rendering thread and the
// engine's resource worker, and a registry of shared resources that the worker frees once only the
// registry still refers to them. Start runs WorkerLoop on the "Resource worker" thread.

#include "basictools/ThreadName.h"
#include "engine/core/TaskRing.h"
#include "platform/WakeFlag.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dsp
{
template <std::size_t SlotBytes, std::size_t RingEntries>
class ResourceManager
{
public:
    using Ring = TaskRing<SlotBytes, RingEntries>;
    using Task = typename Ring::Task;

    class ResourceBase
    {
    public:
        virtual ~ResourceBase() = default;
        // Shared references to the held object, 0 when the holder is empty.
        virtual long UseCount() const = 0;
    };

    template <typename T>
    class Resource final : public ResourceBase
    {
    public:
        explicit Resource(std::shared_ptr<T> resource) : mResource(std::move(resource)) {}
        long UseCount() const override { return mResource.use_count(); }

    private:
        std::shared_ptr<T> mResource;
    };

    // The longest rest of an idle worker: a post or a stop wakes it at once, the rest only bounds how long a
    // resource the rendering thread let go stays allocated.
    static constexpr std::chrono::milliseconds WorkerRest {1000};

    ResourceManager() = default;
    explicit ResourceManager(std::chrono::nanoseconds workerRest) : mWorkerRest(workerRest) {}
    // Stops and joins the worker; then the rendering ring's tasks and the worker ring's tasks are
    // destroyed unrun, and finally the registry's holders in registry order.
    ~ResourceManager()
    {
        try
        {
            Stop();
        }
        catch (...)
        {
            // Only a join refused by the system gets here; the thread must not outlive the manager's owner.
            if (mThread.joinable())
                mThread.detach();
        }
    }
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Worker thread: builds a T, registers a second reference to it and answers the first.
    template <typename T, typename... ConstructorArgs>
    std::shared_ptr<T> Create(ConstructorArgs&&... args)
    {
        auto resource = std::make_shared<T>(std::forward<ConstructorArgs>(args)...);
        auto holder = std::make_unique<Resource<T>>(resource);
        std::lock_guard<std::mutex> lock(mRegistryLock);
        mRegistry.push_back(std::move(holder));
        return resource;
    }

    // Worker thread: a task for the rendering thread, typically carrying a shared reference from Create.
    // False when the ring is full; the task is released in every case.
    bool PostToRendering(Task&& task) { return mRenderingRing.Post(std::move(task)); }
    // Rendering thread: a task for the worker, which it wakes (without a lock or a wait); false when the
    // ring is full.
    bool PostToWorker(Task&& task)
    {
        if (!mWorkerRing.Post(std::move(task)))
            return false;
        mWake.Raise();
        return true;
    }

    // The consumer of a ring runs its oldest task; false when the ring is empty.
    bool RunOne(Ring& ring) { return ring.RunOne(); }

    Ring& GetWorkerRing() { return mWorkerRing; }
    Ring& GetRenderingRing() { return mRenderingRing; }

    // Worker thread: frees every resource that only the registry still refers to.
    void Collect()
    {
        std::lock_guard<std::mutex> lock(mRegistryLock);
        std::erase_if(mRegistry,
                      [](const std::unique_ptr<ResourceBase>& holder) { return !holder || holder->UseCount() <= 1; });
    }

    // One pass of the worker: collect, then run every task of the worker ring.
    void RunWorkerPass()
    {
        Collect();
        while (mWorkerRing.RunOne())
        {
        }
    }

    // The worker thread's procedure: a pass, then a rest until a post or a stop wakes it (or the rest ends),
    // until the stop flag is set.
    void WorkerLoop()
    {
        while (!mStop.load(std::memory_order_acquire))
        {
            RunWorkerPass();
            mWake.WaitFor(mWorkerRest);
        }
    }

    // Starts the worker thread, which names itself "Resource worker" and runs WorkerLoop. A thread the
    // system cannot create raises std::system_error (resource unavailable). Does nothing while running.
    void Start()
    {
        if (mThread.joinable())
            return;
        mStop.store(false, std::memory_order_release);
        mThread = std::thread([this] {
            SetCurrentThreadName("Resource worker");
            WorkerLoop();
        });
    }

    // Sets the stop flag and joins the worker when it is still joinable. Called from the worker itself it
    // raises std::system_error (resource deadlock); a later call only sets the flag again.
    void Stop()
    {
        RequestStop();
        if (!mThread.joinable())
            return;
        if (mThread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        mThread.join();
    }

    bool IsWorkerRunning() const { return mThread.joinable(); }

    void RequestStop()
    {
        mStop.store(true, std::memory_order_release);
        mWake.Raise();
    }
    bool IsStopRequested() const { return mStop.load(std::memory_order_acquire); }

    // Number of registered resources (taken under the registry lock).
    std::size_t GetResourceCount() const
    {
        std::lock_guard<std::mutex> lock(mRegistryLock);
        return mRegistry.size();
    }

private:
    std::vector<std::unique_ptr<ResourceBase>> mRegistry;
    mutable std::mutex mRegistryLock;
    Ring mWorkerRing;
    Ring mRenderingRing;
    std::atomic<bool> mStop {false};
    std::chrono::nanoseconds mWorkerRest {WorkerRest};
    platform::WakeFlag mWake;
    std::thread mThread;
};

// The engine's manager: 64-byte task slots, 10 tasks per ring.
using EngineResourceManager = ResourceManager<64, 10>;
} // namespace dsp
