/*
 * Turns the entries of FeatureSets.inc into one small struct each, so that a feature set can be
 * named as a type and its key read at compile time. The mixin headers come first, which makes the
 * mixin types available to whoever includes this header.
 */
#pragma once

// The feature-set types with their keys and the mixins they name, for the instance files.

#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFade.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithAutoFoldFader.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithCustomResetValue.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithDiscretization.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFaderRandom.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFeedback.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithGhost.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithHideOnDefaultValue.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithHighlightedRegion.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithMagnetism.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithMappedSensitivity.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithModulationDisplay.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithMouseDownParam.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithNoFeature.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithNotifyOnMouseUp.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithParamConstrainer.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithParamSum.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithSecondaryParam.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithSwitch.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithVaryingColor.h"

#include <string_view>

namespace JuceVelmoraLib
{
// An entry with the name Foo and the key "foo" becomes struct Foo with kKey equal to "foo". The
// arguments after the key are accepted but dropped here. The list is included inside the
// namespace, so the structs land in JuceVelmoraLib, and the macro is undefined straight afterwards
// so that the same list can be expanded again with another definition.
#define ZORVEK_SLIDER_FEATURE_SET(Set, Key, ...)      \
    struct Set                                        \
    {                                                 \
        static constexpr std::string_view kKey = Key; \
    };
#include "jucevelmoralib/src/widgets/sliders/FeatureSets.inc"
#undef ZORVEK_SLIDER_FEATURE_SET
} // namespace JuceVelmoraLib
