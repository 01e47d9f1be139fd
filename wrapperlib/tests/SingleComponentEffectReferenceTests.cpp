// The plug-in object's faces share one reference count, which hosts may take and drop on several threads at once.
#include "testkit/ReferenceCountStress.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;

TEST(SingleComponentEffectReferences, EachReferenceTakenOrDroppedOnSeveralThreadsAtOnceReportsItsOwnCount)
{
    auto* effect = new WrapperLib::SingleComponentEffect;
    FUnknown& object = *static_cast<Vst::IComponent*>(effect);
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    EXPECT_EQ(testkit::MisreportedCounts(testkit::AddRefsAtOnce(object, kThreads, kEach), 2), 0u);
    const auto left = testkit::ReleasesAtOnce(object, kThreads, kEach);
    EXPECT_EQ(testkit::MisreportedCounts(left, 1), 0u);
    EXPECT_EQ(object.release(), 0u);
}

} // namespace
