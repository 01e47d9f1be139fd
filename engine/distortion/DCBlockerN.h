#pragma once

#include "engine/core/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace dsp
{
// First-order DC-blocking high-pass for Channels channels: the bilinear transform of s / (s + wc),
// g (1 - z^-1) / (1 + a1 z^-1). One parameter, "ConfCutoff" (linear, 1 to 20 Hz, 2 Hz after
// construction). Inputs and outputs 0..Channels-1; in-place use allowed; an absent input reads as
// silence and an absent output is not written.
template <uint32_t Channels>
class DCBlockerN : public UnitModule
{
    static_assert(Channels >= 1);

public:
    static constexpr uint32_t kParameterCount = 1;
    static constexpr uint32_t kConfCutoff = 0;

    explicit DCBlockerN(std::string name);
    ~DCBlockerN() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    float GetGain() const { return mGain[0]; }
    float GetA1() const { return mA1[0]; }
    float GetCutoff() const { return mCutoff; }

private:
    void ComputeCoefficients();

    float mSampleRate = 1.0f;
    float mCutoff = 1.0f;
    // Held four times for vector lanes; one lane is used.
    std::array<float, 4> mGain {};
    std::array<float, 4> mNegGain {};
    std::array<float, 4> mA1 {};
    std::array<float, Channels> mState {};
};

extern template class DCBlockerN<1>;
} // namespace dsp
