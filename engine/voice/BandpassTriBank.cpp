/*
 * Measures how loud three frequency bands are and publishes the result as parameter values.
 * InitImpl derives the filter coefficients from the sample rate, UpdateParameters turns the attack
 * and release times into smoothing factors, and Process runs the samples through Measure before
 * converting the envelopes to dB. Filter history and envelopes persist per channel between blocks
 * until a reset.
 */
#include "engine/voice/BandpassTriBank.h"

#include "engine/core/ParameterNameList.h"
#include "engine/voice/ParameterRange.h"

#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
struct BandSetup
{
    float mFrequency;
    float mGain;
};
constexpr BandSetup kBandSetups[BandpassTriBank::kBandCount] = {{100.0f, 4.0f}, {1000.0f, 3.0f}, {5000.0f, 5.0f}};
} // namespace

BandpassTriBank::BandpassTriBank(std::string name) : UnitModule(std::move(name), 2, 0, BandpassTriBankParameterNames)
{
    using MappingTools::kMappingLinear;
    mParameters[kAttack].SetMapping(kMappingLinear, 5.0f, 1000.0f, 1.0f, 0.5f, false);
    mParameters[kRelease].SetMapping(kMappingLinear, 20.0f, 1000.0f, 1.0f, 0.5f, false);
    for (uint32_t k = kEnvFolOutL1; k < kParameterCount; ++k)
        mParameters[k].SetMapping(kMappingLinear, kFloorDb, kCeilingDb, 1.0f, 0.5f, false);
}

BandpassTriBank::~BandpassTriBank() = default;

void BandpassTriBank::InitImpl(float sampleRate, int32_t)
{
    mRate = sampleRate;
    constexpr float kTwoPi = 6.2831855f;
    for (uint32_t k = 0; k < kBandCount; ++k)
    {
        const float w = kTwoPi * kBandSetups[k].mFrequency / sampleRate;
        // A band-pass whose middle feed-forward coefficient is zero and whose b2 is -b0, so DC is
        // rejected. With b0 = gain * alpha / (1 + alpha) the gain at the centre frequency is
        // exactly mGain, for example 4 at 100 Hz.
        const float alpha = 0.3125f * std::sin(w);
        const float h = 1.0f / (1.0f + alpha);
        mBands[k].b0 = kBandSetups[k].mGain * alpha * h;
        mBands[k].b2 = -mBands[k].b0;
        mBands[k].a1 = -2.0f * std::cos(w) * h;
        mBands[k].a2 = (1.0f - alpha) * h;
    }
}

void BandpassTriBank::ResetImpl(bool)
{
    for (Channel& channel : mChannels)
        channel = Channel {};
}

bool BandpassTriBank::UpdateParameters(const ProcessContext&)
{
    // One-pole factor for a time in milliseconds: 5 ms at 44100 Hz is 220.5 samples, giving 1 -
    // exp(-1 / 220.5), about 0.0045 per sample.
    if (IsDirty(kAttack))
        mAttackCoefficient = 1.0f - std::exp(-1.0f / (0.001f * Processor::PlainInRange(*this, kAttack) * mRate));
    if (IsDirty(kRelease))
        mReleaseCoefficient = 1.0f - std::exp(-1.0f / (0.001f * Processor::PlainInRange(*this, kRelease) * mRate));
    return true;
}

void BandpassTriBank::Measure(Channel& channel, const float* input, uint32_t count)
{
    const float ka = mAttackCoefficient;
    const float kr = mReleaseCoefficient;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x = input[i];
        for (uint32_t k = 0; k < kBandCount; ++k)
        {
            const Band& band = mBands[k];
            const float y = band.b0 * x + band.b2 * channel.mX2 - band.a1 * channel.mY1[k] - band.a2 * channel.mY2[k];
            channel.mY2[k] = channel.mY1[k];
            channel.mY1[k] = y;
            const float magnitude = std::fabs(y);
            float& env = channel.mEnvelope[k];
            env += (magnitude - env) * (env <= magnitude ? ka : kr);
        }
        // Shifted only after all bands have run, because they share this input history.
        channel.mX2 = channel.mX1;
        channel.mX1 = x;
    }
}

float BandpassTriBank::ReadingDb(float envelope)
{
    // The negated test sends NaN to the floor too, and keeps log10 away from zero. An envelope of
    // 0.1 reads -20 dB, while 1.0 would read 0 dB and is held at -9.
    if (!(envelope > 0.0f))
        return kFloorDb;
    const float db = 20.0f * std::log10(envelope);
    return db > kFloorDb ? (db < kCeilingDb ? db : kCeilingDb) : kFloorDb;
}

bool BandpassTriBank::Process(const ProcessContext& context)
{
    const float* left = context.mInputs != nullptr && context.mInputCount > 0 ? context.mInputs[0] : nullptr;
    const float* right = context.mInputs != nullptr && context.mInputCount > 1 ? context.mInputs[1] : nullptr;
    if (left != nullptr)
        Measure(mChannels[0], left, context.mBlockSize);
    if (right != nullptr)
        Measure(mChannels[1], right, context.mBlockSize);
    // Without a right input the right readings repeat the left ones. A missing left input leaves
    // its envelopes, and so its readings, where they were.
    const Channel& rightChannel = right != nullptr ? mChannels[1] : mChannels[0];
    for (uint32_t k = 0; k < kBandCount; ++k)
    {
        SetParameterPlain(kEnvFolOutL1 + k, ReadingDb(mChannels[0].mEnvelope[k]));
        SetParameterPlain(kEnvFolOutR1 + k, ReadingDb(rightChannel.mEnvelope[k]));
    }
    return true;
}
} // namespace dsp
