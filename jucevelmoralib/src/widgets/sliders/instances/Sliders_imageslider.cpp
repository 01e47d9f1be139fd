// The image-strip view joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/ImageSlider.h"

#define ZORVEK_SLIDER_VIEW ImageSlider
#define ZORVEK_SLIDER_TABLE SliderTable_imageslider
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
