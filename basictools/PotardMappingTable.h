#pragma once

#include "basictools/PotardMapping.h"

#include <vector>

namespace MappingTools
{
// A curve through a table of strictly increasing points spread evenly over the knob travel.
// It produces plain values itself: the first point at x = 0, the last at x = 1.
class TablePotardMapping final : public IPotardMappingCustom
{
public:
    // Takes the points over. Throws std::invalid_argument for an empty or not strictly increasing table.
    explicit TablePotardMapping(std::vector<float> points);

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return true; }

    float GetMinValue() const override;
    float GetMaxValue() const override;

    // The points as given (without the repeated last point kept for reading at x = 1).
    std::size_t GetPointCount() const { return mTable.size() - 1; }

private:
    float Interpolate(float x) const;

    // The points followed by one copy of the last point.
    std::vector<float> mTable;
};
} // namespace MappingTools
