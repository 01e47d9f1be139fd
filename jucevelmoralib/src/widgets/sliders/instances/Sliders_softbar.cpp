// The bar view joined with every feature set.
#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#define ZORVEK_SLIDER_VIEW SoftBar
#define ZORVEK_SLIDER_TABLE SliderTable_softbar
#include "jucevelmoralib/src/widgets/sliders/SliderInstances.h"
