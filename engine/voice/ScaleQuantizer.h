#pragma once

#include <array>
#include <cstdint>

namespace Processor
{
// One entry of the pattern core's scale table: the mask applied once to the existing steps when the
// scale is chosen, the mask used afterwards for quantising and random pitches (bit n = semitone n),
// and the weights of semitones 0..11 for random pitches and step ranking.
struct ScaleDefinition
{
    uint16_t mConversionMask;
    uint16_t mWorkingMask;
    std::array<uint8_t, 12> mWeights;
};

// The scale chosen by "PitchScale" 24 takes its masks from "UserScale" and keeps the user weights.
inline constexpr uint32_t kUserScaleIndex = 24;
inline constexpr uint32_t kScaleCount = 25;

// Scales 0..23; entry 24 is a placeholder for the user scale (chromatic masks, weights 6).
extern const std::array<ScaleDefinition, kScaleCount> kScaleTable;

// Keeps step pitches inside a scale: a map from each semitone to its in-scale pitch, the distinct
// in-scale pitch classes below 12 and a cumulative weight table over them. Fixed size; all zero
// after construction.
class ScaleQuantizer
{
public:
    // Fills the map, lowest, highest and the distinct list from a 12-bit mask; a mask of 0 or above
    // 4095 counts as the root only.
    void Build(uint32_t mask);
    // Stores the 12 weights of the current scale (each at least 1).
    void SetWeights(const std::array<int32_t, 12>& weights);
    // Fills the cumulative table over the distinct list from the stored weights.
    void ApplyWeights();

    // The in-scale pitch of x; may lie below lowest or above highest (callers clamp).
    float Quantize(float x) const;
    // clamp(value, lowest, highest).
    float Clamp(float value) const;
    // Middle of the cumulative interval of an in-scale pitch class (0..1).
    float Position(float pitchClass) const;
    // The in-scale pitch class whose cumulative interval holds position.
    float PitchAt(float position) const;

    const std::array<int32_t, 12>& GetMap() const { return mMap; }
    const std::array<int32_t, 12>& GetWeights() const { return mWeights; }
    // Weight of a pitch class, reduced into 0..11 first.
    int32_t WeightOf(int32_t pitch) const { return mWeights[static_cast<uint32_t>(((pitch % 12) + 12) % 12)]; }
    float GetLowest() const { return mLowest; }
    float GetHighest() const { return mHighest; }
    uint32_t GetDistinctCount() const { return mDistinctCount; }
    const std::array<int32_t, 12>& GetDistinct() const { return mDistinct; }
    const std::array<float, 12>& GetCumulative() const { return mCumulative; }

private:
    std::array<int32_t, 12> mMap {};
    float mLowest = 0.0f;
    float mHighest = 0.0f;
    std::array<int32_t, 12> mDistinct {};
    uint32_t mDistinctCount = 0;
    std::array<float, 12> mCumulative {};
    std::array<int32_t, 12> mWeights {};
};
} // namespace Processor
