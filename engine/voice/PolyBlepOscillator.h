#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace dsp
{
// What the band-limited oscillators share: their first four parameters, the frequency-modulation
// switch that is their last one, the switches read from them, and silence while off or without a
// phase input. One output.
class PolyBlepOscillator : public UnitModule
{
public:
    enum CommonParameterIndex : uint32_t
    {
        kOn = 0,
        kHSSlave = 1,
        kHSPhase0 = 2,
        kAAOn = 3,
    };

    // Reads the switches and then the oscillator's own parameters when any parameter is dirty; a
    // change of "On" or "HSSlave" (and of "AAOn" where it counts) resets the oscillator after that.
    bool UpdateParameters(const ProcessContext& context) override;
    // False without output 0; silence while off or without a phase input; else the oscillator's block.
    bool Process(const ProcessContext& context) override;

protected:
    // parameterCount parameters, the first four added here: onName ("on" or "On"), "HSSlave",
    // "HSPhase0", "AAOn". The oscillator adds its own after them and "FMOn" last. aaChangeResets: a
    // change of "AAOn" resets the oscillator.
    PolyBlepOscillator(std::string name, int32_t inputCount, uint32_t parameterCount, const char* onName,
                       bool aaChangeResets);

    // The parameters after the switches.
    virtual void UpdateOwnParameters() = 0;
    // One block of output 0 while on, with the phase input.
    virtual void Render(const ProcessContext& context, const float* phase, float* out) = 0;

    // The fraction of x in [0, 1).
    static float WrapPhase(float x) noexcept
    {
        const float f = x - std::floor(x);
        return f < 1.0f ? f : 0.0f;
    }

    bool mOn = false;
    bool mSlave = false;
    bool mAA = false;
    bool mFM = false;

private:
    // Reads the dirty switches; true when one that resets changed.
    bool UpdateSwitches();

    uint32_t mFMIndex;
    bool mAAChangeResets;
};

// Two channel buffers of the block size, as the sawtooth and the square keep them.
struct PolyBlepScratch
{
    void Allocate(int32_t maximumBlockSize);
    void Clear();

    uint32_t mBlockSize = 0;
    AlignedFloatVector mStorage;
    float* mBuffers[2] = {nullptr, nullptr};
};
} // namespace dsp
