// The plain slider joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#define ZORVEK_SLIDER_VIEW ISlider
#define ZORVEK_SLIDER_TABLE SliderTable_slider
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
