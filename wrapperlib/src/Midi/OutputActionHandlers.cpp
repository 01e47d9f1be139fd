#include "wrapperlib/src/Midi/OutputActionHandlers.h"

namespace WrapperLib
{
OutputActionHandler FindOutputActionHandler(OutputActionType, int32_t) { return nullptr; }
} // namespace WrapperLib
