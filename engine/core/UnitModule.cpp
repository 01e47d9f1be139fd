/*
 * Keeps parameter values together with one dirty flag per parameter and a summary flag, so that
 * readers can tell what changed. Setters compare with the stored value, mark a difference, then
 * store; Init and a parameter reset mark everything. Indices are checked against mParameters
 * alone, so mDirty must never be the shorter of the two.
 */
#include "engine/core/UnitModule.h"

#include <algorithm>
#include <utility>

namespace dsp
{
UnitModule::UnitModule(std::string name, int32_t inputCount, int32_t outputCount,
                       std::initializer_list<const char*> parameterNames)
    : Module(std::move(name), inputCount, outputCount)
{
    mParameters.reserve(parameterNames.size());
    for (const char* parameterName : parameterNames)
        mParameters.emplace_back(std::string(parameterName));
    mDirty.assign(mParameters.size(), 0);
}

UnitModule::UnitModule(std::string name, int32_t inputCount, int32_t outputCount, uint32_t parameterCount)
    : Module(std::move(name), inputCount, outputCount)
{
    mParameters.reserve(parameterCount);
    // The flags exist before their parameters: with a count of 3, mDirty has 3 entries while
    // mParameters is empty, and AddParameter grows mDirty only from the fourth parameter on.
    mDirty.assign(parameterCount, 0);
}

UnitModule::~UnitModule() = default;

void UnitModule::Init(float sampleRate, int32_t maximumBlockSize)
{
    Module::Init(sampleRate, maximumBlockSize);
    // Follows the base call, so every flag is set when Init returns, whatever ran inside it.
    SetAllParametersDirty(true);
}

void UnitModule::Reset(bool resetParameters)
{
    Module::Reset(resetParameters);
    if (resetParameters)
        SetAllParametersDirty(true);
}

bool UnitModule::SetParameter(uint32_t index, float normalizedValue)
{
    if (index >= mParameters.size())
        return true;
    ModuleParameter& parameter = mParameters[index];
    // The comparison must come before the store, which would make both values equal.
    if (mDirty[index] != 0 || ValuesDiffer(normalizedValue, parameter.GetNormalized()))
        MarkDirty(index);
    parameter.StoreNormalized(normalizedValue);
    return true;
}

float UnitModule::GetParameter(uint32_t index)
{
    if (index >= mParameters.size())
        return 0.0f;
    return mParameters[index].GetNormalized();
}

void UnitModule::GetParameterName(uint32_t index, BoundedString& out) const
{
    if (index >= mParameters.size())
        return;
    AppendQualifiedName(mName, mParameters[index].GetName(), out);
}

void UnitModule::SetAllParametersDirty(bool dirty)
{
    // Clearing is skipped while mAnyDirty is false, so code that sets a flag must set mAnyDirty
    // too.
    if (mAnyDirty || dirty)
    {
        std::fill(mDirty.begin(), mDirty.end(), static_cast<uint8_t>(dirty ? 1 : 0));
        mAnyDirty = dirty;
    }
}

bool UnitModule::SetParameterPlain(uint32_t index, float plainValue)
{
    if (index >= mParameters.size())
        return true;
    ModuleParameter& parameter = mParameters[index];
    if (mDirty[index] == 0 && ValuesDiffer(plainValue, parameter.GetPlain()))
        MarkDirty(index);
    parameter.StorePlain(plainValue);
    return true;
}

float UnitModule::GetParameterPlain(uint32_t index)
{
    if (index >= mParameters.size())
        return 0.0f;
    return mParameters[index].GetPlain();
}

void UnitModule::SetParameterDiscreteRange(uint32_t index, uint32_t count, float start, float step)
{
    if (index >= mParameters.size())
        return;
    mParameters[index].SetDiscreteRange(count, start, step);
    // Marked without a comparison, because the same normalized value can map to another plain
    // value in the new range.
    MarkDirty(index);
}

void UnitModule::MarkDirty(uint32_t index)
{
    if (index >= mDirty.size())
        return;
    mDirty[index] = 1;
    mAnyDirty = true;
}

void UnitModule::AddParameter(ModuleParameter parameter)
{
    mParameters.push_back(std::move(parameter));
    if (mDirty.size() < mParameters.size())
        mDirty.resize(mParameters.size(), 0);
}
} // namespace dsp
