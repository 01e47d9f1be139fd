#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/fx/Chorus.h"

#include <cstdint>

namespace dsp
{
// Flanger: the chorus narrowed to one voice with widened ranges, its delay driven by "MinDelay" and
// "DepthFlanger" (the sweep runs from MinDelay to MinDelay + 2 x DepthFlanger ms).
// Inputs and outputs as the chorus's.
class Flanger : public ModuleContainer<Chorus>
{
public:
    enum ParameterIndex : uint32_t
    {
        kMinDelay = Chorus::kParameterCount,
        kDepthFlanger,
    };
    static constexpr uint32_t kParameterCount = kDepthFlanger + 1;

    explicit Flanger(uint32_t seed = ClockSeed());
    ~Flanger() override;

    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    Chorus& GetChorus() { return Child<0>(); }
    // The chorus's line memory, lent as the chorus's own.
    template <typename F>
    void ForEachLineMemory(F&& f)
    {
        GetChorus().ForEachLineMemory(f);
    }

private:
    void DriveChorus();
};
} // namespace dsp
