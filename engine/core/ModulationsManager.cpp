/*
 * Translates the two user slots of each destination into cells of the modulation grid.
 * UpdateParameters works through the dirty parameters in passes: source switches, source
 * selections, amounts, then slot switches. Each pass computes its cells from the current parameter
 * values, so passes that touch the same cell agree on the result. mPreviousSource remembers which
 * cell a slot last occupied so that it can be released. Process then runs the grid, after
 * UpdateParameters, so new weights count in the same block.
 */
#include "engine/core/ModulationsManager.h"

#include <tuple>
#include <vector>

namespace Processor
{
namespace
{
using dsp::ModuleParameter;

// The order of these loops must match the offsets in the class: sources from 0, amounts from 54,
// slot switches from 108, source switches from 162, 165 in all. VCF_CutoffSource2, the second slot
// of destination 1, therefore has own index 3.
std::vector<ModuleParameter> MakeOwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.reserve(ModulationsManager::kOwnParameterCount);
    for (const char* destination : ModulationsManager::kDestinationNames)
        for (int slot = 1; slot <= 2; ++slot)
            parameters.emplace_back(std::string(destination) + "Source" + std::to_string(slot), 4u, 0.0f, 1.0f);
    for (uint32_t d = 0; d < ModulationsManager::kDestinationCount; ++d)
    {
        const bool pitch = d == 0; // VCO_Freq uses a bipolar exponential curve
        for (int slot = 1; slot <= 2; ++slot)
            parameters.emplace_back(std::string(ModulationsManager::kDestinationNames[d]) + "Amount" +
                                        std::to_string(slot),
                                    pitch ? MappingTools::kMappingBipolarExp : MappingTools::kMappingLinear, -1.0f,
                                    1.0f, pitch ? 2.0f : 1.0f);
    }
    for (const char* destination : ModulationsManager::kDestinationNames)
        for (int slot = 1; slot <= 2; ++slot)
            parameters.emplace_back(std::string(destination) + "OffOn" + std::to_string(slot), 2u, 0.0f, 1.0f);
    for (uint32_t source = 1; source <= ModulationsManager::kSourceCount; ++source)
        parameters.emplace_back("Function" + std::to_string(source) + "_OffOn", 2u, 0.0f, 1.0f);
    return parameters;
}
} // namespace

// A name's position is its destination number, which selects the slot pair and the grid row, and
// position 0 also gets the exponential amount curve. Reordering the names therefore changes what
// they control.
const std::array<const char*, ModulationsManager::kDestinationCount> ModulationsManager::kDestinationNames = {
    "VCO_Freq",        "VCF_Cutoff",           "VCF_Resonance",  "VCF_EnvMod",     "VCF_Decay",      "VCF_Accent",
    "SubOsc_Volume",   "Disto_DryWet",         "Disto_Drive",    "Vibrato_Speed",  "Vibrato_Amount", "FX1_DryWet",
    "FX1_Param",       "FX2_DryWet",           "FX2_Param",      "FX3_DryWet",     "FX3_Param",      "FX4_DryWet",
    "FX4_Param",       "Sequencer_GateLength", "Sequencer_Rate", "Function1_Rate", "Function2_Rate", "Function3_Rate",
    "Function1_Scale", "Function2_Scale",      "Function3_Scale"};

// With kAllSources as the default mask, all sources count as changed in every block.
// SetSourceValue marks nothing itself, so this is what carries new source values to the
// destinations.
ModulationsManager::ModulationsManager(std::string name)
    : dsp::ModuleContainer<dsp::MonoModulations>(
          std::move(name), 0, 0, MakeOwnParameters(),
          std::make_tuple(std::string(), MappingTools::PotardMapper(-1.0f, 1.0f, MappingTools::kMappingLinear),
                          dsp::ModulationsBase::kAllSources))
{
    // No slot occupies a cell yet, so its first source change has nothing to release.
    mPreviousSource.fill(kNoSource);
    Matrix().InitImpl(44100.0f, 44);
    Matrix().ResetImpl(true);
}

ModulationsManager::~ModulationsManager() = default;

