#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/ParamEqBand.h"
#include "engine/fx/PowerOfTenCache.h"

#include <array>
#include <cstdint>
#include <string>

namespace dsp
{
// Parametric equaliser of Bands bands in series, each a ParamEqBand (low-pass, band-pass, high-pass,
// low shelf, bell or high shelf). "Scale" multiplies every band's gain in dB; "SmoothOn" glides gain,
// cutoff and Q towards their targets block by block.
//
// Inputs: 0 left (or mono), 1 right (stereo only), 2 modulation of "Scale", then per band the
// modulations of the cutoffs (3 ..), the gains (3 + Bands ..) and the Qs (3 + 2 Bands ..).
// Outputs: 0 left (or mono), 1 right (stereo only). An absent audio input reads as silence and an
// absent output is not written.
template <uint32_t Bands>
class ParamEq : public UnitModule
{
public:
    static_assert(Bands >= 1);

    static constexpr uint32_t kBandCount = Bands;
    static constexpr uint32_t kParameterCount = 3 + 5 * Bands;
    static constexpr uint32_t kInputCount = 3 + 3 * Bands;

    // Parameter indices.
    static constexpr uint32_t kStereo = 0;
    static constexpr uint32_t kScale = 1;
    static constexpr uint32_t kSmoothOn = 2;
    static constexpr uint32_t OnIndex(uint32_t band) { return 3 + band; }
    static constexpr uint32_t ModeIndex(uint32_t band) { return 3 + Bands + band; }
    static constexpr uint32_t GainIndex(uint32_t band) { return 3 + 2 * Bands + band; }
    static constexpr uint32_t CutoffIndex(uint32_t band) { return 3 + 3 * Bands + band; }
    static constexpr uint32_t QIndex(uint32_t band) { return 3 + 4 * Bands + band; }

    // Input indices.
    static constexpr uint32_t kScaleInput = 2;
    static constexpr uint32_t CutoffInput(uint32_t band) { return 3 + band; }
    static constexpr uint32_t GainInput(uint32_t band) { return 3 + Bands + band; }
    static constexpr uint32_t QInput(uint32_t band) { return 3 + 2 * Bands + band; }

    explicit ParamEq(std::string name = "ParamEq");
    ~ParamEq() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    bool IsBandEnabled(uint32_t band) const { return mBandEnabled[band]; }
    const ParamEqBand& Band(uint32_t band) const { return mBands[band]; }

private:
    // 10^(Scale x 0.5 x Gain x 0.05): the amplitude A whose square is the band's linear gain.
    float ReadGain(const ProcessContext& context, uint32_t band);
    float ReadFrequency(const ProcessContext& context, uint32_t band);
    float ReadDamping(const ProcessContext& context, uint32_t band);
    // The enabled bands over one channel in a single pass; false when no band is enabled.
    bool ProcessMonoChain(const float* in, float* out, uint32_t n);

    float mSamplePeriod = 1.0f;
    bool mStereo = false;
    float mScale = 0.0f;
    bool mSmoothing = false;
    std::array<int32_t, Bands> mBandMode {};
    std::array<bool, Bands> mBandEnabled {};
    std::array<ParamEqBand, Bands> mBands;
    std::array<SmootherLPF, Bands> mGainSmoothers;
    std::array<PowerOfTenCache, Bands> mAmplitudes;
    std::array<SmootherLPF, Bands> mFrequencySmoothers;
    std::array<SmootherLPF, Bands> mDampingSmoothers;
    uint32_t mBlockCapacity = 0;
    AlignedFloatVector mSilenceStorage;
    float* mSilence = nullptr;
};

extern template class ParamEq<3>;
extern template class ParamEq<5>;
} // namespace dsp
