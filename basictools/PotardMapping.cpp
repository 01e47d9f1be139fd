/*
 * Holds the out-of-line destructors of the curve interfaces and the step-to-knob conversion.
 */
#include "basictools/PotardMapping.h"

namespace MappingTools
{
IPotardMapping::~IPotardMapping() = default;

IPotardMappingCustom::~IPotardMappingCustom() = default;

float StepToNormalized(int index, int count)
{
    // Widened before the subtraction so the smallest int cannot overflow.
    const long long last = static_cast<long long>(count) - 1;
    if (last == 0)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(last);
}
} // namespace MappingTools
