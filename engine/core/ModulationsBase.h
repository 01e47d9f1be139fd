#pragma once

#include "basictools/PotardMapper.h"
#include "engine/core/ChannelBuffers.h"
#include "engine/core/Module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dsp
{
// Told whenever a cell of the modulation grid starts or stops carrying a non-zero weight.
class IModulationObserver
{
public:
    virtual ~IModulationObserver() = default;
    virtual void PairStateChanged(uint32_t source, uint32_t destination, bool active) = 0;
};

// The source-by-destination grid of the modulation matrix: per cell (destination d, source s; cell
// index d x 3 + s) an amount and an activated switch, and the resulting weights. Its parameters are
// the 81 amounts ("Dst<d>_Src<s>_Amount", through the amount mapper) followed by the 81 switches
// ("Dst<d>_Src<s>_Activated").
class ModulationsBase : public Module
{
public:
    static constexpr uint32_t kSourceCount = 3;
    static constexpr uint32_t kDestinationCount = 27;
    static constexpr uint32_t kCellCount = kSourceCount * kDestinationCount;
    static constexpr uint32_t kParameterCount = 2 * kCellCount;
    static constexpr uint32_t kAllDestinations = (1u << kDestinationCount) - 1u;
    static constexpr uint32_t kAllSources = (1u << kSourceCount) - 1u;

    static constexpr uint32_t CellIndex(uint32_t destination, uint32_t source)
    {
        return destination * kSourceCount + source;
    }

    ModulationsBase(std::string name, MappingTools::PotardMapper amountMapper, uint32_t defaultSourcesMask);
    ~ModulationsBase() override;

    bool SetParameter(uint32_t index, float normalizedValue) override;
    float GetParameter(uint32_t index) override;
    void GetParameterName(uint32_t index, BoundedString& out) const override;
    void ResetImpl(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool Process(const ProcessContext& context) override;

    virtual bool IsDestinationActive(uint32_t destination) const = 0;
    // Receives the sources-changed mask every block.
    virtual void OnSourcesChanged(uint32_t) {}
    virtual void AppendSourceName(uint32_t source, BoundedString& out) const;
    virtual void AppendDestinationName(uint32_t destination, BoundedString& out) const;
    virtual void ComputeDestinations(uint32_t destinationMask) = 0;
    virtual void UpdateDestinationFlags(uint32_t destinationMask) = 0;

    // Plain amount of a cell; the weight follows when the cell is activated.
    void SetAmount(uint32_t cell, float amount);
    // parameterIndex is the cell index + 81.
    void SetActivated(uint32_t parameterIndex, bool on);
    void UpdatePairState(uint32_t source, uint32_t destination);

    void AddObserver(IModulationObserver& observer) { mObservers.push_back(&observer); }

    float GetAmount(uint32_t cell) const { return cell < kCellCount ? mAmounts[cell] : 0.0f; }
    bool IsActivated(uint32_t cell) const
    {
        return cell < kCellCount && (mActivated[cell % kSourceCount] >> (cell / kSourceCount) & 1u) != 0;
    }

protected:
    int32_t mLastBlockSize = 0;
    uint32_t mSourcesChanged;
    uint32_t mDefaultSourcesMask;
    uint32_t mChangedDestinations = 0;
    uint32_t mActivated[kSourceCount] = {kAllDestinations, kAllDestinations, kAllDestinations};
    uint32_t mDestinationsOfSource[kSourceCount] = {};
    MappingTools::PotardMapper mAmountMapper;
    float mAmounts[kCellCount] = {};
    float mWeights[kDestinationCount][kSourceCount] = {};
    std::vector<IModulationObserver*> mObservers;
};

// The grid with block-rate buffers: one value per source and one per destination, the same for the
// whole block. Each destination's value follows its active flag (the float before it), which is
// kActiveFlag while any source has a non-zero weight for it, else 0.
class MonoModulations : public ModulationsBase
{
public:
    static constexpr float kActiveFlag = 1.23456f;

    MonoModulations(std::string name, MappingTools::PotardMapper amountMapper, uint32_t defaultSourcesMask);
    ~MonoModulations() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    bool IsDestinationActive(uint32_t destination) const override;
    void ComputeDestinations(uint32_t destinationMask) override;
    void UpdateDestinationFlags(uint32_t destinationMask) override;

    void SetSourceValue(uint32_t source, float value) { mSourcePointers[source][0] = value; }
    // The value buffer of a destination, to be handed to the owning module as an input; its active flag
    // sits just before it.
    float* GetDestinationBuffer(uint32_t destination) { return mDestinations.data() + destination * mStride + 1; }
    const float* GetDestinationBuffer(uint32_t destination) const
    {
        return mDestinations.data() + destination * mStride + 1;
    }
    float GetDestinationValue(uint32_t destination) const { return GetDestinationBuffer(destination)[0]; }

private:
    uint32_t mValuesPerDestination = 1;
    uint32_t mStride = 2;
    std::vector<float> mSourceValues;
    float* mSourcePointers[kSourceCount] = {};
    AlignedFloatVector mDestinations;
};
} // namespace dsp
