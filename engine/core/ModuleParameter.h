#pragma once

#include "basictools/PotardMapper.h"
#include "engine/core/ProcessContext.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace dsp
{
// 0..1 with NaN as 0.
inline float ClampNormalized(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// One parameter slot of a module: a normalised value (0..1, what host and GUI send) and a plain value
// (the unit the DSP code uses), converted lazily in either direction.
class ModuleParameter
{
public:
    enum Kind : int32_t
    {
        kKindIdentity = 0, // plain = normalised
        // 1 .. 16: mapped through the knob mapping of that type number
        kKindStepped = 18,
    };

    enum State : int32_t
    {
        kStateCurrent = 0,        // both values current
        kStatePlainStale = 1,     // the normalised value was set last
        kStateNormalizedStale = 2 // the plain value was set last
    };

    // Identity kind, linear mapper over 0..1, step count 2, step 1, range 0..1, both values 0.
    ModuleParameter() = default;
    explicit ModuleParameter(std::string name);

    // Stepped: count values minimum, minimum + step, ...; starts at the first value.
    ModuleParameter(std::string name, uint32_t count, float minimum, float step);

    // Mapped through knob mapping `type` (curve argument first, 0.5 second) over minimum..maximum.
    // A type above 16 throws CException "Potard Mapping not found.".
    ModuleParameter(std::string name, uint32_t type, float minimum, float maximum, float curveArgument);

    ModuleParameter(const ModuleParameter&) = default;
    ModuleParameter(ModuleParameter&&) noexcept = default;
    ModuleParameter& operator=(const ModuleParameter&) = default;
    ModuleParameter& operator=(ModuleParameter&&) noexcept = default;

    const std::string& GetName() const { return mName; }

    // Both convert when stale, then cache (state 0).
    float GetNormalized()
    {
        if (mState == kStateNormalizedStale) [[unlikely]]
            RefreshNormalized();
        return mNormalized;
    }
    float GetPlain()
    {
        if (mState == kStatePlainStale) [[unlikely]]
            RefreshPlain();
        return mPlain;
    }

    // Stores a value and marks the other one stale. Dirty flags are the owner's business.
    void StoreNormalized(float x)
    {
        mNormalized = x;
        mState = kStatePlainStale;
    }
    void StorePlain(float v)
    {
        mPlain = v;
        mState = kStateNormalizedStale;
    }

    // Conversions without caching.
    float NormalizedToPlain(float x) const;
    float PlainToNormalized(float v) const;
    // count values; a multiple of 4. in and out may be the same buffer; out must be 16-byte aligned
    // for the mapped kinds.
    void NormalizedToPlainBlock(float* out, const float* in, uint32_t count) const;

    // Plain value with the modulation of input `inputIndex` added in the normalised domain
    // (clamped to 0..1) when that input is connected and active; otherwise GetPlain().
    float GetModulatedPlain(const ProcessContext& context, uint32_t inputIndex)
    {
        const float* modulation = context.ActiveInput(inputIndex);
        if (modulation == nullptr)
            return GetPlain();
        return NormalizedToPlain(ClampNormalized(GetNormalized() + modulation[0]));
    }
    // The same per sample over the context's block size into out (16-byte aligned).
    void GetModulatedPlainBlock(const ProcessContext& context, uint32_t inputIndex, float* out);

    // Replaces the mapper (over 0..1 for type 0), sets kind = type, the range, plain = minimum,
    // normalised 0, state 0 and the inverted flag; step count and step stay.
    void SetMapping(uint32_t type, float minimum, float maximum, float curveArgument1, float curveArgument2,
                    bool inverted);

    // Turns the parameter into a stepped one with count values start, start + step, ...; the range is
    // stored lower end first; normalised 0 and its plain value, state 0.
    void SetDiscreteRange(uint32_t count, float start, float step);

    // The ends of the plain range, whichever way round it is stored.
    float Lower() const { return std::min(mMin, mMax); }
    float Upper() const { return std::max(mMin, mMax); }

    // Fields, public so that modules may fill a parameter directly.
    MappingTools::PotardMapper mMapper;
    std::string mName;
    int32_t mKind = kKindIdentity;
    float mStepCount = 2.0f;
    float mStep = 1.0f;
    float mMin = 0.0f;
    float mMax = 1.0f;
    float mNormalized = 0.0f;
    float mPlain = 0.0f;
    int32_t mState = kStateCurrent;

private:
    void RefreshNormalized();
    void RefreshPlain();
};

// True when the two values differ (an unordered comparison counts as equal).
inline bool ValuesDiffer(float a, float b) noexcept
{
    return a < b || a > b;
}
} // namespace dsp
