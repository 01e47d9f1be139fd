// Counts allocations and blocking calls made by watched code on armed threads (see RealtimeTripwire.h).
// With RT_TRACE set, the stack of the first offending call goes to stderr (addr2line resolves it).
#include "testkit/rt/RealtimeTripwire.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
// A half-open range of addresses: begin belongs to it, end does not.
struct CodeRange
{
    uintptr_t begin = 0;
    uintptr_t end = 0;
};
// A fixed table needs no allocation of its own; ranges found once it is full are left out.
constexpr int kMaxRanges = 32;
CodeRange gRanges[kMaxRanges];
std::atomic<int> gRangeCount {0};

// Per thread, so arming one thread leaves the others uncounted.
thread_local bool tArmed = false;
// Set while this code takes or prints a stack, so that calls made by the unwinder are not examined
// in turn, which would recurse.
thread_local bool tInside = false;
std::atomic<uint64_t> gAllocations {0};
std::atomic<uint64_t> gBlockingCalls {0};
// Holds string literals only, so the pointer can be stored without a copy and stays valid.
std::atomic<const char*> gLastBlockingCall {nullptr};

// Passed through the void pointer of dl_iterate_phdr, whose callback cannot capture.
struct Search
{
    const char* const* parts;
    size_t count;
};

// Collects the executable ranges of every loaded object whose file name contains one of the parts.
int FindCode(const char* const* parts, size_t count)
{
    gRangeCount = 0;
    Search search {parts, count};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const Search& search = *static_cast<const Search*>(data);
            const char* name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            bool wanted = false;
            // An empty part matches only an object without a name, which is how glibc lists the
            // main program. It needs its own case because strstr finds an empty string in every
            // name.
            for (size_t p = 0; p < search.count && !wanted; ++p)
                wanted = *search.parts[p] == 0 ? *name == 0 : std::strstr(name, search.parts[p]) != nullptr;
            if (!wanted)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                const int count = gRangeCount.load();
                if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0 || count == kMaxRanges)
                    continue;
                // Segment addresses are relative to where the object was loaded: a load address of
                // 0x7000 and a p_vaddr of 0x1000 with size 0x500 give 0x8000 to 0x8500.
                gRanges[count].begin = info->dlpi_addr + header.p_vaddr;
                gRanges[count].end = gRanges[count].begin + header.p_memsz;
                // Raised after the entry is filled, so the count does not cover a half-written
                // range.
                gRangeCount = count + 1;
            }
            // Zero goes on to the next object; any other value would end the walk.
            return 0;
        },
        &search);
    return gRangeCount.load();
}

bool InWatchedCode(uintptr_t address)
{
    for (int r = 0; r < gRangeCount.load(); ++r)
        if (address >= gRanges[r].begin && address < gRanges[r].end)
            return true;
    return false;
}

