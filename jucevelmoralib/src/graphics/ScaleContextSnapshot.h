#pragma once

// Making the scale context's snapshot image, which only a snapshot's reading needs.

#include "jucevelmoralib/src/graphics/ScaleContext.h"

namespace JuceVelmoraLib
{
// Makes the snapshot image match the owner's scaled size while some component needs OpenGL: kept while it is
// large enough, else replaced by a cleared one. Nothing without an owner of some size.
void MakeSnapshotImageFit(ScaleContext& context);
} // namespace JuceVelmoraLib
