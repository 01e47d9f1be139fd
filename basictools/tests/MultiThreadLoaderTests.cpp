/*
 * Drives the once-per-path parsing of MultiThreadLoader through a subclass whose parse step is a
 * callback given by each test. A status is remembered per path in a registry shared by the loader
 * objects, so a real parse shows as a counter increment in the callback and a remembered answer as
 * the lack of one. Because an outcome outlives the loader that produced it, paths come from a
 * helper that does not repeat them. The last test deletes the registry and compares heap figures
 * around that call; the threads of the earlier tests are joined by then.
 */
#include "basictools/MultiThreadLoader.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <cstddef>
// The sanitizer runtime's own count: its allocator does not show in mallinfo2.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Velmora::MultiThreadLoader;

namespace
{
// The registry is process-wide: every test uses paths of its own.
std::string UniquePath(const std::string& name)
{
    // One counter serves all names and is atomic because the parallel test calls this from two
    // threads at once. The first call with "same" would give "/loader-test/same-0.xml".
    static std::atomic<int> counter {0};
    return "/loader-test/" + name + "-" + std::to_string(counter.fetch_add(1)) + ".xml";
}

// LoadXml of the base class decides whether ParseFile runs at all; this class only forwards the
// call, so a test sees exactly the parses that the registry let through.
class FakeLoader : public MultiThreadLoader
{
public:
    explicit FakeLoader(std::function<LoadStatus(const std::string&, void*)> parse) : mParse(std::move(parse)) {}

protected:
    LoadStatus ParseFile(void* argument) override { return mParse(mPath, argument); }

private:
    std::function<LoadStatus(const std::string&, void*)> mParse;
};

TEST(MultiThreadLoader, ConcurrentRequestsForOnePathParseOnce)
{
    const std::string path = UniquePath("same");
    std::atomic<int> parses {0};
    std::vector<MultiThreadLoader::LoadStatus> results(8, MultiThreadLoader::NotLoaded);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
    {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of results, so the vector needs no lock, and it is read after the
        // joins.
        threads.emplace_back([&, i] {
            FakeLoader loader([&](const std::string& parsedPath, void*) {
                EXPECT_EQ(parsedPath, path);
                parses.fetch_add(1);
                // Keeps the first parse running while the other threads arrive, so they meet a
                // parse in progress and not just a finished result.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return MultiThreadLoader::Loaded;
            });
            results[i] = loader.LoadXml(path, nullptr);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(parses.load(), 1);
    for (auto result : results)
        EXPECT_EQ(result, MultiThreadLoader::Loaded);
}

TEST(MultiThreadLoader, ArgumentReachesTheParse)
{
    int argument = 7;
    void* seen = nullptr;
    FakeLoader loader([&](const std::string&, void* arg) {
        seen = arg;
        return MultiThreadLoader::Loaded;
    });
    EXPECT_EQ(loader.LoadXml(UniquePath("arg"), &argument), MultiThreadLoader::Loaded);
    EXPECT_EQ(seen, &argument);
}

TEST(MultiThreadLoader, FailedParsesAreRememberedAndLoggedOnce)
{
    testkit::LogCapture log;
    struct Case
    {
        std::function<MultiThreadLoader::LoadStatus()> parse;
        bool logged;
        // Text expected after the path. A std::exception adds " : " and its what() text; a thrown
        // int has no text, so the line ends with the path.
        std::string logSuffix;
    };
    const Case cases[] = {
        {[]() -> MultiThreadLoader::LoadStatus { throw std::runtime_error("bad tag"); }, true, " : bad tag"},
        {[]() -> MultiThreadLoader::LoadStatus { throw 42; }, true, ""},
        {[] { return MultiThreadLoader::Failed; }, false, ""},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        const std::string path = UniquePath("fails");
        int parses = 0;
        FakeLoader loader([&](const std::string&, void*) {
            ++parses;
            return c.parse();
        });
        EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::Failed);
        // This loader would succeed if its callback ran. Getting Failed shows that the result
        // belongs to the path and not to the loader object, and parses stays at 1 over all three
        // calls.
        FakeLoader other([&](const std::string&, void*) {
            ++parses;
            return MultiThreadLoader::Loaded;
        });
        EXPECT_EQ(other.LoadXml(path, nullptr), MultiThreadLoader::Failed);
        EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::Failed);
        EXPECT_EQ(parses, 1);

        const auto lines = log.Starting("[XML] Error on parse file ");
        if (!c.logged)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "[XML] Error on parse file " + path + c.logSuffix);
        EXPECT_EQ(lines[0].category, "description");
        EXPECT_EQ(lines[0].level, "error");
    }
}

TEST(MultiThreadLoader, NotLoadedIsParsedAgain)
{
    const std::string path = UniquePath("again");
    int parses = 0;
    FakeLoader loader([&](const std::string&, void*) {
        ++parses;
        // The count is raised first, so calls one and two give NotLoaded and the third gives
        // Loaded. The fourth LoadXml is answered from the record and the count stays at 3.
        return parses < 3 ? MultiThreadLoader::NotLoaded : MultiThreadLoader::Loaded;
    });
    EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::NotLoaded);
    EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::NotLoaded);
    EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::Loaded);
    EXPECT_EQ(loader.LoadXml(path, nullptr), MultiThreadLoader::Loaded);
    EXPECT_EQ(parses, 3);
}

