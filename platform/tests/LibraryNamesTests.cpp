/*
 * Runs a table of file names through LibraryFileCandidates and compares the whole list, order
 * included.
 */
#include "platform/LibraryNames.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* input;
    std::vector<std::string> expected;
};

// The second candidate toggles the "lib" prefix of the file name and keeps the folder:
// "libsndfile-2" also gives "sndfile-2". "lib.dll" has one candidate, since nothing would remain
// without the prefix.
TEST(LibraryNames, DllNamesAreLookedForAsSoWithAndWithoutLib)
{
    const NameCase cases[] = {
        {"sqlite.dll", {"sqlite.so", "libsqlite.so"}},
        {"x64/sqlite.dll", {"x64/sqlite.so", "x64/libsqlite.so"}},
        {"/opt/Shared/x64/libsndfile-2.dll", {"/opt/Shared/x64/libsndfile-2.so", "/opt/Shared/x64/sndfile-2.so"}},
        {"zorvek3Processor.DLL", {"zorvek3Processor.so", "libzorvek3Processor.so"}},
        {"lib.dll", {"lib.so"}},
        // Anything that is not a ".dll" name is used as it stands.
        {"/usr/lib/libMTS.so", {"/usr/lib/libMTS.so"}},
        {"x64.dll/readme", {"x64.dll/readme"}},
        {"sqlite", {"sqlite"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::LibraryFileCandidates(c.input), c.expected) << c.input;
}
} // namespace
