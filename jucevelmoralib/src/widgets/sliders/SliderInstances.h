#pragma once

// Expands the feature sets into a view's instances and its table. An instance file defines
// ZORVEK_SLIDER_VIEW (the view class) and ZORVEK_SLIDER_TABLE (the name of its table function), then
// includes this file.

#include "jucevelmoralib/src/widgets/sliders/FeatureSetTypes.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposerImpl.h"

#include <array>
#include <span>

namespace JuceVelmoraLib
{
#define ZORVEK_SLIDER_FEATURE_SET(Set, Key, ...) template class SliderComposer<ZORVEK_SLIDER_VIEW, Set, __VA_ARGS__>;
#include "jucevelmoralib/src/widgets/sliders/FeatureSets.inc"
#undef ZORVEK_SLIDER_FEATURE_SET

std::span<const SliderEntry> ZORVEK_SLIDER_TABLE()
{
    static constexpr std::array entries {
#define ZORVEK_SLIDER_FEATURE_SET(Set, Key, ...)                                           \
    SliderEntry {Set::kKey, &SliderComposer<ZORVEK_SLIDER_VIEW, Set, __VA_ARGS__>::Create, \
                 &SliderComposer<ZORVEK_SLIDER_VIEW, Set, __VA_ARGS__>::BuildAttributeTable},
#include "jucevelmoralib/src/widgets/sliders/FeatureSets.inc"
#undef ZORVEK_SLIDER_FEATURE_SET
    };
    return entries;
}
} // namespace JuceVelmoraLib
