#include "platform/ThreadInfo.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
int CurrentThreadId()
{
    // Cached: the id never changes for a thread, and the system call is not free.
    thread_local int tid = 0;
    if (tid == 0)
        tid = static_cast<int>(::syscall(SYS_gettid));
    return tid;
}

void SetNativeThreadName(const std::string& utf8Name)
{
    constexpr size_t kMaxBytes = 15;
    size_t length = utf8Name.size();
    if (length > kMaxBytes)
    {
        length = kMaxBytes;
        // Do not cut inside a multi-byte character.
        while (length > 0 && (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80)
            --length;
    }
    const std::string name = utf8Name.substr(0, length);
    ::pthread_setname_np(::pthread_self(), name.c_str());
}

std::string NativeThreadName()
{
    char buffer[64] = {};
    if (::pthread_getname_np(::pthread_self(), buffer, sizeof(buffer)) != 0)
        return {};
    return buffer;
}

bool RaiseCurrentThreadToHighestPriority()
{
    const int highest = ::sched_get_priority_max(SCHED_FIFO);
    if (highest < 0)
        return false;
    sched_param parameters {};
    parameters.sched_priority = highest;
    return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters) == 0;
}

bool CurrentThreadIsRealTime()
{
    int policy = 0;
    sched_param parameters {};
    return ::pthread_getschedparam(::pthread_self(), &policy, &parameters) == 0 && policy == SCHED_FIFO;
}
} // namespace platform
