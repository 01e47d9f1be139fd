// The plug-in's audio path, hosted as a musician's host hosts it, never allocates, locks or waits: the global
// allocation functions and the blocking calls of the C library are replaced in this program, and every call
// made on the rendering thread from code of the plug-in's shared libraries is counted.
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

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
struct CodeRange
{
    uintptr_t begin = 0;
    uintptr_t end = 0;
};
constexpr int kMaxRanges = 16;
CodeRange gRanges[kMaxRanges];
std::atomic<int> gRangeCount {0};

thread_local bool tArmed = false;
thread_local bool tInside = false;
std::atomic<uint64_t> gAllocations {0};
std::atomic<uint64_t> gBlockingCalls {0};
std::atomic<const char*> gLastBlockingCall {nullptr};

// The executable code of every loaded object whose file name contains `part` ("" finds this program).
void FindCode(const char* part)
{
    gRangeCount = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* part = static_cast<const char*>(data);
            const char* name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            if (*part == 0 ? *name != 0 : std::strstr(name, part) == nullptr)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                const int count = gRangeCount.load();
                if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0 || count == kMaxRanges)
                    continue;
                gRanges[count].begin = info->dlpi_addr + header.p_vaddr;
                gRanges[count].end = gRanges[count].begin + header.p_memsz;
                gRangeCount = count + 1;
            }
            return 0;
        },
        const_cast<char*>(part));
}

void FindPluginCode()
{
    FindCode("zorvek3");
}

