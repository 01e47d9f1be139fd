// The text view joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/TextSlider.h"

#define ZORVEK_SLIDER_VIEW TextSlider
#define ZORVEK_SLIDER_TABLE SliderTable_textslider
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
