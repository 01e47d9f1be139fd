/*
 * Converts one parameter between its normalised and plain values, singly or by block. mKind picks
 * the path: identity passes values through, stepped does its own arithmetic, and other kinds go
 * through mMapper. SetMapping and SetDiscreteRange switch the path and discard the held value, so
 * a caller has to store its value again afterwards.
 */
#include "engine/core/ModuleParameter.h"

#include "engine/core/ProcessContext.h"

#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
MappingTools::PotardMapper MakeMapper(uint32_t type, float minimum, float maximum, float argument1, float argument2)
{
    // Identity ignores the given range, so its mapper spans 0..1.
    const bool identity = type == MappingTools::kMappingIdentity;
    return MappingTools::PotardMapper(identity ? 0.0f : minimum, identity ? 1.0f : maximum,
                                      MappingTools::MakePotardMapping(type, argument1, argument2));
}
} // namespace

ModuleParameter::ModuleParameter(std::string name) : mName(std::move(name)) {}

ModuleParameter::ModuleParameter(std::string name, uint32_t count, float minimum, float step) : mName(std::move(name))
{
    SetDiscreteRange(count, minimum, step);
}

ModuleParameter::ModuleParameter(std::string name, uint32_t type, float minimum, float maximum, float curveArgument)
    : mMapper(MakeMapper(type, minimum, maximum, curveArgument, 0.5f)), mName(std::move(name)),
      mKind(static_cast<int32_t>(type)), mMin(minimum), mMax(maximum), mPlain(minimum)
{
}

// Reached from GetNormalized when the plain value was stored last; resetting mState lets later
// reads use the cached result.
void ModuleParameter::RefreshNormalized()
{
    mNormalized = PlainToNormalized(mPlain);
    mState = kStateCurrent;
}

void ModuleParameter::RefreshPlain()
{
    mPlain = NormalizedToPlain(mNormalized);
    mState = kStateCurrent;
}

float ModuleParameter::NormalizedToPlain(float x) const
{
    if (mKind == kKindIdentity)
        return x;
    if (mKind == kKindStepped)
    {
        // Splits 0..1 into mStepCount equal bands: with 4 values, 0.5 gives step 2.
        const float k = std::floor(x * mStepCount);
        const float range = mMax - mMin;
        float d = k * std::fabs(mStep);
        // An input of 1 lands one step past the end (4 of 0..3), so it is held at the last value.
        if (d > range)
            d = range;
        // A falling parameter starts at mMax and counts down.
        return mStep >= 0.0f ? mMin + d : mMax - d;
    }
    return mMapper.NormalizedToMapped(x);
}

float ModuleParameter::PlainToNormalized(float v) const
{
    if (mKind == kKindIdentity)
        return v;
    if (mKind == kKindStepped)
    {
        const float range = mMax - mMin;
        // Measures the distance from the start value: with values 0..3, plain 2 gives 0.667, which
        // converts back to step 2.
        return mStep >= 0.0f ? (v - mMin) / range : (mMax - v) / range;
    }
    return mMapper.ValueToNormalized(v);
}

void ModuleParameter::NormalizedToPlainBlock(float* out, const float* in, uint32_t count) const
{
    // Rounds down to whole groups of four: 10 becomes 8 and the last two outputs stay unwritten.
    count &= ~3u;
    if (mKind == kKindIdentity)
    {
        if (out != in)
            for (uint32_t i = 0; i < count; ++i)
                out[i] = in[i];
        return;
    }
    if (mKind == kKindStepped)
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = NormalizedToPlain(in[i]);
        return;
    }
    const bool reversed = mMapper.IsReversed();
    // Reversal and clamping come first because the curve then works in place on out.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ClampNormalized(reversed ? 1.0f - in[i] : in[i]);
    mMapper.GetMapping().NormalizedToMappedBlock(out, count);
    // Here the curve's result still needs scaling: 0.25 over 20..100 becomes 40.
    if (!mMapper.MapsPlainValues())
    {
        const float minimum = mMapper.GetMin();
        const float range = mMapper.GetMax() - minimum;
        for (uint32_t i = 0; i < count; ++i)
            out[i] = out[i] * range + minimum;
    }
}

void ModuleParameter::GetModulatedPlainBlock(const ProcessContext& context, uint32_t inputIndex, float* out)
{
    const uint32_t count = context.mBlockSize & ~3u;
    const float* modulation = context.ActiveInput(inputIndex);
    if (modulation == nullptr)
    {
        const float plain = GetPlain();
        for (uint32_t i = 0; i < count; ++i)
            out[i] = plain;
        return;
    }
    const float base = GetNormalized();
    // Clamped here since the identity and stepped paths don't clamp to 0..1: 0.75 plus 0.5 gives
    // 1.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ClampNormalized(base + modulation[i]);
    NormalizedToPlainBlock(out, out, count);
}

void ModuleParameter::SetMapping(uint32_t type, float minimum, float maximum, float curveArgument1,
                                 float curveArgument2, bool inverted)
{
    // Replaces the whole mapper, so the reversed flag must be set after it. If an unknown type
    // throws, no field has changed yet.
    mMapper = MakeMapper(type, minimum, maximum, curveArgument1, curveArgument2);
    mMapper.SetReversed(inverted);
    mKind = static_cast<int32_t>(type);
    mMin = minimum;
    mMax = maximum;
    mPlain = minimum;
    mNormalized = 0.0f;
    mState = kStateCurrent;
}

void ModuleParameter::SetDiscreteRange(uint32_t count, float start, float step)
{
    // The test for 0 keeps count - 1 from wrapping. Count 4, start 3, step -1 ends at 0, stored as
    // range 0..3.
    const float end = start + static_cast<float>(count > 0 ? count - 1 : 0) * step;
    mMapper = MappingTools::PotardMapper();
    mKind = kKindStepped;
    mStepCount = static_cast<float>(count);
    mStep = step;
    mMin = start < end ? start : end;
    mMax = start < end ? end : start;
    mNormalized = 0.0f;
    // Needs the kind, step count, step and range set above; yields the start value for either step
    // direction.
    mPlain = NormalizedToPlain(0.0f);
    mState = kStateCurrent;
}
} // namespace dsp
