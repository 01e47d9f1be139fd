// The image-text view joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/ImageTextSlider.h"

#define ZORVEK_SLIDER_VIEW ImageTextSlider
#define ZORVEK_SLIDER_TABLE SliderTable_imagetextslider
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
