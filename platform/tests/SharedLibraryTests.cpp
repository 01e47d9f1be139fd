/*
 * Asks whether a library is loaded, first with the path of the module that holds fopen, which must
 * be, then with names that must not match.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(SharedLibrary, IsLibraryLoadedAnswersWithoutLoading)
{
    const std::string libc = platform::ModuleFileOf(reinterpret_cast<const void*>(&std::fopen));
    ASSERT_FALSE(libc.empty());
    EXPECT_TRUE(platform::IsLibraryLoaded(libc));
    EXPECT_FALSE(platform::IsLibraryLoaded("/nonexistent/libnothing.so"));
    EXPECT_FALSE(platform::IsLibraryLoaded("libc.so.6"));
    EXPECT_FALSE(platform::IsLibraryLoaded(""));
}
