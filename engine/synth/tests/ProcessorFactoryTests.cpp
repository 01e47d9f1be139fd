#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "generated/ProductInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
TEST(ProcessorFactory, AnswersVersionNineAndItsTextsAndCreatesAlignedProcessors)
{
    Processor::Zorvek3ProcessorFactory factory;
    EXPECT_EQ(factory.GetInterfaceVersion(), 9u);
    EXPECT_STREQ(factory.GetVersionText(), ProductInfo::kVersion);
    EXPECT_STREQ(factory.GetVendorText(), ProductInfo::kVendor);
    EXPECT_STREQ(factory.GetProductNameText(), ProductInfo::kProductName);

    Processor::IProcessor_V9* processor = factory.CreateProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(processor) % 16, 0u);
    EXPECT_EQ(processor->GetInfoVersion(), 9u);
    EXPECT_TRUE(processor->Init(nullptr));
    EXPECT_EQ(processor->GetInfo()->mParameterNumber, Processor::Zorvek3::kParameterCount + 2);
    delete processor;
}

// A processor made only to read its record (a host's first look) starts no thread; the first set-up starts the
// engine's worker, which a terminate stops.
TEST(ProcessorFactory, TheResourceWorkerRunsFromTheFirstSetUpUntilTerminate)
{
    Processor::Zorvek3ProcessorFactory factory;
    std::unique_ptr<Processor::IProcessor_V9> made(factory.CreateProcessor());
    auto* processor = dynamic_cast<Processor::Zorvek3Processor*>(made.get());
    ASSERT_NE(processor, nullptr);
    const dsp::EngineResourceManager& worker = processor->GetEngine().GetResourceManager();
    ASSERT_TRUE(processor->Init(nullptr));
    EXPECT_FALSE(worker.IsWorkerRunning()) << "made and read";
    const float rate = 44100.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_TRUE(worker.IsWorkerRunning()) << "set up";
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_TRUE(worker.IsWorkerRunning()) << "set up again";
    ASSERT_TRUE(processor->Terminate());
    EXPECT_FALSE(worker.IsWorkerRunning()) << "terminated";
}

bool AlignedAs(const void* object, std::size_t alignment)
{
    return reinterpret_cast<uintptr_t>(object) % alignment == 0;
}

// The processor holds cache-line-aligned rings (the resource worker's): the factory's storage must honour
// that for the processor, its engine, the engine's modules and the resource manager. Several processors
// live at once, so that an allocator handing out merely 16-byte-aligned blocks is caught.
TEST(ProcessorFactory, CreatesEveryEngineObjectAlignedAsItsTypeDemands)
{
    using Processor::Zorvek3Processor;
    static_assert(alignof(Zorvek3Processor) >= 64);
    Processor::Zorvek3ProcessorFactory factory;
    std::vector<std::unique_ptr<Processor::IProcessor_V9>> processors;
    for (int i = 0; i < 8; ++i)
    {
        processors.emplace_back(factory.CreateProcessor());
        ASSERT_NE(processors.back(), nullptr);
        auto* processor = dynamic_cast<Zorvek3Processor*>(processors.back().get());
        ASSERT_NE(processor, nullptr);
        EXPECT_TRUE(AlignedAs(processor, alignof(Zorvek3Processor)));
        Processor::Zorvek3& engine = processor->GetEngine();
        EXPECT_TRUE(AlignedAs(&engine, alignof(Processor::Zorvek3)));
        EXPECT_TRUE(AlignedAs(&engine.GetResourceManager(), alignof(dsp::EngineResourceManager)));
        int child = 0;
        engine.ForEachChild([&](auto& module) {
            EXPECT_TRUE(AlignedAs(&module, alignof(std::remove_reference_t<decltype(module)>))) << "child " << child;
            ++child;
        });
        EXPECT_EQ(child, static_cast<int>(Processor::Zorvek3::kChildCount));
        ASSERT_TRUE(processor->Init(nullptr));
        const float rate = 44100.0f;
        ASSERT_TRUE(processor->SetUpProcessing(&rate));
    }
}
} // namespace
