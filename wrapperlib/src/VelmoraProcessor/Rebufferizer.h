#pragma once
// Cuts host blocks of any length into engine blocks of the processor's fixed block size.
#include "processorsdk/ProcessorInfo.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace WrapperLib
{
// Collects host input into engine blocks, runs the engine once per complete engine block and hands the
// output back one engine block later (B samples of latency). With a fixed host block size that is a
// multiple of the engine block, the engine runs on each block at once (no latency). Events and
// parameter changes are moved into the engine block that holds their sample; the engine's MIDI and
// parameter outputs move back to host positions. Process allocates nothing.
class Rebufferizer
{
public:
    static constexpr uint32_t kChannelCapacity = 4096;
    static constexpr uint32_t kCarriedValueCapacity = 16384;

    // What the rebufferizer drives: one engine block call and the engine's current parameter values.
    class IEngine
    {
    public:
        virtual bool RunBlock(Processor::ProcessData& engineRecord) = 0;
        // The engine's current value of an engine parameter id (0 when it has none).
        virtual float ReadEngineValue(int32_t engineId) = 0;

    protected:
        ~IEngine() = default;
    };

    Rebufferizer();
    virtual ~Rebufferizer();
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Takes the description (channel counts, block size, version, MIDI output layout), sizes the channel
    // storage and resets. Not for the audio thread.
    void Configure(const Processor::Info_V6& description, int32_t parameterIdOffset);
    // A new engine block size (at most 4095); the fill position and the block transport restart.
    void SetBlockSize(uint32_t blockSize);
    // The promise that every host block has this length (empty: any length). Resets the fill position.
    void SetFixedBlockSize(std::optional<uint32_t> size);
    std::optional<uint32_t> GetFixedBlockSize() const { return mFixedBlockSize; }

    // Zeroes the output and feedback storage, the fill position and the block transport. Values carried
    // between host blocks are kept.
    void Reset();

    // Runs one host block. False (nothing processed) when the host's channel counts do not fit the
    // description or no block size is set.
    bool Process(Processor::ProcessData& host, IEngine& engine);

    // Hands the values framed for the engine block being filled, then the carried values still to go, to set
    // (engine id, value) at once, and takes them out: values set after this call override them.
    template <typename Set>
    void TakeHeldParameters(Set&& set)
    {
        for (uint32_t i = 0; i < mEngine.mParameterChangeCount; ++i)
        {
            const ParameterPacket& packet = mEngine.ParameterChangeStorage()[i];
            set(packet.mId, packet.mValue);
        }
        mEngine.mParameterChangeCount = 0;
        for (CarriedValue& entry : Carried())
            if (entry.mPending)
            {
                entry.mPending = false;
                set(entry.mId, entry.mValue);
            }
    }

    int GetEngineBlockCount() const { return mEngineBlockCount; }
    const Processor::Info_V6& GetDescription() const { return mDescription; }
    int32_t GetParameterIdOffset() const { return mParameterIdOffset; }
    uint32_t GetBlockSize() const { return mDescription.mBufferSize; }
    // Samples between a host sample going in and the engine's answer coming out.
    uint32_t GetLatency(uint32_t hostBlockSize) const;

private:
    struct ChannelSet
    {
        std::vector<float> mSamples;
        std::vector<float*> mPointers;
        void Resize(uint32_t count);
        void Zero();
    };

    // The value the host's curve had at the end of the previous host block, for each parameter it
    // changed, and whether the engine still has to receive it.
    struct CarriedValue
    {
        int32_t mId;
        float mValue;
        float mLastSent;
        bool mHasValue; // mValue holds the curve's end value of the previous host block
        bool mHasSent;  // a value went to the engine during the current host block
        bool mPending;  // mValue differs from what the engine received
        bool mFresh;    // touched by the current host block's curves
    };

    // One run of H's parameter changes with the same id.
    struct Group
    {
        int32_t mId;
        uint32_t mBegin;
        uint32_t mEnd;
    };

    bool CheckChannels(const Processor::ProcessData& host);
    void CopyHeader(const Processor::ProcessData& host, ProcessDataWithBuffers& target) const;
    Group NextGroup(const Processor::ProcessData& host, uint32_t begin) const;
    bool HostChanges(const Processor::ProcessData& host, int32_t id) const;
    CarriedValue* FindCarried(int32_t id);
    CarriedValue* FindOrAddCarried(int32_t id);
    std::optional<float> Evaluate(const Processor::ProcessData& host, const Group& group, int64_t a, int64_t b,
                                  bool smallBlocks, IEngine& engine);
    void AppendParameter(int32_t id, int32_t offset, float value);
    void FrameParameters(const Processor::ProcessData& host, uint32_t hostPosition, uint32_t space, bool smallBlocks,
                         IEngine& engine);
    void ReleaseCarriedValues(const Processor::ProcessData& host, bool hostCurvesFramed);
    void CarryValues(const Processor::ProcessData& host, IEngine& engine);
    void MoveMidiEvents(const Processor::ProcessData& host, uint32_t p, uint32_t n);
    void HandOver(ProcessDataWithBuffers& source, Processor::ProcessData& host, uint32_t p, uint32_t m, bool remove);
    void KeepOutputOfEngineBlock();

    Processor::Info_V6 mDescription;
    ChannelSet mInputs;
    ChannelSet mSideChain;
    ChannelSet mOutputs;
    ChannelSet mFeedback;
    ProcessDataWithBuffers mEngine;
    ProcessDataWithBuffers mOutput;
    // The carried values, kCarriedValueCapacity places in zeroed pages of their own, allocated once: pages past
    // the most values ever carried at once stay untouched.
    struct FreeCarried
    {
        void operator()(CarriedValue* values) const;
    };
    std::span<CarriedValue> Carried() { return {mCarried.get(), mCarriedCount}; }
    std::unique_ptr<CarriedValue, FreeCarried> mCarried;
    uint32_t mCarriedCount = 0;
    uint32_t mFill = 0;
    int32_t mParameterIdOffset = 0;
    float mBlockTempo = 0.0f;
    float mBlockPosition = 0.0f;
    bool mBlockPlaying = false;
    std::optional<uint32_t> mFixedBlockSize;
    int mEngineBlockCount = 0;
    std::array<uint32_t, 3> mRefusedCounts {0, 0, 0};
    bool mRefusalLogged = false;
};
} // namespace WrapperLib
