#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "generated/ProductInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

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
} // namespace
