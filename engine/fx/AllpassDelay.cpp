/*
 * Takes the tap before the write, so each step reads earlier samples.
 */
#include "engine/fx/AllpassDelay.h"

namespace dsp
{
float AllpassDelay::ProcessModulated(float input, float offset)
{
    return AllpassWriteAndMix(*this, mCoefficient, input, AllpassTap(*this, mBaseDelay + offset));
}
} // namespace dsp
