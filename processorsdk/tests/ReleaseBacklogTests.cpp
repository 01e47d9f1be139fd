/*
 * Checks which messages count as releases, then keeps some in a backlog and hands them on through
 * callbacks that accept all or only some. What a callback refuses must come back at the next
 * hand-on, and what it accepts must not.
 */
#include "processorsdk/ReleaseBacklog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using Release = std::pair<uint8_t, uint8_t>;

// Accepts every release offered, so one call drains the backlog and returns the releases in the
// order of the scan.
std::vector<Release> HandOnAll(Processor::ReleaseBacklog& backlog)
{
    std::vector<Release> placed;
    backlog.HandOn([&](uint8_t status, uint8_t note) {
        placed.emplace_back(status, note);
        return true;
    });
    return placed;
}
} // namespace

TEST(ReleaseBacklog, TellsReleasesFromOtherMessages)
{
    struct Case
    {
        uint8_t status, velocity;
        bool release;
    };
    const Case cases[] = {
        {0x80, 64, true}, {0x8F, 0, true}, {0x93, 0, true}, {0x90, 1, false}, {0xB0, 0, false}, {0xA0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Processor::ReleaseBacklog::IsRelease(c.status, c.velocity), c.release)
            << "status " << int(c.status) << " velocity " << int(c.velocity);
}

TEST(ReleaseBacklog, HandsOnEveryKeptReleaseOnceAsNoteOffInChannelAndKeyOrder)
{
    Processor::ReleaseBacklog backlog;
    EXPECT_TRUE(backlog.Empty());
    backlog.Keep(0x93, 127); // note-on at velocity 0 on channel 4
    backlog.Keep(0x80, 64);
    backlog.Keep(0x80, 3);
    backlog.Keep(0x80, 64);  // the same key twice is one release
    backlog.Keep(0x80, 128); // not a key
    EXPECT_FALSE(backlog.Empty());

    // The order comes from the scan over channel and key, not from the calls to Keep. Only channel
    // and key are stored, so 0x93 comes back as the note-off 0x83, and last although it was kept
    // first.
    const std::vector<Release> expected {{0x80, 3}, {0x80, 64}, {0x83, 127}};
    EXPECT_EQ(HandOnAll(backlog), expected);
    EXPECT_TRUE(backlog.Empty());
    EXPECT_TRUE(HandOnAll(backlog).empty());
}

TEST(ReleaseBacklog, KeepsWhatFoundNoRoomForTheNextBlock)
{
    Processor::ReleaseBacklog backlog;
    for (uint8_t note : {10, 20, 30})
        backlog.Keep(0x81, note);

    std::vector<Release> placed;
    backlog.HandOn([&](uint8_t status, uint8_t note) {
        // Stands for a list with room for one: key 10 is placed, then 20 and 30 are each offered
        // and refused, which leaves their bits set.
        if (placed.size() == 1)
            return false;
        placed.emplace_back(status, note);
        return true;
    });
    EXPECT_EQ(placed, (std::vector<Release> {{0x81, 10}}));
    EXPECT_FALSE(backlog.Empty());
    EXPECT_EQ(HandOnAll(backlog), (std::vector<Release> {{0x81, 20}, {0x81, 30}}));
    EXPECT_TRUE(backlog.Empty());
}
