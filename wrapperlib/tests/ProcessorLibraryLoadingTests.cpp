/*
 * Loads processor libraries through LoadProcessorLibrary and compares both the factories it
 * returns and the log lines it writes. One test needs a real processor library and is built only
 * if its path is defined; the others make their own bad files in a temporary directory. A
 * Velmora::DynamicLibrary record holds the loaded library, so factories and processors obtained
 * from it have to go before it is unloaded or loaded again.
 */
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"

#include "testkit/LogCapture.h"
#include "processorsdk/IProcessor.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WrapperLib;

namespace
{
// Joins level and message into one string per line, so that a whole log can be compared in order
// with a list of expected strings.
std::vector<std::string> Messages(testkit::LogCapture& log)
{
    std::vector<std::string> messages;
    for (const auto& line : log.Lines())
        messages.push_back(line.level + ": " + line.message);
    return messages;
}
} // namespace

#ifdef ZORVEK_PROCESSOR_LIBRARY
TEST(ProcessorLibraryLoading, LoadsTheDspLibraryAndLogsItsFactory)
{
    testkit::LogCapture log("process debug\n");
    Velmora::DynamicLibrary library;
    const std::string path = ZORVEK_PROCESSOR_LIBRARY;
    {
        // Held in an inner scope so that the factories, and the processor made from them, are gone
        // before the second load replaces the library their code lives in.
        ProcessorFactories factories = LoadProcessorLibrary(library, path);
        ASSERT_NE(factories.mProcessorFactory, nullptr);
        EXPECT_EQ(factories.mPreProcessorFactory, nullptr);
        EXPECT_TRUE(library.IsLoaded());
        const Processor::IProcessorFactory& factory = *factories.mProcessorFactory;
        EXPECT_STRNE(factory.GetProductNameText(), "");
        // The version, vendor and name are taken from the factory itself. Comparing the full list
        // also catches additional lines and a changed order.
        const std::vector<std::string> expected {
            "notice: Loading PlugIn " + path + "...",
            "info: Loaded.",
            "info: Factory Create Ptr found.",
            "info: Factory loaded",
            std::string("info:  -- Version : ") + factory.GetVersionText(),
            std::string("info:  -- Vendor  : ") + factory.GetVendorText(),
            std::string("info:  -- Name    : ") + factory.GetProductNameText(),
        };
        EXPECT_EQ(Messages(log), expected);

        // The factory makes working processors.
        std::unique_ptr<Processor::IProcessor_V9> processor(factories.mProcessorFactory->CreateProcessor());
        ASSERT_NE(processor, nullptr);
        EXPECT_GT(processor->GetInfoVersion(), 1u);
    }
    // Loading again through the same record replaces the first load.
    ProcessorFactories again = LoadProcessorLibrary(library, path);
    EXPECT_NE(again.mProcessorFactory, nullptr);
    // Drops the factories while the library is still loaded.
    again = {};
}
#endif

// Each case stops the load at a different step: a missing file, a file that is no library, a path
// that is not absolute and, if a test library is defined, one that gives no factory. The last log
// line has to name the reason.
TEST(ProcessorLibraryLoading, FailuresGiveNoFactoryAndSayWhy)
{
    testkit::TempDir dir;
    const std::string notALibrary = dir.Write("notalib.so", "just text\n").string();
    const std::string missing = (dir.Path() / "missing.so").string();
    struct Case
    {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases {
        {missing, "error: Library not found - Path = " + missing},
        {notALibrary, "error: Library not loaded - Path = " + notALibrary + " Error : "},
        {"zorvek3Processor.so", "error: Library path is not absolute - Path = zorvek3Processor.so"},
    };
#ifdef ZORVEK_TESTLIB_PATH
    cases.push_back({ZORVEK_TESTLIB_PATH, "error: Factory Create Error : "});
#endif
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        testkit::LogCapture log("process debug\n");
        Velmora::DynamicLibrary library;
        const ProcessorFactories factories = LoadProcessorLibrary(library, c.path);
        EXPECT_EQ(factories.mProcessorFactory, nullptr);
        EXPECT_EQ(factories.mPreProcessorFactory, nullptr);
        const std::vector<std::string> messages = Messages(log);
        // Must stop the test here, because front and back on an empty vector are undefined.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "notice: Loading PlugIn " + c.path + "...");
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The system's own error text may follow the prefix and is not compared.
        EXPECT_EQ(messages.back().rfind(c.message, 0), 0u) << messages.back();
    }
}

TEST(ProcessorLibraryLoading, AFileThatDoesNotOpenOrThatTheLoaderWouldWaitOnIsNotFound)
{
    testkit::TempDir dir;
    const std::string fifo = (dir.Path() / "fifo.so").string();
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that simply
    // opened this path would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> paths {fifo};
    // Root may read files whatever their permission bits say, so the unreadable file proves
    // something only for other users.
    if (::geteuid() != 0)
    {
        const std::filesystem::path unreadable = dir.Write("unreadable.so", "a library");
        std::filesystem::permissions(unreadable, std::filesystem::perms::none);
        paths.push_back(unreadable.string());
    }
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        testkit::LogCapture log("process debug\n");
        Velmora::DynamicLibrary library;
        // Runs on its own thread so that the test can limit its wait to ten seconds and report a
        // hang as a failure.
        auto load = std::async(std::launch::async, [&] { return LoadProcessorLibrary(library, path); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            // The test cannot just return here, since the future from std::async waits in its
            // destructor for the load to end. Opening the FIFO for writing without blocking fails
            // until a reader is waiting, hence the repeated attempts.
            ADD_FAILURE() << "the load waited";
            // A writer that comes and goes lets the waiting open return.
            while (load.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close(fd);
        }
        EXPECT_EQ(load.get().mProcessorFactory, nullptr);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(Messages(log).back(), "error: Library not found - Path = " + path);
    }
}
