#pragma once
// The handlers that turn an action and a value into the SysEx frames a controller understands.
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Midi/OutputAction.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <vector>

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

// v mapped onto n steps: n × v truncated, clamped to 0 … n − 1; 0 for NaN and for n ≤ 0.
int32_t Steps(float v, int32_t n);

// F0, 7-bit inner bytes, F7, at most kMaxSysexFrame bytes.
constexpr size_t kMaxSysexFrame = 8192;
bool IsValidSysexFrame(const std::vector<uint8_t>& frame);
} // namespace WrapperLib