// Each parse waits until the other has started: only possible when different paths do not share a lock.
TEST(MultiThreadLoader, DifferentPathsParseInParallel)
{
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    const auto parse = [&](const std::string&, void*) {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        // Waiting releases the mutex, which lets the other parse in to raise the count. If the two
        // paths were serialised, the first parse would time out after five seconds and return
        // Failed instead of hanging the test.
        const bool both = changed.wait_for(lock, std::chrono::seconds(5), [&] { return started == 2; });
        return both ? MultiThreadLoader::Loaded : MultiThreadLoader::Failed;
    };
    MultiThreadLoader::LoadStatus first = MultiThreadLoader::NotLoaded;
    MultiThreadLoader::LoadStatus second = MultiThreadLoader::NotLoaded;
    std::thread a([&] {
        FakeLoader loader(parse);
        first = loader.LoadXml(UniquePath("a"), nullptr);
    });
    std::thread b([&] {
        FakeLoader loader(parse);
        second = loader.LoadXml(UniquePath("b"), nullptr);
    });
    a.join();
    b.join();
    EXPECT_EQ(first, MultiThreadLoader::Loaded);
    EXPECT_EQ(second, MultiThreadLoader::Loaded);
}
// Only differences between two readings are used, never the absolute figure.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The plug-in deletes the record when its library is unloaded; without that each load of the library
// left the record of its description files behind.
TEST(MultiThreadLoader, DeletingTheRegistryFreesItsRecordsAndLoadingStillWorks)
{
    // Drops the records left by earlier tests, so the figures below start from a fresh registry.
    MultiThreadLoader::DeleteRegistryAtUnload();
    int parses = 0;
    FakeLoader loader([&](const std::string&, void*) {
        ++parses;
        return MultiThreadLoader::Loaded;
    });
    constexpr int kPaths = 2000;
    // Makes each path longer than 100 bytes, so 2000 records hold at least 200000 bytes of path
    // text.
    const std::string suffix(100, 'x');
    const std::string kept = UniquePath("kept");
    ASSERT_EQ(loader.LoadXml(kept, nullptr), MultiThreadLoader::Loaded);

    const size_t before = HeapInUse();
    for (int i = 0; i < kPaths; ++i)
        loader.LoadXml(UniquePath("many") + suffix, nullptr);
    const size_t filled = HeapInUse();
    MultiThreadLoader::DeleteRegistryAtUnload();
    const size_t emptied = HeapInUse();
    // The growth must be clearly visible first, or the ratio checked below would prove nothing.
    ASSERT_GT(filled, before + kPaths * 100);
    // Other allocations of the process move the figure by a little; the records are hundreds of kilobytes.
    const auto grown = static_cast<long long>(filled) - static_cast<long long>(before);
    // Signed, because the emptied heap can be smaller than before: the first reading already
    // includes the record of the kept path. An unsigned difference would wrap to a huge number.
    const auto left = static_cast<long long>(emptied) - static_cast<long long>(before);
    EXPECT_LT(left, grown / 20) << "kept " << left << " of " << grown << " bytes";

    // A fresh record: the same path is parsed again.
    EXPECT_EQ(loader.LoadXml(kept, nullptr), MultiThreadLoader::Loaded);
    // The kept path is parsed once before the fill and once after the deletion, and each of the
    // 2000 others once: 2002 in all.
    EXPECT_EQ(parses, kPaths + 2);
    // The last load made a new registry, which is removed here as well.
    MultiThreadLoader::DeleteRegistryAtUnload();
}
} // namespace
