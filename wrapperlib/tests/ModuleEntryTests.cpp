/*
 * Checks that both pairs of entry and exit functions work on one process-wide load count. Since
 * that count outlives a test, each test first asserts zero and balances its entries with exits.
 */
#include "wrapperlib/src/VST3/ModuleEntry.h"

#include <gtest/gtest.h>

TEST(ModuleEntryTest, EntriesAndExitsShareOneCountAndTheFirstEntryKeepsTheHandle)
{
    ASSERT_EQ(WrapperLib::ModuleLoadCount(), 0);
    int first = 0;
    int second = 0;

    EXPECT_TRUE(WrapperLib::ModuleEntry(&first));
    // Counts as a load although it brings no handle.
    EXPECT_TRUE(WrapperLib::InitDll());
    EXPECT_TRUE(WrapperLib::ModuleEntry(&second));
    EXPECT_EQ(WrapperLib::ModuleLoadCount(), 3);
    EXPECT_EQ(WrapperLib::ModuleLibraryHandle(), &first);

    EXPECT_TRUE(WrapperLib::ModuleExit());
    EXPECT_TRUE(WrapperLib::ExitDll());
    // One load is still open, so the handle stays until the last exit clears it.
    EXPECT_EQ(WrapperLib::ModuleLibraryHandle(), &first);
    EXPECT_TRUE(WrapperLib::ModuleExit());
    EXPECT_EQ(WrapperLib::ModuleLoadCount(), 0);
    EXPECT_EQ(WrapperLib::ModuleLibraryHandle(), nullptr);
}

TEST(ModuleEntryTest, AnUnmatchedExitIsRefusedAndLeavesTheCountAtZero)
{
    ASSERT_EQ(WrapperLib::ModuleLoadCount(), 0);
    // Refused exits must not push the count below zero.
    EXPECT_FALSE(WrapperLib::ExitDll());
    EXPECT_FALSE(WrapperLib::ModuleExit());
    EXPECT_EQ(WrapperLib::ModuleLoadCount(), 0);

    // The next load is counted from zero again.
    EXPECT_TRUE(WrapperLib::InitDll());
    EXPECT_EQ(WrapperLib::ModuleLoadCount(), 1);
    EXPECT_TRUE(WrapperLib::ExitDll());
    EXPECT_EQ(WrapperLib::ModuleLoadCount(), 0);
}
