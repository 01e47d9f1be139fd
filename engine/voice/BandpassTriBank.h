#pragma once

// Level meter in three bands (100 Hz, 1 kHz, 5 kHz) for up to two channels. Each band is a band-pass
// biquad followed by an attack/release envelope follower; after every block the levels in dB, clamped
// to -60..-9, are written into the six reading parameters. No audio output.

#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
class BandpassTriBank : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 8;
    static constexpr uint32_t kBandCount = 3;
    enum ParameterIndex : uint32_t
    {
        kAttack = 0,
        kRelease = 1,
        kEnvFolOutL1 = 2,
        kEnvFolOutR1 = 5,
    };
    static constexpr float kFloorDb = -60.0f;
    static constexpr float kCeilingDb = -9.0f;

    explicit BandpassTriBank(std::string name = "OutputAnalyzer");
    ~BandpassTriBank() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    float GetEnvelope(uint32_t channel, uint32_t band) const { return mChannels[channel].mEnvelope[band]; }

    // 20 log10(envelope) clamped to -60..-9; -60 when the envelope is not positive.
    static float ReadingDb(float envelope);

private:
    struct Band
    {
        float b0 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };
    struct Channel
    {
        float mX1 = 0.0f; // shared input history
        float mX2 = 0.0f;
        float mY1[kBandCount] = {};
        float mY2[kBandCount] = {};
        float mEnvelope[kBandCount] = {};
    };

    void Measure(Channel& channel, const float* input, uint32_t count);

    float mRate = 44100.0f;
    Band mBands[kBandCount];
    Channel mChannels[2];
    float mAttackCoefficient = 1.0f;
    float mReleaseCoefficient = 1.0f;
};
} // namespace dsp
