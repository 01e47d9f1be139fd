#pragma once

#include <cstddef>
#include <cstdint>

// The processor's description record. Info is the plain body that GetInfo hands out (parameter count
// first); Info_V2 to Info_V6 extend it one after the other and carry a virtual destructor. The records
// are shared with the host, which writes its copy back at every set-up: reach them by field only.
namespace Processor
{
struct Info
{
    uint32_t mParameterNumber = 0;
    uint32_t mOutputNumber = 0;
    uint32_t mInputNumber = 0;
    uint32_t mAuxOutputNumber = 0;
    uint32_t mBufferSize = 0;
    uint32_t mVersion = 0;
};

struct Info_V2 : Info
{
    virtual ~Info_V2() = default;
};

struct Info_V3 : Info_V2
{
    uint32_t mSideChainInputNumber = 0; // read from interface version 4 on
};

struct Info_V4 : Info_V3
{
    bool mMidiOutputInProcessData = false; // read from interface version 5 on
};

struct Info_V5 : Info_V4
{
    uint32_t mMidiOutputPortNumber = 0; // read from interface version 6 on
};

struct Info_V6 : Info_V5
{
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
};

// The description blocks hosts of interface versions 3 to 5 read and write instead of the record.
struct LegacyInfoV3
{
    Info mInfo;
};

struct LegacyInfoV4
{
    Info mInfo;
    uint32_t mSideChainInputNumber = 0;
};

struct LegacyInfoV5
{
    Info mInfo;
    uint32_t mSideChainInputNumber = 0;
    bool mMidiOutputInProcessData = true;
};

static_assert(sizeof(Info) == 24);
static_assert(offsetof(Info, mParameterNumber) == 0);
static_assert(offsetof(Info, mBufferSize) == 16);
static_assert(offsetof(Info, mVersion) == 20);
static_assert(sizeof(LegacyInfoV3) == 24);
static_assert(sizeof(LegacyInfoV4) == 28);
static_assert(offsetof(LegacyInfoV4, mSideChainInputNumber) == 24);
static_assert(sizeof(LegacyInfoV5) == 32);
static_assert(offsetof(LegacyInfoV5, mSideChainInputNumber) == 24);
static_assert(offsetof(LegacyInfoV5, mMidiOutputInProcessData) == 28);
} // namespace Processor
