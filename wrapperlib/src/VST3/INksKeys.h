#pragma once
// The keys an NKS host lights: the state of a played key and the colours of the keyboard layout. Outside an
// NKS host nothing is lit.
#include "wrapperlib/src/Params/ParamId.h"

namespace WrapperLib
{
class INksKeys
{
public:
    virtual ~INksKeys() = default;

    virtual void SendKeyState(int note, bool pressed) = 0;
    virtual bool IsNksHost() const { return false; }
    // In an NKS host: (re)starts the timer after which every key colour is sent again.
    virtual void RestartKeyColourTimer() {}
    // Sends the key colours for a change of a keyboard-layout parameter (kNoParamId: all of them).
    virtual void UpdateKeyLightGuide(ParamId id) = 0;
};
} // namespace WrapperLib
