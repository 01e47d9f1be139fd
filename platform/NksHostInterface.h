#pragma once
// The host interface an NKS host offers a VST3 plug-in through its host context. No Linux host offers
// it, so asking for it answers "not available" here.
#include "pluginterfaces/base/funknown.h"

namespace Steinberg
{
class INKSHostInterface : public FUnknown
{
public:
    // Sends one vendor message to the host; non-zero when the host took it.
    virtual int32 PLUGIN_API message(int32 number, int32 size, void* data, int32 option) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(INKSHostInterface, 0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61)
} // namespace Steinberg
