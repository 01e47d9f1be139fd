/*
 * Snaps pitches to a scale and converts between pitch classes and positions on a weighted 0 to 1
 * line. Build turns a mask into a semitone map and a list of distinct pitches, and ApplyWeights
 * lays the stored weights over that list. Build and SetWeights therefore both have to run before
 * ApplyWeights, which must be repeated after either changes. Position and PitchAt then read the
 * cumulative table in opposite directions.
 */
#include "engine/voice/ScaleQuantizer.h"

#include <cmath>
#include <initializer_list>

namespace Processor
{
namespace
{
constexpr uint16_t kAllSemitones = 0x0FFF;

// Sets bit s for semitone s, so {0, 7} becomes 0x081. Entries must lie in 0..11 to stay within the
// 12-bit masks that Build accepts.
constexpr uint16_t Semitones(std::initializer_list<int> semitones)
{
    uint16_t mask = 0;
    for (int s : semitones)
        mask = static_cast<uint16_t>(mask | (1u << s));
    return mask;
}

constexpr ScaleDefinition Scale(uint16_t conversion, uint16_t working, std::array<uint8_t, 12> weights)
{
    return ScaleDefinition {conversion, working, weights};
}

constexpr ScaleDefinition Same(uint16_t mask, std::array<uint8_t, 12> weights)
{
    return ScaleDefinition {mask, mask, weights};
}

// Integer part of a float kept in a range where the arithmetic below stays exact.
int64_t TruncatedMagnitude(float x)
{
    double v = std::fabs(static_cast<double>(x));
    // The negated test also catches NaN, which becomes 0; infinity and large values become 1.0e6,
    // so the cast to an integer is defined.
    if (!(v < 1.0e6))
        v = (v == v) ? 1.0e6 : 0.0;
    return static_cast<int64_t>(v);
}
} // namespace

// The position in this table is the scale number, so entries must not be reordered. Entries 14 to
// 23 convert existing steps to a narrower mask but then work with all semitones; there, semitones
// outside the conversion mask have weight 1, which makes them rare in random picks but still
// possible.
const std::array<ScaleDefinition, kScaleCount> kScaleTable = {
    Same(kAllSemitones, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}),
    Same(Semitones({0, 2, 4, 5, 7, 9, 11}), {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}),
    Same(Semitones({0, 2, 3, 5, 7, 8, 10}), {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1}),
    Same(Semitones({0, 2, 3, 5, 7, 8, 11}), {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3}),
    Same(Semitones({0, 2, 3, 5, 7, 9, 11}), {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3}),
    Same(Semitones({0, 2, 4, 6, 7, 9, 11}), {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2}),
    Same(Semitones({0, 2, 4, 5, 7, 9, 10}), {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1}),
    Same(Semitones({0, 2, 3, 5, 7, 9, 10}), {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1}),
    Same(Semitones({0, 1, 3, 5, 7, 8, 10}), {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1}),
    Same(Semitones({0, 1, 3, 5, 6, 8, 10}), {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1}),
    Same(Semitones({0, 2, 4, 7, 9}), {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}),
    Same(Semitones({0, 3, 5, 7, 10}), {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1}),
    Same(Semitones({0, 3, 5, 6, 7, 10}), {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}),
    Same(Semitones({0, 7}), {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1}),
    Scale(Semitones({0, 1, 3, 5, 7, 8, 10}), kAllSemitones, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1}),
    Scale(Semitones({0, 1, 5, 7, 10}), kAllSemitones, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1}),
    Scale(Semitones({0, 1, 3, 5, 7, 8, 10}), kAllSemitones, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1}),
    Scale(Semitones({0, 3, 5, 7, 8, 10}), kAllSemitones, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1}),
    Scale(Semitones({0, 2, 3, 6, 7, 9, 10}), kAllSemitones, {6, 1, 2, 2, 1, 1, 2, 3, 1, 2, 5, 1}),
    Scale(Semitones({0, 3, 9}), kAllSemitones, {6, 1, 1, 5, 1, 1, 1, 1, 1, 5, 1, 1}),
    Scale(Semitones({0, 3, 6, 9}), kAllSemitones, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1}),
    Scale(Semitones({0, 1, 4, 5, 7, 10}), kAllSemitones, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1}),
    Scale(Semitones({0, 3, 4, 7, 10}), kAllSemitones, {6, 1, 1, 5, 4, 1, 1, 3, 1, 1, 4, 1}),
    Scale(Semitones({0, 2, 3, 4, 5, 7, 9, 10}), kAllSemitones, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1}),
    Same(kAllSemitones, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}),
};

