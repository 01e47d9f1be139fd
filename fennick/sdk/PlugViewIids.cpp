// The editor interfaces' ids, for programs that do not link the toolkit's VST3 hosting (which defines the
// same ones).
#include <pluginterfaces/gui/iplugview.h>

namespace Steinberg
{
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(Linux::IRunLoop)
DEF_CLASS_IID(Linux::IEventHandler)
} // namespace Steinberg
