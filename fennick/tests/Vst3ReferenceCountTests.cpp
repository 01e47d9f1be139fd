// The wrapper's VST3 objects count references taken on several threads at once.
#include "testkit/ReferenceCountStress.h"

#include <gtest/gtest.h>

#include <public.sdk/source/common/memorystream.h>

namespace
{
using namespace Steinberg;

TEST(WrapperVst3ReferenceCount, EachReferenceTakenOnSeveralThreadsAtOnceReportsACountOfItsOwn)
{
    auto* stream = new MemoryStream;
    const auto counts = testkit::AddRefsAtOnce(*stream, 4, 50000);
    EXPECT_EQ(testkit::MisreportedCounts(counts, 2), 0u);
    for (size_t i = 0; i < counts.size(); ++i)
        stream->release();
    EXPECT_EQ(stream->addRef(), 2u);
    stream->release();
    EXPECT_EQ(stream->release(), 0u);
}

} // namespace