// Frames of the C and C++ runtimes are passed over: their caller made the call.
bool InRuntime(void* address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The leading slash and the ".so" keep the match narrow: "/libc.so" fits libc.so.6 but not
    // libcurl.so.
    for (const char* name : {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/libm.so", "/libpthread.so"})
        if (std::strstr(info.dli_fname, name) != nullptr)
            return true;
    return false;
}

// Whether the current call, on an armed thread, was made by watched code (and not, say, by the host's own
// objects that the watched code calls back).
// `caller` is the return address of the replaced function.
bool CalledFromWatched(void* caller)
{
    // Comes first so that unarmed threads skip the costly stack walk.
    if (!tArmed || tInside)
        return false;
    tInside = true;
    void* frames[48];
    const int depth = backtrace(frames, 48);
    int f = 0;
    // Skips the frames of this code up to the return address of the replaced function. If that
    // address is not among the 48 frames, the call is not counted.
    while (f < depth && frames[f] != caller)
        ++f;
    bool found = false;
    for (; f < depth; ++f)
    {
        if (InRuntime(frames[f]))
            continue;
        // The first frame outside the runtimes decides alone. A watched module growing a
        // std::string is found behind libstdc++; a host function it calls back is not watched,
        // even with the module further up the stack.
        found = InWatchedCode(reinterpret_cast<uintptr_t>(frames[f]));
        break;
    }
    tInside = false;
    return found;
}

void TraceFirstCall()
{
    if (std::getenv("RT_TRACE") == nullptr)
        return;
    // CalledFromWatched has cleared the flag by now, so it is set again for this second walk.
    // backtrace_symbols_fd writes straight to descriptor 2 without calling malloc.
    tInside = true;
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
    tInside = false;
}

void CountBlocking(const char* what, void* caller)
{
    if (CalledFromWatched(caller))
    {
        // Tested before the increment, so a trace can appear again after ResetCounts.
        if (gBlockingCalls.load() == 0)
            TraceFirstCall();
        gBlockingCalls.fetch_add(1);
        gLastBlockingCall = what;
    }
}

// The C library's own function behind one of ours, looked up once without a guarded static (whose guard
// could call back into these functions).
template <typename Function>
Function Next(std::atomic<void*>& cache, const char* name)
{
    void* found = cache.load(std::memory_order_acquire);
    if (found == nullptr)
    {
        // RTLD_NEXT looks past the program's own definition, which would otherwise call itself
        // without end. Threads that race here find the same address, so a double store does no
        // harm.
        found = dlsym(RTLD_NEXT, name);
        cache.store(found, std::memory_order_release);
    }
    return reinterpret_cast<Function>(found);
}

void* Allocate(size_t size, void* caller)
{
    if (CalledFromWatched(caller))
    {
        if (gAllocations.load() == 0)
            TraceFirstCall();
        gAllocations.fetch_add(1);
    }
    // malloc(0) may return null, which would look like a failure; one byte gives a distinct
    // pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t alignment, void* caller)
{
    if (CalledFromWatched(caller))
        gAllocations.fetch_add(1);
    const auto a = static_cast<size_t>(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at
    // alignment 64 become 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

// Releases go into the same count as allocations, so a new and delete pair in watched code adds 2.
// Deleting null does no work and is not counted.
void Release(void* p, void* caller)
{
    if (p != nullptr && CalledFromWatched(caller))
        gAllocations.fetch_add(1);
    std::free(p);
}

} // namespace

namespace testkit::rt
{
// Answers the number of code ranges found, not of objects; 0 means nothing is watched. Each call
// replaces the earlier set.
int WatchCode(std::initializer_list<const char*> parts)
{
    return FindCode(parts.begin(), parts.size());
}

// Affects the calling thread only, so it has to run on the thread under test.
void Arm(bool armed)
{
    tArmed = armed;
}

// The counts are shared by all threads; arming and watched ranges stay as they are.
void ResetCounts()
{
    gAllocations = 0;
    gBlockingCalls = 0;
    gLastBlockingCall = nullptr;
}

uint64_t Allocations()
{
    return gAllocations.load();
}

uint64_t BlockingCalls()
{
    return gBlockingCalls.load();
}

const char* LastBlockingCall()
{
    // Read once, so a reset in between cannot turn the tested pointer into null.
    const char* last = gLastBlockingCall.load();
    return last ? last : "";
}

// The first backtrace may load the unwinder library, which allocates and locks. Call this before
// arming so that this does not happen in the measured part.
void WarmUp()
{
    void* frames[4];
    backtrace(frames, 4);
}
} // namespace testkit::rt

void* operator new(size_t size)
{
    // The return address has to be taken in the operator itself: one level deeper it would point
    // into this program instead of at the caller.
    return Allocate(size, __builtin_return_address(0));
}
void* operator new[](size_t size)
{
    return Allocate(size, __builtin_return_address(0));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // This form reports failure as null, so the bad_alloc from Allocate must not leave it.
    try
    {
        return Allocate(size, __builtin_return_address(0));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size, __builtin_return_address(0));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t a)
{
    return AllocateAligned(size, a, __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t a)
{
    return AllocateAligned(size, a, __builtin_return_address(0));
}
void operator delete(void* p) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete[](void* p) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete(void* p, size_t) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete(void* p, std::align_val_t) noexcept
{
    // free takes memory from aligned_alloc as well as from malloc, so alignment and size are not
    // needed.
    Release(p, __builtin_return_address(0));
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    Release(p, __builtin_return_address(0));
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    Release(p, __builtin_return_address(0));
}

// The blocking calls, exported from the program so loaded modules bind to them.
extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        // Initialised from a constant, so it needs no guard. Each function has its own cache, as
        // it holds one address.
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(pthread_mutex_t*)>(cache, "pthread_mutex_lock");
        // Counted before the real call, so a lock that then waits is already recorded. An
        // uncontended lock counts as well, since only the call is seen.
        CountBlocking("pthread_mutex_lock", __builtin_return_address(0));
        return next(m);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(pthread_rwlock_t*)>(cache, "pthread_rwlock_rdlock");
        CountBlocking("pthread_rwlock_rdlock", __builtin_return_address(0));
        return next(l);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(pthread_rwlock_t*)>(cache, "pthread_rwlock_wrlock");
        CountBlocking("pthread_rwlock_wrlock", __builtin_return_address(0));
        return next(l);
    }
    int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(pthread_cond_t*, pthread_mutex_t*)>(cache, "pthread_cond_wait");
        CountBlocking("pthread_cond_wait", __builtin_return_address(0));
        return next(c, m);
    }
    int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(
            cache, "pthread_cond_timedwait");
        // Counts whether the wait ends by a signal or by the time limit.
        CountBlocking("pthread_cond_timedwait", __builtin_return_address(0));
        return next(c, m, t);
    }
    int sem_wait(sem_t* s)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(sem_t*)>(cache, "sem_wait");
        CountBlocking("sem_wait", __builtin_return_address(0));
        return next(s);
    }
    int nanosleep(const struct timespec* request, struct timespec* remaining)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(const struct timespec*, struct timespec*)>(cache, "nanosleep");
        CountBlocking("nanosleep", __builtin_return_address(0));
        return next(request, remaining);
    }
    int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>(cache,
                                                                                                  "clock_nanosleep");
        CountBlocking("clock_nanosleep", __builtin_return_address(0));
        return next(clock, flags, request, remaining);
    }
    int usleep(useconds_t microseconds)
    {
        static std::atomic<void*> cache {nullptr};
        const auto next = Next<int (*)(useconds_t)>(cache, "usleep");
        // Each sleep is counted once on entry, whatever its length, even zero.
        CountBlocking("usleep", __builtin_return_address(0));
        return next(microseconds);
    }
}
