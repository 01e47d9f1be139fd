#include "platform/SharedLibrary.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"

#include "engine/synth/tests/EngineTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using GetFactory = Processor::IProcessorFactory* (*)();

TEST(EngineLibrary, ANoteRendersThroughTheBuiltLibrary)
{
    static platform::SharedLibrary* library = [] {
        auto* opened = new platform::SharedLibrary();
        opened->Open(ZORVEK_PROCESSOR_LIBRARY);
        return opened;
    }();
    ASSERT_TRUE(library->IsOpen()) << library->ErrorText();
    auto getFactory = reinterpret_cast<GetFactory>(library->FindSymbol("GetProcessorFactory"));
    ASSERT_NE(getFactory, nullptr);
    Processor::IProcessorFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Processor::IProcessor_V9* processor = factory->CreateProcessor();
    ASSERT_NE(processor, nullptr);
    const float rate = 44100.0f;
    ASSERT_TRUE(processor->Init(nullptr));
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_EQ(processor->GetInfo()->mParameterNumber, 4942u);
    processor->SetParameterValue(enginetest::kMasterVolume, 1.0f);
    processor->SetParameterValue(enginetest::kMasterTune, 0.5f);
    processor->SetParameterValue(enginetest::kSequencerOnOff, 0.0f);
    processor->EndParameterChanges();
    enginetest::Send(*processor, 0x90, 57, 100);
    const std::vector<float> out = enginetest::Render(*processor, 22050);
    EXPECT_TRUE(testkit::AllFinite(out));
    EXPECT_GT(testkit::Rms(out.data() + 4410, out.size() - 4410), 1e-3);
    processor->Terminate();
    delete processor;
    delete factory;
}
} // namespace
