/*
 * Turns the amounts and switches of the modulation grid into weights and, once per block, into one
 * value per destination. A changed amount or switch takes one path: its weight is stored,
 * UpdatePairState refreshes the per-source destination bits and tells the observers, and the
 * destination is marked as changed. Process later collects these marks, refreshes the active flags
 * and recomputes just the destinations concerned. MonoModulations supplies the buffers and the
 * arithmetic, so source values have to be written before Process to count in that block.
 */
#include "engine/core/ModulationsBase.h"

#include <algorithm>

namespace dsp
{
ModulationsBase::ModulationsBase(std::string name, MappingTools::PotardMapper amountMapper, uint32_t defaultSourcesMask)
    : Module(std::move(name), 0, 0), mSourcesChanged(defaultSourcesMask & kAllSources),
      mDefaultSourcesMask(defaultSourcesMask & kAllSources), mAmountMapper(std::move(amountMapper))
{
}

ModulationsBase::~ModulationsBase() = default;

// The amount is stored even while the cell is off, so that SetActivated can bring it back later.
// Cell 7, for example, is destination 2 (7 / 3) and source 1 (7 % 3).
void ModulationsBase::SetAmount(uint32_t cell, float amount)
{
    if (cell >= kCellCount || amount == mAmounts[cell])
        return;
    mAmounts[cell] = amount;
    const uint32_t source = cell % kSourceCount;
    const uint32_t destination = cell / kSourceCount;
    mWeights[destination][source] = IsActivated(cell) ? amount : 0.0f;
    UpdatePairState(source, destination);
    mChangedDestinations |= 1u << destination;
}

void ModulationsBase::SetActivated(uint32_t parameterIndex, bool on)
{
    // Switch indices run from 81 to 161; anything else, amount indices included, is ignored.
    if (parameterIndex < kCellCount || parameterIndex >= kParameterCount)
        return;
    const uint32_t cell = parameterIndex - kCellCount;
    if (IsActivated(cell) == on)
        return;
    const uint32_t source = cell % kSourceCount;
    const uint32_t destination = cell / kSourceCount;
    if (on)
        mActivated[source] |= 1u << destination;
    else
        mActivated[source] &= ~(1u << destination);
    mWeights[destination][source] = on ? mAmounts[cell] : 0.0f;
    UpdatePairState(source, destination);
    mChangedDestinations |= 1u << destination;
}

void ModulationsBase::UpdatePairState(uint32_t source, uint32_t destination)
{
    const bool active = mWeights[destination][source] != 0.0f;
    const uint32_t bit = 1u << destination;
    if (((mDestinationsOfSource[source] & bit) != 0) == active)
        return;
    if (active)
        mDestinationsOfSource[source] |= bit;
    else
        mDestinationsOfSource[source] &= ~bit;
    for (IModulationObserver* observer : mObservers)
        observer->PairStateChanged(source, destination, active);
}

bool ModulationsBase::SetParameter(uint32_t index, float normalizedValue)
{
    if (index < kCellCount)
        SetAmount(index, mAmountMapper.NormalizedToMapped(normalizedValue));
    else if (index < kParameterCount)
        SetActivated(index, normalizedValue > 0.5f);
    return true;
}

float ModulationsBase::GetParameter(uint32_t index)
{
    if (index < kCellCount)
        return mAmountMapper.ValueToNormalized(mAmounts[index]);
    if (index < kParameterCount)
        return IsActivated(index - kCellCount) ? 1.0f : 0.0f;
    return 0.0f;
}

void ModulationsBase::AppendSourceName(uint32_t source, BoundedString& out) const
{
    out.Append("Src");
    out.AppendNumber(source + 1);
}

void ModulationsBase::AppendDestinationName(uint32_t destination, BoundedString& out) const
{
    out.Append("Dst");
    out.AppendNumber(destination + 1);
}

void ModulationsBase::GetParameterName(uint32_t index, BoundedString& out) const
{
    if (index >= kParameterCount)
        return;
    // Index 88 gives cell 7 and, being past the amounts, the name ending "Dst3_Src2_Activated".
    const uint32_t cell = index % kCellCount;
    if (!mName.empty())
    {
        out.Append(mName);
        out.AppendSeparator();
    }
    AppendDestinationName(cell / kSourceCount, out);
    out.AppendSeparator();
    AppendSourceName(cell % kSourceCount, out);
    out.Append(index < kCellCount ? "_Amount" : "_Activated");
}

bool ModulationsBase::Process(const ProcessContext& context)
{
    // A cell whose weight just fell to 0 has left mDestinationsOfSource, so this mark is what gets
    // its old contribution removed.
    uint32_t dirty = mChangedDestinations;
    if (dirty != 0)
        UpdateDestinationFlags(mChangedDestinations);
    for (uint32_t source = 0; source < kSourceCount; ++source)
        if ((mSourcesChanged >> source & 1u) != 0)
            dirty |= mDestinationsOfSource[source];
    OnSourcesChanged(mSourcesChanged);
    mSourcesChanged = mDefaultSourcesMask;
    mChangedDestinations = 0;
    if (static_cast<int32_t>(context.mBlockSize) != mLastBlockSize)
        dirty = kAllDestinations;
    ComputeDestinations(dirty);
    mLastBlockSize = static_cast<int32_t>(context.mBlockSize);
    return true;
}

MonoModulations::MonoModulations(std::string name, MappingTools::PotardMapper amountMapper, uint32_t defaultSourcesMask)
    : ModulationsBase(std::move(name), std::move(amountMapper), defaultSourcesMask)
{
    MonoModulations::InitImpl(44100.0f, 44);
}

MonoModulations::~MonoModulations() = default;

void MonoModulations::InitImpl(float, int32_t)
{
    // Flag and value alternate: destination d has its flag at 2d and its value at 2d + 1, so
    // destination 26 uses elements 52 and 53 of the 56.
    mValuesPerDestination = 1;
    mStride = mValuesPerDestination + 1;
    mSourceValues.assign(kSourceCount * mValuesPerDestination, 0.0f);
    const std::size_t total = (kDestinationCount + 1) * mStride;
    mDestinations.assign(total, 0.0f);
    mDestinations.shrink_to_fit();
    // Taken after assign, which may move the storage.
    for (uint32_t source = 0; source < kSourceCount; ++source)
        mSourcePointers[source] = mSourceValues.data() + source * mValuesPerDestination;
    UpdateDestinationFlags(kAllDestinations);
    ComputeDestinations(kAllDestinations);
}

bool MonoModulations::IsDestinationActive(uint32_t destination) const
{
    // The exact comparison works because UpdateDestinationFlags stores this same constant.
    return destination < kDestinationCount && GetDestinationBuffer(destination)[-1] == kActiveFlag;
}

void MonoModulations::ComputeDestinations(uint32_t destinationMask)
{
    const float s0 = mSourcePointers[0][0];
    const float s1 = mSourcePointers[1][0];
    const float s2 = mSourcePointers[2][0];
    for (uint32_t d = 0; d < kDestinationCount; ++d)
    {
        if ((destinationMask >> d & 1u) == 0)
            continue;
        GetDestinationBuffer(d)[0] = mWeights[d][0] * s0 + mWeights[d][1] * s1 + mWeights[d][2] * s2;
    }
}

void MonoModulations::UpdateDestinationFlags(uint32_t destinationMask)
{
    // Activity follows the weights, not the result: weights of 0.5 and -0.5 on equal sources sum
    // to 0, yet the destination stays active.
    const uint32_t reached = mDestinationsOfSource[0] | mDestinationsOfSource[1] | mDestinationsOfSource[2];
    for (uint32_t d = 0; d < kDestinationCount; ++d)
    {
        if ((destinationMask >> d & 1u) == 0)
            continue;
        GetDestinationBuffer(d)[-1] = (reached >> d & 1u) != 0 ? kActiveFlag : 0.0f;
    }
}
} // namespace dsp
