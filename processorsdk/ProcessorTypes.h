#pragma once

#include <cstddef>
#include <cstdint>

// The plain records that cross the processor interface. Both sides compile this one declaration;
// the static_asserts pin the binary layout (little-endian, natural alignment, 64-bit pointers).
namespace Processor
{
// Engine parameter index: the module parameters, the synth's own, then the two tool-tip pseudo-parameters.
using EngineParameterId = uint32_t;

// A value the engine reports back, or one entry of the plug-in's per-block list.
struct ParameterChange
{
    int32_t mId;           // engine parameter index; -1 in an empty record
    int32_t mSampleOffset; // inside the block; 0 from this engine
    float mValue;          // engine-normalised
};

static_assert(sizeof(ParameterChange) == 12);
static_assert(offsetof(ParameterChange, mId) == 0);
static_assert(offsetof(ParameterChange, mSampleOffset) == 4);
static_assert(offsetof(ParameterChange, mValue) == 8);

inline constexpr ParameterChange kEmptyParameterChange {-1, 0, 0.0f};

// A data parameter: a block of bytes owned by its producer.
struct DataParameterChange
{
    int32_t mId;           // engine parameter index; -1 in an empty record
    uint32_t mProducerTag; // the producer's own mark (pooled memory, ...); 0 from this engine
    uint64_t mSize;        // bytes
    const void* mData;
};

static_assert(sizeof(DataParameterChange) == 24);
static_assert(offsetof(DataParameterChange, mId) == 0);
static_assert(offsetof(DataParameterChange, mProducerTag) == 4);
static_assert(offsetof(DataParameterChange, mSize) == 8);
static_assert(offsetof(DataParameterChange, mData) == 16);

inline constexpr DataParameterChange kEmptyDataParameterChange {-1, 0, 0, nullptr};

// One MIDI channel message.
struct MIDIPacket
{
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    uint8_t mReserved; // 0
    int32_t mSampleOffset;
    uint64_t mLength; // 3 for channel messages
};

static_assert(sizeof(MIDIPacket) == 16);
static_assert(offsetof(MIDIPacket, mStatus) == 0);
static_assert(offsetof(MIDIPacket, mData1) == 1);
static_assert(offsetof(MIDIPacket, mData2) == 2);
static_assert(offsetof(MIDIPacket, mReserved) == 3);
static_assert(offsetof(MIDIPacket, mSampleOffset) == 4);
static_assert(offsetof(MIDIPacket, mLength) == 8);

// The MIDI output of one extra port: filled by the processor in Process.
struct MidiPortOutput
{
    uint32_t mCount;
    const MIDIPacket* mPackets;
};

static_assert(sizeof(MidiPortOutput) == 16);
static_assert(offsetof(MidiPortOutput, mCount) == 0);
static_assert(offsetof(MidiPortOutput, mPackets) == 8);

// Description of one parameter. The caller zeroes the name and presets the other fields before each
// query; the processor writes only the name, and kind and size of a data parameter.
struct ParameterInfo
{
    static constexpr int32_t kKindData = 0;
    static constexpr int32_t kKindValue = 1;

    char mName[256];
    float mReserved1;   // preset 0.0
    float mReserved2;   // preset 1.0
    int32_t mAttribute; // preset 0, never written
    int32_t mReserved3; // preset 0
    int32_t mKind;      // preset kKindValue; kKindData for a data parameter
    uint64_t mDataSize; // data length of a data parameter
};

static_assert(sizeof(ParameterInfo) == 288);
static_assert(offsetof(ParameterInfo, mName) == 0);
static_assert(offsetof(ParameterInfo, mReserved1) == 256);
static_assert(offsetof(ParameterInfo, mReserved2) == 260);
static_assert(offsetof(ParameterInfo, mAttribute) == 264);
static_assert(offsetof(ParameterInfo, mReserved3) == 268);
static_assert(offsetof(ParameterInfo, mKind) == 272);
static_assert(offsetof(ParameterInfo, mDataSize) == 280);

// Freshly preset as the caller hands it to the processor.
inline ParameterInfo MakePresetParameterInfo()
{
    ParameterInfo info {};
    info.mReserved2 = 1.0f;
    info.mKind = ParameterInfo::kKindValue;
    return info;
}

// One engine block: the audio buffers, the events and parameter changes going in, the lists the
// engine fills on the way out, and the transport. The host owns the record and every buffer and list
// it points to, except the MIDI output packets, which stay inside the processor until its next block.
struct ProcessData
{
    // Transport header of interface versions below 3.
    int32_t mLegacyOffline;
    float mLegacySampleRate;
    float mLegacyTempo;
    int32_t mLegacyPlaying;

