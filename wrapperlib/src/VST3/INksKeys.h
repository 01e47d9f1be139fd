#pragma once
// The keys an NKS host lights: the state of a played key and the colours of the keyboard layout.
#include "wrapperlib/src/Params/ParamId.h"

namespace WrapperLib
{
class INksKeys
{
public:
    virtual ~INksKeys() = default;

    virtual void SendKeyState(int note, bool pressed) = 0;
    // Sends the key colours for a change of a keyboard-layout parameter (kNoParamId: all of them).
    virtual void UpdateKeyLightGuide(ParamId id) = 0;
};
} // namespace WrapperLib
