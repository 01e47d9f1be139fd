#pragma once
// What the preset code asks of the engine slots before it fades or loads them.
#include "wrapperlib/src/Params/ParamId.h"

namespace WrapperLib
{
class IEngineSlots
{
public:
    virtual ~IEngineSlots() = default;

    // The engines exist and the audio has started.
    virtual bool AreEnginesPlaying() const = 0;
    // GUI thread: the value the engines start from, mirrored for the audio side; nothing without engines.
    virtual void MirrorEngineValue(ParamId id, float value) = 0;
    // After each block: some slot's engine still loads what its preset asked for (its samples).
    virtual bool GetAudioSideFlag() const = 0;
};
} // namespace WrapperLib
