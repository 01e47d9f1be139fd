#pragma once

#include "basictools/CSingleton.h"

#include <mutex>

// A CSingleton<T> whose object lives as long as at least one Ref exists: the first Ref creates it,
// the last one deletes it.
template <class T>
class CRefCountedSingleton
{
public:
    class Ref
    {
    public:
        Ref() { Acquire(); }
        Ref(const Ref&) { Acquire(); }
        Ref& operator=(const Ref&) { return *this; }
        virtual ~Ref()
        {
            std::lock_guard<std::mutex> lock(sMutex);
            if (--sCount == 0 && CSingleton<T>::Exists())
                CSingleton<T>::Destroy();
        }

        T* Get() const { return CSingleton<T>::GetInstance(); }

    private:
        static void Acquire()
        {
            std::lock_guard<std::mutex> lock(sMutex);
            if (sCount++ == 0)
                CSingleton<T>::GetInstance();
        }
    };

    static int Count()
    {
        std::lock_guard<std::mutex> lock(sMutex);
        return sCount;
    }

private:
    static inline int sCount = 0;
    static inline std::mutex sMutex;
};