bool InPluginCode(uintptr_t address)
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
    for (const char* name : {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/libm.so", "/libpthread.so"})
        if (std::strstr(info.dli_fname, name) != nullptr)
            return true;
    return false;
}

// Whether the current call, on an armed thread, was made by the plug-in's code (and not, say, by the
// host's own objects that the plug-in calls back).
// `caller` is the return address of the replaced function.
bool CalledFromPlugin(void* caller)
{
    if (!tArmed || tInside)
        return false;
    tInside = true;
    void* frames[48];
    const int depth = backtrace(frames, 48);
    int f = 0;
    while (f < depth && frames[f] != caller)
        ++f;
    bool found = false;
    for (; f < depth; ++f)
    {
        if (InRuntime(frames[f]))
            continue;
        found = InPluginCode(reinterpret_cast<uintptr_t>(frames[f]));
        break;
    }
    tInside = false;
    return found;
}

// With RT_TRACE set, the stack of the first offending call goes to stderr (addr2line resolves it).
void TraceFirstCall()
{
    if (std::getenv("RT_TRACE") == nullptr)
        return;
    tInside = true;
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
    tInside = false;
}

void CountBlocking(const char* what, void* caller)
{
    if (CalledFromPlugin(caller))
    {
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
        found = dlsym(RTLD_NEXT, name);
        cache.store(found, std::memory_order_release);
    }
    return reinterpret_cast<Function>(found);
}

void* Allocate(size_t size, void* caller)
{
    if (CalledFromPlugin(caller))
    {
        if (gAllocations.load() == 0)
            TraceFirstCall();
        gAllocations.fetch_add(1);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t alignment, void* caller)
{
    if (CalledFromPlugin(caller))
        gAllocations.fetch_add(1);
    const auto a = static_cast<size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void Release(void* p, void* caller)
{
    if (p != nullptr && CalledFromPlugin(caller))
        gAllocations.fetch_add(1);
    std::free(p);
}

void ResetCounts()
{
    gAllocations = 0;
    gBlockingCalls = 0;
    gLastBlockingCall = nullptr;
}
} // namespace

void* operator new(size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try { return Allocate(size, __builtin_return_address(0)); } catch (...) { return nullptr; }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try { return Allocate(size, __builtin_return_address(0)); } catch (...) { return nullptr; }
}
void* operator new(size_t size, std::align_val_t a) { return AllocateAligned(size, a, __builtin_return_address(0)); }
void* operator new[](size_t size, std::align_val_t a) { return AllocateAligned(size, a, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete(void* p, size_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p, size_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p, __builtin_return_address(0)); }

// The blocking calls, exported from this program so the plug-in's libraries bind to them.
extern "C"
{
int pthread_mutex_lock(pthread_mutex_t* m)
{
    static std::atomic<void*> cache {nullptr};
    const auto next = Next<int (*)(pthread_mutex_t*)>(cache, "pthread_mutex_lock");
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
    const auto next = Next<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(cache, "pthread_cond_timedwait");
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
    const auto next = Next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>(cache, "clock_nanosleep");
    CountBlocking("clock_nanosleep", __builtin_return_address(0));
    return next(clock, flags, request, remaining);
}
int usleep(useconds_t microseconds)
{
    static std::atomic<void*> cache {nullptr};
    const auto next = Next<int (*)(useconds_t)>(cache, "usleep");
    CountBlocking("usleep", __builtin_return_address(0));
    return next(microseconds);
}
}

namespace
{
vst3host::RenderSettings BusySettings(std::vector<int> blocks)
{
    vst3host::RenderSettings settings;
    settings.seconds = 2.0;
    settings.notes = vst3host::DemoBassLine(2);
    settings.blockPattern = std::move(blocks);
    // A drive, two effects and cutoff automation: the sound a musician plays, changing as it plays.
    settings.automation = {
        {"#4425", 0.0, 4.0f / 7.0f},  {"Distortion_DryWet", 0.0, 1.0f}, {"Distortion_Disto_Drive", 0.0, 0.6f},
        {"FX_Enable", 0.0, 1.0f},     {"#1551", 0.0, 1.0f / 17.0f},     {"#2075", 0.0, 3.0f / 17.0f},
        {"Cutoff", 0.5, 0.2f},        {"Cutoff", 1.0, 0.8f},            {"Cutoff", 1.5, 0.4f},
    };
    return settings;
}

// As a DAW sends them (the controllers mapped outside the audio call): controllers, a burst of notes and
// the channel mode messages at their sample offsets.
vst3host::RenderSettings MidiSettings()
{
    vst3host::RenderSettings settings = BusySettings({512, 8192, 100});
    settings.sampleAccurate = true;
    settings.midi = {{11025, juce::MidiMessage::pitchWheel(1, 12000)}, {33075, juce::MidiMessage::allNotesOff(1)},
                     {77175, juce::MidiMessage::allSoundOff(1)}};
    for (int key = 30; key < 90; ++key)
        settings.midi.push_back({55125, juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(90))});
    for (int key = 30; key < 90; ++key)
        settings.midi.push_back({55200, juce::MidiMessage::noteOff(1, key)});
    return settings;
}
} // namespace

TEST(HostedRealtime, ProcessNeitherAllocatesNorBlocks)
{
    void* warm[4];
    ASSERT_GT(backtrace(warm, 4), 0); // the unwinder is loaded before any thread is armed
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, 44100.0, 512, error);
    ASSERT_NE(host, nullptr) << error;
    FindPluginCode();
    ASSERT_GT(gRangeCount.load(), 0);

    for (const auto& settings : {BusySettings({}), BusySettings({1, 17, 64, 512, 3, 100, 4096, 10000}), MidiSettings()})
    {
        const size_t blocks = settings.blockPattern.size();
        host->Render(settings); // the first pass may size what it needs
        FindPluginCode();       // the engine library is loaded by now
        auto armed = settings;
        ResetCounts();
        armed.aroundProcess = [](bool processing) { tArmed = processing; };
        const auto audio = host->Render(armed);
        EXPECT_GT(audio.getMagnitude(0, 0, audio.getNumSamples()), 1e-3f);
        EXPECT_EQ(gAllocations.load(), 0u) << "blocks " << blocks;
        EXPECT_EQ(gBlockingCalls.load(), 0u)
            << "blocks " << blocks << ", last: " << (gLastBlockingCall.load() ? gLastBlockingCall.load() : "");
    }
}

// The counters see what they must: calls made from the code they watch count, others do not.
TEST(HostedRealtime, CountersAttributeCallsToTheirCode)
{
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    const auto allocateAndLock = [&m] {
        ResetCounts();
        tArmed = true;
        auto* p = new int(3);
        delete p;
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
        tArmed = false;
    };
    FindCode(""); // this program's own code stands in for the plug-in's
    ASSERT_GT(gRangeCount.load(), 0);
    allocateAndLock();
    EXPECT_EQ(gAllocations.load(), 2u);
    EXPECT_EQ(gBlockingCalls.load(), 1u);

    FindPluginCode(); // not loaded in this test: nothing is the plug-in's
    allocateAndLock();
    EXPECT_EQ(gAllocations.load(), 0u);
    EXPECT_EQ(gBlockingCalls.load(), 0u);
}
