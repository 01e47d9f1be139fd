// The curve-slope view joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/CurveSlopeSlider.h"

#define ZORVEK_SLIDER_VIEW CurveSlopeSlider
#define ZORVEK_SLIDER_TABLE SliderTable_curveslopeslider
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
