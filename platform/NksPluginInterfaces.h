#pragma once
// The two faces an NKS host asks of a VST3 plug-in: vendor queries and the parameter metadata. The NKS SDK
// is not on this platform; these are our own declarations, with interface ids of our own.
#include "platform/NksMetadata.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace nks
{
class INKS1Plugin : public Steinberg::FUnknown
{
public:
    // One vendor query or notification of the host (code: tag and code, as over the VST2 channel); the
    // answer is 0 when the query is not understood.
    virtual Steinberg::int32 PLUGIN_API nksQuery(Steinberg::int32 code, Steinberg::int32 size, void* data) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKS1Plugin, 0x5A4E4B53, 0x31504C47, 0x9E2D41C7, 0x0B6F3A11)

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    // Writes the serialised parameter metadata to the host's stream: 0 on success, 1 on failure.
    virtual Steinberg::int32 PLUGIN_API writeNksMetadata(Steinberg::IBStream* stream) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKSMetadataPlugin, 0x5A4E4B53, 0x4D455441, 0x8C1F4E02, 0x7D93B6E4)
} // namespace nks
