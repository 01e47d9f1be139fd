#pragma once
// One engine instance for the rest of the plug-in: owns the processor, learns its parameters, prepares
// it for a sample rate and routes every block to the process call of its interface version.
#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"
#include "wrapperlib/src/VelmoraProcessor/Rebufferizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;
}

namespace WrapperLib
{
class PrePlugInHandler;

// The set-up handed to SetUpProcessing; its first field is what the processor receives.
struct ProcessSetup
{
    float mSampleRate = 44100.0f;
};

class PlugInHandler : public Processor::IProcessorHandler
{
public:
    // A processor's parameter as the handler keeps it: its description without the name's fixed 256-byte
    // field, nearly all of the description; the name table holds the names.
    struct ParameterEntry
    {
        bool mNamed = false;
        float mReserved1 = 0.0f;
        float mReserved2 = 1.0f;
        int32_t mAttribute = 0;
        int32_t mReserved3 = 0;
        int32_t mKind = Processor::ParameterInfo::kKindValue;
        uint64_t mDataSize = 0;

        bool operator==(const ParameterEntry& other) const = default;
    };
    using ParameterTable = std::unordered_map<int32_t, ParameterEntry>;
    using NameTable = std::unordered_map<std::string, int32_t>;
    using SharedParameterMap = std::unordered_map<int32_t, int32_t>;
    using PerformanceRecorder = JuceVelmoraLib::Performance::IPerformanceManager;
    // Nanoseconds of a monotonic clock.
    using Clock = int64_t (*)();

    static constexpr uint32_t kMaxBlockSize = 4096;
    static constexpr uint32_t kFeedbackBlockSize = 4096;

    // With a factory, creates the processor at once; the handler is not initialised yet.
    PlugInHandler(std::string name, int32_t processorNumber, Processor::IProcessorFactory* factory,
                  PerformanceRecorder* recorder);
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // Processor call-backs, from any thread the engine uses.
    void Log(const char* text, int32_t kind) noexcept override;
    void DumpData(const void* data, std::size_t size) noexcept override;

    ~PlugInHandler() override;

    // Control side.
    virtual void Reset();
    // Learns the parameters and the description. Throws CException when two parameters share a name.
    virtual bool Initialize(bool legacy);
    // The description alone, as Initialize reads it, without learning the parameters; the processor is
    // terminated again, so the handler stays uninitialised.
    bool ReadDescriptionOnly(bool legacy);
    virtual const ParameterTable& GetParameterInfos(int32_t processorIndex) const;
    // Audio side: one host block.
    virtual bool Process(Processor::ProcessData& data);
    virtual bool ProcessPreProcessor(Processor::ProcessData& data);
    virtual bool SetUpProcessing(const ProcessSetup& setup);
    virtual bool SetFixedBlockSize(std::optional<uint32_t> size);
    virtual bool Terminate();
    virtual bool SetParameterValue(const ParamDescriptor& descriptor, float value);
    virtual bool GetParameterValue(int32_t engineId, float* out);
    virtual bool SetParameterData(int32_t engineId, const void* data, uint32_t size);
    virtual bool GetParameterData(int32_t engineId, void* buffer, uint32_t* size);
    virtual const Processor::Info_V6& GetInfo() const;
    virtual bool IsPreProcessorParameter(int32_t engineId) const;
    // Sends the value; true when the id triggers a transition.
    virtual bool SendParameterPacket(const ParameterPacket& packet);
    // Audio side: the host values held for the engine's next block go to the processor now, so that values set
    // after this call replace them.
    void ApplyHeldParameters() noexcept;
    virtual std::optional<int32_t> FindPreProcessorParameterId(const std::string& name) const;
    virtual void SetSharedParameter(int32_t preProcessorId, int32_t processorId);
    virtual bool IsPreProcessorActive() const;
    virtual int GetPreProcessorValueCount(int32_t engineId) const;
    virtual void SetPreProcessorHandler(PrePlugInHandler* handler);
    virtual void SetPreProcessorActive(bool active);
    virtual void AddPreProcessorPassThroughParameter(int32_t engineId);
    virtual void AddTransitionTriggerParameter(int32_t engineId);
    virtual const SharedParameterMap& GetSharedParameters() const;

