/*
 * Runs the generator base class as a clock by guarding what goes in and what comes out: tempo and
 * song position are made finite before the base class sees them, and the rate is checked after the
 * base class has computed it. Generate renders nothing and only records the block length.
 */
#include "engine/voice/ArpSeqPhaseHelper.h"

#include "engine/core/NoteValueTables.h"

#include <cmath>

namespace Processor
{
ArpSeqPhaseHelper::ArpSeqPhaseHelper() : dsp::IGenerator(std::string(), 1, 0, kParameterCount)
{
    SetParameterPlain(kMode, 1.0f);
    mParameters[kRateUnSynced].SetMapping(MappingTools::kMappingExp, kMinimumFreeRate, kMaximumFreeRate, 2.0f, 0.5f,
                                          false);
    MarkDirty(kRateUnSynced);
    SetRateModulation(kRateModulationPerBlock, 0);
}

ArpSeqPhaseHelper::~ArpSeqPhaseHelper() = default;

dsp::ProcessContext ArpSeqPhaseHelper::SanitizedContext(const dsp::ProcessContext& context)
{
    // The negated comparison below is also true for a NaN tempo, which a plain test for zero or
    // less would let through.
    dsp::ProcessContext safe = context;
    // A stopped or absurd tempo does not advance the synced clock.
    if (!(safe.mTempo > 0.0f) || !std::isfinite(safe.mTempo))
        safe.mTempo = 0.0f;
    if (!std::isfinite(safe.mSongPosition))
        safe.mSongPosition = 0.0f;
    return safe;
}

bool ArpSeqPhaseHelper::UpdateParameters(const dsp::ProcessContext& context)
{
    return dsp::IGenerator::UpdateParameters(SanitizedContext(context));
}

bool ArpSeqPhaseHelper::Process(const dsp::ProcessContext& context)
{
    // Cleared first, so a call that never gets to Generate reports no entries instead of the last
    // block's count.
    mComputedSteps = 0;
    return dsp::IGenerator::Process(SanitizedContext(context));
}

void ArpSeqPhaseHelper::UpdateRate()
{
    dsp::IGenerator::UpdateRate();
    // A plain value written from outside may be anything; keep the rate finite and positive.
    if (!(mCurrentRate > 0.0f) || !std::isfinite(mCurrentRate))
        mCurrentRate = mSynced ? (mSyncRates.empty() ? 1.0f : mSyncRates.back()) : kMinimumFreeRate;
}

bool ArpSeqPhaseHelper::Generate(const dsp::ProcessContext& context)
{
    mComputedSteps = context.mBlockSize;
    return true;
}
} // namespace Processor
