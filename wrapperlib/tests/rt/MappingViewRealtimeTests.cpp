// Rendering blocks against the mappings' view while the GUI thread reassigns: the armed audio thread neither
// allocates nor blocks, and the view ends equal to the GUI's effective values.
#include "wrapperlib/tests/MappingFixture.h"
#include "wrapperlib/tests/MappingStress.h"

#include "testkit/rt/RealtimeTripwire.h"

#include <gtest/gtest.h>

using namespace mappingtest;

TEST_F(MappingFixture, ArmedBlocksStaySilentWhileTheGuiAssignsMovesAndUnassigns)
{
    testkit::rt::WarmUp();
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);
    testkit::rt::ResetCounts();
    const mappingstress::StressResult result = mappingstress::RunMappingStress(
        *mManager, mParams, [this](const std::string& name) { return Id(name); }, [] { testkit::rt::Arm(true); },
        [] { testkit::rt::Arm(false); });
    EXPECT_GT(result.mBlocks, 0u);
    EXPECT_EQ(result.mMismatches, 0);
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
}
