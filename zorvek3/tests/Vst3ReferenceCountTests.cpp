// The toolkit's VST3 objects, on which the plug-in's component and controller are built, count references hosts
// take on several threads at once.
#include "testkit/ReferenceCountStress.h"

#include <gtest/gtest.h>

#include <base/source/fobject.h>

namespace
{
using namespace Steinberg;

TEST(Vst3ReferenceCount, EachReferenceTakenOnSeveralThreadsAtOnceReportsACountOfItsOwn)
{
    auto* object = new FObject;
    const auto counts = testkit::AddRefsAtOnce(*object, 4, 50000);
    EXPECT_EQ(testkit::MisreportedCounts(counts, 2), 0u);
    for (size_t i = 0; i < counts.size(); ++i)
        object->release();
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_EQ(object->release(), 0u);
}

} // namespace
