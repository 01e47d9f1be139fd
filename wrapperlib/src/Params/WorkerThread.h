#pragma once
// A thread with a stop flag and a wake-up; the derived class supplies the body, which waits with WaitForWake.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace WrapperLib
{
template <class T>
class WorkerThread
{
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    virtual ~WorkerThread() { Stop(); }

    // Starts T::Run on the thread.
    void Start()
    {
        if (mThread.joinable())
            return;
        mStop = false;
        mThread = std::thread([this] { static_cast<T*>(this)->Run(); });
    }

    void Wake()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWake = true;
        mCondition.notify_one();
    }

    // Joining from the worker itself throws std::system_error (resource deadlock would occur).
    void Stop()
    {
        if (!mThread.joinable())
            return;
        mStop = true;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWake = true;
            mCondition.notify_one();
        }
        mThread.join();
    }

    bool IsRunning() const { return mThread.joinable(); }

protected:
    bool ShouldStop() const { return mStop; }
    // Waits until woken or stopped; clears the wake flag.
    void WaitForWake()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mWake.load() || mStop.load(); });
        mWake = false;
    }

private:
    std::thread mThread;
    std::atomic<bool> mStop {false};
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::atomic<bool> mWake {false};
};
} // namespace WrapperLib
