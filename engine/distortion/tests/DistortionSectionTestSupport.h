#pragma once

// A distortion section wired as the engine wires it (input 0 and output 0 one buffer, two modulation
// inputs, inactive unless a test activates them), rendering in blocks of the maximum block size.

#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/tests/DriveModelTestKit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sectiontest
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

using Processor::DistortionModule;
using Processor::MainDistoVariant;

constexpr uint32_t kSelectorDrive = DistortionModule::kDistoOffset + MainDistoVariant::kDriveIndex;
constexpr uint32_t kSelectorType = DistortionModule::kDistoOffset + MainDistoVariant::kModuleTypeIndex;
constexpr uint32_t kSelectorFade = DistortionModule::kDistoOffset + MainDistoVariant::kFadeOnModuleChangeIndex;

// A representative drive setting of each drive type.
constexpr int kSettingOfType[MainDistoVariant::kDriveTypeCount] = {7, 0, 15, 19, 21, 22, 26, 27};

struct Section
{
    // inPlace: input 0 and output 0 are one buffer, as the engine passes them.
    explicit Section(bool inPlace = true)
    {
        if (inPlace)
            rig.ShareInputWithOutput(0);
        rig.In(1)[-1] = 0.0f;
        rig.In(2)[-1] = 0.0f;
    }

    // Gains at 0 dB, both equalisers bypassed (preset 1), fully wet unless told, initialised and run
    // for one block.
    void PrepareNeutral(float dryWet = 1.0f)
    {
        module.SetParameterPlain(DistortionModule::kPreset, 1.0f);
        module.SetParameter(DistortionModule::kDryWet, dryWet);
        module.SetParameterPlain(DistortionModule::kConfInputGain, 0.0f);
        module.SetParameterPlain(DistortionModule::kConfOutputGain, 0.0f);
        module.Init(kRate, static_cast<int32_t>(kBlock));
        RunSilence(1);
    }

    // PrepareNeutral, then drive setting s at knob position drive.
    void PrepareSetting(int setting, float drive = 0.5f, float dryWet = 1.0f)
    {
        PrepareNeutral(dryWet);
        module.Disto().ApplyDriveSetting(setting);
        module.SetParameter(kSelectorDrive, drive);
    }

    void RunBlock() { dsp::RunModule(module, rig.Context()); }

    void RunSilence(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            if (rig.In(0) != nullptr)
                rig.Fill(rig.In(0), 0.0f);
            RunBlock();
        }
    }

    std::vector<float> Render(const std::vector<float>& signal) { return drivetest::Render(module, rig, signal); }

    DistortionModule module;
    drivetest::Rig rig {3, 1, kBlock};
};

// count samples of a sine starting at phase 0 at sample `offset` of an endless tone.
inline std::vector<float> Tone(double frequency, size_t count, double amplitude, size_t offset = 0)
{
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * drivetest::kPi * frequency * static_cast<double>(i + offset) / kRate));
    return x;
}

// Samples for a duration, rounded down to whole blocks.
inline size_t Samples(double seconds)
{
    return static_cast<size_t>(seconds * kRate) / kBlock * kBlock;
}
} // namespace sectiontest