    float** mOutputs;
    float** mInputs;
    uint32_t mInputCount;
    uint32_t mOutputCount;
    uint32_t mNumSamples;
    uint32_t mReserved0; // padding of the fixed layout

    // Host side: what the plug-in's per-block routine works from; the processor does not read them.
    uint32_t mMidiEventCount;
    const MIDIPacket* mMidiEvents;
    uint32_t mParameterChangeCount;
    const ParameterChange* mParameterChanges;
    uint32_t mDataParameterChangeCount;
    const DataParameterChange* mDataParameterChanges;
    uint32_t mOutputParameterChangeCount;
    ParameterChange* mOutputParameterChanges;
    uint32_t mOutputDataCount;
    const DataParameterChange* mOutputData;

    // Written by Process.
    uint32_t mMidiOutputCount;
    const MIDIPacket* mMidiOutput;

    // Engine-written streams for the GUI (auxiliary outputs); the processor zeroes and writes them.
    float** mAuxOutputs;
    uint32_t mAuxOutputCount;
    uint32_t mReserved1; // padding of the fixed layout

    // Transport of interface versions 3 and later.
    int32_t mOffline; // 1 when the host renders offline
    float mSampleRate;
    float mTempo;        // beats per minute; 120 when the host gives none
    int32_t mPlaying;    // readers test the low byte
    float mSongPosition; // quarter notes at the start of the block

    float** mSideChainInputs;
    uint32_t mSideChainInputCount;

    MidiPortOutput** mMidiPortOutputs; // one pointer per extra MIDI output port
    uint32_t mMidiPortOutputCount;
    uint32_t mReserved2; // padding of the fixed layout

    int32_t mPositionOffset; // sample inside the block from which mRebasedPosition applies
    float mRebasedPosition;  // song position (quarter notes) valid from that offset
};

static_assert(sizeof(ProcessData) == 224);
static_assert(offsetof(ProcessData, mLegacyOffline) == 0);
static_assert(offsetof(ProcessData, mLegacySampleRate) == 4);
static_assert(offsetof(ProcessData, mLegacyTempo) == 8);
static_assert(offsetof(ProcessData, mLegacyPlaying) == 12);
static_assert(offsetof(ProcessData, mOutputs) == 16);
static_assert(offsetof(ProcessData, mInputs) == 24);
static_assert(offsetof(ProcessData, mInputCount) == 32);
static_assert(offsetof(ProcessData, mOutputCount) == 36);
static_assert(offsetof(ProcessData, mNumSamples) == 40);
static_assert(offsetof(ProcessData, mReserved0) == 44);
static_assert(offsetof(ProcessData, mMidiEventCount) == 48);
static_assert(offsetof(ProcessData, mMidiEvents) == 56);
static_assert(offsetof(ProcessData, mParameterChangeCount) == 64);
static_assert(offsetof(ProcessData, mParameterChanges) == 72);
static_assert(offsetof(ProcessData, mDataParameterChangeCount) == 80);
static_assert(offsetof(ProcessData, mDataParameterChanges) == 88);
static_assert(offsetof(ProcessData, mOutputParameterChangeCount) == 96);
static_assert(offsetof(ProcessData, mOutputParameterChanges) == 104);
static_assert(offsetof(ProcessData, mOutputDataCount) == 112);
static_assert(offsetof(ProcessData, mOutputData) == 120);
static_assert(offsetof(ProcessData, mMidiOutputCount) == 128);
static_assert(offsetof(ProcessData, mMidiOutput) == 136);
static_assert(offsetof(ProcessData, mAuxOutputs) == 144);
static_assert(offsetof(ProcessData, mAuxOutputCount) == 152);
static_assert(offsetof(ProcessData, mReserved1) == 156);
static_assert(offsetof(ProcessData, mOffline) == 160);
static_assert(offsetof(ProcessData, mSampleRate) == 164);
static_assert(offsetof(ProcessData, mTempo) == 168);
static_assert(offsetof(ProcessData, mPlaying) == 172);
static_assert(offsetof(ProcessData, mSongPosition) == 176);
static_assert(offsetof(ProcessData, mSideChainInputs) == 184);
static_assert(offsetof(ProcessData, mSideChainInputCount) == 192);
static_assert(offsetof(ProcessData, mMidiPortOutputs) == 200);
static_assert(offsetof(ProcessData, mMidiPortOutputCount) == 208);
static_assert(offsetof(ProcessData, mReserved2) == 212);
static_assert(offsetof(ProcessData, mPositionOffset) == 216);
static_assert(offsetof(ProcessData, mRebasedPosition) == 220);
} // namespace Processor
