// The sliding knob joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/SlidingKnob.h"

#define ZORVEK_SLIDER_VIEW SlidingKnob
#define ZORVEK_SLIDER_TABLE SliderTable_slidingknob
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
