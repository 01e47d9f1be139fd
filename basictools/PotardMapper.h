#pragma once

#include "basictools/PotardMappingFactory.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

namespace MappingTools
{
// The knob mapping a parameter carries: one curve held by value, the plain range [min, max]
// (max may be below min), a reversed flag and two display decimal counts (-1 = from the magnitude).
// Converts the normalised knob position to the plain value and back. A value type: no heap use.
class PotardMapper
{
public:
    // Linear over [0, 1].
    PotardMapper() { BindMapping(); }

    // The curve of kind `type` with `order` (centre 0.5); kind 0 forces the range to [0, 1].
    PotardMapper(float min, float max, PotardMappingType type = kMappingLinear, float order = 1.0f)
        : mStorage(MakePotardMapping(type, order, 0.5f)), mMin(type == kMappingIdentity ? 0.0f : min),
          mMax(type == kMappingIdentity ? 1.0f : max)
    {
        BindMapping();
    }

    // A curve from the factories (by number, by name, or an external table).
    PotardMapper(float min, float max, const PotardMappingStorage& storage) : mMin(min), mMax(max)
    {
        CopyStorage(storage);
    }

    PotardMapper(const PotardMapper& other) { CopyFrom(other); }

    PotardMapper(PotardMapper&& other) noexcept
    {
        CopyFrom(other);
        other.ResetToLinear();
    }

    PotardMapper& operator=(const PotardMapper& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    PotardMapper& operator=(PotardMapper&& other) noexcept
    {
        if (this != &other)
        {
            CopyFrom(other);
            other.ResetToLinear();
        }
        return *this;
    }

    ~PotardMapper() = default;

    // Normalised knob position to plain value: reversed, clamped to [0, 1] (NaN gives 0), then the curve,
    // then scaled to [min, max] unless the curve gives plain values itself.
    float NormalizedToMapped(float x) const
    {
        if (mReversed)
            x = 1.0f - x;
        const float y = mMapping->NormalizedToMapped(Clamp01(x));
        if (mMapsPlainValues)
            return y;
        return y * (mMax - mMin) + mMin;
    }

    // Plain value to normalised knob position; the inverse of NormalizedToMapped, clamped to [0, 1].
    float ValueToNormalized(float value) const
    {
        float u = value;
        if (!mMapsPlainValues)
        {
            const float lower = mMin < mMax ? mMin : mMax;
            const float upper = mMin < mMax ? mMax : mMin;
            float clamped = value;
            if (!(clamped >= lower))
                clamped = lower;
            else if (clamped > upper)
                clamped = upper;
            const float range = mMax - mMin;
            u = range != 0.0f ? (clamped - mMin) / range : 0.0f;
        }
        float r = mMapping->MappedToNormalized(u);
        if (mReversed)
            r = 1.0f - r;
        return Clamp01(r);
    }

    // Replaces the curve by a copy of `storage` (an empty storage gives the linear curve).
    void CopyStorage(const PotardMappingStorage& storage)
    {
        if (storage.index() == static_cast<std::size_t>(kStorageEmpty))
            mStorage.emplace<kStorageLinear>();
        else
            mStorage = storage;
        BindMapping();
    }

    // Points the active curve at the current storage and caches whether it gives plain values.
    void BindMapping()
    {
        // A null external curve or an empty storage falls back to the linear curve.
        IPotardMapping** external = std::get_if<kStorageExternal>(&mStorage);
        if (external && *external)
        {
            mMapping = *external;
        }
        else
        {
            if (external || mStorage.index() == static_cast<std::size_t>(kStorageEmpty))
                mStorage.emplace<kStorageLinear>();
            mMapping = std::visit(
                [](auto& curve) -> IPotardMapping* {
                    if constexpr (std::is_base_of_v<IPotardMapping, std::decay_t<decltype(curve)>>)
                        return &curve;
                    else
                        return nullptr;
                },
                mStorage);
        }
        mMapsPlainValues = mMapping->MapsPlainValues();
    }

    const IPotardMapping& GetMapping() const { return *mMapping; }
    int32_t GetTag() const { return GetStorageTag(mStorage); }
    bool MapsPlainValues() const { return mMapsPlainValues; }

    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }
    void SetMin(float min) { mMin = min; }
    void SetMax(float max) { mMax = max; }
    void SetRange(float min, float max)
    {
        mMin = min;
        mMax = max;
    }

    int32_t GetMinDecimals() const { return mMinDecimals; }
    int32_t GetMaxDecimals() const { return mMaxDecimals; }
    void SetMinDecimals(int32_t decimals) { mMinDecimals = decimals; }
    void SetMaxDecimals(int32_t decimals) { mMaxDecimals = decimals; }

    bool IsReversed() const { return mReversed; }
    void SetReversed(bool reversed) { mReversed = reversed; }

    // The same curve (an external one: the same object), range bit for bit, decimals and direction.
    bool operator==(const PotardMapper& other) const
    {
        if (mStorage.index() != other.mStorage.index() || !SameBits(mMin, other.mMin) || !SameBits(mMax, other.mMax) ||
            mMinDecimals != other.mMinDecimals || mMaxDecimals != other.mMaxDecimals || mReversed != other.mReversed)
            return false;
        return std::visit(
            [&other](const auto& curve) {
                using Curve = std::decay_t<decltype(curve)>;
                return curve == std::get<Curve>(other.mStorage);
            },
            mStorage);
    }

private:
    static float Clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

    void CopyFrom(const PotardMapper& other) noexcept
    {
        mStorage = other.mStorage;
        BindMapping();
        mMin = other.mMin;
        mMax = other.mMax;
        mMinDecimals = other.mMinDecimals;
        mMaxDecimals = other.mMaxDecimals;
        mReversed = other.mReversed;
    }

    void ResetToLinear() noexcept
    {
        mStorage.emplace<kStorageLinear>();
        BindMapping();
    }

    IPotardMapping* mMapping = nullptr;
    PotardMappingStorage mStorage {std::in_place_index<kStorageLinear>};
    float mMin = 0.0f;
    float mMax = 1.0f;
    int32_t mMinDecimals = -1;
    int32_t mMaxDecimals = -1;
    bool mMapsPlainValues = false;
    bool mReversed = false;
};
} // namespace MappingTools
