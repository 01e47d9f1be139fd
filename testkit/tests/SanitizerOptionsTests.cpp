// In a sanitizer tree every test runs with options that make a report end the program, and with suppression
// files that exist (CTest gives them, cmake/Sanitizers.cmake); this test runs as any discovered test does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
const std::vector<std::string> kOptionVariables = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
#elif defined(__SANITIZE_THREAD__)
const std::vector<std::string> kOptionVariables = {"TSAN_OPTIONS"};
#else
const std::vector<std::string> kOptionVariables;
#endif

// The value of one option in a colon-separated list, empty when it is absent.
std::string Option(const std::string& options, const std::string& name)
{
    std::size_t start = 0;
    while (start <= options.size())
    {
        const std::size_t end = std::min(options.find(':', start), options.size());
        const std::string entry = options.substr(start, end - start);
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            return entry.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

TEST(SanitizerOptions, EveryTestGetsFatalReportsAndExistingSuppressions)
{
    if (kOptionVariables.empty())
        GTEST_SKIP() << "not a sanitizer build";
    for (const std::string& variable : kOptionVariables)
    {
        const char* value = std::getenv(variable.c_str());
        ASSERT_NE(value, nullptr) << variable << " is not set";
        const std::string options = value;
        EXPECT_NE(Option(options, "exitcode"), "") << variable << "=" << options;
        if (variable != "LSAN_OPTIONS")
        {
            EXPECT_EQ(Option(options, "halt_on_error"), "1") << variable << "=" << options;
        }
        if (variable == "ASAN_OPTIONS")
        {
            EXPECT_EQ(Option(options, "detect_leaks"), "1") << options;
        }
        else
        {
            const std::string suppressions = Option(options, "suppressions");
            EXPECT_TRUE(std::filesystem::is_regular_file(suppressions)) << variable << "=" << options;
        }
    }
}
} // namespace
