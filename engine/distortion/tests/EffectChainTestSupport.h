#pragma once

// Effect slots and the effect chain on test buffers: audio inputs flagged active, modulation inputs
// inactive unless a test activates them, rendered block by block with the block protocol.

#include "engine/core/BoundedString.h"
#include "engine/distortion/FX9Container.h"
#include "engine/distortion/FXVariant.h"
#include "engine/distortion/tests/DriveModelTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fxtest
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

using Processor::FX9Container;
using Processor::FXVariant;

template <typename ModuleType>
std::string NameOf(const ModuleType& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

// The index of the module's parameter "<module name>_<name>" (of an unnamed module, the name as it is); a
// test failure, and an index past every parameter, when it has none.
template <typename ModuleType>
uint32_t IndexOf(const ModuleType& module, const std::string& name)
{
    constexpr uint32_t kSearched = 4096;
    const std::string full = module.GetName().empty() ? name : module.GetName() + "_" + name;
    for (uint32_t index = 0; index < kSearched; ++index)
        if (NameOf(module, index) == full)
            return index;
    ADD_FAILURE() << "no parameter " << full;
    return kSearched;
}

// A module on a rig of inputCount inputs (0 and 1 audio) and two outputs.
template <typename ModuleType>
struct Bench
{
    template <typename... Args>
    explicit Bench(uint32_t inputCount, Args&&... args)
        : module(std::make_unique<ModuleType>(std::forward<Args>(args)...)), rig(inputCount, 2, kBlock)
    {
        rig.In(0)[-1] = 1.0f;
        rig.In(1)[-1] = 1.0f;
    }

    void Init() { module->Init(kRate, static_cast<int32_t>(kBlock)); }

    // Renders a mono signal into both audio inputs; returns both outputs interleaved by channel.
    std::vector<float> Render(const std::vector<float>& signal, std::vector<float>* right = nullptr)
    {
        return drivetest::Render(*module, rig, signal, right, &signal);
    }

    std::unique_ptr<ModuleType> module;
    drivetest::Rig rig;
};

using SlotBench = Bench<FXVariant>;
using ChainBench = Bench<FX9Container>;

inline std::vector<float> Sine(double frequency, size_t count, double amplitude)
{
    return drivetest::Sine(frequency, kRate, count, amplitude);
}

// The largest step between neighbouring samples.
inline float MaxStep(const std::vector<float>& x)
{
    float step = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}
} // namespace fxtest
