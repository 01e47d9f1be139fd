/*
 * Supplies a small engine tree that tests can drive through the processor's engine interface. The
 * root runs its two leaves in order on the same context; a leaf fills the outputs with a constant
 * and counts its calls, so a test can read back what arrived and with which values. Parameters are
 * numbered across the whole tree, the children's block first and the root's own two after it. The
 * checks at the end tie the class to the engine concept and to the expected parameter total.
 */
#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/core/ProcessorEngine.h"
#include "engine/core/UnitModule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace enginetest
{
// A leaf that records what it was asked to do and writes a constant into its outputs.
class RecordingLeaf : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 3;

    // Only the third parameter's name can vary, so trees built with different names keep the same
    // parameter count and order.
    explicit RecordingLeaf(std::string name, std::string lastParameterName = "Level")
        : dsp::UnitModule(std::move(name), 2, 2,
                          std::vector<std::string> {"Gain", "Mode", std::move(lastParameterName)})
    {
        mParameters[1].SetDiscreteRange(10, 0.0f, 1.0f); // ten steps, like a tempo-sync selector
    }

    void InitImpl(float sampleRate, int32_t blockSize) override
    {
        mSampleRate = sampleRate;
        mBlockSize = blockSize;
    }
    void ResetImpl(bool) override { ++mResets; }
    bool UpdateParameters(const dsp::ProcessContext&) override
    {
        ++mUpdates;
        return mReady;
    }
    bool Process(const dsp::ProcessContext& context) override
    {
        ++mProcessed;
        // Channel and sample counts come from the context, so a short block is filled only up to
        // its own length.
        for (uint32_t c = 0; c < context.mOutputCount; ++c)
            for (uint32_t n = 0; n < context.mBlockSize; ++n)
                context.mOutputs[c][n] = 0.25f;
        return true;
    }

    float mSampleRate = 0.0f;
    int32_t mBlockSize = 0;
    int mResets = 0;
    int mUpdates = 0;
    int mProcessed = 0;
    // UpdateParameters returns this as it stands, so a test picks the result before running a
    // block.
    bool mReady = true;
};

// The root of a small tree: two leaves "Osc" and "Filter" and two own parameters; it echoes the MIDI
// input to its MIDI output and reports one data parameter.
class TestEngine : public dsp::ModuleContainer<RecordingLeaf, RecordingLeaf>
{
public:
    static constexpr uint32_t kOwnParameterCount = 2;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kOwnParameterCount;
    // The leaves take indices 0 to 5, "Volume" is 6 and this one is 7.
    static constexpr uint32_t kDataParameter = kChildParameterCount + 1; // "Blob"

    explicit TestEngine(std::string filterLastName = "Level")
        : ModuleContainer("", 0, 2, std::vector<std::string> {"Volume", "Blob"}, std::make_tuple(std::string("Osc")),
                          std::make_tuple(std::string("Filter"), std::move(filterLastName)))
    {
    }

    bool UpdateParameters(const dsp::ProcessContext&) override { return mReady; }
    bool Process(const dsp::ProcessContext& context) override
    {
        dsp::RunModule(Child<0>(), context);
        dsp::RunModule(Child<1>(), context);
        // Either queue may be null, and then nothing is echoed.
        if (context.mMidiInput != nullptr && context.mMidiOutput != nullptr)
            for (const dsp::MIDIQueueEntry& entry : *context.mMidiInput)
                context.mMidiOutput->Push(entry);
        ++mProcessed;
        return true;
    }

    std::span<const std::byte> GetParameterData(uint32_t index)
    {
        // The span views mBlob itself, so a later SetParameterData shows through it. Other indices
        // give an empty span.
        if (index == kDataParameter)
            return std::as_bytes(std::span<const char>(mBlob, sizeof(mBlob)));
        return {};
    }
    bool SetParameterData(uint32_t index, const void* data, uint32_t size)
    {
        // Only a write of the full 16 bytes is taken; a refused call leaves the blob unchanged.
        if (index != kDataParameter || data == nullptr || size != sizeof(mBlob))
            return false;
        std::memcpy(mBlob, data, size);
        return true;
    }
    void GetToolTipText(uint32_t index, char* buffer, uint32_t capacity)
    {
        std::snprintf(buffer, capacity, "tip %u", static_cast<unsigned>(index));
    }
    uint32_t GetEngineLatency() const { return 0; }
    Processor::ParameterChangeQueue& GetParameterChangeQueue() { return mParameterChanges; }
    Processor::DataChangeQueue& GetDataChangeQueue() { return mDataChanges; }

    bool mReady = true;
    int mProcessed = 0;
    // Fifteen characters and the terminator fill the array exactly.
    char mBlob[16] = "sixteen bytes..";
    Processor::ParameterChangeQueue mParameterChanges;
    Processor::DataChangeQueue mDataChanges;
};

static_assert(Processor::ProcessorEngine<TestEngine>);
// Two leaves of three parameters plus the root's two: 2 x 3 + 2 = 8.
static_assert(TestEngine::kParameterCount == 8);
} // namespace enginetest
