#include "engine/core/ChannelBuffers.h"
#include "engine/core/FunctionGenerator.h"
#include "engine/core/LFO.h"
#include "engine/core/MultiPointEnvelope.h"
#include "engine/core/NoteValueTables.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

// Fills the whole trigger and rate buffers with values no step may read before the clock writes them
// (a trigger on every entry, a rate that is not a number), then runs the generator.
template <typename Generator>
class Poisoned : public Generator
{
public:
    using Generator::Generator;

    bool Process(const dsp::ProcessContext& context) override
    {
        for (uint32_t i = 0; i < this->mBlockSize; ++i)
        {
            this->mTriggerBuffer[i] = 1.0f;
            this->mRateBuffer[i] = std::numeric_limits<float>::quiet_NaN();
        }
        return Generator::Process(context);
    }
};

struct Schedule
{
    uint32_t block;
    uint32_t parameter;
    float plain;
};

// Plays both generators through the same blocks and settings (per-sample steps, then one step per
// block, shorter blocks, a rate change, a gate that restarts the clock, per-sample steps again) and
// expects the same outputs and parameters after every block, each step's output written.
template <typename Generator>
void ExpectSameAsPoisoned(Generator& plain, Poisoned<Generator>& poisoned, const std::vector<Schedule>& schedule,
                          uint32_t parameterCount)
{
    generatortest::BlockRunner runners[2] = {{kBlock, 1}, {kBlock, 1}};
    plain.Init(kRate, static_cast<int32_t>(kBlock));
    poisoned.Init(kRate, static_cast<int32_t>(kBlock));
    for (uint32_t block = 0; block < 160; ++block)
    {
        for (const Schedule& change : schedule)
            if (change.block == block)
            {
                plain.SetParameterPlain(change.parameter, change.plain);
                poisoned.SetParameterPlain(change.parameter, change.plain);
            }
        const uint32_t size = block % 7 == 3 ? 20u : (block % 11 == 5 ? 4u : kBlock);
        for (generatortest::BlockRunner& runner : runners)
        {
            runner.Context().mBlockSize = size;
            dsp::FillBlock(runner.Context().mOutputs[0], kBlock, std::numeric_limits<float>::quiet_NaN());
        }
        runners[0].Run(plain);
        runners[1].Run(poisoned);
        // Every step writes its output entry.
        const uint32_t steps = plain.GetParameter(dsp::IGenerator::kControlRate) > 0.5f ? 1u : size;
        for (uint32_t i = 0; i < steps; ++i)
        {
            ASSERT_FALSE(std::isnan(runners[0].Output(0)[i])) << "block " << block << " sample " << i;
            ASSERT_EQ(runners[1].Output(0)[i], runners[0].Output(0)[i]) << "block " << block << " sample " << i;
        }
        for (uint32_t p = 0; p < parameterCount; ++p)
            ASSERT_EQ(poisoned.GetParameter(p), plain.GetParameter(p)) << "block " << block << " parameter " << p;
    }
}

std::vector<Schedule> SettingsChanges(uint32_t extraParameter, float extraValue)
{
    using dsp::IGenerator;
    // 150 Hz and 400 Hz: cycles start inside blocks.
    return {{0, IGenerator::kRateUnSynced, 150.0f}, {0, extraParameter, extraValue},
            {40, IGenerator::kControlRate, 1.0f},   {70, IGenerator::kRateUnSynced, 400.0f},
            {85, IGenerator::kGateIn, 1.0f},        {100, IGenerator::kControlRate, 0.0f},
            {115, IGenerator::kGateIn, 0.0f},       {120, IGenerator::kControlRate, 1.0f},
            {140, IGenerator::kGateIn, 1.0f}};
}

TEST(GeneratorStepBuffers, NoStepReadsATriggerOrRateTheBlockDidNotWrite)
{
    using dsp::FunctionGenerator;
    using dsp::IGenerator;
    using dsp::LFO;
    using dsp::MultiPointEnvelope;
    {
        SCOPED_TRACE("sample-and-hold LFO");
        LFO plain("LFO", 99u);
        Poisoned<LFO> poisoned("LFO", 99u);
        ExpectSameAsPoisoned<LFO>(plain, poisoned, SettingsChanges(LFO::kWaveform, 5.0f), LFO::kParameterCount);
    }
    for (const float mode : {0.0f, 1.0f})
    {
        SCOPED_TRACE(mode == 0.0f ? "one-shot function" : "looping function");
        FunctionGenerator plain("Function1", dsp::FunctionSyncRateNoteValues);
        Poisoned<FunctionGenerator> poisoned("Function1", dsp::FunctionSyncRateNoteValues);
        ExpectSameAsPoisoned<FunctionGenerator>(plain, poisoned, SettingsChanges(IGenerator::kMode, mode),
                                                FunctionGenerator::kParameterCount);
    }
    {
        SCOPED_TRACE("looping envelope");
        MultiPointEnvelope plain("Function1", dsp::FunctionSyncRateNoteValues);
        Poisoned<MultiPointEnvelope> poisoned("Function1", dsp::FunctionSyncRateNoteValues);
        ExpectSameAsPoisoned<MultiPointEnvelope>(plain, poisoned, SettingsChanges(MultiPointEnvelope::kLoopOn, 1.0f),
                                                 MultiPointEnvelope::kParameterCount);
    }
}
} // namespace