int32_t ModulationsManager::SlotSource(uint32_t slot)
{
    // Fractions are cut off: 2.9 selects source 2, while 3 or more gives kNoSource. The negated
    // test also sends NaN to 0, and the range is checked before the cast because converting an
    // unrepresentable float is undefined.
    const float plain = mOwnParameters[kSourceParameters + slot].GetPlain();
    if (!(plain > 0.0f))
        return 0;
    return plain < static_cast<float>(kNoSource) ? static_cast<int32_t>(plain) : kNoSource;
}

ModulationsManager::PartnerSlot ModulationsManager::GetOtherSlot(uint32_t slot)
{
    // A destination's slots are 2d and 2d + 1, so flipping the lowest bit turns 4 into 5 and back.
    const uint32_t partner = slot ^ 1u;
    return PartnerSlot {SlotSource(partner), partner};
}

// The source must be below kNoSource: 3 would index past the last own parameter.
float ModulationsManager::SlotContribution(uint32_t slot, int32_t source)
{
    const float sourceSwitch = mOwnParameters[kFunctionOffOnParameters + static_cast<uint32_t>(source)].GetNormalized();
    const float slotSwitch = mOwnParameters[kOffOnParameters + slot].GetNormalized();
    const float amount = mOwnParameters[kAmountParameters + slot].GetPlain();
    return sourceSwitch * slotSwitch * amount;
}

void ModulationsManager::ApplySlot(uint32_t slot)
{
    const int32_t source = SlotSource(slot);
    if (source >= kNoSource)
        return;
    const PartnerSlot other = GetOtherSlot(slot);
    // If both slots of destination 4 select source 1 with amounts 0.5 and 0.25 and all switches
    // are on, cell 13 gets 0.75.
    float amount = SlotContribution(slot, source);
    if (other.mSource == source)
        amount += SlotContribution(other.mSlot, source);
    Matrix().SetAmount(dsp::ModulationsBase::CellIndex(slot / 2, static_cast<uint32_t>(source)), amount);
}

bool ModulationsManager::UpdateParameters(const dsp::ProcessContext&)
{
    if (!mAnyDirty)
        return true;
    dsp::MonoModulations& matrix = Matrix();

    bool sourceSwitchChanged = false;
    for (uint32_t source = 0; source < kSourceCount; ++source)
        sourceSwitchChanged = sourceSwitchChanged || IsOwnDirty(kFunctionOffOnParameters + source);
    if (sourceSwitchChanged)
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            ApplySlot(slot);

    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!IsOwnDirty(kSourceParameters + slot))
            continue;
        const uint32_t destination = slot / 2;
        const int32_t previous = mPreviousSource[slot];
        const PartnerSlot other = GetOtherSlot(slot);
        // The old cell may be shared. If the partner selects it, it stays on with the partner's
        // share alone; otherwise it is switched off and zeroed.
        if (previous < kNoSource)
        {
            const uint32_t cell = dsp::ModulationsBase::CellIndex(destination, static_cast<uint32_t>(previous));
            if (other.mSource == previous)
            {
                matrix.SetAmount(cell, SlotContribution(other.mSlot, previous));
            }
            else
            {
                matrix.SetActivated(cell + dsp::ModulationsBase::kCellCount, false);
                matrix.SetAmount(cell, 0.0f);
            }
        }
        const int32_t source = SlotSource(slot);
        mPreviousSource[slot] = source;
        if (source < kNoSource)
        {
            const uint32_t cell = dsp::ModulationsBase::CellIndex(destination, static_cast<uint32_t>(source));
            matrix.SetActivated(cell + dsp::ModulationsBase::kCellCount, true);
            float amount = SlotContribution(slot, source);
            if (other.mSource == source)
                amount += SlotContribution(other.mSlot, source);
            matrix.SetAmount(cell, amount);
        }
    }

    // When both slots share a source and both amounts changed, the second call yields the same sum
    // and SetAmount returns early.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (IsOwnDirty(kAmountParameters + slot))
            ApplySlot(slot);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (IsOwnDirty(kOffOnParameters + slot))
            ApplySlot(slot);
    return true;
}

bool ModulationsManager::Process(const dsp::ProcessContext& context)
{
    // The grid declares no inputs or outputs, so it is skipped, with a result of false, if the
    // context has any.
    return dsp::RunModule(Matrix(), context);
}
} // namespace Processor
