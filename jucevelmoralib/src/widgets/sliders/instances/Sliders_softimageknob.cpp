// The image knob joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/SoftImageKnob.h"

#define ZORVEK_SLIDER_VIEW SoftImageKnob
#define ZORVEK_SLIDER_TABLE SliderTable_softimageknob
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
