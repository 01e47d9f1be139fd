#pragma once

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
// The mixin of the plain sliders: every hook keeps its default.
class WithNoFeature : public SliderFeature
{};
} // namespace JuceVelmoraLib
