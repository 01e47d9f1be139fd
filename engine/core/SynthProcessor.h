#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DigitalPPMN.h"
#include "engine/core/MicrotuningClient.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/ProcessorEngine.h"
#include "engine/core/Smoother.h"
#include "engine/core/SynthOwnParameters.h"
#include "processorsdk/ProcessorTypes.h"
#include "processorsdk/tools/OutputPacketManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace Processor
{
// The top of the module tree: a container named "" with no inputs and two outputs over the engine's
// children, followed by the synth's own parameters (SynthOwn) and the engine's further ones. Besides
// holding the modules it reacts to "Panic" and "PresetLoading", queues output parameter changes and
// data blocks for the host, applies "Synth_Master_Volume" with a smoothed gain, meters its output into
// "VU_LevelLeft" and "VU_LevelRight" while a GUI shows them, and reports "MTS_HasMaster" from its
// microtuning client. What makes the instrument (MIDI, voices, module order) is the engine's, through
// the Engine virtual operations.
//
// The engine declares `static constexpr uint32_t kParameterCount = kOwnParameterBase + SynthOwn::kCount +
// its own further count`.
template <std::size_t ParameterQueueCapacity, std::size_t DataQueueCapacity, uint32_t Reserved, typename... Children>
class SynthProcessor : public dsp::ModuleContainer<Children...>
{
    using Base = dsp::ModuleContainer<Children...>;

public:
    using ParameterQueue = OutputPacketManager<ParameterChange, ParameterQueueCapacity>;
    using DataQueue = OutputPacketManager<DataParameterChange, DataQueueCapacity>;
    using OutputMeter = dsp::DigitalPPMN<2>;

    // Flat index of own position 0.
    static constexpr uint32_t kOwnParameterBase = Base::kChildParameterCount;
    static constexpr float kMasterVolumeTime = 0.005f;

    // engineParameters follow the synth's own 65; childArgs are tuples of constructor arguments, one
    // per child (or none).
    template <typename... ChildArgs>
    explicit SynthProcessor(std::vector<dsp::ModuleParameter> engineParameters, ChildArgs&&... childArgs)
        : Base("", 0, 2, MakeSynthOwnParameters(std::move(engineParameters)), std::forward<ChildArgs>(childArgs)...),
          mMasterVolume(kMasterVolumeTime, 1), mMeter("DigitalPPM")
    {
    }

    ~SynthProcessor() override = default;

    // ---- operations for the engine

    virtual void PrepareEngine(float sampleRate, int32_t blockSize) = 0;
    virtual void ResetEngine(bool resetParameters) = 0;
    virtual bool ProcessEngine(const dsp::ProcessContext& context) = 0;
    virtual bool UpdateEngineParameters(const dsp::ProcessContext& context) = 0;
    virtual void OnPanic() {}
    virtual void OnPresetLoading(bool /*loading*/) {}
    virtual bool SetParameterData(uint32_t /*index*/, const void* /*data*/, uint32_t /*size*/) { return false; }
    // Writes the parameter's tool-tip text, zero-terminated, at most capacity bytes: empty here.
    virtual void GetParameterTooltip(uint32_t /*index*/, uint32_t capacity, char* text)
    {
        if (capacity != 0 && text != nullptr)
            text[0] = '\0';
    }
    virtual int32_t GetLatency() const { return 0; }
    // The bytes of a data parameter; none here.
    virtual std::span<const std::byte> GetParameterData(uint32_t /*index*/) { return {}; }

    // ---- module framework

    bool SetParameter(uint32_t index, float normalizedValue) override
    {
        Base::SetParameter(index, normalizedValue);
        if (index == kOwnParameterBase + SynthOwn::kPanic)
        {
            // Every set at 0.5 or more resets again; the value stays as set.
            if (normalizedValue >= 0.5f)
            {
                this->Reset(true);
                OnPanic();
            }
        }
        else if (index == kOwnParameterBase + SynthOwn::kPresetLoading)
        {
            const bool loading = this->OwnParameter(SynthOwn::kPresetLoading).GetNormalized() >= 0.5f;
            mPresetLoading = loading;
            if (!loading)
            {
                this->Reset(false);
                mLoadedOnce = true;
            }
            OnPresetLoading(loading);
        }
        return true;
    }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override
    {
        mMasterVolume.SetSamplesPerStep(1);
        mMasterVolume.SetSampleRate(sampleRate);
        mMasterVolume.UpdateCoefficients();
        mSoundOffStep = sampleRate > 0.0f ? 1.0f / (kSoundOffSeconds * sampleRate) : 1.0f;
        float* pointers[1] = {nullptr};
        dsp::AllocateChannelBuffers(static_cast<uint32_t>(std::max(maximumBlockSize, int32_t {1})), mGainStorage,
                                    pointers);
        mGainBuffer = pointers[0];
        mGainCapacity = static_cast<uint32_t>(mGainStorage.size());
        mMeter.InitImpl(sampleRate, maximumBlockSize);
        mMeter.ResetImpl(true);
        mMeter.SetNeedsUpdate(true);
        mMeter.SetAllParametersDirty(true);
        PrepareEngine(sampleRate, maximumBlockSize);
    }

    void ResetImpl(bool resetParameters) override
    {
        mMasterVolume.Jump(MasterVolumeGain());
        mMeter.ResetImpl(resetParameters);
        mMeter.SetNeedsUpdate(true);
        if (resetParameters)
            mMeter.SetAllParametersDirty(true);
        ResetEngine(resetParameters);
    }

    bool UpdateParameters(const dsp::ProcessContext& context) override
    {
        if (this->IsOwnDirty(SynthOwn::kGuiVisible))
            mGuiVisible = this->OwnParameter(SynthOwn::kGuiVisible).GetNormalized() >= 0.5f;
        if (this->IsOwnDirty(SynthOwn::kMasterVolume))
            mMasterVolume.SetTarget(MasterVolumeGain());
        if (mTuning != nullptr)
            this->OwnParameter(SynthOwn::kMtsHasMaster).StoreNormalized(mTuning->HasMaster() ? 1.0f : 0.0f);
        return UpdateEngineParameters(context);
    }

    bool Process(const dsp::ProcessContext& context) override
    {
        if (mSoundOffResetPending)
        {
            mSoundOffResetPending = false;
            this->Reset(true);
            OnPanic();
        }
        const bool result = ProcessEngine(context);
        ApplyMasterVolume(context);
        ApplySoundOff(context);
        if (context.mOffline == 1 || mPresetLoading || !mLoadedOnce || !mGuiVisible)
            return result;

        dsp::ProcessContext meterContext = context;
        meterContext.mInputs = context.mOutputs;
        meterContext.mInputCount = context.mOutputCount;
        meterContext.mOutputs = nullptr;
        meterContext.mOutputCount = 0;
        dsp::RunModule(mMeter, meterContext);
        this->OwnParameter(SynthOwn::kVuLevelLeft).StoreNormalized(mMeter.Parameter(0).GetNormalized());
        this->OwnParameter(SynthOwn::kVuLevelRight).StoreNormalized(mMeter.Parameter(1).GetNormalized());
        return result;
    }

    // ---- output queues

    // Queues a parameter change {index, 0, value} for the host; false (nothing queued) while a preset
    // loads or when the queue is full (logged).
    bool PushOutputParameter(int32_t index, float normalizedValue)
    {
        if (mPresetLoading)
            return false;
        return mParameterChanges.Push(ParameterChange {index, 0, normalizedValue});
    }

    // Queues a data block {index, size, data}; the producer keeps the bytes alive until the block has
    // been handed out. False while a preset loads or when the queue is full (logged).
    bool PushOutputData(int32_t index, const void* data, uint64_t size)
    {
        if (mPresetLoading)
            return false;
        return mDataChanges.Push(DataParameterChange {index, 0, size, data});
    }

    ParameterQueue& GetParameterChangeQueue() { return mParameterChanges; }
    DataQueue& GetDataChangeQueue() { return mDataChanges; }

    // ---- what the processor interface asks

    void GetToolTipText(uint32_t index, char* buffer, uint32_t capacity)
    {
        GetParameterTooltip(index, capacity, buffer);
    }
    uint32_t GetEngineLatency() const { return static_cast<uint32_t>(std::max(GetLatency(), int32_t {0})); }

    // ---- children

    // Initialises the children whose positions (declaration order) are listed, visiting them in
    // declaration order; the order of the list does not matter.
    void InitChildSet(std::span<const uint32_t> positions, float sampleRate, int32_t blockSize)
    {
        InitChildSetImpl(positions, sampleRate, blockSize, std::make_index_sequence<sizeof...(Children)> {});
    }
    void InitChildSet(std::initializer_list<uint32_t> positions, float sampleRate, int32_t blockSize)
    {
        InitChildSet(std::span<const uint32_t>(positions.begin(), positions.size()), sampleRate, blockSize);
    }

    // ---- state

    // The client is owned from here on; null removes it. Its destructor deregisters it from the tuning
    // library.
    void SetMicrotuningClient(std::unique_ptr<IMicrotuningClient> client) { mTuning = std::move(client); }
    const IMicrotuningClient* GetMicrotuningClient() const { return mTuning.get(); }

    bool IsPresetLoading() const { return mPresetLoading; }
    bool HasLoadedOnce() const { return mLoadedOnce; }
    bool IsGuiVisible() const { return mGuiVisible; }

protected:
    // All Sound Off: the output fades to silence within a few milliseconds (no click), then the engine is
    // reset as a panic resets it (voices, envelopes, effect tails).
    void StartSoundOff()
    {
        if (!mSoundOffActive)
            mSoundOffGain = 1.0f;
        mSoundOffActive = true;
    }

    float MasterVolumeGain() { return DecibelsToGain(this->OwnParameter(SynthOwn::kMasterVolume).GetPlain()); }

private:
    template <std::size_t... I>
    void InitChildSetImpl(std::span<const uint32_t> positions, float sampleRate, int32_t blockSize,
                          std::index_sequence<I...>)
    {
        const auto listed = [&](uint32_t position) {
            return std::find(positions.begin(), positions.end(), position) != positions.end();
        };
        ((listed(static_cast<uint32_t>(I)) ? this->template Child<I>().Init(sampleRate, blockSize) : void()), ...);
    }

    void ApplySoundOff(const dsp::ProcessContext& context)
    {
        if (!mSoundOffActive || context.mOutputs == nullptr)
            return;
        for (uint32_t c = 0; c < 2 && c < context.mOutputCount; ++c)
        {
            float* channel = context.mOutputs[c];
            if (channel == nullptr)
                continue;
            for (uint32_t i = 0; i < context.mBlockSize; ++i)
                channel[i] *= std::max(0.0f, mSoundOffGain - static_cast<float>(i) * mSoundOffStep);
        }
        mSoundOffGain = std::max(0.0f, mSoundOffGain - static_cast<float>(context.mBlockSize) * mSoundOffStep);
        if (mSoundOffGain <= 0.0f)
        {
            mSoundOffActive = false;
            mSoundOffResetPending = true;
        }
    }

    // Gain on output buffers 0 and 1: nothing for a settled gain of 1, zeros for 0, one multiply per
    // sample otherwise; a moving gain is rendered into the gain buffer first.
    void ApplyMasterVolume(const dsp::ProcessContext& context)
    {
        if (context.mOutputs == nullptr)
            return;
        float* channels[2] = {nullptr, nullptr};
        for (uint32_t c = 0; c < 2 && c < context.mOutputCount; ++c)
            channels[c] = context.mOutputs[c];
        const uint32_t count = context.mBlockSize;

        if (mMasterVolume.IsSettled())
        {
            const float gain = static_cast<float>(mMasterVolume.GetCurrent());
            if (gain == 1.0f)
                return;
            for (float* channel : channels)
            {
                if (channel == nullptr)
                    continue;
                if (gain == 0.0f)
                    std::fill(channel, channel + count, 0.0f);
                else
                    for (uint32_t i = 0; i < count; ++i)
                        channel[i] *= gain;
            }
            return;
        }

        // A block longer than the prepared size is rendered in pieces of the gain buffer.
        for (uint32_t start = 0; start < count && mGainCapacity >= 4;)
        {
            const uint32_t length = std::min(count - start, mGainCapacity);
            mMasterVolume.ProcessBlock(mGainBuffer, length);
            for (float* channel : channels)
            {
                if (channel == nullptr)
                    continue;
                for (uint32_t i = 0; i < length; ++i)
                    channel[start + i] *= mGainBuffer[i];
            }
            start += length;
        }
    }

    static constexpr float kSoundOffSeconds = 0.005f;
    bool mSoundOffActive = false;
    bool mSoundOffResetPending = false;
    float mSoundOffGain = 0.0f;
    float mSoundOffStep = 1.0f;
    bool mLoadedOnce = false;
    bool mPresetLoading = false;
    bool mGuiVisible = false;
    ParameterQueue mParameterChanges;
    DataQueue mDataChanges;
    dsp::SmootherLPF mMasterVolume;
    dsp::AlignedFloatVector mGainStorage;
    float* mGainBuffer = nullptr;
    uint32_t mGainCapacity = 0;
    OutputMeter mMeter;
    // Declared last: destroyed (and deregistered) first.
    std::unique_ptr<IMicrotuningClient> mTuning;
};
} // namespace Processor
