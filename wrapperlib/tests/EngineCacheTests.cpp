/*
 * Builds engine caches from XML snippets and checks the total count, the limits per instrument,
 * the transition kind and the error texts. Instrument names are resolved through the shared
 * processor descriptors, so the test registers two of its own before it parses anything and
 * removes them at the end.
 */
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
TEST(EngineCacheTest, CountsKindsAndErrors)
{
    // The descriptors are process-wide: later tests see the description's processors only.
    struct Restore
    {
        // The size is taken before the two descriptors are added, and the destructor cuts the list
        // back to it even when a failed ASSERT leaves the test early.
        size_t count = ProcessorDescriptors::GetInstance()->Size();
        ~Restore() { ProcessorDescriptors::GetInstance()->TruncateTo(count); }
    } restore;
    ProcessorDescriptors::GetInstance()->AddDescriptor("lib", "CacheProcA", false);
    ProcessorDescriptors::GetInstance()->AddDescriptor("lib", "CacheProcB", false);
    ActionsContext context;
    auto make = [&](const std::string& text) {
        Xml xml(text);
        return EngineCache::Create(xml.Root(), nullptr, context);
    };
    auto cache = make(R"(<engine_cache max_count="2*3" smooth_transition="1" wait_for_async_load="true">
        <instrument name="CacheProcA" min_count="2" max_count="3"/><instrument name="CacheProcB" min_count="2" max_count="3"/>
        <instrument name="CacheProcA" max_count="5"/></engine_cache>)");
    // The count attribute is evaluated as an expression, so 2*3 gives 6.
    EXPECT_EQ(cache->GetTotalCount(), 6u);
    EXPECT_EQ(cache->GetTransitionKind(), EngineCache::kAuto);
    EXPECT_TRUE(cache->GetWaitForAsyncLoad());
    ASSERT_EQ(cache->GetCounts().size(), 2u);
    const int idA = ProcessorDescriptors::GetInstance()->GetDescriptorByName("CacheProcA").mId;
    // CacheProcA is listed twice and merged into one entry: the first element gives 2 and 3, the
    // second raises the maximum to 5 and leaves the minimum alone.
    EXPECT_EQ(cache->GetCounts().at(idA), std::make_pair(2u, 5u));

    EXPECT_EQ(
        make(R"(<engine_cache max_count="1" smooth_transition="0" transition_kind="play_both"/>)")->GetTransitionKind(),
        0);
    // The same kind yields 2 here but 0 above, because smooth_transition="0" overrides it.
    EXPECT_EQ(
        make(R"(<engine_cache max_count="1" smooth_transition="1" transition_kind="play_both"/>)")->GetTransitionKind(),
        2);
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache max_count="1" smooth_transition="1" transition_kind="fade"/>)"); }),
              "EngineCache: unknown preset transition kind: \"fade\"");
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache max_count="1"><instrument name="Nope"/></engine_cache>)"); }),
              "Instrument name 'Nope' not linked to an audio processor.");
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache/>)"); }), "engine_cache: Attribute (max_count) required not defined");
}
} // namespace