void ScaleQuantizer::Build(uint32_t mask)
{
    if (mask == 0 || mask > 4095)
        mask = 1;
    std::array<bool, 12> present {};
    // The root is present whatever the mask says, which guarantees that both searches below end.
    present[0] = true;
    for (int n = 1; n < 12; ++n)
        present[static_cast<uint32_t>(n)] = (mask & (1u << n)) != 0;

    mMap[0] = 0;
    for (int n = 1; n < 12; ++n)
    {
        if (present[static_cast<uint32_t>(n)])
        {
            mMap[static_cast<uint32_t>(n)] = n;
            continue;
        }
        int up = 1;
        while (!present[static_cast<uint32_t>((n + up) % 12)])
            ++up;
        int down = 1;
        while (!present[static_cast<uint32_t>((n - down + 12) % 12)])
            ++down;
        // The nearer neighbour wins and a tie goes down. With {0, 7}, semitone 4 is 3 below the 7
        // and 4 above the root, so it maps to 7.
        mMap[static_cast<uint32_t>(n)] = up < down ? (n + up) % 12 : (n - down + 12) % 12;
    }
    // Semitones that wrapped up to the root are lifted an octave so the map never falls. For {0,
    // 7} the entries 10 and 11 become 12, the second because its predecessor was already lifted.
    for (uint32_t n = 1; n < 12; ++n)
        if (mMap[n] < mMap[n - 1])
            mMap[n] += 12;

    mLowest = static_cast<float>(mMap[0]);
    mHighest = mLowest;
    // The map does not fall, so the last entry below 12 is the highest pitch class of the scale.
    for (uint32_t n = 12; n-- > 0;)
        if (mMap[n] < 12)
        {
            mHighest = static_cast<float>(mMap[n]);
            break;
        }

    mDistinctCount = 0;
    mDistinct[mDistinctCount++] = mMap[0];
    // Equal entries are neighbours, so comparing with the previous one removes duplicates; 12 is
    // the root again and is skipped.
    for (uint32_t n = 1; n < 12; ++n)
        if (mMap[n] < 12 && mMap[n] != mMap[n - 1])
            mDistinct[mDistinctCount++] = mMap[n];
}

void ScaleQuantizer::SetWeights(const std::array<int32_t, 12>& weights)
{
    for (uint32_t i = 0; i < 12; ++i)
        mWeights[i] = weights[i] > 1 ? weights[i] : 1;
}

void ScaleQuantizer::ApplyWeights()
{
    float total = 0.0f;
    for (uint32_t i = 0; i < mDistinctCount; ++i)
        total += static_cast<float>(WeightOf(mDistinct[i]));
    float sum = 0.0f;
    for (uint32_t i = 0; i < mDistinctCount; ++i)
    {
        sum += static_cast<float>(WeightOf(mDistinct[i]));
        // Running share of the total: {0, 7} with weights 6 and 6 gives 0.5 and 1.0. Before any
        // weights are stored the total is 0 and the entries become 1.
        mCumulative[i] = total > 0.0f ? sum / total : 1.0f;
    }
}

float ScaleQuantizer::Quantize(float x) const
{
    const int64_t a = TruncatedMagnitude(x);
    // The fraction is dropped toward zero, so -0.5 counts as 0 and is handled here with the
    // non-negative values.
    if (!(x < 0.0f) || a == 0)
        return static_cast<float>(12 * (a / 12) + mMap[static_cast<uint32_t>(a % 12)]);
    // Counts up from the octave below: -5 looks up semitone 7 and subtracts 12, and -12 looks up
    // semitone 0 and subtracts 12.
    return static_cast<float>(mMap[static_cast<uint32_t>((12 - a % 12) % 12)] - 12 * ((a - 1) / 12 + 1));
}

float ScaleQuantizer::Clamp(float value) const
{
    // NaN fails the comparison and yields the lowest pitch.
    if (!(value > mLowest))
        return mLowest;
    return value < mHighest ? value : mHighest;
}

float ScaleQuantizer::Position(float pitchClass) const
{
    if (mDistinctCount == 0)
        return 0.0f;
    // The entry holding the pitch class; below the first entry the first one.
    uint32_t index = 0;
    for (uint32_t i = 0; i < mDistinctCount; ++i)
        if (static_cast<float>(mDistinct[i]) <= pitchClass)
            index = i;
    const float below = index > 0 ? mCumulative[index - 1] : 0.0f;
    // With cumulative values 0.5 and 1.0, the second entry sits at 0.75, which PitchAt maps back
    // to the same pitch.
    return (below + mCumulative[index]) * 0.5f;
}

float ScaleQuantizer::PitchAt(float position) const
{
    if (mDistinctCount == 0)
        return 0.0f;
    for (uint32_t i = 0; i < mDistinctCount; ++i)
        if (position <= mCumulative[i])
            return static_cast<float>(mDistinct[i]);
    // Reached when position exceeds the last cumulative value, or is NaN.
    return static_cast<float>(mDistinct[mDistinctCount - 1]);
}
} // namespace Processor
