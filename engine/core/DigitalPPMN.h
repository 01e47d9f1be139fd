#pragma once

// Peak programme meter over the first channels of a four-lane vector: instant attack, exponential release
// of 20 dB in 1.7 s. After each block the levels, clipped to 0..1, are stored into the "Level1", "Level2" ...
// parameters as normalised values (without dirty flags) for the owner to read.

#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace dsp
{
template <uint32_t Channels>
class DigitalPPMN : public UnitModule
{
    static_assert(Channels >= 1 && Channels <= 4, "one lane per channel");

public:
    static constexpr uint32_t kParameterCount = Channels;
    // ln(10) / 1.7: the release per second, in nepers.
    static constexpr float kReleaseRate = 1.3544618f;

    explicit DigitalPPMN(std::string name);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // The current level of a channel (not clipped).
    float GetLevel(uint32_t channel) const { return mLevels[channel]; }

private:
    static std::vector<std::string> LevelNames();

    alignas(16) float mReleaseStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // k = kReleaseRate / sample rate
    alignas(16) float mReleaseFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // -e^-k
    alignas(16) float mLevels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

extern template class DigitalPPMN<2>;
} // namespace dsp
