#pragma once
// The interfaces between an AAX host and a plug-in module, as far as this wrapper uses them. The binary
// interface is ours: C++ abstract classes built by one compiler on both sides.
#include "platform/aax/AaxTypes.h"

class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(AAX_CTypeID property, int32_t value) = 0;
};

class AAX_IMIDINode;
class AAX_ITransport;

// The native render callback: [first, last) delimit an array of context pointers, one per instance.
using AAX_CProcessProc = void (*)(void* const first[], const void* last);

class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, uint32_t options) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* nodeName,
                                   uint32_t channelMask) = 0;
    // The map belongs to the descriptor.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                             void* instanceInitProc, void* backgroundProc, AAX_CTypeID* outProcID) = 0;
};

class AAX_CEffectParameters;
class AAX_CEffectGUI;
using AAX_CreateEffectParametersProc = AAX_CEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_CEffectGUI* (*)();

// Proc pointer ids handed to AddProcPtr.
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = 0;
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = 1;

class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // The component descriptor belongs to the effect descriptor.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    // proc is an AAX_CreateEffectParametersProc for id 0 and an AAX_CreateEffectGUIProc for id 1.
    virtual AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID procID) = 0;
};

class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    // The effect descriptor belongs to the collection.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// What the host offers every module: the assertion report.
class AAX_IHostServices
{
public:
    virtual ~AAX_IHostServices() = default;
    virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note) = 0;
};

// The host side of one plug-in instance.
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* outRate) const = 0;
    virtual AAX_Result GetInputStemFormat(int32_t* outFormat) const = 0;
    virtual AAX_Result GetOutputStemFormat(int32_t* outFormat) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    // A packet for the data-in port of field `port`, delivered to the next render calls.
    virtual AAX_Result PostPacket(AAX_CFieldIndex port, const void* data, uint32_t size) = 0;
    // Automation from the plug-in: the host answers a posted value with UpdateParameterNormalizedValue.
    virtual AAX_Result PostParameterValue(const char* parameterID, double normalizedValue) = 0;
    virtual AAX_Result TouchParameter(const char* parameterID) = 0;
    virtual AAX_Result ReleaseParameter(const char* parameterID) = 0;
};

class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* outBPM) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* outNumerator, int32_t* outDenominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* outPlaying) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* outLocation) const = 0;
    virtual AAX_Result GetCustomTickPosition(int64_t* outTicks, int64_t sampleLocation) const = 0;
    virtual AAX_Result GetCurrentTickPosition(int64_t* outTicks) const = 0;
};

class AAX_IMIDINode
{
public:
    virtual ~AAX_IMIDINode() = default;
    // Input nodes: this block's packets (never null).
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    // Output nodes.
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    // Transport nodes; null elsewhere.
    virtual AAX_ITransport* GetTransport() = 0;
};

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;
    // The native window: for type 3 an X window id stored in the pointer.
    virtual void* GetPtr() = 0;
    virtual AAX_Result GetModifiers(uint32_t* outModifiers) = 0;
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
    virtual AAX_Result HandleParameterMouseDown(const char* parameterID, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(const char* parameterID, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(const char* parameterID, uint32_t modifiers) = 0;
};
