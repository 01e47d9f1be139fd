#pragma once

#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// 9-tap symmetric FIR after a band-limited sawtooth or square: unity DC gain, a delay of 4 samples and
// a lift of the highest frequencies that the step correction softens. Copies its input when off.
class PolyBlepPostFilter : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 1;
    static constexpr uint32_t kOn = 0;

    explicit PolyBlepPostFilter(std::string name = "PolyBlepPostFilter");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // In place is allowed.
    void ProcessBlock(const float* in, float* out, uint32_t count) noexcept;

private:
    float mHistory[8] = {};
    uint32_t mWritePosition = 0;
    bool mOn = false;
};
} // namespace dsp
