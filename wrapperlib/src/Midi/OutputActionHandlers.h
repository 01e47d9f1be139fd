#pragma once
// The handlers that turn an action and a value into the messages a controller understands.
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Midi/OutputAction.h"
#include "wrapperlib/src/Params/ParamValue.h"

namespace WrapperLib
{
// What the handlers read of the manager.
struct ActionContext
{
    int32_t mPatchIdSetValues = 0;
    int32_t mPatchIdGlobal = 0;
};

using OutputActionHandler = void (*)(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                                     const ActionContext& context);

// The handler of that type and protocol version, or null when the pair has none.
OutputActionHandler FindOutputActionHandler(OutputActionType type, int32_t version);
} // namespace WrapperLib
