#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/core/ModulationsBase.h"

#include <array>
#include <cstdint>
#include <string>

namespace Processor
{
// The user side of the modulation matrix: two slots per destination (Source, Amount, OffOn) and an
// on/off switch per source, translated into the grid of its only child. Each cell's amount is the sum,
// over the destination's slots that select the cell's source, of source switch x slot switch x slot
// amount.
class ModulationsManager : public dsp::ModuleContainer<dsp::MonoModulations>
{
public:
    static constexpr uint32_t kSourceCount = dsp::ModulationsBase::kSourceCount;
    static constexpr uint32_t kDestinationCount = dsp::ModulationsBase::kDestinationCount;
    static constexpr uint32_t kSlotCount = 2 * kDestinationCount;
    // A Source value of 3 (or more) selects nothing.
    static constexpr int32_t kNoSource = 3;

    // Own parameter offsets (own index).
    static constexpr uint32_t kSourceParameters = 0;
    static constexpr uint32_t kAmountParameters = kSlotCount;
    static constexpr uint32_t kOffOnParameters = 2 * kSlotCount;
    static constexpr uint32_t kFunctionOffOnParameters = 3 * kSlotCount;
    static constexpr uint32_t kOwnParameterCount = 3 * kSlotCount + kSourceCount;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kOwnParameterCount;

    static const std::array<const char*, kDestinationCount> kDestinationNames;

    explicit ModulationsManager(std::string name = "Modulations");
    ~ModulationsManager() override;

    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    dsp::MonoModulations& Matrix() { return Child<0>(); }
    const dsp::MonoModulations& Matrix() const { return Child<0>(); }

    // Flat index of a slot's parameters in the container's numbering.
    static constexpr uint32_t SourceIndex(uint32_t slot) { return kChildParameterCount + kSourceParameters + slot; }
    static constexpr uint32_t AmountIndex(uint32_t slot) { return kChildParameterCount + kAmountParameters + slot; }
    static constexpr uint32_t OffOnIndex(uint32_t slot) { return kChildParameterCount + kOffOnParameters + slot; }
    static constexpr uint32_t FunctionOffOnIndex(uint32_t source)
    {
        return kChildParameterCount + kFunctionOffOnParameters + source;
    }

private:
    struct PartnerSlot
    {
        int32_t mSource;
        uint32_t mSlot;
    };

    // Writes slot k's cell amount (with the partner's share when it selects the same source).
    void ApplySlot(uint32_t slot);
    PartnerSlot GetOtherSlot(uint32_t slot);
    int32_t SlotSource(uint32_t slot);
    // Source switch x slot switch x slot amount.
    float SlotContribution(uint32_t slot, int32_t source);

    std::array<int32_t, kSlotCount> mPreviousSource;
};
} // namespace Processor
