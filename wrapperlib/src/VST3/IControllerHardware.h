#pragma once
// What the controller itself does for the hardware duties: an encoder's value read as steps (by its
// overridable relative step), a parameter nudged by steps, a button's value for the connected controller, the
// MPE state taken from the duties' parameters, and the messages to the standalone host application. The
// controller implements it once; the duties and the hardware output are given it.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <string>

namespace WrapperLib
{
// Whole steps and the fraction of one an encoder moved.
struct EncoderStep
{
    int32_t mCount = 0;
    float mFraction = 0.0f;
};

class IControllerHardware
{
public:
    virtual ~IControllerHardware() = default;

    virtual EncoderStep DecodeEncoderValue(ParamId id, float value) = 0;
    virtual void NudgeParam(ParamId id, const EncoderStep& step) = 0;
    virtual float ToggleForController(ParamId id, float value) = 0;
    // True when the state changed.
    virtual bool UpdateMpeStateFromParamCache() = 0;
    // A message to the standalone host application's link, queued while no host listens unless queue is
    // false; nothing where the application has not connected.
    virtual void NotifyStandaloneHost(int type, const std::string& bytes, bool queue) = 0;
    // The audio-preview player exists; it starts or stops its stream.
    virtual bool HasAudioPreview() const = 0;
    virtual void SetAudioPreviewPlaying(bool play) = 0;
};
} // namespace WrapperLib
