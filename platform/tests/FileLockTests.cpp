/*
 * Checks that a path has one lock holder at a time and that a waiting attempt succeeds after the
 * release.
 */
#include "platform/FileLock.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

TEST(FileLock, OneHolderAtATimeAndTheNextTakesOverOnRelease)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "db.db3.lock").string();
    platform::FileLock first;
    ASSERT_TRUE(first.Lock(path, 0));
    // Both objects live in one process, so the lock must also exclude a second object there.
    platform::FileLock second;
    EXPECT_FALSE(second.Lock(path, 100));
    EXPECT_FALSE(second.IsLocked());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.Unlock();
    });
    EXPECT_TRUE(second.Lock(path, 10000));
    releaser.join();
    EXPECT_FALSE(platform::FileLock().Lock((dir.Path() / "missing/x.lock").string(), 0));
}
