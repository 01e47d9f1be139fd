#include "basictools/PotardMappingTable.h"

#include <algorithm>
#include <stdexcept>

namespace MappingTools
{
TablePotardMapping::TablePotardMapping(std::vector<float> points) : mTable(std::move(points))
{
    if (mTable.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 1; i < mTable.size(); ++i)
    {
        if (!(mTable[i] > mTable[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    }
    mTable.push_back(mTable.back());
}

float TablePotardMapping::Interpolate(float x) const
{
    const std::size_t points = mTable.size() - 1;
    const float d = static_cast<float>(points - 1) * x;
    // The segment index is kept inside the table even for x outside [0, 1].
    std::size_t i = 0;
    if (d > 0.0f)
        i = std::min(static_cast<std::size_t>(d), points - 1);
    const float frac = d - static_cast<float>(i);
    return frac * (mTable[i + 1] - mTable[i]) + mTable[i];
}

float TablePotardMapping::NormalizedToMapped(float x) const
{
    return Interpolate(x);
}

float TablePotardMapping::MappedToNormalized(float v) const
{
    const std::size_t points = mTable.size() - 1;
    const auto first = mTable.begin();
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(first, first + points, v) - first);
    if (k == 0)
        return 0.0f;
    // Above the last point the step is 0 and the result +inf, which the mapper clamps to 1.
    const float step = mTable[k] - mTable[k - 1];
    const float segments = static_cast<float>(points - 1);
    return (static_cast<float>(k - 1) * step + v - mTable[k - 1]) / (segments * step);
}

void TablePotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
        values[i] = Interpolate(values[i]);
}

float TablePotardMapping::GetMinValue() const
{
    return mTable.front();
}

float TablePotardMapping::GetMaxValue() const
{
    return mTable.back();
}
} // namespace MappingTools
