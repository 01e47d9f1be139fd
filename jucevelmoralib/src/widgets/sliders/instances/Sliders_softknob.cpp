// The knob joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

#define ZORVEK_SLIDER_VIEW SoftKnob
#define ZORVEK_SLIDER_TABLE SliderTable_softknob
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
