#pragma once

#include "engine/core/FunctionHelper.h"
#include "engine/core/IGenerator.h"
#include "engine/core/Observable.h"
#include "engine/core/Smoother.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dsp
{
// A breakpoint function generator on the phase clock: every step it evaluates the function at the
// clock's phase, limits the slew of the result and writes it to its output; it publishes the next
// point, the position in the segment, the current value and a gate into its own parameters.
// Input 0 modulates the rate, input 1 the scale (both once per block).
class FunctionGenerator : public Observable<IGenerator>, public FunctionHelper
{
public:
    enum OwnParameterIndex : uint32_t
    {
        kCntrlSrc = 340,
        kOutputValue = 341,
        kSmooth = 342,
        kDestination = 343,
        kAmount = 344,
        kGateOut = 345,
        kConfResetToLastAfterOneIsFinished = 346,
        kFunctionParameterCount = 347
    };

    static constexpr uint32_t kParameterCount = kFunctionParameterCount;
    // Room the generator reserves, shared with the envelope that extends it.
    static constexpr uint32_t kParameterRoom = 351;

    // rateTable replaces the default synced rates when not empty.
    FunctionGenerator(std::string name, const std::vector<float>& rateTable);
    ~FunctionGenerator() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    void Restart() override;
    bool Generate(const ProcessContext& context) override;

    // "OutputValue" = the current output clamped to -1..1.
    void PublishOutputValue();

protected:
    // One slew-limited step of the output towards target.
    void SlewTowards(float target)
    {
        const float step = mSlewLimiter.GetStep();
        const float d = target - mCurrentOutput;
        if (d > step)
            mCurrentOutput += step;
        else if (d > -step)
            mCurrentOutput = target;
        else
            mCurrentOutput -= step;
    }
    // Output buffer 0 of the context, or null.
    static float* OutputOf(const ProcessContext& context)
    {
        return (context.mOutputCount > 0 && context.mOutputs != nullptr) ? context.mOutputs[0] : nullptr;
    }

    float mCurrentOutput = 0.0f;
    SmootherSRL mSlewLimiter {0.00001f, 1.0f, 1};
    float mGeneratorSampleRate = 44100.0f;
    uint32_t mGeneratorBlockSize = 44;
};
} // namespace dsp
