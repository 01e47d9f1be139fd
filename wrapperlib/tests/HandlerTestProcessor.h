/*
 * Puts a description built from a Config in front of the engine test processor. The constructor
 * copies the Config's numbers into the info record, and the parameter list answers
 * GetParameterInfo. Values, MIDI and process calls from version 2 on go to the inner processor,
 * which computes the output and keeps the block records. The factory makes such processors from
 * one stored Config and remembers the newest, through which a test reaches the recorded state.
 */
#pragma once
// A processor for the handler tests: a configurable description and parameter list; processing and
// parameter values go to the engine test processor (output = input x 2 + block index).
#include "processorsdk/IProcessorFactory.h"
#include "wrapperlib/tests/EngineTestProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace handlertest
{
// The id is only reported by GetParameterInfo; values are set and read by position in the list, so
// id and index may differ.
struct ParamSpec
{
    uint32_t id;
    std::string name;
    int32_t valueCount = 0;
};

struct Config
{
    uint32_t version = 9;
    uint32_t inputs = 1;
    uint32_t outputs = 1;
    uint32_t feedback = 0;
    uint32_t sideChain = 0;
    float minRate = 44100.0f;
    float maxRate = 384000.0f;
    std::vector<ParamSpec> params;
    // Index whose GetParameterInfo call fails although the entry exists: with 2 and five
    // parameters, 0, 1, 3 and 4 still succeed. The default -1 fails none of the listed ones.
    int failInfoAt = -1;
    bool initResult = true;
    bool terminateResult = true;
};

// Parameters named "p0" ... with ids 0 .. count - 1.
inline std::vector<ParamSpec> Named(uint32_t count, const std::string& prefix = "p")
{
    std::vector<ParamSpec> params;
    for (uint32_t i = 0; i < count; ++i)
        params.push_back({i, prefix + std::to_string(i), 0});
    return params;
}

class Processor final : public ::Processor::IProcessor_V9
{
public:
    struct Sent
    {
        uint32_t index;
        float value;
    };

    explicit Processor(const Config& config) : IProcessor_V9(new ::Processor::Info_V6()), mConfig(config)
    {
        ::Processor::Info_V6& info = *GetInfoRecord();
        info.mParameterNumber = static_cast<uint32_t>(config.params.size());
        info.mOutputNumber = config.outputs;
        info.mInputNumber = config.inputs;
        info.mAuxOutputNumber = config.feedback;
        info.mBufferSize = 44;
        info.mVersion = config.version;
        info.mSideChainInputNumber = config.sideChain;
        info.mMidiOutputInProcessData = true;
        info.mMinSampleRate = config.minRate;
        info.mMaxSampleRate = config.maxRate;
        // The older records hold 7 and 8, so a side chain count read from one of them is
        // recognisable as long as the Config uses another number.
        mLegacyInfoV4.mSideChainInputNumber = 7;
        mLegacyInfoV5.mSideChainInputNumber = 8;
        mLegacyInfoV5.mMidiOutputInProcessData = true;
    }

    bool SetUpProcessing(const float* rate) noexcept override
    {
        mSetUpRate = *rate;
        return true;
    }
    bool Init(::Processor::IProcessorHandler* handler) noexcept override
    {
        // Stored before the result is returned, so mHandler is set even when Init is told to fail.
        mHandler = handler;
        return mConfig.initResult;
    }
    bool OnTerminated() noexcept override { return mConfig.terminateResult; }
    bool FillParameterInfo(uint32_t, ::Processor::ParameterInfo*) noexcept override { return false; }
    bool GetParameterInfo(uint32_t index, ::Processor::EngineParameterId* id,
                          ::Processor::ParameterInfo* info) noexcept override
    {
        if (static_cast<int>(index) == mConfig.failInfoAt || index >= mConfig.params.size())
            return false;
        const ParamSpec& spec = mConfig.params[index];
        *id = spec.id;
        // Shorter names are padded with zeros; the last byte of mName is never written here.
        std::strncpy(info->mName, spec.name.c_str(), sizeof(info->mName) - 1);
        info->mAttribute = spec.valueCount;
        return true;
    }
    bool GetParameterValue(uint32_t index, float* value) noexcept override
    {
        return mInner.GetParameterValue(index, value);
    }
    bool SetParameterValue(uint32_t index, float value) noexcept override
    {
        // Keeps the first 256 sends; later ones still reach the inner processor but are not
        // recorded.
        if (mSentCount < mSent.size())
            mSent[mSentCount++] = {index, value};
        return mInner.SetParameterValue(index, value);
    }
    bool SetParameterData(uint32_t index, const void* data, uint32_t* size) noexcept override
    {
        mDataIndex = index;
        // Copies by size, so zero bytes inside the data survive; size must not be null.
        mData.assign(static_cast<const char*>(data), *size);
        return true;
    }
    uint32_t GetBufferSizeForSampleRate(float rate) noexcept override
    {
        // Always a multiple of 4 and at least 4: 44100 gives 11 x 4 = 44, 48000 gives 12 x 4 = 48.
        return std::max(4u, 4u * static_cast<uint32_t>(std::lround(rate * 0.0002494331f)));
    }
    bool IsLoadingAsync() noexcept override { return mLoading; }
    bool PushMidiEvent(const ::Processor::MIDIPacket* packet) noexcept override { return mInner.PushMidiEvent(packet); }
    bool ProcessV1(::Processor::ProcessData*) noexcept override
    {
        // Only counted: no output is written and the inner block index does not move.
        ++mV1Calls;
        return true;
    }
    bool ProcessV2(::Processor::ProcessData* data) noexcept override { return mInner.ProcessV2(data); }
    bool ProcessV3(::Processor::ProcessData* data) noexcept override { return mInner.ProcessV3(data); }
    bool ProcessV4(::Processor::ProcessData* data) noexcept override { return mInner.ProcessV4(data); }
    bool ProcessV6(::Processor::ProcessData* data) noexcept override { return mInner.ProcessV6(data); }
    bool Process(::Processor::ProcessData* data) noexcept override { return mInner.Process(data); }

    // Whether the value was the last one sent to that index.
    bool LastSent(uint32_t index, float& value) const
    {
        // Searches from the newest record back, so the first match is the latest one; value stays
        // untouched when there is none.
        for (size_t i = mSentCount; i-- > 0;)
            if (mSent[i].index == index)
            {
                value = mSent[i].value;
                return true;
            }
        return false;
    }

    Config mConfig;
    // Keeps its default of 16 parameters whatever the Config lists, so GetParameterValue returns
    // false from index 16 on.
    enginetest::TestProcessor mInner;
    std::array<Sent, 256> mSent {};
    size_t mSentCount = 0;
    float mSetUpRate = 0.0f;
    bool mLoading = false;
    int mV1Calls = 0;
    uint32_t mDataIndex = 0xFFFFFFFFu;
    std::string mData;
    ::Processor::IProcessorHandler* mHandler = nullptr;
};

class Factory final : public ::Processor::IProcessorFactory
{
public:
    explicit Factory(Config config, const char* product = "TestProduct") : mConfig(std::move(config))
    {
        std::strncpy(mProductName, product, kTextSize - 1);
    }
    ::Processor::IProcessor_V9* CreateProcessor() noexcept override
    {
        // Each call replaces mLast without deleting the earlier processor; the pointer is usable
        // only while the processor it names is alive.
        mLast = new Processor(mConfig);
        return mLast;
    }
    Config mConfig;
    Processor* mLast = nullptr;
};
} // namespace handlertest
