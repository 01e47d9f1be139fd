#pragma once
// The plain types, numbers and records of our AAX layer. Every record here crosses between the host and the
// plug-in module, so its layout is pinned by static_asserts.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CProcPtrID = int32_t;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
constexpr AAX_Result AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008;

// Four-character codes are packed big-endian: 'T303' is 0x54333033.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}
static_assert(AAX_FourCC("T303") == 0x54333033u);
static_assert(AAX_FourCC("elck") == 0x656c636bu);

namespace AAX_Property
{
constexpr AAX_CTypeID ManufacturerID = 11;
constexpr AAX_CTypeID ProductID = 12;
constexpr AAX_CTypeID PlugInID_Native = 13;
constexpr AAX_CTypeID InputStemFormat = 51;
constexpr AAX_CTypeID OutputStemFormat = 52;
constexpr AAX_CTypeID CanBypass = 58;
constexpr AAX_CTypeID UsesClientGUI = 60;
constexpr AAX_CTypeID UsesTransport = 116;
constexpr AAX_CTypeID Constraint_AlwaysProcess = 151;
} // namespace AAX_Property

namespace AAX_StemFormat
{
constexpr int32_t Mono = 1;
constexpr int32_t Stereo = 0x10002;
} // namespace AAX_StemFormat

namespace AAX_MIDINodeType
{
constexpr int32_t LocalInput = 0;
constexpr int32_t LocalOutput = 1;
constexpr int32_t Transport = 3;
} // namespace AAX_MIDINodeType

constexpr uint32_t AAX_PlugInCategory_SWGenerators = 0x800;
constexpr int32_t AAX_DataInPortType_Buffered = 1;

// View container kinds.
namespace AAX_ViewContainerType
{
constexpr int32_t Null = 0;
constexpr int32_t NSView = 1;
constexpr int32_t HIView = 2;
constexpr int32_t Native = 3;
} // namespace AAX_ViewContainerType

// Host notifications the wrapper reacts to.
constexpr AAX_CTypeID AAX_eNotificationEvent_EnteringOfflineMode = AAX_FourCC("AXof");
constexpr AAX_CTypeID AAX_eNotificationEvent_ExitingOfflineMode = AAX_FourCC("AXox");
constexpr AAX_CTypeID AAX_eNotificationEvent_SideChainBeingConnected_PreviewState = AAX_FourCC("ASPv");

struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

// A state chunk as the host holds it: 56 bytes of header, then fSize bytes of data.
struct AAX_SPlugInChunk
{
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManID;
    AAX_CTypeID fProdID;
    AAX_CTypeID fPlugID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    unsigned char fData[1];
};
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0);
static_assert(offsetof(AAX_SPlugInChunk, fVersion) == 4);
static_assert(offsetof(AAX_SPlugInChunk, fName) == 24);
static_assert(offsetof(AAX_SPlugInChunk, fData) == 56);
static_assert(sizeof(AAX_SPlugInChunk) == 60);

constexpr size_t AAX_kChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);

// Bytes a host allocates for a chunk whose data area holds dataSize bytes.
constexpr size_t AAX_ChunkRecordBytes(size_t dataSize)
{
    return AAX_kChunkHeaderSize + dataSize;
}

struct AAX_CMidiPacket
{
    uint32_t mTimestamp;
    uint32_t mLength;
    unsigned char mData[4];
    bool mIsImmediate;
};
static_assert(offsetof(AAX_CMidiPacket, mTimestamp) == 0);
static_assert(offsetof(AAX_CMidiPacket, mLength) == 4);
static_assert(offsetof(AAX_CMidiPacket, mData) == 8);
static_assert(offsetof(AAX_CMidiPacket, mIsImmediate) == 12);
static_assert(sizeof(AAX_CMidiPacket) == 16);

struct AAX_CMidiStream
{
    uint32_t mBufferSize;
    AAX_CMidiPacket* mBuffer;
};
static_assert(sizeof(AAX_CMidiStream) == 16);
