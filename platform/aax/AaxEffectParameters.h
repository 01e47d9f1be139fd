#pragma once
// The base of a plug-in instance's data model: the parameter manager, the packet dispatcher, the controls
// chunk 'elck' and the change counter. The host calls the virtual operations on its control thread.
#include "platform/aax/AaxChunkDataParser.h"
#include "platform/aax/AaxInterfaces.h"
#include "platform/aax/AaxParameter.h"

#include <atomic>
#include <string>
#include <vector>

enum class AAX_EUpdateSource
{
    Unspecified = 0,
    Parameter = 1,
    Chunk = 2,
    Delay = 3
};

constexpr AAX_CTypeID AAX_kControlsChunkID = AAX_FourCC("elck");
constexpr const char* AAX_kControlsChunkName = "Complete Controls State";

// Parameters whose value goes to the render callback as a 32-bit packet on a data-in port.
class AAX_CPacketDispatcher
{
public:
    void RegisterPacket(const std::string& parameterID, AAX_CFieldIndex port);
    void SetDirty(const std::string& parameterID);
    // Posts every dirty packet through the controller (bool and discrete values as 0 or 1).
    AAX_Result Dispatch(AAX_IController* controller, const AAX_CParameterManager& parameters);

private:
    struct Packet
    {
        std::string id;
        AAX_CFieldIndex port;
        bool dirty;
    };
    std::vector<Packet> mPackets;
};

class AAX_CEffectParameters
{
public:
    AAX_CEffectParameters();
    virtual ~AAX_CEffectParameters();
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Keeps the controller and runs EffectInit.
    virtual AAX_Result Initialize(AAX_IController* controller);
    virtual AAX_Result Uninitialize();
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size);
    virtual AAX_Result UpdateParameterNormalizedValue(const char* id, double value, AAX_EUpdateSource source);
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const;
    virtual AAX_Result GetNumberOfChunks(int32_t* outCount) const;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* outID) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* outSize) const;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);
    virtual AAX_Result EffectInit();

    // The host asks for pending packets before a render call.
    AAX_Result GenerateCoefficients();

    // Automation from the plug-in side: posted to the host, which answers with UpdateParameterNormalizedValue;
    // without a controller the value is applied at once.
    AAX_Result SetParameterNormalizedValue(const char* id, double value);
    AAX_Result TouchParameter(const char* id);
    AAX_Result ReleaseParameter(const char* id);
    AAX_Result GetParameterNormalizedValue(const char* id, double* outValue) const;

    AAX_IController* Controller() const { return mController; }
    const AAX_CParameterManager& Parameters() const { return mParameterManager; }
    int32_t ChangeCounter() const { return mChangeCounter; }

    // Data models alive in this module (ACFCanUnloadNow).
    static int32_t LiveInstances();

protected:
    // Every parameter's value into the chunk parser.
    void BuildChunkData() const;

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    mutable AAX_CChunkDataParser mChunkParser;
    // The size of 'elck' answered by the last GetChunkSize; 0 before one.
    mutable int32_t mChunkSize = 0;
    int32_t mChangeCounter = 0;

private:
    AAX_IController* mController = nullptr;
    static std::atomic<int32_t> sLiveInstances;
};
