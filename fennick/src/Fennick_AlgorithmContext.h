#pragma once
// The per-instance record the host fills for every render call, and the instance's private block.
#include "platform/aax/AaxInterfaces.h"

#include <cstddef>

class Fennick_Parameters;

struct Fennick_PrivateData
{
    Fennick_Parameters* mParameters;
};
static_assert(sizeof(Fennick_PrivateData) == 8);

struct Fennick_AlgorithmContext
{
    int32_t* mBypassPacket;            // 0: "Master Bypass", 0 off
    float* mSampleRate;                // 1
    AAX_IMIDINode* mMIDIInput;         // 2
    AAX_IMIDINode* mMIDIOutput;        // 3
    AAX_IMIDINode* mTransportNode;     // 4
    float** mInputs;                   // 5
    float** mOutputs;                  // 6
    void* mPrivateBlock7;              // 7: zero-filled, unread
    int32_t* mBufferLength;            // 8
    void* mPrivateBlock9;              // 9: zero-filled, unread
    Fennick_PrivateData* mPrivateData; // 10
};

namespace FennickField
{
enum : AAX_CFieldIndex
{
    BypassPacket = 0,
    SampleRate = 1,
    MIDIInput = 2,
    MIDIOutput = 3,
    Transport = 4,
    AudioIn = 5,
    AudioOut = 6,
    Private7 = 7,
    BufferLength = 8,
    Private9 = 9,
    PrivateData = 10,
};
} // namespace FennickField

// A field's index is its pointer slot in the record; the host sizes the record from the declared fields, so the
// record has exactly those.
static_assert(sizeof(Fennick_AlgorithmContext) == 11 * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mBypassPacket) == FennickField::BypassPacket * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mSampleRate) == FennickField::SampleRate * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mMIDIInput) == FennickField::MIDIInput * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mMIDIOutput) == FennickField::MIDIOutput * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mTransportNode) == FennickField::Transport * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mInputs) == FennickField::AudioIn * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mOutputs) == FennickField::AudioOut * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mPrivateBlock7) == FennickField::Private7 * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mBufferLength) == FennickField::BufferLength * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mPrivateBlock9) == FennickField::Private9 * sizeof(void*));
static_assert(offsetof(Fennick_AlgorithmContext, mPrivateData) == FennickField::PrivateData * sizeof(void*));

// The native render callback.
void Fennick_AlgorithmProcessFunction(void* const first[], const void* last);
