#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// One process-wide object of class T (each shared library holds its own), created on first use.
// T declares `friend class CSingleton<T>;` when its constructor is not public.
template <class T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    // The object, created on first use (double-checked under the singleton mutex).
    static T* GetInstance()
    {
        if (sCreated.load(std::memory_order_acquire) != 0)
            return sInstance;
        std::lock_guard<std::mutex> lock(sMutex);
        if (sCreated.load(std::memory_order_relaxed) == 0)
        {
            sInstance = new T();
            sCreated.exchange(1, std::memory_order_acq_rel);
        }
        return sInstance;
    }

    // Deletes the object when it exists; the next GetInstance creates a fresh one.
    static void Destroy()
    {
        std::lock_guard<std::mutex> lock(sMutex);
        if (sCreated.load(std::memory_order_relaxed) != 0)
        {
            T* instance = sInstance;
            sInstance = nullptr;
            sCreated.store(0, std::memory_order_release);
            delete instance;
        }
    }

    // Deletes the object for good, even where Destroy only resets it in place. Only for when no thread
    // can reach it any more: the shared library that holds it is being unloaded.
    static void DeleteAtUnload()
    {
        std::lock_guard<std::mutex> lock(sMutex);
        T* instance = sInstance;
        sInstance = nullptr;
        sCreated.store(0, std::memory_order_release);
        delete instance;
    }

    static bool Exists() { return sCreated.load(std::memory_order_acquire) != 0; }

protected:
    CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

private:
    static inline T* sInstance = nullptr;
    static inline std::atomic<uint8_t> sCreated {0};
    static inline std::mutex sMutex;
};
