/*
 * Counts lock calls per thread: the linker sends each call of a wrapped pthread function to its
 * __wrap_ version, which adds one and passes the call on to the __real_ one, returning its result
 * unchanged.
 */
#include "engine/synth/tests/LockCounter.h"

#include <pthread.h>

namespace
{
// Being per thread, the counter needs no lock of its own.
thread_local uint64_t tLocks = 0;
}

extern "C"
{
    int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
    int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
    int __real_pthread_rwlock_rdlock(pthread_rwlock_t* lock);
    int __real_pthread_rwlock_wrlock(pthread_rwlock_t* lock);

    int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        ++tLocks;
        return __real_pthread_mutex_lock(mutex);
    }
    int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        // Counted before the attempt, so a try that fails counts too.
        ++tLocks;
        return __real_pthread_mutex_trylock(mutex);
    }
    int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        ++tLocks;
        return __real_pthread_rwlock_rdlock(lock);
    }
    int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        ++tLocks;
        return __real_pthread_rwlock_wrlock(lock);
    }
}

namespace enginetest
{
uint64_t ThreadLockCount()
{
    return tLocks;
}
} // namespace enginetest