    // The parameter tables a processor lists; immutable once built, so handlers whose processors list the same
    // parameters share one copy.
    struct ProcessorTables
    {
        ParameterTable mParameters;
        NameTable mNames;

        bool operator==(const ProcessorTables& other) const;
    };

    // Learns the processor's parameters into the tables (ids shifted by the offset) and its description.
    bool Init(Processor::IProcessor_V9& processor, Rebufferizer& rebufferizer, int32_t parameterIdOffset, bool legacy);

    std::optional<int32_t> FindParameterIdByName(const std::string& name) const;
    int GetProcessorValueCount(int32_t engineId) const;

    // Fills the packet for the descriptor's engine parameter; the value is scaled for discrete ones.
    bool CreateParameterPacket(const ParamDescriptor& descriptor, float value, ParameterPacket& packet) const;
    static bool ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, float value, int processorValueCount,
                                            float* out);
    static float ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, float processorValue,
                                             int processorValueCount);

    // Once per block: whether the processor is loading asynchronously (interface version 7 on).
    bool PollAsyncLoading();
    int GetEngineBlockCount() const { return mRebufferizer.GetEngineBlockCount(); }

    const std::string& GetName() const { return mName; }
    int32_t GetProcessorNumber() const { return mProcessorNumber; }
    bool IsInitialized() const { return mInitialized; }
    bool HasProcessor() const { return mProcessor != nullptr; }
    Processor::IProcessor_V9* GetProcessor() { return mProcessor.get(); }
    float** GetFeedbackBuffers() { return mFeedbackPointers.data(); }
    uint32_t GetFeedbackBufferCount() const { return static_cast<uint32_t>(mFeedbackPointers.size()); }
    const Rebufferizer& GetRebufferizer() const { return mRebufferizer; }

    // Where DumpData writes its files (default: "tmp" under the ProgramData stand-in).
    void SetDumpFolder(const std::string& folder) { mDumpFolder = folder; }
    void SetClock(Clock clock) { mClock = clock; }

protected:
    bool TransitionTriggers(int32_t engineId) const { return mTransitionTriggers.count(engineId) != 0; }

    std::unique_ptr<Processor::IProcessor_V9> mProcessor;
    std::string mName;
    int32_t mProcessorNumber;
    const ParameterTable& Parameters() const { return mTables->mParameters; }
    const NameTable& Names() const { return mTables->mNames; }
    // Empty until Init; shared through a process-wide table of the sets in use.
    std::shared_ptr<const ProcessorTables> mTables;
    bool mNoValueCounts = true;
    bool mInitialized = false;
    Processor::Info_V6 mInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBlocks;
    std::vector<float*> mFeedbackPointers;
    SharedParameterMap mSharedParameters;
    std::set<int32_t> mTransitionTriggers;
    int64_t mAsyncLoadStart = 0;
    bool mAsyncLoading = false;
    PerformanceRecorder* mRecorder;

private:
    void ReadDescription(Processor::IProcessor_V9& processor, bool legacy);
    void WriteDescriptionBack();

    std::string mAsyncLoadLabel; // built once: no allocation when the audio thread records it
    std::string mDumpFolder;
    Clock mClock;
};

// A plain handler, or a multi handler when the library has a pre-processor. The holder keeps the slot
// owner's shared pre-processor handler: used when present, else created, stored there and activated.
std::unique_ptr<PlugInHandler> CreatePlugInHandler(const std::string& name, int32_t processorNumber,
                                                   const ProcessorFactories& factories,
                                                   std::unique_ptr<PrePlugInHandler>& preProcessorHolder,
                                                   PlugInHandler::PerformanceRecorder* recorder);
} // namespace WrapperLib
