// Cost of the whole distortion section per second of mono audio at 44.1 kHz, in the engine's
// 44-sample blocks, for each drive type (both equalisers on, fully wet, mid drive).

#include "engine/core/Module.h"
#include "engine/distortion/DistortionModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Processor::DistortionModule;
using Processor::EQVariant;
using Processor::MainDistoVariant;

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
constexpr uint32_t kBlocksPerSecond = 44100 / kBlock + 1;
// A representative drive setting of each drive type.
constexpr int kSettingOfType[MainDistoVariant::kDriveTypeCount] = {7, 0, 15, 19, 21, 22, 26, 27};

void BM_DistortionSection(benchmark::State& state)
{
    const auto type = static_cast<uint32_t>(state.range(0));
    // Audio buffer (input 0 and output 0 at once) and two inactive modulation buffers; index -1
    // holds each buffer's active flag.
    std::vector<float> storage(3 * (kBlock + 4), 0.0f);
    float* audio = storage.data() + 4;
    float* dryWetModulation = audio + kBlock + 4;
    float* driveModulation = dryWetModulation + kBlock + 4;
    audio[-1] = 1.0f;
    float* inputs[3] = {audio, dryWetModulation, driveModulation};
    float* outputs[1] = {audio};
    dsp::ProcessContext context;
    context.mInputs = inputs;
    context.mInputCount = 3;
    context.mOutputs = outputs;
    context.mOutputCount = 1;
    context.mBlockSize = kBlock;

    auto section = std::make_unique<DistortionModule>();
    section->SetParameterPlain(DistortionModule::kPreset, 0.0f);
    section->SetParameter(DistortionModule::kDryWet, 1.0f);
    section->Init(kRate, static_cast<int32_t>(kBlock));
    dsp::RunModule(*section, context);
    section->Disto().ApplyDriveSetting(kSettingOfType[type]);
    section->SetParameter(DistortionModule::kDistoOffset + MainDistoVariant::kDriveIndex, 0.5f);
    section->SetParameterPlain(EQVariant::kModuleTypeIndex, 1.0f);
    section->SetParameterPlain(DistortionModule::kPostEqOffset + EQVariant::kModuleTypeIndex, 1.0f);

    std::vector<float> tone(kBlock * kBlocksPerSecond);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(6.2831853f * 110.0f * static_cast<float>(i) / kRate);

    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            const float* source = tone.data() + static_cast<size_t>(b) * kBlock;
            for (uint32_t i = 0; i < kBlock; ++i)
                audio[i] = source[i];
            dsp::RunModule(*section, context);
        }
        benchmark::DoNotOptimize(audio[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlock * kBlocksPerSecond));
}
BENCHMARK(BM_DistortionSection)
    ->ArgName("type")
    ->DenseRange(0, MainDistoVariant::kDriveTypeCount - 1)
    ->Unit(benchmark::kMicrosecond);
} // namespace
