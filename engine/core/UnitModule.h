#pragma once

#include "engine/core/Module.h"
#include "engine/core/ModuleParameter.h"

#include <cstdint>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

namespace dsp
{
// A leaf module with a parameter table and one dirty flag per parameter.
class UnitModule : public Module
{
public:
    // One default parameter per name, named from the list, all dirty flags clear.
    template <typename NameList>
    requires std::ranges::input_range<const NameList&> &&
        std::constructible_from<std::string, std::ranges::range_reference_t<const NameList&>>
        UnitModule(std::string name, int32_t inputCount, int32_t outputCount, const NameList& parameterNames)
        : Module(std::move(name), inputCount, outputCount)
    {
        for (auto&& parameterName : parameterNames)
            mParameters.emplace_back(std::string(parameterName));
        mDirty.assign(mParameters.size(), 0);
    }

    UnitModule(std::string name, int32_t inputCount, int32_t outputCount,
               std::initializer_list<const char*> parameterNames);

    // An empty table with room for parameterCount parameters (appended with AddParameter) and
    // parameterCount clear dirty flags.
    UnitModule(std::string name, int32_t inputCount, int32_t outputCount, uint32_t parameterCount);

    ~UnitModule() override;

    // InitImpl, ResetImpl(true), needs-update, every parameter dirty.
    void Init(float sampleRate, int32_t maximumBlockSize) override;
    // ResetImpl(flag), needs-update, every parameter dirty when the flag is set.
    void Reset(bool resetParameters) override;
    bool SetParameter(uint32_t index, float normalizedValue) override;
    float GetParameter(uint32_t index) override;
    void GetParameterName(uint32_t index, BoundedString& out) const override;
    void SetAllParametersDirty(bool dirty) override;
    virtual bool SetParameterPlain(uint32_t index, float plainValue);

    // Plain value (computed first when stale); 0 outside the table.
    float GetParameterPlain(uint32_t index);
    // Makes parameter index stepped with count values start, start + step, ... and marks it dirty.
    void SetParameterDiscreteRange(uint32_t index, uint32_t count, float start, float step);

    uint32_t GetParameterCount() const { return static_cast<uint32_t>(mParameters.size()); }
    ModuleParameter& Parameter(uint32_t index) { return mParameters[index]; }
    const ModuleParameter& Parameter(uint32_t index) const { return mParameters[index]; }
    bool IsDirty(uint32_t index) const { return index < mDirty.size() && mDirty[index] != 0; }
    bool IsAnyDirty() const { return mAnyDirty; }
    void MarkDirty(uint32_t index);

protected:
    // Appends a fully built parameter (construction only).
    void AddParameter(ModuleParameter parameter);

    std::vector<ModuleParameter> mParameters;
    std::vector<uint8_t> mDirty;
    bool mAnyDirty = false;
};
} // namespace dsp
